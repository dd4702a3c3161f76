// One row a language, in the order of the bar's texts.
#include "forms/base/PreviewFindTexts.h"

#include <algorithm>

namespace {

// The rows of Idiomas fill these members by position, and every member has the same pointer type,
// so two swapped strings still compile and show the wrong text. A new member needs a string at the
// same place in all three rows and a line of its own in previewFindTexts().
struct Textos {
    const char* label;
    const char* fieldHint;
    const char* matchCase;
    const char* matchCaseHint;
    const char* previous;
    const char* next;
    const char* close;
    const char* position;
    const char* more;
    const char* moreHint;
    const char* searching;
    const char* none;
    const char* wrappedToStart;
    const char* wrappedToEnd;
};

// The rows stand in the order of the language index: 0 Portuguese, 1 Spanish, 2 English. Adjacent
// literals join into one, so a comma dropped between two texts would merge them and move every
// later text of that row up a member.
const Textos Idiomas[3] = {
    {"Localizar:", "Texto a localizar nas páginas: código, produto, fornecedor, documento...",
     "Diferenciar maiúsculas e minúsculas",
     "Marcado, o texto deve estar como impresso, com maiúsculas e acentos; desmarcado, \"acem\" "
     "localiza \"ACÉM\"",
     "Ocorrência anterior (Shift+Enter)", "Próxima ocorrência (Enter)", "Fechar a barra (Esc)",
     "%1 de %2", "+",
     "O relatório ainda está sendo gerado: mais ocorrências podem vir nas próximas páginas",
     "Procurando...", "Nenhuma ocorrência", "Fim do relatório, continuando do início",
     "Início do relatório, continuando do fim"},
    {"Buscar:", "Texto a buscar en las páginas: código, producto, proveedor, documento...",
     "Coincidir mayúsculas y minúsculas",
     "Marcado, el texto debe estar como impreso, con mayúsculas y acentos; desmarcado, \"acem\" "
     "encuentra \"ACÉM\"",
     "Coincidencia anterior (Shift+Enter)", "Coincidencia siguiente (Enter)",
     "Cerrar la barra (Esc)", "%1 de %2", "+",
     "El informe aún se está generando: pueden venir más coincidencias en las próximas páginas",
     "Buscando...", "Ninguna coincidencia", "Fin del informe, se continúa desde el principio",
     "Principio del informe, se continúa desde el final"},
    {"Find:", "Text to find on the pages: code, product, supplier, document...", "Match case",
     "Checked, the text must be typed as printed, capitals and accents alike; unchecked, \"acem\" "
     "finds \"ACÉM\"",
     "Previous match (Shift+Enter)", "Next match (Enter)", "Close the bar (Esc)", "%1 of %2",
     "+", "The report is still being laid out: more matches may come on the next pages",
     "Searching...", "No matches", "Reached the end of the report, continued from the start",
     "Reached the start of the report, continued from the end"},
};

} // namespace

qelta::report::FindBarTexts previewFindTexts(int index)
{
    // An index outside the table falls back to the nearest row: -1 gives Portuguese, 7 gives
    // English.
    const Textos& t = Idiomas[std::clamp(index, 0, 2)];
    // The literals hold accented letters in UTF-8, where É takes two bytes; read as Latin-1 it
    // would show as two characters.
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    qelta::report::FindBarTexts texts;
    texts.label = u(t.label);
    texts.fieldHint = u(t.fieldHint);
    texts.matchCase = u(t.matchCase);
    texts.matchCaseHint = u(t.matchCaseHint);
    texts.previous = u(t.previous);
    texts.next = u(t.next);
    texts.close = u(t.close);
    // Handed over with its %1 and %2 markers still in it, so a translation has to keep both.
    texts.position = u(t.position);
    texts.more = u(t.more);
    texts.moreHint = u(t.moreHint);
    texts.searching = u(t.searching);
    texts.none = u(t.none);
    texts.wrappedToStart = u(t.wrappedToStart);
    texts.wrappedToEnd = u(t.wrappedToEnd);
    return texts;
}
