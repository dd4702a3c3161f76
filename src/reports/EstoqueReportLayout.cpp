// The bands and items of report EST026 at their designed positions (millimetres from the left
// margin and from the top of their band), and the two before-print events that fill the page
// header from the filters and pick the synthetic or analytic form. The page header above the
// column headings and the page footer are PaginaEstoque's, which the ageing form shares.
#include "reports/EstoqueReportLayout.h"

#include "report/LayoutContext.h"
#include "reports/EstoqueIdade.h"

namespace {

using namespace qelta::report;

// The two titles tituloEstoque picks for the forms other than ageing; the shorter "Estoque Físico
// Valorizado" given to ppLabel1 is a design caption that preenche replaces.
const QString TituloSintetico = QStringLiteral("Estoque Físico Valorizado Sintético");
const QString TituloAnalitico =
    QStringLiteral("Estoque Físico Valorizado Analítico (por Fornecedor)");
const QString SemEstoque = QStringLiteral("Nenhuma caixa em estoque para os filtros informados");

FontSpec normal(double size) {
    return font(size);
}

FontSpec negrito(double size) {
    return font(size, FontStyle::Bold);
}

FontSpec italico(double size) {
    return font(size, FontStyle::Italic);
}

// A caption of the filter panel: 8 pt italic, right-aligned against its value.
Label* legenda(Band& band, const char* name, MmRect rect, const QString& caption) {
    return band.add<Label>(QString::fromLatin1(name), rect, caption, italico(8), Qt::AlignRight);
}

// A value of the filter panel, set at print time.
Label* valor(Band& band, const char* name, MmRect rect) {
    return band.add<Label>(QString::fromLatin1(name), rect, QString(), normal(8));
}

Label* cabecalhoColuna(Band& band, const char* name, MmRect rect, const QString& caption,
                       Qt::Alignment alignment = Qt::AlignLeft) {
    return band.add<Label>(QString::fromLatin1(name), rect, caption, negrito(7), alignment);
}

// Besides drawing the rule from margin to margin, the width FullWidth marks it for PaginaEstoque's
// constructor, which leaves items of that width in place when it moves the right-hand ones on a
// wide page.
Line* linha(Band& band, const char* name, double y) {
    return band.add<Line>(QString::fromLatin1(name), MmRect{0, y, FullWidth, 0}, 0.75);
}

// Returns the item so that a caller can go on to set its display format, as declareDetail does for
// data_entrada.
DBText* campo(Band& band, const char* name, MmRect rect, const char* field, FontSpec fonte,
              Qt::Alignment alignment = Qt::AlignLeft) {
    return band.add<DBText>(QString::fromLatin1(name), rect, QString::fromLatin1(field), fonte,
                            alignment);
}

// A figure of the detail line: right-aligned in its display format.
DBText* numero(Band& band, const char* name, MmRect rect, const char* field, const QString& formato,
               bool brancoQuandoZero) {
    DBText* item = campo(band, name, rect, field, normal(7), Qt::AlignRight);
    // The same pair of format and flag is given to the detail figures and to their sums: boxes and
    // weight pass true, the total value false. Change a column in the detail, group footer and
    // summary together.
    item->format = {formato, brancoQuandoZero};
    return item;
}

// A sum of a group or of the whole report (resetGroup nullptr), bold and right-aligned.
DBCalc* soma(Band& band, const char* name, MmRect rect, const char* field, const Group* grupo,
             const QString& formato, bool brancoQuandoZero) {
    auto* item = band.add<DBCalc>(QString::fromLatin1(name), rect, QString::fromLatin1(field),
                                  negrito(7), Qt::AlignRight);
    // The sum keeps the pointer, so the group has to live as long as the band's items;
    // declareGroup passes the group that the report itself handed out.
    item->resetGroup = grupo;
    item->format = {formato, brancoQuandoZero};
    return item;
}

} // namespace

// Joins caption and value into one string before emitting it, so no second item has to guess where
// the caption ends. With CODIGO_LINHA 10, "Total da Linha " and "10" give "Total da Linha 10"; the
// space between them is the one that ends the caption.
void RotuloComCampo::render(LayoutContext& ctx, double left, double top) {
    emitText(ctx, left, top, rotulo + format.text(ctx.fieldValue(field_)));
}

// Joins the two texts as they come, without a case for "all" or for empty fields: "0" and
// "<Todas>" give "0 - <Todas>", and two empty texts leave a bare " - ".
QString textoFiltro(const TFiltroCabecalho& filtro) {
    return filtro.Codigo + QStringLiteral(" - ") + filtro.Descricao;
}

// Works on the texts of the fields, not on numbers: nothing here checks that they are numeric or
// that the first is the smaller.
QString textoDiasEstoque(const TCabecalhoEstoque& c) {
    return c.DiasEstoqueInicial + QStringLiteral(" à ") + c.DiasEstoqueFinal;
}

// Two empty dates still give " a "; preenche hides the label when the production-date filter is
// off, so that remnant does not print there.
QString textoPeriodo(const TCabecalhoEstoque& c) {
    return c.DataProducaoInicial + QStringLiteral(" a ") + c.DataProducaoFinal;
}

// The ageing item has to be tested first, because 2 would also pass the "not 0" test below. So 2
// gives the ageing title in the language of Idioma, 0 the synthetic title and any other value the
// analytic one.
QString tituloEstoque(const TCabecalhoEstoque& c) {
    if (c.Opcao == OpcaoIdade)
        return estoque::textoIdade(estoque::TextoIdade::Titulo, c.Idioma);
    return c.Opcao != 0 ? TituloAnalitico : TituloSintetico;
}

// Either filter alone is enough to hide the printing time: a base date or a production period
// already dates the stock, and the header then shows "Data Base:" or "Período:" instead.
bool mostraEstoqueEm(const TCabecalhoEstoque& c) {
    return !c.DataProducao && !c.DataBase;
}

// The header items that preenche rewrites, as the pointers add returned; captions that stay fixed
// are not kept. All are set in PaginaEstoque's constructor, so preenche uses them without a null
// check. An item added here needs both its declaration there and its update in preenche.
struct PaginaEstoque::Itens {
    Image* ppImage2 = nullptr;
    Label* ppLabel1 = nullptr;
    Label* ppLabel27 = nullptr;
    SystemVariable* ppSystemVariable4 = nullptr;
    Label* ppLabelLinha = nullptr;
    Label* pplabelCamara = nullptr;
    Label* pplblMixProduto2 = nullptr;
    Label* ppMixProduto2 = nullptr;
    Label* pplabelContrato = nullptr;
    Label* pplblDataBase2 = nullptr;
    Label* ppDataBase2 = nullptr;
    Label* txtTipoConservacaoLinha = nullptr;
    Memo* MemoSIF1 = nullptr;
    Label* ppLabelProduto = nullptr;
    Memo* ppEspecieMovimento2 = nullptr;
    Label* ppLabel132 = nullptr;
    Label* ppLabelperiodo = nullptr;
    CheckBox* ppchlListarCaixaDisponivelLinha = nullptr;
    Label* ppLblAlmoxarifadoLinha = nullptr;
    CheckBox* ppCkbListarCaixasBloqueadasLinha = nullptr;
    Label* ppLblDiasEstoqueLinha = nullptr;
};

struct EstoqueReportLayout::Itens {
    // Null until declarePageHeader creates it. It holds a reference to report_, and since itens_
    // is declared after report_ in the class, it is destroyed before the report it refers to.
    std::unique_ptr<PaginaEstoque> pagina;
    Label* ppLabelFornecedor = nullptr;
    Label* ppLabelDataEntrada = nullptr;
    Label* ppLabelDocumento = nullptr;
    Label* semEstoque = nullptr; // in place of the totals when no box is in stock
};

// The pipeline is built in the initializer list, so it exists when declare hands it to the report.
// As the first member of the class it is also destroyed last, after the report that points to it.
EstoqueReportLayout::EstoqueReportLayout(qelta::db::Query& Q_Linha, FonteCabecalho cabecalho,
                                         FonteLogotipo logotipo)
    : ppDBPipeline_Linha_(
          std::make_unique<QueryPipeline>(QStringLiteral("ppDBPipeline_Linha"), Q_Linha))
    , cabecalho_(std::move(cabecalho))
    , logotipo_(std::move(logotipo))
    , itens_(std::make_unique<Itens>()) {
    declare(*ppDBPipeline_Linha_);
}

// Here ppDBPipeline_Linha_ stays null and the pipeline remains the caller's. Only its address is
// kept, so it must outlive this layout.
EstoqueReportLayout::EstoqueReportLayout(DataPipeline& pipeline, FonteCabecalho cabecalho,
                                         FonteLogotipo logotipo)
    : cabecalho_(std::move(cabecalho))
    , logotipo_(std::move(logotipo))
    , itens_(std::make_unique<Itens>()) {
    declare(pipeline);
}

// Shared by both constructors. The page comes before the page header, because PaginaEstoque
// measures the printable width to decide whether to move items. Other methods read the data
// through pipeline_, never through ppDBPipeline_Linha_, which may be null.
void EstoqueReportLayout::declare(DataPipeline& pipeline) {
    pipeline_ = &pipeline;
    report_.name = QStringLiteral("ppReport_Linha");
    report_.setPipeline(&pipeline);
    declarePage();
    declarePageHeader();
    declareGroup();
    declareDetail();
    declareSummary();
    // Both handlers capture this, so the object must stay at its address while the report can
    // print; the deleted copy operations, which also leave it without a move, ensure that.
    report_.beforePrint = [this](Report&) { ppReport_LinhaBeforePrint(); };
    report_.pageHeader().beforePrint = [this](Band&) { ppHeaderBand2BeforePrint(); };
}

// Defined here and not in the header because the unique_ptr needs the complete Itens to delete it.
EstoqueReportLayout::~EstoqueReportLayout() = default;

void EstoqueReportLayout::declarePage() {
    report_.documentName = QStringLiteral("Report");
    report_.paper = QPageSize(QPageSize::A4);
    report_.orientation = QPageLayout::Portrait;
    // LarguraRetrato is computed from these side margins: 210 - 2 * 6.35 = 197.3 mm. Narrower
    // margins here without the same change there would make PaginaEstoque take the page for a wide
    // one and move its right-hand items.
    report_.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    report_.allowPrintToFile = true;
}

// Expects the report's paper, orientation and margins to be set already. It declares the header,
// then the footer, then adapts both to the page width; column headings are left to the caller.
PaginaEstoque::PaginaEstoque(Report& report)
    : report_(report)
    , itens_(std::make_unique<Itens>()) {
    Band& b = report.pageHeader();
    b.name = QStringLiteral("ppHeaderBand2");
    // Leaves room for the column headings the layout adds later: they start at 57.415 and are 2.91
    // high, so they end at 60.325.
    b.height = 62.177;
    Itens& i = *itens_;
    i.ppImage2 = b.add<Image>(QStringLiteral("ppImage2"), MmRect{0.794, 2.117, 46.567, 14.552});
    i.ppLabel1 =
        b.add<Label>(QStringLiteral("ppLabel1"), MmRect{59.796, 12.965, 135.996, 5.82},
                     QStringLiteral("Estoque Físico Valorizado"), negrito(14), Qt::AlignRight);
    linha(b, "ppLine3", 19.579);

    // The captions of the left column end shortly before 25.4, where their values start; this one
    // ends at 12.435 + 12.171 = 24.606.
    legenda(b, "ppLabel28", {12.435, 21.431, 12.171, 3.175}, QStringLiteral("Empresa:"));
    campo(b, "ppDBText4", {25.4, 21.431, 125.677, 3.175}, "P_EMPRESA", normal(8));
    // This caption and the printing time beside it are shown or hidden together, by
    // mostraEstoqueEm.
    i.ppLabel27 =
        legenda(b, "ppLabel27", {153.194, 21.431, 15.875, 3.175}, QStringLiteral("Estoque em:"));
    i.ppSystemVariable4 = b.add<SystemVariable>(QStringLiteral("ppSystemVariable4"),
                                                MmRect{170.392, 21.431, 25.929, 3.175},
                                                SystemValue::PrintDateTime, italico(8));

    legenda(b, "ppLabel133", {16.933, 25.135, 7.673, 3.175}, QStringLiteral("Linha:"));
    i.ppLabelLinha = valor(b, "ppLabelLinha", {25.4, 25.135, 87.313, 3.175});
    legenda(b, "ppLabel129", {13.758, 28.84, 10.848, 3.175}, QStringLiteral("Câmara:"));
    i.pplabelCamara = valor(b, "pplabelCamara", {25.4, 28.84, 74.083, 3.175});
    // Caption and value are both kept, since preenche hides the pair when the mix filter is off;
    // the "Data Base:" pair below works the same way.
    i.pplblMixProduto2 = legenda(b, "pplblMixProduto2", {100.806, 28.84, 19.844, 3.175},
                                 QStringLiteral("Mix de Produto:"));
    i.ppMixProduto2 = valor(b, "ppMixProduto2", {121.709, 28.84, 62.971, 3.175});
    legenda(b, "ppLabel130", {12.965, 32.544, 11.642, 3.175}, QStringLiteral("Contrato:"));
    i.pplabelContrato = valor(b, "pplabelContrato", {25.4, 32.544, 80.433, 3.175});
    i.pplblDataBase2 = legenda(b, "pplblDataBase2", {107.156, 32.544, 14.023, 3.175},
                               QStringLiteral("Data Base:"));
    i.ppDataBase2 = valor(b, "ppDataBase2", {121.973, 32.544, 62.971, 3.175});
    legenda(b, "lblTipoConservacaoLinha", {0.794, 36.248, 23.749, 3.302},
            QStringLiteral("Tipo Conservação:"));
    i.txtTipoConservacaoLinha = valor(b, "txtTipoConservacaoLinha", {25.4, 36.248, 79.375, 3.175});
    legenda(b, "ppLabel222", {115.888, 36.248, 5.292, 3.175}, QStringLiteral("SIF:"));
    // At its designed height the list ends at 36.248 + 4.763 = 41.011, just above the species list
    // at 41.275, so any growth would run into that list if it did not shift.
    i.MemoSIF1 =
        b.add<Memo>(QStringLiteral("MemoSIF1"), MmRect{121.973, 36.248, 72.761, 4.763}, normal(8));
    legenda(b, "ppLabel131", {13.758, 39.952, 10.583, 3.175}, QStringLiteral("Produto:"));
    i.ppLabelProduto = valor(b, "ppLabelProduto", {25.4, 39.952, 69.321, 3.175});
    // The species list sits right below the SIF list: it moves down as far as that one grew.
    Label* especie = legenda(b, "ppLabel98", {95.611, 41.275, 25.569, 3.302},
                             QStringLiteral("Espécie Movimento:"));
    // The caption follows the same item as its memo; anchored differently, the two would part when
    // the SIF list grows.
    especie->shiftRelativeTo = i.MemoSIF1;
    i.ppEspecieMovimento2 = b.add<Memo>(QStringLiteral("ppEspecieMovimento2"),
                                        MmRect{121.973, 41.275, 72.761, 4.763}, normal(8));
    i.ppEspecieMovimento2->shiftRelativeTo = i.MemoSIF1;
    i.ppLabel132 =
        legenda(b, "ppLabel132", {13.758, 43.656, 10.71, 3.302}, QStringLiteral("Período:"));
    i.ppLabelperiodo = valor(b, "ppLabelperiodo", {25.4, 43.656, 62.971, 3.175});

    // The check boxes end where their captions begin: at their designed width the box the engine
    // draws covers the captions' first letter.
    i.ppchlListarCaixaDisponivelLinha = b.add<CheckBox>(
        QStringLiteral("ppchlListarCaixaDisponivelLinha"), MmRect{114.036, 45.244, 4.233, 5.027});
    // Starts at the right edge of its box, 114.036 + 4.233 = 118.269, so a change to the position
    // or width of the box has to be carried over here. The second box and its caption share these
    // numbers.
    b.add<Label>(QStringLiteral("ppLabel329"), MmRect{118.269, 45.773, 76.2, 3.175},
                 QStringLiteral("Listar Somente Caixas em Câmaras Disponíveis para Venda"),
                 normal(8));
    legenda(b, "ppLabel181", {5.821, 47.361, 18.521, 3.175}, QStringLiteral("Almoxarifado"));
    i.ppLblAlmoxarifadoLinha = valor(b, "ppLblAlmoxarifadoLinha", {25.4, 47.361, 62.971, 3.175});
    i.ppCkbListarCaixasBloqueadasLinha = b.add<CheckBox>(
        QStringLiteral("ppCkbListarCaixasBloqueadasLinha"), MmRect{114.036, 49.213, 4.233, 5.027});
    b.add<Label>(QStringLiteral("ppLabel361"), MmRect{118.269, 49.742, 51.477, 3.26},
                 QStringLiteral("Listar Caixas com produção \"Bloqueada\""), normal(8));
    legenda(b, "ppLabel201", {7.673, 51.417, 16.722, 3.881}, QStringLiteral("Dias Estoque"));
    i.ppLblDiasEstoqueLinha = valor(b, "ppLblDiasEstoqueLinha", {25.4, 51.417, 10.583, 3.528});
    // The same text the default values of TCabecalhoEstoque produce; preenche overwrites it
    // whenever the header prints.
    i.ppLblDiasEstoqueLinha->caption = QStringLiteral("0 à 9999");
    // The grey box first, so that the report code prints over it.
    b.add<Shape>(QStringLiteral("ppShape51"), MmRect{182.827, 51.681, 14.552, 5.027},
                 QColor(215, 215, 215), false);
    b.add<Label>(QStringLiteral("ppLabel196"), MmRect{184.504, 52.474, 12.17, 4.233},
                 QStringLiteral("EST026"), negrito(10));
    // Closes the filter panel just above the column headings at 57.415. It is in the list below
    // too: anchored to the species list, which itself follows the SIF list, it moves when either
    // of them grows.
    linha(b, "ppLine4", 56.636);
    // What lies below the two lists in their column moves down as far as the lists grew, and
    // the header grows with them.
    for (const char* name : {"ppchlListarCaixaDisponivelLinha", "ppLabel329",
                             "ppCkbListarCaixasBloqueadasLinha", "ppLabel361", "ppShape51",
                             "ppLabel196", "ppLine4"})
        b.item(QString::fromLatin1(name))->shiftRelativeTo = i.ppEspecieMovimento2;

    // Has to come before the shift below, which also goes over the footer's items and would miss
    // any declared after it.
    declaraRodape();
    // On a page wider than the portrait one, what stands on the right of the portrait page keeps
    // its distance from the right margin, and the title stays right-aligned against it.
    const double deslocamento = report.printableWidth() - LarguraRetrato;
    // With the same margins a landscape A4 page is 297 - 12.7 = 284.3 mm wide, which gives a shift
    // of 87 mm; on this layout's portrait page there is none. It is applied once, to the items
    // declared so far, so column headings added afterwards must be placed for the real width by
    // whoever adds them.
    if (deslocamento > 0) {
        // The limit of 59 lies between the left column and the title: the title at 59.796 moves,
        // while the logo and the values at 25.4 stay.
        for (const auto& item : b.items())
            if (item->rect.x >= 59 && item->rect.w != FullWidth)
                item->rect.x += deslocamento;
        // In the footer the limit is 100, so that the user's caption at 59.796 and name at 71.173
        // stay on the left, and the printing time and page number move.
        for (const auto& item : report.pageFooter().items())
            if (item->rect.x >= 100 && item->rect.w != FullWidth)
                item->rect.x += deslocamento;
    }
}

PaginaEstoque::~PaginaEstoque() = default;

// One anchor is enough for both lists: the species list already moves down with the SIF list, so
// what follows it takes in the growth of the two.
const Item* PaginaEstoque::listas() const {
    return itens_->ppEspecieMovimento2;
}

void EstoqueReportLayout::declarePageHeader() {
    Band& b = report_.pageHeader();
    Itens& i = *itens_;
    // Must come first: it sets the height of the band and creates the list that the headings below
    // are anchored to.
    i.pagina = std::make_unique<PaginaEstoque>(report_);
    cabecalhoColuna(b, "ppLabel22", {1.588, 57.415, 9.789, 2.91}, QStringLiteral("Produto"));
    cabecalhoColuna(b, "ppLabel23", {13.494, 57.415, 11.906, 2.91}, QStringLiteral("Descrição"));
    // This heading and the next two are kept because ppReport_LinhaBeforePrint shows them in the
    // analytic form alone.
    i.ppLabelFornecedor = cabecalhoColuna(b, "ppLabelFornecedor", {55.822, 57.415, 35.948, 2.91},
                                          QStringLiteral("Fornecedor"));
    i.ppLabelDataEntrada = cabecalhoColuna(b, "ppLabelDataEntrada", {94.986, 57.415, 13.229, 2.91},
                                           QStringLiteral("Data Custo"), Qt::AlignRight);
    i.ppLabelDocumento = cabecalhoColuna(b, "ppLabelDocumento", {111.397, 57.415, 13.758, 2.91},
                                         QStringLiteral("Documento"), Qt::AlignRight);
    // The right edge, 129.382 + 7.937 = 137.319, stands over that of the figures in the detail,
    // 127.985 + 9.61 = 137.595; move a column in both bands.
    cabecalhoColuna(b, "ppLabel26", {129.382, 57.415, 7.937, 2.91}, QStringLiteral("Caixas"),
                    Qt::AlignRight);
    cabecalhoColuna(b, "ppLabel24", {148.432, 57.415, 5.82, 2.91}, QStringLiteral("Peso"));
    cabecalhoColuna(b, "ppLabel29", {160.602, 57.415, 12.965, 2.91}, QStringLiteral("Valor Unit."),
                    Qt::AlignRight);
    cabecalhoColuna(b, "ppLabel2", {183.357, 57.415, 12.964, 2.91}, QStringLiteral("Valor Total"),
                    Qt::AlignRight);

    // The column headings across the page move down as far as the header's lists grew.
    for (const char* name :
         {"ppLabel22", "ppLabel23", "ppLabelFornecedor", "ppLabelDataEntrada", "ppLabelDocumento",
          "ppLabel26", "ppLabel24", "ppLabel29", "ppLabel2"})
        b.item(QString::fromLatin1(name))->shiftRelativeTo = i.pagina->listas();
}

// Groups by SEQUENCIAL_LINHA, while the footer prints CODIGO_LINHA. The rows have to arrive with
// equal values together: a line whose rows were scattered would get several headings and partial
// totals.
void EstoqueReportLayout::declareGroup() {
    Group& g = report_.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("SEQUENCIAL_LINHA"));
    g.newPage = false;
    // A line of a few hundred products runs over pages; each of them says which line it lists.
    g.reprintHeaderOnNewPage = true;

    Band& h = g.header();
    h.height = 5.821;
    h.add<Label>(QStringLiteral("ppLabel39"), MmRect{4.763, 0.528, 8.202, 3.968},
                 QStringLiteral("Linha"), negrito(9));
    campo(h, "ppDBText23", {16.404, 0.528, 180.446, 3.793}, "DESCRICAO_LINHA", negrito(9));
    linha(h, "ppLine13", 4.763);

    Band& f = g.footer();
    f.height = 5.292;
    // A single item instead of a label and a field, so that the code stays next to the caption
    // whatever its printed width.
    f.add<RotuloComCampo>(QStringLiteral("ppLabelTotalLinha"), MmRect{4.763, 0.529, 60, 2.91},
                          QStringLiteral("Total da Linha "), QStringLiteral("CODIGO_LINHA"),
                          negrito(7));
    // Passing the group makes these sums start again for each product line; the summary adds up
    // the same fields with nullptr instead.
    soma(f, "ppDBCalc23", {127.853, 0.529, 9.61, 2.91}, "CAIXAS", &g, FormatoInteiro, true);
    soma(f, "ppDBCalc24", {140.01, 0.529, 15.875, 2.91}, "PESO", &g, FormatoDecimal, true);
    soma(f, "ppDBCalc2", {175.019, 0.529, 21.519, 2.91}, "VALOR_TOTAL", &g, FormatoDecimal, false);
}

void EstoqueReportLayout::declareDetail() {
    Band& d = report_.detail();
    d.height = 3.969;
    // A line of the preview leads to what it adds up (the drill-down): the page keeps which row
    // each line printed.
    d.marksRecords = true;
    campo(d, "ppDBText89", {0, 0.265, 12.435, 2.91}, "CODIGO_PRODUTO", normal(6), Qt::AlignRight);
    campo(d, "ppDBText15", {13.494, 0.265, 40.983, 2.91}, "DESCRICAO_PRODUTO", normal(6));
    // Supplier, cost date and document are not hidden here in the synthetic form: the before-print
    // event hides just their headings, and the fields print whatever the row holds.
    campo(d, "ppDBText3", {55.822, 0.263, 35.948, 2.91}, "RAZAO_SOCIAL", normal(6));
    // Reception and closing dates carry a time of day; date and time do not fit the column at this
    // size and, right-aligned, would lose the day. The cost date is the day.
    campo(d, "ppDBText7", {92.86, 0.265, 15.278, 2.91}, "data_entrada", normal(6), Qt::AlignRight)
        ->format.displayFormat = QStringLiteral("dd/mm/yyyy");
    campo(d, "ppDBText5", {111.395, 0.263, 13.688, 2.91}, "DOCUMENTO", normal(6), Qt::AlignRight);
    numero(d, "ppDBText21", {127.985, 0.265, 9.61, 2.91}, "CAIXAS", FormatoInteiro, true);
    numero(d, "ppDBText20", {140.01, 0.265, 15.875, 2.91}, "PESO", FormatoDecimal, true);
    // The one figure of the line without a sum in the group footer or the summary, as unit prices
    // of different products do not add up to anything.
    numero(d, "ppDBText1", {158.799, 0.352, 14.817, 2.91}, "VALOR_UNITARIO", FormatoDecimal, false);
    numero(d, "ppDBText2", {175.019, 0.352, 21.519, 2.91}, "VALOR_TOTAL", FormatoDecimal, false);
}

void EstoqueReportLayout::declareSummary() {
    Band& s = report_.summary();
    s.height = 4.763;
    linha(s, "ppLine6", 0);
    s.add<Label>(QStringLiteral("ppLabelTotalGeral"), MmRect{4.763, 0.618, 30, 2.91},
                 QStringLiteral("Total Geral"), negrito(7));
    soma(s, "ppDBCalc18", {128.177, 0.618, 9.525, 2.91}, "CAIXAS", nullptr, FormatoInteiro, true);
    soma(s, "ppDBCalc17", {139.982, 0.442, 15.875, 2.91}, "PESO", nullptr, FormatoDecimal, true);
    soma(s, "ppDBCalc1", {174.991, 0.616, 21.519, 2.91}, "VALOR_TOTAL", nullptr, FormatoDecimal,
         false);
    linha(s, "ppLine9", 4.498);
    // Lies over the "Total Geral" caption, at the same height and from the left margin; that works
    // because ppReport_LinhaBeforePrint never leaves both visible.
    itens_->semEstoque = s.add<Label>(QStringLiteral("semEstoque"), MmRect{0, 0.618, 120, 3.26},
                                      SemEstoque, negrito(8));
}

void PaginaEstoque::declaraRodape() {
    declaraRodapeEstoque(report_.pageFooter(), QStringLiteral("Usuário:"),
                         QStringLiteral("Emissão"));
}

// Places the items for the portrait page. The shift for a wider page is done by PaginaEstoque's
// constructor, so a caller using this function directly gets the portrait positions.
void declaraRodapeEstoque(Band& f, const QString& usuario, const QString& emissao) {
    f.height = 4.763;
    linha(f, "ppLine5", 0);
    f.add<Label>(QStringLiteral("ppLabel21"), MmRect{2.381, 0.529, 26.374, 3.26},
                 QStringLiteral("TARVESSA Software"), normal(8));
    f.add<Label>(QStringLiteral("ppLabel113"), MmRect{59.796, 0.265, 10.541, 3.26}, usuario,
                 normal(8));
    // Read from the report's data, like P_EMPRESA in the header: a pipeline of rows held in memory
    // has to supply both columns as well.
    campo(f, "ppDBText6", {71.173, 0.265, 32.544, 3.26}, "USUARIO", normal(8));
    f.add<Label>(QStringLiteral("ppLabel36"), MmRect{133.615, 0.265, 10.583, 3.44}, emissao,
                 normal(8));
    auto* quando = f.add<SystemVariable>(QStringLiteral("ppSystemVariable5"),
                                         MmRect{145.521, 0.264, 22.013, 3.26},
                                         SystemValue::PrintDateTime, normal(8));
    // In this format mm is the month and nn the minutes; hh:mm would not ask for minutes in the
    // same way.
    quando->displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    f.add<SystemVariable>(QStringLiteral("ppSystemVariable6"), MmRect{181.769, 0.265, 14.817, 3.44},
                          SystemValue::PageDescription, normal(8), Qt::AlignRight);
}

void EstoqueReportLayout::ppReport_LinhaBeforePrint() {
    // Tests for exactly 1, unlike tituloEstoque, which takes any value other than 0 and 2 as
    // analytic. A new option has to be considered in both places.
    const bool analitico = cabecalho_().Opcao == 1;
    itens_->ppLabelFornecedor->visible = analitico;
    itens_->ppLabelDocumento->visible = analitico;
    itens_->ppLabelDataEntrada->visible = analitico;
    // A run that found nothing says so where the totals would stand at 0,000.
    pipeline_->first();
    const bool vazio = pipeline_->eof();
    // Sets visibility both ways, so that the totals come back when the same layout runs again with
    // rows. The loop covers semEstoque too, which is why its own value is set after it: with no
    // rows the loop hides it and the next line shows it.
    for (const auto& item : report_.summary().items())
        item->visible = !vazio;
    itens_->semEstoque->visible = vazio;
}

void EstoqueReportLayout::ppHeaderBand2BeforePrint() {
    // Asks for the filters anew at each call; the temporary lives until preenche returns, which
    // copies the texts it needs into the items.
    itens_->pagina->preenche(cabecalho_(), logotipo_);
}

// Sets texts, check marks and visibility outright each time and relies on nothing from the page
// before, so a filter switched off between runs leaves no trace.
void PaginaEstoque::preenche(const TCabecalhoEstoque& c,
                             const std::function<std::unique_ptr<QImage>()>& logotipo) {
    Itens& i = *itens_;
    // The logo is read for the pages drawn, not while a PDF's pages are only being counted.
    if (!report_.countingPages()) {
        // Copes with a missing source as well as with one that returns no image; both end in an
        // empty QImage, which also clears a logo set for an earlier page. The picture shares the
        // image data, so it stays valid after imagem is released.
        std::unique_ptr<QImage> imagem = logotipo ? logotipo() : nullptr;
        i.ppImage2->picture = imagem ? *imagem : QImage();
    }

    i.pplabelCamara->caption = textoFiltro(c.Camara);
    i.pplabelContrato->caption = textoFiltro(c.Contrato);
    i.txtTipoConservacaoLinha->caption = textoFiltro(c.TipoConservacao);
    i.ppLabelProduto->caption = textoFiltro(c.Produto);
    i.ppLabelLinha->caption = textoFiltro(c.Linha);
    i.ppLblAlmoxarifadoLinha->caption = textoFiltro(c.Almoxarifado);
    i.ppLblDiasEstoqueLinha->caption = textoDiasEstoque(c);
    // The texts of the two lists decide how far the items anchored to them move down, so they must
    // be in place before the header is laid out.
    i.MemoSIF1->text = c.cabecalhoSIF;
    i.ppEspecieMovimento2->text = c.cabecalhoEspecieMovimento;

    // Hides caption and value together; the text is set even when hidden, which does no harm
    // because it does not print.
    i.pplblMixProduto2->visible = c.MixProduto;
    i.ppMixProduto2->visible = c.MixProduto;
    i.ppMixProduto2->caption = c.cabecalhoMixProduto;
    i.pplblDataBase2->visible = c.DataBase;
    i.ppDataBase2->visible = c.DataBase;
    i.ppDataBase2->caption = c.TextoDataBase;
    i.ppchlListarCaixaDisponivelLinha->checked = c.ListarSomenteCaixasDisponivel;
    i.ppCkbListarCaixasBloqueadasLinha->checked = c.ListarCaixasProducaoBloqueada;

    // Shown for a production period alone, the same flag that makes mostraEstoqueEm hide the
    // printing time below.
    i.ppLabel132->visible = c.DataProducao;
    i.ppLabelperiodo->visible = c.DataProducao;
    i.ppLabelperiodo->caption = textoPeriodo(c);
    const bool estoqueEm = mostraEstoqueEm(c);
    i.ppLabel27->visible = estoqueEm;
    i.ppSystemVariable4->visible = estoqueEm;

    // Replaces the design caption; being right-aligned, titles of different lengths end at the
    // same edge.
    i.ppLabel1->caption = tituloEstoque(c);
}
