// The module's shared database routines: the current company's name and logo, a single-value
// lookup, the session's current company, the server clock, the scratch parameter table
// QELTA.CLAUSULA_IN, and the switching of tagged SQL fragments that lets one stored query serve
// every combination of filters. Each routine runs its own short-lived query on "Data_Base".
#pragma once

#include "core/DateTime.h"
#include "core/Variant.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>

namespace qelta::db {
class Query;
}

// "<Todas>" for 0 or less; otherwise the company's name with a to z raised to upper case.
QString NomeEmpresa(double Codigo);
// The logo of the session's current company, or nullptr (no logo, unreadable picture, or any
// database error: nothing is reported).
std::unique_ptr<QImage> LogotipoEmpresa();
// The first column of the first row of "SELECT Campo FROM Tabela WHERE CampoChave = :1", or Null.
// Tabela, Campo, CampoChave and Condicao are names fixed by the program, never user input.
qelta::Variant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                          const QString& Condicao, const qelta::Variant& Valor);
// The session's current company as a 32-bit integer variant (a null company gives 0).
qelta::Variant EmpresaAtual();
qelta::DateTime DataHoraServidor();
void LimpaClausulaIn(qint32 Chave);
// Inserts one value under the key; the column follows the value's type. Whole numbers of every
// width go to NUMERO as 64-bit integers, every digit kept. Throws "Tipo de dado inválido!" for
// types the table cannot hold, and refuses an unsigned value past the signed 64-bit range, before
// writing anything.
void InsereClausulaIn(qint32 Chave, const qelta::Variant& Valor);
// Switches the fragments of every tag off (Ativar false) or on, and sets the query's text.
void AtivaTagsSQL(qelta::db::Query& Query, const QStringList& Tags, bool Ativar);
// The tags of a text in the order they first occur, each with whether its fragments are switched
// on: what a statement put together from the same parts needs to select as this text selects.
QList<QPair<QString, bool>> EstadoTagsSQL(const QString& Texto);
// Replaces every occurrence of Procura, scanning left to right and never rescanning Troca.
QString SubstituiTudo(const QString& Texto, const QString& Procura, const QString& Troca);
