#include "formats/gis_layer_shp.h"

#include "formats/gis_dbf_text.h"
#include "formats/gis_shp_io.h"
#include "giskit/gis_file_commit.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "platform/core/code_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstring>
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

QStringList TGIS_LayerSHP::SetFiles(const QString& path) {
    QStringList files;
    for (const char* e : kExtensions)
        files << withExt(pathBase(path), e);
    return files;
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

namespace {

qint64 fileSize(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? fi.size() : -1;
}

[[noreturn]] void raiseDamaged(const QString& path, const QString& detail) {
    throw EGIS_Exception(GIS_RS_ERR_FILEREAD, path, 0, detail);
}

// A .shx whose size is not what its header says, or not whole records, cannot be trusted: the
// offsets it gives would send the reader into the wrong bytes.
void checkIndex(const QString& shx) {
    QFile f(shx);
    if (!f.open(QIODevice::ReadOnly))
        return; // shapelib says what is missing
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    if (head.size() < 100 || (size - 100) % 8 != 0)
        raiseDamaged(shx, QStringLiteral("poškodený alebo skrátený súbor (%1 bajtov)").arg(size));
    const auto b = [&head](int i) { return quint32(uint8_t(head[i])); };
    const qint64 declared = qint64((b(24) << 24) | (b(25) << 16) | (b(26) << 8) | b(27)) * 2;
    if (declared != size)
        raiseDamaged(shx, QStringLiteral("poškodený alebo skrátený súbor (%1 bajtov, hlavička uvádza %2)")
                              .arg(size)
                              .arg(declared));
}

// The table must hold every record its header counts.
void checkTable(const QString& dbf, const DBFInfo* h) {
    const qint64 need = qint64(h->nHeaderLength) + qint64(h->nRecords) * qint64(h->nRecordLength);
    const qint64 size = fileSize(dbf);
    if (size < need)
        raiseDamaged(dbf,
                     QStringLiteral("poškodený alebo skrátený súbor (%1 bajtov, %2 záznamov potrebuje %3)")
                         .arg(size)
                         .arg(h->nRecords)
                         .arg(need));
}

// A number column's text in the plain form the writers give ("-12", "3.2500"; shapelib cuts the
// blanks) as the value the field's conversion makes of it, without the conversion's text road;
// false for every other text, which takes that road.
bool plainNumber(QByteArrayView raw, const TGIS_FieldInfo& f, TGIS_Variant& out) {
    if (f.FieldType != TGIS_FieldType::Number && f.FieldType != TGIS_FieldType::Float)
        return false;
    const char* const first = raw.data();
    const char* const last = first + raw.size();
    const auto digits = [last](const char* p) {
        while (p != last && *p >= '0' && *p <= '9')
            ++p;
        return p;
    };
    const char* p = first != last && *first == '-' ? first + 1 : first;
    const char* q = digits(p);
    if (q == p)
        return false;
    const bool fraction = q != last && *q == '.';
    if (fraction) {
        p = q + 1;
        q = digits(p);
        if (q == p)
            return false;
    }
    if (q != last)
        return false;
    if (f.FieldType == TGIS_FieldType::Number && f.Decimal == 0) {
        int64_t i = 0;
        if (fraction || std::from_chars(first, last, i).ec != std::errc())
            return false;
        out = TGIS_Variant(i);
        return true;
    }
    double d = 0;
    if (std::from_chars(first, last, d).ec != std::errc() || !std::isfinite(d))
        return false;
    out = TGIS_Variant(d);
    return true;
}

} // namespace

TGIS_Variant TGIS_LayerSHP::gdalNumberOf(QByteArrayView text, bool whole) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i; // from_chars takes "-" alone
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (whole) {
        int64_t n = 0;
        const auto r = std::from_chars(first, last, n);
        return TGIS_Variant(r.ec == std::errc() ? n : int64_t(0));
    }
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    return TGIS_Variant(r.ec == std::errc() && std::isfinite(d) ? d : 0.0);
}

void TGIS_LayerSHP::readFiles() {
    DamagedValues = 0;
    DamagedSamples.clear();
    const QString base = pathBase(FPath);
    const QString shpPath = withExt(base, "shp");
    const QString shxPath = withExt(base, "shx");
    const QString dbfPath = withExt(base, "dbf");
    GisShpIo io;
    checkIndex(shxPath);
    ShpHandle shp(SHPOpenLL(QFile::encodeName(shpPath).constData(), "rb", io.hooks()));
    if (!shp) {
        if (!io.messages().isEmpty())
            raiseDamaged(FPath, io.messages().front());
        throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
    }
    DbfHandle dbf;
    if (QFileInfo::exists(dbfPath)) {
        dbf.reset(DBFOpenLL(QFile::encodeName(dbfPath).constData(), "rb", io.hooks()));
        if (!dbf)
            raiseDamaged(dbfPath,
                         io.messages().isEmpty() ? QStringLiteral("poškodený súbor") : io.messages().front());
        checkTable(dbfPath, dbf.get());
    }
    if (dbf && FCodePageForced == 0) {
        const char* cp = DBFGetCodePage(dbf.get());
        const int codePage = cp ? codePageFromDbf(QString::fromLatin1(cp)) : 0;
        if (codePage > 0)
            FCodePage = codePage;
    }
    // One converter for the whole table, made once the table's own code page is known.
    zeq::CodePageDecoder decoder(CodePage());

    int entities = 0, shpType = 0;
    double minB[4], maxB[4];
    SHPGetInfo(shp.get(), &entities, &shpType, minB, maxB);
    DefaultShapeType = kitTypeOf(shpType);
    const bool hasZ = shpType == SHPT_POINTZ || shpType == SHPT_ARCZ || shpType == SHPT_POLYGONZ ||
                      shpType == SHPT_MULTIPOINTZ || shpType == SHPT_MULTIPATCH;
    const bool hasM = shpType == SHPT_POINTM || shpType == SHPT_ARCM || shpType == SHPT_POLYGONM ||
                      shpType == SHPT_MULTIPOINTM;
    DefaultDimension = hasZ   ? TGIS_DimensionType::XYZ
                       : hasM ? TGIS_DimensionType::XYM
                              : TGIS_DimensionType::XY;

    // Columns of the table: fields of the layer of the same name, or new ones.
    std::vector<int> columnField;
    std::vector<char> columnType;
    const int nFields = dbf ? DBFGetFieldCount(dbf.get()) : 0;
    for (int i = 0; i < nFields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(dbf.get(), i);
        const QString fieldName = decoder.decode(QByteArrayView(name, qstrlen(name))).trimmed();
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
        // A shape cut short (its record beyond the end of the .shp) comes without geometry.
        ShpObj obj(SHPReadObject(shp.get(), r));
        TGIS_ShapeType t = obj ? kitTypeOf(obj->nSHPType) : TGIS_ShapeType::Unknown;
        if (t == TGIS_ShapeType::Unknown)
            t = DefaultShapeType == TGIS_ShapeType::Unknown ? TGIS_ShapeType::Point : DefaultShapeType;
        TGIS_Shape* s = adoptShape(t, DefaultDimension);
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
            const char* text = DBFReadStringAttribute(dbf.get(), r, c);
            if (!text)
                raiseDamaged(dbfPath, io.messages().isEmpty() ? QStringLiteral("poškodený súbor")
                                                              : io.messages().front());
            const QByteArrayView raw(text);
            const TGIS_FieldInfo& f = FieldInfo(columnField[size_t(c)]);
            TGIS_Variant v;
            if ((columnType[size_t(c)] == 'N' || columnType[size_t(c)] == 'F') && plainNumber(raw, f, v)) {
                s->setFieldValue(columnField[size_t(c)], v);
                continue;
            }
            switch (columnType[size_t(c)]) {
            case 'L': {
                const char ch = raw.isEmpty() ? '?' : raw[0];
                v = TGIS_Variant(ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y');
                break;
            }
            case 'C':
                v = TGIS_Variant(decoder.decode(raw));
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
                const char native = columnType[size_t(c)];
                if (native != 'N' && native != 'F') {
                    // A text column whose field here is a number (a P_ field): the text is kept, as
                    // it stands in the table.
                    s->setFieldValue(columnField[size_t(c)], v);
                    continue;
                }
                // A number column holding text that is no number: read as GDAL reads it, so that
                // every output gets the same value, and said.
                const TGIS_Variant read =
                    gdalNumberOf(raw, f.FieldType == TGIS_FieldType::Number && f.Decimal == 0);
                s->setFieldValue(columnField[size_t(c)], read);
                if (DamagedSamples.size() < kDamagedKept)
                    DamagedSamples.push_back(DamagedValue{r + 1, f.NewName, v.toString(), read});
                ++DamagedValues;
            }
        }
    }
    FIsModified = false;
}

// ---- the export, step by step ----

struct TGIS_LayerSHP::DbfColumn {
    // How the column's values are read and written.
    enum class Form : uint8_t { Text, Integer, Real, Logical, Date };
    int fieldIndex = -1; // in the layer
    TGIS_FieldInfo info;
    int width = 1;
    Form form = Form::Text;
    // A Float column without decimals writes its values rounded as the integer read rounds them;
    // it takes the variant's road (such columns come only from outside files).
    bool roundedReal = false;
    // The field of the shapes' source layer the values come from, looked up once (null: by name
    // for each shape, as for a computed GIS_ name); typed when its column is read as it is stored.
    const TGIS_LayerVector* source = nullptr;
    int sourceIndex = -1;
    bool typed = false;
    // A text column's values, encoded once: shape k's bytes end at textEnds[k] (they begin where
    // the previous ones end), textNull[k] for a null.
    QByteArray textBytes;
    std::vector<qsizetype> textEnds;
    std::vector<uint8_t> textNull;

    using Kind = TGIS_Variant::Kind;
    TGIS_Variant valueOf(const TGIS_Shape& shape) const;
    // The shape's value (row: its typed row, maybe empty) as the column's kind. Values the typed
    // reads leave (texts in a number column, dates) take the variant's rules; a real that no
    // integer holds is Outside.
    enum class Got : uint8_t { Null, Value, Outside };
    Got readInteger(const GisValueRow& row, const TGIS_Shape& shape, int64_t& out) const;
    Got readReal(const GisValueRow& row, const TGIS_Shape& shape, double& out) const;
    bool readText(const GisValueRow& row, const TGIS_Shape& shape, QString& out) const;
    bool isNull(const GisValueRow& row, const TGIS_Shape& shape) const {
        if (typed && row) {
            const Kind k = row.kindAt(size_t(sourceIndex));
            return k == Kind::Null || k == Kind::Unassigned;
        }
        const TGIS_Variant v = valueOf(shape);
        return v.isNull() || v.isUnassigned();
    }
};

struct TGIS_LayerSHP::ExportPlan {
    ExportItems items;
    TGIS_ShapeType fileType = TGIS_ShapeType::Point;
    bool hasZ = false;
    int codePage = 0;
    TGIS_ImportReport report;
    std::vector<DbfColumn> columns;
    // Each written shape's row of typed values in the source layer (empty for a shape of another
    // layer, whose values come by name).
    std::vector<GisValueRow> rows;
};

// The shapes to write (prepared, cut when _truncated, beside their sources), the file's one shape
// type and whether it needs Z; shapes of other types are counted, not dropped unseen. Each written
// source shape gets its area in P_AREA.
void TGIS_LayerSHP::collectShapes(ExportPlan& plan, TGIS_LayerVector& _layer, const TGIS_Extent& _extent,
                                  TGIS_ShapeType _type, const QString& _scope, const TGIS_Shape* _shape,
                                  const QString& _de9im, bool _truncated) {
    plan.items = exportItems(_layer, _extent, _type, _scope, _shape, _de9im, _truncated);
    TGIS_ShapeType fileType = _type;
    if (fileType == TGIS_ShapeType::Unknown)
        fileType = !plan.items.empty() ? plan.items.front().second.shape->ShapeType() : DefaultShapeType;
    if (fileType == TGIS_ShapeType::Unknown)
        fileType = TGIS_ShapeType::Point;
    plan.fileType = fileType;
    ExportItems kept;
    kept.reserve(plan.items.size());
    for (auto& it : plan.items) {
        if (it.second.shape->ShapeType() != fileType) {
            plan.report.skipType(it.second.shape->ShapeType());
            continue;
        }
        kept.push_back(std::move(it));
    }
    plan.items = std::move(kept);
    // The Z types carry the measures too, so measures without heights also take them.
    for (const auto& it : plan.items)
        for (const auto& part : it.second.shape->Parts())
            for (const auto& p : part)
                if (p.Z != 0.0 || p.M != 0.0)
                    plan.hasZ = true;
    // The source keeps each shape's area in P_AREA; the attribute records are written from the source.
    const int area = _layer.FindField(QStringLiteral("P_AREA"));
    if (area >= 0)
        for (const auto& it : plan.items)
            it.first->SetField(QStringLiteral("P_AREA"), TGIS_Variant(it.first->Area()));
}

TGIS_Variant TGIS_LayerSHP::DbfColumn::valueOf(const TGIS_Shape& shape) const {
    if (source && shape.Layer() == source)
        return shape.GetFieldResolved(info.NewName, sourceIndex);
    return shape.GetField(info.NewName);
}

TGIS_LayerSHP::DbfColumn::Got
TGIS_LayerSHP::DbfColumn::readInteger(const GisValueRow& row, const TGIS_Shape& shape, int64_t& out) const {
    if (typed && row) {
        const Kind k = row.kindAt(size_t(sourceIndex));
        if (k == Kind::Null || k == Kind::Unassigned)
            return Got::Null;
        if (row.readInt64(size_t(sourceIndex), out))
            return Got::Value;
        double d = 0;
        if (k == Kind::Float && row.readFloat(size_t(sourceIndex), d))
            return gisRoundToInt64(d, out) ? Got::Value : Got::Outside;
    }
    const TGIS_Variant v = valueOf(shape);
    if (v.isNull() || v.isUnassigned())
        return Got::Null;
    if (v.kind() == Kind::Float)
        return gisRoundToInt64(v.toFloat(), out) ? Got::Value : Got::Outside;
    out = v.toInt64();
    return Got::Value;
}

TGIS_LayerSHP::DbfColumn::Got TGIS_LayerSHP::DbfColumn::readReal(const GisValueRow& row,
                                                                 const TGIS_Shape& shape, double& out) const {
    if (typed && row) {
        const Kind k = row.kindAt(size_t(sourceIndex));
        if (k == Kind::Null || k == Kind::Unassigned)
            return Got::Null;
        if (row.readFloat(size_t(sourceIndex), out))
            return Got::Value;
    }
    const TGIS_Variant v = valueOf(shape);
    if (v.isNull() || v.isUnassigned())
        return Got::Null;
    out = v.toFloat();
    if (roundedReal) {
        int64_t i = 0;
        if (v.kind() == Kind::Float && !gisRoundToInt64(out, i))
            return Got::Outside;
        out = double(v.toInt64());
    }
    return Got::Value;
}

bool TGIS_LayerSHP::DbfColumn::readText(const GisValueRow& row, const TGIS_Shape& shape, QString& out) const {
    if (typed && row) {
        const Kind k = row.kindAt(size_t(sourceIndex));
        if (k == Kind::Null || k == Kind::Unassigned)
            return false;
        if (k == Kind::String && row.readString(size_t(sourceIndex), out))
            return true;
    }
    const TGIS_Variant v = valueOf(shape);
    if (v.isNull() || v.isUnassigned())
        return false;
    out = v.toString();
    return true;
}

void TGIS_LayerSHP::raiseTooWide(const DbfColumn& col, const TGIS_Shape& shape, const QString& value) const {
    throw EGIS_Exception(
        GIS_RS_ERR_LAYERSAVERROR, FPath, 0,
        QStringLiteral("hodnota %1 poľa %2 tvaru %3 sa nezmestí do stĺpca (najviac %4 znakov)")
            .arg(value, col.info.NewName)
            .arg(shape.Uid())
            .arg(col.width));
}

namespace {

// The bytes of the export's texts in its code page: an ASCII text is its own bytes where the code
// page keeps ASCII as it is (most texts of a cadastral table, and every code page the layer
// writes but UTF-16's), the others go through the code page's converter.
class TextBytes {
public:
    explicit TextBytes(int codePage) : encoder_(codePage) {
        QString ascii(128, QChar());
        for (int c = 0; c < 128; ++c)
            ascii[c] = QChar(char16_t(c));
        qsizetype lost = 0;
        const QByteArray b = encoder_.encode(ascii, lost);
        asciiKept_ = lost == 0 && b.size() == 128;
        for (int c = 0; asciiKept_ && c < 128; ++c)
            asciiKept_ = b[c] == char(c);
    }
    void append(QByteArray& out, const QString& text, qsizetype& unencodable) {
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (asciiKept_ && i < n && p[i] < 0x80)
            ++i;
        if (!asciiKept_ || i < n) {
            out += encoder_.encode(text, unencodable);
            return;
        }
        const qsizetype at = out.size();
        out.resize(at + n);
        char* q = out.data() + at;
        for (i = 0; i < n; ++i)
            q[i] = char(p[i]);
    }

private:
    zeq::CodePageEncoder encoder_;
    bool asciiKept_ = false;
};

// The shortest text that reads back as v, for messages.
QString shortestText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

} // namespace

void TGIS_LayerSHP::raiseOutside(const DbfColumn& col, const GisValueRow& row,
                                 const TGIS_Shape& shape) const {
    // The value as a real, whichever road read it.
    double v = 0;
    if (!(col.typed && row && row.readFloat(size_t(col.sourceIndex), v)))
        v = col.valueOf(shape).toFloat();
    raiseTooWide(col, shape, shortestText(v));
}

// Columns and their widths, from the values the columns hold: a number column widened to its
// widest value (its extremes), a text column to its longest text, each up to the usual limit. The
// texts are encoded here, once; a real that no column width can hold is the export's error.
void TGIS_LayerSHP::columnWidths(ExportPlan& plan) {
    // Every shape written comes from one layer, whose fields stay as they are during the export.
    const TGIS_LayerVector* source = plan.items.empty() ? nullptr : plan.items.front().first->Layer();
    for (int i = 0; i < Fields(); ++i) {
        const TGIS_FieldInfo& f = FieldInfo(i);
        if (f.Deleted || f.Temporary || !f.Saved || f.Binary)
            continue;
        using Form = DbfColumn::Form;
        Form form = Form::Text;
        switch (f.FieldType) {
        case TGIS_FieldType::String:
            break;
        case TGIS_FieldType::Number:
            form = f.Decimal == 0 ? Form::Integer : Form::Real;
            break;
        case TGIS_FieldType::Float:
            form = Form::Real;
            break;
        case TGIS_FieldType::Boolean:
            form = Form::Logical;
            break;
        case TGIS_FieldType::Date:
            form = Form::Date;
            break;
        }
        DbfColumn c;
        c.fieldIndex = i;
        c.info = f;
        c.width = std::max(1, f.Width);
        c.form = form;
        c.roundedReal = f.FieldType == TGIS_FieldType::Float && f.Decimal == 0;
        if (source && !gisStartsWithGisPrefix(f.NewName)) {
            c.source = source;
            c.sourceIndex = source->FindField(f.NewName);
            size_t end = 0;
            c.typed = c.sourceIndex >= 0 && !c.roundedReal &&
                      TGIS_Shape::PlainFields(*source, &c.sourceIndex, 1, end);
        }
        plan.columns.push_back(std::move(c));
    }
    const size_t n = plan.items.size();
    plan.rows.resize(n);
    if (source)
        for (size_t k = 0; k < n; ++k)
            plan.rows[k] = plan.items[k].first->PlainValuesBelow(*source, 0);

    TextBytes encoder(plan.codePage);
    QString text;
    const auto shape = [&](size_t k) -> const TGIS_Shape& { return *plan.items[k].first; };
    // Every value of column c into range (read by its kind); a real that no integer holds is the
    // error.
    const auto extremes = [&](const DbfColumn& c, auto& range, auto zero, auto read) {
        for (size_t k = 0; k < n; ++k) {
            auto v = zero;
            const DbfColumn::Got got = (c.*read)(plan.rows[k], shape(k), v);
            if (got == DbfColumn::Got::Value)
                range.add(v);
            else if (got == DbfColumn::Got::Outside)
                raiseOutside(c, plan.rows[k], shape(k));
        }
    };
    for (DbfColumn& c : plan.columns) {
        switch (c.form) {
        case DbfColumn::Form::Logical:
            c.width = 1;
            break;
        case DbfColumn::Form::Date:
            c.width = 8;
            break;
        case DbfColumn::Form::Integer: {
            // Every int64 fits the limit: no integer is too wide.
            gisdbf::IntegerRange range;
            extremes(c, range, int64_t(0), &DbfColumn::readInteger);
            c.width = gisdbf::columnWidth(c.width, range.width(), std::max(c.width, 20));
            break;
        }
        case DbfColumn::Form::Real: {
            gisdbf::RealRange range;
            extremes(c, range, 0.0, &DbfColumn::readReal);
            const int decimals = c.roundedReal ? 0 : c.info.Decimal;
            const int limit = std::max(c.width, 20), need = range.width(decimals);
            c.width = gisdbf::columnWidth(c.width, need, limit);
            if (need > limit)
                for (size_t k = 0; k < n; ++k) {
                    double v = 0;
                    if (c.readReal(plan.rows[k], shape(k), v) == DbfColumn::Got::Value &&
                        gisdbf::realWidth(v, decimals) > limit)
                        raiseTooWide(c, shape(k), shortestText(v));
                }
            break;
        }
        case DbfColumn::Form::Text: {
            // Longer texts are cut to the limit, the format's own.
            int need = -1;
            c.textEnds.resize(n);
            c.textNull.resize(n);
            for (size_t k = 0; k < n; ++k) {
                if (c.readText(plan.rows[k], shape(k), text)) {
                    const qsizetype before = c.textBytes.size();
                    encoder.append(c.textBytes, text, plan.report.UnencodableChars);
                    need = std::max(need, int(std::min<qsizetype>(c.textBytes.size() - before, 1 << 30)));
                } else {
                    c.textNull[k] = 1;
                }
                c.textEnds[k] = c.textBytes.size();
            }
            c.width = gisdbf::columnWidth(c.width, need, 254);
            break;
        }
        }
    }
}

bool TGIS_LayerSHP::writeRecord(DBFInfo* dbf, const ExportPlan& plan, size_t k) const {
    if (plan.columns.empty())
        return true; // a table without columns holds no records
    const TGIS_Shape& shape = *plan.items[k].first;
    const GisValueRow& row = plan.rows[k];
    // shapelib starts the record (blanks) and writes the one before it; the values then go
    // straight into its record.
    if (!DBFWriteAttributeDirectly(dbf, int(k), 0, const_cast<char*>("")))
        return false;
    char* record = dbf->pszCurrentRecord;
    const bool utf8 = plan.codePage == 65001;
    for (size_t ci = 0; ci < plan.columns.size(); ++ci) {
        const DbfColumn& c = plan.columns[ci];
        char* out = record + dbf->panFieldOffset[ci];
        const int width = dbf->panFieldSize[ci];
        switch (c.form) {
        case DbfColumn::Form::Integer: {
            int64_t v = 0;
            const DbfColumn::Got got = c.readInteger(row, shape, v);
            if (got == DbfColumn::Got::Null)
                std::memset(out, '*', size_t(width));
            else if (got == DbfColumn::Got::Outside)
                raiseOutside(c, row, shape);
            else if (!gisdbf::putInteger(out, width, v))
                raiseTooWide(c, shape, QString::number(v));
            break;
        }
        case DbfColumn::Form::Real: {
            double v = 0;
            const DbfColumn::Got got = c.readReal(row, shape, v);
            if (got == DbfColumn::Got::Null)
                std::memset(out, '*', size_t(width));
            else if (got == DbfColumn::Got::Outside)
                raiseOutside(c, row, shape);
            else if (!gisdbf::putReal(out, width, v, c.roundedReal ? 0 : c.info.Decimal))
                raiseTooWide(c, shape, shortestText(v));
            break;
        }
        case DbfColumn::Form::Logical:
            if (c.isNull(row, shape)) {
                *out = '?';
            } else {
                int64_t v = 0;
                *out = (c.typed && row && row.kindAt(size_t(c.sourceIndex)) == DbfColumn::Kind::Boolean
                            ? row.readInt64(size_t(c.sourceIndex), v) && v != 0
                            : c.valueOf(shape).toBool())
                           ? 'T'
                           : 'F';
            }
            break;
        case DbfColumn::Form::Date: {
            // An empty or invalid date is written as the format's null date.
            const TGIS_Variant v = c.valueOf(shape);
            const QDate d = v.isNull() || v.isUnassigned() ? QDate() : v.toDateTime().date();
            if (!d.isValid())
                std::memset(out, '0', 8);
            else
                std::memcpy(out, d.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData(), 8);
            break;
        }
        case DbfColumn::Form::Text: {
            if (c.textNull[k])
                break; // blanks
            const qsizetype from = k ? c.textEnds[k - 1] : 0;
            const char* p = c.textBytes.constData() + from;
            size_t len = gisdbf::fitBytes(p, size_t(c.textEnds[k] - from), size_t(width), utf8);
            // A NUL byte ends the text, as in shapelib's own writer.
            len = strnlen(p, len);
            std::memcpy(out, p, len);
            break;
        }
        }
    }
    return true;
}

// Writes the three files (and the .cpg) under the temporary base; false when a busy event asked to
// stop. Raises on a failure; the caller removes the temporaries.
bool TGIS_LayerSHP::writeTemporaries(ExportPlan& plan, const QString& tmp, const TGIS_LayerVector& _layer) {
    const int codePage = plan.codePage;
    // Every file is created exclusively; the check sees a write, flush or close that fails (a full
    // disk shows only when the buffers go out).
    GisShpIo check;
    errno = 0;
    ShpHandle shp(SHPCreateLL(QFile::encodeName(withExt(tmp, "shp")).constData(),
                              shpTypeOf(plan.fileType, plan.hasZ), check.hooks()));
    if (!shp) {
        check.raiseIfFailed();
        GisShpIo::raiseFor(withExt(tmp, "shp"));
    }
    errno = 0;
    DbfHandle dbf(DBFCreateLL(QFile::encodeName(withExt(tmp, "dbf")).constData(),
                              cpgText(codePage).toLatin1().constData(), check.hooks()));
    if (!dbf) {
        check.raiseIfFailed();
        GisShpIo::raiseFor(withExt(tmp, "dbf"));
    }
    check.raiseIfFailed();
    for (const Ldid& l : kLdids)
        if (l.codePage == codePage)
            dbf->iLanguageDriver = l.ldid;
    zeq::CodePageEncoder encoder(codePage);
    for (const auto& c : plan.columns) {
        const QByteArray name = encoder.encode(c.info.ExportName, plan.report.UnencodableChars);
        char kind = 'C';
        int width = c.width, decimals = 0;
        switch (c.info.FieldType) {
        case TGIS_FieldType::String:
            break;
        case TGIS_FieldType::Number:
            kind = 'N';
            decimals = c.info.Decimal;
            break;
        case TGIS_FieldType::Float:
            kind = 'F';
            decimals = c.info.Decimal;
            break;
        case TGIS_FieldType::Boolean:
            kind = 'L';
            width = 1;
            break;
        case TGIS_FieldType::Date:
            kind = 'D';
            width = 8;
            break;
        }
        if (DBFAddNativeFieldType(dbf.get(), name.constData(), kind, width, decimals) < 0)
            throw EGIS_Exception(GIS_RS_ERR_LAYERSAVERROR, withExt(tmp, "dbf"), 0,
                                 QStringLiteral("stĺpec %1 nemožno pridať").arg(c.info.ExportName));
    }

    const int32_t lastUid = _layer.GetLastUid();
    const int type = shpTypeOf(plan.fileType, plan.hasZ);
    std::vector<int> starts;
    std::vector<double> xs, ys, zs, ms;
    int record = 0;
    int64_t counter = 0;
    for (size_t k = 0; k < plan.items.size(); ++k) {
        TGIS_Shape* src = plan.items[k].first;
        const TGIS_Shape* shp2 = plan.items[k].second.shape;
        // Geometry: rings closed, outer rings and holes oriented by containment.
        starts.clear();
        xs.clear();
        ys.clear();
        zs.clear();
        ms.clear();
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
            if (plan.fileType == TGIS_ShapeType::Polygon &&
                (part.front().X != part.back().X || part.front().Y != part.back().Y)) {
                xs.push_back(part.front().X);
                ys.push_back(part.front().Y);
                zs.push_back(part.front().Z);
                ms.push_back(part.front().M);
            }
        }
        ShpObj obj;
        if (xs.empty()) {
            obj.reset(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
        } else if (plan.fileType == TGIS_ShapeType::Point) {
            obj.reset(SHPCreateSimpleObject(type, 1, xs.data(), ys.data(), zs.data()));
        } else if (plan.fileType == TGIS_ShapeType::MultiPoint) {
            obj.reset(SHPCreateSimpleObject(type, int(xs.size()), xs.data(), ys.data(), zs.data()));
        } else {
            obj.reset(SHPCreateObject(type, -1, int(starts.size()), starts.data(), nullptr, int(xs.size()),
                                      xs.data(), ys.data(), zs.data(), ms.data()));
            if (plan.fileType == TGIS_ShapeType::Polygon)
                SHPRewindObject(shp.get(), obj.get());
        }
        if (!obj || SHPWriteObject(shp.get(), -1, obj.get()) < 0) {
            check.raiseIfFailed();
            GisShpIo::raiseFor(withExt(tmp, "shp"));
        }

        if (!writeRecord(dbf.get(), plan, k)) {
            check.raiseIfFailed();
            GisRaiseFileWrite(withExt(tmp, "dbf"), EIO);
        }
        ++record;
        if (counter % 100 == 1 && RaiseBusyEvent(this, src->Uid(), lastUid))
            return false;
        ++counter;
    }
    plan.report.Imported = record;
    // The checked close: shapelib writes the headers and the rest of its buffers here.
    SHPClose(shp.release());
    DBFClose(dbf.release());
    check.raiseIfFailed();
    return true;
}

void TGIS_LayerSHP::ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                  const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                                  bool _truncated) {
    if (!_layer)
        return;
    if (FPath.isEmpty())
        throw EGIS_Exception(GIS_RS_ERR_LAYERSAVERROR, FPath);
    const QString base = pathBase(FPath);
    // Nothing of the set may be a folder, pipe or device; one export at a time writes the set.
    for (const char* e : kExtensions)
        GisRefuseSpecialOutput(withExt(base, e));
    TGIS_OutputLock lock(FPath);
    const bool self = _layer == this;
    const TGIS_BusySave busy(*_layer, Name);

    if (!self)
        ImportStructure(*_layer);
    PrepareExportFieldNames(XBASE_FLDNAME_LEN_WRITE);
    ExportPlan plan;
    plan.codePage = CodePage();
    collectShapes(plan, *_layer, _extent, _type, _scope, _shape, _de9im, _truncated);
    columnWidths(plan);

    // A free name for the whole set of temporaries, so that no file of another writer is touched.
    std::vector<QString> suffixes;
    for (const char* e : kExtensions)
        suffixes.push_back(QLatin1Char('.') + QLatin1String(e));
    const QString tmp = GisFreeTemporaryName(temporaryBase(FPath), suffixes);
    bool complete = false;
    try {
        complete = writeTemporaries(plan, tmp, *_layer);
        // The last moment to stop: afterwards the new files are what the target holds.
        GisCommitStep("written", FPath);
        if (complete && RaiseBusyEvent(this, -1, -1))
            complete = false;
    } catch (...) {
        removeFiles(tmp); // the one roll-back: nothing of the target has been touched
        throw;
    }
    if (!complete) {
        removeFiles(tmp);
        plan.report.Imported = 0;
        plan.report.Stopped = true;
        ImportReport = plan.report;
        return;
    }

    // The new set in place of the old one, the old files kept as the backups. A file of the old
    // set that the new one lacks (a .cpg) goes to its backup: it would describe the new files.
    std::vector<TGIS_FileReplace> files;
    std::vector<QString> dropped;
    for (const char* e : kExtensions) {
        if (QFileInfo::exists(withExt(tmp, e)))
            files.push_back(TGIS_FileReplace{withExt(tmp, e), withExt(base, e)});
        else
            dropped.push_back(withExt(base, e));
    }
    GisReplaceFiles(files, lock, dropped);
    GisCommitStep("replaced", FPath);
    FIsModified = false;
    plan.report.Written = true;
    ImportReport = plan.report;
    if (!self) {
        // The layer now stands for the written file, read when it is used.
        readBackLater([this] { readFiles(); });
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
