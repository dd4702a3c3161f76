// Fuzz target: the tag switcher of query texts (AtivaTagsSQL). The first line holds the tags,
// separated by commas, the next byte switches them on (odd) or off (even), the rest is the text.
// A text whose markers never run out would keep the switcher busy for ever: libFuzzer reports it
// as a timeout.
#include "FuzzInput.h"

#include "data/U_Qelta.h"
#include "db/Query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const QStringList tags = input.line().split(u',');
    const bool on = input.byte() & 1;
    qelta::db::Query query(QStringLiteral("Fuzz"));
    query.setText(input.rest());
    AtivaTagsSQL(query, tags, on);
    return 0;
}
