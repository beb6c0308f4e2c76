// The KML layer's reader: the placemarks of a KML file with their geometry (Point, LineString,
// Polygon, and MultiGeometry of them) and their "name" and "description" texts.
#include "formats/gis_layer_kml.h"
#include "giskit/gis_resource.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

enum class GeometryKind { Point, Line, Polygon };

struct Geometry {
    GeometryKind kind;
    std::vector<std::vector<TGIS_Point3D>> rings; // one part per point, line or ring
};

struct Placemark {
    QString name;
    QString description;
    std::vector<Geometry> geometries;
    bool hasName = false;
    bool hasDescription = false;
};

const QString kNameField = QStringLiteral("name");
const QString kDescriptionField = QStringLiteral("description");

} // namespace

// Only an existing file is read; an empty path or a file not yet written leaves the layer without
// shapes, so a new layer can be built and exported first.
void TGIS_LayerKML::setUp() {
    if (FPath.isEmpty() || !QFileInfo::exists(FPath))
        return;
    readFile();
}

void TGIS_LayerKML::readFile() {
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
    readKml(file);
}

void TGIS_LayerKML::readKml(QIODevice& device) {
    QXmlStreamReader xml(&device);

    // Builds the error for the current reader line; each '%' in the reason is doubled so that only
    // the "%d" of the message takes the line number.
    const auto bad = [&](const QString& why) {
        return EGIS_Exception(GIS_RS_ERR_FILEREAD + QStringLiteral(", riadok %d: ") +
                                  QString(why).replace(QLatin1Char('%'), QStringLiteral("%%")),
                              FPath, int(xml.lineNumber()));
    };
    // Each tuple "x,y[,z]" of a coordinates text; the third value is Z, or M when ZCoordinate is set.
    const auto parseCoordinates = [&](const QString& text) {
        // Example: "17.1,48.2,130 17.2,48.3" gives two points, (17.1, 48.2) with Z 130 (M when
        // ZCoordinate is not 0) and (17.2, 48.3) with 0. A tuple with one or four values, or with
        // any value that is no number, raises the error.
        std::vector<TGIS_Point3D> points;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString& tuple : text.split(blanks, Qt::SkipEmptyParts)) {
            const QStringList v = tuple.split(QLatin1Char(','));
            if (v.size() < 2 || v.size() > 3)
                throw bad(QStringLiteral("bad coordinates \"%1\"").arg(tuple));
            double n[3] = {0, 0, 0};
            for (qsizetype i = 0; i < v.size(); ++i) {
                bool ok = false;
                n[i] = v[i].toDouble(&ok);
                if (!ok)
                    throw bad(QStringLiteral("bad coordinates \"%1\"").arg(tuple));
            }
            TGIS_Point3D p{n[0], n[1], 0, 0};
            (ZCoordinate == 0 ? p.Z : p.M) = n[2];
            points.push_back(p);
        }
        return points;
    };

    // Placemarks are collected first and turned into shapes only after the loop, so a malformed
    // file raises before any field or shape is added.
    std::vector<Placemark> placemarks;
    // Elements read with readElementText are never appended, because that call consumes their end
    // element; every other start element is appended at the loop's end and removed at its
    // EndElement.
    QStringList path; // names of the open elements
    Placemark* current = nullptr;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
            if (xml.name() == QLatin1String("Placemark"))
                current = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const QString parent = path.isEmpty() ? QString() : path.last();
        if (name == QLatin1String("Placemark")) {
            placemarks.emplace_back();
            current = &placemarks.back();
        } else if (current && parent == QLatin1String("Placemark") && name == kNameField) {
            current->name = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            current->hasName = true;
            continue; // readElementText consumed the end element
        } else if (current && parent == QLatin1String("Placemark") && name == kDescriptionField) {
            current->description = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            current->hasDescription = true;
            continue;
        } else if (current && name == QLatin1String("coordinates")) {
            const std::vector<TGIS_Point3D> points =
                parseCoordinates(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            if (parent == QLatin1String("Point")) {
                Geometry g{GeometryKind::Point, {}};
                if (!points.empty())
                    g.rings.push_back({points.front()});
                current->geometries.push_back(std::move(g));
            } else if (parent == QLatin1String("LineString")) {
                current->geometries.push_back(Geometry{GeometryKind::Line, {points}});
            } else if (parent == QLatin1String("LinearRing")) {
                // A ring under outerBoundaryIs starts a new polygon. Any other ring joins the last
                // polygon as a hole, unless the placemark has no polygon yet; then it starts one.
                const bool outer =
                    path.size() >= 2 && path[path.size() - 2] == QLatin1String("outerBoundaryIs");
                if (outer || current->geometries.empty() ||
                    current->geometries.back().kind != GeometryKind::Polygon)
                    current->geometries.push_back(Geometry{GeometryKind::Polygon, {}});
                current->geometries.back().rings.push_back(points);
            }
            continue;
        }
        path.append(name);
    }
    if (xml.hasError())
        throw bad(xml.errorString());

    // Fields and shapes only once the whole file has been read.
    for (const QString& f : {kNameField, kDescriptionField})
        if (FindField(f) < 0)
            AddFieldInternal(f, TGIS_FieldType::String, 254, 0);
    const int nameIndex = FindField(kNameField);
    const int descriptionIndex = FindField(kDescriptionField);
    for (const Placemark& pm : placemarks) {
        // The placemark's kind is that of its first geometry; geometries of other kinds are left out.
        GeometryKind kind = GeometryKind::Point;
        size_t points = 0;
        if (!pm.geometries.empty())
            kind = pm.geometries.front().kind;
        for (const Geometry& g : pm.geometries)
            if (g.kind == kind)
                for (const auto& r : g.rings)
                    points += r.size();
        TGIS_ShapeType type = TGIS_ShapeType::Point;
        if (kind == GeometryKind::Line)
            type = TGIS_ShapeType::Arc;
        else if (kind == GeometryKind::Polygon)
            type = TGIS_ShapeType::Polygon;
        else if (points > 1)
            type = TGIS_ShapeType::MultiPoint;
        // A placemark without any geometry still gives a shape: a Point with no parts, which keeps
        // its name and description.
        TGIS_Shape* s = adoptShape(type, DefaultDimension);
        s->Lock(TGIS_Lock::Internal);
        for (const Geometry& g : pm.geometries) {
            if (g.kind != kind)
                continue;
            for (const auto& ring : g.rings) {
                // A MultiPoint keeps all its points in its first part; for other types each ring
                // or line starts a part of its own.
                if (type == TGIS_ShapeType::MultiPoint && s->GetNumParts() > 0) {
                    for (const TGIS_Point3D& p : ring)
                        s->AddPoint3D(p);
                    continue;
                }
                s->AddPart();
                for (const TGIS_Point3D& p : ring)
                    s->AddPoint3D(p);
            }
        }
        s->Unlock();
        // The flags set the field even for an empty element, while a placemark without the element
        // leaves its field unset.
        if (pm.hasName)
            s->setFieldValue(nameIndex, TGIS_Variant(pm.name));
        if (pm.hasDescription)
            s->setFieldValue(descriptionIndex, TGIS_Variant(pm.description));
    }
    // Reading the file is no edit of the layer, so the shapes just added do not count as changes
    // to save.
    FIsModified = false;
}
