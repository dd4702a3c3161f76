// The bands of the boxes' report at their positions (millimetres from the left margin and the top
// of their band), laid out as the stock report lays out its page header, detail and footer, and
// the page header's texts filled from the line and the filters each time it prints.
#include "reports/EstoqueCaixasLayout.h"

#include "lang/LangDispatcher.h"

namespace {

using namespace qelta::report;

// The report's texts in Portuguese, Spanish and English.
struct Textos {
    // TextosCaixas fills these members by position, so their order must match its rows. A member
    // added in the middle needs its text at the same place in all three rows, or every later
    // caption shifts by one.
    const char* titulo;
    const char* empresa;
    const char* linha;
    const char* produto;
    const char* fornecedor;
    const char* documento;
    const char* dataCusto;
    // This caption and the next two compete for one label, legendaQuando; preencheCabecalho picks
    // one at each printing of the header.
    const char* estoqueEm;
    const char* dataBase;
    const char* periodo;
    const char* almoxarifado;
    const char* camara;
    const char* contrato;
    const char* conservacao;
    const char* diasEstoque;
    // From here to colPeso come the headings above the detail columns, apart from the filter
    // captions of similar wording.
    const char* colCaixa;
    const char* colProducao;
    const char* colCamara;
    const char* colDescricao;
    const char* colDias;
    const char* colPeso;
    const char* total;
    const char* semCaixas;
    const char* usuario;
    const char* emissao;
    // Goes to the report as its page description, not to a label, so each language must keep both
    // %1 and %2.
    const char* paginas;
};

// Rows are picked by texto_, 0 to 2, in the order Portuguese, Spanish, English. The text for an
// empty report is split over two literals with no comma between them, which the language joins
// into one; a comma there would make two members of it.
const Textos TextosCaixas[3] = {
    {"Caixas em Estoque", "Empresa:", "Linha:", "Produto:", "Fornecedor:", "Documento:",
     "Data Custo:", "Estoque em:", "Data Base:", "Período:", "Almoxarifado:", "Câmara:",
     "Contrato:", "Tipo Conservação:", "Dias Estoque:", "Caixa", "Data Produção", "Câmara",
     "Descrição", "Dias Estoque", "Peso", "Total", "Nenhuma caixa em estoque para os filtros "
     "informados", "Usuário:", "Emissão", "Página %1 de %2"},
    {"Cajas en Stock", "Empresa:", "Línea:", "Producto:", "Proveedor:", "Documento:",
     "Fecha Costo:", "Stock en:", "Fecha Base:", "Período:", "Almacén:", "Cámara:", "Contrato:",
     "Tipo Conservación:", "Días en Stock:", "Caja", "Fecha Producción", "Cámara",
     "Descripción", "Días en Stock", "Peso", "Total", "Ninguna caja en stock para los filtros "
     "informados", "Usuario:", "Emisión", "Página %1 de %2"},
    {"Boxes in Stock", "Company:", "Line:", "Product:", "Supplier:", "Document:", "Cost date:",
     "Stock at:", "Base date:", "Period:", "Warehouse:", "Chamber:", "Contract:",
     "Conservation:", "Days in stock:", "Box", "Production date", "Chamber", "Description",
     "Days in stock", "Weight", "Total", "No box in stock for the filters given", "User:",
     "Printed", "Page %1 of %2"},
};

QString tr(const char* text) {
    // The accented captions are UTF-8 bytes, so a Latin-1 conversion would garble them.
    return QString::fromUtf8(text);
}

// The two columns of the header's lines: captions right-aligned against their values.
constexpr double LegendaEsquerda = 0.794;
// A left caption ends at 0.794 + 23.8 = 24.594, just before this value column, whose 70 mm end at
// 95.4, short of the right captions at 96.
constexpr double ValorEsquerda = 25.4;
constexpr double LegendaDireita = 96.0;
// The right captions end at 96 + 23.8 = 119.8. The values here are 74 mm wide and end at 195.973,
// inside the 197.3 mm left between the margins of an A4 page.
constexpr double ValorDireita = 121.973;
constexpr double LarguraLegenda = 23.8;
// The rows lie about 3.7 mm apart and a text is 3.175 high, so about half a millimetre stays free
// between them. The left column uses all six, and the right column keeps the first for the date of
// the stock.
constexpr double Linhas[] = {21.431, 25.135, 28.84, 32.544, 36.248, 39.952};

// The returned item is needed only when its caption changes later, as for legendaQuando; the other
// callers drop it.
Label* legenda(Band& band, double x, double y, const char* texto) {
    return band.add<Label>(QString(), MmRect{x, y, LarguraLegenda, 3.175}, tr(texto),
                           font(8, FontStyle::Italic), Qt::AlignRight);
}

// Starts with no text, because preencheCabecalho sets the caption when the header prints.
Label* valor(Band& band, double x, double y, double largura) {
    auto* item = band.add<Label>(QString(), MmRect{x, y, largura, 3.175}, QString(), font(8));
    item->autoSize = false; // a long name is cut at the column
    return item;
}

} // namespace

// Pointers to the items whose content or visibility changes at printing. The declare methods set
// them while adding the items to the bands, so those must have run before preencheCabecalho or the
// report's beforePrint uses them.
struct EstoqueCaixasLayout::Itens {
    Image* logotipo = nullptr;
    Label* empresa = nullptr;
    Label* linha = nullptr;
    Label* produto = nullptr;
    Label* fornecedor = nullptr;
    Label* documento = nullptr;
    Label* dataCusto = nullptr;
    Label* legendaQuando = nullptr; // "Estoque em:", "Data Base:" or "Período:"
    Label* quando = nullptr;
    // Lies at the same place as quando, and only one of the two is visible at a time.
    SystemVariable* agora = nullptr;
    Label* almoxarifado = nullptr;
    Label* camara = nullptr;
    Label* contrato = nullptr;
    Label* conservacao = nullptr;
    Label* diasEstoque = nullptr;
    // Belongs to the summary band, unlike the others, which are all in the page header.
    Label* semCaixas = nullptr;
};

EstoqueCaixasLayout::EstoqueCaixasLayout(qelta::db::Query& caixas, TCabecalhoCaixas cabecalho,
                                         int idioma, FonteLogotipo logotipo)
    : pipeline_(QStringLiteral("ppDBPipeline_Caixas"), caixas)
    , cabecalho_(std::move(cabecalho))
    , texto_(qelta::lang::textIndex(idioma))
    , logotipo_(std::move(logotipo))
    , itens_(std::make_unique<Itens>()) {
    // The declare methods below read texto_ for the language and write into itens_, so both have
    // to be set before they are called.
    report_.name = QStringLiteral("ppReport_Caixas");
    report_.documentName = QStringLiteral("Report");
    report_.paper = QPageSize(QPageSize::A4);
    report_.orientation = QPageLayout::Portrait;
    report_.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    report_.allowPrintToFile = true;
    report_.pageDescription = tr(TextosCaixas[texto_].paginas);
    report_.setPipeline(&pipeline_);
    declarePageHeader();
    declareDetail();
    declareSummary();
    declarePageFooter();
    // Both handlers capture this, so the object must stay alive and at the same address for as
    // long as the report can print.
    report_.beforePrint = [this](Report&) {
        // Going to the first row makes eof() answer whether there are any boxes at all, wherever
        // the query stood before.
        pipeline_.first();
        const bool vazio = pipeline_.eof();
        // This loop also touches semCaixas, so the line after it has to come last to give that
        // label the opposite state. With boxes the totals and lines show; without them only the
        // message does.
        for (const auto& item : report_.summary().items())
            item->visible = !vazio;
        itens_->semCaixas->visible = vazio;
    };
    report_.pageHeader().beforePrint = [this](Band&) { preencheCabecalho(); };
}

// Defined here because Itens is complete only in this source, and the unique_ptr needs the full
// type to delete it.
EstoqueCaixasLayout::~EstoqueCaixasLayout() = default;

void EstoqueCaixasLayout::declarePageHeader() {
    const Textos& t = TextosCaixas[texto_];
    Band& b = report_.pageHeader();
    b.name = QStringLiteral("CabecalhoCaixas");
    b.height = 54.5;
    Itens& i = *itens_;
    i.logotipo = b.add<Image>(QStringLiteral("ppImage2"), MmRect{0.794, 2.117, 46.567, 14.552});
    b.add<Label>(QStringLiteral("ppLabel1"), MmRect{59.796, 12.965, 135.996, 5.82}, tr(t.titulo),
                 font(14, FontStyle::Bold), Qt::AlignRight);
    b.add<Line>(QStringLiteral("ppLine3"), MmRect{0, 19.579, FullWidth, 0}, 0.75);

    // Left: the line the boxes make up.
    const char* esquerda[] = {t.empresa, t.linha,      t.produto,
                              t.fornecedor, t.documento, t.dataCusto};
    // Addresses of the pointers in Itens, in the same order as the captions above. The loop pairs
    // the two by index: n = 2 writes the product caption at 28.84 and stores its value label in
    // i.produto.
    Label** valoresEsquerda[] = {&i.empresa,    &i.linha,     &i.produto,
                                 &i.fornecedor, &i.documento, &i.dataCusto};
    for (int n = 0; n < 6; ++n) {
        legenda(b, LegendaEsquerda, Linhas[n], esquerda[n]);
        *valoresEsquerda[n] = valor(b, ValorEsquerda, Linhas[n], 70);
    }
    // Right: when the stock is from, and the filters that narrow the boxes.
    i.legendaQuando = legenda(b, LegendaDireita, Linhas[0], t.estoqueEm);
    i.quando = valor(b, ValorDireita, Linhas[0], 74);
    // Prints the current date and time over the place of quando, for stock taken as it is now.
    i.agora = b.add<SystemVariable>(QStringLiteral("agora"), MmRect{ValorDireita, Linhas[0], 40, 3.175},
                                    SystemValue::PrintDateTime, font(8));
    // The minutes are written nn, since mm already stands for the month.
    i.agora->displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    const char* direita[] = {t.almoxarifado, t.camara, t.contrato, t.conservacao, t.diasEstoque};
    Label** valoresDireita[] = {&i.almoxarifado, &i.camara, &i.contrato, &i.conservacao,
                                &i.diasEstoque};
    for (int n = 0; n < 5; ++n) {
        // The first row holds the date of the stock, so these start one lower: n = 0 lands on
        // 25.135 and n = 4 on 39.952, the last row.
        legenda(b, LegendaDireita, Linhas[n + 1], direita[n]);
        *valoresDireita[n] = valor(b, ValorDireita, Linhas[n + 1], 74);
    }

    // The box ends at 44 + 5.027 = 49.027, above the line at 49.742. The column headings follow at
    // 50.8 and end at 53.71, inside the band's 54.5. Moving one of them means checking the others.
    b.add<Shape>(QStringLiteral("ppShape51"), MmRect{182.827, 44.0, 14.552, 5.027},
                 QColor(215, 215, 215), false);
    b.add<Label>(QStringLiteral("ppLabel196"), MmRect{184.504, 44.793, 12.17, 4.233},
                 QStringLiteral("EST026"), font(10, FontStyle::Bold));
    b.add<Line>(QStringLiteral("ppLine4"), MmRect{0, 49.742, FullWidth, 0}, 0.75);

    const auto coluna = [&](const char* texto, MmRect rect, Qt::Alignment alinhamento) {
        b.add<Label>(QString(), rect, tr(texto), font(7, FontStyle::Bold), alinhamento);
    };
    // Left edge, width and alignment of each heading repeat those of its field in declareDetail,
    // and must change together with them.
    coluna(t.colCaixa, {0, 50.8, 18, 2.91}, Qt::AlignRight);
    coluna(t.colProducao, {22, 50.8, 22, 2.91}, Qt::AlignRight);
    coluna(t.colCamara, {48, 50.8, 12, 2.91}, Qt::AlignRight);
    coluna(t.colDescricao, {63, 50.8, 60, 2.91}, Qt::AlignLeft);
    coluna(t.colDias, {128, 50.8, 20, 2.91}, Qt::AlignRight);
    coluna(t.colPeso, {160, 50.8, 20, 2.91}, Qt::AlignRight);
}

void EstoqueCaixasLayout::declareDetail() {
    Band& d = report_.detail();
    // Each box takes one band: the texts end at 0.265 + 2.91 = 3.175, and the rest is space before
    // the next box.
    d.height = 3.969;
    const auto campo = [&](const char* nome, MmRect rect, const char* formato,
                           Qt::Alignment alinhamento) {
        // The one name serves both as the item's name and as the field to read, so it has to match
        // a column of the query behind pipeline_.
        auto* item = d.add<DBText>(QString::fromLatin1(nome), rect, QString::fromLatin1(nome),
                                   font(7), alinhamento);
        item->format.displayFormat = QString::fromLatin1(formato);
    };
    campo("NUMERO_CAIXA", {0, 0.265, 18, 2.91}, "0", Qt::AlignRight);
    campo("DATA_PRODUCAO", {22, 0.265, 22, 2.91}, "dd/mm/yyyy", Qt::AlignRight);
    campo("CODIGO_CAMARA", {48, 0.265, 12, 2.91}, "0", Qt::AlignRight);
    campo("DESCRICAO_CAMARA", {63, 0.265, 60, 2.91}, "", Qt::AlignLeft);
    // The part after the semicolon is for negative numbers. Both parts group the thousands,
    // whereas the box and chamber numbers above use a plain 0 because they are identifiers.
    campo("DIAS_ESTOQUE", {128, 0.265, 20, 2.91}, "#,0;-#,0", Qt::AlignRight);
    campo("PESO", {160, 0.265, 20, 2.91}, "#,0.000;-#,0.000", Qt::AlignRight);
}

void EstoqueCaixasLayout::declareSummary() {
    const Textos& t = TextosCaixas[texto_];
    Band& s = report_.summary();
    s.height = 4.763;
    s.add<Line>(QStringLiteral("ppLine6"), MmRect{0, 0, FullWidth, 0}, 0.75);
    // Stands under the box column and takes the field CAIXAS, which no detail column prints, so
    // the query has to deliver it as well.
    auto* caixas = s.add<DBCalc>(QStringLiteral("totalCaixas"), MmRect{0, 0.618, 18, 2.91},
                                 QStringLiteral("CAIXAS"), font(7, FontStyle::Bold),
                                 Qt::AlignRight);
    caixas->format = {FormatoInteiro, false};
    s.add<Label>(QStringLiteral("total"), MmRect{22, 0.618, 30, 2.91}, tr(t.total),
                 font(7, FontStyle::Bold));
    // Same left edge and width as the PESO column, so the total lines up under the weights.
    auto* peso = s.add<DBCalc>(QStringLiteral("totalPeso"), MmRect{160, 0.618, 20, 2.91},
                               QStringLiteral("PESO"), font(7, FontStyle::Bold), Qt::AlignRight);
    peso->format = {FormatoDecimal, false};
    s.add<Line>(QStringLiteral("ppLine9"), MmRect{0, 4.498, FullWidth, 0}, 0.75);
    // Shares the height and left edge of the totals, which works because the report's beforePrint
    // never shows both.
    itens_->semCaixas = s.add<Label>(QStringLiteral("semCaixas"), MmRect{0, 0.618, 120, 3.26},
                                     tr(t.semCaixas), font(8, FontStyle::Bold));
}

void EstoqueCaixasLayout::declarePageFooter() {
    const Textos& t = TextosCaixas[texto_];
    // The footer's items are set up by the shared function; only the two captions come from this
    // report's own texts.
    declaraRodapeEstoque(report_.pageFooter(), tr(t.usuario), tr(t.emissao));
}

void EstoqueCaixasLayout::preencheCabecalho() {
    const Textos& t = TextosCaixas[texto_];
    Itens& i = *itens_;
    // The logo is fetched only on a real printing pass, as counting pages does not need the
    // picture.
    if (!report_.countingPages()) {
        // Both an unset source and one that returns null end in an empty image, which also clears
        // a picture from an earlier printing.
        std::unique_ptr<QImage> logotipo = logotipo_ ? logotipo_() : nullptr;
        i.logotipo->picture = logotipo ? *logotipo : QImage();
    }
    const TCabecalhoCaixas& c = cabecalho_;
    i.empresa->caption = c.Empresa;
    i.linha->caption = c.Linha;
    i.produto->caption = textoFiltro(c.Produto);
    i.fornecedor->caption = c.Fornecedor;
    i.documento->caption = c.Documento;
    i.dataCusto->caption = c.DataCusto;

    const TCabecalhoEstoque& f = c.Filtros;
    // The stock of the base date, of a production period, or as it is now, as the stock report
    // says it.
    const bool agora = mostraEstoqueEm(f);
    i.agora->visible = agora;
    i.quando->visible = !agora;
    // Current stock comes first, then the base date, and the production period is what remains.
    // The caption of quando below follows the same DataBase test; for current stock it is filled
    // too but stays hidden.
    i.legendaQuando->caption = tr(agora ? t.estoqueEm : f.DataBase ? t.dataBase : t.periodo);
    i.quando->caption = f.DataBase ? f.TextoDataBase : textoPeriodo(f);
    i.almoxarifado->caption = textoFiltro(f.Almoxarifado);
    i.camara->caption = textoFiltro(f.Camara);
    i.contrato->caption = textoFiltro(f.Contrato);
    i.conservacao->caption = textoFiltro(f.TipoConservacao);
    i.diasEstoque->caption = textoDiasEstoque(f);
}
