// Output files complete or absent: an exclusive temporary file in the target's folder, checked,
// synced and renamed over the target in one step. Every system call works relative to the folder
// opened once, so a folder renamed or replaced meanwhile cannot redirect the writing.
#include "core/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelta {

namespace {

constexpr int NameMax = 255; // bytes of one name in a folder (NAME_MAX on Linux)

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file whose writes are whole or failed. A write too big for Qt's buffer goes to the system at
// once, and when the disk fills part-way Qt hands back the shorter count with no error and no
// reason; writing the rest at once fails and gives both, so every writer sees a failed write
// told in the system's words rather than a file cut short.
class WholeWritesFile : public QFile {
protected:
    qint64 writeData(const char* data, qint64 size) override {
        for (qint64 done = 0; done < size;) {
            const qint64 written = QFile::writeData(data + done, size - done);
            if (written <= 0)
                return -1;
            done += written;
        }
        return size;
    }
};

// The mode a file created now would get: what the umask leaves of read and write for everyone.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// ".NAME.RANDOM" in at most NameMax bytes: a long NAME is shortened (at a character's start),
// never refused, so any name the folder takes can be written.
QByteArray temporaryName(const QByteArray& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(12, '\0');
    for (char& c : random)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    const qsizetype room = NameMax - 2 - random.size();
    qsizetype cut = std::min(name.size(), room);
    while (cut > 0 && cut < name.size() && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return '.' + name.left(cut) + '.' + random;
}

bool procFdAvailable() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

QByteArray procPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Gives `make` fresh names until one is free: creating and linking both refuse an existing name.
template <class Make> int withFreshName(const QByteArray& name, QByteArray& chosen, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        chosen = temporaryName(name);
        const int result = make(chosen);
        if (result >= 0 || errno != EEXIST)
            return result;
    }
    return -1;
}

} // namespace

OutputFileError::OutputFileError(QString step, QString target, int systemError)
    : OutputFileError(std::move(step), std::move(target), systemText(systemError), systemError) {}

OutputFileError::OutputFileError(QString step, QString target, const QString& reason,
                                 int systemError)
    : Error(QStringLiteral("%1: %2 in the folder %3: %4")
                .arg(QDir::toNativeSeparators(target), step,
                     QDir::toNativeSeparators(QFileInfo(target).absolutePath()), reason))
    , target_(std::move(target))
    , systemError_(systemError) {}

QString OutputFileError::folder() const {
    return QFileInfo(target_).absolutePath();
}

struct OutputFile::State {
    explicit State(const QString& path); // opens the target's folder
    ~State();                            // removes an uncommitted temporary file
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    QString target;
    QByteArray name;  // the target's name in its folder
    int folder = -1;  // the target's folder, open
    int fd = -1;      // the temporary file
    QByteArray temporary; // its name in the folder; empty while it has none (O_TMPFILE)
    WholeWritesFile file;
    QString writeFailure; // the system's reason once a write failed

    [[noreturn]] void fail(const char* step, int error) const {
        throw OutputFileError(QString::fromLatin1(step), target, error);
    }
    void openFolder(const QString& path);
    // An older file's permissions go to its replacement; a new file gets the usual ones.
    mode_t targetMode() const {
        struct stat existing {};
        if (::fstatat(folder, name.constData(), &existing, 0) == 0 && S_ISREG(existing.st_mode))
            return existing.st_mode & 0777;
        return newFileMode();
    }
    void createTemporary();
    void checkWrites();
    void prepare();
    void discard();
};

void OutputFile::State::openFolder(const QString& path) {
    folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        fail("cannot open the folder", errno);
    struct stat existing {};
    if (::fstatat(folder, name.constData(), &existing, 0) == 0 && S_ISDIR(existing.st_mode)) {
        ::close(std::exchange(folder, -1)); // the constructor fails: no destructor closes it
        throw Error(QStringLiteral("%1 is a folder, not a file")
                        .arg(QDir::toNativeSeparators(target)));
    }
}

void OutputFile::State::createTemporary() {
    if (procFdAvailable()) {
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // Only a file system without unnamed files (or an old kernel) falls back to a name.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            fail("cannot create a file", errno);
    }
    if (fd < 0) {
        fd = withFreshName(name, temporary, [&](const QByteArray& n) {
            return ::openat(folder, n.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0) {
            temporary.clear();
            fail("cannot create a file", errno);
        }
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail("cannot open the new file", EBADF);
}

void OutputFile::State::checkWrites() {
    if (writeFailure.isEmpty() && file.flush() && file.error() == QFileDevice::NoError)
        return;
    if (writeFailure.isEmpty()) {
        // QFile tells a short write (the disk filled up part-way) without the system's reason;
        // writing what is left once more fails at once and gives it. The failure stays a
        // failure whatever that attempt does: bytes of earlier writes may be lost.
        writeFailure = file.errorString();
        file.unsetError();
        if (!file.flush())
            writeFailure = file.errorString();
    }
    throw OutputFileError(QStringLiteral("cannot write"), target, writeFailure);
}

// Everything short of the rename: the writes checked, the data on disk, the target's
// permissions, a name in the folder, the descriptor closed.
void OutputFile::State::prepare() {
    checkWrites();
    file.close();
    if (::fsync(fd) != 0)
        fail("cannot write", errno);
    if (::fchmod(fd, targetMode()) != 0)
        fail("cannot set the permissions of the new file", errno);
    if (temporary.isEmpty()) {
        const QByteArray self = procPath(fd);
        if (withFreshName(name, temporary, [&](const QByteArray& n) {
                return ::linkat(AT_FDCWD, self.constData(), folder, n.constData(),
                                AT_SYMLINK_FOLLOW);
            }) < 0) {
            temporary.clear();
            fail("cannot name the new file", errno);
        }
    }
    const int descriptor = std::exchange(fd, -1);
    if (::close(descriptor) != 0)
        fail("cannot write", errno);
}

void OutputFile::State::discard() {
    if (file.isOpen())
        file.close();
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
    if (!temporary.isEmpty())
        ::unlinkat(folder, temporary.constData(), 0);
    temporary.clear();
}

OutputFile::State::State(const QString& path)
    : target(path) {
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        throw Error(QStringLiteral("%1 names no file").arg(QDir::toNativeSeparators(target)));
    name = QFile::encodeName(info.fileName());
    openFolder(info.absolutePath());
}

OutputFile::State::~State() {
    discard();
    if (folder >= 0)
        ::close(folder);
}

OutputFile::OutputFile(const QString& target)
    : d(std::make_unique<State>(target)) {
    d->createTemporary();
}

OutputFile::~OutputFile() = default;

const QString& OutputFile::target() const {
    return d->target;
}

QFile& OutputFile::device() {
    return d->file;
}

QString OutputFile::pathForWriting() const {
    if (d->temporary.isEmpty())
        return QFile::decodeName(procPath(d->fd));
    return QFile::decodeName(QFile::encodeName(QFileInfo(d->target).absolutePath()) + '/' +
                             d->temporary);
}

void OutputFile::checkWrites() {
    d->checkWrites();
}

void OutputFile::commit() {
    commitAll({this});
}

namespace {

// The older file of a target kept under a second name while a group is committed, so that a
// later rename that fails can put it back.
struct Replaced {
    int folder;
    QByteArray name;
    QByteArray backup; // empty: there was no older file (or it could not be kept)

    void keepOlder() {
        struct stat existing {};
        if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (withFreshName(name, backup, [&](const QByteArray& n) {
                return ::linkat(folder, name.constData(), folder, n.constData(), 0);
            }) < 0)
            backup.clear();
    }
    void restore() const {
        if (backup.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        else
            ::renameat(folder, backup.constData(), folder, name.constData());
    }
    void forget() const {
        if (!backup.isEmpty())
            ::unlinkat(folder, backup.constData(), 0);
    }
};

} // namespace

void OutputFile::commitAll(const std::vector<OutputFile*>& outputs) {
    for (OutputFile* output : outputs)
        output->d->prepare();
    std::vector<Replaced> done;
    for (OutputFile* output : outputs) {
        State& s = *output->d;
        Replaced replaced{s.folder, s.name, {}};
        if (outputs.size() > 1)
            replaced.keepOlder();
        if (::renameat(s.folder, s.temporary.constData(), s.folder, s.name.constData()) != 0) {
            const int error = errno;
            replaced.forget();
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                it->restore();
            s.fail("cannot replace the file", error);
        }
        s.temporary.clear(); // it is the target now
        done.push_back(replaced);
    }
    for (const Replaced& replaced : done)
        replaced.forget();
    for (OutputFile* output : outputs)
        if (::fsync(output->d->folder) != 0 && errno != EINVAL)
            output->d->fail("cannot record the new file", errno);
}

void OutputFile::replace(const QString& finished, const QString& target) {
    const State s(target);
    const QByteArray from = QFile::encodeName(finished);
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        s.fail("cannot read the new file", errno);
    const bool synced = ::fsync(fd) == 0 && ::fchmod(fd, s.targetMode()) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        s.fail("cannot write", error);
    if (::renameat(AT_FDCWD, from.constData(), s.folder, s.name.constData()) != 0)
        s.fail("cannot replace the file", errno);
    if (::fsync(s.folder) != 0 && errno != EINVAL)
        s.fail("cannot record the new file", errno);
}

QString OutputFile::identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return QStringLiteral("file %1:%2").arg(st.st_dev).arg(st.st_ino);
    const QFileInfo info(path);
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &st) != 0)
        return {};
    return QStringLiteral("name %1:%2/%3").arg(st.st_dev).arg(st.st_ino).arg(info.fileName());
}

} // namespace qelta
