// Locating and starting the desktop's office programs.
#include "forms/base/OfficeProgram.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

namespace qelta::exporting {

namespace {

// Finds the office program and starts programs or opens files, each through a replaceable setting.
// The three settings live in function-local statics that the setters change for the whole process,
// so a replacement stays in force until it is reset. Each public call looks at its setting first
// and falls back to the PATH search or to Qt.
std::optional<QString>& overriddenProgram() {
    static std::optional<QString> program;
    return program;
}

ProgramStarter& starter() {
    static ProgramStarter current;
    return current;
}

UrlOpener& opener() {
    static UrlOpener current;
    return current;
}

} // namespace

QString officeProgram() {
    // An override holding an empty text still counts as set, so the search is skipped and the
    // caller sees no program. Otherwise "soffice" wins when both names exist.
    if (overriddenProgram())
        return *overriddenProgram();
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void setOfficeProgram(const QString& program) {
    overriddenProgram() = program;
}

void resetOfficeProgram() {
    overriddenProgram().reset();
}

bool startDetached(const QString& program, const QStringList& arguments) {
    if (starter())
        return starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool openWithDesktop(const QUrl& url) {
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setProgramStarter(ProgramStarter s) {
    starter() = std::move(s);
}

void setUrlOpener(UrlOpener o) {
    opener() = std::move(o);
}

} // namespace qelta::exporting
