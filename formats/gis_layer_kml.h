#pragma once
// KML layer: writes a vector layer as a KML 2.2 document in WGS-84 (one style per colour, one
// Placemark per shape with its name, an attribute description and its geometry) and reads the
// placemarks of such a file back (geometry, name and description). Point coordinates go through the
// S-JTSK/WGS-84 conversion that WGSkonverzia selects. An export writes a complete temporary file
// ("a.kml~tmp") and only then puts it in place of the old file, which becomes the backup
// ("a.~kml"); a failed export leaves the old file as it was.
#include "formats/gis_export_options.h"
#include "giskit/gis_layer_vector.h"

#include <QString>
#include <cstdint>

class QIODevice;
class QXmlStreamWriter;

class TGIS_LayerKML : public TGIS_LayerVector, public TGIS_FormatExportOptions {
public:
    TGIS_LayerKML();

    // ---- the kit's options of the KML layer ----
    // Field whose value names a placemark; empty: the shape's label, else its field "name".
    QString NameField;
    // 0: the third coordinate is the point's Z; otherwise its M.
    int32_t ZCoordinate = 0;
    // Optional elements of every placemark.
    bool LookAt = false;       // a LookAt at the shape's centre
    bool Extrude = false;      // <extrude>1</extrude>
    bool Tessellate = false;   // <tessellate>1</tessellate> on lines and polygons
    QString AltitudeMode;      // "clampToGround", "relativeToGround", "absolute"; empty: none
    double LookAtRange = 1000; // metres from the point looked at
    // Coordinate system of the layer's coordinates (EPSG code).
    int32_t EPSG = 4326;

    // ---- export options ----
    double FMinimalnaVymera = 0.5; // the layer's own option; nothing in the KML layer reads it
    int32_t FForceExportVyber = 0;

    double MinimalnaVymera() const { return FMinimalnaVymera; }
    void setMinimalnaVymera(double v) { FMinimalnaVymera = v; }

    // The KML export: writes the matching shapes of _layer (see TGIS_LayerVector) into this layer's
    // file; the layer then holds what the file holds. ImportReport counts the placemarks and the
    // points the conversion could not convert.
    void ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                       const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                       bool _truncated) override;
    // Writes the layer's own shapes to its file.
    void SaveData() override;
    // A new, empty KML file at _path.
    void Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
               TGIS_DimensionType _dim = TGIS_DimensionType::XYZ) override;

    // The text of one point inside a "coordinates" element: converted by KonverziaWGS, empty when
    // the converted X or Y is 0, else "X,Y,Z" (M in place of Z when ZCoordinate is not 0). A point
    // the conversion could not convert counts in ImportReport.UnconvertedPoints.
    QString pointToString(const TGIS_Point3D& point);
    // The "name" and "description" elements of a placemark for shp, and the optional LookAt,
    // extrude, tessellate and altitudeMode elements.
    void writeData(QXmlStreamWriter& xml, const TGIS_Shape& shp);

    // Adds the placemarks of a KML document read from device (its name and description in the
    // fields "name" and "description"); a malformed document raises EGIS_Exception naming the
    // layer's path and the line, and adds nothing.
    void readKml(QIODevice& device);

protected:
    void setUp() override;

private:
    void KonverziaWGS(TGIS_Point3D& point);
    void writeDocument(QXmlStreamWriter& xml, TGIS_LayerVector& source, const ExportItems& items,
                       bool& stopped);
    void writeGeometry(QXmlStreamWriter& xml, const TGIS_Shape& shp);
    void writeCoordinates(QXmlStreamWriter& xml, const std::vector<TGIS_Point3D>& points, bool ring);
    void readFile();

    // The uid of the shape whose geometry is being written, for the error of a value KML cannot
    // hold.
    int64_t writingUid_ = 0;
};
