// Data pipelines: where a report's data fields, sums and group breaks read their values. A report
// walks its pipeline once, from the first record to the last; fields are found by name without
// regard to letter case. QueryPipeline reads an open Query; MemoryPipeline holds rows in memory
// (tests, benchmarks and small fixed lists).
#pragma once

#include "core/Variant.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace qelta::db {
class Query;
}

namespace qelta::report {

class DataPipeline {
public:
    explicit DataPipeline(QString name = {})
        : name_(std::move(name))
    {
    }
    virtual ~DataPipeline();

    const QString& name() const { return name_; }
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Index of a field for value(), -1 when the pipeline has none of that name (any case).
    virtual int fieldIndex(const QString& name) const = 0;
    virtual Variant value(int field) const = 0;
    // The value record `record` (counted from 0 in the order first() and next() go, as
    // Document::recordAt numbers them) holds, the pipeline left where it is: a line of a preview
    // is read back while the layout goes on reading. Null past the last record, and for every
    // record of a pipeline that cannot read back.
    virtual Variant valueAt(qint64 record, int field) const;

private:
    QString name_;
};

class MemoryPipeline : public DataPipeline {
public:
    MemoryPipeline(QString name, const QStringList& fields);
    void addRow(std::vector<Variant> row);
    qsizetype rowCount() const { return qsizetype(rows_.size()); }

    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() const override { return row_ >= rows_.size(); }
    int fieldIndex(const QString& name) const override;
    Variant value(int field) const override;
    Variant valueAt(qint64 record, int field) const override;

private:
    QHash<QString, int> index_; // upper-cased name -> column
    int columns_ = 0;
    std::vector<std::vector<Variant>> rows_;
    size_t row_ = 0;
};

// Reads the query as it stands: first() rewinds it, the report never closes it. A closed query
// is an error, not an empty report.
class QueryPipeline : public DataPipeline {
public:
    QueryPipeline(QString name, db::Query& query)
        : DataPipeline(std::move(name))
        , query_(query)
    {
    }
    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(const QString& name) const override;
    Variant value(int field) const override;
    Variant valueAt(qint64 record, int field) const override;

private:
    void requireOpen() const;
    db::Query& query_;
};

} // namespace qelta::report
