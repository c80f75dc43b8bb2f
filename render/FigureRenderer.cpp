/*
 * Turns a Pose into an image by recording rectangles and small glyphs in a Painter, back to front,
 * and returning the finished picture. A FigurePainter lives for one draw() call: it lays down the
 * body, cuts eyes and mouth out of it, then adds glasses, hat, prop, arms and finally the extra
 * marks. Later steps cover earlier ones, so their order is part of the picture. The first glyph
 * also switches off the Painter's smoothing for the fills after it, so moving a glyph earlier
 * changes the edges of what follows.
 */
#include "render/FigureRenderer.h"

#include <algorithm>
#include <cmath>

#include "render/Canvas.h"
#include "render/Glyphs.h"
#include "render/GridImage.h"
#include "render/Palette.h"

namespace pimsel {
namespace {

constexpr double c = cellPt;
constexpr double H = canvasHeight;
constexpr Color black{0, 0, 0};
constexpr Color boxLid{0.75, 0.55, 0.32};
constexpr Color litCap{1.0, 0.4, 0.35};
constexpr Color flameCore{1.0, 0.5, 0.1};

// Lays out one pose. y0 is the body's top; everything of the figure hangs from it, while
// marks above the head and scenery are placed on the canvas itself.
class FigurePainter {
 public:
  // y grows downwards, so a positive lift raises the figure: a lift of 2 puts the body's top at
  // 6.75 instead of 8.75. The pose is kept by reference and must outlive the painter.
  explicit FigurePainter(const Pose& pose) : m_pose(pose), m_y0(headTop - pose.lift) {}

  ImageRef paint() {
    paintBody();
    paintEyes();
    if (m_pose.glasses) paintGlasses();
    // The mouth is a hole in the body, so it has to be cut after paintBody(). It is centred on x =
    // 5.5u = 13.75, the middle of the body.
    if (m_pose.yawn) m_painter.clear({5.5 * u - 1.25, m_y0 + 3.1 * u, 2.5, 3});
    if (m_pose.hardHat) paintHardHat();
    paintProp();
    // After the prop, so a hand covers what it holds.
    for (const auto& [x, y] : armCells(m_pose.arms)) {
      // Arm positions count in units of u, across from the canvas edge and down from the body's
      // top, so the arms rise with the lift.
      m_painter.fill({x * u, m_y0 + y * u, u, u}, claudeOrange);
    }
    paintExtra();
    return m_painter.finish();
  }

 private:
  void paintBody() {
    // The body is 6u high and a full leg 2u, so with no lift the feet end at 8.75 + 20 = 28.75,
    // exactly the canvas bottom.
    m_painter.fill({2 * u, m_y0, 7 * u, 6 * u}, claudeOrange);
    const int step = m_pose.step;
    // Odd steps lift the second and fourth legs, even steps from 2 on the first and third.
    const double a = (step != 0 && step % 2 == 0) ? 1.4 : 2;
    // Step 0 stands on all four legs. Step 1 shortens b to 1.4u, step 2 shortens a; the shorter
    // legs end above the ground and read as lifted.
    const double b = (step > 0 && step % 2 == 1) ? 1.4 : 2;
    const double lengths[] = {a, b, a, b};
    for (int leg = 0; leg < 4; ++leg) {
      const double k = 2.0 + 2.0 * leg;
      m_painter.fill({k * u, m_y0 + 6 * u, u, lengths[leg] * u}, claudeOrange);
    }
  }

  void paintEyes() {
    for (const double left : {3 * u, 7 * u}) {
      const double minX = left + m_pose.lookX;
      // The gaze shifts the whole hole, whichever eye shape is cut below.
      const double minY = m_y0 + 2 * u + m_pose.lookY;
      const double midX = minX + 0.5 * u;
      const double midY = minY + 0.5 * u;
      switch (m_pose.eyes) {
        case Eyes::open:
          m_painter.clear({minX, minY, u, u});
          break;
        case Eyes::half:
          m_painter.clear({minX, midY, u, 0.5 * u});
          break;
        case Eyes::closed:
          // A slit 1.3u wide, 0.15u over on each side, so it stays centred on the open eye's
          // place.
          m_painter.clear({minX - 0.15 * u, minY + 0.55 * u, 1.3 * u, 0.4 * u});
          break;
        case Eyes::happy: {
          const double s = 0.5 * u;
          // Three squares, the middle one a step higher, form an upward arch 3.75 points wide.
          m_painter.clear({midX - 1.5 * s, midY, s, s});
          m_painter.clear({midX - 0.5 * s, midY - s, s, s});
          m_painter.clear({midX + 0.5 * s, midY, s, s});
          break;
        }
        case Eyes::wide:
          // Grows upwards only: the lower edge stays where the open eye has it.
          m_painter.clear({minX, minY - 0.4 * u, u, 1.4 * u});
          break;
      }
    }
  }

  // The frame of a lens: four bars of width 0.8 inside the square.
  void outline(const Rect& r) {
    // The side bars start and end inside the top and bottom bars, so the corners are not painted
    // twice. The middle is left unpainted and the eyes show through.
    constexpr double w = 0.8;
    m_painter.fill({r.x, r.y, r.width, w}, headphoneGray);
    m_painter.fill({r.x, r.y + r.height - w, r.width, w}, headphoneGray);
    m_painter.fill({r.x, r.y + w, w, r.height - 2 * w}, headphoneGray);
    m_painter.fill({r.x + r.width - w, r.y + w, w, r.height - 2 * w}, headphoneGray);
  }

  void paintGlasses() {
    // Fixed to the face: the glasses do not follow the eyes' gaze.
    outline({2.7 * u, m_y0 + 1.7 * u, 1.6 * u, 1.6 * u});
    outline({6.7 * u, m_y0 + 1.7 * u, 1.6 * u, 1.6 * u});
    // The bridge spans the gap between the lenses, from 4.3u to 6.7u.
    m_painter.fill({4.3 * u, m_y0 + 2.3 * u, 2.4 * u, 0.8}, headphoneGray);
  }

  void paintHardHat() {
    // A strap across the body below the eyes, then the brim, one cell wider than the body on each
    // side, and a crown in two tiers above the body's top.
    m_painter.fill({2 * u, m_y0 + 4 * u + 0.5 * c, 7 * u, c}, silver);
    m_painter.fill({2 * u - c, m_y0, 7 * u + 2 * c, c}, hatYellow);
    m_painter.fill({3 * u, m_y0 - 2 * c, 5 * u, 2 * c}, hatYellow);
    m_painter.fill({3 * u + c, m_y0 - 3 * c, 5 * u - 2 * c, c}, hatYellow);
  }

  void paintProp() {
    const Prop& prop = m_pose.prop;
    switch (prop.kind) {
      case Prop::Kind::none:
        break;
      case Prop::Kind::box:
        paintBox();
        break;
      case Prop::Kind::sign:
        paintSign(prop.stop, prop.squeeze);
        break;
      case Prop::Kind::battery:
        paintBattery(prop.value);
        break;
      case Prop::Kind::book:
        paintBook(prop.value);
        break;
      case Prop::Kind::button:
        m_painter.fill({30, H - 7.5, 7.5, 7.5}, silver);
        // Both caps end at H - 7.5, the top of the base, so pressing halves the height from 2.5 to
        // 1.25 without lifting the cap off. Base and cap are placed from the canvas bottom and
        // ignore the lift.
        m_painter.fill(prop.pressed ? Rect{31.25, H - 8.75, 5, c} : Rect{31.25, H - 10, 5, 2 * c},
                       prop.glow ? litCap : stopRed);
        break;
      case Prop::Kind::candle:
        paintCandle(prop.value);
        break;
    }
  }

  void paintBox() {
    static const Grid downArrow{"..I..", "..I..", "IIIII", ".III.", "..I.."};
    const double x = 5.5 * u - 6.25;
    const double y = m_y0 + 3 * u;
    m_painter.fill({x, y, 12.5, 7.5}, bookBrown);
    m_painter.fill({x, y, 12.5, 1.25}, boxLid);
    m_painter.fill({x + 5.6, y, 1.25, 2.5}, boxLid);
    // Five one-point cells starting 3.75 in are centred on the 12.5-wide box.
    m_painter.drawGlyph(downArrow, x + 3.75, y + 2.25, 1);
  }

  void paintSign(bool stop, double squeeze) {
    // While the board turns it narrows towards a sliver; it stays centred on x = 30.
    const double w = std::max(1.25, 19 * squeeze);
    const double t = m_y0 - 8.75;
    const double l = 30 - w / 2;
    m_painter.fill({30 - 0.5 * c, t + 9, c, 3}, silver);
    const Color board = stop ? stopRed : slowYellow;
    // The corner cut is capped at a quarter of the width, so the narrower rectangles keep a
    // positive width even on the 1.25 sliver: b is 0.3125 and w - 2b is 0.625.
    const double b = std::min(0.25 * w, stop ? 2.0 : 1.0);
    // Three overlapping rectangles give the stepped corners: narrow at full height, wide at
    // reduced height, and one halfway between.
    m_painter.fill({l + b, t, w - 2 * b, 9}, board);
    m_painter.fill({l, t + b, w, 9 - 2 * b}, board);
    m_painter.fill({l + 0.5 * b, t + 0.5 * b, w - b, 9 - b}, board);
    // The word is 15 cells wide and 5 high, so it fits only the full 19 by 9 board, with a margin
    // of 2 all round. It is left out while the board is turning.
    if (squeeze >= 1) {
      m_painter.drawGlyph(word(stop ? "STOP" : "SLOW"), l + 2, t + 2, 1, stop ? ink : black);
    }
  }

  void paintBattery(int level) {
    m_painter.drawGlyph(glyphBattery(), 11 * u + c, m_y0 + 0.5 * u, c);
    const Color charge = level < 3 ? stopRed : level < 6 ? hatYellow : batteryGreen;
    // Starts one cell inside the battery glyph, whose hollow is six cells by three. Level 4 gives
    // a yellow bar 5 points wide and level 6 fills the hollow; the level is not clamped here, so a
    // higher one would run over the casing.
    m_painter.fill({11 * u + 2 * c, m_y0 + 0.5 * u + c, level * c, 3 * c}, charge);
  }

  void paintBook(int phase) {
    const double x = 5.5 * u;
    const double yb = m_y0 + 3.5 * u;
    // A negative phase is the closed book. From 0 on it lies open, and phases 1 to 3 carry one
    // leaf from the right page over the spine to the left; other values show it flat.
    if (phase < 0) {
      m_painter.fill({x - 5, yb, 10, c + 5}, bookBrown);
      return;
    }
    m_painter.fill({x - 8.25, yb + 5, 16.5, c}, bookBrown);
    m_painter.fill({x - 7.5, yb, 6.9, 5}, ink);
    m_painter.fill({x + 0.6, yb, 6.9, 5}, ink);
    for (const double lineY : {yb + 1.25, yb + 3}) {
      m_painter.fill({x - 6.5, lineY, 4.9, 0.6}, puffGray);
      m_painter.fill({x + 1.6, lineY, 4.9, 0.6}, puffGray);
    }
    m_painter.fill({x - 0.6, yb, 1.2, 5}, bookBrown);
    // The turning leaf comes after pages, lines and spine because it has to cover them.
    switch (phase) {
      case 1:
        m_painter.fill({x + 0.6, yb - 1.5, 5, 5}, ink);
        break;
      case 2:
        m_painter.fill({x - 0.6, yb - 4, 1.2, 9}, ink);
        break;
      case 3:
        m_painter.fill({x - 5.6, yb - 1.5, 5, 5}, ink);
        break;
      default:
        break;
    }
  }

  void paintCandle(int phase) {
    const double x = 10 * u;
    m_painter.fill({x - 2.5, m_y0 + 3 * u - c, 5, c}, bookBrown);
    m_painter.fill({x - 0.75, m_y0 + 2.5, 1.5, 3.75}, ink);
    // The flame's foot stays on the candle's top at m_y0 + 2.5. Phase 1 stretches it upwards by
    // 0.5, phase 2 shifts it left by 0.25, and other phases show it at rest.
    const double h = phase == 1 ? 3 : 2.5;
    const double f = phase == 2 ? 1 : 0.75;
    m_painter.fill({x - f, m_y0 + 2.5 - h, 1.5, h}, hatYellow);
    m_painter.fill({x - 0.5, m_y0 + 1.5, 1, 1}, flameCore);
  }

  void paintExtra() {
    const int n = m_pose.extra.n;
    // Marks over the head stay at the canvas top whatever the lift, so they never clip.
    const double markY = n == 1 ? 0 : 0.75;
    const Color markColor = n == 1 ? hatYellow : ink;
    switch (m_pose.extra.kind) {
      case Extra::Kind::none:
        break;
      case Extra::Kind::z:
        m_painter.drawGlyph(glyphZ(), 10 * u, m_y0 + 4, 1, ink);
        // The second, larger Z joins from n = 2 on, up and to the right of the first.
        if (n > 1) m_painter.drawGlyph(glyphZ(), 10 * u + 2.5, m_y0 - 2.5, 1.25, ink);
        break;
      case Extra::Kind::spark:
        // Counters are never negative; the modulo keeps a bad one from indexing out of range.
        m_painter.drawGlyph(spinner()[std::size_t(((n % 4) + 4) % 4)], 10 * u + 0.5, m_y0 - 3, c,
                            claudeOrange);
        break;
      case Extra::Kind::alert:
        m_painter.drawGlyph(glyphAlert(), 5.5 * u - c, markY, c, markColor);
        break;
      case Extra::Kind::question:
        m_painter.drawGlyph(glyphQuestion(), 5.5 * u - 1.5 * c, markY, c, markColor);
        break;
      case Extra::Kind::confetti: {
        const auto& bits = confettiBits();
        for (std::size_t i = 0; i < bits.size(); ++i) {
          // Each square falls 2.5 points per count and sways by up to 1.5, with its index as phase
          // so that neighbours do not move together. The first starts at y = -8, above the canvas,
          // and is at y = 2 when n is 4.
          const double sway = 1.5 * std::sin(double(i) + n);
          m_painter.fill({bits[i].x + sway, bits[i].y + 2.5 * n, c, c}, bits[i].color);
        }
        break;
      }
      case Extra::Kind::note:
        // Each note climbs one point per count and drops back after four. The second runs two
        // counts ahead, so they never jump back together.
        m_painter.drawGlyph(glyphNote(), 10 * u + 1, m_y0 - 2 - (n % 4), 1, ink);
        m_painter.drawGlyph(glyphNote(), 10 * u + 6, m_y0 + 2 - ((n + 2) % 4), 1, hatYellow);
        break;
      case Extra::Kind::bang:
        m_painter.drawGlyph(glyphBang(), 10 * u + 2, m_y0 - 3, c, ink);
        break;
      case Extra::Kind::sweat:
        m_painter.drawGlyph(glyphDrop(), 9.6 * u, m_y0 + 0.5, 1);
        break;
      case Extra::Kind::poof:
        m_painter.drawGlyph(sparkle(), 31, H - 11, c);
        m_painter.drawGlyph(sparkle(), 36, H - 6, c);
        break;
    }
  }

  const Pose& m_pose;
  const double m_y0;
  Painter m_painter;
};

}  // namespace

ImageRef draw(const Pose& pose) {
  return FigurePainter(pose).paint();
}

}  // namespace pimsel
