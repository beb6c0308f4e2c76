#pragma once
// The node table of the triangulated S-JTSK / WGS-84 transformation: 151 x 151 nodes whose S-JTSK
// position follows from their indices and whose WGS-84 latitude and longitude (radians) stand in
// `grid`. S-JTSK coordinates are in kit axes (negative values).

inline constexpr int gridSize = 151;
inline constexpr int gridCells = gridSize - 1;

// The grid holds geodetic angles.
inline constexpr bool gridPolar = true;

// Node (i, j) is grid[i * gridSize + j]: latitude, then longitude, in radians.
extern const double grid[gridSize * gridSize][2];

// The grid's working extent in kit axes.
inline constexpr double gridXMin = -622500.0;
inline constexpr double gridXMax = -127500.0;
inline constexpr double gridYMin = -1351000.0;
inline constexpr double gridYMax = -1109000.0;
inline constexpr double gridStepX = 3300.0;             // 495000 / 150, i grows eastward
inline constexpr double gridStepY = 1613.3333333333333; // 242000 / 150, j grows northward

inline double gridNodeX(int i) {
    return gridStepX * i - 622500.0;
}
inline double gridNodeY(int j) {
    return gridStepY * j - 1351000.0;
}
inline const double* gridNode(int i, int j) {
    return grid[i * gridSize + j];
}
