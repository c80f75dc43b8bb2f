#pragma once

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/Surface.h"
#include "platform/linux/WindowOptions.h"
#include "platform/linux/WindowShape.h"

// Forward declarations, so that users of this header don't inherit Xlib's macros.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef struct _XGC* GC;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GSource GSource;

namespace pimsel {

// The pet in a small X11 window of its own: undecorated, above other windows, on every desktop
// and out of the task bar, never taking the keyboard focus. The window is shaped to each
// frame's pixels, holes in the face filled black, so the desktop shows around the pet and
// clicks beside it reach what lies below; boxed, it is the whole black rectangle. The frame is
// painted at the chosen scale, or at the display's density. The window opens where the user
// last dragged it, on a monitor that still exists, else at the top-right corner of the primary
// monitor's work area. A press and release without a drag is a press; a drag moves the window.
// X events are read from GLib's default main context.
class WindowSurface final : public Surface {
 public:
  // Takes ownership of `display`, which must be open. A scale in `options` is at least 1.
  WindowSurface(Display* display, const WindowOptions& options);
  ~WindowSurface() override;
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  void show(const ImageRef& frame) override;
  void setPressHandler(std::function<void()> handler) override;

  // The X window id, for tests and for telling our own window apart from other programs'.
  unsigned long windowId() const { return m_window; }
  int scale() const { return m_scale; }

 private:
  // A rendered frame, as a pixmap in the X server that this surface frees, with its outline
  // as a bitmap there when the window is shaped. The entry keeps its image alive, so the
  // address it is keyed on can never be reused by another image while the entry exists.
  struct CachedFrame {
    ImageRef image;
    unsigned long pixmap = 0;
    std::shared_ptr<const WindowShape> shape;
    unsigned long mask = 0;
  };
  // A press in progress: where it started on the screen and where the window was then.
  struct Press {
    unsigned int button = 0;
    int pointerX = 0;
    int pointerY = 0;
    int windowX = 0;
    int windowY = 0;
    bool dragging = false;
  };

  void createWindow();
  void attachEventSource();
  void dispatchEvents();
  void handle(const XEvent& event);
  void rememberPlace(int x, int y);
  const CachedFrame& entryFor(const ImageRef& frame);
  CachedFrame render(const ImageRef& frame);
  void dropOldestFrame();
  void applyShape(const CachedFrame& entry);
  void paintCurrent();

  Display* m_display = nullptr;
  unsigned long m_window = 0;
  int m_scale = 1;
  WindowOutline m_outline = WindowOutline::shaped;
  std::filesystem::path m_placeFile;
  bool m_placeWriteFailed = false;  // said once on stderr
  int m_width = 0;
  int m_height = 0;
  GC m_gc = nullptr;
  cairo_surface_t* m_scratch = nullptr;  // where frames are drawn before they are uploaded
  GSource* m_source = nullptr;
  std::function<void()> m_pressHandler;
  std::optional<Press> m_press;
  // Least recently shown last; bounded so that a long run keeps a steady footprint.
  std::list<CachedFrame> m_cache;
  std::unordered_map<const Image*, std::list<CachedFrame>::iterator> m_cacheIndex;
  std::size_t m_cacheCapacity = 0;
  unsigned long m_current = 0;  // the pixmap on screen
  const Image* m_currentImage = nullptr;
  std::shared_ptr<const WindowShape> m_currentShape;  // the outline the window has now
};

}  // namespace pimsel
