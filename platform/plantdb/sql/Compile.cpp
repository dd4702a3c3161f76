// Entry point of the front end: tokenize, parse, emit. SET ROLE is recognised before tokenizing,
// because its password must never reach a message: the tokenizer and the parser quote the text
// they fail on, and a password is free text.

#include "OracleSql.h"

#include "Diagnostics.h"
#include "Emitter.h"
#include "Parser.h"

#include "core/Errors.h"

#include <QRegularExpression>

namespace qelta::plantdb {

NlsSettings NlsSettings::brazilian() {
    NlsSettings s;
    s.decimalSeparator = u',';
    s.groupSeparator = u'.';
    s.dateFormat = QStringLiteral("DD/MM/YYYY");
    return s;
}

namespace {

// "SET ROLE role [IDENTIFIED BY password]" as one step calling ORA$SET_ROLE('ROLE', ?), with the
// password bound by the step itself. Errors say what is wrong and where, never what was typed
// after IDENTIFIED BY.
bool compileSetRole(const QString& sql, db::CompiledStatement& out) {
    static const QRegularExpression head(QStringLiteral("^\\s*SET\\s+ROLE\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!head.match(sql).hasMatch())
        return false;
    static const QRegularExpression form(
        QStringLiteral("^\\s*SET\\s+ROLE\\s+(\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)"
                       "(?:\\s+IDENTIFIED\\s+BY\\s+(\"[^\"]*\"|[^\\s;\"]+))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch())
        throw DatabaseError(
            QStringLiteral("ORA-00933: SQL command not properly ended (in SET ROLE)"),
            QStringLiteral("compiling"));
    QString role = m.captured(1);
    role = role.startsWith(u'"') ? role.mid(1, role.size() - 2) : role.toUpper();
    if (role.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ||
        role.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        throw DatabaseError(QStringLiteral("unsupported SQL: SET ROLE %1").arg(role.toUpper()),
                            QStringLiteral("compiling"));
    db::CompiledStep step;
    step.sql = "SELECT ORA$SET_ROLE(" + sql::quoteString(role).toUtf8() + ", ?)";
    QString password = m.captured(2);
    if (password.startsWith(u'"'))
        password = password.mid(1, password.size() - 2);
    step.constants.push_back(m.capturedLength(2) ? Variant::string(password) : Variant::null());
    step.parameters.push_back(-1);
    out.steps.push_back(std::move(step));
    return true;
}

} // namespace

db::CompiledStatement compileOracle(const QString& sql, int placeholders, const Catalog& catalog,
                                    const QStringList& parameterNames,
                                    const std::vector<OracleType>& parameterTypes) {
    db::CompiledStatement out;
    out.emptyTextIsNull = true; // Oracle has no empty text
    if (compileSetRole(sql, out))
        return out;
    sql::TokenList tokens = sql::tokenize(sql, placeholders);
    if (tokens.tokens.size() == 1)
        throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement: empty text"),
                            QStringLiteral("compiling"));
    sql::Statement statement = sql::parseStatement(tokens);
    sql::Emitter emitter(catalog, tokens, parameterNames, parameterTypes);
    db::CompiledStatement compiled = emitter.statement(statement);
    compiled.emptyTextIsNull = true;
    return compiled;
}

} // namespace qelta::plantdb
