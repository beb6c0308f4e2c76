#pragma once
// Splits a text into fields at separator characters. The text is trimmed; after a separator further
// blanks, tabs and separators are skipped, so runs count as one; with quoting a double quote opens
// a part in which separators do not split; each field is trimmed, and a field enclosed in the same
// quote character (' or ") loses the enclosing pair, doubled quotes inside becoming single.
#include <QString>
#include <QStringList>

class TGIS_Tokenizer {
public:
    void Execute(const QString& text, const QString& separators, bool quotes = true);
    QStringList Result;
    int Count() const { return int(Result.size()); }
};
