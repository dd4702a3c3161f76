// The drill-down's watch over the page: the page widget follows the mouse (mouse tracking), so
// the cursor and the tooltip change as the mouse crosses lines, and a double-click is taken
// before the scroll box sees it. What opens runs through the application's guard: an error of
// its query or layout reaches the error window and the first preview stays open.
#include "forms/base/PreviewDrillDown.h"

#include "module/Application.h"

#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

TPreviewDrillDown::TPreviewDrillDown(TF_Preview& preview, Destino destino, Abre abre)
    : QObject(&preview)
    , preview_(preview)
    , page_(preview.ppViewer1->pageWidget())
    , destino_(std::move(destino))
    , abre_(std::move(abre)) {
    page_->setMouseTracking(true);
    page_->installEventFilter(this);
}

std::optional<QString> TPreviewDrillDown::destino(const QPoint& at) const {
    const std::optional<qelta::report::RecordHit> hit = preview_.ppViewer1->recordAt(at);
    if (!hit)
        return std::nullopt;
    return destino_(*hit);
}

void TPreviewDrillDown::aponta(const QPoint& at) {
    std::optional<QString> texto;
    qelta::module::Application::instance().guard(&preview_, [&] { texto = destino(at); });
    if (texto) {
        page_->setCursor(Qt::PointingHandCursor);
        page_->setToolTip(*texto);
    } else {
        page_->unsetCursor();
        page_->setToolTip(QString());
        QToolTip::hideText();
    }
}

bool TPreviewDrillDown::eventFilter(QObject* watched, QEvent* event) {
    // Only the mouse over the page is looked at: the page's other events come also while the
    // preview is being destroyed, when it can no longer be asked anything.
    if (watched != page_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        aponta(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        std::optional<qelta::report::RecordHit> hit;
        qelta::module::Application::instance().guard(&preview_, [&] {
            hit = preview_.ppViewer1->recordAt(mouse->position().toPoint());
            if (hit && !destino_(*hit))
                hit.reset();
        });
        // Opened once the double-click is over: the button's release reaches this window, not
        // the one opened over it, which would otherwise start with the mouse held here.
        if (hit)
            QTimer::singleShot(0, this, [this, hit = *hit] {
                qelta::module::Application::instance().guard(&preview_, [&] { abre_(hit); });
                // Back from what it opened, the mouse may stand over another line.
                if (preview_.isVisible())
                    aponta(page_->mapFromGlobal(QCursor::pos()));
            });
        return true;
    }
    default:
        return false;
    }
}

void ExecutaPreviewSobre(TF_Preview& anterior, qelta::report::Report& report,
                         const std::function<void(TF_Preview&)>& prepara) {
    auto* preview = new TF_Preview(&anterior);
    struct Release {
        TF_Preview& anterior;
        TF_Preview* window;
        ~Release() {
            qelta::module::Application::release(window);
            F_Preview = &anterior;
        }
    } release{anterior, preview};
    if (prepara)
        prepara(*preview);
    preview->Execute(report);
    // Back in the earlier window, the keyboard with it (Esc closes it next), as a desktop's
    // window manager would hand it over; a bare X server would leave it nowhere.
    anterior.activateWindow();
}
