// Fuzz target: the report engine's display formats, the text a data field or a sum prints for a
// value: the first byte picks the value's kind (every numeric kind, a date-time, a text, null),
// the next eight its number, the next byte blank-when-zero, the rest the display format. Formats
// and values run under the module's Brazilian settings and under settings with the separators
// swapped. A null, and a zero with blank-when-zero, must print nothing.
#include "FuzzInput.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "report/Items.h"

#include <cstdlib>
#include <cstring>

using namespace qelta;

namespace {

// Whole numbers take the number's bits, cut to their width; conversions of a double to a type
// too narrow for it would be undefined.
Variant valueOf(uint8_t kind, double number, const QString& format) {
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    switch (kind % 16) {
    case 0: return Variant::null();
    case 1: return Variant();
    case 2: return Variant::shortInt(qint8(bits));
    case 3: return Variant::smallInt(qint16(bits));
    case 4: return Variant::integer(qint32(bits));
    case 5: return Variant::int64(qint64(bits));
    case 6: return Variant::byte(quint8(bits));
    case 7: return Variant::word(quint16(bits));
    case 8: return Variant::longWord(quint32(bits));
    case 9: return Variant::uint64(bits);
    case 10: return Variant::single(float(number));
    case 11: return Variant::currency(number);
    case 12: return Variant::date(number);
    case 13: return Variant::string(format);
    case 14: return Variant::boolean(number != 0);
    default: return Variant::real(number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t kind = input.byte();
    const double number = input.number();
    report::ValueFormat format;
    format.blankWhenZero = input.byte() & 1;
    format.displayFormat = input.rest();
    const Variant value = valueOf(kind, number, format.displayFormat);

    FormatSettings& settings = formatSettings();
    static const FormatSettings brazilian =
        FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    FormatSettings swapped = brazilian;
    std::swap(swapped.decimalSeparator, swapped.thousandSeparator);
    for (const FormatSettings& each : {brazilian, swapped}) {
        settings = each;
        try {
            const QString text = format.text(value);
            if (value.isEmptyOrNull() ||
                (format.blankWhenZero && value.isNumeric() && value.toDouble() == 0))
                if (!text.isEmpty())
                    std::abort();
        } catch (const Error&) {
            // A conversion the value has no form for (a date-time beyond the calendar).
        }
    }
    settings = brazilian;
    return 0;
}
