#pragma once

typedef struct _XDisplay Display;

namespace pimsel {

// Hands the requests Xlib holds for `display` to the X server, and reads nothing back.
// XFlush also reads whatever the server sent since, into Xlib's queue: two more system calls on
// every frame, for events that the main loop's watch on the connection picks up anyway. A
// broken connection goes to the I/O error handler, as with XFlush.
void sendPendingRequests(Display* display);

}  // namespace pimsel
