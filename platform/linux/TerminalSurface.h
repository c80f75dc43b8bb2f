#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Surface.h"
#include "platform/linux/TerminalInputDecoder.h"
#include "render/Canvas.h"

typedef struct _cairo_surface cairo_surface_t;

namespace pimsel {

// The pet drawn in a text terminal at one pixel per cell: each text cell is an upper half block
// whose foreground is the upper pixel and whose background is the lower one, transparent shown
// as black. A terminal too small for the whole picture shows a one-line note instead of a
// cut-off pet. A mouse click on the picture is a press; "q" or Ctrl-C asks the process to
// quit as SIGINT does. The terminal is put back as it was by the destructor, or at exit() while the
// surface lives. Only one terminal surface may live at a time.
class TerminalSurface final : public Surface {
 public:
  // Draws on `outputFd` and, when `inputFd` is a terminal, puts it in raw mode and reads mouse
  // clicks from it on GLib's default main context. Neither descriptor is closed.
  TerminalSurface(int inputFd, int outputFd);
  ~TerminalSurface() override;
  TerminalSurface(const TerminalSurface&) = delete;
  TerminalSurface& operator=(const TerminalSurface&) = delete;

  void show(const ImageRef& frame) override;
  void setPressHandler(std::function<void()> handler) override;

  // Leaves the mouse modes, shows the cursor, returns to the main screen and restores the line
  // settings. Does nothing the second time.
  void restore();

  static constexpr int textRows = (gridRows + 1) / 2;

 private:
  // What one text cell shows, as 0xRRGGBB colours.
  struct Cell {
    std::uint32_t upper = 0;
    std::uint32_t lower = 0;
    bool operator==(const Cell&) const = default;
  };

  void render(const ImageRef& frame);
  void draw();
  void redrawAll();
  void measure();
  void drawTooSmallNote();
  void readInput();
  void consume(std::string_view bytes);
  bool send(std::string_view bytes) const;

  int m_inputFd = -1;
  int m_outputFd = -1;
  std::optional<termios> m_savedTermios;
  bool m_restored = false;
  unsigned m_inputWatch = 0;
  unsigned m_resizeWatch = 0;
  std::function<void()> m_pressHandler;

  // The frame as 0xRRGGBB pixels, composited over black, and what the terminal shows now.
  cairo_surface_t* m_canvas = nullptr;
  ImageRef m_current;
  using Pixels = std::array<std::uint32_t, gridCols * gridRows>;
  Pixels m_pixels{};
  // Frames drawn before, by identity; each entry holds its image so the key stays unique.
  struct Rendered {
    ImageRef image;
    Pixels pixels;
  };
  std::unordered_map<const Image*, Rendered> m_rendered;
  std::array<Cell, gridCols * textRows> m_shown{};
  bool m_shownKnown = false;
  int m_visibleCols = gridCols;
  int m_visibleRows = textRows;
  // The terminal's width while it is too small for the picture, else 0.
  int m_tooSmallCols = 0;

  TerminalInputDecoder m_input;
  std::string m_output;
};

}  // namespace pimsel
