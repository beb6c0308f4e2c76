/*
 * Keeps the update-file entries in a vector of owned pointers, so a pointer that Add, Insert or
 * GetItem returns keeps its address when the vector grows or shifts.
 */
#include "updater/app_update_file.h"

#include <stdexcept>

namespace zeq::updater {

TAppUpdateFile* TAppUpdateFileList::Add() {
    items_.push_back(std::make_unique<TAppUpdateFile>());
    return items_.back().get();
}

TAppUpdateFile* TAppUpdateFileList::Insert(int index) {
    // Count itself is accepted here and appends, while GetItem rejects it; any other bad index
    // throws std::out_of_range.
    if (index < 0 || index > Count())
        throw std::out_of_range("index mimo zoznamu: " + std::to_string(index));
    auto it = items_.insert(items_.begin() + index, std::make_unique<TAppUpdateFile>());
    return it->get();
}

TAppUpdateFile* TAppUpdateFileList::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("index mimo zoznamu: " + std::to_string(index));
    return items_[static_cast<size_t>(index)].get();
}

void TAppUpdateFileList::SetItem(int index, const TAppUpdateFile& value) {
    *GetItem(index) = value;
}

} // namespace zeq::updater
