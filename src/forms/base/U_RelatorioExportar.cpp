// The export window.
#include "forms/base/U_RelatorioExportar.h"

#include "core/Errors.h"
#include "forms/base/C_Print_Form5.h"
#include "module/Application.h"
#include "module/MessageService.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

// Builds the export form's controls by hand and turns the base window's main button into the save
// command. The constructor also creates the report form that does the writing, so it is ready
// before the first save. On a save, control passes from the base handler to a path check, then to
// the choice of format, and ends in one of two calls on that form: the query goes to the
// spreadsheet routine, the report to the PDF one. Both are plain pointers supplied by the opener,
// which must keep them alive while a save can still run; this window never deletes them.
TF_RelatorioExportar* F_RelatorioExportar = nullptr;

namespace {

// A right-aligned caption whose right edge stays where the definition puts it.
QLabel* caption(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->adjustSize();
    label->move(left, top);
    return label;
}

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner)
    : TF_Consult_Form5(owner) {
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    b_detalhe->hide();
    b_imprime->hide();
    buildControls();
    // The form is created over the main window, not over this one, so closing this window would
    // not take it along: the destructor has to release it.
    relatorio_ =
        TF_Print_Form5::Create<TF_Print_Form5>(qelta::module::Application::instance().mainWindow());
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    qelta::module::Application::release(relatorio_);
    // A newer window may have taken over the global by now, so it is cleared only when it still
    // points here.
    if (F_RelatorioExportar == this)
        F_RelatorioExportar = nullptr;
}

void TF_RelatorioExportar::buildControls() {
    Label1 = caption(this, "Label1", QStringLiteral("Formato"), 24, 78);
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->setEditable(true); // a typed text outside the list selects no item
    cxComboFormaExportar->setInsertPolicy(QComboBox::NoInsert);
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(80, 74, 219, 21);

    Label11 = caption(this, "Label11", QStringLiteral("Caminho"), 23, 108);
    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(80, 104, 331, 21);

    b_arquivo = new QToolButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    // Without a focus policy, a click here leaves the keyboard focus where it was.
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    b_arquivo->setGeometry(413, 103, 20, 22);
    connect(b_arquivo, &QToolButton::clicked, this,
            [this] { guarded([this] { b_arquivoClick(); }); });

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // Applies to names chosen in the dialog only: "estoque" comes back as "estoque.xlsx", while
    // text typed straight into the path field gets no such suffix.
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite); // the exports ask themselves

    setTabOrder(cxComboFormaExportar, caminho);
    cxComboFormaExportar->setFocus();
}

void TF_RelatorioExportar::FormShow() {
    TF_Consult_Form5::FormShow();
    // Puts the format back to Excel; the path field is left as it was.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick() {
    if (SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
        caminho->setText(SaveDialog1->selectedFiles().constFirst());
}

void TF_RelatorioExportar::B_LocalizaClick() {
    TF_Consult_Form5::B_LocalizaClick();
    // Trimming serves this test alone, so a path of blanks counts as missing; the export routines
    // receive the text untrimmed.
    if (caminho->text().trimmed().isEmpty()) {
        qelta::module::MessageService::show(
            {QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, "
                            "verifique!"),
             QStringLiteral("Information"), qelta::module::MessageIcon::Information,
             QMessageBox::Ok});
        caminho->setFocus();
        return;
    }
    // A typed format outside the list leaves no item selected and takes the PDF route.
    const bool planilha = cxComboFormaExportar->currentIndex() == 0 &&
                          cxComboFormaExportar->currentText() == cxComboFormaExportar->itemText(0);
    // The text is compared besides the index because typing in an editable combo can leave the
    // index at 0: index 0 with the text "Exc" gives false.
    if (planilha) {
        if (!Q_Registro)
            throw qelta::ComponentError(QStringLiteral("Não há dados para exportar"));
        relatorio_->exportar_excel2(*Q_Registro, caminho->text());
    } else {
        // Only the source of the chosen route is required, so a missing report does not stop a
        // spreadsheet save.
        if (!ppRelatorio)
            throw qelta::ComponentError(QStringLiteral("Não há relatório para exportar"));
        relatorio_->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    }
}
