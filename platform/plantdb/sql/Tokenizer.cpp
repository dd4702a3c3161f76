// The tokenizer of the Oracle front end. A table gives every ASCII character a class; the class
// picks the scanning routine, so each character is looked at once. Non-ASCII letters start and
// continue identifiers (Oracle allows national letters in names).

#include "Diagnostics.h"
#include "Token.h"

#include "core/Errors.h"

#include <array>

namespace qelta::plantdb::sql {

namespace {

enum class CharClass : unsigned char {
    Invalid,
    Space,
    Newline,
    Letter, // starts an identifier
    Digit,
    Quote,   // '
    DQuote,  // "
    Minus,   // - or --comment
    Slash,   // / or /*comment*/
    Pipe,    // ||
    Less,    // < <= <>
    Greater, // > >=
    Bang,    // != ^= ~=
    Equal,   // = =>
    Colon,   // :=
    Dot,     // . or .5
    Single,  // ( ) , ; + * ?
};

constexpr std::array<CharClass, 128> makeClassTable() {
    std::array<CharClass, 128> t{};
    for (auto& c : t)
        c = CharClass::Invalid;
    t[' '] = t['\t'] = t['\r'] = t['\f'] = t['\v'] = CharClass::Space;
    t['\n'] = CharClass::Newline;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = t[c + 32] = CharClass::Letter;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = CharClass::Digit;
    t['\''] = CharClass::Quote;
    t['"'] = CharClass::DQuote;
    t['-'] = CharClass::Minus;
    t['/'] = CharClass::Slash;
    t['|'] = CharClass::Pipe;
    t['<'] = CharClass::Less;
    t['>'] = CharClass::Greater;
    t['!'] = t['^'] = t['~'] = CharClass::Bang;
    t['='] = CharClass::Equal;
    t[':'] = CharClass::Colon;
    t['.'] = CharClass::Dot;
    t['('] = t[')'] = t[','] = t[';'] = t['+'] = t['*'] = t['?'] = CharClass::Single;
    return t;
}

constexpr auto classTable = makeClassTable();

CharClass classOf(QChar c) {
    if (c.unicode() < 128)
        return classTable[c.unicode()];
    if (c.isLetter())
        return CharClass::Letter;
    if (c.isSpace())
        return CharClass::Space;
    return CharClass::Invalid;
}

bool isIdentifierChar(QChar c) {
    if (c == u'_' || c == u'$' || c == u'#')
        return true;
    CharClass k = classOf(c);
    return k == CharClass::Letter || k == CharClass::Digit;
}

class Scanner {
public:
    explicit Scanner(const QString& sql)
        : s_(sql) {}

    TokenList run(int placeholders);

private:
    QChar peek(int ahead = 0) const {
        int i = i_ + ahead;
        return i < s_.size() ? s_[i] : QChar();
    }
    void advance(int n = 1) {
        for (int k = 0; k < n && i_ < s_.size(); ++k) {
            if (s_[i_] == u'\n') {
                ++pos_.line;
                pos_.column = 1;
            } else {
                ++pos_.column;
            }
            ++i_;
        }
    }
    void push(Tok kind, int begin, SourcePos at, QString text = {}) {
        Token t;
        t.kind = kind;
        t.begin = begin;
        t.end = i_;
        t.pos = at;
        t.text = text.isNull() ? s_.mid(begin, i_ - begin) : text;
        if (kind == Tok::Placeholder)
            codeMarkers_.push_back(int(out_.tokens.size()));
        out_.tokens.push_back(std::move(t));
    }
    void lineComment();
    void blockComment(SourcePos at);
    void stringLiteral(SourcePos at);
    void quotedIdentifier(SourcePos at);
    void number(SourcePos at);
    void operatorToken(CharClass k, SourcePos at);
    void numberMarkers(int placeholders);

    const QString& s_;
    int i_ = 0;
    SourcePos pos_;
    TokenList out_;
    std::vector<int> codeMarkers_;     // token indexes of "?" in code
    std::vector<int> commentMarkerAt_; // for each "?" in a comment: code markers before it
};

void Scanner::lineComment() {
    while (i_ < s_.size() && s_[i_] != u'\n') {
        if (s_[i_] == u'?')
            commentMarkerAt_.push_back(int(codeMarkers_.size()));
        advance();
    }
}

void Scanner::blockComment(SourcePos at) {
    advance(2);
    while (i_ < s_.size() && !(s_[i_] == u'*' && peek(1) == u'/')) {
        if (s_[i_] == u'?')
            commentMarkerAt_.push_back(int(codeMarkers_.size()));
        advance();
    }
    if (i_ >= s_.size())
        fail(QStringLiteral("ORA-01742: comment not terminated properly"), at);
    advance(2);
}

void Scanner::stringLiteral(SourcePos at) {
    int begin = i_;
    QString text = QStringLiteral(""); // not null: push() takes a null text as "use the source"
    advance();
    for (;;) {
        if (i_ >= s_.size())
            fail(QStringLiteral("ORA-01756: quoted string not properly terminated"), at);
        if (s_[i_] == u'\'') {
            if (peek(1) != u'\'')
                break;
            advance();
        }
        text += s_[i_];
        advance();
    }
    advance();
    push(Tok::String, begin, at, text);
}

void Scanner::quotedIdentifier(SourcePos at) {
    int begin = i_;
    advance();
    int start = i_;
    while (i_ < s_.size() && s_[i_] != u'"' && s_[i_] != u'\n')
        advance();
    if (i_ >= s_.size() || s_[i_] != u'"')
        fail(QStringLiteral("ORA-01740: missing double quote in identifier"), at);
    QString text = s_.mid(start, i_ - start);
    advance();
    if (text.isEmpty())
        fail(QStringLiteral("ORA-01741: illegal zero-length identifier"), at);
    push(Tok::QuotedIdentifier, begin, at, text);
}

void Scanner::number(SourcePos at) {
    int begin = i_;
    while (classOf(peek()) == CharClass::Digit)
        advance();
    if (peek() == u'.' && peek(1) != u'.') {
        advance();
        while (classOf(peek()) == CharClass::Digit)
            advance();
    }
    if ((peek() == u'e' || peek() == u'E') &&
        (classOf(peek(1)) == CharClass::Digit ||
         ((peek(1) == u'+' || peek(1) == u'-') && classOf(peek(2)) == CharClass::Digit))) {
        advance(2);
        while (classOf(peek()) == CharClass::Digit)
            advance();
    }
    push(Tok::Number, begin, at);
}

void Scanner::operatorToken(CharClass k, SourcePos at) {
    int begin = i_;
    QChar c = peek(), next = peek(1);
    auto two = [&](Tok kind) {
        advance(2);
        push(kind, begin, at);
    };
    auto one = [&](Tok kind) {
        advance(1);
        push(kind, begin, at);
    };
    switch (k) {
    case CharClass::Minus:
        return one(Tok::Minus);
    case CharClass::Slash:
        return one(Tok::Slash);
    case CharClass::Pipe:
        if (next == u'|')
            return two(Tok::Concat);
        break;
    case CharClass::Less:
        if (next == u'=')
            return two(Tok::Le);
        if (next == u'>')
            return two(Tok::Ne);
        return one(Tok::Lt);
    case CharClass::Greater:
        return next == u'=' ? two(Tok::Ge) : one(Tok::Gt);
    case CharClass::Bang:
        if (next == u'=')
            return two(Tok::Ne);
        break;
    case CharClass::Equal:
        return next == u'>' ? two(Tok::Arrow) : one(Tok::Eq);
    case CharClass::Colon:
        if (next == u'=')
            return two(Tok::Assign);
        break;
    case CharClass::Dot:
        return one(Tok::Dot);
    case CharClass::Single:
        switch (c.unicode()) {
        case '(':
            return one(Tok::LParen);
        case ')':
            return one(Tok::RParen);
        case ',':
            return one(Tok::Comma);
        case ';':
            return one(Tok::Semicolon);
        case '+':
            return one(Tok::Plus);
        case '*':
            return one(Tok::Star);
        case '?':
            return one(Tok::Placeholder);
        }
        break;
    default:
        break;
    }
    fail(QStringLiteral("ORA-00911: invalid character \"%1\"").arg(c), at);
}

// Gives each code "?" its input position. Markers inside comments (for instance a switched-off
// region whose ":name" was still turned into "?") take positions only when the caller's count
// says they were counted; otherwise they are plain comment text.
void Scanner::numberMarkers(int placeholders) {
    int code = int(codeMarkers_.size());
    int inComments = int(commentMarkerAt_.size());
    bool countComments = inComments > 0 && code + inComments == placeholders;
    int position = 0;
    size_t nextComment = 0;
    for (int m = 0; m < code; ++m) {
        while (countComments && nextComment < commentMarkerAt_.size() &&
               commentMarkerAt_[nextComment] <= m) {
            ++position;
            ++nextComment;
        }
        Token& marker = out_.tokens[codeMarkers_[m]];
        if (position >= placeholders)
            fail(QStringLiteral("ORA-01008: not all variables bound"), marker.pos);
        marker.placeholder = position++;
    }
    out_.placeholders = countComments ? code + inComments : code;
}

TokenList Scanner::run(int placeholders) {
    while (i_ < s_.size()) {
        SourcePos at = pos_;
        QChar c = s_[i_];
        CharClass k = classOf(c);
        switch (k) {
        case CharClass::Space:
        case CharClass::Newline:
            advance();
            break;
        case CharClass::Letter: {
            int begin = i_;
            while (i_ < s_.size() && isIdentifierChar(s_[i_]))
                advance();
            push(Tok::Identifier, begin, at);
            break;
        }
        case CharClass::Digit:
            number(at);
            break;
        case CharClass::Quote:
            stringLiteral(at);
            break;
        case CharClass::DQuote:
            quotedIdentifier(at);
            break;
        case CharClass::Minus:
            if (peek(1) == u'-') {
                lineComment();
                break;
            }
            operatorToken(k, at);
            break;
        case CharClass::Slash:
            if (peek(1) == u'*') {
                blockComment(at);
                break;
            }
            operatorToken(k, at);
            break;
        case CharClass::Dot:
            if (classOf(peek(1)) == CharClass::Digit) {
                number(at);
                break;
            }
            operatorToken(k, at);
            break;
        case CharClass::Invalid:
            fail(QStringLiteral("ORA-00911: invalid character \"%1\"").arg(c), at);
        default:
            operatorToken(k, at);
            break;
        }
    }
    numberMarkers(placeholders);
    Token end;
    end.kind = Tok::End;
    end.pos = pos_;
    end.begin = end.end = int(s_.size());
    out_.tokens.push_back(end);
    return std::move(out_);
}

} // namespace

TokenList tokenize(const QString& sql, int placeholders) {
    return Scanner(sql).run(placeholders);
}

QString describeToken(const Token& token) {
    switch (token.kind) {
    case Tok::End:
        return QStringLiteral("end of statement");
    case Tok::String:
        return u'\'' + token.text + u'\'';
    case Tok::QuotedIdentifier:
        return u'"' + token.text + u'"';
    default:
        return token.text;
    }
}

QString where(SourcePos pos) {
    return QStringLiteral(" at line %1, column %2").arg(pos.line).arg(pos.column);
}

void fail(const QString& message, SourcePos pos) {
    throw DatabaseError(message + where(pos), QStringLiteral("compiling"));
}

void syntaxError(const QString& oraMessage, const Token& found) {
    QString shown = describeToken(found);
    if (found.kind == Tok::End)
        fail(oraMessage + QStringLiteral(": found end of statement"), found.pos);
    fail(oraMessage + QStringLiteral(": found \"%1\"").arg(shown), found.pos);
}

void unsupported(const QString& construct, SourcePos pos) {
    fail(QStringLiteral("unsupported SQL: ") + construct, pos);
}

void invalidIdentifier(const QString& name, SourcePos pos) {
    fail(QStringLiteral("ORA-00904: %1: invalid identifier").arg(name), pos);
}

} // namespace qelta::plantdb::sql
