#include "utility/zeq_utility_database.h"

namespace zeq {

void zeqCommitUpdates(Dataset& Data) {
    const DatasetState s = Data.state();
    if (Data.cachedUpdates() && (s == DatasetState::Edit || s == DatasetState::Insert))
        Data.commitUpdates();
}

int zeqRecordCount(Dataset& Data) {
    if (!Data.isOpen())
        return -1;
    const Bookmark b = Data.bookmark();
    Data.last();
    const int count = Data.recordCount();
    if (b.isValid())
        Data.gotoBookmark(b);
    return count;
}

} // namespace zeq
