// Display order, filters and footer summaries of the grid-suite view. Null values sort before
// every other value, numbers compare as numbers and texts by their characters, so the order is
// the same whatever the locale of the workstation.
#include "controls/GridFilterModel.h"

#include "core/FormatFloat.h"

#include <algorithm>
#include <limits>

namespace qelta::controls {

// Any change to the rows shown can alter a summary, so rows arriving or leaving, a reset, a
// re-sort and an edited cell are all passed on as the one signal summariesChanged.
GridFilterModel::GridFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSortRole(QueryTableModel::SortRole);
    setDynamicSortFilter(true);
    auto changed = [this] { emit summariesChanged(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::modelReset, this, changed);
    connect(this, &QAbstractItemModel::layoutChanged, this, changed);
    connect(this, &QAbstractItemModel::dataChanged, this, changed);
}

// model_ is set first because attaching the source can already run filterAcceptsRow, which reads
// texts through model_.
void GridFilterModel::setSourceQueryModel(QueryTableModel* model) {
    model_ = model;
    setSourceModel(model);
}

// The texts given replace the column's former filter. An empty list erases the entry rather than
// storing an empty set, which would match no row and leave filtered() true.
void GridFilterModel::setColumnFilter(int column, const QStringList& texts) {
    if (texts.isEmpty())
        filters_.erase(column);
    else
        filters_[column] = QSet<QString>(texts.begin(), texts.end());
    invalidateFilter();
}

QStringList GridFilterModel::columnFilter(int column) const {
    auto it = filters_.find(column);
    if (it == filters_.end())
        return {};
    QStringList texts(it->second.begin(), it->second.end());
    texts.sort();
    return texts;
}

void GridFilterModel::clearFilters() {
    filters_.clear();
    invalidateFilter();
}

// Reads the source model, not the filtered rows, so values hidden by the current filters are
// listed too and can be chosen.
QStringList GridFilterModel::distinctTexts(int column) const {
    QSet<QString> seen;
    if (model_)
        for (int row = 0; row < model_->rowCount(); ++row)
            seen.insert(model_->text(row, column));
    QStringList texts(seen.begin(), seen.end());
    texts.sort();
    return texts;
}

// Gives -1 for a display row out of range, as an invalid index maps to an invalid one. Column 0
// merely stands for the row.
int GridFilterModel::queryRow(int displayRow) const {
    return mapToSource(index(displayRow, 0)).row();
}

int GridFilterModel::displayRow(int queryRow) const {
    if (!model_ || queryRow < 0 || queryRow >= model_->rowCount())
        return -1;
    return mapFromSource(model_->index(queryRow, 0)).row();
}

// Filters on several columns combine: a row must match in each filtered column, by any one of that
// column's texts.
bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    for (const auto& [column, texts] : filters_)
        if (!texts.contains(model_->text(sourceRow, column)))
            return false;
    return true;
}

// Two nulls compare as equal, which keeps the ordering consistent for the sort. As numbers 2 comes
// before 10; as texts "10" comes before "2".
bool GridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(QueryTableModel::SortRole);
    const QVariant b = right.data(QueryTableModel::SortRole);
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
}

void GridFilterModel::setSummaries(std::vector<FooterSummary> summaries) {
    summaries_ = std::move(summaries);
    emit summariesChanged();
}

// Computed afresh on each call. Over 4, null and 10 the count is 2, the sum 14 and the average 7,
// since the null is left out of the divisor too.
double GridFilterModel::summaryValue(const FooterSummary& summary) const {
    qint64 count = 0;
    double sum = 0;
    double low = std::numeric_limits<double>::max();
    // lowest() is the most negative double, whereas min() is the smallest positive one and would
    // give a wrong maximum for a column of negative values.
    double high = std::numeric_limits<double>::lowest();
    for (int row = 0; row < rowCount(); ++row) {
        const Variant v = model_->value(queryRow(row), summary.column);
        if (v.isEmptyOrNull())
            continue; // the grid suite counts and sums the values present
        ++count;
        // Counting skips the number conversion, so it works on a text column as well.
        if (summary.kind == SummaryKind::Count)
            continue;
        const double d = v.toDouble();
        sum += d;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    switch (summary.kind) {
    case SummaryKind::Count:
        return double(count);
    case SummaryKind::Sum:
        return sum;
    case SummaryKind::Min:
        // With no value present, low and high still hold their starting extremes, so 0 is given
        // instead.
        return count ? low : 0.0;
    case SummaryKind::Max:
        return count ? high : 0.0;
    case SummaryKind::Average:
        return count ? sum / double(count) : 0.0;
    }
    return 0.0;
}

// Several summaries of one column appear in the order they were given to setSummaries.
QString GridFilterModel::footerText(int column) const {
    QStringList texts;
    for (const FooterSummary& s : summaries_)
        if (s.column == column)
            texts << formatFloat(s.displayFormat, summaryValue(s));
    return texts.join(QLatin1Char(' '));
}

} // namespace qelta::controls
