#pragma once

#include <cstddef>

namespace pimsel {

// Unmaps from this process the pages of code and read-only data that it has touched in the
// program and its shared libraries, so that the code run only while starting (building the
// pictures, connecting, loading settings) stops counting as the process's own memory. The
// files stay in the kernel's page cache: code that runs again comes back with a minor fault.
// Only segments that were never writable are released (never relocated or written data,
// whose pages are private copies). Returns the bytes of address range released.
std::size_t releaseCodePages();

}  // namespace pimsel
