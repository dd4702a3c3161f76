// TF_RelatorioExportar: the export window. The user picks a format ("Excel" or "PDF") and a file
// path, typed or chosen in a save dialog, and presses "&Salvar"; the window hands the work to the
// export routines of a hidden report form it keeps for its lifetime, so repeated spreadsheet saves
// from one window add sheets to the same workbook component. The PDF route always appends ".pdf"
// to the path; the spreadsheet route writes exactly the path given. The window stays open after
// saving, for another format or path.
#pragma once

#include "forms/base/C_Consult_Form5.h"

#include <QPointer>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class TF_Print_Form5;

namespace qelta::db {
class Query;
}
namespace qelta::report {
class Report;
}

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    // Components, named as the window's definition names them.
    QLabel* Label1;
    QComboBox* cxComboFormaExportar;
    QLabel* Label11;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QFileDialog* SaveDialog1;

    // Set by the opener before the window is shown.
    qelta::db::Query* Q_Registro = nullptr;
    qelta::report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    // Handlers.
    void FormShow() override;
    void b_arquivoClick();
    void B_LocalizaClick() override;

    // The hidden report form both routes run on, kept for the window's lifetime.
    TF_Print_Form5* relatorio() const { return relatorio_; }

private:
    void buildControls();

    QPointer<TF_Print_Form5> relatorio_;
};

// The most recent export window created through it.
extern TF_RelatorioExportar* F_RelatorioExportar;
