#include "formats/gis_layer_shp.h"

#include "formats/gis_shp_io.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "platform/core/code_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <shapefil.h>

namespace {

// DBF language driver bytes of the code pages that have one.
struct Ldid {
    int codePage;
    int ldid;
};
constexpr Ldid kLdids[] = {{437, 0x01},  {850, 0x02},  {1252, 0x03}, {852, 0x64},  {866, 0x65},  {865, 0x66},
                           {1250, 0xC8}, {1251, 0xC9}, {1254, 0xCA}, {1253, 0xCB}, {1257, 0xCC}, {874, 0x50},
                           {932, 0x13},  {936, 0x4D},  {949, 0x4E},  {950, 0x4F}};

const char* const kExtensions[] = {"shp", "shx", "dbf", "cpg"};

QString withExt(const QString& base, const char* ext) {
    return base + QLatin1Char('.') + QLatin1String(ext);
}

QString pathBase(const QString& path) {
    const QFileInfo fi(path);
    const QString dir = fi.path();
    const QString base = fi.completeBaseName();
    return dir == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? base
                                                                              : dir + QLatin1Char('/') + base;
}

QString backupName(const QString& base, const char* ext) {
    return base + QStringLiteral(".~") + QLatin1String(ext);
}

struct ShpCloser {
    void operator()(SHPInfo* h) const {
        if (h)
            SHPClose(h);
    }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const {
        if (h)
            DBFClose(h);
    }
};
struct ObjDeleter {
    void operator()(SHPObject* o) const {
        if (o)
            SHPDestroyObject(o);
    }
};
using ShpHandle = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfHandle = std::unique_ptr<DBFInfo, DbfCloser>;
using ShpObj = std::unique_ptr<SHPObject, ObjDeleter>;

int shpTypeOf(TGIS_ShapeType t, bool z) {
    switch (t) {
    case TGIS_ShapeType::Point:
        return z ? SHPT_POINTZ : SHPT_POINT;
    case TGIS_ShapeType::MultiPoint:
        return z ? SHPT_MULTIPOINTZ : SHPT_MULTIPOINT;
    case TGIS_ShapeType::Arc:
        return z ? SHPT_ARCZ : SHPT_ARC;
    case TGIS_ShapeType::Polygon:
        return z ? SHPT_POLYGONZ : SHPT_POLYGON;
    case TGIS_ShapeType::Unknown:
        break;
    }
    return SHPT_POINT;
}

TGIS_ShapeType kitTypeOf(int shpType) {
    switch (shpType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return TGIS_ShapeType::Point;
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
        return TGIS_ShapeType::MultiPoint;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return TGIS_ShapeType::Arc;
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
    case SHPT_MULTIPATCH:
        return TGIS_ShapeType::Polygon;
    default:
        return TGIS_ShapeType::Unknown;
    }
}

// The text of a number as the DBF column holds it.
QString numberText(const TGIS_Variant& v, const TGIS_FieldInfo& f) {
    if (f.FieldType == TGIS_FieldType::Number && f.Decimal == 0)
        return QString::number(v.toInt64());
    return QString::number(v.toFloat(), 'f', f.Decimal);
}

// Cuts bytes to at most width without splitting a UTF-8 sequence.
QByteArray fitBytes(QByteArray bytes, int width, int codePage) {
    if (bytes.size() <= width)
        return bytes;
    qsizetype n = width;
    if (codePage == 65001)
        while (n > 0 && (uint8_t(bytes[n]) & 0xC0) == 0x80)
            --n;
    bytes.truncate(n);
    return bytes;
}

// One field of the attribute table.
struct DbfColumn {
    int fieldIndex; // in the layer
    TGIS_FieldInfo info;
    int width;
};

void removeFiles(const QString& base) {
    for (const char* e : kExtensions)
        QFile::remove(withExt(base, e));
}

} // namespace

TGIS_LayerSHP::TGIS_LayerSHP() {
    addSubType(TGIS_LayerSubType::Persistent);
    FileInfo = QStringLiteral("ESRI Shapefile");
}

QString TGIS_LayerSHP::temporaryBase(const QString& path) {
    return pathBase(path) + QStringLiteral("~tmp");
}

QString TGIS_LayerSHP::cpgText(int codePage) {
    if (codePage == 65001)
        return QStringLiteral("UTF-8");
    return QString::number(codePage);
}

int TGIS_LayerSHP::codePageFromDbf(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return 0;
    if (t.startsWith(QLatin1String("LDID/"))) {
        const int ldid = t.mid(5).toInt();
        for (const Ldid& l : kLdids)
            if (l.ldid == ldid)
                return l.codePage;
        return 0;
    }
    if (t == QLatin1String("UTF-8") || t == QLatin1String("UTF8"))
        return 65001;
    static const QRegularExpression digits(QStringLiteral("(\\d{3,5})"));
    const auto m = digits.match(t);
    if (m.hasMatch()) {
        const int cp = m.captured(1).toInt();
        if (t.contains(QLatin1String("8859")))
            return 28590 + cp % 10; // "ISO 8859-2" and the like
        return cp;
    }
    return 0;
}

void TGIS_LayerSHP::setUp() {
    if (FPath.isEmpty() || !QFileInfo::exists(FPath))
        return;
    readFiles();
}

void TGIS_LayerSHP::readFiles() {
    const QString base = pathBase(FPath);
    ShpHandle shp(SHPOpen(QFile::encodeName(withExt(base, "shp")).constData(), "rb"));
    if (!shp)
        throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
    DbfHandle dbf(DBFOpen(QFile::encodeName(withExt(base, "dbf")).constData(), "rb"));
    if (dbf && FCodePageForced == 0) {
        const char* cp = DBFGetCodePage(dbf.get());
        const int codePage = cp ? codePageFromDbf(QString::fromLatin1(cp)) : 0;
        if (codePage > 0)
            FCodePage = codePage;
    }
    const int codePage = CodePage();

    int entities = 0, shpType = 0;
    double minB[4], maxB[4];
    SHPGetInfo(shp.get(), &entities, &shpType, minB, maxB);
    DefaultShapeType = kitTypeOf(shpType);
    const bool hasZ = shpType == SHPT_POINTZ || shpType == SHPT_ARCZ || shpType == SHPT_POLYGONZ ||
                      shpType == SHPT_MULTIPOINTZ || shpType == SHPT_MULTIPATCH;
    DefaultDimension = hasZ ? TGIS_DimensionType::XYZ : TGIS_DimensionType::XY;

    // Columns of the table: fields of the layer of the same name, or new ones.
    std::vector<int> columnField;
    std::vector<char> columnType;
    const int nFields = dbf ? DBFGetFieldCount(dbf.get()) : 0;
    for (int i = 0; i < nFields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(dbf.get(), i);
        const QString fieldName = zeq::CodePage::decode(QByteArray(name), codePage).trimmed();
        TGIS_FieldType type = TGIS_FieldType::String;
        switch (native) {
        case 'N':
            type = TGIS_FieldType::Number;
            break;
        case 'F':
            type = TGIS_FieldType::Float;
            break;
        case 'L':
            type = TGIS_FieldType::Boolean;
            break;
        case 'D':
            type = TGIS_FieldType::Date;
            break;
        default:
            break;
        }
        int idx = FindField(fieldName);
        // A column written by this layer carries the field's export name (cut to 10 characters).
        for (int k = 0; idx < 0 && k < Fields(); ++k)
            if (!FieldInfo(k).Deleted && FieldInfo(k).ExportName.compare(fieldName, Qt::CaseInsensitive) == 0)
                idx = k;
        if (idx < 0) {
            AddFieldInternal(fieldName, type, width, decimals);
            idx = Fields() - 1;
        }
        columnField.push_back(idx);
        columnType.push_back(native);
    }

    const int records = dbf ? DBFGetRecordCount(dbf.get()) : 0;
    for (int r = 0; r < entities; ++r) {
        ShpObj obj(SHPReadObject(shp.get(), r));
        TGIS_ShapeType t = obj ? kitTypeOf(obj->nSHPType) : TGIS_ShapeType::Unknown;
        if (t == TGIS_ShapeType::Unknown)
            t = DefaultShapeType == TGIS_ShapeType::Unknown ? TGIS_ShapeType::Point : DefaultShapeType;
        TGIS_Shape* s = adoptShape(TGIS_Shape::CreateOfType(t, DefaultDimension));
        if (obj && obj->nVertices > 0) {
            s->Lock(TGIS_Lock::Internal);
            const int parts = std::max(obj->nParts, 1);
            for (int p = 0; p < parts; ++p) {
                const int start = obj->nParts > 0 ? obj->panPartStart[p] : 0;
                const int end =
                    (obj->nParts > 0 && p + 1 < obj->nParts) ? obj->panPartStart[p + 1] : obj->nVertices;
                s->AddPart();
                for (int v = start; v < end; ++v)
                    s->AddPoint3D(TGIS_Point3D{obj->padfX[v], obj->padfY[v], obj->padfZ ? obj->padfZ[v] : 0.0,
                                               obj->padfM ? obj->padfM[v] : 0.0});
            }
            s->Unlock();
        }
        if (r >= records)
            continue;
        for (int c = 0; c < nFields; ++c) {
            if (DBFIsAttributeNULL(dbf.get(), r, c)) {
                s->setFieldValue(columnField[size_t(c)], TGIS_Variant::Null());
                continue;
            }
            const QByteArray raw(DBFReadStringAttribute(dbf.get(), r, c));
            const TGIS_FieldInfo& f = FieldInfo(columnField[size_t(c)]);
            TGIS_Variant v;
            switch (columnType[size_t(c)]) {
            case 'L': {
                const char ch = raw.isEmpty() ? '?' : raw[0];
                v = TGIS_Variant(ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y');
                break;
            }
            case 'C':
                v = TGIS_Variant(zeq::CodePage::decode(raw, codePage));
                break;
            case 'D': {
                const QDate d = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
                v = d.isValid() ? TGIS_Variant(QDateTime(d, QTime(0, 0))) : TGIS_Variant::Null();
                break;
            }
            default:
                v = TGIS_Variant(QString::fromLatin1(raw));
                break;
            }
            try {
                s->setFieldValue(columnField[size_t(c)], convertForField(f, v));
            } catch (const EGIS_Exception&) {
                // A number column holding text that is no number: keep the text rather than lose it.
                s->setFieldValue(columnField[size_t(c)], v);
            }
        }
    }
    FIsModified = false;
}

void TGIS_LayerSHP::ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                  const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                  bool _truncated) {
    if (!_layer)
        return;
    if (FPath.isEmpty())
        throw EGIS_Exception(GIS_RS_ERR_LAYERSAVERROR, FPath);
    const bool self = _layer == this;
    const TGIS_BusySave busy(*_layer, Name);

    if (!self)
        ImportStructure(*_layer);
    PrepareExportFieldNames(XBASE_FLDNAME_LEN_WRITE);
    const int codePage = CodePage();

    // The shapes to write, prepared (cut when _truncated) with their sources.
    const ExportItems items = exportItems(*_layer, _extent, _type, _scope, _shape, _de9im, _truncated);

    TGIS_ShapeType fileType = _type;
    if (fileType == TGIS_ShapeType::Unknown)
        fileType = !items.empty() ? items.front().second.shape->ShapeType() : DefaultShapeType;
    if (fileType == TGIS_ShapeType::Unknown)
        fileType = TGIS_ShapeType::Point;
    // A shapefile holds one shape type: the others are counted for the caller, not dropped unseen.
    TGIS_ImportReport report;
    for (const auto& it : items)
        if (it.second.shape->ShapeType() != fileType)
            report.skipType(it.second.shape->ShapeType());
    bool hasZ = false;
    for (const auto& it : items) {
        if (it.second.shape->ShapeType() != fileType)
            continue;
        for (const auto& part : it.second.shape->Parts())
            for (const auto& p : part)
                if (p.Z != 0.0)
                    hasZ = true;
    }

    // The source keeps each shape's area in P_AREA; the attribute records are written from the source.
    const bool hasArea = _layer->FindField(QStringLiteral("P_AREA")) >= 0;
    if (hasArea)
        for (const auto& it : items)
            if (it.second.shape->ShapeType() == fileType)
                it.first->SetField(QStringLiteral("P_AREA"), TGIS_Variant(it.first->Area()));

    // Columns; a column is widened when a value would not fit the field's width.
    std::vector<DbfColumn> columns;
    for (int i = 0; i < Fields(); ++i) {
        const TGIS_FieldInfo& f = FieldInfo(i);
        if (f.Deleted || f.Temporary || !f.Saved || f.Binary)
            continue;
        columns.push_back(DbfColumn{i, f, std::max(1, f.Width)});
    }
    for (auto& c : columns) {
        if (c.info.FieldType == TGIS_FieldType::Boolean) {
            c.width = 1;
            continue;
        }
        if (c.info.FieldType == TGIS_FieldType::Date) {
            c.width = 8;
            continue;
        }
        for (const auto& it : items) {
            if (it.second.shape->ShapeType() != fileType)
                continue;
            const TGIS_Variant v = it.first->GetField(c.info.NewName);
            if (v.isNull() || v.isUnassigned())
                continue;
            int need = 0;
            if (c.info.FieldType == TGIS_FieldType::String)
                need = int(zeq::CodePage::encode(v.toString(), codePage).size());
            else
                need = int(numberText(v, c.info).size());
            // Widened up to the usual limit; a number column is never narrowed below its own width.
            const int limit = c.info.FieldType == TGIS_FieldType::String ? 254 : std::max(c.width, 20);
            c.width = std::clamp(need, std::min(c.width, limit), limit);
        }
    }

    const QString base = pathBase(FPath);
    const QString tmp = temporaryBase(FPath);
    bool stopped = false;
    // Every temporary file is created by truncation; the check sees a write, flush or close that
    // fails (a full disk shows only when the buffers go out).
    GisShpWriteCheck check;
    try {
        errno = 0;
        ShpHandle shp(SHPCreateLL(QFile::encodeName(withExt(tmp, "shp")).constData(),
                                  shpTypeOf(fileType, hasZ), check.hooks()));
        if (!shp) {
            check.raiseIfFailed();
            GisShpWriteCheck::raiseFor(withExt(tmp, "shp"));
        }
        errno = 0;
        DbfHandle dbf(DBFCreateLL(QFile::encodeName(withExt(tmp, "dbf")).constData(),
                                  cpgText(codePage).toLatin1().constData(), check.hooks()));
        if (!dbf) {
            check.raiseIfFailed();
            GisShpWriteCheck::raiseFor(withExt(tmp, "dbf"));
        }
        check.raiseIfFailed();
        for (const Ldid& l : kLdids)
            if (l.codePage == codePage)
                dbf->iLanguageDriver = l.ldid;
        for (const auto& c : columns) {
            const QByteArray name =
                zeq::CodePage::encode(c.info.ExportName, codePage, report.UnencodableChars);
            int r = -1;
            switch (c.info.FieldType) {
            case TGIS_FieldType::String:
                r = DBFAddNativeFieldType(dbf.get(), name.constData(), 'C', c.width, 0);
                break;
            case TGIS_FieldType::Number:
                r = DBFAddNativeFieldType(dbf.get(), name.constData(), 'N', c.width, c.info.Decimal);
                break;
            case TGIS_FieldType::Float:
                r = DBFAddNativeFieldType(dbf.get(), name.constData(), 'F', c.width, c.info.Decimal);
                break;
            case TGIS_FieldType::Boolean:
                r = DBFAddNativeFieldType(dbf.get(), name.constData(), 'L', 1, 0);
                break;
            case TGIS_FieldType::Date:
                r = DBFAddNativeFieldType(dbf.get(), name.constData(), 'D', 8, 0);
                break;
            }
            if (r < 0)
                throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, withExt(tmp, "dbf"), 0);
        }

        const int32_t lastUid = _layer->GetLastUid();
        int record = 0;
        int64_t counter = 0;
        for (const auto& it : items) {
            TGIS_Shape* src = it.first;
            const TGIS_Shape* shp2 = it.second.shape;
            if (shp2->ShapeType() != fileType)
                continue;
            // Geometry: rings closed, outer rings and holes oriented by containment.
            std::vector<int> starts;
            std::vector<double> xs, ys, zs, ms;
            for (const auto& part : shp2->Parts()) {
                if (part.empty())
                    continue;
                starts.push_back(int(xs.size()));
                for (const auto& p : part) {
                    xs.push_back(p.X);
                    ys.push_back(p.Y);
                    zs.push_back(p.Z);
                    ms.push_back(p.M);
                }
                if (fileType == TGIS_ShapeType::Polygon &&
                    (part.front().X != part.back().X || part.front().Y != part.back().Y)) {
                    xs.push_back(part.front().X);
                    ys.push_back(part.front().Y);
                    zs.push_back(part.front().Z);
                    ms.push_back(part.front().M);
                }
            }
            const int type = shpTypeOf(fileType, hasZ);
            ShpObj obj;
            if (xs.empty()) {
                obj.reset(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
            } else if (fileType == TGIS_ShapeType::Point) {
                obj.reset(SHPCreateSimpleObject(type, 1, xs.data(), ys.data(), zs.data()));
            } else if (fileType == TGIS_ShapeType::MultiPoint) {
                obj.reset(SHPCreateSimpleObject(type, int(xs.size()), xs.data(), ys.data(), zs.data()));
            } else {
                obj.reset(SHPCreateObject(type, -1, int(starts.size()), starts.data(), nullptr,
                                          int(xs.size()), xs.data(), ys.data(), zs.data(), ms.data()));
                if (fileType == TGIS_ShapeType::Polygon)
                    SHPRewindObject(shp.get(), obj.get());
            }
            if (!obj || SHPWriteObject(shp.get(), -1, obj.get()) < 0) {
                check.raiseIfFailed();
                GisShpWriteCheck::raiseFor(withExt(tmp, "shp"));
            }

            for (size_t c = 0; c < columns.size(); ++c) {
                const DbfColumn& col = columns[c];
                const TGIS_Variant v = src->GetField(col.info.NewName);
                const int ci = int(c);
                int ok = 1;
                if (v.isNull() || v.isUnassigned()) {
                    ok = DBFWriteNULLAttribute(dbf.get(), record, ci);
                } else {
                    switch (col.info.FieldType) {
                    case TGIS_FieldType::String: {
                        const QByteArray b =
                            fitBytes(zeq::CodePage::encode(v.toString(), codePage, report.UnencodableChars),
                                     col.width, codePage);
                        ok = DBFWriteStringAttribute(dbf.get(), record, ci, b.constData());
                        break;
                    }
                    case TGIS_FieldType::Number:
                    case TGIS_FieldType::Float:
                        if (col.info.FieldType == TGIS_FieldType::Number && col.info.Decimal == 0) {
                            // Integers as their own digits: through a double, those above 2^53
                            // would change.
                            QByteArray text = QByteArray::number(qlonglong(v.toInt64()));
                            if (text.size() > col.width)
                                throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, withExt(tmp, "dbf"), 0);
                            text = text.rightJustified(col.width, ' ');
                            ok = DBFWriteAttributeDirectly(dbf.get(), record, ci, text.data());
                            break;
                        }
                        ok = DBFWriteDoubleAttribute(
                            dbf.get(), record, ci, col.info.Decimal == 0 ? double(v.toInt64()) : v.toFloat());
                        break;
                    case TGIS_FieldType::Boolean:
                        ok = DBFWriteLogicalAttribute(dbf.get(), record, ci, v.toBool() ? 'T' : 'F');
                        break;
                    case TGIS_FieldType::Date: {
                        // shapelib's typed writers read a date column's value as a double: the
                        // YYYYMMDD text goes in directly.
                        const QDate d = v.toDateTime().date();
                        if (!d.isValid()) {
                            ok = DBFWriteNULLAttribute(dbf.get(), record, ci);
                            break;
                        }
                        QByteArray text = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
                        ok = DBFWriteAttributeDirectly(dbf.get(), record, ci, text.data());
                        break;
                    }
                    }
                }
                if (!ok)
                    throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, withExt(tmp, "dbf"), 0);
            }
            ++record;
            if (counter % 100 == 1 && RaiseBusyEvent(this, src->Uid(), lastUid)) {
                stopped = true;
                break;
            }
            ++counter;
        }
        report.Imported = record;
        // The checked close: shapelib writes the headers and the rest of its buffers here.
        SHPClose(shp.release());
        DBFClose(dbf.release());
        check.raiseIfFailed();
    } catch (...) {
        removeFiles(tmp);
        throw;
    }
    if (stopped) {
        removeFiles(tmp);
        report.Imported = 0;
        report.Stopped = true;
        ImportReport = report;
        return;
    }

    // Put the new files in place; the old ones become the backups. On a failed rename the backups
    // go back to their names.
    std::vector<const char*> moved;
    for (const char* e : kExtensions) {
        const QString target = withExt(base, e);
        const QString backup = backupName(base, e);
        if (!QFileInfo::exists(withExt(tmp, e))) {
            continue;
        }
        QFile::remove(backup);
        if (QFileInfo::exists(target) && !QFile::rename(target, backup)) {
            for (const char* m : moved) {
                QFile::remove(withExt(base, m));
                QFile::rename(backupName(base, m), withExt(base, m));
            }
            removeFiles(tmp);
            throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, target, 0);
        }
        if (!QFile::rename(withExt(tmp, e), target)) {
            QFile::rename(backup, target);
            for (const char* m : moved) {
                QFile::remove(withExt(base, m));
                QFile::rename(backupName(base, m), withExt(base, m));
            }
            removeFiles(tmp);
            throw EGIS_Exception(GIS_RS_ERR_FILEWRITE, target, 0);
        }
        moved.push_back(e);
    }
    FIsModified = false;
    ImportReport = report;
    if (!self) {
        // The layer now stands for the written file.
        clearShapes();
        readFiles();
        opened_ = true;
    }
}

void TGIS_LayerSHP::SaveData() {
    ImportLayerEx(this, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), nullptr, QString(), false);
}

void TGIS_LayerSHP::Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                          TGIS_DimensionType _dim) {
    TGIS_LayerVector::Build(_path, _extent, _type, _dim);
    SaveData();
}
