// Appending and reading cells of the compact row store.
#include "db/RowStore.h"

#include <cstring>

namespace qelta::db {

void RowStore::reset(int columnCount)
{
    columns_ = columnCount;
    cells_.clear();
    arena_.clear();
}

void RowStore::appendInt(int64_t v)
{
    Cell& c = cells_.emplace_back();
    c.kind = Cell::Int;
    c.i = v;
}

void RowStore::appendReal(double v)
{
    Cell& c = cells_.emplace_back();
    c.kind = Cell::Real;
    c.d = v;
}

void RowStore::appendText(const char* utf8, size_t length)
{
    appendBytes(Cell::Text, utf8, length);
}

void RowStore::appendBlob(const void* bytes, size_t length)
{
    appendBytes(Cell::Blob, bytes, length);
}

void RowStore::appendBytes(Cell::Kind kind, const void* bytes, size_t length)
{
    Cell& c = cells_.emplace_back();
    c.kind = kind;
    c.length = uint32_t(length);
    c.offset = arena_.size();
    if (length) {
        arena_.resize(arena_.size() + length);
        std::memcpy(arena_.data() + c.offset, bytes, length);
    }
}

QString RowStore::text(const Cell& c) const
{
    return QString::fromUtf8(arena_.data() + c.offset, qsizetype(c.length));
}

QByteArray RowStore::bytes(const Cell& c) const
{
    return QByteArray(arena_.data() + c.offset, qsizetype(c.length));
}

} // namespace qelta::db
