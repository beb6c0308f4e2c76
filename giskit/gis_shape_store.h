#pragma once
// What the shapes of one layer keep together: their attribute values in columns (a row per shape),
// the memory of their points, and the style parameters shapes settled last, for the next to
// share. A shape outside any layer has a store of its own with one row; when its values follow a
// layer's fields (a cut or a copy of a layer's shape), the layer knows the store and lets go of it
// when the layer ends, so the shape then has no layer instead of a dangling one.
#include "giskit/gis_params.h"
#include "giskit/gis_point_arena.h"
#include "giskit/gis_shared.h"
#include "giskit/gis_value_columns.h"

#include <array>
#include <cstdint>

class TGIS_LayerVector;

struct GisShapeStore {
    GisShapeStore() = default;
    GisShapeStore(const GisShapeStore&) = delete;
    GisShapeStore& operator=(const GisShapeStore&) = delete;
    // A store of its own unlinks itself from the layer it follows.
    ~GisShapeStore() {
        if (following)
            follow(nullptr);
    }

    // A shape's own store: its values follow the fields of layer (none: no layer) from now on.
    void follow(TGIS_LayerVector* layer);

    TGIS_LayerVector* layer = nullptr;
    GisValueColumns values;
    GisPointArena points;
    // The style parameters the layer's shapes settled last, a few distinct ones in turn: a read
    // mostly alternates between the styles of its texts and its symbols.
    std::array<GisShared<TGIS_ParamsSection>, 4> recentParams;
    uint8_t nextRecent = 0;

    // The stores of their own that follow the same layer, linked by it (the layer's own store is
    // not linked).
    bool following = false;
    GisShapeStore* prevFollower = nullptr;
    GisShapeStore* nextFollower = nullptr;
};
