#pragma once
// File handling of the KML layer: text made fit for XML 1.0, and the output file that an export
// writes into a temporary file and puts in place of the target only when it is complete.
#include <QFile>
#include <QString>

#include "giskit/gis_file_commit.h"
#include <memory>

// The text without the characters XML 1.0 does not allow (controls other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF); every other character stays.
QString kmlXmlText(const QString& text);

// The output of one export. A regular file (or a new one) is written as "<path>~tmp" (created
// exclusively; a free name beside it when that one is taken) under the output's lock and renamed
// into place by commit(), the old file keeping its backup name ("a.~kml") as a second link. A
// folder, device or pipe is refused before anything is opened. Every write, flush and close failure
// raises the kit's file-write error; an output that is not committed removes its temporary file and
// leaves the target as it was.
class TKmlOutputFile {
public:
    explicit TKmlOutputFile(const QString& path);
    ~TKmlOutputFile();
    TKmlOutputFile(const TKmlOutputFile&) = delete;
    TKmlOutputFile& operator=(const TKmlOutputFile&) = delete;

    // Opens the file to write; raises the file-write error when it cannot.
    void open();
    QIODevice* device() { return &file_; }
    // Flushes, syncs and closes the file with every error checked, then puts it in place.
    void commit();
    // The name written while the export runs.
    const QString& writtenPath() const { return written_; }

    // Removes the temporary file and raises the file-write error for path with the system code.
    [[noreturn]] void fail(const QString& path, int code);

private:
    void discard();

    QString path_;
    QString written_;
    std::unique_ptr<TGIS_OutputLock> lock_;
    bool done_ = false;
    bool created_ = false;
    QFile file_;
};
