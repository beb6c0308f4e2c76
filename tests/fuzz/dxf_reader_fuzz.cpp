// links: zeq_formats zeq_giskit zeq_vgi_model
// The DXF reader on any bytes, ASCII or binary: it must not crash or hang; a bad file is the kit's
// file-structure error and leaves the layer empty.
#include "formats/gis_layer_dxf.h"
#include "giskit/gis_kit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        giskit::moduleStart();
        return true;
    }();
    (void)started;
    TGIS_LayerDXF layer;
    // Small limits keep block bombs from turning into time-outs.
    layer.MaxExpandedEntities = 20000;
    layer.MaxBlockDepth = 16;
    try {
        layer.readDxf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EGIS_Exception&) {
        if (layer.Items() != 0)
            __builtin_trap();
    }
    return 0;
}
