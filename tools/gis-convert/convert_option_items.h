#pragma once
// The NAME=VALUE items of --vgi and --dxf: split into name and value text, the option found by its
// name without regard to case in a layer's options() list, the value read as a number or true/false.
#include <QString>
#include <optional>
#include <vector>

namespace gisconvert {

struct OptionItem {
    QString name; // trimmed
    QString text; // trimmed; empty when the item has no "="
};

OptionItem splitOptionItem(const QString& item);
// A number, or true and false (any case) as 1 and 0; nullopt for anything else.
std::optional<double> optionValue(const QString& text);

template <class Info> const Info* findOption(const std::vector<Info>& list, const QString& name) {
    for (const Info& o : list)
        if (name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

} // namespace gisconvert
