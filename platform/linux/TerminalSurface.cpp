#include "platform/linux/TerminalSurface.h"

#include <cairo.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>

namespace pimsel {
namespace {

// Alternate screen, hidden cursor, button press and release reports, SGR coordinates; left in
// the reverse order.
constexpr std::string_view enterModes = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h";
constexpr std::string_view leaveModes = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
// Reset the colours first: terminals clear with the current background colour.
constexpr std::string_view clearScreen = "\x1b[0m\x1b[2J";
constexpr std::string_view upperHalfBlock = "\u2580";
// Frames kept drawn for reuse: about 3 KB each.
constexpr std::size_t maxRenderedFrames = 256;

TerminalSurface* liveSurface = nullptr;

// exit() skips the destructors of objects on the stack, so the surface that lives then is put
// back from here.
void restoreAtExit() {
  if (liveSurface) liveSurface->restore();
}

void appendNumber(std::string& out, unsigned value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendRgb(std::string& out, std::uint32_t rgb) {
  appendNumber(out, (rgb >> 16) & 0xFF);
  out += ';';
  appendNumber(out, (rgb >> 8) & 0xFF);
  out += ';';
  appendNumber(out, rgb & 0xFF);
}

void appendCursorMove(std::string& out, int row, int col) {
  out += "\x1b[";
  appendNumber(out, static_cast<unsigned>(row + 1));
  out += ';';
  appendNumber(out, static_cast<unsigned>(col + 1));
  out += 'H';
}

}  // namespace

TerminalSurface::TerminalSurface(int inputFd, int outputFd)
    : m_inputFd(inputFd), m_outputFd(outputFd) {
  m_canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gridCols, gridRows);
  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
  liveSurface = this;

  if (isatty(m_inputFd)) {
    termios settings{};
    if (tcgetattr(m_inputFd, &settings) == 0) {
      m_savedTermios = settings;
      cfmakeraw(&settings);
      tcsetattr(m_inputFd, TCSADRAIN, &settings);
    }
    m_inputWatch = g_unix_fd_add(
        m_inputFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](int, GIOCondition, gpointer self) -> gboolean {
          auto* surface = static_cast<TerminalSurface*>(self);
          surface->readInput();
          return surface->m_inputWatch != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        this);
  }
  m_resizeWatch = g_unix_signal_add(
      SIGWINCH,
      [](gpointer self) -> gboolean {
        static_cast<TerminalSurface*>(self)->redrawAll();
        return G_SOURCE_CONTINUE;
      },
      this);

  measure();
  std::string start(enterModes);
  start += clearScreen;
  send(start);
}

TerminalSurface::~TerminalSurface() {
  restore();
  cairo_surface_destroy(m_canvas);
}

void TerminalSurface::restore() {
  if (m_restored) return;
  m_restored = true;
  if (liveSurface == this) liveSurface = nullptr;
  if (m_inputWatch != 0) g_source_remove(m_inputWatch);
  if (m_resizeWatch != 0) g_source_remove(m_resizeWatch);
  m_inputWatch = m_resizeWatch = 0;
  send(leaveModes);
  if (m_savedTermios) tcsetattr(m_inputFd, TCSADRAIN, &*m_savedTermios);
}

void TerminalSurface::show(const ImageRef& frame) {
  if (!frame || frame == m_current || m_restored) return;
  m_current = frame;
  render(frame);
  draw();
}

void TerminalSurface::setPressHandler(std::function<void()> handler) {
  m_pressHandler = std::move(handler);
}

void TerminalSurface::render(const ImageRef& frame) {
  // Drawing a frame with cairo costs far more than sending it; loops show the same few again
  // and again.
  if (const auto found = m_rendered.find(frame.get()); found != m_rendered.end()) {
    m_pixels = found->second.pixels;
    return;
  }
  cairo_t* cr = cairo_create(m_canvas);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // One pixel per cell.
  cairo_scale(cr, 1 / cellPt, 1 / cellPt);
  // The picture goes onto a transparent canvas first, so that its clears make pixels
  // transparent; black then goes behind it.
  frame->paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(m_canvas);

  const unsigned char* data = cairo_image_surface_get_data(m_canvas);
  const int stride = cairo_image_surface_get_stride(m_canvas);
  for (int y = 0; y < gridRows; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < gridCols; ++x)
      m_pixels[std::size_t(y) * gridCols + x] = row[x] & 0xFFFFFF;
  }
  // Bounded: when full it starts afresh, which the clip on screen refills within a loop.
  if (m_rendered.size() >= maxRenderedFrames) m_rendered.clear();
  m_rendered.emplace(frame.get(), Rendered{frame, m_pixels});
}

// Sends only the cells that changed since the last frame the terminal is known to show.
void TerminalSurface::draw() {
  if (m_tooSmallCols > 0) {
    if (!m_shownKnown) drawTooSmallNote();
    return;
  }
  std::string& out = m_output;
  out.clear();
  bool coloursKnown = false;
  Cell colours;
  for (int row = 0; row < m_visibleRows; ++row) {
    bool cursorHere = false;
    for (int col = 0; col < m_visibleCols; ++col) {
      const int upperY = 2 * row;
      Cell cell{m_pixels[std::size_t(upperY) * gridCols + col],
                upperY + 1 < gridRows ? m_pixels[std::size_t(upperY + 1) * gridCols + col] : 0};
      Cell& shown = m_shown[std::size_t(row) * gridCols + col];
      if (m_shownKnown && shown == cell) {
        cursorHere = false;
        continue;
      }
      if (!cursorHere) appendCursorMove(out, row, col);
      const bool newUpper = !coloursKnown || cell.upper != colours.upper;
      const bool newLower = !coloursKnown || cell.lower != colours.lower;
      if (newUpper || newLower) {
        out += "\x1b[";
        if (newUpper) {
          out += "38;2;";
          appendRgb(out, cell.upper);
        }
        if (newLower) {
          out += newUpper ? ";48;2;" : "48;2;";
          appendRgb(out, cell.lower);
        }
        out += 'm';
      }
      out += upperHalfBlock;
      colours = cell;
      coloursKnown = true;
      shown = cell;
      cursorHere = true;
    }
  }
  // After a failed write the terminal may show anything: the next frame redraws every cell.
  m_shownKnown = send(out);
}

void TerminalSurface::redrawAll() {
  if (m_restored) return;
  measure();
  m_shownKnown = false;
  send(clearScreen);
  if (m_current) draw();
}

// A part of the pet would look like something else, and drawing past the edges would wrap and
// scroll, so a terminal smaller than the picture gets a note instead. A terminal that cannot
// tell its size gets the picture.
void TerminalSurface::measure() {
  winsize size{};
  const bool known =
      ioctl(m_outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  const bool tooSmall = known && (size.ws_col < gridCols || size.ws_row < textRows);
  m_tooSmallCols = tooSmall ? size.ws_col : 0;
  m_visibleCols = tooSmall ? 0 : gridCols;
  m_visibleRows = tooSmall ? 0 : textRows;
}

void TerminalSurface::drawTooSmallNote() {
  static const std::string note = "Pimsel needs a terminal of at least " +
                                  std::to_string(gridCols) + " x " + std::to_string(textRows) +
                                  " characters.";
  static const std::string shortNote =
      "Pimsel: " + std::to_string(gridCols) + "x" + std::to_string(textRows) + " needed";
  const std::string& text = int(note.size()) <= m_tooSmallCols ? note : shortNote;
  std::string out(clearScreen);
  out += "\x1b[1;1H";
  out += text.substr(0, std::size_t(m_tooSmallCols));
  m_shownKnown = send(out);
}

void TerminalSurface::readInput() {
  char buffer[256];
  const ssize_t count = read(m_inputFd, buffer, sizeof buffer);
  if (count > 0) {
    consume(std::string_view(buffer, static_cast<std::size_t>(count)));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone; watching it further would only spin.
    m_inputWatch = 0;
  }
}

void TerminalSurface::consume(std::string_view bytes) {
  const TerminalInputDecoder::Events events = m_input.consume(bytes, m_visibleCols, m_visibleRows);
  for (int i = 0; i < events.clicks; ++i)
    if (m_pressHandler) m_pressHandler();
  // Raw mode turns Ctrl-C into a plain byte; the process quits through its SIGINT path.
  if (events.quits > 0) raise(SIGINT);
}

bool TerminalSurface::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(m_outputFd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace pimsel
