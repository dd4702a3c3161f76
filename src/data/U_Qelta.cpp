// The database routines of the module. Statement texts are the database's own and stay exactly
// as they are; values always travel as parameters.
#include "data/U_Qelta.h"

#include "core/Errors.h"
#include "db/Query.h"

#include <QRegularExpression>

using namespace qelta;

namespace {

QString upperAscii(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

} // namespace

QString NomeEmpresa(double Codigo)
{
    if (Codigo <= 0)
        return QStringLiteral("<Todas>");
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(QStringLiteral(
        "select RAZAO_SOCIAL NOME from QELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(Codigo);
    query.open();
    return upperAscii(query.fieldByName(QStringLiteral("NOME")).asString());
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        db::Query query(QStringLiteral("Data_Base"));
        query.setSql({QStringLiteral("SELECT LOGOTIPO FROM QELTA_FIS.EMPRESA"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = QELTA.PKG_QELTA.GET_EMPRESA")});
        query.open();
        db::Field& logo = query.fieldByName(QStringLiteral("LOGOTIPO"));
        if (query.isEmpty() || logo.isNull())
            return nullptr;
        auto image = std::make_unique<QImage>();
        if (!image->loadFromData(logo.asBytes()))
            return nullptr;
        return image;
    } catch (const std::exception&) {
        return nullptr; // a missing logo never stops a report
    }
}

Variant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                   const QString& Condicao, const Variant& Valor)
{
    db::Query query(QStringLiteral("data_base"));
    QStringList lines{QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela +
                      QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1")};
    if (!Condicao.isEmpty())
        lines << QStringLiteral("AND (") + Condicao + u')';
    query.setSql(lines);
    query.paramByName(QStringLiteral("1")).setAsString(Valor.toString());
    query.open();
    if (query.isEmpty())
        return Variant::null();
    return query.field(0).value();
}

Variant EmpresaAtual()
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(QStringLiteral("select QELTA.PKG_QELTA.Get_Empresa EMPRESA from dual"));
    query.open();
    return Variant::integer(query.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

DateTime DataHoraServidor()
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query.open();
    return query.fieldByName(QStringLiteral("Data")).asDateTime();
}

void LimpaClausulaIn(qint32 Chave)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(QStringLiteral("DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.paramByName(QStringLiteral("Chave")).setAsInteger(Chave);
    query.execSql();
}

namespace {
// Whole numbers of any width: a NUMBER(p,0) column reaches the module as a 64-bit integer
// through ODBC, and a small one as a 16- or 32-bit integer.
bool isWholeNumber(VarType type)
{
    switch (type) {
    case VarType::ShortInt: case VarType::SmallInt: case VarType::Integer: case VarType::Int64:
    case VarType::Byte: case VarType::Word: case VarType::LongWord: case VarType::UInt64:
        return true;
    default:
        return false;
    }
}

// The column of QELTA.CLAUSULA_IN a value of this type goes to, or empty when none may hold it.
QString clausulaInColumn(VarType type)
{
    if (isWholeNumber(type))
        return QStringLiteral("NUMERO ) ");
    switch (type) {
    case VarType::Single: case VarType::Double: case VarType::Currency:
        return QStringLiteral("NUMERO ) ");
    case VarType::Date:
        return QStringLiteral("DATA )");
    case VarType::String: case VarType::UString:
        return QStringLiteral("CARACTER ) ");
    default:
        return {};
    }
}

// A whole number with every digit: as text a server may refuse it for a numeric column (or read
// it through a double), so it travels as a 64-bit integer. The drivers bind 64 bits signed, so an
// unsigned value past that range is refused rather than written as another number.
qint64 wholeNumberOf(const Variant& valor)
{
    const qint64 number = valor.toInt64();
    if (valor.type() == VarType::UInt64 && number < 0) // past INT64_MAX, wrapped
        throw Error(QStringLiteral("Número fora do intervalo aceito: %1").arg(valor.toString()));
    return number;
}

void bindClausulaInValue(db::Param& dados, const Variant& valor)
{
    if (isWholeNumber(valor.type()))
        dados.setAsLargeInt(wholeNumberOf(valor));
    else
        dados.setAsString(valor.toString());
}
} // namespace

void InsereClausulaIn(qint32 Chave, const Variant& Valor)
{
    const QString column = clausulaInColumn(Valor.type());
    if (column.isEmpty())
        throw Error(QStringLiteral("Tipo de dado inválido!"));
    db::Query query(QStringLiteral("Data_Base"));
    query.setSql({QStringLiteral("INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , "), column,
                  QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    query.paramByName(QStringLiteral("CHAVE")).setAsInteger(Chave);
    bindClausulaInValue(query.paramByName(QStringLiteral("DADOS")), Valor);
    query.execSql();
}

QString SubstituiTudo(const QString& Texto, const QString& Procura, const QString& Troca)
{
    if (Procura.isEmpty())
        return Texto;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = Texto.indexOf(Procura, 0, Qt::CaseSensitive); at >= 0;
         at = Texto.indexOf(Procura, from, Qt::CaseSensitive)) {
        out += QStringView(Texto).mid(from, at - from);
        out += Troca;
        from = at + Procura.size();
    }
    out += QStringView(Texto).mid(from);
    return out;
}

namespace {

struct TagMarkers {
    QString start, end;       // looked for
    QString newStart, newEnd; // put in their place
};

TagMarkers markersFor(const QString& tag, bool ativar)
{
    const QString activeStart = QStringLiteral("/*") + tag + QStringLiteral("(I)*/");
    const QString activeEnd = QStringLiteral("/*") + tag + QStringLiteral("(F)*/");
    const QString inactiveStart = QStringLiteral("/*") + tag + QStringLiteral("(R)");
    const QString inactiveEnd = tag + QStringLiteral("(R)*/");
    if (ativar)
        return {inactiveStart, inactiveEnd, activeStart, activeEnd};
    return {activeStart, activeEnd, inactiveStart, inactiveEnd};
}

// Switches every fragment of one tag; stops when either marker is no longer found.
QString switchTag(QString s, const QString& tag, bool ativar)
{
    const TagMarkers m = markersFor(tag, ativar);
    for (;;) {
        const qsizetype start = s.indexOf(m.start, 0, Qt::CaseSensitive);
        const qsizetype end = s.indexOf(m.end, 0, Qt::CaseSensitive);
        if (start < 0 || end < 0)
            return s;
        // A text whose first end marker comes before its first start marker is malformed;
        // leaving it as it is keeps the loop from going round for ever.
        if (end < start)
            return s;
        const qsizetype fragmentEnd = end + m.end.size();
        QString fragment = s.mid(start, fragmentEnd - start);
        fragment = SubstituiTudo(fragment, m.start, m.newStart);
        fragment = SubstituiTudo(fragment, m.end, m.newEnd);
        fragment = ativar ? SubstituiTudo(fragment, QStringLiteral("::"), QStringLiteral(":"))
                          : SubstituiTudo(fragment, QStringLiteral(":"), QStringLiteral("::"));
        s = s.left(start) + fragment + s.mid(fragmentEnd);
    }
}

} // namespace

void AtivaTagsSQL(db::Query& Query, const QStringList& Tags, bool Ativar)
{
    QString s = Query.text();
    for (const QString& tag : Tags)
        s = switchTag(s, tag, Ativar);
    Query.setText(s);
}

QList<QPair<QString, bool>> EstadoTagsSQL(const QString& Texto)
{
    // A fragment opens with "/*TAG(I)*/" when on and "/*TAG(R)" when off (markersFor).
    static const QRegularExpression inicio(QStringLiteral("/\\*(\\w+)\\((I|R)\\)"));
    QList<QPair<QString, bool>> tags;
    QStringList vistas;
    for (auto it = inicio.globalMatch(Texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (vistas.contains(m.captured(1)))
            continue;
        vistas << m.captured(1);
        tags.append({m.captured(1), m.captured(2) == u"I"});
    }
    return tags;
}
