// The desktop programs an export reaches: the office suite's spreadsheet program (LibreOffice,
// found as "soffice" or "libreoffice" on the PATH) and the desktop's default application for a
// file. Tests replace the program location and the two ways of starting something, so that no
// real program opens on a test machine and a missing program can be simulated.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace qelta::exporting {

// The LibreOffice program to run, or empty when none is installed.
QString officeProgram();
// Overrides the search (tests); an empty text means "none installed"; resetOfficeProgram()
// goes back to searching the PATH.
void setOfficeProgram(const QString& program);
void resetOfficeProgram();

using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
using UrlOpener = std::function<bool(const QUrl& url)>;

// Starts a program that outlives the call; false when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments);
// Opens a file with the desktop's default application for it; false when none could.
bool openWithDesktop(const QUrl& url);
// Replace the two above (tests); empty functions restore the real ones.
void setProgramStarter(ProgramStarter starter);
void setUrlOpener(UrlOpener opener);

} // namespace qelta::exporting
