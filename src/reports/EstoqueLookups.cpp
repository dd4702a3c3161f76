// Calls of the shared lookup dialogs with the arguments every EST026 lookup uses: result column 1,
// search column 2, no order column.
#include "reports/EstoqueLookups.h"

#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"
#include "forms/lookup/C_PesquisaMultiplaSelecao5.h"
#include "module/Application.h"

namespace estoque {

qelta::Variant pesquisaGlobal(const QString& sql, int defaultOperator) {
    return F_PesquisaGlobal5->Open(sql, 1, 2, defaultOperator, pgWordSearch, QString());
}

std::optional<QStringList> pesquisaRelatorio(const QString& sql) {
    F_PesquisaGlobal5Report->parametrosPesquisa.Sql = sql;
    const std::unique_ptr<QStringList> row = F_PesquisaGlobal5Report->Open();
    if (!row)
        return std::nullopt;
    return *row;
}

QStringList pesquisaMultipla(const QString& sql) {
    // One dialog per use, released (deferred) also when the lookup fails.
    auto* dialog = new TF_PesquisaMultiplaSelecao5(nullptr);
    struct Release {
        TF_PesquisaMultiplaSelecao5* dialog;
        ~Release() { qelta::module::Application::release(dialog); }
    } release{dialog};
    const std::unique_ptr<QStringList> chosen =
        dialog->Open(sql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
    return chosen ? *chosen : QStringList();
}

} // namespace estoque
