#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdint>

// Writes a download into a temporary file beside its target and puts it in
// place with one rename, so the target holds either its old content or the
// whole new one. Dropped without commit, the temporary file goes away.
class TempFileWriter {
public:
    // Raises Exception when the temporary file cannot be created.
    explicit TempFileWriter(const QString& target);
    // Raises Exception when the disk refuses the bytes.
    void write(const char* data, int64_t size);
    // The content written so far, for reading back (the log).
    QIODevice* device() { return &FTemp; }
    // Raises Exception when the file cannot be completed or renamed.
    void commit();

private:
    QString FTarget;
    QTemporaryFile FTemp;
    int64_t FWritten = 0;
    int64_t FQueued = 0;
};
