// The program's own heap allocations can be made to fail on demand: the
// unit test program is linked with malloc wrapped, so the calls of malloc in
// our code (not those inside Allegro or the C++ library) pass through here.
#pragma once

// The allocation after `successes` more successful ones returns null, once.
void test_fail_malloc_after(int successes);
// No failure armed any more.
void test_malloc_normal(void);
