/*
 * Transforms points between S-JTSK plane coordinates and WGS-84 through a grid of nodes, each
 * holding WGS angles and a precomputed geocentric position. A point is located in a grid cell and
 * one of its triangles, and a plane affine map fitted to that triangle's three corners carries it
 * into the other system. The constructor fills the nodes and builds one bucket index per system,
 * so FindIndex tests only a few cells; FindIndexByScan is the full scan whose result the index
 * reproduces. TransformaciaInitilalize keeps the found triangle and coefficients for later points,
 * and the public methods discard them when the direction changes. All search and result state sits
 * in members, so calls on one object must not overlap.
 */
#include "vgi/model/vgi_transformacia.h"

#include "vgi/model/vgi_transformacia_data.h"

#include <algorithm>
#include <cmath>

namespace {

// Row-major node number. A cell uses nodes i..i+1 and j..j+1, so gridCells must stay below
// gridSize for every index to fall inside nodes.
int nodeOf(int i, int j) {
    return i * gridSize + j;
}

// Corners of each triangle as indices 0..3 into (p1, p2, p3, p4) of a cell.
constexpr int triangleCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};

} // namespace

// The geocentric positions are converted at height 0 once per node. Both indexes are built from
// the nodes, so they must come after the loop.
TVastorTransformacia::TVastorTransformacia() : wgsEarth(ELLIPSOIDS::WGS_84) {
    nodes.resize(gridSize * gridSize);
    for (int n = 0; n < gridSize * gridSize; ++n) {
        nodes[n].angles.SetXYZ(grid[n][0], grid[n][1], 0);
        TPolarCoordinate node;
        node.SetAngles(grid[n][0], grid[n][1], 0);
        wgsEarth.Convert(node, nodes[n].geocentric);
    }
    buildIndex(indexWGS, true);
    buildIndex(indexJTSK, false);
}

// The node's position in the searched system: its stored angles for WGS, otherwise the grid axes
// with i = node / gridSize and j = node % gridSize.
TEzEarthCoordinate TVastorTransformacia::sourceNode(int node, bool systemWGS) const {
    if (systemWGS)
        return nodes[node].angles;
    return TEzEarthCoordinate(gridNodeX(node / gridSize), gridNodeY(node % gridSize), 0);
}

// Buckets over the searched system's plane; each lists, in scan order, the cells whose bounding box
// (a little enlarged, to cover rounding in the edge test) meets it. A triangle accepts only points
// inside its bounding box, so the first hit among a bucket's cells is the first hit of a full scan.
void TVastorTransformacia::buildIndex(CellIndex& index, bool systemWGS) {
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes(gridCells * gridCells);
    index.minX = index.minY = HUGE_VAL;
    index.maxX = index.maxY = -HUGE_VAL;
    for (int i = 0; i < gridCells; ++i)
        for (int j = 0; j < gridCells; ++j) {
            const TEzEarthCoordinate c[4] = {
                sourceNode(nodeOf(i, j), systemWGS), sourceNode(nodeOf(i + 1, j), systemWGS),
                sourceNode(nodeOf(i + 1, j + 1), systemWGS), sourceNode(nodeOf(i, j + 1), systemWGS)};
            Box b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (const auto& p : c) {
                b.x0 = std::min(b.x0, p.m_X_CoordinateInMeters);
                b.x1 = std::max(b.x1, p.m_X_CoordinateInMeters);
                b.y0 = std::min(b.y0, p.m_Y_CoordinateInMeters);
                b.y1 = std::max(b.y1, p.m_Y_CoordinateInMeters);
            }
            // The margin is a millionth of the box's own extent on each axis, so a degenerate box
            // with zero extent gets no margin.
            const double marginX = (b.x1 - b.x0) * 1e-6;
            const double marginY = (b.y1 - b.y0) * 1e-6;
            b.x0 -= marginX;
            b.x1 += marginX;
            b.y0 -= marginY;
            b.y1 += marginY;
            boxes[i * gridCells + j] = b;
            index.minX = std::min(index.minX, b.x0);
            index.maxX = std::max(index.maxX, b.x1);
            index.minY = std::min(index.minY, b.y0);
            index.maxY = std::max(index.maxY, b.y1);
        }
    // Twice as many buckets per axis as cells, so a typical cell box spans about two buckets in
    // each direction.
    index.countX = index.countY = 2 * gridCells;
    index.sizeX = (index.maxX - index.minX) / index.countX;
    index.sizeY = (index.maxY - index.minY) / index.countY;
    // The clamp keeps box edges at maxX or maxY inside the last bucket instead of one past it.
    const auto bucketX = [&](double x) {
        return std::clamp(int((x - index.minX) / index.sizeX), 0, index.countX - 1);
    };
    const auto bucketY = [&](double y) {
        return std::clamp(int((y - index.minY) / index.sizeY), 0, index.countY - 1);
    };
    // Cell numbers are stored as uint16_t, so gridCells * gridCells must not exceed 65536.
    std::vector<std::vector<uint16_t>> buckets(size_t(index.countX) * index.countY);
    for (int cell = 0; cell < gridCells * gridCells; ++cell) {
        const Box& b = boxes[cell];
        // Cells are visited in ascending number, so every bucket lists its cells in full-scan
        // order, which keeps the first-hit rule of the comment above.
        for (int bx = bucketX(b.x0); bx <= bucketX(b.x1); ++bx)
            for (int by = bucketY(b.y0); by <= bucketY(b.y1); ++by)
                buckets[size_t(bx) * index.countY + by].push_back(uint16_t(cell));
    }
    // The buckets are flattened into one array, with start holding one extra entry so bucket k
    // runs from start[k] to start[k + 1]. Bucket sizes 2, 0 and 3 give start values 0, 2, 2 and 5.
    index.start.assign(buckets.size() + 1, 0);
    index.cells.clear();
    for (size_t k = 0; k < buckets.size(); ++k) {
        index.start[k] = uint32_t(index.cells.size());
        index.cells.insert(index.cells.end(), buckets[k].begin(), buckets[k].end());
    }
    index.start[buckets.size()] = uint32_t(index.cells.size());
}

// S-JTSK corners come from the grid axes, so every S-JTSK cell is an axis-aligned rectangle; WGS
// corners are the nodes' stored angles.
void TVastorTransformacia::loadCell(int i, int j, bool systemWGS) {
    if (systemWGS) {
        p1 = nodes[nodeOf(i, j)].angles;
        p2 = nodes[nodeOf(i + 1, j)].angles;
        p3 = nodes[nodeOf(i + 1, j + 1)].angles;
        p4 = nodes[nodeOf(i, j + 1)].angles;
    } else {
        const double x0 = gridNodeX(i), x1 = gridNodeX(i + 1), y0 = gridNodeY(j), y1 = gridNodeY(j + 1);
        p1.SetXYZ(x0, y0, 0);
        p2.SetXYZ(x1, y0, 0);
        p3.SetXYZ(x1, y1, 0);
        p4.SetXYZ(x0, y1, 0);
    }
}

// bodA..bodC receive the triangle's corners in the searched system and bodAJTSK..bodCJTSK the
// matching values in the other system. For an S-JTSK search these are the nodes' geocentric
// positions negated, plus the angles in pA..pC. foundTriangle is stored 1-based.
void TVastorTransformacia::takeTriangle(int i, int j, int triangle, bool systemWGS) {
    const int cellNodes[4] = {nodeOf(i, j), nodeOf(i + 1, j), nodeOf(i + 1, j + 1), nodeOf(i, j + 1)};
    const TEzEarthCoordinate* corners[4] = {&p1, &p2, &p3, &p4};
    const int* t = triangleCorners[triangle];
    TEzEarthCoordinate* bod[3] = {&bodA, &bodB, &bodC};
    TEzEarthCoordinate* target[3] = {&bodAJTSK, &bodBJTSK, &bodCJTSK};
    TPolarCoordinate* angles[3] = {&pA, &pB, &pC};
    for (int k = 0; k < 3; ++k) {
        const int node = cellNodes[t[k]];
        foundNodes[k] = node;
        *bod[k] = *corners[t[k]];
        if (systemWGS) {
            target[k]->SetXYZ(gridNodeX(node / gridSize), gridNodeY(node % gridSize), 0);
        } else {
            const NodeData& data = nodes[node];
            angles[k]->SetAngles(data.angles.m_X_CoordinateInMeters, data.angles.m_Y_CoordinateInMeters, 0);
            *target[k] = data.geocentric; // wgsEarth.Convert of the angles, computed once
            target[k]->SetNegative();
        }
    }
    foundCellI = i;
    foundCellJ = j;
    foundTriangle = triangle + 1;
}

// p1..p4 are overwritten even when no triangle matches. The first triangle that accepts the point
// wins.
bool TVastorTransformacia::testCell(int i, int j, bool systemWGS, const TEzEarthCoordinate& point) {
    loadCell(i, j, systemWGS);
    const TEzEarthCoordinate* corners[4] = {&p1, &p2, &p3, &p4};
    const int triangles = systemWGS ? 2 : 4;
    for (int t = 0; t < triangles; ++t) {
        const int* c = triangleCorners[t];
        if (InTriangel(point, *corners[c[0]], *corners[c[1]], *corners[c[2]])) {
            takeTriangle(i, j, t, systemWGS);
            return true;
        }
    }
    return false;
}

bool TVastorTransformacia::FindIndex(const TEzEarthCoordinate& point, bool systemWGS) {
    const CellIndex& index = systemWGS ? indexWGS : indexJTSK;
    const double x = point.m_X_CoordinateInMeters;
    const double y = point.m_Y_CoordinateInMeters;
    if (!systemWGS) {
        // S-JTSK cells are rectangles: a point well inside one (farther from its sides than the
        // index's margin) can be accepted by no other cell, so that cell alone decides.
        const double u = (x - gridXMin) / gridStepX;
        const double v = (y - gridYMin) / gridStepY;
        // Example: u = 3.5 and v = 7.2 give cell (3, 7) with fractions 0.5 and 0.2, which is
        // tested alone. A fraction within 1e-5 of a side falls through to the bucket search, and a
        // failed direct test returns false without one.
        if (u > 0 && v > 0 && u < gridCells && v < gridCells) {
            const int i = int(u), j = int(v);
            const double fu = u - i, fv = v - j;
            if (fu > 1e-5 && fu < 1 - 1e-5 && fv > 1e-5 && fv < 1 - 1e-5)
                return testCell(i, j, false, point);
        }
    }
    // Every comparison with NaN is false, so a NaN coordinate fails this test.
    if (!(x >= index.minX && x <= index.maxX && y >= index.minY && y <= index.maxY))
        return false; // also NaN
    // x equal to maxX would compute bucket countX, so min pulls it back into the last bucket.
    const int bx = std::min(int((x - index.minX) / index.sizeX), index.countX - 1);
    const int by = std::min(int((y - index.minY) / index.sizeY), index.countY - 1);
    const size_t bucket = size_t(bx) * index.countY + by;
    for (uint32_t k = index.start[bucket]; k < index.start[bucket + 1]; ++k) {
        const int cell = index.cells[k];
        if (testCell(cell / gridCells, cell % gridCells, systemWGS, point))
            return true;
    }
    return false;
}

// Visits cells in the same i-then-j order as the bucket lists, so it finds the same triangle as
// FindIndex.
bool TVastorTransformacia::FindIndexByScan(const TEzEarthCoordinate& point, bool systemWGS) {
    for (int i = 0; i < gridCells; ++i)
        for (int j = 0; j < gridCells; ++j)
            if (testCell(i, j, systemWGS, point))
                return true;
    return false;
}

bool TVastorTransformacia::TransformaciaInitilalize(const TEzEarthCoordinate& point, bool systemWGS) {
    // bodA..bodC are in the searched system's coordinates; the callers clear initialized when the
    // direction changes, so this test always compares like with like.
    if (initialized && InTriangel(point, bodA, bodB, bodC))
        return true; // the kept triangle and its coefficients serve this point too
    initialized = false;
    if (!FindIndex(point, systemWGS))
        return false;

    polA.SetAngles(bodA.m_X_CoordinateInMeters, bodA.m_Y_CoordinateInMeters, 0);
    polB.SetAngles(bodB.m_X_CoordinateInMeters, bodB.m_Y_CoordinateInMeters, 0);
    polC.SetAngles(bodC.m_X_CoordinateInMeters, bodC.m_Y_CoordinateInMeters, 0);
    // Searching WGS, the map is fitted in geocentric x and y of the corners, not in their angles;
    // TransformaciaWGS2JTSK converts the point the same way before applying it.
    if (systemWGS) {
        // wgsEarth.Convert of polA..polC at height 0, computed once per node.
        earA = nodes[foundNodes[0]].geocentric;
        earB = nodes[foundNodes[1]].geocentric;
        earC = nodes[foundNodes[2]].geocentric;
    } else {
        earA = bodA;
        earB = bodB;
        earC = bodC;
    }
    const double xA = earA.m_X_CoordinateInMeters, yA = earA.m_Y_CoordinateInMeters;
    const double xB = earB.m_X_CoordinateInMeters, yB = earB.m_Y_CoordinateInMeters;
    const double xC = earC.m_X_CoordinateInMeters, yC = earC.m_Y_CoordinateInMeters;
    // Twice the signed area of the source triangle; every coefficient below is divided by it.
    K = xA * (yB - yC) + xB * (yC - yA) + xC * (yA - yB);
    // dX and dY are the x and y slopes of the plane through the three corner values, found by
    // Cramer's rule. For corners (0,0), (1,0) and (0,1), K is 1, dX is vB - vA and dY is vC - vA.
    const auto dX = [&](double vA, double vB, double vC) {
        return (vA * (yB - yC) + vB * (yC - yA) + vC * (yA - yB)) / K;
    };
    const auto dY = [&](double vA, double vB, double vC) {
        return (xA * (vB - vC) + xB * (vC - vA) + xC * (vA - vB)) / K;
    };
    const double XA = bodAJTSK.m_X_CoordinateInMeters, XB = bodBJTSK.m_X_CoordinateInMeters,
                 XC = bodCJTSK.m_X_CoordinateInMeters;
    const double YA = bodAJTSK.m_Y_CoordinateInMeters, YB = bodBJTSK.m_Y_CoordinateInMeters,
                 YC = bodCJTSK.m_Y_CoordinateInMeters;
    const double ZA = bodAJTSK.m_Z_CoordinateInMeters, ZB = bodBJTSK.m_Z_CoordinateInMeters,
                 ZC = bodCJTSK.m_Z_CoordinateInMeters;
    // The X map is written as a1·x − b1·y + c1, hence the minus on b1. With X values 10, 12 and 13
    // at those corners, a1 = 2, b1 = −3 and c1 = 10, and corner C maps to 3 + 10 = 13.
    a1 = dX(XA, XB, XC);
    b1 = -dY(XA, XB, XC);
    c1 = XA - a1 * xA + b1 * yA;
    b2 = dX(YA, YB, YC);
    a2 = dY(YA, YB, YC);
    c2 = YA - b2 * xA - a2 * yA;
    b3 = dX(ZA, ZB, ZC);
    a3 = dY(ZA, ZB, ZC);
    c3 = ZA - b3 * xA - a3 * yA;
    initialized = true;
    return true;
}

bool TVastorTransformacia::TransformaciaJTSK2WGS(const TEzEarthCoordinate& JTSK, TEzEarthCoordinate& WGSXY,
                                                 TPolarCoordinate& WGSPolar) {
    // The kept triangle lies in the other system after a WGS-to-JTSK call, so it must not be
    // reused here.
    if (initialized && lastTransform == 1)
        initialized = false;
    lastTransform = -1;
    // The S-JTSK point is negated before the search, matching the convention in which the S-JTSK
    // grid is searched.
    earPoint = JTSK;
    earPoint.SetNegative();
    if (!TransformaciaInitilalize(earPoint, false))
        return false;
    tmpEarth = earPoint;
    const double x = tmpEarth.m_X_CoordinateInMeters;
    const double y = tmpEarth.m_Y_CoordinateInMeters;
    // Z is needed here because the target is a geocentric position; SetPositive is applied before
    // Convert turns it into WGS angles.
    tmpXY.SetXYZ(a1 * x - b1 * y + c1, b2 * x + a2 * y + c2, b3 * x + a3 * y + c3);
    tmpXY.SetPositive();
    wgsEarth.Convert(tmpXY, WGSPolar);
    // WGSXY receives the two angles passed through Degrees2SMS, the up-down angle as X.
    WGSXY.SetXYZ(Degrees2SMS(WGSPolar.m_UpDownAngleInDegrees),
                 Degrees2SMS(WGSPolar.m_LeftRightAngleInDegrees), 0);
    return true;
}

bool TVastorTransformacia::TransformaciaWGS2JTSK(const TPolarCoordinate& WGSpolar, TEzEarthCoordinate& JTSK) {
    if (initialized && lastTransform == -1)
        initialized = false;
    lastTransform = 1;
    // The polar angles become X and Y, the form in which node angles are held in the WGS index.
    earPoint.SetXYZ(WGSpolar.m_UpDownAngleInDegrees, WGSpolar.m_LeftRightAngleInDegrees, 0);
    if (!TransformaciaInitilalize(earPoint, true))
        return false;
    tmpPolar.SetAngles(earPoint.m_X_CoordinateInMeters, earPoint.m_Y_CoordinateInMeters, 0);
    wgsEarth.Convert(tmpPolar, tmpEarth);
    const double x = tmpEarth.m_X_CoordinateInMeters;
    const double y = tmpEarth.m_Y_CoordinateInMeters;
    // Only the plane map is applied; the height is set to 0.
    JTSK.SetXYZ(a1 * x - b1 * y + c1, b2 * x + a2 * y + c2, 0);
    return true;
}

bool TVastorTransformacia::TransformaciaWGS2JTSK(const TEzEarthCoordinate& WGSXY, TEzEarthCoordinate& JTSK) {
    // Convert returns degrees; the grid and the map need radians, as in the polar overload.
    TPolarCoordinate geodetic;
    wgsEarth.Convert(WGSXY, geodetic);
    TPolarCoordinate radians;
    // Example: a geodetic 48° becomes 48·π/180, about 0.8378.
    radians.SetAngles(geodetic.m_UpDownAngleInDegrees * Pi / 180.0,
                      geodetic.m_LeftRightAngleInDegrees * Pi / 180.0, 0);
    return TransformaciaWGS2JTSK(radians, JTSK);
}
