#pragma once
// File access for shapelib. shapelib seeks before every record it writes or reads and its default
// hooks ignore a failed flush or close; these hooks keep one buffer per file, so a seek to where the
// file already stands costs no system call, and note the first failed write, read, flush or close
// (path and system error). Files a write mode opens are created exclusively (O_EXCL|O_NOFOLLOW): a
// name that is taken is never written through. shapelib's own error lines are collected, not
// printed. One check at a time per thread.
#include <QString>
#include <QStringList>
#include <shapefil.h>

class GisShpIo {
public:
    GisShpIo();
    // Test switch: shapelib's default stdio hooks with the same checks (the reference road that
    // the buffered one must match byte for byte).
    static void setPlain(bool plain);
    ~GisShpIo();
    GisShpIo(const GisShpIo&) = delete;
    GisShpIo& operator=(const GisShpIo&) = delete;

    // The hooks to pass to SHPCreateLL, DBFCreateLL, SHPOpenLL, DBFOpenLL and the like.
    SAHooks* hooks() { return &hooks_; }
    bool failed() const { return errorCode_ != 0; }
    // Raises the file-write error of the first failure, if any.
    void raiseIfFailed() const;
    // Raises the file-write error for path with the last system error (a call that gave no handle).
    [[noreturn]] static void raiseFor(const QString& path);
    // shapelib's messages since the check began (a damaged file's reason).
    const QStringList& messages() const { return messages_; }

    // Test hook: the system error a write of the named file meets (0: none), in place of the disk's.
    using WriteFault = int (*)(const QString& path);
    static void setWriteFault(WriteFault fault);

    // Used by the hooks.
    void noteFailure(const QString& path, int errorCode);
    void noteMessage(const char* text);

private:
    SAHooks hooks_{};
    GisShpIo* previous_ = nullptr;
    QString failedPath_;
    int errorCode_ = 0;
    QStringList messages_;
};
