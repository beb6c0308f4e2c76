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
// A number, or true and false (any case) as 1 and 0; nullopt for anything else and for a number
// that is not finite. An option of a whole field (whole: an int32 or bool) takes only a whole
// number that 32 bits hold: the field's cast of any other would be undefined.
std::optional<double> optionValue(const QString& text, bool whole);
// What such an option needs, for its refusal: "a whole number, true or false" or "a number".
QString optionNeeds(bool whole);

template <class Info> const Info* findOption(const std::vector<Info>& list, const QString& name) {
    for (const Info& o : list)
        if (name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

} // namespace gisconvert
