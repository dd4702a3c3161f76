// The EST026 window's three kinds of lookup, over the module's shared lookup dialogs: the single
// pick of a code (the shared lookup dialog with word search), the warehouse pick (the shared
// report lookup, every column of the accepted row) and the movement species (a multiple-selection
// lookup created for one use).
#pragma once

#include "core/Variant.h"

#include <QStringList>
#include <optional>

namespace estoque {

// The first column of the accepted row, or Null when the operator cancels.
qelta::Variant pesquisaGlobal(const QString& sql, int defaultOperator);
// The texts of the accepted row's columns, or nothing when the operator does not accept.
std::optional<QStringList> pesquisaRelatorio(const QString& sql);
// The first column of every selected row; empty when the operator does not accept.
QStringList pesquisaMultipla(const QString& sql);

} // namespace estoque
