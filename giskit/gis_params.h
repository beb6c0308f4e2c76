/*
 * Each struct is a plain aggregate whose defaulted operator== compares every member in declaration
 * order, so two values are equal only when all their members match. Nested members are compared
 * through their own equality, and a member added to any struct joins the comparison on its own.
 * TGIS_ParamsSection groups one marker, line, area and label set. Fonts default to size 8, line
 * and outline widths to 1, and markers to size 0.
 */
#pragma once
// Style parameters of layers and shapes. The kit stores them for hosts and exporters; it does not
// draw.
#include "giskit/gis_base.h"

#include <QString>

struct TGIS_ParamsFont {
    QString Name;
    TGIS_Color Color = TGIS_Color{0xFF000000u};
    int32_t Size = 8;

    bool operator==(const TGIS_ParamsFont&) const = default;
};

struct TGIS_ParamsMarker {
    TGIS_Color Color = TGIS_Color{0xFF000000u};
    TGIS_Color OutlineColor = TGIS_Color{0xFF000000u};
    TGIS_BrushStyle Pattern = TGIS_BrushStyle::Solid;
    int32_t Size = 0;

    bool operator==(const TGIS_ParamsMarker&) const = default;
};

struct TGIS_ParamsLine {
    TGIS_Color Color = TGIS_Color{0xFF000000u};
    TGIS_PenStyle Style = TGIS_PenStyle::Solid;
    int32_t Width = 1;

    bool operator==(const TGIS_ParamsLine&) const = default;
};

struct TGIS_ParamsArea {
    TGIS_Color Color = TGIS_Color{0xFFFFFFFFu};
    TGIS_Color OutlineColor = TGIS_Color{0xFF000000u};
    TGIS_BrushStyle Pattern = TGIS_BrushStyle::Solid;
    TGIS_PenStyle OutlineStyle = TGIS_PenStyle::Solid;
    int32_t OutlineWidth = 1;

    bool operator==(const TGIS_ParamsArea&) const = default;
};

struct TGIS_ParamsLabel {
    TGIS_Color Color = TGIS_Color{0xFF000000u};
    TGIS_ParamsFont Font;
    TGIS_LabelAlignment Alignment = TGIS_LabelAlignment::Single;
    QString Field;
    double Rotate = 0; // radians
    TGIS_LabelPositions Position{TGIS_LabelPosition::UpRight};
    int32_t Height = 0;
    bool Visible = true;

    bool operator==(const TGIS_ParamsLabel&) const = default;
};

struct TGIS_ParamsSection {
    TGIS_ParamsMarker Marker;
    TGIS_ParamsLine Line;
    TGIS_ParamsArea Area;
    TGIS_ParamsLabel Labels;

    // A section compares its four parts in turn, so a difference in any nested value, down to the
    // label font's Name, makes sections unequal.
    bool operator==(const TGIS_ParamsSection&) const = default;
};
