// The two data pipelines. Field names are compared upper-cased, as the database gives column
// names in any case and report definitions spell them as they like.
#include "report/Pipeline.h"

#include "core/Errors.h"
#include "db/Query.h"

namespace qelta::report {

DataPipeline::~DataPipeline() = default;

Variant DataPipeline::valueAt(qint64, int) const
{
    return Variant::null();
}

MemoryPipeline::MemoryPipeline(QString name, const QStringList& fields)
    : DataPipeline(std::move(name))
    , columns_(int(fields.size()))
{
    for (int i = 0; i < fields.size(); ++i)
        index_.insert(fields[i].toUpper(), i);
}

void MemoryPipeline::addRow(std::vector<Variant> row)
{
    if (int(row.size()) != columns_)
        throw ComponentError(QStringLiteral("Pipeline '%1': a row of %2 values for %3 fields")
                                 .arg(name())
                                 .arg(row.size())
                                 .arg(columns_));
    rows_.push_back(std::move(row));
}

int MemoryPipeline::fieldIndex(const QString& name) const
{
    return index_.value(name.toUpper(), -1);
}

Variant MemoryPipeline::value(int field) const
{
    return rows_.at(row_).at(size_t(field));
}

Variant MemoryPipeline::valueAt(qint64 record, int field) const
{
    if (record < 0 || record >= qint64(rows_.size()))
        return Variant::null();
    return rows_[size_t(record)].at(size_t(field));
}

void QueryPipeline::requireOpen() const
{
    // A closed query would otherwise read as an empty one and print a report without rows.
    if (!query_.active())
        throw ComponentError(
            QStringLiteral("Data pipeline '%1': its query is not open").arg(name()));
}

void QueryPipeline::first()
{
    requireOpen();
    query_.first();
}

void QueryPipeline::next()
{
    query_.next();
}

bool QueryPipeline::eof() const
{
    return !query_.active() || query_.eof();
}

int QueryPipeline::fieldIndex(const QString& name) const
{
    requireOpen();
    const db::Field* f = query_.findField(name);
    return f ? f->index() : -1;
}

Variant QueryPipeline::value(int field) const
{
    return query_.field(field).value();
}

Variant QueryPipeline::valueAt(qint64 record, int field) const
{
    requireOpen();
    if (record < 0 || !query_.fetchTo(record))
        return Variant::null();
    return query_.valueAt(record, field);
}

} // namespace qelta::report
