// Allegro's allocation functions for the unit test program (they replace the
// library's, which call malloc, realloc and free), and the text every
// caller hands to its configuration parser, moved to a guarded block.
#include "allegro_guard.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// The test program's calls of malloc can be made to fail (malloc_failure.h);
// Allegro's go straight to the C library, as they do in the program.
extern "C" void *__real_malloc(size_t size);
extern "C" void __real_set_config_data(const char *data, int length);

namespace {

struct guarded_block {
   void *mapping;
   size_t mapping_size, size;
};

std::mutex guard_lock;
int guard_depth = 0;
size_t guard_smallest = 0;
std::unordered_map<void *, guarded_block> guard_blocks;
// Mappings of freed blocks, by size, their guard pages still in place: the
// parser takes and frees a block of the same size for line after line.
std::unordered_map<size_t, std::vector<void *>> guard_spares;
const size_t GUARD_SPARES = 16;

void *guard_allocate(size_t size)
{
   const size_t page = (size_t)sysconf(_SC_PAGESIZE);
   const size_t mapping_size = (size + page - 1) / page * page + page;
   void *mapping;
   std::vector<void *> &spares = guard_spares[mapping_size];
   if (!spares.empty()) {
      mapping = spares.back();
      spares.pop_back();
   } else {
      mapping = mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapping == MAP_FAILED)
         return nullptr;
      if (mprotect((char *)mapping + mapping_size - page, page, PROT_NONE) != 0) {
         munmap(mapping, mapping_size);
         return nullptr;
      }
   }
   void *block = (char *)mapping + mapping_size - page - size;
   guard_blocks[block] = {mapping, mapping_size, size};
   return block;
}

} // namespace

allegro_guard::allegro_guard(size_t smallest)
{
   std::lock_guard<std::mutex> hold(guard_lock);
   guard_depth++;
   outer_smallest = guard_smallest;
   guard_smallest = smallest;
}

allegro_guard::~allegro_guard()
{
   std::lock_guard<std::mutex> hold(guard_lock);
   guard_depth--;
   guard_smallest = outer_smallest;
}

extern "C" void *_al_malloc(size_t size)
{
   std::lock_guard<std::mutex> hold(guard_lock);
   return guard_depth > 0 && size >= guard_smallest ? guard_allocate(size) : __real_malloc(size);
}

extern "C" void _al_free(void *memory)
{
   std::lock_guard<std::mutex> hold(guard_lock);
   const auto found = guard_blocks.find(memory);
   if (found == guard_blocks.end()) {
      std::free(memory);
      return;
   }
   std::vector<void *> &spares = guard_spares[found->second.mapping_size];
   if (spares.size() < GUARD_SPARES)
      spares.push_back(found->second.mapping);
   else
      munmap(found->second.mapping, found->second.mapping_size);
   guard_blocks.erase(found);
}

extern "C" void *_al_realloc(void *memory, size_t size)
{
   std::unique_lock<std::mutex> hold(guard_lock);
   const auto found = guard_blocks.find(memory);
   const bool guarded = found != guard_blocks.end();
   if (!guarded && (guard_depth == 0 || size < guard_smallest))
      return std::realloc(memory, size);
   const size_t old_size = guarded ? found->second.size : (memory ? malloc_usable_size(memory) : 0);
   void *moved = guard_allocate(size);
   if (!moved)
      return nullptr;
   if (memory)
      std::memcpy(moved, memory, old_size < size ? old_size : size);
   hold.unlock();
   if (memory)
      _al_free(memory);
   return moved;
}

// Allegro's parser reads the text in place, and a read past its end stops
// the test too.
extern "C" void __wrap_set_config_data(const char *data, int length)
{
   if (length <= 0) {
      __real_set_config_data(data, length);
      return;
   }
   void *block;
   {
      std::lock_guard<std::mutex> hold(guard_lock);
      block = guard_allocate((size_t)length);
   }
   if (!block) {
      __real_set_config_data(data, length);
      return;
   }
   std::memcpy(block, data, (size_t)length);
   __real_set_config_data((const char *)block, length);
   _al_free(block);
}
