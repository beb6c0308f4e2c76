#pragma once
// Triangulated transformation between plane S-JTSK coordinates and WGS-84 geodetic coordinates:
// a point is located in a triangle of the node grid, and the affine map that takes the triangle's
// three vertices in the source system exactly to their positions in the target system is applied
// to it. On the WGS-84 side the map works in geocentric coordinates, so S-JTSK -> WGS-84 also
// yields a height. Inside the class S-JTSK coordinates are negative (kit axes).
//
// One instance serves one thread at a time: every call rewrites the fields.
#include "vgi/model/vgi_earth.h"
#include "vgi/model/vgi_earth_coordinate.h"
#include "vgi/model/vgi_polar_coordinate.h"

#include <cstdint>
#include <vector>

class TVastorTransformacia {
public:
    TVastorTransformacia();

    bool initialized = false;
    TEzEarthCoordinate bodA, bodB, bodC;             // found triangle in the searched system
    TEzEarthCoordinate bodAJTSK, bodBJTSK, bodCJTSK; // the same nodes in the target system
    TPolarCoordinate polA, polB, polC;
    TEzEarthCoordinate earA, earB, earC; // source vertices of the coefficients
    TEzEarthCoordinate earPoint;         // the point being transformed, in the searched system
    TEzEarth wgsEarth;
    int lastTransform = 0; // 1 from WGS-84, -1 from S-JTSK
    double a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0, c1 = 0, c2 = 0, c3 = 0;
    double K = 0;
    TPolarCoordinate tmpPolar;
    TEzEarthCoordinate tmpEarth, tmpXY;
    TEzEarthCoordinate p1, p2, p3, p4; // corners of the cell under test
    TPolarCoordinate pA, pB, pC;       // grid angles of a found triangle, going from S-JTSK

    // Cell (i, j) and triangle (1..4) of the last successful search; -1 before any.
    int foundCellI = -1;
    int foundCellJ = -1;
    int foundTriangle = -1;

    // Edge test: does the ray from Q towards growing X cross the edge AB? Half-open in Y: the edge
    // counts only when exactly one endpoint lies strictly above Q.
    static bool InPolrovina(const TEzEarthCoordinate& Q, const TEzEarthCoordinate& A,
                            const TEzEarthCoordinate& B) {
        if ((A.m_Y_CoordinateInMeters > Q.m_Y_CoordinateInMeters) ==
            (B.m_Y_CoordinateInMeters > Q.m_Y_CoordinateInMeters))
            return false;
        const double dx = A.m_X_CoordinateInMeters - B.m_X_CoordinateInMeters;
        const double dy = A.m_Y_CoordinateInMeters - B.m_Y_CoordinateInMeters;
        const double x =
            A.m_X_CoordinateInMeters + (Q.m_Y_CoordinateInMeters - A.m_Y_CoordinateInMeters) / dy * dx;
        return x >= Q.m_X_CoordinateInMeters;
    }
    // Even-odd point-in-triangle test over the edges (C, A), (A, B), (B, C).
    static bool InTriangel(const TEzEarthCoordinate& Bod, const TEzEarthCoordinate& A,
                           const TEzEarthCoordinate& B, const TEzEarthCoordinate& C) {
        return (InPolrovina(Bod, C, A) != InPolrovina(Bod, A, B)) != InPolrovina(Bod, B, C);
    }

    // Finds the first triangle, in the order of a scan over i (outer) and j (inner), that accepts
    // the point, through a bucket index over the cells; fills bodA..bodC and bodAJTSK..bodCJTSK.
    bool FindIndex(const TEzEarthCoordinate& point, bool systemWGS);
    // The same by scanning every cell; kept as the reference the index is checked against.
    bool FindIndexByScan(const TEzEarthCoordinate& point, bool systemWGS);

    bool TransformaciaInitilalize(const TEzEarthCoordinate& point, bool systemWGS);

    // WGS-84 angles in radians (up-down = latitude, left-right = longitude) to S-JTSK.
    bool TransformaciaWGS2JTSK(const TPolarCoordinate& WGSpolar, TEzEarthCoordinate& JTSK);
    // The same from a geocentric WGS-84 point (converted to geodetic radians first).
    bool TransformaciaWGS2JTSK(const TEzEarthCoordinate& WGSXY, TEzEarthCoordinate& JTSK);
    // S-JTSK (either sign) to WGS-84: WGSPolar gets latitude and longitude in decimal degrees and the
    // height, WGSXY the two angles packed as DDDMMSS.sss and Z = 0.
    bool TransformaciaJTSK2WGS(const TEzEarthCoordinate& JTSK, TEzEarthCoordinate& WGSXY,
                               TPolarCoordinate& WGSPolar);

private:
    struct CellIndex {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        double sizeX = 1, sizeY = 1;
        int countX = 0, countY = 0;
        std::vector<uint32_t> start; // per bucket, into cells; one extra entry at the end
        std::vector<uint16_t> cells; // cell numbers i * 150 + j, in scan order within a bucket
    };
    void buildIndex(CellIndex& index, bool systemWGS);
    void loadCell(int i, int j, bool systemWGS);
    bool testCell(int i, int j, bool systemWGS, const TEzEarthCoordinate& point);
    void takeTriangle(int i, int j, int triangle, bool systemWGS);
    TEzEarthCoordinate sourceNode(int node, bool systemWGS) const;

    // Every node's angles (radians) and its position on the ellipsoid (height 0), side by side so
    // that a found triangle needs few memory reads.
    struct NodeData {
        TEzEarthCoordinate angles; // latitude, longitude, 0
        TEzEarthCoordinate geocentric;
    };
    std::vector<NodeData> nodes;
    CellIndex indexWGS, indexJTSK;
    int foundNodes[3] = {0, 0, 0};
};
