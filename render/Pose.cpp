/*
 * Holds the arm squares of each pose as constant tables and joins a left and a right table into
 * one list, left first. The y values grow downward, so raised arms have the smaller ones.
 */
#include "render/Pose.h"

#include <array>
#include <span>

namespace pimsel {
namespace {

using Point = std::pair<double, double>;

// Constant-initialised, so clips built during static initialisation can already use them.
constexpr std::array<Point, 4> leftDown{{{0, 3}, {1, 3}, {0, 4}, {1, 4}}};
constexpr std::array<Point, 4> rightDown{{{9, 3}, {10, 3}, {9, 4}, {10, 4}}};
constexpr std::array<Point, 4> leftUp{{{0, 0}, {0, 1}, {0, 2}, {1, 2}}};
constexpr std::array<Point, 4> rightUp{{{10, 0}, {10, 1}, {10, 2}, {9, 2}}};
constexpr std::array<Point, 4> rightOut{{{9, 2}, {10, 2}, {11, 1}, {11, 0}}};
constexpr std::array<Point, 4> rightReach{{{9, 3}, {10, 3}, {11, 3}, {12, 3}}};
// Same columns as rightReach, but the arm sinks by up to half a unit towards its end, which is why
// points are doubles.
constexpr std::array<Point, 4> rightPress{{{9, 3}, {10, 3.25}, {11, 3.5}, {12, 3.5}}};
constexpr std::array<Point, 3> leftShrug{{{1, 3}, {0, 3}, {0, 2}}};
constexpr std::array<Point, 3> rightShrug{{{9, 3}, {10, 3}, {10, 2}}};

// Spans let tables of different lengths share this function: a shrug gives 3 + 3 squares, the
// other joined poses 4 + 4.
std::vector<Point> join(std::span<const Point> left, std::span<const Point> right) {
  std::vector<Point> points(left.begin(), left.end());
  points.insert(points.end(), right.begin(), right.end());
  return points;
}

}  // namespace

std::vector<std::pair<double, double>> armCells(Arms arms) {
  switch (arms.kind) {
    case Arms::Kind::press:
      return arms.pressing ? join(leftDown, rightPress) : join(leftDown, rightReach);
    case Arms::Kind::down:
      return join(leftDown, rightDown);
    case Arms::Kind::up:
      return join(leftUp, rightUp);
    case Arms::Kind::waveUp:
      return join(leftDown, rightUp);
    case Arms::Kind::waveOut:
      return join(leftDown, rightOut);
    case Arms::Kind::shrug:
      return join(leftShrug, rightShrug);
    case Arms::Kind::tucked:
      return {};
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return {};
}

}  // namespace pimsel
