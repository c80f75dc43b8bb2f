#pragma once

namespace pimsel {

// Every image is gridCols × gridRows square cells of cellPt points.
inline constexpr double cellPt = 1.25;
inline constexpr double u = 2.5;  // two cells: the unit in which the figure is laid out
inline constexpr int gridRows = 23;
inline constexpr int gridCols = 34;
inline constexpr double canvasWidth = gridCols * cellPt;   // 42.5
inline constexpr double canvasHeight = gridRows * cellPt;  // 28.75
inline constexpr double headTop = 8.75;                    // top of the body at rest (row 7)

}  // namespace pimsel
