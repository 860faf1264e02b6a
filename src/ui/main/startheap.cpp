#include "ui/main/startheap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace startheap {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// More than start-up's pictures need on the user-interface thread.
constexpr size_t kReserve = size_t(48) << 20;
// Afterwards: what the C library's own sliding thresholds reach once a
// start-up has freed its pictures (blocks up to a main-window picture from
// the heap, the heap trimmed above twice that), and its default pad. Any
// setting stops the sliding, so it is set, not left.
constexpr int kMmapThresholdAfter = 4 << 20;
constexpr int kTrimThresholdAfter = 8 << 20;
constexpr int kDefaultTopPad = 128 * 1024;

bool g_begun = false;
// The stretch of the heap advised to take huge pages; empty when none was.
uintptr_t g_hugeFrom = 0, g_hugeTo = 0;

}  // namespace

void Begin() {
  if (g_begun) return;
  g_begun = true;
  // One heap for every thread: a thread's own heap would keep what it
  // freed while start-up ran, and the program's threads allocate little.
  if (mallopt(M_ARENA_MAX, 1) != 1 || mallopt(M_MMAP_THRESHOLD, int(kReserve / 2)) != 1 ||
      mallopt(M_TRIM_THRESHOLD, int(kReserve * 2)) != 1 || mallopt(M_TOP_PAD, int(kReserve)) != 1) {
    End();
    return;
  }
  // A block the heap cannot hold yet makes it grow by the reserve; the
  // whole 2 MB stretches from the block to the heap's end get huge pages.
  void* block = std::malloc(kHugePage);
  if (!block) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  std::free(block);
  const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
  if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0) {
    g_hugeFrom = from;
    g_hugeTo = to;
  }
}

void End() {
  if (!g_begun) return;
  g_begun = false;
  mallopt(M_TOP_PAD, kDefaultTopPad);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdAfter);
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdAfter);
  // Else the kernel goes on collapsing the stretch's partly used 2 MB spans
  // into huge pages in the background, each then resident whole: some 10 MB
  // more in some runs and not in others, by when it gets to them.
  if (g_hugeTo > g_hugeFrom) madvise(reinterpret_cast<void*>(g_hugeFrom), g_hugeTo - g_hugeFrom, MADV_NOHUGEPAGE);
  g_hugeFrom = g_hugeTo = 0;
  malloc_trim(0);
}

}  // namespace startheap
