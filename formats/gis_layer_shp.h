#pragma once
// ESRI shapefile layer over shapelib: reads .shp/.shx/.dbf (text in the code page of the .cpg file
// or the DBF language byte) and writes them, with a .cpg naming the layer's code page. An export
// writes complete temporary files ("a~tmp.shp" and its companions, since shapelib cuts names at the
// last dot) and only then puts them in place of the old files, which become the backup files
// ("a.~shp" ...). Each exported shape's area goes into the source's P_AREA first.
#include "giskit/gis_layer_vector.h"

#include <shapefil.h>
#include <vector>

class TGIS_LayerSHP : public TGIS_LayerVector {
public:
    TGIS_LayerSHP();

    void ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                       const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                       bool _truncated) override;
    // Writes the layer's own shapes to its files.
    void SaveData() override;
    // A new, empty shapefile of the given type at _path.
    void Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
               TGIS_DimensionType _dim = TGIS_DimensionType::XYZ) override;

    // "dir/a.shp" gives "dir/a~tmp": the base name of the temporary files.
    static QString temporaryBase(const QString& path);
    // "dir/a.shp" gives the names of its set: "dir/a.shp", "dir/a.shx", "dir/a.dbf", "dir/a.cpg".
    static QStringList SetFiles(const QString& path);
    // The text of the .cpg file for a code page ("1250", "UTF-8" for 65001).
    static QString cpgText(int codePage);
    // The code page a .cpg text or an "LDID/n" language driver names; 0 when unknown.
    static int codePageFromDbf(const QString& text);

    // A value of a number column whose text is no number, read as GDAL reads it: the number the
    // text begins with, else 0. The last reading counts them all and keeps the first few.
    struct DamagedValue {
        int Record; // from 1, as the shape's uid
        QString Field;
        QString Text;
        TGIS_Variant Read;
    };
    static constexpr size_t kDamagedKept = 10;
    int64_t DamagedValues = 0;
    std::vector<DamagedValue> DamagedSamples;
    // The number GDAL reads from the text of a number column: for a whole-number column the
    // leading whole number (as C's atoi), else the leading decimal number (as C's atof); 0 when
    // the text begins with neither.
    static TGIS_Variant gdalNumberOf(QByteArrayView text, bool whole);

protected:
    void setUp() override;

private:
    void readFiles();

    // One field of the attribute table, its width in the file and, for a text, its values.
    struct DbfColumn;
    struct ExportPlan;
    void collectShapes(ExportPlan& plan, TGIS_LayerVector& _layer, const TGIS_Extent& _extent,
                       TGIS_ShapeType _type, const QString& _scope, const TGIS_Shape* _shape,
                       const QString& _de9im, bool _truncated);
    void columnWidths(ExportPlan& plan);
    bool writeTemporaries(ExportPlan& plan, const QString& tmp, const TGIS_LayerVector& _layer);
    // The attribute record of the plan's shape k, each value formatted once, into the record;
    // false when shapelib could not start it (a failed write of the one before).
    bool writeRecord(DBFInfo* dbf, const ExportPlan& plan, size_t k) const;
    // The error of a value that its column cannot hold.
    [[noreturn]] void raiseTooWide(const DbfColumn& col, const TGIS_Shape& shape, const QString& value) const;
    // The same for a real that no integer holds, read again for the message.
    [[noreturn]] void raiseOutside(const DbfColumn& col, const GisValueRow& row,
                                   const TGIS_Shape& shape) const;
};
