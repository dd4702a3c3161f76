// The accounting-inconsistency list: its query, grid, heading texts and printed report. The
// report's positions are those of the printed list, in millimetres from the page's left margin
// and each band's top.
#include "reports/U_ProcessarContabilizacaoInconsistencia.h"

#include "controls/GridTableView.h"
#include "core/FormatSettings.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_Qelta.h"
#include "forms/base/ToolBarStrip.h"
#include "report/Items.h"

#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace qelta::report;

// Lists the rows of qelta_fis.inconsistencia_contabilizacao in a grid and prints the same open
// query as a banded A4 list. The constructor builds the button, the grid and the report around the
// closed query, opens it, and then computes the company and period texts. Grid and report share
// Q_Inconsistencia, the report through the Q_Relatorio pipeline, so printing uses the rows of that
// one opening. The heading texts reach the report's labels just before printing, through the
// beforePrint callback.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// i.* still carries DESCRICAO_ERRO in full for the printed memo, while the alias descricao gives
// the grid its first 250 characters. Renaming either breaks the field names used in buildGrid or
// buildReportDetail.
const QStringList InconsistenciaSql = {
    QStringLiteral("select i.*,"),
    QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
    QStringLiteral("  from qelta_fis.inconsistencia_contabilizacao i"),
    QStringLiteral("order by i.data,"),
    QStringLiteral("         i.especie"),
    QStringLiteral(" "),
};

// Width of the horizontal rules in millimetres. It equals the right edge of the page number in the
// footer, 194.998 + 7.144 = 202.142, so the two change together.
constexpr double RuleWidth = 202.142;

// The server's time is a day count with the time as its fraction; floor drops the fraction, so
// only the day is formatted.
QString dataServidor() {
    return qelta::dateToStr(std::floor(DataHoraServidor()));
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner)
    , Q_Inconsistencia(QStringLiteral("Data_Base"))
    , Q_Relatorio(QStringLiteral("Q_Relatorio"), Q_Inconsistencia) {
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(885, 560);

    ToolButton1 = qelta::forms::toolBarDivider(ToolBar1);
    Panel_ToolBar->add(ToolButton1);
    B_Imprime = qelta::forms::navySpeedButton(ToolBar1, QStringLiteral("&Imprime"),
                                              QStringLiteral("Imprimir o relatório"));
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    Panel_ToolBar->add(B_Imprime);
    // Qt does not support an exception leaving a slot, so the handler is called inside guarded.
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { guarded([this] { B_ImprimeClick(); }); });

    // Grid and report store the addresses of the query and pipeline members, so both can be built
    // before the query opens. An error from open then leaves the constructor before FormCreate
    // asks the server for anything.
    buildGrid();
    buildReport();

    Q_Inconsistencia.setSql(InconsistenciaSql);
    Q_Inconsistencia.open();
    FormCreate();
}

// The reference is cleared only while it still points here, so closing an older window does not
// drop the reference to a newer one.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

// The base's creation handler has run as the base was built; this is the window's own part.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    // Both ends of the period are the server's current day. The text is a heading and no filter:
    // the query has no date condition.
    sPeriodoContabil = dataServidor() + QStringLiteral(" a ") + dataServidor();
}

// Columns in order with their captions and widths; the description takes the rest of the width.
void TF_ProcessarContabilizacaoInconsistencia::buildGrid() {
    using qelta::controls::GridColumn;
    struct Column {
        const char* field;
        const char* caption;
        int width;
    };
    // The 0 of DESCRICAO is never applied: the width loop ends before it and the stretched last
    // section sets its size. Captions are read as UTF-8 because some hold accented letters; the
    // field names are plain ASCII.
    const Column columns[] = {
        {"CODIGO_EMPRESA", "Empresa", 76},
        {"DATA", "Data", 74},
        {"CHAVE", "Chave", 69},
        {"ESPECIE", "Espécie", 126},
        {"DOCUMENTO", "Documento", 146},
        {"DESCRICAO", "Descrição", 0},
    };
    std::vector<GridColumn> gridColumns;
    for (const Column& c : columns) {
        GridColumn slot;
        slot.fieldName = QLatin1String(c.field);
        slot.caption = QString::fromUtf8(c.caption);
        slot.headerAlignment = Qt::AlignCenter;
        gridColumns.push_back(slot);
    }
    cxGrid1DBTableView1 = new qelta::controls::GridTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1 = cxGrid1DBTableView1;
    cxGrid1DBTableView1->setColumns(std::move(gridColumns));
    // Covers slots 0 to 4, the five columns with a fixed width. A column added before the
    // description needs this bound raised too.
    for (int slot = 0; slot < 5; ++slot)
        cxGrid1DBTableView1->setColumnWidth(slot, columns[slot].width);
    cxGrid1DBTableView1->grid()->horizontalHeader()->setStretchLastSection(true);
    cxGrid1DBTableView1->setFooterVisible(true);
    // The count belongs to slot 0, so it follows whatever column comes first in the table above.
    cxGrid1DBTableView1->setSummaries(
        {{0, qelta::controls::SummaryKind::Count, QStringLiteral("Total:,0")}});
    if (DataModule_Library)
        cxGrid1DBTableView1->setLocalizer(&DataModule_Library->cxLocalizer);
    cxGrid1DBTableView1->setQuery(&Q_Inconsistencia);
    clientLayout()->addWidget(cxGrid1DBTableView1);
}

// Relatorio is a public member, so the device is set again on each click instead of relying on its
// last value.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    Relatorio.setDevice(DeviceType::Printer);
    Relatorio.print();
}

// Replaces the "-" captions given by buildReportHeader, which must have run so that both label
// pointers are set. Copying at print time lets a change to the public heading strings reach the
// next print.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    pplbEmpresa->caption = sEmpresaContabil;
    pplbPeriodo->caption = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::buildReport() {
    Relatorio.name = QStringLiteral("Relatorio");
    Relatorio.documentName = QStringLiteral("Report");
    Relatorio.paper = QPageSize(QPageSize::A4);
    Relatorio.orientation = QPageLayout::Portrait;
    Relatorio.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    Relatorio.allowPrintToFile = true;
    Relatorio.setPipeline(&Q_Relatorio);
    Relatorio.beforePrint = [this](Report&) { RelatorioBeforePrint(); };
    buildReportHeader();
    buildReportDetail();
    buildReportFooter();
}

void TF_ProcessarContabilizacaoInconsistencia::buildReportHeader() {
    Band& header = Relatorio.pageHeader();
    header.height = 38.1;
    // Right alignment needs a box of fixed width: this one ends at 99.748 + 97.102 = 196.850 mm.
    // With autoSize on, the box would follow the text instead.
    header
        .add<Label>(QStringLiteral("ppLabel1"), MmRect{99.748, 11.377, 97.102, 5.821},
                    QStringLiteral("Relação Inconsistências Contabilização"),
                    qelta::report::font(14, FontStyle::Bold), Qt::AlignRight)
        ->autoSize = false;
    header.add<Line>(QStringLiteral("ppLine1"), MmRect{0.265, 18.256, RuleWidth, 0}, 0.75);

    const FontSpec italic = qelta::report::font(9, FontStyle::Italic);
    header.add<Label>(QStringLiteral("ppLabel2"), MmRect{0.794, 20.638, 13.0, 3.969},
                      QStringLiteral("Empresa:"), italic);
    pplbEmpresa =
        header.add<Label>(QStringLiteral("pplbEmpresa"), MmRect{15.610, 20.638, 113.242, 3.969},
                          QStringLiteral("-"), italic);
    // The real name arrives at print time, so the box is fixed in advance and ends at 15.610 +
    // 113.242 = 128.852 mm.
    pplbEmpresa->autoSize = false;
    header.add<Label>(QStringLiteral("ppLabel3"), MmRect{2.117, 25.400, 12.0, 3.969},
                      QStringLiteral("Período:"), italic);
    pplbPeriodo =
        header.add<Label>(QStringLiteral("pplbPeriodo"), MmRect{15.610, 25.400, 67.733, 3.969},
                          QStringLiteral("-"), italic);
    pplbPeriodo->autoSize = false;

    header.add<Line>(QStringLiteral("ppLine2"), MmRect{0, 32.808, RuleWidth, 0}, 0.75);
    const std::pair<const char*, double> captions[] = {
        {"Empresa", 0.794},  {"Data", 13.229},      {"Chave", 40.217},
        {"Espécie", 49.477}, {"Documento", 86.519}, {"Descrição", 107.950},
    };
    // ppLabel1 to ppLabel3 are taken above, so the six captions become ppLabel4 to ppLabel9 and
    // the footer goes on with ppLabel10. Another caption here would repeat that footer name.
    int n = 4;
    for (const auto& [caption, left] : captions)
        header.add<Label>(QStringLiteral("ppLabel%1").arg(n++), MmRect{left, 33.338, 15.0, 3.44},
                          QString::fromUtf8(caption), qelta::report::font(8));
    header.add<Line>(QStringLiteral("ppLine3"), MmRect{0, 37.306, RuleWidth, 0}, 0.75);
}

void TF_ProcessarContabilizacaoInconsistencia::buildReportDetail() {
    Band& detail = Relatorio.detail();
    detail.height = 3.704;
    struct Column {
        const char* field;
        Qt::Alignment alignment;
        double left;
        double width;
    };
    // Left and width must leave a gap before the next column: CHAVE ends at 30.956 + 17.463 =
    // 48.419 and ESPECIE starts at 49.213.
    const Column columns[] = {
        {"CODIGO_EMPRESA", Qt::AlignRight, 0.529, 11.113},
        {"DATA", Qt::AlignLeft, 13.229, 16.933},
        {"CHAVE", Qt::AlignRight, 30.956, 17.463},
        {"ESPECIE", Qt::AlignLeft, 49.213, 35.983},
        {"DOCUMENTO", Qt::AlignLeft, 86.519, 20.638},
    };
    for (const Column& c : columns)
        detail.add<DBText>(QStringLiteral("ppDB%1").arg(QLatin1String(c.field)),
                           MmRect{c.left, 0.265, c.width, 3.44}, QLatin1String(c.field),
                           qelta::report::font(8), c.alignment);
    // Reads the full DESCRICAO_ERRO, not the 250-character DESCRICAO of the grid. A memo can wrap
    // over several lines, which a DBText column is not used for here.
    detail.add<DBMemo>(QStringLiteral("ppDBMemo1"), MmRect{107.950, 0.265, 85.461, 3.44},
                       QStringLiteral("DESCRICAO_ERRO"), qelta::report::font(8));
}

void TF_ProcessarContabilizacaoInconsistencia::buildReportFooter() {
    Band& footer = Relatorio.pageFooter();
    footer.height = 5.027;
    const FontSpec text = qelta::report::font(9);
    footer.add<Line>(QStringLiteral("ppLine4"), MmRect{0, 0, RuleWidth, 0}, 0.75);
    footer.add<Label>(QStringLiteral("ppLabel10"), MmRect{0, 0.794, 60.0, 3.969},
                      QStringLiteral("Qelta - Sistemas Corporativos - RB"), text);
    footer.add<Label>(QStringLiteral("ppLabel11"), MmRect{138.377, 0.794, 14.0, 3.969},
                      QStringLiteral("Emissão:"), text);
    footer.add<SystemVariable>(QStringLiteral("ppSystemVariable1"),
                               MmRect{153.723, 0.794, 20.0, 3.969}, SystemValue::PrintDate, text);
    footer.add<Label>(QStringLiteral("ppLabel12"), MmRect{178.859, 0.794, 9.0, 3.969},
                      QStringLiteral("Pag.:"), text);
    footer.add<SystemVariable>(QStringLiteral("ppSystemVariable2"),
                               MmRect{194.998, 0.794, 7.144, 3.969}, SystemValue::PageNumber, text,
                               Qt::AlignRight);
}
