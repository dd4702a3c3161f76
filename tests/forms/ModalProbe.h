// Drives modal windows in tests: a probe sees every window of a given class being shown and,
// from inside that window's own event loop, runs a check that usually ends by closing it with
// real keys, as an operator would.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace fixture {

template <typename W> class ModalProbe : public QObject {
public:
    // `act` runs each time a window of class W is shown while the probe lives.
    explicit ModalProbe(std::function<void(W&)> act)
        : act_(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~ModalProbe() override { qApp->removeEventFilter(this); }

    int shown() const { return shown_; }
    // Windows the check left open (the probe closed them).
    int leftOpen() const { return leftOpen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<W*>(watched); w && w->isWindow()) {
                ++shown_;
                // Posted, so it runs in the window's modal loop, after it is fully shown.
                QTimer::singleShot(0, this, [this, window = QPointer<W>(w)] {
                    if (!window || !window->isVisible())
                        return;
                    // As on a desktop, the window shown has the keyboard before anyone types.
                    window->activateWindow();
                    if (!QTest::qWaitForWindowActive(window))
                        qWarning("modal window never became active");
                    if (window)
                        act_(*window);
                    // A check that failed half-way must not leave the test waiting forever.
                    if (window && window->isVisible()) {
                        ++leftOpen_;
                        window->close();
                    }
                });
            }
        return false;
    }

private:
    std::function<void(W&)> act_;
    int shown_ = 0;
    int leftOpen_ = 0;
};

} // namespace fixture
