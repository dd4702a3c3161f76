// The run of report EST026 behind Visualiza and Imprime: validation of the filters, the scratch
// parameter rows of the list filters, the base-date check and generation, the stock query's
// parameters and the switching of its optional regions just before it opens, and the output.
// A run abandoned after a message ends with the silent abort; the base's guard releases the
// report buttons in every case.
//
// The progress display opens first thing. The base-date work and the stock query (opened and
// read to its last row) run on a worker thread while the window stays live; the layout for the
// printer goes a slice at a time, the preview's in the background. A cancel at any stage ends
// the run silently: the stock query closed, no preview, nothing printed; the parameter rows
// written before stay as a finished run leaves them.
#include "reports/U_REstoqueFisicoValorizadoLumbari.h"

#include "controls/DateEdit.h"
#include "core/Cancelled.h"
#include "core/Errors.h"
#include "data/U_Qelta.h"
#include "db/Database.h"
#include "forms/base/ReportExports.h"
#include "forms/base/U_Preview.h"
#include "forms/base/U_Progresso.h"
#include "module/Application.h"
#include "module/MessageService.h"
#include "lang/LangDispatcher.h"
#include "reports/EstoqueDrillDown.h"
#include "reports/EstoqueFiltros.h"
#include "reports/EstoqueIdade.h"
#include "reports/EstoqueQuery.h"
#include "reports/EstoqueWorkbook.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <cmath>

using qelta::Variant;
using qelta::module::MessageIcon;
using qelta::module::MessageService;

namespace {

void warning(const QString& text) {
    MessageService::messageDlg(text, MessageIcon::Warning);
}

double asFloat(const QString& text) {
    return Variant::string(text).toDouble();
}

int asInteger(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw qelta::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

double flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

// Adds one item to a header list: the first as it stands, the next ones trimmed after ", ".
void appendHeader(QString& header, const QString& line) {
    header = header.isEmpty() ? line : header + QStringLiteral(", ") + line.trimmed();
}

} // namespace

void TF_REstoqueFisicoValorizadoLumbari::buildQuery() {
    Q_Linha.setSql(textoConsultaEstoque());
    Q_Linha.beforeOpen = [this](qelta::db::Query& q) { Q_LinhaBeforeOpen(q); };
}

TCabecalhoEstoque TF_REstoqueFisicoValorizadoLumbari::cabecalho() const {
    TCabecalhoEstoque c;
    c.Linha = {edLinha->text(), lblLinha->text()};
    c.Camara = {edCamara->text(), lblCamara->text()};
    c.Contrato = {edContrato->text(), lblContrato->text()};
    c.TipoConservacao = {edtConservacao->text(), txtConservacao->text()};
    c.Produto = {EdtProduto->text(), Label8->text()};
    c.Almoxarifado = {Edt_Almoxarifado->text(), lbl_AlmoxarifadoDescricao->text()};
    c.DiasEstoqueInicial = EdtDiasEstoqueIni->text();
    c.DiasEstoqueFinal = EdtDiasEstoqueFim->text();
    c.cabecalhoSIF = cabecalhoSIF;
    c.cabecalhoEspecieMovimento = cabecalhoEspecieMovimento;
    c.MixProduto = ckbMixProduto->isChecked();
    c.cabecalhoMixProduto = cabecalhoMixProduto;
    c.DataBase = ckbDataBase->isChecked();
    c.TextoDataBase = edtDataBase->dateText();
    c.DataProducao = Chk_Periodo->isChecked();
    c.DataProducaoInicial = DT_Inicial->dateText();
    c.DataProducaoFinal = DT_Final->dateText();
    c.ListarSomenteCaixasDisponivel = chkListarSomenteCaixasDisponivel->isChecked();
    c.ListarCaixasProducaoBloqueada = ckbListarCaixasProducaoBloqueada->isChecked();
    c.Opcao = opcaoRelatorio();
    c.Idioma = estoque::idiomaAtivo();
    return c;
}

void TF_REstoqueFisicoValorizadoLumbari::Imprime_Visualiza(QObject* Sender) {
    // Taking the focus off the window ran the focused field's leave logic; when that refused the
    // field's value it has said why and put the focus back there.
    if (focusWidget())
        throw qelta::Abort();
    validaMix();
    if (Chk_Periodo->isChecked()) {
        const double dias = std::trunc(std::trunc(DataHoraServidor()) - DT_Inicial->date());
        EdtDiasEstoqueFim->setText(QString::number(qint64(dias)));
    }
    validaFiltros();
    const QString linha = edLinha->text().trimmed();
    v_sequencialLinha = 0;
    if (!linha.isEmpty() && linha != u"0")
        v_sequencialLinha =
            BuscaValor(QStringLiteral("QELTA_VEN.LINHA"), QStringLiteral("SEQUENCIAL_LINHA"),
                       QStringLiteral("CODIGO_LINHA"), QString(), Variant::string(edLinha->text()))
                .toDouble();
    ValidaPeriodo();
    ValidaDiasEstoque();
    if (ckbDataBase->isChecked() && edtDataBase->isEmpty()) {
        // Generating the stock of no date would hand the database an empty value; refuse
        // before anything is written.
        warning(QStringLiteral("ATENÇÃO! É necessário informar a Data Base. Por favor verifique."));
        edtDataBase->setFocus();
        throw qelta::Abort();
    }
    preparaFiltros();
    insereSIF();
    insereEspecies();
    insereMix();
    // The checks above answer at once and may hand the focus back to a field; the progress
    // display comes up with the long work on the database.
    iniciaProgresso().etapa(TF_Progresso::Etapa::Consulta);
    if (ckbDataBase->isChecked()) {
        progresso()->etapa(TF_Progresso::Etapa::DataBase);
        verificaDataBase();
        geraEstoqueDataBase();
    }
    progresso()->etapa(TF_Progresso::Etapa::Consulta);
    abreConsulta();
    saida(Sender);
}

void TF_REstoqueFisicoValorizadoLumbari::validaMix() {
    if (ckbMixProduto->isChecked() && edtMixProduto->text().isEmpty()) {
        warning(QStringLiteral(
            "ATENÇÃO! É necessário informar o Mix de Produto. Por favor verifique."));
        edtMixProduto->setFocus();
        throw qelta::Abort();
    }
}

void TF_REstoqueFisicoValorizadoLumbari::preparaFiltros() {
    vUtilizaFiltroSIF = 0;
    vUtilizaFiltroEspecieMovimento = 0;
    vUtilizaFiltroMixProduto = 0;
    for (qint32 chave : {1, 2, 3, 4})
        LimpaClausulaIn(chave);
    cabecalhoSIF.clear();
    cabecalhoEspecieMovimento.clear();
    cabecalhoMixProduto.clear();
}

void TF_REstoqueFisicoValorizadoLumbari::insereSIF() {
    const QString texto = MemoSIF->toPlainText();
    if (texto.trimmed().isEmpty()) {
        cabecalhoSIF = QStringLiteral("<Todos>");
        return;
    }
    for (const QString& line : texto.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        vUtilizaFiltroSIF = 1;
        try {
            InsereClausulaIn(2, Variant::real(asFloat(line)));
            appendHeader(cabecalhoSIF, line);
        } catch (const qelta::Error&) {
            warning(QStringLiteral("Campo Inválido: ") + line);
            MemoSIF->setFocus(); // where the operator finds the line when the run is over
        }
    }
}

void TF_REstoqueFisicoValorizadoLumbari::insereEspecies() {
    const QString texto = edtEspecieMovimento->toPlainText();
    if (texto.trimmed().isEmpty()) {
        cabecalhoEspecieMovimento = QStringLiteral("<Todos>");
        return;
    }
    for (const QString& line : texto.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        vUtilizaFiltroEspecieMovimento = 1;
        try {
            InsereClausulaIn(3, Variant::string(line));
            appendHeader(cabecalhoEspecieMovimento, line);
        } catch (const qelta::Error&) {
            warning(QStringLiteral("Campo Inválido: ") + line);
            edtEspecieMovimento->setFocus();
        }
    }
}

void TF_REstoqueFisicoValorizadoLumbari::insereMix() {
    if (!ckbMixProduto->isChecked())
        return;
    vUtilizaFiltroMixProduto = 1;
    if (edtMixProduto->text().isEmpty())
        edtMixProduto->setText(QStringLiteral("0"));
    cabecalhoMixProduto = edtMixProduto->text() + QStringLiteral(" - ") + txtMixProduto->text();
    qelta::db::Query q(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT SEQUENCIAL_PRODUTO                                   "),
              QStringLiteral("  FROM QELTA_VEN.PRODUTO_MIX_ITEM                           "),
              QStringLiteral(" WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, "
                             ":ID_PRODUTO_MIX)")});
    q.paramByName(QStringLiteral("ID_PRODUTO_MIX")).setAsFloat(asFloat(edtMixProduto->text()));
    q.open();
    for (q.first(); !q.eof(); q.next())
        InsereClausulaIn(4, q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value());
}

void TF_REstoqueFisicoValorizadoLumbari::verificaDataBase() {
    if (Edt_Almoxarifado->text().trimmed().isEmpty())
        Edt_Almoxarifado->setText(QStringLiteral("0"));
    double almoxarifado = 0;
    try {
        almoxarifado = asFloat(Edt_Almoxarifado->text());
    } catch (const qelta::ConversionError&) {
        Edt_Almoxarifado->setText(QStringLiteral("0"));
    }
    qelta::db::Query q(QStringLiteral("Data_Base"));
    q.setSql({
        QStringLiteral(" select 1 existe"),
        QStringLiteral("  from qelta_pcp.lote_entrada l"),
        QStringLiteral("      ,qelta_mat.almoxarifado a"),
        QStringLiteral(" where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0"),
        QStringLiteral("   and l.data_movimentacao_saida is null"),
        QStringLiteral("   and l.data_producao >= sysdate-100"),
        QStringLiteral("   and a.codigo_almoxarifado = l.codigo_almoxarifado"),
        QStringLiteral("   and a.codigo_almoxarifado = "
                       "decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)"),
        QStringLiteral(
            "   order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"),
    });
    q.paramByName(QStringLiteral("codigo_almoxarifado")).setAsFloat(almoxarifado);
    bool existe = false;
    progresso()->executa(q.database(), [&] {
        q.open();
        existe = !q.eof();
    });
    if (existe) {
        warning(QStringLiteral("OPERAÇÃO NÃO PERMITIDA!  Não é possivel utilizar a opção de Filtro "
                               "por Data Base existem etiquetas expedidas ou canceladas sem "
                               "registro no campo data movimentação saída"));
        throw qelta::Abort();
    }
}

void TF_REstoqueFisicoValorizadoLumbari::geraEstoqueDataBase() {
    qelta::db::Query q(QStringLiteral("data_base"));
    q.setSql({
        QStringLiteral(" begin"),
        QStringLiteral("    qelta_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_"
                       "almoxaifado,"),
        QStringLiteral("                                                              "
                       ":p_data_base);"),
        QStringLiteral(" end;"),
    });
    q.paramByName(QStringLiteral("p_codigo_almoxaifado"))
        .setAsInteger(asInteger(Edt_Almoxarifado->text()));
    q.paramByName(QStringLiteral("p_data_base")).setAsDateTime(edtDataBase->date());
    progresso()->executa(q.database(), [&] { q.execSql(); });
}

void TF_REstoqueFisicoValorizadoLumbari::abreConsulta() {
    Q_Linha.close();
    auto param = [this](const char* name) -> qelta::db::Param& {
        return Q_Linha.paramByName(QString::fromLatin1(name));
    };
    param("P_CODIGO_PRODUTO").setAsFloat(asFloat(EdtProduto->text()));
    param("P_CODIGO_EMPRESA").setAsFloat(asFloat(edt_empresa->text()));
    param("P_LINHA").setAsFloat(v_sequencialLinha);
    param("P_CAMARA").setAsFloat(asFloat(edCamara->text()));
    param("P_CONTRATO").setAsFloat(asFloat(edContrato->text()));
    param("P_DATA_INICIAL").setAsDate(std::trunc(DT_Inicial->date()));
    param("P_DATA_FINAL").setAsDate(std::trunc(DT_Final->date()));
    param("P_DIA_ESTOQUE_INI").setAsFloat(asFloat(EdtDiasEstoqueIni->text()));
    param("P_DIA_ESTOQUE_FIM").setAsFloat(asFloat(EdtDiasEstoqueFim->text()));
    param("P_TENDAL").setAsFloat(flag(chkTendal));
    param("P_DESOSSA").setAsFloat(flag(chkDesossa));
    param("P_MIUDO").setAsFloat(flag(chkMiudos));
    param("P_SUBPRODUTO").setAsFloat(flag(chkSubProduto));
    param("FILTRA_SIF").setAsFloat(vUtilizaFiltroSIF);
    param("DATA_BASE")
        .setAsDateTime(edtDataBase->date() > 0 ? edtDataBase->date() : DataHoraServidor());
    param("P_ID_TIPO_CONSERVACAO").setAsFloat(asFloat(edtConservacao->text()));
    // The open hook reads the controls: it runs here, and the worker opens the query without it.
    if (Q_Linha.beforeOpen)
        Q_Linha.beforeOpen(Q_Linha);
    if (idade()) {
        abreIdade();
        return;
    }
    auto hook = std::exchange(Q_Linha.beforeOpen, nullptr);
    const auto restore = qScopeGuard([&] { Q_Linha.beforeOpen = std::move(hook); });
    try {
        // Every row is read there too: the layout then reads memory, never the database.
        progresso()->executa(Q_Linha.database(), [this] {
            Q_Linha.open();
            Q_Linha.recordCount();
        });
    } catch (const qelta::Cancelled&) {
        Q_Linha.close(); // its rows so far are of no use
        throw;
    }
    EmissaoConsulta = qelta::now();
}

namespace {

// A parameter of the stock query bound the same way on the ageing statement.
void copiaParametro(const qelta::db::Param& de, qelta::db::Param& para) {
    using qelta::db::FieldType;
    const Variant& v = de.value();
    if (de.isNull()) {
        para.setValue(v);
        return;
    }
    switch (de.dataType()) {
    case FieldType::Float:
        para.setAsFloat(v.toDouble());
        break;
    case FieldType::Integer:
        para.setAsInteger(qint32(v.toInt64()));
        break;
    case FieldType::LargeInt:
        para.setAsLargeInt(v.toInt64());
        break;
    case FieldType::Date:
        para.setAsDate(v.toDateTime());
        break;
    case FieldType::DateTime:
        para.setAsDateTime(v.toDateTime());
        break;
    case FieldType::String:
        para.setAsString(v.toString());
        break;
    default:
        para.setValue(v);
    }
}

} // namespace

// The ageing form reads the stock query's text as this run switched it, with every parameter
// the run bound there: whatever filters the stock query filters the ageing statement.
void TF_REstoqueFisicoValorizadoLumbari::abreIdade() {
    Q_Idade.close();
    Q_Idade.setText(estoque::textoConsultaIdade(Q_Linha.text()));
    for (int i = 0; i < Q_Linha.paramCount(); ++i) {
        const qelta::db::Param& p = Q_Linha.param(i);
        if (qelta::db::Param* q = Q_Idade.findParam(p.name()); q && p.isBound())
            copiaParametro(p, *q);
    }
    // One row per line, product and bucket: the synthetic form's grouping.
    Q_Idade.paramByName(QStringLiteral("litar_fornecedor")).setAsInteger(0);
    try {
        progresso()->executa(Q_Idade.database(), [this] {
            Q_Idade.open();
            Q_Idade.recordCount();
        });
    } catch (const qelta::Cancelled&) {
        Q_Idade.close();
        throw;
    }
    EmissaoConsulta = qelta::now();
}

void TF_REstoqueFisicoValorizadoLumbari::Q_LinhaBeforeOpen(qelta::db::Query& DataSet) {
    AtivaTagsSQL(DataSet,
                 {"P_LINHA", "P_CONTRATO", "SEM_CONTRATO", "P_CAMARA", "P_SEM_CAMARA", "P_DATA",
                  "P_CODIGO_EMPRESA", "P_ALMOXARIFADO", "P_ESPECIE_MOVIMENTO", "P_MIX_PRODUTO",
                  "P_DATA_BASE", "P_ID_TIPO_CONSERVACAO", "P_DISPONIVEL_VENDA", "P_BLOQUEADO",
                  "P_EXPEDIDO"},
                 false);
    auto on = [&DataSet](const char* tag) {
        AtivaTagsSQL(DataSet, {QString::fromLatin1(tag)}, true);
    };
    if (asInteger(edt_empresa->text()) > 0)
        on("P_CODIGO_EMPRESA");
    if (asInteger(edLinha->text()) > 0)
        on("P_LINHA");
    const int contrato = asInteger(edContrato->text());
    if (contrato > 0)
        on("P_CONTRATO");
    else if (contrato == -1)
        on("SEM_CONTRATO");
    const int camara = asInteger(edCamara->text());
    if (camara > 0)
        on("P_CAMARA");
    else if (camara == -1)
        on("P_SEM_CAMARA");
    if (Chk_Periodo->isChecked())
        on("P_DATA");
    if (vUtilizaFiltroEspecieMovimento > 0)
        on("P_ESPECIE_MOVIMENTO");
    if (vUtilizaFiltroMixProduto > 0)
        on("P_MIX_PRODUTO");
    if (ckbDataBase->isChecked()) {
        on("P_DATA_BASE");
    } else {
        on("P_CANCELADO");
        on("P_EXPEDIDO");
    }
    if (asInteger(Edt_Almoxarifado->text()) > 0) {
        on("P_ALMOXARIFADO");
        DataSet.paramByName(QStringLiteral("P_ALMOXARIFADO"))
            .setAsFloat(asFloat(Edt_Almoxarifado->text()));
    }
    if (asInteger(edtConservacao->text()) > 0) {
        on("P_ID_TIPO_CONSERVACAO");
        DataSet.paramByName(QStringLiteral("P_ID_TIPO_CONSERVACAO"))
            .setAsFloat(asFloat(edtConservacao->text()));
    }
    if (chkListarSomenteCaixasDisponivel->isChecked())
        on("P_DISPONIVEL_VENDA");
    if (!ckbListarCaixasProducaoBloqueada->isChecked())
        on("P_BLOQUEADO");
    DataSet.paramByName(QStringLiteral("litar_fornecedor")).setAsInteger(opcaoRelatorio());
}

void TF_REstoqueFisicoValorizadoLumbari::saida(QObject* Sender) {
    qelta::report::Report& report = relatorioAtivo();
    TF_Progresso& progresso = *this->progresso();
    if (SaidaEmArquivo) {
        progresso.hide();
        SaidaEmArquivo(report);
        return;
    }
    if (Sender == B_Visualiza) {
        // The preview shows the layout's progress and its own "Cancelar" from here on.
        progresso.hide();
        report.setDevice(qelta::report::DeviceType::Screen);
        report.allowPrintToFile = true;
        auto* preview = new TF_Preview(this);
        struct Release {
            TF_Preview* window;
            ~Release() { qelta::module::Application::release(window); }
        } release{preview};
        // What the preview shows is saved from the rows the run read, without a second run.
        preview->ofereceExportacao([this, preview] { PlanilhaClick(preview); },
                                   [this, &report] { exportar_relatorio(consultaAtiva(), report, 0); });
        // A double-click on a line opens what it adds up, under this run's filters; the ageing
        // form's lines add up buckets, which open nothing.
        if (!idade())
            instalaDetalheEstoque(*preview, Q_Linha, cabecalho());
        preview->Execute(report);
        return;
    }
    report.setDevice(qelta::report::DeviceType::Printer);
    const std::shared_ptr<const qelta::report::Document> pages = progresso.diagrama(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.documentName);
    // The printer is chosen once the page count is final.
    if (!report.choosePrinter(printer, pages->pageCount()))
        return;
    progresso.imprime(report, printer, pages);
}

TPlanilhaEstoque TF_REstoqueFisicoValorizadoLumbari::planilhaEstoque() const {
    TPlanilhaEstoque dados;
    dados.cabecalho = cabecalho();
    dados.emissao = EmissaoConsulta;
    dados.conservacao = tiposConservacaoProdutos(Q_Linha.databaseName());
    return dados;
}

void TF_REstoqueFisicoValorizadoLumbari::PlanilhaClick(QWidget* janela) {
    // The file dialog speaks the interface language, as Qt's own texts in it do.
    const char* const titulos[] = {"Planilha", "Planilla", "Workbook"};
    const QString titulo =
        QString::fromUtf8(titulos[qelta::lang::textIndex(estoque::idiomaAtivo())]);
    QFileDialog dialogo(janela, titulo);
    dialogo.setObjectName(QStringLiteral("SaveDialogPlanilha"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setOption(QFileDialog::DontConfirmOverwrite); // the module asks in its own words
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setDefaultSuffix(QStringLiteral("xlsx"));
    dialogo.setNameFilter(titulo + QStringLiteral(" (*.xlsx)"));
    dialogo.selectFile(QStringLiteral("EST026.xlsx"));
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    const QString arquivo = dialogo.selectedFiles().constFirst();
    if (!qelta::exporting::confirmaSobrescrever(arquivo))
        return;
    {
        const qelta::exporting::WaitCursor espera(janela);
        if (idade())
            gravaPlanilhaIdade(Q_Idade, planilhaEstoque(), arquivo);
        else
            gravaPlanilhaEstoque(Q_Linha, planilhaEstoque(), arquivo);
    }
    if (MessageService::show({QStringLiteral("Exportação concluída! \n"
                                             "Deseja visualizar a planilha?"),
                              QStringLiteral(".:: Processo Concluído ::."), MessageIcon::Question,
                              QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes)
        abrir_planilha(arquivo);
}
