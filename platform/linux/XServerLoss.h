#pragma once

#include <atomic>

// Xlib's Display, declared here so that this header does not pull Xlib's macros into its users.
struct _XDisplay;

namespace pimsel {

// Xlib's answer to a server that goes away is to end the process, through handlers that are
// process-wide. A connection registered here outlives its server instead: the loss sets `lost`,
// and from then on every call on the connection fails at once, until it is closed. Connections
// not registered keep whatever handler the process had.
void surviveServerLoss(_XDisplay* display, std::atomic<bool>* lost);
// Before the connection is closed.
void forgetServerLoss(_XDisplay* display);

}  // namespace pimsel
