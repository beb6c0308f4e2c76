#pragma once
// Checked file access for shapelib. Its default file hooks ignore a failed flush or close, so bytes
// that a full disk refuses when the stdio buffer is written out go unnoticed. A write check hands
// shapelib hooks that note the first failed write, seek, flush or close (path and system error) and
// raises the kit's file-write error for it; one check at a time per thread.
#include <QString>
#include <shapefil.h>

class GisShpWriteCheck {
public:
    GisShpWriteCheck();
    ~GisShpWriteCheck();
    GisShpWriteCheck(const GisShpWriteCheck&) = delete;
    GisShpWriteCheck& operator=(const GisShpWriteCheck&) = delete;

    // The hooks to pass to SHPCreateLL, DBFCreateLL and the like.
    SAHooks* hooks() { return &hooks_; }
    bool failed() const { return errorCode_ != 0; }
    // Raises the file-write error of the first failure, if any.
    void raiseIfFailed() const;
    // Raises the file-write error for path with the last system error (a call that gave no handle).
    [[noreturn]] static void raiseFor(const QString& path);

    // Used by the hooks.
    void noteFailure(const QString& path, int errorCode);

private:
    SAHooks hooks_{};
    GisShpWriteCheck* previous_ = nullptr;
    QString failedPath_;
    int errorCode_ = 0;
};
