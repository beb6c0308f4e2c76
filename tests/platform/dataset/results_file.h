#pragma once
// A temporary results file made from the install schema by the sqlite3 tool, and that tool as an
// independent reader of what the code wrote.
#include <QString>
#include <QTemporaryDir>

class ResultsFile {
public:
    ResultsFile();
    QString path() const { return path_; }
    // Runs sql through the sqlite3 command-line tool on the file and returns its output, trimmed.
    QString sqlite(const QString& sql) const;

private:
    QTemporaryDir dir_;
    QString path_;
};
