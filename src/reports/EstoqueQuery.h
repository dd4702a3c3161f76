// The design-time text of the EST026 stock query, line by line; an empty line ends it.
#pragma once

#include <QStringList>

QStringList textoConsultaEstoque();
