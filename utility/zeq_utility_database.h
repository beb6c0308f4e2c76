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

} // namespace zeq
