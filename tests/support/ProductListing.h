// A listing of products for the tests of finding text in a report: a code, a product and a
// supplier a line, under a title, with "Página N de M" in the page footer. Lines of 4.5 mm: 59 to a
// page. Line i (from 0) lists code 10000 + i; "ACÉM BOVINO" every tenth line from the first,
// "Açúcar refinado" every tenth from the sixth, "Costela" otherwise; supplier "Frigorífico Sul"
// on even lines, "Granja Norte" on odd ones. Line 7 prints "CARNE" and, in the next column,
// "MOÍDA" (a phrase across two texts); the last line's product is "Última linha". Its rows come
// from memory, or slowly (a millisecond each) for a find while the layout goes on.
#pragma once

#include "ListingReport.h"
#include "core/Variant.h"
#include "report/Pipeline.h"
#include "report/Report.h"

namespace fixture {

template <class Rows> struct ProductListingOf {
    qelta::report::Report report;
    Rows rows{QStringLiteral("rows"), {"CODIGO", "PRODUTO", "FORNECEDOR"}};

    explicit ProductListingOf(int count)
    {
        using namespace qelta::report;
        using qelta::Variant;
        for (int i = 0; i < count; ++i) {
            QString product = i % 10 == 0   ? QStringLiteral("ACÉM BOVINO")
                              : i % 10 == 5 ? QStringLiteral("Açúcar refinado")
                                            : QStringLiteral("Costela");
            QString supplier =
                i % 2 == 0 ? QStringLiteral("Frigorífico Sul") : QStringLiteral("Granja Norte");
            if (i == 7) {
                product = QStringLiteral("CARNE");
                supplier = QStringLiteral("MOÍDA");
            }
            if (i == count - 1)
                product = QStringLiteral("Última linha");
            rows.addRow({Variant::string(QString::number(10000 + i)), Variant::string(product),
                         Variant::string(supplier)});
        }
        report.setPipeline(&rows);
        report.pageHeader().height = 10;
        report.pageHeader().add<Label>("title", MmRect{0, 0, 80, 6}, "Produtos", font(12));
        report.detail().height = 4.5;
        report.detail().add<DBText>("codigo", MmRect{0, 0, 20, 4}, "CODIGO", font(8),
                                    Qt::AlignRight);
        report.detail().add<DBText>("produto", MmRect{22, 0, 60, 4}, "PRODUTO", font(8));
        report.detail().add<DBText>("fornecedor", MmRect{85, 0, 60, 4}, "FORNECEDOR", font(8));
        report.pageFooter().height = 5;
        report.pageFooter().add<SystemVariable>("page", MmRect{150, 0, 40, 4},
                                                SystemValue::PageDescription, font(8));
    }
};

using ProductListing = ProductListingOf<qelta::report::MemoryPipeline>;
using SlowProductListing = ProductListingOf<SlowRows>;

} // namespace fixture
