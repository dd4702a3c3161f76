// Fuzz target: FormatFloat with any format and any value (NaN, infinities and huge values
// included), with Brazilian separators as the module runs.
#include "FuzzInput.h"

#include "core/FormatFloat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qelta::FormatSettings settings =
        qelta::FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    fuzz::Input input(data, size);
    const double value = input.number();
    qelta::formatFloat(input.rest(), value, settings);
    return 0;
}
