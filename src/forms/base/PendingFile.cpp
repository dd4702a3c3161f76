// Temporary file beside the target, renamed over it when complete.
#include "forms/base/PendingFile.h"

#include "core/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelta::exporting {

// Reserves a hidden temporary file next to the target, then gives it the right mode and renames it
// over the target. The constructor creates the file, the caller fills it by its path, and commit()
// must follow once the writing is finished. Without a successful commit the destructor deletes the
// temporary file.
QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

QString folderOf(const QString& target) {
    return QFileInfo(target).absolutePath();
}

// The mode a file created now would get: what the umask leaves of rw for everyone.
mode_t newFileMode() {
    // The umask can be read only by setting it, so it is put back at once. A umask of 022 gives
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw Error(QStringLiteral("%1 \"%2\": %3")
                    .arg(what, QDir::toNativeSeparators(path), systemErrorText(error)));
}

} // namespace

PendingFile::PendingFile(const QString& target)
    : target_(target) {
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        throw Error(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(target));
    if (info.isDir())
        throw Error(QStringLiteral("\"%1\" é uma pasta, não um arquivo")
                        .arg(QDir::toNativeSeparators(target)));
    QByteArray pattern =
        QFile::encodeName(folderOf(target) + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    // mkstemp writes the chosen name into the pattern, so "report.pdf" becomes ".report.pdf." plus
    // six characters. Just the name is kept; the descriptor is closed.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        fail(QStringLiteral("Não foi possível criar um arquivo na pasta"), folderOf(target), errno);
    ::close(fd);
    temporary_ = QFile::decodeName(pattern);
}

PendingFile::~PendingFile() {
    if (!committed_)
        ::unlink(QFile::encodeName(temporary_).constData());
}

void PendingFile::commit() {
    replace(temporary_, target_);
    committed_ = true;
}

void PendingFile::replace(const QString& finished, const QString& target) {
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(target);
    struct stat existing {};
    // mkstemp creates files for the owner alone, so the mode is set before the rename and the
    // target never appears with the narrower one.
    const mode_t mode =
        ::stat(to.constData(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    if (::chmod(from.constData(), mode) != 0)
        fail(QStringLiteral("Não foi possível preparar o arquivo"), finished, errno);
    if (std::rename(from.constData(), to.constData()) != 0)
        fail(QStringLiteral("Não foi possível gravar o arquivo"), target, errno);
}

} // namespace qelta::exporting
