#pragma once
// The DXF reader's private pieces, shared by the files of its entity families: 3D matrices and
// helpers, the entities read into memory and the import of one file (DxfImport).
#include "formats/gis_layer_dxf.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dxfread {

using P3 = TGIS_Point3D;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Arcs and bulges are drawn with a step of at most 4 degrees.
constexpr double kArcStep = 4.0 * kDeg;

// The steps of an arc of sweep radians (at least 1; sweeps are at most a turn). A sweep that is not
// a number (angles that overflow to infinity between them) takes one step; its points are then not
// finite, which the reader reports as the file's error.
inline int arcSteps(double sweep) {
    const double steps = std::ceil(std::fabs(sweep) / kArcStep);
    return steps >= 1 && steps <= 1e6 ? int(steps) : 1;
}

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

inline double norm(const P3& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}
inline P3 cross(const P3& a, const P3& b) {
    return P3{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X, 0};
}
inline P3 unit(const P3& v) {
    const double n = norm(v);
    return n > 0 ? P3{v.X / n, v.Y / n, v.Z / n, 0} : P3{0, 0, 1, 0};
}
inline P3 sub(const P3& a, const P3& b) {
    return P3{a.X - b.X, a.Y - b.Y, a.Z - b.Z, 0};
}

// The object coordinate system of an extrusion direction by the arbitrary axis rule.
inline Mat ocs(const P3& extrusion) {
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
inline void addBulge(std::vector<P3>& out, const P3& a, const P3& b, double bulge) {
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
    const int n = arcSteps(theta);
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

inline bool isType(const QByteArray& t, const char* name) {
    return t == name;
}

// Reads the coordinate groups base, base + 10 and base + 20 of a pair into a point.
inline bool setCoord(P3& p, const TGIS_DxfPair& q, int base) {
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
    // The groups of a block reference.
    struct InsertHead {
        QString name;
        P3 at;
        P3 scale{1, 1, 1, 0};
        double rotation = 0;
        bool attributes = false;
        int32_t columns = 1, rows = 1;
        double columnSpacing = 0, rowSpacing = 0;
    };
    InsertHead insertHead(const DxfEntity& e, size_t end) const;
    void onInsert(const DxfEntity& e, EntitySource& src);
    void expand(const DxfBlock& b, const Common& c, const InsertHead& h, const P3& at,
                const QString& layerName, int32_t color);
    // Block entities that a full expansion of a block gives, its references' expansions included,
    // with the blocks of chain (being expanded) not expanded again.
    int64_t blockSize(const QString& key, std::unordered_set<QString>& chain, bool& cyclic);
    // The same for a block inserted where the expansion stands now.
    int64_t cutSize(const QString& key);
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
    // Sizes of blocks whose expansion meets no block being expanded, and the steps that counting
    // sizes may still take (beyond them the cut counts are lower bounds).
    std::unordered_map<QString, int64_t> blockSizes_;
    int64_t sizeSteps_ = int64_t(1) << 24;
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

} // namespace dxfread
