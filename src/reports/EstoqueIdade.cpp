// The ageing statement is cut from the stock query's text by its tokens, never by its lines or
// spellings: words, parameters, parentheses and commas at their nesting depth, quoted texts and
// comments passed over whole (a switched-off region is a comment). Three places change: the
// inline view gains the box's bucket, the outer select list names it after the product's
// columns, and the grouping and order end with it.
#include "reports/EstoqueIdade.h"

#include "core/Errors.h"

#include <QStringList>
#include <vector>

namespace estoque {

namespace {

// Numbers count as Palavra, since digits are name characters. Outro takes quoted texts, operators
// and whatever else has no kind of its own.
enum class Tipo { Palavra, Parametro, Abre, Fecha, Virgula, Outro };

struct Token {
    Tipo tipo;
    // Offsets into the tokenized text, with fim one past the last character, so fim is also the
    // place to insert something right after the token.
    qsizetype inicio;
    qsizetype fim;
    int nivel; // parentheses around it; a pair of parentheses has the level outside them
};

// The dot belongs to the name, so TM.PESO is one word and a search for PESO does not find it.
bool letraDeNome(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.';
}

// One pass from left to right, each branch moving i past what it consumed. In "f(a)" the word f
// and both parentheses get level 0 and a gets level 1.
std::vector<Token> tokens(const QString& s) {
    std::vector<Token> out;
    int nivel = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            // A comment that is never closed swallows the rest of the text and yields no token.
            const qsizetype fim = s.indexOf(QStringLiteral("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            const qsizetype fim = s.indexOf(u'\n', i);
            i = fim < 0 ? n : fim + 1;
        } else if (c == u'\'' || c == u'"') {
            // A quote doubled inside the text is one quote: the scan simply goes on.
            qsizetype j = s.indexOf(c, i + 1);
            while (j >= 0 && j + 1 < n && s.at(j + 1) == c)
                j = s.indexOf(c, j + 2);
            // The quoted text becomes one token, so that a FROM, a comma or a parenthesis inside
            // it cannot be mistaken for structure. Without a closing quote it runs to the end.
            const qsizetype fim = j < 0 ? n : j + 1;
            out.push_back({Tipo::Outro, i, fim, nivel});
            i = fim;
        } else if (c == u':' && i + 1 < n && letraDeNome(s.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && letraDeNome(s.at(j)))
                ++j;
            // The colon is part of the token, so parameters are compared with it, as in
            // ":P_DIA_ESTOQUE_INI".
            out.push_back({Tipo::Parametro, i, j, nivel});
            i = j;
        } else if (letraDeNome(c)) {
            qsizetype j = i;
            while (j < n && letraDeNome(s.at(j)))
                ++j;
            out.push_back({Tipo::Palavra, i, j, nivel});
            i = j;
        } else if (c == u'(') {
            // Raised after the token is stored, while the closing parenthesis lowers it before, so
            // both ends of a pair carry the same level.
            out.push_back({Tipo::Abre, i, i + 1, nivel++});
            ++i;
        } else if (c == u')') {
            out.push_back({Tipo::Fecha, i, i + 1, --nivel});
            ++i;
        } else {
            out.push_back({c == u',' ? Tipo::Virgula : Tipo::Outro, i, i + 1, nivel});
            ++i;
        }
    }
    return out;
}

// Keeps its own copy of the text beside the tokens. Offsets taken from it hold equally for the
// string it was built from, as long as that string is unchanged.
class Consulta {
public:
    explicit Consulta(const QString& texto)
        : s_(texto)
        , t_(tokens(texto)) {}

    QString texto(const Token& t) const { return s_.mid(t.inicio, t.fim - t.inicio); }
    // False for an index past the end, so callers may ask about the token after the last one.
    bool palavra(size_t i, const char* p) const {
        return i < t_.size() && t_[i].tipo == Tipo::Palavra &&
               texto(t_[i]).compare(QLatin1StringView(p), Qt::CaseInsensitive) == 0;
    }
    // The first word `p` at `nivel` from token `de` on, before token `ate`; size() when none.
    size_t procura(const char* p, int nivel, size_t de, size_t ate = size_t(-1)) const {
        for (size_t i = de; i < t_.size() && i < ate; ++i)
            if (t_[i].nivel == nivel && palavra(i, p))
                return i;
        // The result is size() and not `ate`, so a bounded search that fails still compares as at
        // or beyond its bound.
        return t_.size();
    }
    // Whatever is nested inside the pair has a higher level, so the first closing parenthesis at
    // the level of `abre` is its partner.
    size_t fechamento(size_t abre) const {
        for (size_t i = abre + 1; i < t_.size(); ++i)
            if (t_[i].tipo == Tipo::Fecha && t_[i].nivel == t_[abre].nivel)
                return i;
        return t_.size();
    }
    const std::vector<Token>& t() const { return t_; }
    const QString& s() const { return s_; }

private:
    QString s_;
    std::vector<Token> t_;
};

// Refuses a text whose structure was not recognized rather than returning a half-changed
// statement. Being noreturn, it lets expressaoIdade end without a return value.
[[noreturn]] void semForma(const char* falta) {
    throw qelta::Error(
        QStringLiteral("A consulta de estoque não tem a forma esperada para a idade do estoque: "
                       "%1")
            .arg(QLatin1StringView(falta)));
}

// The stock query's count of days in stock: what its WHERE compares with
// "BETWEEN :P_DIA_ESTOQUE_INI", the database's current date taken as the run's DATA_BASE.
QString expressaoIdade(const Consulta& c, size_t abre, size_t fecha) {
    const auto& t = c.t();
    // The level directly inside the view's parentheses; a BETWEEN in a deeper subquery is passed
    // over.
    const int nivel = t[abre].nivel + 1;
    for (size_t i = abre + 1; i + 1 < fecha; ++i) {
        if (t[i].nivel != nivel || !c.palavra(i, "BETWEEN") || t[i + 1].tipo != Tipo::Parametro ||
            c.texto(t[i + 1]).compare(QLatin1StringView(":P_DIA_ESTOQUE_INI"),
                                      Qt::CaseInsensitive) != 0)
            continue;
        // Walks back to the AND or WHERE that opens the condition. Only those at the view's own
        // level stop it, so an AND inside parentheses remains part of the expression.
        size_t inicio = i;
        while (inicio > abre + 1 && !(t[inicio - 1].nivel == nivel &&
                                      (c.palavra(inicio - 1, "AND") ||
                                       c.palavra(inicio - 1, "WHERE"))))
            --inicio;
        if (inicio == i)
            break;
        // Copies the original text piece by piece, replacing SYSDATE at whatever depth:
        // TRUNC(SYSDATE) - TRUNC(D) becomes TRUNC(:DATA_BASE) - TRUNC(D). The finished statement
        // therefore has a DATA_BASE parameter to bind.
        QString expressao;
        qsizetype desde = t[inicio].inicio;
        for (size_t k = inicio; k < i; ++k)
            if (c.palavra(k, "SYSDATE")) {
                expressao += c.s().mid(desde, t[k].inicio - desde) + QStringLiteral(":DATA_BASE");
                desde = t[k].fim;
            }
        expressao += c.s().mid(desde, t[i].inicio - desde);
        return expressao.trimmed();
    }
    semForma("a contagem dos dias em estoque (BETWEEN :P_DIA_ESTOQUE_INI)");
}

// Each bucket ends the day before the next one starts: with first days 0 and 31, the first branch
// is "<= 30 THEN 0". Branches are tried in order, so FaixasIdade must ascend. A null age satisfies
// no comparison and lands in the last bucket through ELSE.
QString faixaDaExpressao(const QString& idade) {
    QString caso = QStringLiteral("CASE");
    for (size_t f = 0; f + 1 < FaixasIdade.size(); ++f)
        caso += QStringLiteral(" WHEN %1 <= %2 THEN %3")
                    .arg(idade)
                    .arg(FaixasIdade[f + 1].primeiroDia - 1)
                    .arg(FaixasIdade[f].primeiroDia);
    return caso + QStringLiteral(" ELSE %1 END").arg(FaixasIdade.back().primeiroDia);
}

// Matches on the first day that faixaDaExpressao yields, so both must be built from the same
// table. A value outside it would get a null name.
QString nomeDaFaixa(const QString& coluna) {
    QString caso = QStringLiteral("CASE ") + coluna;
    for (const FaixaIdade& f : FaixasIdade)
        caso += QStringLiteral(" WHEN %1 THEN '%2'")
                    .arg(f.primeiroDia)
                    .arg(QLatin1StringView(f.nome));
    return caso + QStringLiteral(" END");
}

} // namespace

// Turns a bucket's name into something usable inside an identifier: "31-60" gives "31_60" and
// "90+" gives "90".
QString sufixoFaixa(size_t faixa) {
    QString nome = QString::fromLatin1(FaixasIdade.at(faixa).nome);
    nome.replace(u'-', u'_');
    nome.remove(u'+');
    return nome;
}

QString textoIdade(TextoIdade texto, int idioma) {
    using Textos = std::array<const char*, 3>; // Portuguese, Spanish, English
    // Indexed by the enumerator's number, so the rows must stay in the order of TextoIdade. Texts
    // with %1 are returned unfilled.
    static const Textos textos[] = {
        {"Idade do Estoque (por Linha)", "Antigüedad del Stock (por Línea)", "Stock Age (by Line)"},
        {"Estoque Físico Valorizado por Idade", "Stock Físico Valorizado por Antigüedad",
         "Valued Physical Stock by Age"},
        {"Linha", "Línea", "Line"},
        {"Produto", "Producto", "Product"},
        {"Descrição", "Descripción", "Description"},
        {"Caixas", "Cajas", "Boxes"},
        {"Peso", "Peso", "Weight"},
        {"Valor", "Valor", "Value"},
        {"%1 dias", "%1 días", "%1 days"},
        {"Total", "Total", "Total"},
        {"Total da Linha ", "Total de la Línea ", "Line total "},
        {"Total Geral", "Total General", "Grand total"},
        {"Participação", "Participación", "Share"},
        {"Nenhuma caixa em estoque para os filtros informados",
         "Ninguna caja en stock para los filtros informados", "No box in stock for these filters"},
        {"Valor por idade e linha", "Valor por antigüedad y línea", "Value by age and line"},
    };
    const int i = idioma >= 1 && idioma <= 3 ? idioma - 1 : 0;
    return QString::fromUtf8(textos[int(texto)][i]);
}

// Gives the bucket's index, where the statement gives its first day. The limits agree: with first
// days 0, 31 and 61, day 30 gives 0 and day 31 gives 1. Negative ages fall in the first bucket.
int faixaDaIdade(long long dias) {
    int faixa = 0;
    while (faixa + 1 < int(FaixasIdade.size()) && dias >= FaixasIdade[faixa + 1].primeiroDia)
        ++faixa;
    return faixa;
}

// Locates all the landmarks in the untouched text first, collects the insertions, and applies them
// at the end. A missing landmark throws before anything is changed; only ORDER BY may be absent.
QString textoConsultaIdade(const QString& textoEstoque) {
    const Consulta c(textoEstoque);
    const auto& t = c.t();
    const size_t select = c.procura("SELECT", 0, 0);
    const size_t from = c.procura("FROM", 0, select + 1);
    if (select >= t.size() || from + 1 >= t.size() || t[from + 1].tipo != Tipo::Abre)
        semForma("SELECT ... FROM ( consulta interna )");
    const size_t abre = from + 1;
    const size_t fecha = c.fechamento(abre);
    const size_t selectInterno = c.procura("SELECT", 1, abre + 1, fecha);
    if (fecha >= t.size() || selectInterno >= fecha)
        semForma("a consulta interna entre parênteses");
    const size_t group = c.procura("GROUP", 0, fecha + 1);
    if (group + 1 >= t.size() || !c.palavra(group + 1, "BY"))
        semForma("GROUP BY");
    const size_t order = c.procura("ORDER", 0, group + 2);

    // The inline view's alias qualifies the new columns where the outer block reads them.
    const bool temAlias = fecha + 1 < group && t[fecha + 1].tipo == Tipo::Palavra;
    // With ")TM" the column is read as TM.DIAS_FAIXA; without an alias it stands bare.
    const QString prefixo = temAlias ? c.texto(t[fecha + 1]) + u'.' : QString();
    const QString coluna = prefixo + QStringLiteral("DIAS_FAIXA");

    // Where the product's columns end in the outer select list: after the item naming
    // DESCRICAO_PRODUTO, else right after SELECT.
    qsizetype aposProduto = t[select].fim;
    // These separators suit the place right after SELECT, where the new columns come first and
    // need a comma behind them.
    QString antes = QStringLiteral(" ");
    QString depois = QStringLiteral(",");
    for (size_t i = select + 1; i < from; ++i)
        if (t[i].nivel == 0 && c.palavra(i, "DESCRICAO_PRODUTO") &&
            (t[i + 1].tipo == Tipo::Virgula || i + 1 == from)) {
            // After an existing item the comma goes in front instead, and the comma or FROM that
            // already follows stays in place.
            aposProduto = t[i].fim;
            antes = QStringLiteral(", ");
            depois = QString();
            break;
        }

    struct Insercao {
        qsizetype onde;
        QString texto;
    };
    // Ordered by place, so each insertion leaves the places of the later ones alone.
    const size_t ultimoAgrupamento = (order < t.size() ? order : t.size()) - 1;
    // The bucket's name needs no grouping of its own, because it is computed from DIAS_FAIXA
    // alone, which is grouped.
    std::vector<Insercao> insercoes{
        {aposProduto, antes + coluna + QStringLiteral(", ") + nomeDaFaixa(coluna) +
                          QStringLiteral(" FAIXA") + depois},
        {t[selectInterno].fim,
         QStringLiteral(" ") + faixaDaExpressao(expressaoIdade(c, abre, fecha)) +
             QStringLiteral(" DIAS_FAIXA,")},
        {t[ultimoAgrupamento].fim, QStringLiteral(", ") + coluna},
    };
    // The end of the last token is used, not the end of the text, so that a trailing comment
    // cannot swallow the addition.
    if (order < t.size())
        insercoes.push_back({t.back().fim, QStringLiteral(", ") + coluna});
    else
        insercoes.push_back({t.back().fim, QStringLiteral(" ORDER BY ") + coluna});

    QString s = textoEstoque;
    // Without an ORDER BY the last two insertions share one place. Going backwards puts " ORDER
    // BY" in first and the grouping column then lands before it, giving ", DIAS_FAIXA ORDER BY
    // DIAS_FAIXA".
    for (auto it = insercoes.rbegin(); it != insercoes.rend(); ++it)
        s.insert(it->onde, it->texto);
    return s;
}

} // namespace estoque
