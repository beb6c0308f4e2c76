/*
 * Registers one factory for TGIS_LayerVGI under two names, DK-VGI for ".VGI" and DK-VKM for
 * ".VKM". Both names are vector and local formats with read, write, create and merge operations.
 */
#include "giskit/gis_registry.h"
#include "vgi/layer/gis_layer_vgi.h"

#include <utility>

namespace vgi::layer {

namespace {
int startCount = 0;
const QString kDescription = QStringLiteral("súbory vgi");
} // namespace

void moduleStart() {
    // Only a start at count 0 registers, so nested starts never register twice. A start after
    // every start has been ended registers again.
    if (startCount++ > 0)
        return;
    const auto factory = [] { return std::make_unique<TGIS_LayerVGI>(); };
    const uint8_t operations =
        TGIS_OperationRead | TGIS_OperationWrite | TGIS_OperationCreate | TGIS_OperationMerge;
    for (const auto& [name, extension] : {std::pair{"DK-VGI", ".VGI"}, std::pair{"DK-VKM", ".VKM"}})
        RegisterLayer(QString::fromLatin1(name), kDescription, factory, QString::fromLatin1(extension),
                      TGIS_RegisteredLayerType::Vector, TGIS_RegisteredFormatType::Local, operations, true);
}

// The registrations stay until the kit's own end removes them all.
void moduleEnd() {
    if (startCount > 0)
        --startCount;
}

} // namespace vgi::layer
