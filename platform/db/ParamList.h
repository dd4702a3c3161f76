// A database component's parameter list: lines of "KEY=value". A line is split at its first "=";
// keys compare without regard to letter case; a lookup returns the value of the first matching
// line, or an empty text when none matches.
#pragma once

#include <QStringList>

namespace qelta::db {

class ParamList {
public:
    ParamList() = default;
    ParamList(QStringList lines) : lines_(std::move(lines)) {}
    // Lines separated by CR LF, LF or CR; a trailing line break adds no empty line.
    static ParamList fromText(const QString& text);

    const QStringList& lines() const { return lines_; }
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    bool isEmpty() const { return lines_.isEmpty(); }

private:
    QStringList lines_;
};

} // namespace qelta::db
