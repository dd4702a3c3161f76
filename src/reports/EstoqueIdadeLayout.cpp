// The ageing form's bands: the shared page header with this form's two rows of column headings,
// the line group, the product line with six blocks of boxes, kilograms and value (five buckets
// and the product's whole stock), and the summary with the grand totals and the buckets' shares.
#include "reports/EstoqueIdadeLayout.h"

#include "core/Errors.h"
#include "db/Query.h"
#include "report/LayoutContext.h"
#include "reports/EstoqueIdade.h"

using namespace qelta::report;
using estoque::FaixasIdade;
using estoque::TextoIdade;
using qelta::Variant;

namespace {

// Both arrays run boxes, weight, value, and the index into them is the medida used by Colunas,
// formatoDe and PipelineIdade alike, so a change of order must be made in all of them. Totais
// doubles as the names of the query's own columns that first() looks up.
const char* const Medidas[] = {"CAIXAS", "PESO", "VALOR"};
const char* const Totais[] = {"CAIXAS", "PESO", "VALOR_TOTAL"};
constexpr int Blocos = int(FaixasIdade.size()) + 1; // the buckets and the product's total

// Where the figures of a block stand: six blocks side by side right of the description.
constexpr double InicioBlocos = 58;
// The width of an A4 landscape sheet less the left and right margins, 284.3 mm. The 6.35 must
// agree with the margins the layout's constructor sets.
constexpr double LarguraPaisagem = 297 - 2 * 6.35;
// (284.3 - 58) / 6 is about 37.72 mm. The last of the Colunas ends at 24 + 13.2 = 37.2, so a
// block's figures just fit; a seventh block would make the blocks narrower than their columns.
constexpr double LarguraBloco = (LarguraPaisagem - InicioBlocos) / Blocos;
// A gap of a millimetre and more between the figures, wider between two blocks.
const MmRect Colunas[] = {{1.2, 0, 8.3, 0}, {10.5, 0, 12.5, 0}, {24, 0, 13.2, 0}};

// Headings, product lines, line sums, totals and shares all take their place from here, which
// keeps them in one column. Block 2, medida 1 starts at 58 + 2 * 37.72 + 10.5, about 143.9 mm.
MmRect naColuna(int bloco, int medida, double y, double h) {
    const MmRect& c = Colunas[medida];
    return {InicioBlocos + bloco * LarguraBloco + c.x, y, c.w, h};
}

const QString* formatoDe(int medida) {
    return medida == 0 ? &FormatoInteiro : &FormatoDecimal;
}

// The name of a block's figure: a bucket's column, or the product's whole stock.
QString campoDe(int bloco, int medida) {
    // Block 5, one past the last bucket, is the product's total: (5, 2) gives VALOR_TOTAL, while
    // (0, 0) gives CAIXAS_0_30 and (4, 2) gives VALOR_181.
    if (bloco == int(FaixasIdade.size()))
        return QString::fromLatin1(Totais[medida]);
    return QString::fromLatin1(Medidas[medida]) + u'_' + estoque::sufixoFaixa(size_t(bloco));
}

// A bucket's share of the grand total, from the two sums as they stand when it prints.
class Participacao : public TextItem {
public:
    // The two sums are borrowed, not owned: they must live as long as this item, as they do when
    // all three are in the summary band.
    Participacao(QString name, MmRect rect, const DBCalc* parte, const DBCalc* todo)
        : TextItem(std::move(name), rect, qelta::report::font(6, FontStyle::Bold), Qt::AlignRight)
        , parte_(parte)
        , todo_(todo) {}
    void render(LayoutContext& ctx, double left, double top) override {
        // Without stock in this figure there is nothing to divide by, so the share stays blank.
        // Otherwise a part of 25 in a whole of 200 gives 12.5.
        if (todo_->value() == 0)
            return;
        const ValueFormat formato{QStringLiteral("#,0.0")};
        emitText(ctx, left, top,
                 formato.text(Variant::real(100 * parte_->value() / todo_->value())) + u'%',
                 TextRole::Figure);
    }

private:
    const DBCalc* parte_;
    const DBCalc* todo_;
};

} // namespace

// --- the pipeline

PipelineIdade::PipelineIdade(QString name, qelta::db::Query& query)
    : DataPipeline(std::move(name))
    , query_(query) {}

// Stops at the last bucket, so the product's totals are not among the names. Bucket outside and
// figure inside is the order fieldIndex() numbers them in.
QStringList PipelineIdade::colunasFaixas() {
    QStringList nomes;
    for (size_t f = 0; f < FaixasIdade.size(); ++f)
        for (int m = 0; m < 3; ++m)
            nomes << campoDe(int(f), m);
    return nomes;
}

void PipelineIdade::first() {
    // Checked before anything is cleared, so a call on a closed query throws and leaves the
    // records of the previous run as they were.
    if (!query_.active())
        throw qelta::Error(QStringLiteral("%1: the query is closed").arg(name()));
    produtos_.clear();
    atual_ = 0;
    // The positions are looked up again at each first(), together with the records, because the
    // query may have been opened anew since.
    faixa_ = query_.fieldByName(QStringLiteral("DIAS_FAIXA")).index();
    for (int m = 0; m < 3; ++m)
        medidas_[m] = query_.fieldByName(QString::fromLatin1(Totais[m])).index();
    const int linha = query_.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).index();
    const int produto = query_.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).index();
    const qint64 linhas = query_.recordCount();
    Variant linhaAnterior, produtoAnterior;
    for (qint64 r = 0; r < linhas; ++r) {
        const Variant l = query_.valueAt(r, linha);
        const Variant p = query_.valueAt(r, produto);
        // Only neighbouring rows are compared, so the statement must deliver a product's rows
        // together; a product that came back later would become a second record. Three rows of one
        // product and one of the next give {0, 2} and {3, 3}. The r == 0 test opens the first
        // record whatever its keys are, as back() needs a record to exist.
        if (r == 0 || !(l == linhaAnterior) || !(p == produtoAnterior))
            produtos_.push_back({r, r});
        else
            produtos_.back().ultima = r;
        linhaAnterior = l;
        produtoAnterior = p;
    }
}

// Computed fields are numbered after the query's columns: with 40 columns, PESO_31_60 (block 1,
// medida 1) is 40 + 3 + 1 = 44. They are tried first because CAIXAS, PESO and VALOR_TOTAL are also
// query columns, and those hold the figures of one bucket's row, not the product's sum. An unknown
// name gives -1.
int PipelineIdade::fieldIndex(const QString& name) const {
    const int colunas = query_.fieldCount();
    for (int bloco = 0; bloco < Blocos; ++bloco)
        for (int m = 0; m < 3; ++m)
            if (name.compare(campoDe(bloco, m), Qt::CaseInsensitive) == 0)
                return colunas + bloco * 3 + m;
    const qelta::db::Field* f = const_cast<qelta::db::Query&>(query_).findField(name);
    return f ? f->index() : -1;
}

// Needs a current record: at() throws when the pipeline is at its end or first() has not run.
Variant PipelineIdade::value(int field) const {
    const Produto& p = produtos_.at(atual_);
    auto& q = const_cast<qelta::db::Query&>(query_);
    const int colunas = q.fieldCount();
    if (field < colunas)
        return q.valueAt(p.primeira, field);
    // Undoes fieldIndex()'s numbering: field 44 over 40 columns leaves 4, which is block 1 and
    // medida 1.
    const int bloco = (field - colunas) / 3;
    const int medida = (field - colunas) % 3;
    const bool todas = bloco == int(FaixasIdade.size());
    double soma = 0;
    bool alguma = false;
    for (qint64 r = p.primeira; r <= p.ultima; ++r) {
        // The row carries its bucket's first day, and faixaDaIdade() turns that back into the
        // bucket's index, 31 into 1. The total block skips the test and adds up the whole run.
        if (!todas && estoque::faixaDaIdade(q.valueAt(r, faixa_).toInt64()) != bloco)
            continue;
        // Set before the null test, so a bucket that has a row with a null figure gives 0, and
        // only a bucket without rows gives null.
        alguma = true;
        if (const Variant v = q.valueAt(r, medidas_[medida]); !v.isEmptyOrNull())
            soma += v.toDouble();
    }
    return alguma ? Variant::real(soma) : Variant::null();
}

// --- the layout

struct EstoqueIdadeLayout::Itens {
    // Texts that follow the interface language, with what they say.
    std::vector<std::pair<Label*, TextoIdade>> textos;
    // Kept in the order of FaixasIdade, since beforePrint() names them by index.
    std::vector<Label*> faixas; // the buckets' headings
    RotuloComCampo* totalLinha = nullptr;
    Label* semEstoque = nullptr;
};

EstoqueIdadeLayout::EstoqueIdadeLayout(qelta::db::Query& Q_Idade, FonteCabecalho cabecalho,
                                       FonteLogotipo logotipo)
    : pipeline_(QStringLiteral("ppDBPipeline_Idade"), Q_Idade)
    , cabecalho_(std::move(cabecalho))
    , logotipo_(std::move(logotipo))
    , itens_(std::make_unique<Itens>()) {
    report_.name = QStringLiteral("ppReport_Idade");
    report_.documentName = QStringLiteral("Report");
    report_.paper = QPageSize(QPageSize::A4);
    report_.orientation = QPageLayout::Landscape;
    report_.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    report_.allowPrintToFile = true;
    report_.setPipeline(&pipeline_);
    // Has to exist before declareHeadings(), which ties its items to pagina_->listas().
    pagina_ = std::make_unique<PaginaEstoque>(report_);
    declareHeadings();
    declareGroup();
    declareDetail();
    declareSummary();
    // Both handlers hold this, so the layout must stay at its address while the report lives; its
    // copying is deleted.
    report_.beforePrint = [this](Report&) { beforePrint(); };
    report_.pageHeader().beforePrint = [this](Band&) { headerBeforePrint(); };
}

// Defined here because the unique_ptr needs the complete Itens to destroy it, and the header only
// declares that type.
EstoqueIdadeLayout::~EstoqueIdadeLayout() = default;

// Headings are created without text; beforePrint() fills them in the interface language, so a new
// heading must be entered in textos or faixas or it prints empty.
void EstoqueIdadeLayout::declareHeadings() {
    Band& b = report_.pageHeader();
    // A second row of headings: the bucket over its three figures.
    b.height = 62.177 + 3.5;
    const double y1 = PaginaEstoque::TopoColunas;
    const double y2 = y1 + 3.5;
    auto heading = [&](const QString& name, MmRect rect, Qt::Alignment alinhamento,
                       double tamanho = 7) {
        Label* l =
            b.add<Label>(name, rect, QString(), font(tamanho, FontStyle::Bold), alinhamento);
        l->shiftRelativeTo = pagina_->listas();
        return l;
    };
    Itens& i = *itens_;
    i.textos.emplace_back(heading(QStringLiteral("lblProduto"), {1.588, y2, 12, 2.91}, Qt::AlignLeft),
                          TextoIdade::Produto);
    i.textos.emplace_back(heading(QStringLiteral("lblDescricao"), {13.494, y2, 30, 2.91},
                                  Qt::AlignLeft),
                          TextoIdade::Descricao);
    for (int bloco = 0; bloco < Blocos; ++bloco) {
        const double x = InicioBlocos + bloco * LarguraBloco;
        Label* faixa = heading(QStringLiteral("lblFaixa%1").arg(bloco),
                               {x, y1, LarguraBloco - 0.5, 2.91}, Qt::AlignHCenter);
        // The label keeps the block's width, which it needs to stand centred over the three
        // figures.
        faixa->autoSize = false;
        if (bloco == int(FaixasIdade.size()))
            i.textos.emplace_back(faixa, TextoIdade::Total);
        else
            i.faixas.push_back(faixa);
        // A rule under the bucket's name spans its three figures.
        auto* regra = b.add<Line>(QStringLiteral("lnFaixa%1").arg(bloco),
                                  MmRect{x + 1, y1 + 3.1, LarguraBloco - 1.5, 0}, 0.5);
        regra->shiftRelativeTo = pagina_->listas();
        // In the order of Medidas, as the loop below uses one m for the name, the place and the
        // text.
        const TextoIdade medidas[] = {TextoIdade::Caixas, TextoIdade::Peso, TextoIdade::Valor};
        for (int m = 0; m < 3; ++m)
            i.textos.emplace_back(heading(QStringLiteral("lbl%1_%2").arg(Medidas[m]).arg(bloco),
                                          naColuna(bloco, m, y2, 2.91), Qt::AlignRight, 6),
                                  medidas[m]);
    }
}

void EstoqueIdadeLayout::declareGroup() {
    Group& g = report_.addGroup(QStringLiteral("ppGroupIdade"), QStringLiteral("SEQUENCIAL_LINHA"));
    g.newPage = false;
    g.reprintHeaderOnNewPage = true;

    Band& h = g.header();
    h.height = 5.821;
    itens_->textos.emplace_back(h.add<Label>(QStringLiteral("lblLinha"),
                                             MmRect{4.763, 0.528, 8.202, 3.968}, QString(),
                                             font(9, FontStyle::Bold)),
                                TextoIdade::Linha);
    h.add<DBText>(QStringLiteral("txtDescricaoLinha"), MmRect{16.404, 0.528, 260, 3.793},
                  QStringLiteral("DESCRICAO_LINHA"), font(9, FontStyle::Bold));
    h.add<Line>(QStringLiteral("lnLinha"), MmRect{0, 4.763, FullWidth, 0}, 0.75);

    Band& f = g.footer();
    f.height = 5.292;
    itens_->totalLinha = f.add<RotuloComCampo>(QStringLiteral("lblTotalLinha"),
                                               MmRect{4.763, 0.529, 50, 2.91}, QString(),
                                               QStringLiteral("CODIGO_LINHA"),
                                               font(7, FontStyle::Bold));
    for (int bloco = 0; bloco < Blocos; ++bloco)
        for (int m = 0; m < 3; ++m) {
            auto* soma = f.add<DBCalc>(QStringLiteral("somaLinha_%1_%2").arg(bloco).arg(m),
                                       naColuna(bloco, m, 0.529, 2.91), campoDe(bloco, m),
                                       font(6, FontStyle::Bold), Qt::AlignRight);
            // Starts the sums again for each product line; the same sums in the summary have no
            // reset group and run through the whole report.
            soma->resetGroup = &g;
            soma->format = {*formatoDe(m), true};
        }
}

void EstoqueIdadeLayout::declareDetail() {
    Band& d = report_.detail();
    d.height = 3.969;
    d.add<DBText>(QStringLiteral("txtCodigoProduto"), MmRect{0, 0.265, 11, 2.91},
                  QStringLiteral("CODIGO_PRODUTO"), font(6), Qt::AlignRight);
    d.add<DBText>(QStringLiteral("txtDescricaoProduto"), MmRect{12.5, 0.265, 44.5, 2.91},
                  QStringLiteral("DESCRICAO_PRODUTO"), font(6));
    // The names from campoDe() are those PipelineIdade::fieldIndex() resolves, so each figure is
    // already the product's sum for its bucket.
    for (int bloco = 0; bloco < Blocos; ++bloco)
        for (int m = 0; m < 3; ++m) {
            auto* figura = d.add<DBText>(QStringLiteral("txt_%1_%2").arg(bloco).arg(m),
                                         naColuna(bloco, m, 0.265, 2.91), campoDe(bloco, m),
                                         font(6), Qt::AlignRight);
            figura->format = {*formatoDe(m), true};
        }
}

void EstoqueIdadeLayout::declareSummary() {
    Band& s = report_.summary();
    s.height = 8.5;
    s.add<Line>(QStringLiteral("lnTotalGeral"), MmRect{0, 0, FullWidth, 0}, 0.75);
    itens_->textos.emplace_back(s.add<Label>(QStringLiteral("lblTotalGeral"),
                                             MmRect{4.763, 0.618, 30, 2.91}, QString(),
                                             font(7, FontStyle::Bold)),
                                TextoIdade::TotalGeral);
    itens_->textos.emplace_back(s.add<Label>(QStringLiteral("lblParticipacao"),
                                             MmRect{4.763, 4.318, 30, 2.91}, QString(),
                                             font(7, FontStyle::Bold)),
                                TextoIdade::Participacao);
    // The grand totals come from the last block, so they are known only when the first loop ends;
    // the shares therefore need a second loop. Somas is flat: block 2, medida 1 is entry 7. The
    // total block's share is of itself, 100 unless it is zero.
    std::vector<const DBCalc*> totais(3);
    std::vector<const DBCalc*> somas;
    for (int bloco = 0; bloco < Blocos; ++bloco)
        for (int m = 0; m < 3; ++m) {
            auto* soma = s.add<DBCalc>(QStringLiteral("somaGeral_%1_%2").arg(bloco).arg(m),
                                       naColuna(bloco, m, 0.618, 2.91), campoDe(bloco, m),
                                       font(6, FontStyle::Bold), Qt::AlignRight);
            soma->format = {*formatoDe(m), true};
            somas.push_back(soma);
            if (bloco == int(FaixasIdade.size()))
                totais[m] = soma;
        }
    for (int bloco = 0; bloco < Blocos; ++bloco)
        for (int m = 0; m < 3; ++m)
            s.add<Participacao>(QStringLiteral("participacao_%1_%2").arg(bloco).arg(m),
                                naColuna(bloco, m, 4.318, 2.91), somas[bloco * 3 + m], totais[m]);
    s.add<Line>(QStringLiteral("lnParticipacao"), MmRect{0, 8.2, FullWidth, 0}, 0.75);
    // Stands on the same row as the totals; beforePrint() shows either this label or the other
    // items.
    itens_->semEstoque = s.add<Label>(QStringLiteral("semEstoque"), MmRect{0, 0.618, 120, 3.26},
                                      QString(), font(8, FontStyle::Bold));
}

void EstoqueIdadeLayout::beforePrint() {
    // The language is asked for at each print, so a change of it between two prints reaches the
    // captions.
    const int idioma = cabecalho_().Idioma;
    Itens& i = *itens_;
    for (auto& [label, texto] : i.textos)
        label->caption = estoque::textoIdade(texto, idioma);
    for (size_t f = 0; f < i.faixas.size(); ++f)
        i.faixas[f]->caption = estoque::textoIdade(TextoIdade::Dias, idioma)
                                   .arg(QString::fromLatin1(FaixasIdade[f].nome));
    i.totalLinha->rotulo = estoque::textoIdade(TextoIdade::TotalLinha, idioma);
    i.semEstoque->caption = estoque::textoIdade(TextoIdade::SemEstoque, idioma);
    // A run that found nothing says so where the totals would stand at zero.
    pipeline_.first();
    const bool vazio = pipeline_.eof();
    // This loop also reaches semEstoque, which is one of the band's items, so its own visibility
    // has to be set afterwards.
    for (const auto& item : report_.summary().items())
        item->visible = !vazio;
    i.semEstoque->visible = vazio;
}

// The header data is fetched each time the handler runs, while the logo's source is handed on
// without being called here.
void EstoqueIdadeLayout::headerBeforePrint() {
    pagina_->preenche(cabecalho_(), logotipo_);
}
