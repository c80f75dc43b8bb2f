// The least any 12-frames-a-second X11 animator can cost: a window, one pixmap drawn once and
// copied to the window on every tick of a 12 Hz timerfd, waiting in poll. The whole-process
// benchmark measures the pet against it.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const unsigned width = 204, height = 138;  // the pet's frame at scale 6
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width,
                                            height, 0, 0, BlackPixel(display, screen));
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  const Pixmap pixmap = XCreatePixmap(display, window, width, height,
                                      static_cast<unsigned>(DefaultDepth(display, screen)));
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetGraphicsExposures(display, gc, False);  // no NoExpose event after every copy
  XSetForeground(display, gc, WhitePixel(display, screen));
  XFillRectangle(display, pixmap, gc, 0, 0, width, height);
  XSetForeground(display, gc, BlackPixel(display, screen));
  XFillRectangle(display, pixmap, gc, 30, 30, 60, 40);

  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  const itimerspec period{{0, 1'000'000'000 / 12}, {0, 1'000'000'000 / 12}};
  timerfd_settime(timer, 0, &period, nullptr);
  XFlush(display);
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {timer, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t expirations = 0;
      if (read(timer, &expirations, sizeof expirations) < 0) continue;
      XCopyArea(display, pixmap, window, gc, 0, 0, width, height, 0, 0);
      XFlush(display);
    }
  }
}
