// Fuzz target: the date and number parsers of the format settings, and date formatting, under a
// short date format taken from the input: the first line is the format, the second the text to
// read, the rest a value to format.
#include "FuzzInput.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    qelta::FormatSettings settings =
        qelta::FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    settings.shortDateFormat = input.line();
    const QString text = input.line();
    const double value = input.number();
    qelta::DateTime when = 0;
    double number = 0;
    qint64 whole = 0;
    qelta::tryStrToDateTime(text, when, settings);
    qelta::tryStrToFloat(text, number, settings);
    qelta::tryStrToInt64(text, whole);
    try {
        qelta::strToDateTime(text, settings);
    } catch (const qelta::Error&) {
    }
    try {
        qelta::formatDateTime(settings.shortDateFormat, value, settings);
        qelta::dateTimeToStr(value, settings);
    } catch (const qelta::Error&) {
    }
    return 0;
}
