// links: zeq_vgi_layer zeq_layer_table
// The VGI/VKM reader (both passes) and the point-list reader on any bytes, fed from memory, with
// the layer table of data/vgi: the reader's own error or success, never a crash; any other
// exception goes on to the fuzzer as a finding. The first byte picks the reader and the code page.
// Run with -max_len=65536: long lines and many objects need room.
#include "tools/layer_table/layer_table.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_module.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        vgi::moduleStart();
        vgi::layer_table::loadLayerTable(QStringLiteral(ZEQ_SOURCE_DIR "/data/vgi/layers.txt"));
        return true;
    }();
    (void)started;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int codePage = (mode & 2) ? 65001 : 1250;
    TGIS_LayerVGI layer;
    layer.setNacitajZoznamBodov((mode & 4) != 0);
    try {
        if (mode & 1)
            layer.readPointListStream(std::make_unique<TGIS_MemoryStream>(bytes, codePage));
        else
            layer.readStream(std::make_unique<TGIS_MemoryStream>(bytes, codePage));
    } catch (const EGIS_Exception&) {
        // The readers' errors: the file's error with its line, the integer messages of the point
        // list, the kit's number, decoding and line-length errors.
    }
    return 0;
}
