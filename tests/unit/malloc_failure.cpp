#include "malloc_failure.h"

#include <atomic>
#include <cstddef>

extern "C" void *__real_malloc(size_t size);

namespace {
// Allocations to let through before the one that fails; -1 when none fails.
std::atomic<int> malloc_countdown{-1};
} // namespace

extern "C" void *__wrap_malloc(size_t size)
{
   const int left = malloc_countdown.load();
   if (left >= 0) {
      malloc_countdown.store(left - 1);
      if (left == 0)
         return nullptr;
   }
   return __real_malloc(size);
}

void test_fail_malloc_after(int successes) { malloc_countdown.store(successes); }
void test_malloc_normal(void) { malloc_countdown.store(-1); }
