#pragma once
// Dataset routines shared by every program of the suite.
#include "platform/dataset/dataset.h"

namespace zeq {

// Commits the dataset's cached changes when it works with cached updates and is in edit or insert
// state; otherwise does nothing. Database failures reach the caller.
void zeqCommitUpdates(Dataset& Data);

// The number of rows of an open dataset, found by moving to the last row and back to the row that
// was current; -1 for a closed dataset. Database failures reach the caller.
int zeqRecordCount(Dataset& Data);

// Fills the empty fields of the current row (in edit or insert state) with defaults by field name
// and type: names beginning with VYBER "0"; names holding DATUMZAPISU, DATUMSPRACOVANIA or
// DATUMPOSLEDNEJZMENY the current date and time; names holding CISLOPRACOVNIKA "999"; otherwise,
// except for the field ID, numbers and Booleans "0", dates today, date-times now. Only a field that
// reads as empty text is set. Dates and times are given as ISO text, which every date field reads
// back exactly. A failure stops the loop, is shown as "chyba pri nastavení náhradných hodnôt "
// followed by TableName and sets CommonChyba; fields already filled keep their values.
void zeqNastavNahradneFD(Dataset& Table, const QString& TableName);

} // namespace zeq
