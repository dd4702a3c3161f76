// Number display formats in the framework's FormatFloat notation, as report fields and grid
// footers use them: "#,0.000;-#,0.000", "#,0;-#,0", "Total:,0".
//
// A format has up to three sections separated by ";": positive, negative and zero. "0" is a digit
// that always prints, "#" a digit that prints only when significant, the first "." places the
// decimal separator, a "," anywhere among the integer digits turns on thousands separators, text
// in double or single quotes prints literally and any other character prints as itself. A negative
// value formatted with the positive section (no negative section, or an empty one) gets a leading
// minus sign; a value that rounds to zero uses the zero section when there is one. The separators
// printed are those of the given settings. An empty format gives the general number text.
#pragma once

#include "core/FormatSettings.h"

#include <QString>

namespace qelta {

QString formatFloat(const QString& format, double value,
                    const FormatSettings& fs = formatSettings());

} // namespace qelta
