// What the EST026 filters tell an operator about their values: the name of each field in the
// interface language, whether a code names a record of the plant, and the texts of the warnings
// about a code with no record, a number or a date that cannot be read. The report window and the
// est026 command both check the codes here, so both refuse the same codes.
#pragma once

#include <QString>

namespace estoque {

// The filter fields whose values are read as numbers, codes or dates.
enum class Campo {
    Empresa,
    Almoxarifado,
    Linha,
    Camara,
    Contrato,
    Conservacao,
    Produto,
    Mix,
    DiasEstoqueInicial,
    DiasEstoqueFinal,
    DataBase,
    DataProducaoInicial,
    DataProducaoFinal,
};

// The interface language the module runs in (1 Portuguese, 2 Spanish, 3 English); Portuguese when
// the data module is not there or the number is none of these.
int idiomaAtivo();

// The field's name as the operator knows it, in `idioma`.
QString nomeCampo(Campo campo, int idioma);

// Whether the code of the company, line, chamber, contract or conservation-type field names a
// record. The code that stands for every record ("0") and, in the chamber and contract fields, the
// one for none ("-1") need none. Numeric codes are given in decimal without leading zeros.
bool codigoCadastrado(Campo campo, const QString& codigo);

// "Linha de Produto 99 não encontrada", and the like for the other fields with records.
QString textoSemCadastro(Campo campo, const QString& codigo, int idioma);
// The field's text is no number.
QString textoNumeroInvalido(Campo campo, const QString& texto, int idioma);
// The field's text is no date of the calendar.
QString textoDataInvalida(Campo campo, const QString& texto, int idioma);

} // namespace estoque
