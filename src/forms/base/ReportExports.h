// ReportExports: the export services of the report form, kept apart from the window so the
// window stays about its tool bar and guard. Three exports write a dataset or a report to a
// file the caller names:
// - exportar_excel2 writes an Office Open XML workbook itself (sheet "Relatório", one cell type
//   per field type) through the form's spreadsheet-file component XLS, which keeps its sheets
//   between calls, and offers to open the result;
// - exportar_excel drives a spreadsheet program cell by cell, typing each value by what its text
//   reads as under the user's locale and widening columns to fit;
// - exportar_pdf prints a report into a PDF file.
// Every file is written beside its target and renamed over it when complete. A text longer than
// a cell holds is cut to it on both spreadsheet routes, and one box after the export names the
// cells cut (sheet, cell, length before the cut). Boxes go through the module's MessageService.
#pragma once

#include "forms/base/XlsWorkbook.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qelta::db {
class Query;
}
namespace qelta::report {
class Report;
}

namespace qelta::exporting {

class ReportExports {
public:
    // `form` shows the wait cursor while a spreadsheet is filled.
    explicit ReportExports(QWidget* form = nullptr)
        : form_(form) {}

    void exportar_excel(db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(db::Query& Q_Registro, const QString& caminho);
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);

    // Opens a file in the spreadsheet program, else in the desktop's default application for
    // it, else warns.
    void abrir_planilha(const QString& arquivo);
    // The two ways of opening; each throws qelta::Error when its program cannot start.
    void abrir_excel(const QString& arquivo);
    void abrir_openoffice(const QString& arquivo);

    // The spreadsheet-file component; its sheets accumulate over calls of exportar_excel2.
    XlsWorkbook XLS;

private:
    QPointer<QWidget> form_;
};

// A window shows the wait cursor while it fills a sheet, and the normal one again however the
// filling ends.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* form)
        : form_(form) {
        if (form_)
            form_->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (form_)
            form_->unsetCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QPointer<QWidget> form_;
};

// The overwrite question for an existing file: true when the export may go on.
bool confirmaSobrescrever(const QString& caminho);

} // namespace qelta::exporting
