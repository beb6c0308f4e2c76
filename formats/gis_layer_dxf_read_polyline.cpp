// The DXF reader's polylines: LWPOLYLINE with its bulges and closing vertex, POLYLINE with its
// VERTEX entities (2D and 3D lines, spline-fit lines, polyface meshes).
#include "formats/gis_layer_dxf_read.h"

namespace dxfread {

// Reads the pairs up to c.end into the reused lwVerts_ buffer: each 10 starts a vertex, and a 20
// or 42 fills in the latest one, so a 20 or 42 that comes before any 10 is dropped.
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
            flags = q.integer();
            break;
        default:
            break;
        }
    }
    // Only a flags value of exactly 128 is cleared; any other value keeps all its bits, so 129
    // still counts as closed.
    if (flags == 128)
        flags = 0;
    const bool closed = (flags & 1) != 0;
    // A closed polyline gets its first vertex appended again unless the last one already lies
    // within 1e-12 of it in plan; the closing segment then carries the last vertex's bulge.
    if (closed && !verts.empty()) {
        const P3& a = verts.back().p;
        const P3& b = verts.front().p;
        if (std::hypot(a.X - b.X, a.Y - b.Y) > 1e-12)
            verts.push_back(verts.front());
    }
    std::vector<P3>& pts = lwPoints_;
    pts.clear();
    // Each vertex but the last is expanded by addBulge toward the next one, and the last is pushed
    // on its own, so a single vertex gives a single point.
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
    // The points are in the object's coordinate system, with group 38 as the Z of every point, and
    // objectMatrix of the extrusion maps them out.
    const Mat T = objectMatrix(c.extrusion);
    TGIS_Shape* s = begin(closed ? TGIS_ShapeType::Polygon : TGIS_ShapeType::Arc, true);
    for (const P3& q : pts)
        s->AddPoint3D(T.apply(q));
    finish(s, e, c, layerOf(c));
}

// Reads flags 70 and elevation 30 from the header, then takes VERTEX entities from src until
// SEQEND; any other entity is pushed back for the caller and ends the sequence.
void DxfImport::onPolyline(const DxfEntity& e, EntitySource& src) {
    const Common c = common(e);
    int32_t flags = 0;
    double elevation = 0;
    for (size_t i = 0; i < c.end; ++i) {
        if (e.pairs[i].code == 70)
            flags = e.pairs[i].integer();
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
        // Face indices as read: a negative one marks an invisible edge; any value of the file is
        // taken without overflow, and one that names no vertex leaves that corner out.
        double index[4] = {0, 0, 0, 0};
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
        // Pairs from 1001 onward are extended data, so they are left out of the vertex.
        for (const TGIS_DxfPair& q : v->pairs) {
            if (q.code == 1001)
                break;
            if (setCoord(x.p, q, 10))
                continue;
            if (q.code == 42)
                x.bulge = q.number;
            else if (q.code == 70)
                x.flags = q.integer();
            else if (q.code >= 71 && q.code <= 74)
                x.index[q.code - 71] = q.number;
        }
        verts.push_back(x);
    }
    const bool closed = (flags & 1) != 0;
    TGIS_Shape* s = nullptr;
    // With flag 64, vertices flagged 128 and 64 are positions, already mapped by M, and those
    // flagged 128 without 64 are faces whose groups 71 to 74 index the positions from 1.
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
            // For example, indices 1, -2, 3, 0 give positions 0, 1 and 2: the sign is dropped and
            // the 0 is out of range, so it is left out.
            for (double k : v.index) {
                const double i = std::fabs(k);
                if (i >= 1 && i <= double(positions.size()))
                    ring.push_back(positions[size_t(i) - 1]);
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
        // With flag 8 or 16, each vertex keeps its own Z, bulges are not applied, and the points
        // go through M instead of the extrusion matrix.
        const bool is3d = (flags & (8 | 16)) != 0;
        std::vector<V> pts;
        // Vertices that carry flag 16 are left out of the line.
        for (const V& v : verts)
            if (!(v.flags & 16))
                pts.push_back(v);
        // Closing repeats the first vertex, so the last vertex's bulge shapes the closing segment;
        // a lone vertex is not repeated.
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
    // The header copy is passed because reading the vertices may have overwritten what e refers
    // to.
    finish(s, header, c, layerOf(c));
}

} // namespace dxfread
