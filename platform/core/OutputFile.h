// OutputFile: a file the user asked for, written so that it is either complete or not there.
//
// The content goes to a temporary file in the target's folder, created exclusively (a file
// without a name where the file system allows it, O_TMPFILE, else a new name nobody can guess,
// O_CREAT|O_EXCL|O_NOFOLLOW), so a link planted in a shared folder is never followed and a run
// killed half-way leaves nothing behind. commit() checks every write, syncs the file, moves it
// over the target in one rename and syncs the folder: the target is at every moment either the
// older file or the new one. Until then the target is never touched; a failure removes the
// temporary file and leaves the older file as it was.
//
// Only the fallback with a name can outlive a process killed outright (SIGKILL): its ".NAME.RANDOM"
// file stays in the folder. It is not removed by a later OutputFile, which cannot tell it from the
// file of a run still writing.
//
// Several outputs of one run are committed together (commitAll): all of them replace their
// targets, or none does.
#pragma once

#include "core/Errors.h"

#include <QString>
#include <memory>
#include <vector>

class QFile;

namespace qelta {

// A step of an output that failed, with the file the user named, its folder and the system's
// reason (errno). The message says all three.
class OutputFileError : public Error {
public:
    OutputFileError(QString step, QString target, int systemError);
    OutputFileError(QString step, QString target, const QString& reason, int systemError = 0);
    const QString& target() const { return target_; }
    QString folder() const;
    int systemError() const { return systemError_; }

private:
    QString target_;
    int systemError_;
};

class OutputFile {
public:
    // Creates the temporary file beside `target`; throws OutputFileError when the folder cannot
    // take it (missing, read-only, full) and Error when the target is a folder or has no name.
    explicit OutputFile(const QString& target);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& target() const;
    // The temporary file, open for writing. Write errors stay recorded in it; commit() reads them.
    QFile& device();
    // A name under which a library that opens files by name writes the temporary file itself
    // (the process's own descriptor, /proc/self/fd/N): it reaches this file whatever happens to
    // the folder meanwhile.
    QString pathForWriting() const;

    // Throws OutputFileError, naming the target, its folder and the system's reason, when a
    // write into device() failed.
    void checkWrites();
    // Runs `write` on device() and gives back what it returns. A writer that stops with an Error
    // because the device refused a write (a full disk) is told as this file's failure, with the
    // system's reason, rather than in the writer's own words.
    template <class Write> auto writeWith(Write&& write) {
        try {
            return write(device());
        } catch (const Error&) {
            checkWrites();
            throw;
        }
    }

    // Checks the writes, syncs and replaces the target. Throws OutputFileError; the target is
    // then as it was.
    void commit();
    static void commitAll(const std::vector<OutputFile*>& outputs);

    // Moves `finished`, a complete file another program wrote in the target's folder, over the
    // target in the same way (synced, one rename, the folder synced).
    static void replace(const QString& finished, const QString& target);

    // What a path resolves to, for telling whether two names reach one file: the existing
    // file's device and inode, else its folder's device and inode and the name. Empty when the
    // folder does not exist.
    static QString identity(const QString& path);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace qelta
