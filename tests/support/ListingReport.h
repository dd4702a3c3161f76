// A listing for the tests of the viewer and the preview: `count` numbered detail lines under a
// title, and a page footer with "page N of M". Its rows come from memory, or slowly (a
// millisecond each, as a big report's do) for what happens while the layout goes on.
#pragma once

#include "core/Variant.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include <QThread>

namespace fixture {

class SlowRows : public qelta::report::MemoryPipeline {
public:
    using MemoryPipeline::MemoryPipeline;
    void next() override
    {
        QThread::usleep(1000);
        MemoryPipeline::next();
    }
};

template <class Rows> struct ListingOf {
    qelta::report::Report report;
    Rows rows{QStringLiteral("rows"), {"N"}};
    int generated = 0; // runs through the rows so far

    explicit ListingOf(int count, double lineHeight = 5)
    {
        using namespace qelta::report;
        for (int i = 0; i < count; ++i)
            rows.addRow({qelta::Variant::integer(i + 1)});
        report.setPipeline(&rows);
        report.beforePrint = [this](Report&) { ++generated; };
        report.pageHeader().height = 10;
        report.pageHeader().add<Label>("title", MmRect{0, 0, 80, 6}, "Listagem", font(12));
        report.detail().height = lineHeight;
        report.detail().add<DBText>("n", MmRect{0, 0, 20, 4}, "N", font(8));
        report.pageFooter().height = 5;
        report.pageFooter().add<SystemVariable>("page", MmRect{150, 0, 40, 4},
                                                SystemValue::PageDescription, font(8));
    }
};

using Listing = ListingOf<qelta::report::MemoryPipeline>;
using SlowListing = ListingOf<SlowRows>; // 600 rows: 12 pages, some 0.6 s

} // namespace fixture
