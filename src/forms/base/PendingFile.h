// PendingFile: a file written under a temporary name beside its target and put in the target's
// place only when it is complete. An export that fails half-way, or a program that dies while
// writing, never leaves a truncated file where the user expects the result, and an existing file
// stays intact until the new one is ready. The temporary name is reserved in the target's folder
// so that the final rename stays on one file system and replaces the target in one step.
#pragma once

#include <QString>

namespace qelta::exporting {

class PendingFile {
public:
    // Reserves the temporary file; throws qelta::Error naming the folder and the cause when the
    // folder cannot take a new file (missing, read-only, full).
    explicit PendingFile(const QString& target);
    ~PendingFile(); // removes the temporary file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return target_; }
    const QString& temporaryPath() const { return temporary_; }

    // Gives the finished temporary file the target's permissions (an existing target's, else
    // the ones a new file gets) and renames it over the target. Throws qelta::Error on failure,
    // leaving the target as it was.
    void commit();
    // Moves `finished`, a complete file in the target's folder, over the target in the same way.
    static void replace(const QString& finished, const QString& target);

private:
    QString target_;
    QString temporary_;
    bool committed_ = false;
};

// Text of the last system error (errno) in the user's language.
QString systemErrorText(int error);

} // namespace qelta::exporting
