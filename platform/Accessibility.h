#pragma once

namespace pimsel {

// The desktop's accessibility interface, through which the assistant's window is driven.
class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Whether this process may read and act on other programs' interfaces now.
  virtual bool isProcessTrusted() = 0;
};

}  // namespace pimsel
