// links: zeq_formats zeq_giskit zeq_platform_core
// Any shapefile triple must open or fail with the kit's error, never crash; every shape read can be
// walked, measured and asked for its fields. The input is split into .shp, .shx and .dbf by two
// 16-bit lengths at its start and written to a temporary folder (tmpfs when there is one).
#include "fuzz_scratch.h"
#include "formats/gis_layer_shp.h"
#include "giskit/gis_shape.h"
#include "giskit/gis_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    size_t shpSize = data[0] | size_t(data[1]) << 8;
    size_t shxSize = data[2] | size_t(data[3]) << 8;
    data += 4;
    size -= 4;
    shpSize = std::min(shpSize, size);
    shxSize = std::min(shxSize, size - shpSize);
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString shp = fuzzScratchFile(QStringLiteral("f.shp"), bytes, shpSize);
    fuzzScratchFile(QStringLiteral("f.shx"), bytes + shpSize, shxSize);
    fuzzScratchFile(QStringLiteral("f.dbf"), bytes + shpSize + shxSize, size - shpSize - shxSize);

    TGIS_LayerSHP layer;
    layer.setPath(shp);
    try {
        layer.Open();
    } catch (const EGIS_Exception&) {
        return 0;
    }
    const int items = layer.Items();
    int seen = 0;
    for (TGIS_Shape* shape : layer.Loop()) {
        ++seen;
        (void)shape->Area();
        (void)shape->Length();
        for (int32_t part = 0; part < shape->GetNumParts(); ++part)
            for (int32_t k = 0; k < shape->GetPartSize(part); ++k)
                (void)shape->GetPoint(part, k);
        for (int f = 0; f < layer.Fields(); ++f)
            (void)shape->GetField(layer.FieldInfo(f).NewName);
    }
    if (seen > items)
        __builtin_trap();
    return 0;
}
