#include "platform/linux/CodePageRelease.h"

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace pimsel {
namespace {

struct Release {
  std::uintptr_t pageSize;
  std::uintptr_t vdso;
  std::size_t bytes = 0;
};

// An object whose code was patched at load time holds private copies in its code pages.
bool hasTextRelocations(const dl_phdr_info& object) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object.dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
         entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_TEXTREL) return true;
      if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

// Runs with the dynamic linker's lock held, so no library is loaded or unloaded meanwhile.
int releaseObject(dl_phdr_info* object, std::size_t, void* data) {
  auto& release = *static_cast<Release*>(data);
  // The kernel's own vDSO is no file: its pages would not come back.
  const auto headers = reinterpret_cast<std::uintptr_t>(object->dlpi_phdr);
  if (object->dlpi_phnum == 0 ||
      (headers >= release.vdso && headers - release.vdso < release.pageSize))
    return 0;
  if (hasTextRelocations(*object)) return 0;
  std::uintptr_t relroStart = 0, relroEnd = 0;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object->dlpi_phdr[i];
    if (header.p_type != PT_GNU_RELRO) continue;
    relroStart = object->dlpi_addr + header.p_vaddr;
    relroEnd = relroStart + header.p_memsz;
  }
  const std::uintptr_t mask = release.pageSize - 1;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    // Whole pages inside the segment only: a page shared with a writable neighbour holds
    // that neighbour's data.
    const std::uintptr_t first = object->dlpi_addr + header.p_vaddr;
    std::uintptr_t start = (first + mask) & ~mask;
    std::uintptr_t end = (first + header.p_filesz) & ~mask;
    if (relroEnd > relroStart && start < relroEnd && relroStart < end) {
      // Keep only the part before the relocated data.
      end = relroStart & ~mask;
    }
    if (end <= start) continue;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
      release.bytes += end - start;
  }
  return 0;
}

}  // namespace

std::size_t releaseCodePages() {
  Release release{.pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)),
                  .vdso = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR))};
  dl_iterate_phdr(releaseObject, &release);
  return release.bytes;
}

}  // namespace pimsel
