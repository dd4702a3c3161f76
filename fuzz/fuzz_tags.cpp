// Fuzz target: the tag switcher of query texts (AtivaTagsSQL), used as the report window uses it:
// every tag switched one way, then some switched back. The first line holds the tags, separated
// by commas; the next byte's lowest bit says whether the first switch turns them on (odd) or off
// (even), and its other bits pick which of the first seven tags are switched back; the rest is
// the text. A text whose markers never run out would keep the switcher busy for ever: libFuzzer
// reports it as a timeout. The seeds are the module's own stock query with its tags, nested and
// broken tags; fuzz/dict/tags.dict gives the markers, which the fuzzer cannot see being compared
// inside Qt's text search.
#include "FuzzInput.h"

#include "data/U_Qelta.h"
#include "db/Query.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const QStringList tags = input.line().split(u',');
    const uint8_t switches = input.byte();
    const bool on = switches & 1;
    qelta::db::Query query(QStringLiteral("Fuzz"));
    query.setText(input.rest());
    const qsizetype before = query.text().size();
    AtivaTagsSQL(query, tags, on);
    // Each fragment is switched once: switching off at most doubles it (its colons), switching
    // on lengthens markers of at least five characters by two.
    if (query.text().size() > 2 * before)
        std::abort();
    QStringList back;
    for (qsizetype k = 0; k < tags.size() && k < 7; ++k)
        if (switches & (2 << k))
            back << tags.at(k);
    AtivaTagsSQL(query, back, !on);
    return 0;
}
