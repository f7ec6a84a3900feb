// Allegro's own heap blocks can be placed so that the first byte after each
// is on an inaccessible page: a write or read past one stops the test at
// once, in every build (Allegro's code is not instrumented by the
// sanitizers). The unit test program provides Allegro's allocation
// functions for that; outside a guard they are the plain C ones. The text
// that set_config_data hands to the configuration parser, which reads it in
// place, is always moved to the end of such a block first.
#pragma once

#include <cstddef>

// Allegro's blocks allocated while one lives end at a guard page: those of
// at least `smallest` bytes (a page each is costly where there are many).
class allegro_guard {
public:
   explicit allegro_guard(size_t smallest = 0);
   ~allegro_guard();
   allegro_guard(const allegro_guard &) = delete;
   allegro_guard &operator=(const allegro_guard &) = delete;

private:
   size_t outer_smallest;
};
