#pragma once
// Field descriptors of a vector layer.
#include <QString>
#include <cstdint>

enum class TGIS_FieldType : uint8_t { String, Number, Float, Boolean, Date };

struct TGIS_FieldInfo {
    QString Name;       // name as stored
    QString NewName;    // name after a rename (the name callers see); equal to Name until renamed
    QString ExportName; // name prepared for an export with a name-length limit
    TGIS_FieldType FieldType = TGIS_FieldType::String;
    int32_t Width = 0;
    int32_t Decimal = 0;
    bool Saved = true;      // stored with the layer's data
    bool Hidden = false;    // not offered to the user
    bool Deleted = false;   // removed; kept so that shapes' value slots keep their positions
    bool Temporary = false; // working field, never stored
    bool Binary = false;    // blob field
};
