// Reading a DXF file into the layer: sections, layer table, blocks, and one handler per entity kind
// that builds a kit shape through the object coordinate system and the block-reference matrices.
#include "formats/gis_layer_dxf.h"

#include "giskit/gis_resource.h"
#include "platform/core/code_page.h"
#include "vgi/model/vgi_layers.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

const TGIS_Color GIS_DXF_COLOR[256] = {
#define C(v)                                                                                                 \
    TGIS_Color {                                                                                             \
        0xFF000000u | (v)                                                                                    \
    }
    C(0x000000), C(0xFF0000), C(0xFFFF00), C(0x00FF00), C(0x00FFFF), C(0x0000FF), C(0xFF00FF), C(0xFFFFFF),
    C(0x808080), C(0xC0C0C0), C(0xFF0000), C(0xFF7F7F), C(0xA50000), C(0xA55252), C(0x7F0000), C(0x7F3F3F),
    C(0x4C0000), C(0x4C2626), C(0x260000), C(0x261313), C(0xFF3F00), C(0xFF9F7F), C(0xA52900), C(0xA56752),
    C(0x7F1F00), C(0x7F4F3F), C(0x4C1300), C(0x4C2F26), C(0x260900), C(0x261713), C(0xFF7F00), C(0xFFBF7F),
    C(0xA55200), C(0xA57C52), C(0x7F3F00), C(0x7F5F3F), C(0x4C2600), C(0x4C3926), C(0x261300), C(0x261C13),
    C(0xFFBF00), C(0xFFDF7F), C(0xA57C00), C(0xA59152), C(0x7F5F00), C(0x7F6F3F), C(0x4C3900), C(0x4C4226),
    C(0x261C00), C(0x262113), C(0xFFFF00), C(0xFFFF7F), C(0xA5A500), C(0xA5A552), C(0x7F7F00), C(0x7F7F3F),
    C(0x4C4C00), C(0x4C4C26), C(0x262600), C(0x262613), C(0xBFFF00), C(0xDFFF7F), C(0x7CA500), C(0x91A552),
    C(0x5F7F00), C(0x6F7F3F), C(0x394C00), C(0x424C26), C(0x1C2600), C(0x212613), C(0x7FFF00), C(0xBFFF7F),
    C(0x52A500), C(0x7CA552), C(0x3F7F00), C(0x5F7F3F), C(0x264C00), C(0x394C26), C(0x132600), C(0x1C2613),
    C(0x3FFF00), C(0x9FFF7F), C(0x29A500), C(0x67A552), C(0x1F7F00), C(0x4F7F3F), C(0x134C00), C(0x2F4C26),
    C(0x092600), C(0x172613), C(0x00FF00), C(0x7FFF7F), C(0x00A500), C(0x52A552), C(0x007F00), C(0x3F7F3F),
    C(0x004C00), C(0x264C26), C(0x002600), C(0x132613), C(0x00FF3F), C(0x7FFF9F), C(0x00A529), C(0x52A567),
    C(0x007F1F), C(0x3F7F4F), C(0x004C13), C(0x264C2F), C(0x002609), C(0x132617), C(0x00FF7F), C(0x7FFFBF),
    C(0x00A552), C(0x52A57C), C(0x007F3F), C(0x3F7F5F), C(0x004C26), C(0x264C39), C(0x002613), C(0x13261C),
    C(0x00FFBF), C(0x7FFFDF), C(0x00A57C), C(0x52A591), C(0x007F5F), C(0x3F7F6F), C(0x004C39), C(0x264C42),
    C(0x00261C), C(0x132621), C(0x00FFFF), C(0x7FFFFF), C(0x00A5A5), C(0x52A5A5), C(0x007F7F), C(0x3F7F7F),
    C(0x004C4C), C(0x264C4C), C(0x002626), C(0x132626), C(0x00BFFF), C(0x7FDFFF), C(0x007CA5), C(0x5291A5),
    C(0x005F7F), C(0x3F6F7F), C(0x00394C), C(0x26424C), C(0x001C26), C(0x132126), C(0x007FFF), C(0x7FBFFF),
    C(0x0052A5), C(0x527CA5), C(0x003F7F), C(0x3F5F7F), C(0x00264C), C(0x26394C), C(0x001326), C(0x131C26),
    C(0x003FFF), C(0x7F9FFF), C(0x0029A5), C(0x5267A5), C(0x001F7F), C(0x3F4F7F), C(0x00134C), C(0x262F4C),
    C(0x000926), C(0x131726), C(0x0000FF), C(0x7F7FFF), C(0x0000A5), C(0x5252A5), C(0x00007F), C(0x3F3F7F),
    C(0x00004C), C(0x26264C), C(0x000026), C(0x131326), C(0x3F00FF), C(0x9F7FFF), C(0x2900A5), C(0x6752A5),
    C(0x1F007F), C(0x4F3F7F), C(0x13004C), C(0x2F264C), C(0x090026), C(0x171326), C(0x7F00FF), C(0xBF7FFF),
    C(0x5200A5), C(0x7C52A5), C(0x3F007F), C(0x5F3F7F), C(0x26004C), C(0x39264C), C(0x130026), C(0x1C1326),
    C(0xBF00FF), C(0xDF7FFF), C(0x7C00A5), C(0x9152A5), C(0x5F007F), C(0x6F3F7F), C(0x39004C), C(0x42264C),
    C(0x1C0026), C(0x211326), C(0xFF00FF), C(0xFF7FFF), C(0xA500A5), C(0xA552A5), C(0x7F007F), C(0x7F3F7F),
    C(0x4C004C), C(0x4C264C), C(0x260026), C(0x261326), C(0xFF00BF), C(0xFF7FDF), C(0xA5007C), C(0xA55291),
    C(0x7F005F), C(0x7F3F6F), C(0x4C0039), C(0x4C2642), C(0x26001C), C(0x261321), C(0xFF007F), C(0xFF7FBF),
    C(0xA50052), C(0xA5527C), C(0x7F003F), C(0x7F3F5F), C(0x4C0026), C(0x4C2639), C(0x260013), C(0x26131C),
    C(0xFF003F), C(0xFF7F9F), C(0xA50029), C(0xA55267), C(0x7F001F), C(0x7F3F4F), C(0x4C0013), C(0x4C262F),
    C(0x260009), C(0x261317), C(0x333333), C(0x505050), C(0x696969), C(0x828282), C(0xBEBEBE), C(0xFFFFFF),
#undef C
};

namespace {

using P3 = TGIS_Point3D;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Arcs and bulges are drawn with a step of at most 4 degrees.
constexpr double kArcStep = 4.0 * kDeg;

// An affine transformation of 3D points: rows of a 3 x 4 matrix.
struct Mat {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    P3 apply(const P3& p) const {
        return P3{m[0][0] * p.X + m[0][1] * p.Y + m[0][2] * p.Z + m[0][3],
                  m[1][0] * p.X + m[1][1] * p.Y + m[1][2] * p.Z + m[1][3],
                  m[2][0] * p.X + m[2][1] * p.Y + m[2][2] * p.Z + m[2][3], 0};
    }
    P3 applyVector(const P3& v) const {
        return P3{m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z,
                  m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
                  m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z, 0};
    }
    friend Mat operator*(const Mat& a, const Mat& b) {
        Mat r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = j == 3 ? a.m[i][3] : 0;
                for (int k = 0; k < 3; ++k)
                    s += a.m[i][k] * b.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
    static Mat translate(double x, double y, double z) {
        Mat r;
        r.m[0][3] = x, r.m[1][3] = y, r.m[2][3] = z;
        return r;
    }
    static Mat rotateZ(double a) {
        Mat r;
        r.m[0][0] = std::cos(a), r.m[0][1] = -std::sin(a);
        r.m[1][0] = std::sin(a), r.m[1][1] = std::cos(a);
        return r;
    }
    static Mat scale(double x, double y, double z) {
        Mat r;
        r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
        return r;
    }
};

double norm(const P3& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}
P3 cross(const P3& a, const P3& b) {
    return P3{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X, 0};
}
P3 unit(const P3& v) {
    const double n = norm(v);
    return n > 0 ? P3{v.X / n, v.Y / n, v.Z / n, 0} : P3{0, 0, 1, 0};
}
P3 sub(const P3& a, const P3& b) {
    return P3{a.X - b.X, a.Y - b.Y, a.Z - b.Z, 0};
}

// The object coordinate system of an extrusion direction by the arbitrary axis rule.
Mat ocs(const P3& extrusion) {
    Mat r;
    if (extrusion.X == 0 && extrusion.Y == 0 && extrusion.Z > 0)
        return r;
    const P3 n = unit(extrusion);
    const P3 ax = std::fabs(n.X) < 1.0 / 64 && std::fabs(n.Y) < 1.0 / 64 ? unit(cross(P3{0, 1, 0, 0}, n))
                                                                         : unit(cross(P3{0, 0, 1, 0}, n));
    const P3 ay = unit(cross(n, ax));
    const P3 cols[3] = {ax, ay, n};
    for (int j = 0; j < 3; ++j) {
        r.m[0][j] = cols[j].X;
        r.m[1][j] = cols[j].Y;
        r.m[2][j] = cols[j].Z;
    }
    return r;
}

// The points of a bulged segment from a to b (b excluded), in the plane of a.
void addBulge(std::vector<P3>& out, const P3& a, const P3& b, double bulge) {
    out.push_back(a);
    if (bulge == 0 || !std::isfinite(bulge))
        return;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double chord = std::hypot(dx, dy);
    if (chord == 0)
        return;
    // The centre lies on the chord's left normal at c (1 - b^2) / 4b from its midpoint; a positive
    // bulge runs counter-clockwise through the included angle 4 atan(b).
    const double d = chord * (1 - bulge * bulge) / (4 * bulge);
    const double cx = (a.X + b.X) / 2 - dy / chord * d;
    const double cy = (a.Y + b.Y) / 2 + dx / chord * d;
    const double r = std::hypot(a.X - cx, a.Y - cy);
    if (!std::isfinite(r))
        return;
    const double theta = 4 * std::atan(bulge);
    const double start = std::atan2(a.Y - cy, a.X - cx);
    const int n = std::max(1, int(std::ceil(std::fabs(theta) / kArcStep)));
    for (int i = 1; i < n; ++i) {
        const double t = start + theta * i / n;
        out.push_back(P3{cx + r * std::cos(t), cy + r * std::sin(t), a.Z, 0});
    }
}

struct DxfEntity {
    QByteArray type;
    std::vector<TGIS_DxfPair> pairs;
    int64_t where = 0;
};

struct DxfBlock {
    QString name;
    P3 base;
    std::vector<DxfEntity> entities;
};

// Where entities come from: the ENTITIES section of the file or a block's list.
class EntitySource {
public:
    virtual ~EntitySource() = default;
    virtual const DxfEntity* next() = 0;
    virtual void pushBack() = 0;
};

class ListSource : public EntitySource {
public:
    explicit ListSource(const std::vector<DxfEntity>& list) : list_(list) {}
    const DxfEntity* next() override { return i_ < list_.size() ? &list_[i_++] : nullptr; }
    void pushBack() override {
        if (i_ > 0)
            --i_;
    }

private:
    const std::vector<DxfEntity>& list_;
    size_t i_ = 0;
};

// Values of the groups common to every entity.
struct Common {
    QString layer = QStringLiteral("0");
    int32_t color = 256;
    QString lineType;
    QString handle;
    P3 extrusion{0, 0, 1, 0};
    size_t end = 0; // the entity's own groups end here; extended data follows
};

bool isType(const QByteArray& t, const char* name) {
    return t == name;
}

} // namespace

// One read of one file into the layer.
class DxfImport {
public:
    DxfImport(TGIS_LayerDXF& layer, const QByteArray& bytes, const QString& path)
        : L(layer), R(bytes, path), codePage_(layer.CodePage()) {}

    void run();

private:
    class StreamSource;
    friend class StreamSource;

    QString str(const TGIS_DxfPair& p) const;
    void setCodePage(int cp) {
        if (cp != codePage_)
            layerTexts_.clear();
        codePage_ = cp;
    }
    void readEntityBody(DxfEntity& e);
    void skipSection();
    void readHeader();
    void readTables();
    void readBlocks();
    void readEntities();

    // Layer names, which repeat from entity to entity, decoded once each.
    QString layerText(const TGIS_DxfPair& p) const;
    const QString& typeText(const QByteArray& type);
    TGIS_DxfLayer& subLayer(const QString& name);

    Common common(const DxfEntity& e) const;
    QString layerOf(const Common& c) const;
    int32_t colorOf(const Common& c);
    // M times the object coordinate system of the extrusion, kept for the next entity with the same
    // two (most entities of a drawing share them).
    const Mat& objectMatrix(const P3& extrusion);
    TGIS_Shape* begin(TGIS_ShapeType type, bool zeq);
    void style(TGIS_Shape* s, const Common& c, const QString& layerName);
    void finish(TGIS_Shape* s, const DxfEntity& e, const Common& c, const QString& layerName);
    void readAde(TGIS_Shape* s, const DxfEntity& e, size_t from);

    void dispatch(const DxfEntity& e, EntitySource& src);
    void onPoint(const DxfEntity& e);
    void onLine(const DxfEntity& e);
    void onCircle(const DxfEntity& e);
    void onArc(const DxfEntity& e);
    void onEllipse(const DxfEntity& e);
    void onSolid(const DxfEntity& e, bool face);
    void onText(const DxfEntity& e, int kind);
    void onShape(const DxfEntity& e);
    void onLwPolyline(const DxfEntity& e);
    void onPolyline(const DxfEntity& e, EntitySource& src);
    void onInsert(const DxfEntity& e, EntitySource& src);
    void onHatch(const DxfEntity& e, bool mpolygon);
    void onSpline(const DxfEntity& e);
    void onMline(const DxfEntity& e);

    TGIS_LayerDXF& L;
    TGIS_DxfReader R;
    int codePage_;
    bool sawCodePage_ = false;
    std::unordered_map<QString, DxfBlock> blocks_;
    // Expansion state of block references.
    Mat M;
    QString insertLayer_;
    int32_t insertColor_ = 7;
    std::unordered_set<QString> expanding_;
    int depth_ = 0;
    int64_t expanded_ = 0;
    // Raw layer name -> decoded name, emptied when the code page changes (and when it grows large).
    mutable std::map<std::string, QString, std::less<>> layerTexts_;
    // The records of the DXF layers by the names entities give.
    std::unordered_map<QString, TGIS_DxfLayer*> subLayers_;
    std::map<QByteArray, QString> typeTexts_;
    std::map<QByteArray, QString>::iterator lastTypeText_ = typeTexts_.end();
    struct RecentSubLayer {
        QString name;
        TGIS_DxfLayer* sub;
    };
    std::vector<RecentSubLayer> recentSubLayers_;
    struct {
        bool valid = false;
        Mat m;
        P3 extrusion;
        Mat product;
    } objectMatrix_;
    // Buffers of onLwPolyline, kept from entity to entity.
    struct LwVertex {
        P3 p;
        double bulge = 0;
    };
    std::vector<LwVertex> lwVerts_;
    std::vector<P3> lwPoints_;
    std::vector<QString> colorTexts_ = [] {
        std::vector<QString> t;
        for (int i = 0; i < 257; ++i)
            t.push_back(QString::number(i));
        return t;
    }();
};

class DxfImport::StreamSource : public EntitySource {
public:
    explicit StreamSource(DxfImport& imp) : imp_(imp) {}
    const DxfEntity* next() override {
        if (back_) {
            back_ = false;
            return &buf_;
        }
        TGIS_DxfPair p;
        if (!imp_.R.next(p))
            imp_.R.failHere(); // the section is cut
        if (p.code != 0)
            imp_.R.fail(p.where);
        if (p.is("ENDSEC"))
            return nullptr;
        // The buffer keeps its bytes from entity to entity; only their content changes.
        buf_.type.resize(p.size);
        std::memcpy(buf_.type.data(), p.data, size_t(p.size));
        buf_.where = p.where;
        imp_.readEntityBody(buf_);
        return &buf_;
    }
    void pushBack() override { back_ = true; }

private:
    DxfImport& imp_;
    DxfEntity buf_;
    bool back_ = false;
};

QString DxfImport::str(const TGIS_DxfPair& p) const {
    bool high = false, backslash = false;
    for (int32_t i = 0; i < p.size; ++i) {
        const uint8_t c = uint8_t(p.data[i]);
        if (c > 127) {
            high = true;
            break;
        }
        backslash |= c == '\\';
    }
    if (!high && !backslash)
        return QString::fromLatin1(p.data, p.size);
    QString s = high ? zeq::CodePage::decode(p.bytes(), codePage_) : QString::fromLatin1(p.data, p.size);
    // Characters outside the code page are written as \U+XXXX.
    qsizetype at = s.indexOf(QLatin1String("\\U+"));
    while (at >= 0 && at + 7 <= s.size()) {
        bool ok = false;
        const uint cp = s.mid(at + 3, 4).toUInt(&ok, 16);
        if (ok) {
            s.replace(at, 7, QString(QChar(char16_t(cp))));
            at = s.indexOf(QLatin1String("\\U+"), at + 1);
        } else {
            at = s.indexOf(QLatin1String("\\U+"), at + 3);
        }
    }
    return s;
}

QString DxfImport::layerText(const TGIS_DxfPair& p) const {
    const std::string_view raw(p.data, size_t(p.size));
    auto it = layerTexts_.find(raw);
    if (it == layerTexts_.end()) {
        if (layerTexts_.size() >= 4096)
            layerTexts_.clear();
        it = layerTexts_.emplace(std::string(raw), str(p)).first;
    }
    return it->second;
}

const QString& DxfImport::typeText(const QByteArray& type) {
    // Entities of one kind mostly follow each other; the map's nodes stay where they are.
    if (lastTypeText_ != typeTexts_.end() && lastTypeText_->first == type)
        return lastTypeText_->second;
    auto it = typeTexts_.find(type);
    if (it == typeTexts_.end())
        it = typeTexts_.emplace(type, QString::fromLatin1(type)).first;
    lastTypeText_ = it;
    return it->second;
}

TGIS_DxfLayer& DxfImport::subLayer(const QString& name) {
    // Layer names mostly come from layerText and share its few texts' data, so the records of those
    // are found by the data pointer first (a kept text's data cannot belong to another one); std::map
    // keeps its nodes where they are, so the records found can be kept.
    for (const RecentSubLayer& r : recentSubLayers_)
        if (r.name.constData() == name.constData() && r.name.size() == name.size())
            return *r.sub;
    TGIS_DxfLayer*& sub = subLayers_[name];
    if (!sub)
        sub = &L.getSubLayer(name);
    if (recentSubLayers_.size() < 16)
        recentSubLayers_.push_back({name, sub});
    return *sub;
}

void DxfImport::readEntityBody(DxfEntity& e) {
    // Each pair is read straight into its place in the list.
    std::vector<TGIS_DxfPair>& pairs = e.pairs;
    pairs.clear();
    for (;;) {
        TGIS_DxfPair& p = pairs.emplace_back();
        if (!R.next(p)) {
            pairs.pop_back();
            return;
        }
        if (p.code == 0) {
            pairs.pop_back();
            R.pushBack();
            return;
        }
    }
}

void DxfImport::skipSection() {
    TGIS_DxfPair p;
    while (R.next(p))
        if (p.code == 0 && p.is("ENDSEC"))
            return;
    R.failHere();
}

void DxfImport::run() {
    TGIS_DxfPair p;
    while (R.next(p)) {
        if (p.code == 999)
            continue;
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("EOF"))
            break;
        if (p.is("SECTION")) {
            TGIS_DxfPair name;
            if (!R.next(name) || name.code != 2)
                R.failHere();
            if (name.is("HEADER"))
                readHeader();
            else if (name.is("TABLES"))
                readTables();
            else if (name.is("BLOCKS"))
                readBlocks();
            else if (name.is("ENTITIES"))
                readEntities();
            else
                skipSection();
            continue;
        }
        // Entities outside a section: SHAPE entities are read, anything else is passed over.
        DxfEntity e;
        e.type = p.bytes();
        e.where = p.where;
        readEntityBody(e);
        if (isType(e.type, "SHAPE"))
            onShape(e);
    }
    L.fileCodePage_ = codePage_;
}

void DxfImport::readHeader() {
    TGIS_DxfPair p;
    QString var;
    while (R.next(p)) {
        if (p.code == 0) {
            if (p.is("ENDSEC"))
                return;
            R.fail(p.where);
        }
        if (p.code == 9) {
            var = str(p);
            continue;
        }
        if (var == QLatin1String("$DWGCODEPAGE") && p.code == 3 && !sawCodePage_) {
            const QString v = str(p).toUpper();
            int cp = 0;
            if (v.contains(QLatin1String("UTF")) && v.contains(QLatin1Char('8'))) {
                cp = 65001;
            } else {
                qsizetype i = v.size();
                while (i > 0 && v[i - 1].isDigit())
                    --i;
                cp = v.mid(i).toInt();
            }
            if (L.FCodePageForced == 0 && cp > 0 && zeq::CodePage::isSupported(cp))
                setCodePage(cp);
        } else if (var == QLatin1String("$ACADVER") && p.code == 1) {
            // From AutoCAD 2007 on, texts are UTF-8 whatever the code page says.
            if (L.FCodePageForced == 0 && str(p) >= QLatin1String("AC1021")) {
                setCodePage(65001);
                sawCodePage_ = true;
            }
        }
    }
    R.failHere();
}

void DxfImport::readTables() {
    TGIS_DxfPair p;
    DxfEntity e;
    while (R.next(p)) {
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("ENDSEC"))
            return;
        e.type = p.bytes();
        readEntityBody(e);
        if (isType(e.type, "STYLE")) {
            QString name, font;
            for (const TGIS_DxfPair& q : e.pairs) {
                if (q.code == 2)
                    name = str(q);
                else if (q.code == 3)
                    font = str(q);
            }
            if (!name.isEmpty())
                L.FStyles[vgi::asciiUpper(name)] = font;
            continue;
        }
        if (!isType(e.type, "LAYER"))
            continue;
        QString name;
        int32_t color = 7;
        int32_t flags = 0;
        QString lineType;
        for (const TGIS_DxfPair& q : e.pairs) {
            if (q.code == 2)
                name = str(q);
            else if (q.code == 62)
                color = int32_t(q.number);
            else if (q.code == 70)
                flags = int32_t(q.number);
            else if (q.code == 6)
                lineType = str(q);
        }
        if (name.isEmpty())
            continue;
        TGIS_DxfLayer& l = L.getSubLayer(name);
        l.Name = name;
        l.Color = color == 0 ? 7 : std::abs(color);
        l.Hidden = color < 0 || (flags & 1) != 0;
        l.LineType = lineType;
    }
    R.failHere();
}

void DxfImport::readBlocks() {
    TGIS_DxfPair p;
    while (R.next(p)) {
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("ENDSEC"))
            return;
        DxfEntity head;
        head.type = p.bytes();
        head.where = p.where;
        readEntityBody(head);
        if (isType(head.type, "SHAPE")) {
            onShape(head);
            continue;
        }
        if (!isType(head.type, "BLOCK"))
            continue;
        DxfBlock b;
        for (const TGIS_DxfPair& q : head.pairs) {
            if (q.code == 2)
                b.name = str(q);
            else if (q.code == 10)
                b.base.X = q.number;
            else if (q.code == 20)
                b.base.Y = q.number;
            else if (q.code == 30)
                b.base.Z = q.number;
        }
        // The block's entities up to ENDBLK.
        for (;;) {
            if (!R.next(p))
                R.failHere();
            if (p.code != 0)
                R.fail(p.where);
            DxfEntity e;
            e.type = p.bytes();
            e.where = p.where;
            readEntityBody(e);
            if (isType(e.type, "ENDBLK"))
                break;
            if (isType(e.type, "ENDSEC"))
                R.fail(p.where);
            b.entities.push_back(std::move(e));
        }
        const QString key = vgi::asciiUpper(b.name);
        if (!key.isEmpty() && !blocks_.count(key))
            blocks_.emplace(key, std::move(b));
    }
    R.failHere();
}

void DxfImport::readEntities() {
    StreamSource src(*this);
    std::map<QByteArray, int> counts;
    std::pair<const QByteArray, int>* last = nullptr;
    while (const DxfEntity* e = src.next()) {
        L.currShape = nullptr;
        if (!last || last->first != e->type)
            last = &*counts.try_emplace(e->type, 0).first;
        ++last->second;
        dispatch(*e, src);
    }
    for (const auto& [kind, n] : counts)
        L.entityCounts_[QString::fromLatin1(kind)] += n;
}

Common DxfImport::common(const DxfEntity& e) const {
    Common c;
    c.end = e.pairs.size();
    for (size_t i = 0; i < e.pairs.size(); ++i) {
        const TGIS_DxfPair& p = e.pairs[i];
        switch (p.code) {
        case 1001:
            c.end = i;
            return c;
        case 8:
            c.layer = layerText(p);
            break;
        case 62:
            c.color = int32_t(p.number);
            break;
        case 6:
            c.lineType = str(p);
            break;
        case 5:
            c.handle = str(p);
            break;
        case 210:
            c.extrusion.X = p.number;
            break;
        case 220:
            c.extrusion.Y = p.number;
            break;
        case 230:
            c.extrusion.Z = p.number;
            break;
        default:
            break;
        }
    }
    return c;
}

QString DxfImport::layerOf(const Common& c) const {
    if (c.layer == QLatin1String("0") && !insertLayer_.isEmpty())
        return insertLayer_;
    return c.layer.isEmpty() ? QStringLiteral("0") : c.layer;
}

int32_t DxfImport::colorOf(const Common& c) {
    if (c.color == 0)
        return insertColor_;
    if (c.color == 256 || c.color < -255 || c.color > 256)
        return subLayer(layerOf(c)).Color;
    return std::abs(c.color);
}

const Mat& DxfImport::objectMatrix(const P3& extrusion) {
    auto& c = objectMatrix_;
    if (!c.valid || std::memcmp(&c.m, &M, sizeof(Mat)) != 0 ||
        std::memcmp(&c.extrusion, &extrusion, sizeof(P3)) != 0) {
        c.product = M * ocs(extrusion);
        c.m = M;
        c.extrusion = extrusion;
        c.valid = true;
    }
    return c.product;
}

TGIS_Shape* DxfImport::begin(TGIS_ShapeType type, bool zeq) {
    TGIS_Shape* s = L.CreateShape(type, TGIS_DimensionType::XYZ);
    L.currShape = s;
    s->Lock(TGIS_Lock::Projection);
    s->AddPart();
    if (zeq)
        L.doZEQ();
    return s;
}

void DxfImport::style(TGIS_Shape* s, const Common& c, const QString& layerName) {
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    if (subLayer(layerName).Hidden)
        s->setHidden(true);
    if (!c.handle.isEmpty())
        L.putField(s, f.DXF_HANDLE, TGIS_Variant(c.handle));
    const int32_t aci = colorOf(c);
    L.putField(s, f.DXF_COLOR,
               TGIS_Variant(aci >= 0 && aci < 257 ? colorTexts_[size_t(aci)] : QString::number(aci)));
    if (!c.lineType.isEmpty())
        L.putField(s, f.DXF_LINETYPE, TGIS_Variant(c.lineType));
    if (aci >= 1 && aci <= 255 && aci != 7) {
        TGIS_ParamsSection& params = s->Params();
        params.Line.Color = GIS_DXF_COLOR[aci];
        params.Marker.Color = GIS_DXF_COLOR[aci];
        params.Area.OutlineColor = GIS_DXF_COLOR[aci];
    }
}

void DxfImport::finish(TGIS_Shape* s, const DxfEntity& e, const Common& c, const QString& layerName) {
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    L.putField(s, f.DXF_LAYER, TGIS_Variant(layerName));
    L.putField(s, f.DXF_TYPE, TGIS_Variant(typeText(e.type)));
    style(s, c, layerName);
    if (s->GetNumPoints() > 0)
        L.putField(s, f.DXF_ELEVATION,
                   TGIS_Variant(s->Parts().front().empty() ? 0.0 : s->Parts().front()[0].Z));
    if (c.end < e.pairs.size())
        readAde(s, e, c.end);
    s->Unlock();
}

void DxfImport::readAde(TGIS_Shape* s, const DxfEntity& e, size_t from) {
    QStringList items;
    bool inAde = false;
    for (size_t i = from; i < e.pairs.size(); ++i) {
        const TGIS_DxfPair& p = e.pairs[i];
        if (p.code == 1001)
            inAde = p.is("ADE");
        else if (inAde && p.code == 1000)
            items << str(p);
    }
    if (items.isEmpty())
        return;
    if (L.OnADE) {
        L.OnADE(L, *s, items);
        return;
    }
    // Fields that the file names and the layer lacks are added as text fields, up to a limit.
    constexpr int kMaxAddedFields = 256;
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = item.left(eq).trimmed();
        // The kit's own fields (GIS_ computed ones, the reader's DXF_ ones) are not taken from files.
        if (name.isEmpty() || name.startsWith(QLatin1String("GIS_"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1String("DXF_"), Qt::CaseInsensitive))
            continue;
        int idx = L.FindField(name);
        if (idx < 0) {
            if (L.Fields() >= kMaxAddedFields + 40)
                continue;
            L.AddFieldInternal(name, TGIS_FieldType::String, 64, 0);
            idx = L.FindField(name);
        }
        try {
            L.putField(s, idx, TGIS_Variant(item.mid(eq + 1)));
        } catch (const EGIS_Exception&) {
            // A value the field cannot hold leaves the field as it was.
        }
    }
}

void DxfImport::dispatch(const DxfEntity& e, EntitySource& src) {
    const QByteArray& t = e.type;
    if (isType(t, "LINE"))
        onLine(e);
    else if (isType(t, "LWPOLYLINE"))
        onLwPolyline(e);
    else if (isType(t, "POLYLINE"))
        onPolyline(e, src);
    else if (isType(t, "POINT"))
        onPoint(e);
    else if (isType(t, "CIRCLE"))
        onCircle(e);
    else if (isType(t, "ARC"))
        onArc(e);
    else if (isType(t, "ELLIPSE"))
        onEllipse(e);
    else if (isType(t, "SOLID"))
        onSolid(e, false);
    else if (isType(t, "3DFACE"))
        onSolid(e, true);
    else if (isType(t, "TEXT"))
        onText(e, 0);
    else if (isType(t, "MTEXT"))
        onText(e, 1);
    else if (isType(t, "ATTRIB"))
        onText(e, 2);
    else if (isType(t, "SHAPE"))
        onShape(e);
    else if (isType(t, "INSERT"))
        onInsert(e, src);
    else if (isType(t, "HATCH"))
        onHatch(e, false);
    else if (isType(t, "MPOLYGON"))
        onHatch(e, true);
    else if (isType(t, "SPLINE"))
        onSpline(e);
    else if (isType(t, "MLINE"))
        onMline(e);
}

namespace {

// Reads the coordinate groups base, base + 10 and base + 20 of a pair into a point.
bool setCoord(P3& p, const TGIS_DxfPair& q, int base) {
    if (q.code == base)
        p.X = q.number;
    else if (q.code == base + 10)
        p.Y = q.number;
    else if (q.code == base + 20)
        p.Z = q.number;
    else
        return false;
    return true;
}

} // namespace

void DxfImport::onPoint(const DxfEntity& e) {
    const Common c = common(e);
    P3 p;
    double height = 0, angle = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (!setCoord(p, q, 10)) {
            if (q.code == 40)
                height = q.number;
            else if (q.code == 50)
                angle = q.number;
        }
    }
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    s->AddPoint3D(M.apply(p));
    L.putField(s, L.fieldSlots().P_HEIGHT, TGIS_Variant(height));
    L.putField(s, L.fieldSlots().P_ANGLE, TGIS_Variant(angle));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onLine(const DxfEntity& e) {
    const Common c = common(e);
    P3 a, b;
    for (size_t i = 0; i < c.end; ++i)
        if (!setCoord(a, e.pairs[i], 10))
            setCoord(b, e.pairs[i], 11);
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    s->AddPoint3D(M.apply(a));
    s->AddPoint3D(M.apply(b));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onCircle(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre;
    double r = 0;
    for (size_t i = 0; i < c.end; ++i)
        if (!setCoord(centre, e.pairs[i], 10) && e.pairs[i].code == 40)
            r = e.pairs[i].number;
    // The radius is the length of the transformed radius vector, so that rotated and mirrored
    // block references keep it.
    const Mat T = objectMatrix(c.extrusion);
    const P3 m = T.apply(centre);
    const double rho = norm(sub(T.apply(P3{centre.X + r, centre.Y, centre.Z, 0}), m));
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (int i = 0; i < 90; ++i) {
        const double a = kPi / 2 + i * 2 * kPi / 89;
        s->AddPoint3D(P3{m.X + rho * std::sin(a), m.Y - rho * std::cos(a), m.Z, 0});
    }
    finish(s, e, c, layerOf(c));
}

void DxfImport::onArc(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre;
    double r = 0, a0 = 0, a1 = 360;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(centre, q, 10))
            continue;
        if (q.code == 40)
            r = q.number;
        else if (q.code == 50)
            a0 = q.number;
        else if (q.code == 51)
            a1 = q.number;
    }
    double sweep = std::fmod(a1 - a0, 360.0);
    if (sweep <= 0)
        sweep += 360;
    const Mat T = objectMatrix(c.extrusion);
    const int n = std::max(1, int(std::ceil(sweep * kDeg / kArcStep)));
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (int i = 0; i <= n; ++i) {
        const double t = (a0 + sweep * i / n) * kDeg;
        s->AddPoint3D(T.apply(P3{centre.X + r * std::cos(t), centre.Y + r * std::sin(t), centre.Z, 0}));
    }
    finish(s, e, c, layerOf(c));
}

void DxfImport::onEllipse(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre, major;
    double ratio = 1, t0 = 0, t1 = 2 * kPi;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(centre, q, 10) || setCoord(major, q, 11))
            continue;
        if (q.code == 40)
            ratio = q.number;
        else if (q.code == 41)
            t0 = q.number;
        else if (q.code == 42)
            t1 = q.number;
    }
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    if (sweep <= 1e-12)
        sweep += 2 * kPi;
    const P3 n = unit(c.extrusion);
    const P3 mc = cross(n, major);
    const P3 minor{mc.X * ratio, mc.Y * ratio, mc.Z * ratio, 0};
    const int steps = std::max(1, int(std::ceil(sweep / kArcStep)));
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + sweep * i / steps;
        const P3 p{centre.X + major.X * std::cos(t) + minor.X * std::sin(t),
                   centre.Y + major.Y * std::cos(t) + minor.Y * std::sin(t),
                   centre.Z + major.Z * std::cos(t) + minor.Z * std::sin(t), 0};
        s->AddPoint3D(M.apply(p));
    }
    finish(s, e, c, layerOf(c));
}

void DxfImport::onSolid(const DxfEntity& e, bool face) {
    const Common c = common(e);
    P3 p[4];
    for (size_t i = 0; i < c.end; ++i)
        for (int k = 0; k < 4; ++k)
            if (setCoord(p[k], e.pairs[i], 10 + k))
                break;
    // SOLID corners are in drawing order 1, 2, 4, 3 and in the object coordinate system; 3DFACE
    // corners are in order and in world coordinates.
    const Mat T = face ? M : objectMatrix(c.extrusion);
    std::vector<P3> ring =
        face ? std::vector<P3>{p[0], p[1], p[2], p[3]} : std::vector<P3>{p[0], p[1], p[3], p[2]};
    const P3& third = p[2];
    const P3& fourth = p[3];
    if (third.X == fourth.X && third.Y == fourth.Y && third.Z == fourth.Z)
        ring.erase(ring.begin() + (face ? 3 : 2));
    TGIS_Shape* s = begin(TGIS_ShapeType::Polygon, !face);
    for (const P3& q : ring)
        s->AddPoint3D(T.apply(q));
    s->AddPoint3D(T.apply(ring.front()));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onText(const DxfEntity& e, int kind) {
    // kind: 0 TEXT, 1 MTEXT, 2 ATTRIB.
    L.shpInsertMode = kind == 2;
    const Common c = common(e);
    const QString layerName = layerOf(c);
    if (L.isHiddenShape(layerName)) {
        L.shpInsertMode = false;
        return;
    }
    P3 p10, p11;
    bool has11 = false;
    QString text, head;
    double height = 0, angle = 0;
    int32_t h = 0, v = 0, v74 = -1;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(p10, q, 10))
            continue;
        if (setCoord(p11, q, 11)) {
            has11 = true;
            continue;
        }
        switch (q.code) {
        case 1:
            text = str(q);
            break;
        case 3:
            if (kind == 1)
                head += str(q);
            break;
        case 40:
            height = q.number;
            break;
        case 50:
            angle = q.number;
            break;
        case 72:
            h = int32_t(q.number);
            break;
        case 73:
            v = int32_t(q.number);
            break;
        case 74:
            v74 = int32_t(q.number);
            break;
        default:
            break;
        }
    }
    if (kind == 1)
        text = head + text;
    if (kind == 2 && v74 >= 0)
        v = v74;
    const QString clean = TGIS_LayerDXF::parse_text(text);
    const int32_t position = TGIS_LayerDXF::get_zeq_position(h, v);
    // TEXT and ATTRIB lie in the object coordinate system and are placed at their alignment point
    // when they are justified; MTEXT is in world coordinates.
    const Mat T = kind == 1 ? M : objectMatrix(c.extrusion);
    const P3 at = T.apply(kind != 1 && (h != 0 || v != 0) && has11 ? p11 : p10);
    const P3 dir = T.applyVector(P3{std::cos(angle * kDeg), std::sin(angle * kDeg), 0, 0});
    const double labelHeight = height * norm(T.applyVector(P3{0, 1, 0, 0}));

    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    s->AddPoint3D(at);
    L.putField(s, f.P_TEXT, TGIS_Variant(clean));
    L.putField(s, f.P_ANGLE, TGIS_Variant(angle));
    L.putField(s, f.P_HEIGHT, TGIS_Variant(height));
    L.putField(s, f.P_P5, TGIS_Variant(position));
    L.putField(s, f.P_TEXT, TGIS_Variant(clean));
    L.putField(s, f.P_TYPE, TGIS_Variant(2));
    L.putField(s, f.DXF_LABEL, TGIS_Variant(clean));
    L.putField(s, f.DXF_LABEL_HEIGHT, TGIS_Variant(labelHeight));
    L.putField(s, f.DXF_LABEL_ANGLE, TGIS_Variant(std::atan2(dir.Y, dir.X) / kDeg));
    TGIS_LabelPositions positions;
    if (position > 0)
        positions.insert(TGIS_LabelPosition(position));
    s->Params().Labels.Position = positions;
    finish(s, e, c, layerName);
    L.shpInsertMode = false;
}

void DxfImport::onShape(const DxfEntity& e) {
    const Common c = common(e);
    P3 p;
    QString name;
    double height = 0, angle = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(p, q, 10))
            continue;
        if (q.code == 2)
            name = str(q);
        else if (q.code == 40)
            height = q.number;
        else if (q.code == 50)
            angle = q.number;
    }
    const QString layerName = L.toOutCodePage(layerOf(c));
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    L.putField(s, f.P_HEIGHT, TGIS_Variant(height));
    L.putField(s, f.P_ANGLE, TGIS_Variant(angle));
    s->AddPoint3D(objectMatrix(c.extrusion).apply(p));
    L.putField(s, f.P_TEXT, TGIS_Variant(name));
    L.putField(s, f.P_TYPE, TGIS_Variant(3));
    L.putField(s, f.P_SYMBOL, TGIS_Variant(QString::number(TGIS_LayerDXF::shapeSymbolNumber(name))));
    finish(s, e, c, layerName);
    L.putField(s, f.DXF_ELEVATION, TGIS_Variant(p.Z));
}

void DxfImport::onLwPolyline(const DxfEntity& e) {
    const Common c = common(e);
    using V = LwVertex;
    std::vector<V>& verts = lwVerts_;
    verts.clear();
    int32_t flags = 0;
    double elevation = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        switch (q.code) {
        case 10:
            verts.push_back(V{P3{q.number, 0, 0, 0}, 0});
            break;
        case 20:
            if (!verts.empty())
                verts.back().p.Y = q.number;
            break;
        case 42:
            if (!verts.empty())
                verts.back().bulge = q.number;
            break;
        case 38:
            elevation = q.number;
            break;
        case 70:
            flags = int32_t(q.number);
            break;
        default:
            break;
        }
    }
    if (flags == 128)
        flags = 0;
    const bool closed = (flags & 1) != 0;
    if (closed && !verts.empty()) {
        const P3& a = verts.back().p;
        const P3& b = verts.front().p;
        if (std::hypot(a.X - b.X, a.Y - b.Y) > 1e-12)
            verts.push_back(verts.front());
    }
    std::vector<P3>& pts = lwPoints_;
    pts.clear();
    for (size_t i = 0; i < verts.size(); ++i) {
        P3 a = verts[i].p;
        a.Z = elevation;
        if (i + 1 < verts.size()) {
            P3 b = verts[i + 1].p;
            b.Z = elevation;
            addBulge(pts, a, b, verts[i].bulge);
        } else {
            pts.push_back(a);
        }
    }
    const Mat T = objectMatrix(c.extrusion);
    TGIS_Shape* s = begin(closed ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc, true);
    for (const P3& q : pts)
        s->AddPoint3D(T.apply(q));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onPolyline(const DxfEntity& e, EntitySource& src) {
    const Common c = common(e);
    int32_t flags = 0;
    double elevation = 0;
    for (size_t i = 0; i < c.end; ++i) {
        if (e.pairs[i].code == 70)
            flags = int32_t(e.pairs[i].number);
        else if (e.pairs[i].code == 30)
            elevation = e.pairs[i].number;
    }
    // Copies of what the header holds: reading the vertices reuses the entity buffer.
    DxfEntity header;
    header.type = e.type;
    header.where = e.where;
    header.pairs = e.pairs;
    struct V {
        P3 p;
        double bulge = 0;
        int32_t flags = 0;
        int32_t index[4] = {0, 0, 0, 0};
    };
    std::vector<V> verts;
    while (const DxfEntity* v = src.next()) {
        if (isType(v->type, "SEQEND"))
            break;
        if (!isType(v->type, "VERTEX")) {
            src.pushBack();
            break;
        }
        V x;
        for (const TGIS_DxfPair& q : v->pairs) {
            if (q.code == 1001)
                break;
            if (setCoord(x.p, q, 10))
                continue;
            if (q.code == 42)
                x.bulge = q.number;
            else if (q.code == 70)
                x.flags = int32_t(q.number);
            else if (q.code >= 71 && q.code <= 74)
                x.index[q.code - 71] = int32_t(q.number);
        }
        verts.push_back(x);
    }
    const bool closed = (flags & 1) != 0;
    TGIS_Shape* s = nullptr;
    if (flags & 64) {
        // Polyface mesh: one polygon part per face.
        std::vector<P3> positions;
        for (const V& v : verts)
            if ((v.flags & 128) && (v.flags & 64))
                positions.push_back(M.apply(v.p));
        s = begin(TGIS_ShapeType::Polygon, false);
        bool first = true;
        for (const V& v : verts) {
            if (!(v.flags & 128) || (v.flags & 64))
                continue;
            std::vector<P3> ring;
            for (int32_t k : v.index) {
                const int32_t i = std::abs(k);
                if (i >= 1 && size_t(i) <= positions.size())
                    ring.push_back(positions[size_t(i - 1)]);
            }
            if (ring.size() < 3)
                continue;
            if (!first)
                s->AddPart();
            first = false;
            for (const P3& q : ring)
                s->AddPoint3D(q);
            s->AddPoint3D(ring.front());
        }
    } else {
        const bool is3d = (flags & (8 | 16)) != 0;
        std::vector<V> pts;
        for (const V& v : verts)
            if (!(v.flags & 16))
                pts.push_back(v);
        if (closed && pts.size() > 1)
            pts.push_back(pts.front());
        std::vector<P3> line;
        for (size_t i = 0; i < pts.size(); ++i) {
            P3 a = pts[i].p;
            if (!is3d)
                a.Z = elevation;
            if (!is3d && i + 1 < pts.size()) {
                P3 b = pts[i + 1].p;
                b.Z = elevation;
                addBulge(line, a, b, pts[i].bulge);
            } else {
                line.push_back(a);
            }
        }
        const Mat T = is3d ? M : objectMatrix(c.extrusion);
        s = begin(closed ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc, false);
        for (const P3& q : line)
            s->AddPoint3D(T.apply(q));
    }
    finish(s, header, c, layerOf(c));
}

void DxfImport::onInsert(const DxfEntity& e, EntitySource& src) {
    const Common c = common(e);
    QString name;
    P3 at;
    P3 scale{1, 1, 1, 0};
    double rotation = 0;
    bool attributes = false;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(at, q, 10))
            continue;
        switch (q.code) {
        case 2:
            name = str(q);
            break;
        case 41:
            scale.X = q.number;
            break;
        case 42:
            scale.Y = q.number;
            break;
        case 43:
            scale.Z = q.number;
            break;
        case 50:
            rotation = q.number;
            break;
        case 66:
            attributes = q.number != 0;
            break;
        default:
            break;
        }
    }
    const QString layerName = layerOf(c);
    const int32_t color = colorOf(c);
    L.currShape = nullptr;
    L.doShapesBlock(name, layerName, c.extrusion, scale, rotation, M.apply(at));
    if (L.currShape) {
        L.currShape->Lock(TGIS_Lock::Projection);
        style(L.currShape, c, layerName);
        L.currShape->Unlock();
    }
    L.shpInsertMode = true;

    const QString key = vgi::asciiUpper(name);
    const auto it = blocks_.find(key);
    // A block is not expanded again while it is being expanded (A -> B -> A), nor beyond the depth
    // and size limits; the file still opens.
    if (it != blocks_.end() && !expanding_.count(key) && depth_ < L.MaxBlockDepth &&
        expanded_ < L.MaxExpandedEntities) {
        const DxfBlock& b = it->second;
        const Mat saved = M;
        const QString savedLayer = insertLayer_;
        const int32_t savedColor = insertColor_;
        M = objectMatrix(c.extrusion) * Mat::translate(at.X, at.Y, at.Z) * Mat::rotateZ(rotation * kDeg) *
            Mat::scale(scale.X, scale.Y, scale.Z) * Mat::translate(-b.base.X, -b.base.Y, -b.base.Z);
        insertLayer_ = layerName;
        insertColor_ = color;
        expanding_.insert(key);
        ++depth_;
        ListSource list(b.entities);
        while (const DxfEntity* x = list.next()) {
            if (++expanded_ > L.MaxExpandedEntities)
                break;
            L.currShape = nullptr;
            dispatch(*x, list);
        }
        --depth_;
        expanding_.erase(key);
        M = saved;
        insertLayer_ = savedLayer;
        insertColor_ = savedColor;
    }
    L.shpInsertMode = false;
    if (L.currShape) {
        L.currShape->Lock(TGIS_Lock::Projection);
        L.putField(L.currShape, L.fieldSlots().P_TYPE, TGIS_Variant(7));
        L.currShape->Unlock();
    }
    if (attributes) {
        while (const DxfEntity* a = src.next()) {
            if (isType(a->type, "SEQEND"))
                break;
            if (!isType(a->type, "ATTRIB")) {
                src.pushBack();
                break;
            }
            onText(*a, 2);
        }
    }
}

void DxfImport::onHatch(const DxfEntity& e, bool mpolygon) {
    const Common c = common(e);
    double elevation = 0;
    bool solid = false;
    std::vector<std::vector<P3>> rings;
    size_t i = 0;
    const size_t n = c.end;
    auto at = [&](size_t k) -> const TGIS_DxfPair& { return e.pairs[k]; };
    // Groups that belong to boundary path data.
    auto boundaryCode = [](int32_t code) {
        switch (code) {
        case 10:
        case 20:
        case 11:
        case 21:
        case 40:
        case 42:
        case 50:
        case 51:
        case 72:
        case 73:
        case 74:
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
        case 330:
            return true;
        default:
            return false;
        }
    };
    bool inPaths = false;
    while (i < n) {
        const TGIS_DxfPair& q = at(i);
        if (q.code == 92) {
            inPaths = true;
            const int32_t pathFlags = int32_t(q.number);
            ++i;
            std::vector<P3> ring;
            if (pathFlags & 2) {
                // Polyline path: 72 has-bulge, 73 closed, 93 count, then 10/20 (42) per vertex.
                struct V {
                    P3 p;
                    double bulge = 0;
                };
                std::vector<V> vs;
                while (i < n && boundaryCode(at(i).code)) {
                    const TGIS_DxfPair& r = at(i);
                    if (r.code == 10)
                        vs.push_back(V{P3{r.number, 0, elevation, 0}, 0});
                    else if (r.code == 20 && !vs.empty())
                        vs.back().p.Y = r.number;
                    else if (r.code == 42 && !vs.empty())
                        vs.back().bulge = r.number;
                    else if (r.code == 97)
                        break;
                    ++i;
                }
                for (size_t k = 0; k < vs.size(); ++k)
                    addBulge(ring, vs[k].p, vs[(k + 1) % vs.size()].p, vs[k].bulge);
            } else {
                // Edges: 72 type, then the groups of that edge.
                while (i < n && boundaryCode(at(i).code) && at(i).code != 97) {
                    if (at(i).code != 72) {
                        ++i;
                        continue;
                    }
                    const int32_t type = int32_t(at(i).number);
                    ++i;
                    P3 a, b;
                    double r = 0, a0 = 0, a1 = 0;
                    bool ccw = true;
                    std::vector<P3> control;
                    while (i < n && boundaryCode(at(i).code) && at(i).code != 72 && at(i).code != 97) {
                        const TGIS_DxfPair& g = at(i);
                        if (type == 4) {
                            if (g.code == 10)
                                control.push_back(P3{g.number, 0, elevation, 0});
                            else if (g.code == 20 && !control.empty())
                                control.back().Y = g.number;
                        } else if (g.code == 10) {
                            a.X = g.number;
                        } else if (g.code == 20) {
                            a.Y = g.number;
                        } else if (g.code == 11) {
                            b.X = g.number;
                        } else if (g.code == 21) {
                            b.Y = g.number;
                        } else if (g.code == 40) {
                            r = g.number;
                        } else if (g.code == 50) {
                            a0 = g.number;
                        } else if (g.code == 51) {
                            a1 = g.number;
                        } else if (g.code == 73) {
                            ccw = g.number != 0;
                        }
                        ++i;
                    }
                    a.Z = b.Z = elevation;
                    std::vector<P3> pts;
                    if (type == 1) {
                        pts = {a, b};
                    } else if (type == 2 || type == 3) {
                        double sweep = std::fmod(a1 - a0, 360.0);
                        if (sweep <= 0)
                            sweep += 360;
                        const double rx = type == 2 ? r : std::hypot(b.X, b.Y);
                        const double ry = type == 2 ? r : rx * r;
                        const double rot = type == 2 ? 0 : std::atan2(b.Y, b.X);
                        const int steps = std::max(1, int(std::ceil(sweep * kDeg / kArcStep)));
                        for (int k = 0; k <= steps; ++k) {
                            double t = (a0 + sweep * k / steps) * kDeg;
                            if (!ccw)
                                t = -t;
                            const double x = rx * std::cos(t), y = ry * std::sin(t);
                            pts.push_back(P3{a.X + x * std::cos(rot) - y * std::sin(rot),
                                             a.Y + x * std::sin(rot) + y * std::cos(rot), elevation, 0});
                        }
                    } else if (type == 4) {
                        pts = control;
                    }
                    for (const P3& p : pts)
                        if (ring.empty() || ring.back().X != p.X || ring.back().Y != p.Y)
                            ring.push_back(p);
                }
            }
            // Source boundary objects.
            while (i < n && (at(i).code == 97 || at(i).code == 330))
                ++i;
            if (!ring.empty())
                rings.push_back(std::move(ring));
            continue;
        }
        if (!inPaths || !boundaryCode(q.code)) {
            if (q.code == 30)
                elevation = q.number;
            else if (q.code == (mpolygon ? 71 : 70))
                solid = (int32_t(q.number) & 1) != 0;
        }
        ++i;
    }
    const Mat T = objectMatrix(c.extrusion);
    TGIS_Shape* s = begin(solid || mpolygon ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc, false);
    bool first = true;
    for (const std::vector<P3>& ring : rings) {
        if (!first)
            s->AddPart();
        first = false;
        for (const P3& p : ring)
            s->AddPoint3D(T.apply(p));
        s->AddPoint3D(T.apply(ring.front()));
    }
    if (!mpolygon)
        L.putField(s, L.fieldSlots().P_TYPE, TGIS_Variant(6));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onSpline(const DxfEntity& e) {
    const Common c = common(e);
    std::vector<P3> control, fit;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (q.code == 10)
            control.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 20 && !control.empty())
            control.back().Y = q.number;
        else if (q.code == 30 && !control.empty())
            control.back().Z = q.number;
        else if (q.code == 11)
            fit.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 21 && !fit.empty())
            fit.back().Y = q.number;
        else if (q.code == 31 && !fit.empty())
            fit.back().Z = q.number;
    }
    const std::vector<P3>& pts = fit.size() >= 2 ? fit : control;
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, false);
    for (const P3& p : pts)
        s->AddPoint3D(M.apply(p));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onMline(const DxfEntity& e) {
    const Common c = common(e);
    std::vector<P3> pts;
    int32_t flags = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (q.code == 11)
            pts.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 21 && !pts.empty())
            pts.back().Y = q.number;
        else if (q.code == 31 && !pts.empty())
            pts.back().Z = q.number;
        else if (q.code == 71)
            flags = int32_t(q.number);
    }
    if ((flags & 2) && pts.size() > 1)
        pts.push_back(pts.front());
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (const P3& p : pts)
        s->AddPoint3D(M.apply(p));
    finish(s, e, c, layerOf(c));
}

void TGIS_LayerDXF::setUp() {
    TGIS_LayerVector::setUp();
    addFields();
    if (FPath.isEmpty() || !QFileInfo::exists(FPath))
        return;
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
    const QByteArray bytes = file.readAll();
    file.close();
    readDxf(bytes);
}

void TGIS_LayerDXF::readDxf(const QByteArray& bytes) {
    if (slots_.DXF_LAYER < 0)
        addFields();
    clearShapes();
    FLayers.clear();
    FStyles.clear();
    entityCounts_.clear();
    shpInsertMode = false;
    currShape = nullptr;
    DxfImport imp(*this, bytes, FPath);
    try {
        imp.run();
    } catch (...) {
        // A file that cannot be read leaves no half-read shapes behind.
        clearShapes();
        currShape = nullptr;
        shpInsertMode = false;
        throw;
    }
    currShape = nullptr;
    cutOutV();
}
