// Tokens of the Oracle SQL and PL/SQL subset the plant database accepts. The tokenizer turns a
// statement text into this flat list in one pass driven by a character-class table (as SQLite's
// tokenize.c does); comments and blanks leave no token, but the "?" markers found inside comments
// are remembered, because the query component's parameter scanner does not skip comments.
#pragma once

#include <QString>
#include <vector>

namespace qelta::plantdb::sql {

enum class Tok {
    End,
    Identifier,       // unquoted name or keyword; `text` as written
    QuotedIdentifier, // "Name"; `text` without the quotes
    String,           // 'text'; `text` without the quotes, '' undoubled
    Number,
    Placeholder, // ?
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
    Plus,
    Minus,
    Star,
    Slash,
    Concat, // ||
    Eq,
    Ne, // <> != ^= ~=
    Lt,
    Le,
    Gt,
    Ge,
    Assign, // :=
    Arrow,  // =>
};

struct SourcePos {
    int line = 1;
    int column = 1;
};

struct Token {
    Tok kind = Tok::End;
    QString text;
    SourcePos pos;
    int begin = 0; // offsets into the statement text
    int end = 0;
    int placeholder = -1; // input position of a Placeholder token

    bool isWord(const char* upperWord) const {
        return kind == Tok::Identifier &&
               text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
    }
};

struct TokenList {
    std::vector<Token> tokens; // always ends with an End token
    int placeholders = 0;      // "?" markers consumed, in code and in comments
};

// Splits `sql` into tokens. `placeholders` is the number of "?" markers the caller bound; markers
// inside comments take a position only when counting them is what makes the numbers agree.
// Throws DatabaseError on an invalid character or an unterminated literal or comment.
TokenList tokenize(const QString& sql, int placeholders);

// How a token is quoted in messages: the text as written, or "end of statement".
QString describeToken(const Token& token);

} // namespace qelta::plantdb::sql
