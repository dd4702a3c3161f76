// Calls of the shared lookup dialogs with the arguments every EST026 lookup uses: result column 1,
// search column 2, no order column.
#include "reports/EstoqueLookups.h"

#include "core/Errors.h"

#if __has_include("forms/lookup/C_PesquisaGlobal5.h")
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"
#include "forms/lookup/C_PesquisaMultiplaSelecao5.h"
#include "module/Application.h"
#define ESTOQUE_HAS_LOOKUPS 1
#endif

namespace estoque {

#ifdef ESTOQUE_HAS_LOOKUPS
qelta::Variant pesquisaGlobal(const QString& sql, int defaultOperator) {
    return F_PesquisaGlobal5->Open(sql, 1, 2, defaultOperator, pgWordSearch, QString());
}

std::optional<QStringList> pesquisaRelatorio(const QString& sql) {
    F_PesquisaGlobal5Report->parametrosPesquisa.Sql = sql;
    const std::unique_ptr<QStringList> list = F_PesquisaGlobal5Report->Open();
    if (!list)
        return std::nullopt;
    return *list;
}

// A dialog for this one use, released (deferred) also when an error passes.
QStringList pesquisaMultipla(const QString& sql) {
    auto* dialog = new TF_PesquisaMultiplaSelecao5();
    QStringList codes;
    try {
        const std::unique_ptr<QStringList> list =
            dialog->Open(sql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
        if (list)
            codes = *list;
    } catch (...) {
        qelta::module::Application::release(dialog);
        throw;
    }
    qelta::module::Application::release(dialog);
    return codes;
}
#else
namespace {
[[noreturn]] void semPesquisa() {
    throw qelta::Error(QStringLiteral("Pesquisa indisponível neste módulo."));
}
} // namespace

qelta::Variant pesquisaGlobal(const QString&, int) {
    semPesquisa();
}

std::optional<QStringList> pesquisaRelatorio(const QString&) {
    semPesquisa();
}

QStringList pesquisaMultipla(const QString&) {
    semPesquisa();
}
#endif

} // namespace estoque
