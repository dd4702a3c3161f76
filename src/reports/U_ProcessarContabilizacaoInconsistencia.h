// TF_ProcessarContabilizacaoInconsistencia: the list of accounting inconsistencies the database
// recorded for the session when an operation failed to post to accounting. The error window
// opens it after having them recorded and clears them once it closes; the window only reads them.
// A grid shows the rows with a footer count, and "&Imprime" prints the list (company and period
// heading, the whole description wrapped) through the system print dialog.
#pragma once

#include "db/Query.h"
#include "forms/base/C_Form5.h"
#include "report/Pipeline.h"
#include "report/Report.h"

class QFrame;
class QToolButton;

namespace qelta::controls {
class GridTableView;
}
namespace qelta::report {
class Label;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens the inconsistency query and fills the heading texts: database errors propagate.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    QFrame* ToolButton1;
    QToolButton* B_Imprime;
    // The grid and its one table view are one widget here; its query model is the data source
    // DS_Inconsistencia over Q_Inconsistencia.
    qelta::controls::GridTableView* cxGrid1;
    qelta::controls::GridTableView* cxGrid1DBTableView1;
    qelta::db::Query Q_Inconsistencia;
    qelta::report::Report Relatorio;
    qelta::report::QueryPipeline Q_Relatorio;
    qelta::report::Label* pplbEmpresa;
    qelta::report::Label* pplbPeriodo;

    void B_ImprimeClick();
    void RelatorioBeforePrint();

protected:
    void FormCreate();

private:
    void buildGrid();
    void buildReport();
    void buildReportHeader();
    void buildReportDetail();
    void buildReportFooter();
};

// The list most recently created through it (the form's module-wide reference).
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
