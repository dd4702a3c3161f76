// The filters' names and warnings in the three interface languages, and the record check of the
// code fields, asked of the same tables and key columns the window's leave logic describes the
// codes from. The key column itself is read back, so that a record with an empty description
// still counts as one.
#include "reports/EstoqueFiltros.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_Qelta.h"
#include "lang/LangDispatcher.h"

#include <array>

namespace estoque {

namespace {

using Textos = std::array<const char*, 3>; // Portuguese, Spanish, English

// One row per filter field. The text arrays and pointers left as {} or nullptr stay null, which
// marks a field whose value is only read as a number or a date.
struct DescricaoCampo {
    Campo campo;
    Textos nome;
    Textos semCadastro; // %1 is the code; only the fields whose codes name records
    // Null together with chave when the field's codes name no record, so codigoCadastrado may only
    // be asked about rows that have both.
    const char* tabela;
    const char* chave;
};

// Rows are found by their campo value, so their order is free, but each enumerator of Campo needs
// one.
const DescricaoCampo Campos[] = {
    {Campo::Empresa,
     {"Empresa", "Empresa", "Company"},
     {"Empresa %1 não encontrada", "Empresa %1 no encontrada", "Company %1 not found"},
     "QELTA_FIS.EMPRESA",
     "CODIGO_EMPRESA"},
    {Campo::Almoxarifado, {"Almoxarifado", "Almacén", "Warehouse"}, {}, nullptr, nullptr},
    {Campo::Linha,
     {"Linha de Produto", "Línea de Producto", "Product line"},
     {"Linha de Produto %1 não encontrada", "Línea de Producto %1 no encontrada",
      "Product line %1 not found"},
     "QELTA_VEN.LINHA",
     "CODIGO_LINHA"},
    {Campo::Camara,
     {"Câmara", "Cámara", "Chamber"},
     {"Câmara %1 não encontrada", "Cámara %1 no encontrada", "Chamber %1 not found"},
     "QELTA_MAT.CAMARA",
     "CODIGO_CAMARA"},
    {Campo::Contrato,
     {"Contrato", "Contrato", "Contract"},
     {"Contrato %1 não encontrado", "Contrato %1 no encontrado", "Contract %1 not found"},
     "QELTA_VEN.ORDEM_VENDA",
     "ID_ORDEM_VENDA"},
    {Campo::Conservacao,
     {"Tipo Conservação", "Tipo de Conservación", "Conservation type"},
     {"Tipo Conservação %1 não encontrado", "Tipo de Conservación %1 no encontrado",
      "Conservation type %1 not found"},
     "QELTA_VEN.TIPO_CONSERVACAO",
     "ID_TIPO_CONSERVACAO"},
    {Campo::Produto,
     {"Código Produto", "Código de Producto", "Product code"},
     {},
     nullptr,
     nullptr},
    {Campo::Mix, {"Mix de Produto", "Mix de Producto", "Product mix"}, {}, nullptr, nullptr},
    {Campo::DiasEstoqueInicial,
     {"Dias Estoque inicial", "Días de Stock inicial", "Initial stock days"},
     {},
     nullptr,
     nullptr},
    {Campo::DiasEstoqueFinal,
     {"Dias Estoque final", "Días de Stock final", "Final stock days"},
     {},
     nullptr,
     nullptr},
    {Campo::DataBase, {"Data Base", "Fecha Base", "Base date"}, {}, nullptr, nullptr},
    {Campo::DataProducaoInicial,
     {"Data Produção inicial", "Fecha de Producción inicial", "Initial production date"},
     {},
     nullptr,
     nullptr},
    {Campo::DataProducaoFinal,
     {"Data Produção final", "Fecha de Producción final", "Final production date"},
     {},
     nullptr,
     nullptr},
};

// The reference points into the static table and stays valid for the whole run.
const DescricaoCampo& descricao(Campo campo) {
    for (const DescricaoCampo& d : Campos)
        if (d.campo == campo)
            return d;
    // Reached only by a Campo without a row in Campos, which is undefined behaviour: add the row
    // together with the enumerator.
    Q_UNREACHABLE();
}

// Falls back to Portuguese when the text of the asked language is null. For an array left as {}
// that one is null too, and the result is an empty string.
QString emIdioma(const Textos& textos, int idioma) {
    const int i = qelta::lang::textIndex(idioma);
    return QString::fromUtf8(textos[size_t(i)] ? textos[size_t(i)] : textos[0]);
}

// In both warnings %1 is the field's name and %2 the text as the operator typed it.
const Textos NumeroInvalido = {"%1: \"%2\" não é um número válido.",
                               "%1: \"%2\" no es un número válido.",
                               "%1: \"%2\" is not a valid number."};
const Textos DataInvalida = {"%1: \"%2\" não é uma data válida.",
                             "%1: \"%2\" no es una fecha válida.",
                             "%1: \"%2\" is not a valid date."};

} // namespace

int idiomaAtivo() {
    // The data module pointer can be null, and then Portuguese is taken without touching the
    // dispatcher.
    const int idioma =
        DataModule_Library ? DataModule_Library->siLangDispatcher_Main.activeLanguage() : 1;
    // A number outside 1 to 3 becomes 1, so callers can pass the result on as a valid language.
    return idioma >= 1 && idioma <= 3 ? idioma : 1;
}

QString nomeCampo(Campo campo, int idioma) {
    return emIdioma(descricao(campo).nome, idioma);
}

// The codes that stand for no single record are answered first, without a query. The comparison is
// of exact text, which is why codes must come without leading zeros: "00" would be looked up as a
// record.
bool codigoCadastrado(Campo campo, const QString& codigo) {
    const DescricaoCampo& d = descricao(campo);
    Q_ASSERT(d.tabela);
    if (codigo == u"0")
        return true;
    // In the other fields "-1" has no special meaning and goes to the lookup like an ordinary
    // code.
    if (codigo == u"-1" && (campo == Campo::Camara || campo == Campo::Contrato))
        return true;
    const QString chave = QString::fromLatin1(d.chave);
    // A null answer is read as no such record. The code travels as a string whatever the field.
    return !BuscaValor(QString::fromLatin1(d.tabela), chave, chave, QString(),
                       qelta::Variant::string(codigo))
                .isNull();
}

// Meant for the fields with a semCadastro text; the others have no sentence to put the code in.
QString textoSemCadastro(Campo campo, const QString& codigo, int idioma) {
    return emIdioma(descricao(campo).semCadastro, idioma).arg(codigo);
}

// Name and text go in through a single arg call, so a typed "%1" is shown as it is and not taken
// for a place to fill.
QString textoNumeroInvalido(Campo campo, const QString& texto, int idioma) {
    return emIdioma(NumeroInvalido, idioma).arg(nomeCampo(campo, idioma), texto);
}

QString textoDataInvalida(Campo campo, const QString& texto, int idioma) {
    return emIdioma(DataInvalida, idioma).arg(nomeCampo(campo, idioma), texto);
}

} // namespace estoque
