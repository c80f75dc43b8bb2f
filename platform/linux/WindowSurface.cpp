#include "platform/linux/WindowSurface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <cairo.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "platform/linux/WindowPlaceFile.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/XRequestSend.h"
#include "render/Canvas.h"

namespace pimsel {
namespace {

// A pointer that moves further than this while a button is down drags instead of pressing.
constexpr int dragThreshold = 4;
// Rendered frames kept for reuse, as pixmaps in the X server: at the usual scales enough for
// every frame of a long loop, while the memory they take stays bounded.
constexpr std::size_t cacheBudgetBytes = std::size_t(8) << 20;
constexpr std::size_t minCachedFrames = 8;
constexpr std::size_t maxCachedFrames = 256;

// The X server is gone, so the pet cannot be shown any more. Exiting lets the user's service
// manager start it again once a display is back; Xlib expects this handler not to return.
int onConnectionLost(Display*) {
  std::fputs("pimsel: lost the connection to the X server, exiting\n", stderr);
  std::exit(1);
}

// Writing to the connection of an X server that has just gone raises SIGPIPE, whose default
// action would end the process silently before Xlib could report the loss. A disposition the
// process chose itself is left alone.
void keepSigpipeFromKilling() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    std::signal(SIGPIPE, SIG_IGN);
  }
}

// Xlib reads events into its own queue during unrelated calls, and those never wake poll(), so
// the source also asks Xlib's queue before sleeping. GLib allocates this struct as raw memory:
// it holds only plain fields.
struct XEventSource {
  GSource base;
  Display* display;
  gpointer fdTag;
  void (*drain)(void*);
  void* context;
};

gboolean prepareX(GSource* source, gint* timeout) {
  auto* self = reinterpret_cast<XEventSource*>(source);
  *timeout = -1;
  // No flush here: this runs on every turn of the loop, and each flush costs a system call
  // even with nothing to send. Whatever makes requests flushes them itself.
  return XEventsQueued(self->display, QueuedAlready) > 0;
}

gboolean checkX(GSource* source) {
  auto* self = reinterpret_cast<XEventSource*>(source);
  return (g_source_query_unix_fd(source, self->fdTag) & G_IO_IN) != 0 ||
         XEventsQueued(self->display, QueuedAlready) > 0;
}

gboolean dispatchX(GSource* source, GSourceFunc, gpointer) {
  auto* self = reinterpret_cast<XEventSource*>(source);
  self->drain(self->context);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs xEventSourceFuncs = {prepareX, checkX, dispatchX, nullptr, nullptr, nullptr};

void setAtoms(Display* display, Window window, const char* property,
              std::initializer_list<const char*> names) {
  std::vector<Atom> atoms;
  for (const char* name : names)
    atoms.push_back(XInternAtom(display, name, False));
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

void setCardinal(Display* display, Window window, const char* property, long value) {
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

constexpr unsigned int anyButtonMask =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

bool isClickButton(unsigned int button) {
  return button >= Button1 && button <= Button3;
}

// The outline of the picture drawn in `surface`, an ARGB32 image.
std::shared_ptr<const WindowShape> outlineOf(cairo_surface_t* surface) {
  return std::make_shared<const WindowShape>(WindowShape::ofArgb(
      cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
      cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)));
}

}  // namespace

WindowSurface::WindowSurface(Display* display, const WindowOptions& options)
    : m_display(display),
      m_scale(std::max(options.scale.value_or(windowScaleForDpi(readXftDpi(display))), 1)),
      m_outline(options.outline),
      m_placeFile(options.placeFile),
      m_width(gridCols * m_scale),
      m_height(gridRows * m_scale) {
  XSetIOErrorHandler(onConnectionLost);
  keepSigpipeFromKilling();
  const std::size_t frameBytes = std::size_t(m_width) * std::size_t(m_height) * 4;
  m_cacheCapacity = std::clamp(cacheBudgetBytes / frameBytes, minCachedFrames, maxCachedFrames);
  createWindow();
  // Copies from our own pixmaps never miss pixels, so the server need not answer each one
  // with an event that would wake the pet.
  XGCValues values{};
  values.graphics_exposures = False;
  m_gc = XCreateGC(m_display, m_window, GCGraphicsExposures, &values);
  attachEventSource();
  XFlush(m_display);
}

WindowSurface::~WindowSurface() {
  if (m_source) {
    g_source_destroy(m_source);
    g_source_unref(m_source);
  }
  while (!m_cache.empty())
    dropOldestFrame();
  XFreeGC(m_display, m_gc);
  if (m_scratch) cairo_surface_destroy(m_scratch);
  XDestroyWindow(m_display, m_window);
  XCloseDisplay(m_display);
}

void WindowSurface::createWindow() {
  const int screen = DefaultScreen(m_display);
  std::optional<RememberedPlace> remembered;
  if (!m_placeFile.empty()) remembered = readRememberedPlace(m_placeFile);
  const auto [x, y] = chooseWindowPlace(readMonitors(m_display), readWorkArea(m_display), m_width,
                                        m_height, remembered);

  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(m_display, screen);
  // No exposures: the frame on screen is also the window's background, which the server
  // paints into exposed parts itself. A window manager that frames a shaped window reshapes
  // its frame after every change of outline, exposing the window anew each time; answering
  // those would wake the pet once more for most frames.
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
  m_window =
      XCreateWindow(m_display, RootWindow(m_display, screen), x, y, static_cast<unsigned>(m_width),
                    static_cast<unsigned>(m_height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask, &attributes);

  // Fixed size; static gravity makes the positions we ask for (placing and dragging) those of
  // the window itself, not of a frame the window manager might add.
  XSizeHints size{};
  size.flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
  size.x = x;
  size.y = y;
  size.min_width = size.max_width = m_width;
  size.min_height = size.max_height = m_height;
  size.win_gravity = StaticGravity;
  // Never taking the keyboard focus keeps the application the user works in frontmost, so a
  // tap on the pet can tell which application that is.
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = False;
  hints.initial_state = NormalState;
  char name[] = "Pimsel";
  char instance[] = "pimsel";
  XClassHint classHint{instance, name};
  char* names[] = {name};
  XTextProperty title{};
  XStringListToTextProperty(names, 1, &title);
  XSetWMProperties(m_display, m_window, &title, &title, nullptr, 0, &size, &hints, &classHint);
  XFree(title.value);
  const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
  XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, reinterpret_cast<unsigned char*>(name), 6);

  setAtoms(m_display, m_window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
  setAtoms(m_display, m_window, "_NET_WM_STATE",
           {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_STATE_SKIP_PAGER"});
  setCardinal(m_display, m_window, "_NET_WM_DESKTOP", 0xFFFFFFFFL);
  setCardinal(m_display, m_window, "_NET_WM_PID", static_cast<long>(getpid()));
  // flags = decorations only; decorations = none.
  long motifHints[5] = {2, 0, 0, 0, 0};
  const Atom motif = XInternAtom(m_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(m_display, m_window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motifHints), 5);

  XMapRaised(m_display, m_window);
}

void WindowSurface::attachEventSource() {
  m_source = g_source_new(&xEventSourceFuncs, sizeof(XEventSource));
  auto* source = reinterpret_cast<XEventSource*>(m_source);
  source->display = m_display;
  source->fdTag = g_source_add_unix_fd(m_source, ConnectionNumber(m_display), G_IO_IN);
  source->drain = [](void* self) { static_cast<WindowSurface*>(self)->dispatchEvents(); };
  source->context = this;
  g_source_attach(m_source, nullptr);
}

void WindowSurface::dispatchEvents() {
  while (XPending(m_display) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    handle(event);
  }
  XFlush(m_display);  // a drag moves the window
}

void WindowSurface::handle(const XEvent& event) {
  switch (event.type) {
    case ButtonPress: {
      const XButtonEvent& b = event.xbutton;
      // With no button held before this one, an earlier press ended unseen (another client
      // took the pointer); forgetting it keeps the pet from ignoring clicks from then on.
      if ((b.state & anyButtonMask) == 0) m_press.reset();
      if (m_press || !isClickButton(b.button)) break;
      m_press = Press{b.button, b.x_root, b.y_root, b.x_root - b.x, b.y_root - b.y, false};
      break;
    }
    case MotionNotify: {
      if (!m_press) break;
      const int dx = event.xmotion.x_root - m_press->pointerX;
      const int dy = event.xmotion.y_root - m_press->pointerY;
      if (!m_press->dragging && dx * dx + dy * dy > dragThreshold * dragThreshold) {
        m_press->dragging = true;
      }
      if (m_press->dragging) {
        XMoveWindow(m_display, m_window, m_press->windowX + dx, m_press->windowY + dy);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& b = event.xbutton;
      if (!m_press || b.button != m_press->button) break;
      const Press press = *m_press;
      m_press.reset();
      if (press.dragging) {
        // Where the drag puts the window, from the pointer: the window itself may not have
        // caught up with the pointer yet when the button comes up.
        const int x = press.windowX + b.x_root - press.pointerX;
        const int y = press.windowY + b.y_root - press.pointerY;
        XMoveWindow(m_display, m_window, x, y);
        rememberPlace(x, y);
      } else if (m_pressHandler) {
        m_pressHandler();
      }
      break;
    }
    default:
      break;
  }
}

void WindowSurface::rememberPlace(int x, int y) {
  if (m_placeFile.empty()) return;
  // Read afresh: monitors come and go while the pet runs.
  const auto place = placeToRemember(readMonitors(m_display), ScreenRect{x, y, m_width, m_height});
  if (!place) return;
  std::string error;
  if (!writeRememberedPlace(m_placeFile, *place, error) && !m_placeWriteFailed) {
    m_placeWriteFailed = true;
    std::fprintf(stderr, "pimsel: cannot remember the window's place: %s\n", error.c_str());
  }
}

void WindowSurface::show(const ImageRef& frame) {
  if (!frame || frame.get() == m_currentImage) return;
  const CachedFrame& entry = entryFor(frame);
  m_current = entry.pixmap;
  m_currentImage = frame.get();
  XSetWindowBackgroundPixmap(m_display, m_window, m_current);
  if (entry.shape) applyShape(entry);
  paintCurrent();
  sendPendingRequests(m_display);
}

void WindowSurface::applyShape(const CachedFrame& entry) {
  // Many frames share an outline (a blink, a key pressed): the server need not redo it.
  if (m_currentShape && *m_currentShape == *entry.shape) return;
  m_currentShape = entry.shape;
  XShapeCombineMask(m_display, m_window, ShapeBounding, 0, 0, entry.mask, ShapeSet);
}

void WindowSurface::setPressHandler(std::function<void()> handler) {
  m_pressHandler = std::move(handler);
}

const WindowSurface::CachedFrame& WindowSurface::entryFor(const ImageRef& frame) {
  if (auto found = m_cacheIndex.find(frame.get()); found != m_cacheIndex.end()) {
    m_cache.splice(m_cache.begin(), m_cache, found->second);
    return *found->second;
  }
  m_cache.push_front(render(frame));
  m_cacheIndex.emplace(frame.get(), m_cache.begin());
  // The frame just added is at the front, so the one on screen is never the one dropped.
  while (m_cache.size() > m_cacheCapacity)
    dropOldestFrame();
  return m_cache.front();
}

void WindowSurface::dropOldestFrame() {
  const CachedFrame& oldest = m_cache.back();
  XFreePixmap(m_display, oldest.pixmap);
  if (oldest.mask) XFreePixmap(m_display, oldest.mask);
  m_cacheIndex.erase(oldest.image.get());
  m_cache.pop_back();
}

WindowSurface::CachedFrame WindowSurface::render(const ImageRef& frame) {
  // One drawing buffer for every frame: a fresh one each time would grow and shrink the heap,
  // which costs more than the drawing itself.
  if (!m_scratch) m_scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
  cairo_surface_t* surface = m_scratch;
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const double pixelsPerPoint = m_scale / cellPt;
  cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
  // The picture goes onto a transparent buffer first: its clears must make pixels transparent,
  // which then show black, rather than wiping whatever lies below.
  frame->paint(cr);
  cairo_surface_flush(surface);
  CachedFrame entry;
  entry.image = frame;
  if (m_outline == WindowOutline::shaped) entry.shape = outlineOf(surface);
  // Every transparent pixel left inside the outline, such as an eye hole, shows black.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // Uploaded once, without waiting for the server: showing the frame again is then a copy
  // inside the server, instead of the whole picture crossing over on every showing.
  const int screen = DefaultScreen(m_display);
  const unsigned long pixmap = XCreatePixmap(
      m_display, m_window, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
      static_cast<unsigned>(DefaultDepth(m_display, screen)));
  XImage* image = XCreateImage(m_display, DefaultVisual(m_display, screen),
                               static_cast<unsigned>(DefaultDepth(m_display, screen)), ZPixmap, 0,
                               reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                               static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 32,
                               cairo_image_surface_get_stride(surface));
  if (image) {
    // cairo's pixels are 32-bit words in this machine's byte order; Xlib swaps them if the
    // server's order differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(m_display, pixmap, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(m_width),
              static_cast<unsigned>(m_height));
    image->data = nullptr;  // cairo's buffer, kept for the next frame
    XDestroyImage(image);
  }
  entry.pixmap = pixmap;
  if (entry.shape) {
    entry.mask = XCreateBitmapFromData(
        m_display, m_window, reinterpret_cast<const char*>(entry.shape->bits().data()),
        static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
  }
  return entry;
}

void WindowSurface::paintCurrent() {
  if (!m_current) return;
  XCopyArea(m_display, m_current, m_window, m_gc, 0, 0, static_cast<unsigned>(m_width),
            static_cast<unsigned>(m_height), 0, 0);
}

}  // namespace pimsel
