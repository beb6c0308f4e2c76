#pragma once
// The layer registry: layer classes by file extension, matched without regard to case. The first
// registration of an extension wins.
#include "giskit/gis_layer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

enum class TGIS_RegisteredLayerType : uint8_t { Vector, Pixel, Grid };
enum class TGIS_RegisteredFormatType : uint8_t { Local, Url, Protocol };
enum TGIS_RegisteredOperation : uint8_t {
    TGIS_OperationRead = 1,
    TGIS_OperationWrite = 2,
    TGIS_OperationCreate = 4,
    TGIS_OperationMerge = 8,
    TGIS_OperationAppend = 16,
};

using TGIS_LayerFactory = std::function<std::unique_ptr<TGIS_Layer>()>;

struct TGIS_RegisteredLayer {
    QString Name;
    QString Description;
    QString Extension; // with its dot, as registered (".VGI")
    TGIS_LayerFactory Factory;
    TGIS_RegisteredLayerType LayerType = TGIS_RegisteredLayerType::Vector;
    TGIS_RegisteredFormatType FormatType = TGIS_RegisteredFormatType::Local;
    uint8_t Operations = 0;
    bool Final = false;
};

void RegisterLayer(const QString& name, const QString& description, TGIS_LayerFactory factory,
                   const QString& extension, TGIS_RegisteredLayerType layerType,
                   TGIS_RegisteredFormatType formatType, uint8_t operations, bool final);
// The registration for the path's extension, or none.
const TGIS_RegisteredLayer* GisFindLayerClass(const QString& path);
// A new layer for the path (its path set, not yet opened), or none for an unknown extension.
std::unique_ptr<TGIS_Layer> GisCreateLayer(const QString& path);
QStringList GisRegisteredExtensions();
// Every registration in the order made.
const std::vector<TGIS_RegisteredLayer>& GisRegisteredLayers();
// The registration of this name (compared without regard to case), or none.
const TGIS_RegisteredLayer* GisFindLayerByName(const QString& name);
// The operations as words: "read, write, create, merge".
QString GisOperationsText(uint8_t operations);
// Removes every registration (module end).
void GisUnregisterAll();
