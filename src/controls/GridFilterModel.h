// GridFilterModel: the grid-suite view's display order over a QueryTableModel. Sorting by a column
// and filtering by the values of columns happen in memory, over the rows already fetched, as the
// grid suite does; rows fetched later take their place in the order as they arrive. Footer
// summaries (count, sum, minimum, maximum, average of a column) are computed over the rows shown
// and formatted with a display format in FormatFloat notation ("Total:,0") and the module's
// separators.
//
// Needs QtCore only.
#pragma once

#include "controls/QueryTableModel.h"

#include <QSet>
#include <QSortFilterProxyModel>
#include <map>
#include <vector>

namespace qelta::controls {

enum class SummaryKind { Count, Sum, Min, Max, Average };

struct FooterSummary {
    int column = 0; // the column the value is read from and shown under
    SummaryKind kind = SummaryKind::Count;
    QString displayFormat; // FormatFloat notation; empty gives the plain number
};

class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit GridFilterModel(QObject* parent = nullptr);

    void setSourceQueryModel(QueryTableModel* model);
    QueryTableModel* queryModel() const { return model_; }

    // Rows shown are those whose text in `column` is one of `texts`; an empty list drops the
    // column's filter.
    void setColumnFilter(int column, const QStringList& texts);
    QStringList columnFilter(int column) const;
    void clearFilters();
    bool filtered() const { return !filters_.empty(); }
    // The distinct texts of a column over the fetched rows, sorted, for a filter list.
    QStringList distinctTexts(int column) const;

    // Display order <-> rows of the query (0-based).
    int displayRowCount() const { return rowCount(); }
    int queryRow(int displayRow) const;
    int displayRow(int queryRow) const; // -1 when filtered out

    void setSummaries(std::vector<FooterSummary> summaries);
    const std::vector<FooterSummary>& summaries() const { return summaries_; }
    // The footer text of a column: its summaries' texts joined by a blank; "" for none.
    QString footerText(int column) const;
    double summaryValue(const FooterSummary& summary) const;

signals:
    void summariesChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QueryTableModel* model_ = nullptr;
    std::map<int, QSet<QString>> filters_;
    std::vector<FooterSummary> summaries_;
};

} // namespace qelta::controls
