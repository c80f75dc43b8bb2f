// A plain X window that stands for part of the user's desktop in the window surface tests:
// the desktop itself below every window, or a panel along the top that reserves its strip of
// the screen, so the window manager's work area leaves it out.
//
//   desk_window desktop|panel WIDTH HEIGHT X Y RRGGBB LOG
//
// It writes "window ID" and "ready" to LOG once shown, then "press X Y" (root coordinates)
// for each button press it receives, and runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void setAtom(Display* display, Window window, const char* property, const char* value) {
  Atom atom = XInternAtom(display, value, False);
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&atom), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s desktop|panel WIDTH HEIGHT X Y RRGGBB LOG\n", argv[0]);
    return 64;
  }
  const std::string kind = argv[1];
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int x = std::atoi(argv[4]);
  const int y = std::atoi(argv[5]);
  const unsigned long colour = std::strtoul(argv[6], nullptr, 16);
  FILE* log = std::fopen(argv[7], "a");
  Display* display = XOpenDisplay(nullptr);
  if (!log || !display) {
    std::fprintf(stderr, "desk_window: no log file or no display\n");
    return 1;
  }

  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour;  // a 24-bit TrueColor visual takes RGB as the pixel
  attributes.event_mask = ButtonPressMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                      unsigned(height), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = width;
  size.height = height;
  XSetWMNormalHints(display, window, &size);
  if (kind == "panel") {
    setAtom(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
    // left, right, top, bottom, then the start and end of each edge's strip.
    long strut[12] = {0, 0, y + height, 0, 0, 0, 0, 0, x, x + width - 1, 0, 0};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
  } else {
    setAtom(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP");
  }
  XMapWindow(display, window);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::fprintf(log, "window %lu\nready\n", window);
    } else if (event.type == ButtonPress) {
      std::fprintf(log, "press %d %d\n", event.xbutton.x_root, event.xbutton.y_root);
    }
    std::fflush(log);
  }
}
