// The KML layer's writer: options, point texts, placemark data, geometry and the export with its
// temporary file and backup.
#include "formats/gis_kml_file.h"
#include "formats/gis_layer_kml.h"
#include "formats/gis_wgs_konverzia.h"
#include "giskit/gis_file_commit.h"
#include "giskit/gis_predefined.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "giskit/gis_value_range.h"
#include "vgi/model/vgi_module.h"

#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <tuple>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

void lineBreak(QXmlStreamWriter& xml) {
    xml.writeCharacters(kLineBreak);
}

// KML colour text: alpha, blue, green, red as two hex digits each; no colour is fully transparent.
QString kmlColor(TGIS_Color c) {
    if (c.isNone())
        return QStringLiteral("00ffffff");
    const uint32_t a = c.ARGB >> 24;
    return QStringLiteral("%1%2%3%4")
        .arg(a, 2, 16, QLatin1Char('0'))
        .arg(c.B(), 2, 16, QLatin1Char('0'))
        .arg(c.G(), 2, 16, QLatin1Char('0'))
        .arg(c.R(), 2, 16, QLatin1Char('0'));
}

// The colours of a shape that its style shows.
struct StyleKey {
    TGIS_Color icon, line, poly;
    int32_t width = 1;
    auto tie() const { return std::tuple(icon.ARGB, line.ARGB, poly.ARGB, width); }
    bool operator<(const StyleKey& o) const { return tie() < o.tie(); }
};

StyleKey styleOf(const TGIS_Shape& shp) {
    const TGIS_ParamsSection& p = shp.Params();
    StyleKey k;
    k.icon = p.Marker.Color;
    if (shp.ShapeType() == TGIS_ShapeType::Polygon) {
        k.line = p.Area.OutlineColor;
        k.width = p.Area.OutlineWidth;
        k.poly = p.Area.Pattern == TGIS_BrushStyle::Clear ? TGIS_Color::None() : p.Area.Color;
    } else {
        k.line = p.Line.Color;
        k.width = p.Line.Width;
        k.poly = p.Area.Color;
    }
    return k;
}

// The shape's label: the value of its label field, when the layer labels by one.
QString labelOf(const TGIS_Shape& shp) {
    const QString& field = shp.Params().Labels.Field;
    if (field.isEmpty() || !shp.Layer() || shp.Layer()->FindField(field) < 0)
        return {};
    const TGIS_Variant v = shp.GetField(field);
    return v.isNull() || v.isUnassigned() ? QString() : v.toString();
}

// The value of a field of the shape's layer as text; empty when the field is missing or null.
QString fieldText(const TGIS_Shape& shp, const QString& name) {
    if (name.isEmpty() || !shp.Layer())
        return {};
    const int idx = shp.Layer()->FindField(name);
    if (idx < 0)
        return {};
    const TGIS_Variant v = shp.fieldValue(idx);
    return v.isNull() || v.isUnassigned() ? QString() : v.toString();
}

// Field names that take part in the description when not every attribute is exported.
bool isTextField(const QString& name) {
    const QString up = name.toUpper();
    return up.contains(QLatin1String("TEXT")) || up.contains(QLatin1String("POPIS")) ||
           up.contains(QLatin1String("NAZOV"));
}

bool isInternalName(const QString& name) {
    return GisVirtualFieldList().contains(name, Qt::CaseInsensitive);
}

} // namespace

TGIS_LayerKML::TGIS_LayerKML() {
    addSubType(TGIS_LayerSubType::Persistent);
    addSubType(TGIS_LayerSubType::Exportable);
    FileInfo = QStringLiteral("Keyhole Markup Language (KML)");
    EPSG = 4326;
}

void TGIS_LayerKML::KonverziaWGS(TGIS_Point3D& point) {
    double a = point.X;
    double b = point.Y;
    if (::KonverziaWGS(FWGSkonverzia, a, b) == TWGSvysledok::Unconverted)
        ++ImportReport.UnconvertedPoints;
    // Codes 1 and 2 give longitude first as KML orders it; 3 and 4 give the kit's negative S-JTSK.
    switch (wgsKonverziaOf(FWGSkonverzia)) {
    case TWGSkonverzia::JTSK2WGS:
    case TWGSkonverzia::JTSK2RAD:
        point.X = std::fabs(b);
        point.Y = std::fabs(a);
        break;
    case TWGSkonverzia::WGS2JTSK:
    case TWGSkonverzia::RAD2JTSK:
        point.X = -std::fabs(a);
        point.Y = -std::fabs(b);
        break;
    case TWGSkonverzia::None:
        break;
    }
}

QString TGIS_LayerKML::pointToString(const TGIS_Point3D& point) {
    // A value that is no number has no KML text a reader takes back (named as the shape holds it).
    for (const auto& [what, v] : {std::pair{"súradnica X", point.X}, std::pair{"súradnica Y", point.Y},
                                  std::pair{"výška Z", ZCoordinate == 0 ? point.Z : point.M}})
        if (!std::isfinite(v))
            GisRaiseValueRange(Path(), writingUid_, QString::fromUtf8(what), v);
    TGIS_Point3D p = point;
    KonverziaWGS(p);
    if (p.X == 0 || p.Y == 0)
        return {};
    return DotFloatToStr(p.X) + QLatin1Char(',') + DotFloatToStr(p.Y) + QLatin1Char(',') +
           DotFloatToStr(ZCoordinate == 0 ? p.Z : p.M);
}

void TGIS_LayerKML::writeData(QXmlStreamWriter& xml, const TGIS_Shape& shp) {
    // Name: the name field, else the label, else the field "name".
    QString name = NameField.isEmpty() ? labelOf(shp) : fieldText(shp, NameField);
    if (name.trimmed().isEmpty())
        name = fieldText(shp, QStringLiteral("name"));
    if (!name.trimmed().isEmpty()) {
        xml.writeStartElement(QStringLiteral("name"));
        xml.writeCharacters(kmlXmlText(name));
        xml.writeEndElement();
        lineBreak(xml);
    }

    QString description;
    const QString head = NameField.isEmpty() ? labelOf(shp) : fieldText(shp, NameField);
    if (!head.trimmed().isEmpty())
        description += head + QStringLiteral("<BR>");
    if (const TGIS_LayerVector* layer = shp.Layer()) {
        for (int i = 0; i < layer->Fields(); ++i) {
            const TGIS_FieldInfo& f = layer->FieldInfo(i);
            if (f.Deleted || f.Temporary)
                continue;
            const TGIS_Variant v = shp.fieldValue(i);
            if (v.isNull() || v.isUnassigned())
                continue;
            const QString text = f.FieldType == TGIS_FieldType::Date || v.kind() == TGIS_Variant::Kind::Date
                                     ? v.toDateTime().toString(Qt::ISODate)
                                     : v.toString();
            if (text.trimmed().isEmpty())
                continue;
            const QString& fieldName = f.NewName;
            if (isInternalName(fieldName) || fieldName.toLower() == QLatin1String("name"))
                continue;
            if (!FExportAll && !isTextField(fieldName))
                continue;
            description += kLineBreak + fieldName + QLatin1Char('=') + text + QStringLiteral("<BR>");
        }
    }
    if (description.isEmpty())
        description = fieldText(shp, QStringLiteral("description"));
    xml.writeStartElement(QStringLiteral("description"));
    // Character data splits any "]]>" of the text itself.
    xml.writeCDATA(kmlXmlText(description));
    xml.writeEndElement();
    lineBreak(xml);

    if (LookAt) {
        const TGIS_Extent e = shp.Extent();
        TGIS_Point3D centre{(e.XMin + e.XMax) / 2, (e.YMin + e.YMax) / 2, 0, 0};
        const int64_t counted = ImportReport.UnconvertedPoints; // the view is no point of the data
        KonverziaWGS(centre);
        ImportReport.UnconvertedPoints = counted;
        xml.writeStartElement(QStringLiteral("LookAt"));
        xml.writeTextElement(QStringLiteral("longitude"), DotFloatToStr(centre.X));
        xml.writeTextElement(QStringLiteral("latitude"), DotFloatToStr(centre.Y));
        xml.writeTextElement(QStringLiteral("range"), DotFloatToStr(LookAtRange));
        xml.writeEndElement();
        lineBreak(xml);
    }
}

void TGIS_LayerKML::writeCoordinates(QXmlStreamWriter& xml, const std::vector<TGIS_Point3D>& points,
                                     bool ring) {
    xml.writeStartElement(QStringLiteral("coordinates"));
    QString text = kLineBreak;
    for (const TGIS_Point3D& p : points)
        text += pointToString(p) + kLineBreak;
    // A ring that does not repeat its first point is closed as KML requires.
    if (ring && !points.empty() &&
        (points.front().X != points.back().X || points.front().Y != points.back().Y))
        text += pointToString(points.front()) + kLineBreak;
    xml.writeCharacters(text);
    xml.writeEndElement();
    lineBreak(xml);
}

void TGIS_LayerKML::writeGeometry(QXmlStreamWriter& xml, const TGIS_Shape& shp) {
    writingUid_ = shp.Uid();
    const auto flags = [&](bool lines) {
        if (Extrude)
            xml.writeTextElement(QStringLiteral("extrude"), QStringLiteral("1"));
        if (Tessellate && lines)
            xml.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
        if (!AltitudeMode.isEmpty())
            xml.writeTextElement(QStringLiteral("altitudeMode"), kmlXmlText(AltitudeMode));
    };
    std::vector<std::vector<TGIS_Point3D>> parts;
    for (const auto& part : shp.Parts())
        if (!part.empty())
            parts.emplace_back(part.begin(), part.end());

    // Each geometry of the placemark: points, lines, or polygons as (outer ring, its holes).
    std::vector<std::vector<std::vector<TGIS_Point3D>>> polygons;
    if (shp.ShapeType() == TGIS_ShapeType::Polygon) {
        // Outer rings at even nesting depth; each ring at odd depth is a hole of the innermost
        // even ring around it.
        const std::vector<int> depth = gisgeom::ringDepths(parts);
        std::vector<int> owner(parts.size(), -1);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (depth[i] % 2 == 0) {
                owner[i] = int(polygons.size());
                polygons.push_back({parts[i]});
            }
        }
        // A ring at odd depth is a hole of the smallest ring one level up that holds all its
        // points; one without such a ring is written as a polygon of its own rather than lost.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (depth[i] % 2 == 0)
                continue;
            int best = -1;
            double bestArea = 0;
            for (size_t j = 0; j < parts.size(); ++j) {
                if (depth[j] != depth[i] - 1)
                    continue;
                const bool inside = std::all_of(parts[i].begin(), parts[i].end(), [&](const TGIS_Point3D& p) {
                    return gisgeom::pointInRing(p, parts[j]) >= 0;
                });
                const double area = std::fabs(gisgeom::ringSignedArea(parts[j]));
                if (inside && (best < 0 || area < bestArea)) {
                    best = int(j);
                    bestArea = area;
                }
            }
            if (best >= 0)
                polygons[size_t(owner[size_t(best)])].push_back(parts[i]);
            else
                polygons.push_back({parts[i]});
        }
    }
    const bool points =
        shp.ShapeType() == TGIS_ShapeType::MultiPoint || shp.ShapeType() == TGIS_ShapeType::Point;
    size_t count = shp.ShapeType() == TGIS_ShapeType::Polygon ? polygons.size() : parts.size();
    if (points) {
        count = 0;
        for (const auto& part : parts)
            count += part.size();
    }
    if (count == 0)
        return;
    const bool multi = count > 1;
    if (multi) {
        xml.writeStartElement(QStringLiteral("MultiGeometry"));
        lineBreak(xml);
    }
    if (points) {
        for (const auto& part : parts) {
            for (const TGIS_Point3D& p : part) {
                xml.writeStartElement(QStringLiteral("Point"));
                flags(false);
                writeCoordinates(xml, {p}, false);
                xml.writeEndElement();
                lineBreak(xml);
            }
        }
    } else if (shp.ShapeType() == TGIS_ShapeType::Arc) {
        for (const auto& part : parts) {
            xml.writeStartElement(QStringLiteral("LineString"));
            flags(true);
            writeCoordinates(xml, part, false);
            xml.writeEndElement();
            lineBreak(xml);
        }
    } else {
        for (const auto& rings : polygons) {
            xml.writeStartElement(QStringLiteral("Polygon"));
            flags(true);
            for (size_t r = 0; r < rings.size(); ++r) {
                xml.writeStartElement(r == 0 ? QStringLiteral("outerBoundaryIs")
                                             : QStringLiteral("innerBoundaryIs"));
                xml.writeStartElement(QStringLiteral("LinearRing"));
                writeCoordinates(xml, rings[r], true);
                xml.writeEndElement();
                xml.writeEndElement();
                lineBreak(xml);
            }
            xml.writeEndElement();
            lineBreak(xml);
        }
    }
    if (multi) {
        xml.writeEndElement();
        lineBreak(xml);
    }
}

void TGIS_LayerKML::writeDocument(QXmlStreamWriter& xml, TGIS_LayerVector& source, const ExportItems& items,
                                  bool& stopped) {
    xml.writeStartDocument();
    lineBreak(xml);
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    lineBreak(xml);
    xml.writeStartElement(QStringLiteral("Document"));
    lineBreak(xml);
    xml.writeTextElement(QStringLiteral("name"), kmlXmlText(Name));
    lineBreak(xml);

    // One style per combination of colours, in the order the shapes first use them.
    std::map<StyleKey, int> styles;
    std::vector<int> styleOfItem;
    for (const auto& it : items) {
        const StyleKey k = styleOf(*it.second.shape);
        auto found = styles.find(k);
        if (found == styles.end()) {
            const int id = int(styles.size()) + 1;
            found = styles.emplace(k, id).first;
            xml.writeStartElement(QStringLiteral("Style"));
            xml.writeAttribute(QStringLiteral("id"), QStringLiteral("s%1").arg(id));
            xml.writeStartElement(QStringLiteral("IconStyle"));
            xml.writeTextElement(QStringLiteral("color"), kmlColor(k.icon));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("LineStyle"));
            xml.writeTextElement(QStringLiteral("color"), kmlColor(k.line));
            xml.writeTextElement(QStringLiteral("width"), QString::number(k.width));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("PolyStyle"));
            xml.writeTextElement(QStringLiteral("color"), kmlColor(k.poly));
            xml.writeEndElement();
            xml.writeEndElement();
            lineBreak(xml);
        }
        styleOfItem.push_back(found->second);
    }

    // A previous VGI export's object list is cleared; the KML export adds nothing to it.
    vgi::GisFileVgiState& vgiState = vgi::gisFileVgi();
    if (!vgiState.LayerList)
        vgiState.LayerList = std::make_unique<vgi::Entity_List>();
    vgiState.LayerList->DeleteData();
    vgiState.LayerList->Sorted = true;

    const int32_t lastUid = source.GetLastUid();
    int64_t counter = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const TGIS_Shape& src = *items[i].first;
        xml.writeStartElement(QStringLiteral("Placemark"));
        lineBreak(xml);
        writeData(xml, src);
        xml.writeTextElement(QStringLiteral("styleUrl"), QStringLiteral("#s%1").arg(styleOfItem[i]));
        lineBreak(xml);
        writeGeometry(xml, *items[i].second.shape);
        xml.writeEndElement();
        lineBreak(xml);
        ++ImportReport.Imported;
        if (counter % 100 == 1 && RaiseBusyEvent(this, src.Uid(), lastUid)) {
            stopped = true;
            ImportReport.Stopped = true;
            return;
        }
        ++counter;
    }
    xml.writeEndElement();
    lineBreak(xml);
    xml.writeEndElement();
    lineBreak(xml);
    xml.writeEndDocument();
}

void TGIS_LayerKML::ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                  const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                  bool _truncated) {
    if (!_layer)
        return;
    if (FPath.isEmpty())
        throw EGIS_Exception(GIS_RS_ERR_LAYERSAVERROR, FPath);
    const bool self = _layer == this;
    const TGIS_BusySave busy(*_layer, Name);
    RaiseBusyEvent(this, -1, -1);

    // The file must be writable before anything else happens.
    TKmlOutputFile out(FPath);
    out.open();

    if (!self)
        ImportStructure(*_layer);
    ImportReport = {};

    const ExportItems items = exportItems(*_layer, _extent, _type, _scope, _shape, _de9im, _truncated);
    bool stopped = false;
    try {
        QXmlStreamWriter xml(out.device());
        writeDocument(xml, *_layer, items, stopped);
        if (xml.hasError())
            out.fail(out.writtenPath(), errno != 0 ? errno : EIO);
    } catch (...) {
        RaiseBusyEvent(this, -1, -1);
        throw; // the output file removes its temporary file
    }
    // The last moment to stop: after the commit the new file is what the target holds.
    if (!stopped)
        GisCommitStep("written", FPath);
    if (RaiseBusyEvent(this, -1, -1) && !stopped) {
        stopped = true;
        ImportReport.Stopped = true;
    }
    if (stopped)
        return; // the old file stays; the temporary file goes with out
    out.commit();
    ImportReport.Written = true;

    FIsModified = false;
    if (!self) {
        // The layer now stands for the written file, read when it is used.
        readBackLater([this] { readFile(); });
    }
}

void TGIS_LayerKML::SaveData() {
    ImportLayerEx(this, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), nullptr, QString(), false);
}

void TGIS_LayerKML::Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                          TGIS_DimensionType _dim) {
    TGIS_LayerVector::Build(_path, _extent, _type, _dim);
    SaveData();
}
