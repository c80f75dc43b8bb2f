#include "platform/linux/XRequestSend.h"

// Xlib's own header for extensions, kept to this file: it brings the call that sends without
// reading and the display lock, and many macros besides.
#include <X11/Xlibint.h>

namespace pimsel {

void sendPendingRequests(Display* display) {
  LockDisplay(display);
  _XSend(display, nullptr, 0);
  UnlockDisplay(display);
}

}  // namespace pimsel
