// Drilling down from a preview: a double-click on a line of the report opens, over the preview,
// what lies behind that line (another report in a preview of its own); Esc there comes back to
// the first preview as it was left, on the same page at the same zoom. The report marks the lines
// that may lead somewhere (Band::marksRecords); the caller says, for the record a line printed,
// what a double-click opens (the text the tooltip shows) or that it opens nothing, and opens it.
// Over a line that leads somewhere the mouse shows a pointing hand and the tooltip says what
// opens; elsewhere (headings, totals, margins) the arrow, and a double-click does nothing.
#pragma once

#include "forms/base/U_Preview.h"

#include <QObject>
#include <functional>
#include <optional>

class TPreviewDrillDown : public QObject {
public:
    // What a double-click on the line of that record opens, as the tooltip says it; nothing when
    // the line leads nowhere.
    using Destino = std::function<std::optional<QString>(const qelta::report::RecordHit&)>;
    using Abre = std::function<void(const qelta::report::RecordHit&)>;

    // Watches the preview's page; lives as long as the preview (its child).
    TPreviewDrillDown(TF_Preview& preview, Destino destino, Abre abre);

    // The line under a point of the viewer's page widget leads somewhere: what opens.
    std::optional<QString> destino(const QPoint& at) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void aponta(const QPoint& at);

    TF_Preview& preview_;
    QWidget* page_; // the viewer's page widget, watched
    Destino destino_;
    Abre abre_;
};

// Shows `report` in a preview of its own over `anterior`, modally, and returns once it closed;
// `prepara` sets the new window up before it opens (the drill-down from its lines). The
// preview's module-wide reference is the earlier window's again afterwards.
void ExecutaPreviewSobre(TF_Preview& anterior, qelta::report::Report& report,
                         const std::function<void(TF_Preview&)>& prepara);
