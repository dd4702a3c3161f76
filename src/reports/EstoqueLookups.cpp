// Calls of the shared lookup dialogs with the arguments every EST026 lookup uses: result column 1,
// search column 2, no order column.
#include "reports/EstoqueLookups.h"

#include "core/Errors.h"

#if __has_include("forms/lookup/C_PesquisaGlobal5.h")
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"
#include "forms/lookup/C_PesquisaMultiplaSelecao5.h"
#define ESTOQUE_HAS_LOOKUPS 1
#endif

namespace estoque {

#ifdef ESTOQUE_HAS_LOOKUPS
qelta::Variant pesquisaGlobal(const QString& sql, int defaultOperator) {
    return F_PesquisaGlobal5->Open(sql, 1, 2, defaultOperator, pgWordSearch, QString());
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
