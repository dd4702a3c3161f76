// Drives the preview window inside its own modal loop, as the tests of the preview need it.
#pragma once

#include "forms/base/U_Preview.h"

#include <QTest>
#include <QTimer>
#include <functional>

namespace fixture {

// Runs `steps` inside the window's modal loop once it is active; the window is closed afterwards
// if still open.
inline void runPreview(TF_Preview& form, qelta::report::Report& report,
                       const std::function<void()>& steps)
{
    QTimer::singleShot(0, &form, [&] {
        if (QTest::qWaitForWindowActive(&form))
            steps();
        else
            qWarning("preview window never became active");
        if (form.isVisible())
            form.done(0);
    });
    form.Execute(report);
}

} // namespace fixture
