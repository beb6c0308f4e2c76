// links: zeq_vgi_layer zeq_formats zeq_giskit zeq_vgi_model zeq_layer_table zeq_platform_core
// Any input the readers take (VGI, DXF, shapefile) written through every writer (SHP, KML, VGI,
// DXF) into a scratch folder (tmpfs when there is one): the readers' and writers' own errors or
// success, never a crash, an undefined cast or another exception. The first byte picks the reader
// and the export options; a shapefile's input is split into .shp, .shx, .cpg and .dbf by two
// 16-bit lengths and one 8-bit length after it. Run with -max_len=32768 (the seed drawings are up to 23 kB).
#include "formats/gis_formats_module.h"
#include "formats/gis_layer_dxf.h"
#include "formats/gis_layer_kml.h"
#include "formats/gis_layer_shp.h"
#include "fuzz_scratch.h"
#include "giskit/gis_kit.h"
#include "giskit/gis_utils.h"
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TGIS_LayerVector> readInput(uint8_t mode, const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    switch (mode & 3) {
    case 0:
    case 1: {
        auto vgiLayer = std::make_unique<TGIS_LayerVGI>();
        vgiLayer->setPath(fuzzScratchFolder().filePath(QStringLiteral("in.vgi")));
        vgiLayer->readStream(std::make_unique<TGIS_MemoryStream>(QByteArray(bytes, qsizetype(size)),
                                                                 (mode & 1) ? 65001 : 1250));
        return vgiLayer;
    }
    case 2: {
        auto dxf = std::make_unique<TGIS_LayerDXF>();
        dxf->MaxExpandedEntities = 20000;
        dxf->MaxBlockDepth = 16;
        dxf->readDxf(QByteArray(bytes, qsizetype(size)));
        return dxf;
    }
    default: {
        if (size < 5)
            return nullptr;
        size_t shpSize = data[0] | size_t(data[1]) << 8;
        size_t shxSize = data[2] | size_t(data[3]) << 8;
        size_t cpgSize = data[4];
        bytes += 5;
        size -= 5;
        shpSize = std::min(shpSize, size);
        shxSize = std::min(shxSize, size - shpSize);
        cpgSize = std::min(cpgSize, size - shpSize - shxSize);
        const QString shp = fuzzScratchFile(QStringLiteral("in.shp"), bytes, shpSize);
        fuzzScratchFile(QStringLiteral("in.shx"), bytes + shpSize, shxSize);
        fuzzScratchFile(QStringLiteral("in.cpg"), bytes + shpSize + shxSize, cpgSize);
        const size_t used = shpSize + shxSize + cpgSize;
        fuzzScratchFile(QStringLiteral("in.dbf"), bytes + used, size - used);
        auto layer = std::make_unique<TGIS_LayerSHP>();
        layer->setPath(shp);
        layer->Open();
        return layer;
    }
    }
}

// One writer: a new layer of the format at name in the scratch folder, written from source.
template <class Layer, class Options>
void writeThrough(const QString& name, TGIS_LayerVector& source, Options options) {
    Layer target;
    target.setPath(fuzzScratchFolder().filePath(name));
    options(target);
    try {
        if constexpr (std::is_same_v<Layer, TGIS_LayerVGI>)
            target.ImportLayer(&source, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
        else
            target.ImportLayerEx(&source, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), nullptr,
                                 QString(), false);
    } catch (const EGIS_Exception&) {
        // The writers' errors: a value the format cannot hold, a write that failed.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        giskit::moduleStart();
        vgi::moduleStart();
        giskit::formats::moduleStart();
        vgi::layer::moduleStart();
        vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
        return true;
    }();
    (void)started;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    std::unique_ptr<TGIS_LayerVector> in;
    try {
        in = readInput(mode, data + 1, size - 1);
    } catch (const EGIS_Exception&) {
        return 0;
    }
    if (!in)
        return 0;
    // Bit 2: coordinates converted to WGS-84 (code 2) or kept; bit 3: the VGI height mode; bit 4:
    // KML descriptions of the text attributes alone; bit 5: the source's own code page 65001.
    const int32_t wgs = (mode & 4) ? 2 : 0;
    if (mode & 32)
        in->setOutCodePage(65001);
    writeThrough<TGIS_LayerSHP>(QStringLiteral("out.shp"), *in, [](TGIS_LayerSHP&) {});
    writeThrough<TGIS_LayerKML>(QStringLiteral("out.kml"), *in, [&](TGIS_LayerKML& k) {
        k.setWGSkonverzia(wgs);
        k.setExportAll((mode & 16) == 0);
    });
    writeThrough<TGIS_LayerVGI>(QStringLiteral("out.vgi"), *in, [&](TGIS_LayerVGI& v) {
        v.setWGSkonverzia(wgs);
        v.setForceVysky((mode & 8) != 0);
    });
    writeThrough<TGIS_LayerDXF>(QStringLiteral("out.dxf"), *in,
                                [&](TGIS_LayerDXF& d) { d.setWGSkonverzia(wgs); });
    return 0;
}
