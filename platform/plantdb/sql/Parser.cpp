// Recursive-descent parser of the Oracle subset. Precedence, loosest first: OR, AND, NOT,
// comparison (=, <>, <, IS NULL, LIKE, BETWEEN, IN), + - ||, * /, unary sign, primary. Oracle's
// (+) marker is read as a flag on the column before it; whether it is allowed there is decided
// when the tree is emitted, where the joins are known. Every rule that calls itself, directly or
// through others, holds a Nesting level while it does, and so does every operator of a chain.

#include "Parser.h"

#include "Diagnostics.h"
#include "Nesting.h"

#include <QSet>

namespace qelta::plantdb::sql {

namespace {

// Words that end an expression or a list where an alias could otherwise follow.
const QSet<QString>& reservedWords() {
    // Built once, on the first call. Words are stored in upper case and callers look them up with
    // toUpper(). Some entries, such as FETCH and RETURNING, have no rule in this parser: being
    // listed keeps them from passing as an alias, so a clause that starts with one ends in an
    // error at that word.
    static const QSet<QString> words{
        "ALL",     "AND",    "ANY",   "AS",       "ASC",     "BETWEEN", "BY",       "CASE",
        "CONNECT", "DELETE", "DESC",  "DISTINCT", "ELSE",    "END",     "EXISTS",   "FOR",
        "FROM",    "FULL",   "GROUP", "HAVING",   "IN",      "INNER",   "INSERT",   "INTERSECT",
        "INTO",    "IS",     "JOIN",  "LEFT",     "LIKE",    "MINUS",   "NOT",      "NULL",
        "NULLS",   "ON",     "OR",    "ORDER",    "PRIOR",   "RIGHT",   "SELECT",   "SET",
        "START",   "THEN",   "UNION", "UPDATE",   "USING",   "VALUES",  "WHEN",     "WHERE",
        "WITH",    "OFFSET", "FETCH", "CROSS",    "NATURAL", "OUTER",   "RETURNING"};
    return words;
}

// A cursor over the token list. Each rule starts at the current token and leaves the cursor on the
// first token after what it read. Faults leave through syntaxError() and unsupported(), which do
// not return, so no rule has to report failure to its caller. selectItem() is the one place that
// moves the cursor back.
class Parser {
public:
    // Keeps a reference, so the token list must outlive the parser. The list must not be empty and
    // must end in a Tok::End token: cur() and take() index it without testing the size, and the
    // statement rules stop at that token.
    explicit Parser(const TokenList& t)
        : toks_(t.tokens) {}

    Statement statement();

private:
    const Token& cur() const { return toks_[i_]; }
    // Looks past the current token without moving. Near the end it is clamped to the last token:
    // with 5 tokens and the cursor at 4, ahead(2) gives token 4 again instead of reading outside
    // the vector.
    const Token& ahead(int n) const {
        size_t k = std::min(i_ + size_t(n), toks_.size() - 1);
        return toks_[k];
    }
    bool at(Tok k) const { return cur().kind == k; }
    bool atWord(const char* w) const { return cur().isWord(w); }
    // Returns the current token and steps over it, except on the last one, where the cursor stays.
    // i_ therefore stays a valid index, but a loop that takes tokens has to notice the end itself.
    // The returned reference stays valid after later calls, as the vector does not change.
    const Token& take() { return toks_[i_ < toks_.size() - 1 ? i_++ : i_]; }
    // For optional tokens: on a mismatch the cursor has not moved, so the caller can try the next
    // alternative. acceptWord() does the same for keywords.
    bool accept(Tok k) {
        if (!at(k))
            return false;
        take();
        return true;
    }
    bool acceptWord(const char* w) {
        if (!atWord(w))
            return false;
        take();
        return true;
    }
    // For mandatory tokens. The caller supplies the Oracle message that fits the place, and the
    // fault is reported at the token found instead of the missing one.
    void expect(Tok k, const char* oraMessage) {
        if (!accept(k))
            syntaxError(QString::fromLatin1(oraMessage), cur());
    }
    void expectWord(const char* w, const char* oraMessage) {
        if (!acceptWord(w))
            syntaxError(QString::fromLatin1(oraMessage), cur());
    }
    // A quoted identifier passes even when it spells a reserved word: "ORDER" in quotes is a name,
    // ORDER without them is not.
    bool atIdentifier() const {
        return at(Tok::QuotedIdentifier) ||
               (at(Tok::Identifier) && !reservedWords().contains(cur().text.toUpper()));
    }
    Ident identifier(const char* oraMessage = "ORA-00904: invalid identifier");
    std::vector<Ident> dottedName();
    std::optional<Ident> optionalAlias(bool allowAs);

    std::shared_ptr<Query> query();
    std::unique_ptr<Select> selectBlock();
    SelectItem selectItem();
    FromItem fromItem();
    std::optional<JoinKind> joinKeywords();
    std::vector<OrderItem> orderBy();
    void withClause(Query& q);
    // Tells a subquery from an expression after an opening parenthesis. One token is enough, as
    // SELECT and WITH are both reserved and cannot start an unquoted name.
    bool atQuery() const { return atWord("SELECT") || atWord("WITH"); }
    ExprPtr specialForm(const QString& name, SourcePos p, int first);
    void analyticTail(Expr& e);
    std::shared_ptr<Window> window();
    QString frame();

    // The entry point for a nested expression. The rules from orExpr() down to primary() call each
    // other without counting; parentheses, arguments and CASE branches come back through here, and
    // that is where their depth is counted.
    ExprPtr expr() {
        const Nesting level(cur().pos);
        return orExpr();
    }
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr predicate();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr primary();
    ExprPtr parenthesized(SourcePos at, int first);
    ExprPtr caseExpr(SourcePos at, int first);
    ExprPtr nameOrCall();
    // make() and finish() bracket a node's token range. `first` is the index of the leftmost
    // token, while `pos` is often that of the operator: for A + B at tokens 0 to 2, pos points at
    // the plus and the range is 0 to 2.
    ExprPtr make(ExprKind k, SourcePos pos, int first) {
        auto e = std::make_unique<Expr>(k, pos);
        e->firstToken = first;
        return e;
    }
    // The range ends at the token taken last, so this has to be called right after the node's
    // final token and before anything else is read.
    ExprPtr finish(ExprPtr e) {
        e->lastToken = int(i_) - 1;
        return e;
    }

    Statement sqlStatement();
    Statement insertStatement();
    Statement updateStatement();
    Statement deleteStatement();
    Statement block();
    Statement blockStatement();
    void dmlTarget(Statement& s);
    void endOfStatement();

    const std::vector<Token>& toks_;
    // Index of the current token; it stays below toks_.size().
    size_t i_ = 0;
};

// Copies the text, and remembers whether it was quoted since that affects how the name is later
// compared. A reserved word without quotes is refused with the message the caller chose.
Ident Parser::identifier(const char* oraMessage) {
    if (!atIdentifier())
        syntaxError(QString::fromLatin1(oraMessage), cur());
    const Token& t = take();
    return Ident{t.text, t.kind == Tok::QuotedIdentifier, t.pos};
}

// Reads NAME, SCHEMA.NAME or longer chains, and puts no limit on the number of parts.
std::vector<Ident> Parser::dottedName() {
    std::vector<Ident> parts{identifier()};
    // The dot is taken only when an identifier token follows, otherwise it is left for the caller.
    // A reserved word after the dot does count as an identifier token here, and identifier() then
    // reports it.
    while (at(Tok::Dot) &&
           (ahead(1).kind == Tok::Identifier || ahead(1).kind == Tok::QuotedIdentifier)) {
        take();
        parts.push_back(identifier());
    }
    return parts;
}

// After AS a name is mandatory. Without AS the next token is an alias only if it is not reserved,
// which is what keeps WHERE in FROM T WHERE, or LEFT in FROM T LEFT JOIN U, from being taken as
// the alias of T.
std::optional<Ident> Parser::optionalAlias(bool allowAs) {
    if (allowAs && acceptWord("AS"))
        return identifier("ORA-00923: FROM keyword not found where expected");
    if (atIdentifier())
        return identifier();
    return std::nullopt;
}

// ---- queries ---------------------------------------------------------------------------------

// WITH name [(column, ...)] AS (query), ... before a query.
void Parser::withClause(Query& q) {
    // The caller has already seen the word, so it is taken without a test.
    take(); // WITH
    do {
        CommonTable t;
        t.name = identifier();
        // Without the list, t.columns stays empty and the names have to come from the query
        // itself.
        if (accept(Tok::LParen)) {
            do {
                t.columns.push_back(identifier());
            } while (accept(Tok::Comma));
            expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        }
        expectWord("AS", "ORA-00905: missing keyword");
        expect(Tok::LParen, "ORA-00906: missing left parenthesis");
        if (!atQuery())
            syntaxError(QStringLiteral("ORA-00928: missing SELECT keyword"), cur());
        t.query = query();
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        q.with.push_back(std::move(t));
    } while (accept(Tok::Comma));
}

// Reads the select blocks into a flat list, with ops[i] standing between branches[i] and
// branches[i + 1], so there is one more branch than operators. The operators are kept in text
// order and no precedence is applied among them.
std::shared_ptr<Query> Parser::query() {
    // Derived tables, EXISTS and WITH call query() directly and not through expr(), so it needs a
    // level of its own.
    const Nesting level(cur().pos);
    auto q = std::make_shared<Query>();
    q->pos = cur().pos;
    if (atWord("WITH"))
        withClause(*q);
    q->branches.push_back(selectBlock());
    for (;;) {
        if (atWord("UNION")) {
            take();
            q->ops.push_back(acceptWord("ALL") ? SetOp::UnionAll : SetOp::Union);
        } else if (acceptWord("INTERSECT")) {
            q->ops.push_back(SetOp::Intersect);
        } else if (acceptWord("MINUS")) {
            q->ops.push_back(SetOp::Minus);
        } else {
            break;
        }
        q->branches.push_back(selectBlock());
    }
    // selectBlock() stops before ORDER, so the sort belongs to the whole union and not to its last
    // branch.
    if (atWord("ORDER")) {
        take();
        expectWord("BY", "ORA-00924: missing BY keyword");
        q->orderBy = orderBy();
    }
    return q;
}

// Reads one SELECT without ORDER BY. The clauses are tried once each in a fixed order; one that
// comes out of order is left unread, and the caller reports it as an unexpected token.
std::unique_ptr<Select> Parser::selectBlock() {
    // A parenthesized query as a branch: (SELECT ...) UNION ALL (SELECT ...)
    if (at(Tok::LParen) && ahead(1).isWord("SELECT"))
        unsupported(QStringLiteral("parenthesized query block"), cur().pos);
    auto s = std::make_unique<Select>();
    s->pos = cur().pos;
    expectWord("SELECT", "ORA-00928: missing SELECT keyword");
    // UNIQUE is Oracle's older spelling of DISTINCT. ALL is the default, so it is skipped and
    // leaves no trace in the tree.
    if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
        s->distinct = true;
    else
        acceptWord("ALL");
    do {
        s->items.push_back(selectItem());
    } while (accept(Tok::Comma));
    // INTO is reserved, so the last item's alias has not swallowed it and it can be named in the
    // message.
    if (atWord("INTO"))
        unsupported(QStringLiteral("SELECT INTO"), cur().pos);
    expectWord("FROM", "ORA-00923: FROM keyword not found where expected");
    s->from.push_back(fromItem());
    // Comma items and ANSI joins may be mixed. All go into one list in text order, and each joined
    // item carries the kind and condition that tie it to the items before it; a comma item keeps
    // the default join of FromItem.
    for (;;) {
        if (accept(Tok::Comma)) {
            s->from.push_back(fromItem());
            continue;
        }
        std::optional<JoinKind> join = joinKeywords();
        if (!join)
            break;
        FromItem f = fromItem();
        f.join = *join;
        // A cross join has no condition. For the others ON is mandatory, since USING is not read
        // here.
        if (*join != JoinKind::Cross) {
            expectWord("ON", "ORA-00905: missing keyword");
            f.on = expr();
        }
        s->from.push_back(std::move(f));
    }
    if (acceptWord("WHERE"))
        s->where = expr();
    if (atWord("CONNECT") || atWord("START"))
        unsupported(QStringLiteral("hierarchical query"), cur().pos);
    if (atWord("GROUP")) {
        take();
        expectWord("BY", "ORA-00924: missing BY keyword");
        // ROLLUP is not a reserved word, so it counts as the keyword only with a parenthesis
        // behind it; a column of that name can still be grouped by. The parenthesis must close the
        // whole clause, as no further comma is accepted after it.
        if (atWord("ROLLUP") && ahead(1).kind == Tok::LParen) {
            take();
            take();
            s->rollup = true;
            do {
                s->groupBy.push_back(expr());
            } while (accept(Tok::Comma));
            expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        } else {
            // CUBE ( would otherwise parse as an ordinary function call and reach the emitter as
            // such. A plain column named CUBE or GROUPING still passes, because the token after
            // the word is tested too.
            for (const char* refused : {"CUBE", "GROUPING"})
                if (atWord(refused) && (ahead(1).kind == Tok::LParen || ahead(1).isWord("SETS")))
                    unsupported(QStringLiteral("GROUP BY ") + cur().text.toUpper(), cur().pos);
            do {
                s->groupBy.push_back(expr());
            } while (accept(Tok::Comma));
        }
    }
    if (acceptWord("HAVING"))
        s->having = expr();
    return s;
}

// One entry of the select list: a star, a qualified star, or an expression with an optional alias.
// A star returns at once, so an alias after it is left over and becomes an error in the caller.
SelectItem Parser::selectItem() {
    SelectItem item;
    item.pos = cur().pos;
    if (accept(Tok::Star)) {
        item.star = true;
        return item;
    }
    // alias.* and schema.table.*
    size_t save = i_;
    // A qualified star looks like a column until its last token, so the names are read on trial.
    // T.* returns from inside the loop; for T.A + 1 the loop ends after A without having met a
    // star.
    if (atIdentifier()) {
        std::vector<Ident> parts{identifier()};
        while (at(Tok::Dot)) {
            take();
            if (accept(Tok::Star)) {
                item.star = true;
                item.starOf = std::move(parts);
                return item;
            }
            parts.push_back(identifier());
        }
        // Only the local `parts` was built so far, so resetting the index undoes the attempt
        // completely and expr() reads the same names again.
        i_ = save;
    }
    item.expr = expr();
    item.alias = optionalAlias(true);
    return item;
}

// [INNER] JOIN, LEFT [OUTER] JOIN, CROSS JOIN; the other ANSI joins are refused.
std::optional<JoinKind> Parser::joinKeywords() {
    // These words are reserved, so the table before them did not take them as its alias and the
    // refusal can name the join.
    for (const char* refused : {"RIGHT", "FULL", "NATURAL"})
        if (atWord(refused))
            unsupported(cur().text.toUpper() + QStringLiteral(" JOIN"), cur().pos);
    // Returns nothing, with the cursor unmoved, when no join starts here; selectBlock() takes that
    // as the end of the FROM list. Once INNER, LEFT or CROSS has been taken, JOIN must follow.
    JoinKind kind;
    if (acceptWord("JOIN"))
        return JoinKind::Inner;
    if (acceptWord("INNER"))
        kind = JoinKind::Inner;
    else if (acceptWord("LEFT"))
        kind = JoinKind::Left, acceptWord("OUTER");
    else if (acceptWord("CROSS"))
        kind = JoinKind::Cross;
    else
        return std::nullopt;
    expectWord("JOIN", "ORA-00905: missing keyword");
    return kind;
}

// Either a derived table or a table name, with an optional alias. The join kind and its condition
// are filled in by selectBlock(), which knows what stood before the item.
FromItem Parser::fromItem() {
    FromItem f;
    f.pos = cur().pos;
    if (accept(Tok::LParen)) {
        // Only a query may stand in these parentheses; a join in parentheses, as in (A JOIN B ON
        // ...), ends here.
        if (!atQuery())
            syntaxError(QStringLiteral("ORA-00903: invalid table name"), cur());
        f.derived = query();
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    } else {
        if (!atIdentifier())
            syntaxError(QStringLiteral("ORA-00903: invalid table name"), cur());
        f.table = dottedName();
        // The link arrives as an identifier token that starts with @. It has to be caught before
        // the alias is read, or it would become the alias of the table.
        if (at(Tok::Identifier) && cur().text.startsWith(u'@'))
            unsupported(QStringLiteral("database link"), cur().pos);
    }
    // Oracle allows AS before a column alias but not before a table alias. The test here gives the
    // same message at the same word however deeply the table is nested; without it, a subquery
    // would complain about a missing parenthesis.
    if (atWord("AS"))
        syntaxError(QStringLiteral("ORA-00933: SQL command not properly ended"), cur());
    f.alias = optionalAlias(false);
    return f;
}

// Shared by queries, OVER and WITHIN GROUP. The caller has already taken ORDER BY.
std::vector<OrderItem> Parser::orderBy() {
    std::vector<OrderItem> items;
    do {
        OrderItem o;
        o.expr = expr();
        if (acceptWord("DESC"))
            o.descending = true;
        else
            acceptWord("ASC");
        // nullsFirst is written only when the text states it; otherwise the item keeps the default
        // of OrderItem, so the emitter can settle Oracle's placing of NULLs.
        if (acceptWord("NULLS")) {
            if (acceptWord("FIRST"))
                o.nullsFirst = true;
            else if (acceptWord("LAST"))
                o.nullsFirst = false;
            else
                syntaxError(QStringLiteral("ORA-00933: SQL command not properly ended"), cur());
        }
        items.push_back(std::move(o));
    } while (accept(Tok::Comma));
    return items;
}

// ---- expressions -----------------------------------------------------------------------------

ExprPtr Parser::orExpr() {
    // Taken before the first operand, so that every node of the chain starts there. A OR B OR C
    // becomes Or(Or(A, B), C): with the tokens numbered from 0, the inner node covers 0 to 2 and
    // the outer one 0 to 4.
    int first = int(i_);
    ExprPtr left = andExpr();
    Nesting chain; // each operator takes the operands before it one level down
    while (atWord("OR")) {
        // The loop itself does not recurse, but the tree it builds gets one level deeper with each
        // operator, and code that walks the tree recursively, such as conjuncts(), goes down as
        // far as the chain is long.
        chain.deeper(cur().pos);
        SourcePos p = take().pos;
        auto e = make(ExprKind::Or, p, first);
        e->args.push_back(std::move(left));
        e->args.push_back(andExpr());
        left = finish(std::move(e));
    }
    return left;
}

ExprPtr Parser::andExpr() {
    int first = int(i_);
    ExprPtr left = notExpr();
    Nesting chain; // each operator takes the operands before it one level down
    // The AND of a BETWEEN never arrives here, as predicate() takes it. In X BETWEEN 1 AND 5 AND Y
    // = 2 this loop sees the second AND only.
    while (atWord("AND")) {
        chain.deeper(cur().pos);
        SourcePos p = take().pos;
        auto e = make(ExprKind::And, p, first);
        e->args.push_back(std::move(left));
        e->args.push_back(notExpr());
        left = finish(std::move(e));
    }
    return left;
}

// NOT covers a whole comparison: NOT A = B is NOT (A = B). It calls itself without passing through
// expr(), so a row of NOTs needs its own level for each.
ExprPtr Parser::notExpr() {
    int first = int(i_);
    if (atWord("NOT")) {
        const Nesting level(cur().pos);
        SourcePos p = take().pos;
        auto e = make(ExprKind::Unary, p, first);
        e->op = QStringLiteral("NOT");
        e->args.push_back(notExpr());
        return finish(std::move(e));
    }
    return predicate();
}

// Reads an operand and at most one comparison operator after it. Comparisons do not chain: in A =
// B = C the second sign is left unread and the caller reports it. With no operator the operand is
// returned as it is, which is how plain values pass through the condition rules.
ExprPtr Parser::predicate() {
    int first = int(i_);
    if (atWord("EXISTS")) {
        SourcePos p = take().pos;
        auto e = make(ExprKind::Exists, p, first);
        expect(Tok::LParen, "ORA-00906: missing left parenthesis");
        e->query = query();
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        return finish(std::move(e));
    }
    ExprPtr left = additive();
    // the operator makes a node over the operand just read: one level more for the operands
    Nesting over;
    static const std::pair<Tok, const char*> comparisons[] = {{Tok::Eq, "="}, {Tok::Ne, "<>"},
                                                              {Tok::Lt, "<"}, {Tok::Le, "<="},
                                                              {Tok::Gt, ">"}, {Tok::Ge, ">="}};
    for (auto [tok, op] : comparisons) {
        if (at(tok)) {
            SourcePos p = take().pos;
            over.deeper(p);
            // SOME means the same as ANY, so only two spellings reach the tree.
            if (atWord("ANY") || atWord("ALL") || atWord("SOME")) {
                auto e = make(ExprKind::Quantified, p, first);
                e->op = QString::fromLatin1(op);
                e->text = atWord("ALL") ? QStringLiteral("ALL") : QStringLiteral("ANY");
                take();
                expect(Tok::LParen, "ORA-00906: missing left parenthesis");
                if (!atQuery())
                    unsupported(QStringLiteral("ANY or ALL with a list"), cur().pos);
                e->args.push_back(std::move(left));
                e->query = query();
                expect(Tok::RParen, "ORA-00907: missing right parenthesis");
                return finish(std::move(e));
            }
            auto e = make(ExprKind::Compare, p, first);
            e->op = QString::fromLatin1(op);
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            return finish(std::move(e));
        }
    }
    if (atWord("IS")) {
        SourcePos p = take().pos;
        over.deeper(p);
        auto e = make(ExprKind::IsNull, p, first);
        // The negation is a flag on the node, not a NOT around it; BETWEEN, LIKE and IN do the
        // same.
        e->negated = acceptWord("NOT");
        expectWord("NULL", "ORA-00908: missing NULL keyword");
        e->args.push_back(std::move(left));
        return finish(std::move(e));
    }
    bool negated = false;
    // NOT is taken only when one of the three operators that allow it in this place comes next.
    // Any other NOT after an operand stays where it is, and the caller reports it.
    if (atWord("NOT") &&
        (ahead(1).isWord("BETWEEN") || ahead(1).isWord("IN") || ahead(1).isWord("LIKE"))) {
        take();
        negated = true;
    }
    if (atWord("BETWEEN")) {
        SourcePos p = take().pos;
        over.deeper(p);
        // args are the value, the lower bound and the upper bound. The bounds are read by
        // additive(), which does not know AND, so the word is still there to separate them.
        auto e = make(ExprKind::Between, p, first);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        expectWord("AND", "ORA-00905: missing keyword");
        e->args.push_back(additive());
        return finish(std::move(e));
    }
    if (atWord("LIKE")) {
        SourcePos p = take().pos;
        over.deeper(p);
        // args hold the value and the pattern, and a third entry only when ESCAPE is given.
        auto e = make(ExprKind::Like, p, first);
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(additive());
        if (acceptWord("ESCAPE"))
            e->args.push_back(additive());
        return finish(std::move(e));
    }
    if (atWord("IN")) {
        SourcePos p = take().pos;
        over.deeper(p);
        expect(Tok::LParen, "ORA-00906: missing left parenthesis");
        ExprPtr e;
        // In both forms args[0] is the tested value. X IN (1, 2) gives an InList with args X, 1,
        // 2, while a query goes into e->query. An empty list fails in primary(), because at least
        // one element is read.
        if (atQuery()) {
            e = make(ExprKind::InQuery, p, first);
            e->args.push_back(std::move(left));
            e->query = query();
        } else {
            e = make(ExprKind::InList, p, first);
            e->args.push_back(std::move(left));
            do {
                e->args.push_back(additive());
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        e->negated = negated;
        return finish(std::move(e));
    }
    if (negated)
        syntaxError(QStringLiteral("ORA-00920: invalid relational operator"), cur());
    return left;
}

// || has the same precedence as + and -, as in Oracle, and all three group from the left: 'A' || 1
// + 2 is ('A' || 1) + 2. The token's own text becomes the node's op.
ExprPtr Parser::additive() {
    int first = int(i_);
    ExprPtr left = multiplicative();
    Nesting chain; // each operator takes the operands before it one level down
    while (at(Tok::Plus) || at(Tok::Minus) || at(Tok::Concat)) {
        chain.deeper(cur().pos);
        const Token& t = take();
        auto e = make(ExprKind::Binary, t.pos, first);
        e->op = t.text;
        e->args.push_back(std::move(left));
        e->args.push_back(multiplicative());
        left = finish(std::move(e));
    }
    return left;
}

// Grouping from the left matters for division: 8 / 4 / 2 is (8 / 4) / 2 = 1, where grouping from
// the right would give 4.
ExprPtr Parser::multiplicative() {
    int first = int(i_);
    ExprPtr left = unary();
    Nesting chain; // each operator takes the operands before it one level down
    while (at(Tok::Star) || at(Tok::Slash)) {
        chain.deeper(cur().pos);
        const Token& t = take();
        auto e = make(ExprKind::Binary, t.pos, first);
        e->op = t.text;
        e->args.push_back(std::move(left));
        e->args.push_back(unary());
        left = finish(std::move(e));
    }
    return left;
}

// A sign binds tighter than * and /, so -A * B is (-A) * B. Signs may be repeated, each holding a
// level because the rule calls itself directly. The node has the same kind as NOT and is told
// apart by op.
ExprPtr Parser::unary() {
    int first = int(i_);
    if (at(Tok::Minus) || at(Tok::Plus)) {
        const Nesting level(cur().pos);
        const Token& t = take();
        auto e = make(ExprKind::Unary, t.pos, first);
        e->op = t.text;
        e->args.push_back(unary());
        return finish(std::move(e));
    }
    return primary();
}

// Reads one operand without operators. `t` stays usable after take(), so each case can step over
// the token first and copy from it afterwards.
ExprPtr Parser::primary() {
    int first = int(i_);
    const Token& t = cur();
    switch (t.kind) {
    case Tok::String: {
        take();
        // Oracle does not distinguish an empty text from NULL, so '' becomes a Null node here and
        // no later stage needs to know about it.
        auto e = make(t.text.isEmpty() ? ExprKind::Null : ExprKind::String, t.pos, first);
        e->text = t.text;
        return finish(std::move(e));
    }
    case Tok::Number: {
        take();
        auto e = make(ExprKind::Number, t.pos, first);
        e->text = t.text;
        return finish(std::move(e));
    }
    case Tok::Placeholder: {
        take();
        auto e = make(ExprKind::Placeholder, t.pos, first);
        e->placeholder = t.placeholder;
        return finish(std::move(e));
    }
    case Tok::LParen:
        take();
        return parenthesized(t.pos, first);
    case Tok::QuotedIdentifier:
        return nameOrCall();
    case Tok::Identifier:
        // NULL and CASE are themselves reserved words, so they must be handled before the general
        // test for reserved words below.
        if (t.isWord("NULL")) {
            take();
            return finish(make(ExprKind::Null, t.pos, first));
        }
        if (t.isWord("CASE")) {
            take();
            return caseExpr(t.pos, first);
        }
        if (t.isWord("PRIOR") || t.isWord("LEVEL"))
            unsupported(t.text.toUpper(), t.pos);
        // DATE is a literal only in front of a string; otherwise it falls through and is read as a
        // name.
        if (t.isWord("DATE") && ahead(1).kind == Tok::String) {
            take();
            auto e = make(ExprKind::DateLiteral, t.pos, first);
            e->text = take().text;
            return finish(std::move(e));
        }
        if (t.isWord("SELECT"))
            syntaxError(QStringLiteral("ORA-00936: missing expression"), t);
        // A reserved word in this place means that the operand is missing: in SELECT FROM T the
        // fault is reported at FROM.
        if (reservedWords().contains(t.text.toUpper()))
            syntaxError(QStringLiteral("ORA-00936: missing expression"), t);
        return nameOrCall();
    default:
        syntaxError(QStringLiteral("ORA-00936: missing expression"), t);
    }
}

// The caller has taken the opening parenthesis; `at` is its position and `first` its index. The
// parameter hides the member function of the same name, hence this->at() below.
ExprPtr Parser::parenthesized(SourcePos at, int first) {
    if (atQuery()) {
        auto e = make(ExprKind::Subquery, at, first);
        e->query = query();
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
        return finish(std::move(e));
    }
    ExprPtr inner = expr();
    // A row such as (A, B) has no node kind here, so it is refused by name before the missing
    // parenthesis would be reported.
    if (this->at(Tok::Comma))
        unsupported(QStringLiteral("expression list"), cur().pos);
    expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    // The parentheses leave no node; the token range grows so that the column name keeps them.
    inner->firstToken = first;
    // For (A + B) the sum first covers tokens 1 to 3 and now covers 0 to 4. finish() is not used,
    // because it would only set the end.
    inner->lastToken = int(i_) - 1;
    return inner;
}

// Its operand and the values it compares are read by additive(), not expr(), so the CASE
// itself holds the level they are nested in.
ExprPtr Parser::caseExpr(SourcePos at, int first) {
    const Nesting level(at);
    // All parts go into args in text order: the operand if hasOperand, then pairs of WHEN and
    // THEN, then the ELSE value if hasElse. CASE X WHEN 1 THEN 'A' ELSE 'B' END gives X, 1, 'A',
    // 'B' with both flags set; a reader needs the flags to find the pairs.
    auto e = make(ExprKind::Case, at, first);
    if (!atWord("WHEN")) {
        e->hasOperand = true;
        e->args.push_back(additive());
    }
    if (!atWord("WHEN"))
        syntaxError(QStringLiteral("ORA-00905: missing keyword"), cur());
    while (acceptWord("WHEN")) {
        // With an operand the WHEN part is a value to compare with it; without one it is a full
        // condition, which may contain AND and OR.
        e->args.push_back(e->hasOperand ? additive() : expr());
        expectWord("THEN", "ORA-00905: missing keyword");
        e->args.push_back(expr());
    }
    if (acceptWord("ELSE")) {
        e->hasElse = true;
        e->args.push_back(expr());
    }
    expectWord("END", "ORA-00905: missing keyword");
    return finish(std::move(e));
}

// Tells apart a column, a column with the outer join marker, a special form and an ordinary call
// by what follows the name. No name is looked up here, so a function called without parentheses
// also comes out as a Name.
ExprPtr Parser::nameOrCall() {
    int first = int(i_);
    SourcePos p = cur().pos;
    std::vector<Ident> parts = dottedName();
    // column(+): the marker is three tokens, blanks allowed between them
    if (at(Tok::LParen) && ahead(1).kind == Tok::Plus && ahead(2).kind == Tok::RParen) {
        // This test comes before the one for calls, since (+) would otherwise be read as an
        // argument list with a broken expression. All three tokens have been checked, so the jump
        // cannot pass the end token.
        i_ += 3;
        auto e = make(ExprKind::Name, p, first);
        e->name = std::move(parts);
        e->outerMark = true;
        return finish(std::move(e));
    }
    if (!at(Tok::LParen)) {
        auto e = make(ExprKind::Name, p, first);
        e->name = std::move(parts);
        return finish(std::move(e));
    }
    // Only a single unquoted name can be a special form; PKG.TRIM(...) or a quoted name is an
    // ordinary call. A null result has left the cursor on the parenthesis, which is then taken
    // below.
    if (parts.size() == 1 && !parts[0].quoted)
        if (ExprPtr special = specialForm(parts[0].key(), p, first))
            return special;
    take();
    auto e = make(ExprKind::Call, p, first);
    e->name = std::move(parts);
    // The star is accepted for whatever function is named; whether it makes sense there is not
    // checked here.
    if (accept(Tok::Star)) {
        e->star = true;
    } else if (!at(Tok::RParen)) {
        if (acceptWord("DISTINCT"))
            e->distinct = true;
        else
            acceptWord("ALL");
        do {
            // Tested before the argument is read, so that the fault points at the argument's name
            // and not at the arrow.
            if (ahead(1).kind == Tok::Arrow)
                unsupported(QStringLiteral("named argument"), cur().pos);
            e->args.push_back(expr());
        } while (accept(Tok::Comma));
    }
    expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    // Has to run before the caller looks for an alias: WITHIN and OVER are not reserved, and
    // COUNT(*) OVER (...) would otherwise give the column the alias OVER.
    analyticTail(*e);
    return finish(std::move(e));
}

// WITHIN GROUP (ORDER BY ...) and OVER (...) after a function's arguments.
void Parser::analyticTail(Expr& e) {
    // Both words are required, so WITHIN alone can still be an alias. A call may have this clause
    // and OVER, in this order.
    if (atWord("WITHIN") && ahead(1).isWord("GROUP")) {
        take();
        take();
        expect(Tok::LParen, "ORA-00906: missing left parenthesis");
        expectWord("ORDER", "ORA-30491: missing ORDER BY clause");
        expectWord("BY", "ORA-00924: missing BY keyword");
        e.withinGroup = std::make_shared<std::vector<OrderItem>>(orderBy());
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    }
    if (atWord("OVER")) {
        take();
        e.over = window();
    }
}

// ROWS|RANGE BETWEEN bound AND bound, or ROWS|RANGE bound; it reads the same in SQLite.
QString Parser::frame() {
    // Rebuilds the clause as text, with keywords in upper case and single blanks: rows between 1
    // preceding and current row becomes ROWS BETWEEN 1 PRECEDING AND CURRENT ROW.
    QString out = take().text.toUpper();
    // Appends one bound with its leading blank. An offset must be a number literal; a bind or an
    // expression ends in the error at the bottom.
    const auto bound = [&] {
        if (acceptWord("UNBOUNDED")) {
            if (!atWord("PRECEDING") && !atWord("FOLLOWING"))
                syntaxError(QStringLiteral("ORA-00905: missing keyword"), cur());
            out += QStringLiteral(" UNBOUNDED ") + take().text.toUpper();
        } else if (acceptWord("CURRENT")) {
            expectWord("ROW", "ORA-00905: missing keyword");
            out += QStringLiteral(" CURRENT ROW");
        } else if (at(Tok::Number)) {
            out += u' ' + take().text;
            if (!atWord("PRECEDING") && !atWord("FOLLOWING"))
                syntaxError(QStringLiteral("ORA-00905: missing keyword"), cur());
            out += u' ' + take().text.toUpper();
        } else {
            syntaxError(QStringLiteral("ORA-00905: missing keyword"), cur());
        }
    };
    if (acceptWord("BETWEEN")) {
        out += QStringLiteral(" BETWEEN");
        bound();
        expectWord("AND", "ORA-00905: missing keyword");
        out += QStringLiteral(" AND");
        bound();
    } else {
        bound();
    }
    return out;
}

// Every part is optional, so OVER () gives an empty Window. A frame is looked for only after ORDER
// BY; without one, it is reported as a missing right parenthesis.
std::shared_ptr<Window> Parser::window() {
    auto w = std::make_shared<Window>();
    expect(Tok::LParen, "ORA-00906: missing left parenthesis");
    if (atWord("PARTITION")) {
        take();
        expectWord("BY", "ORA-00924: missing BY keyword");
        do {
            w->partitionBy.push_back(expr());
        } while (accept(Tok::Comma));
    }
    if (atWord("ORDER")) {
        take();
        expectWord("BY", "ORA-00924: missing BY keyword");
        w->orderBy = orderBy();
        if (atWord("ROWS") || atWord("RANGE"))
            w->frame = frame();
    }
    expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    return w;
}

// The functions whose argument list is not a list: EXTRACT(field FROM d),
// TRIM([LEADING|TRAILING|BOTH] [c] FROM s) and CAST(x AS type). Null for any other name.
ExprPtr Parser::specialForm(const QString& name, SourcePos p, int first) {
    // Returns before anything is taken, since the caller relies on the cursor still being on the
    // parenthesis when the result is null. The three forms yield Call nodes too, with what does
    // not fit into args kept in text and op.
    if (name != QLatin1String("EXTRACT") && name != QLatin1String("TRIM") &&
        name != QLatin1String("CAST"))
        return nullptr;
    take(); // (
    auto e = make(ExprKind::Call, p, first);
    e->name = {Ident{name, false, p}};
    if (name == QLatin1String("EXTRACT")) {
        // The field name goes into text and the date is the only argument.
        e->text = identifier("ORA-00907: missing right parenthesis").key();
        expectWord("FROM", "ORA-00907: missing right parenthesis");
        e->args.push_back(expr());
    } else if (name == QLatin1String("TRIM")) {
        for (auto [word, mode] : {std::pair{"LEADING", "L"}, {"TRAILING", "T"}, {"BOTH", "B"}})
            if (acceptWord(word))
                e->text = QString::fromLatin1(mode);
        // The first expression may be the characters to remove or the string itself; only a
        // following FROM decides. TRIM('0' FROM X) gives args X, '0' with mode B, TRIM(LEADING
        // FROM X) gives X with mode L, and TRIM(X) gives X with an empty text. A mode word without
        // FROM is an error.
        ExprPtr set;
        if (!atWord("FROM"))
            set = expr();
        if (acceptWord("FROM")) {
            if (e->text.isEmpty())
                e->text = QStringLiteral("B");
            // The string goes first although it is written last, so args[0] is the string in every
            // form and args[1], if present, the characters.
            e->args.push_back(expr());
            if (set)
                e->args.push_back(std::move(set));
        } else if (!e->text.isEmpty() || !set) {
            syntaxError(QStringLiteral("ORA-00907: missing right parenthesis"), cur());
        } else {
            e->args.push_back(std::move(set)); // TRIM(s)
        }
    } else {
        e->args.push_back(expr());
        expectWord("AS", "ORA-00905: missing keyword");
        e->text = identifier("ORA-00902: invalid datatype").key();
        if (accept(Tok::LParen)) {
            // Lengths or precision are kept as text: CAST(X AS NUMBER(10,2)) has text NUMBER and
            // op 10,2. op stays empty when the type has no parentheses.
            QStringList sizes;
            do {
                if (!at(Tok::Number))
                    syntaxError(QStringLiteral("ORA-00902: invalid datatype"), cur());
                sizes << take().text;
            } while (accept(Tok::Comma));
            expect(Tok::RParen, "ORA-00907: missing right parenthesis");
            e->op = sizes.join(u',');
        }
    }
    expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    return finish(std::move(e));
}

// ---- statements ------------------------------------------------------------------------------

void Parser::endOfStatement() {
    // At most one terminator is taken: the second operand of || runs only if there was no
    // semicolon. Whatever is left before the end token is an error, which also catches clauses the
    // rules above did not read.
    accept(Tok::Semicolon) || accept(Tok::Slash);
    if (!at(Tok::End))
        syntaxError(QStringLiteral("ORA-00933: SQL command not properly ended"), cur());
}

// The table and optional alias that INSERT, UPDATE and DELETE share. The alias takes no AS, as in
// a FROM list.
void Parser::dmlTarget(Statement& s) {
    if (!atIdentifier())
        syntaxError(QStringLiteral("ORA-00903: invalid table name"), cur());
    s.table = dottedName();
    if (!atWord("SET") && !atWord("WHERE") && !atWord("VALUES") && !atWord("SELECT"))
        s.alias = optionalAlias(false);
}

Statement Parser::insertStatement() {
    Statement s;
    s.kind = StatementKind::Insert;
    s.pos = take().pos;
    expectWord("INTO", "ORA-00925: missing INTO keyword");
    dmlTarget(s);
    // Without a column list s.columns stays empty, and the values have to be matched with the
    // table's own columns later.
    if (accept(Tok::LParen)) {
        do {
            s.columns.push_back(identifier());
        } while (accept(Tok::Comma));
        expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    }
    if (atQuery()) {
        s.query = query();
        return s;
    }
    expectWord("VALUES", "ORA-00926: missing VALUES keyword");
    expect(Tok::LParen, "ORA-00906: missing left parenthesis");
    std::vector<ExprPtr> row;
    do {
        row.push_back(expr());
    } while (accept(Tok::Comma));
    expect(Tok::RParen, "ORA-00907: missing right parenthesis");
    // A statement holds a list of rows, but VALUES adds exactly one.
    s.rows.push_back(std::move(row));
    return s;
}

Statement Parser::updateStatement() {
    Statement s;
    s.kind = StatementKind::Update;
    s.pos = take().pos;
    dmlTarget(s);
    expectWord("SET", "ORA-00971: missing SET keyword");
    do {
        Assignment a;
        a.column = identifier();
        // identifier() reads a single name, so for T.A = 1 the dot is still here and gets a
        // clearer message than a missing equal sign.
        if (at(Tok::Dot))
            unsupported(QStringLiteral("qualified column in SET"), cur().pos);
        expect(Tok::Eq, "ORA-00927: missing equal sign");
        a.value = expr();
        s.sets.push_back(std::move(a));
    } while (accept(Tok::Comma));
    if (acceptWord("WHERE"))
        s.where = expr();
    return s;
}

Statement Parser::deleteStatement() {
    Statement s;
    s.kind = StatementKind::Delete;
    s.pos = take().pos;
    // Oracle lets FROM be left out: DELETE T WHERE ... is accepted too.
    acceptWord("FROM");
    dmlTarget(s);
    if (acceptWord("WHERE"))
        s.where = expr();
    return s;
}

// Picks the rule by the first word and leaves the terminator unread, because statement() and
// blockStatement() have different rules for it.
Statement Parser::sqlStatement() {
    if (atQuery()) {
        Statement s;
        s.kind = StatementKind::Select;
        s.pos = cur().pos;
        s.query = query();
        if (atWord("FOR"))
            unsupported(QStringLiteral("FOR UPDATE"), cur().pos);
        return s;
    }
    if (atWord("INSERT"))
        return insertStatement();
    if (atWord("UPDATE"))
        return updateStatement();
    if (atWord("DELETE"))
        return deleteStatement();
    if (at(Tok::LParen) && ahead(1).isWord("SELECT"))
        unsupported(QStringLiteral("parenthesized query"), cur().pos);
    // Statements that exist in Oracle but not in this subset are named in the message; anything
    // else is reported as no SQL statement at all.
    if (atWord("MERGE") || atWord("CREATE") || atWord("DROP") || atWord("ALTER") ||
        atWord("COMMIT") || atWord("ROLLBACK") || atWord("DECLARE") || atWord("GRANT") ||
        atWord("TRUNCATE") || atWord("LOCK") || atWord("SAVEPOINT"))
        unsupported(cur().text.toUpper() + QStringLiteral(" statement"), cur().pos);
    syntaxError(QStringLiteral("ORA-00900: invalid SQL statement"), cur());
}

// One statement of a PL/SQL block: DML, NULL, or a procedure call with or without arguments.
Statement Parser::blockStatement() {
    if (atWord("SELECT") || atWord("INSERT") || atWord("UPDATE") || atWord("DELETE")) {
        if (atWord("SELECT"))
            unsupported(QStringLiteral("SELECT in a PL/SQL block"), cur().pos);
        Statement s = sqlStatement();
        expect(Tok::Semicolon, "PLS-00103: Encountered a symbol when expecting \";\"");
        return s;
    }
    Statement s;
    s.pos = cur().pos;
    if (acceptWord("NULL")) {
        s.kind = StatementKind::Null;
    } else if (atWord("BEGIN")) {
        // block() stops after END without reading a semicolon, so the common check at the end of
        // this function serves nested blocks as well.
        s = block();
    } else {
        for (const char* w : {"IF", "DECLARE", "FOR", "WHILE", "LOOP", "COMMIT", "ROLLBACK",
                              "RAISE", "RETURN", "EXECUTE"})
            if (atWord(w))
                unsupported(QStringLiteral("PL/SQL ") + cur().text.toUpper(), cur().pos);
        if (!atIdentifier())
            syntaxError(QStringLiteral("PLS-00103: Encountered an unexpected symbol"), cur());
        s.kind = StatementKind::Call;
        // The result is a Call when there are parentheses and a Name when the procedure is called
        // without them, so the emitter has to accept both.
        s.call = nameOrCall();
        // PROC(+) is read by nameOrCall() as a marked column, which means nothing in a call. The
        // token before the cursor is the closing parenthesis, and the fault is reported there.
        if (s.call->outerMark)
            syntaxError(QStringLiteral("PLS-00103: Encountered an unexpected symbol"),
                        toks_[i_ - 1]);
        // The target of an assignment looks like a call without arguments until the := is seen.
        if (at(Tok::Assign))
            unsupported(QStringLiteral("PL/SQL assignment"), cur().pos);
    }
    expect(Tok::Semicolon, "PLS-00103: Encountered a symbol when expecting \";\"");
    return s;
}

// Expects the cursor on BEGIN. Blocks nest through blockStatement(), so each holds a level. BEGIN
// END without statements is accepted and leaves the body empty.
Statement Parser::block() {
    const Nesting level(cur().pos);
    Statement s;
    s.kind = StatementKind::Block;
    s.pos = take().pos; // BEGIN
    while (!atWord("END")) {
        // Tok::End is the end of the text, not the word END; a block that is never closed stops
        // here with a message of its own.
        if (at(Tok::End))
            syntaxError(QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""), cur());
        if (atWord("EXCEPTION"))
            unsupported(QStringLiteral("PL/SQL exception handler"), cur().pos);
        s.body.push_back(blockStatement());
    }
    take(); // END
    return s;
}

// Reads the whole text as one statement. A block must have the semicolon after END and may be
// followed by a slash, as in SQL*Plus scripts; for a plain SQL statement endOfStatement() makes
// the terminator optional.
Statement Parser::statement() {
    if (atWord("BEGIN")) {
        Statement s = block();
        expect(Tok::Semicolon, "PLS-00103: Encountered a symbol when expecting \";\"");
        accept(Tok::Slash);
        if (!at(Tok::End))
            syntaxError(QStringLiteral("PLS-00103: Encountered an unexpected symbol"), cur());
        return s;
    }
    Statement s = sqlStatement();
    endOfStatement();
    return s;
}

} // namespace

// The parser lives for this call only. The tree owns copies of its texts, but nodes refer to their
// source range by token index, so the same token list is needed to get back the text of an
// expression.
Statement parseStatement(const TokenList& tokens) {
    return Parser(tokens).statement();
}

} // namespace qelta::plantdb::sql
