#include "tools/gis-convert/convert_formats.h"

#include <QFileInfo>

namespace gisconvert {

namespace {

// The kit's generic export: the target's import writes its file (the SHP layer writes complete
// temporary files and puts them in place).
void importIntoTarget(TGIS_LayerVector& target, TGIS_LayerVector& source, TGIS_ShapeType type) {
    target.ImportLayerEx(&source, GisWholeWorld(), type, QString(), nullptr, QString(), false);
}

std::vector<ConvertFormat>& table() {
    // VGI and VKM are written through TGIS_LayerVGI::ImportLayer; their writer is set when the VGI
    // layer module is linked in (see setFormatWriter). DXF is listed for its layer-table need.
    static std::vector<ConvertFormat> rows = {
        {QStringLiteral(".SHP"), false, true, importIntoTarget},
        {QStringLiteral(".VGI"), true, false, {}},
        {QStringLiteral(".VKM"), true, false, {}},
        {QStringLiteral(".DXF"), true, false, {}},
    };
    return rows;
}

} // namespace

const ConvertFormat* convertFormatFor(const QString& path) {
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toUpper();
    for (const ConvertFormat& f : table())
        if (f.extension == ext)
            return &f;
    return nullptr;
}

void setFormatWriter(const QString& extension, FormatWriter writer) {
    for (ConvertFormat& f : table())
        if (f.extension.compare(extension, Qt::CaseInsensitive) == 0) {
            f.write = std::move(writer);
            return;
        }
    table().push_back(ConvertFormat{extension.toUpper(), false, false, std::move(writer)});
}

} // namespace gisconvert
