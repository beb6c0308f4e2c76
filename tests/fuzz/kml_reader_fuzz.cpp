// links: zeq_formats zeq_giskit zeq_vgi_model zeq_platform_core
// Any bytes read as a KML document must not crash: the reader either adds placemarks whose parts
// hold points, or raises the kit's error and adds nothing; what it added writes out again.
#include "formats/gis_layer_kml.h"
#include "giskit/gis_types.h"

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TGIS_LayerKML kml;
    try {
        kml.readKml(in);
    } catch (const EGIS_Exception&) {
        if (kml.Items() != 0)
            __builtin_trap();
        return 0;
    }
    for (const TGIS_Shape* s : kml.Loop())
        for (const auto& part : s->Parts())
            for (const TGIS_Point3D& p : part)
                (void)kml.pointToString(p);
    return 0;
}
