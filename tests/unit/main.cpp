// Unit tests run with Allegro's SYSTEM_NONE driver: memory bitmaps, config
// files and packfiles work; timers and the display do not.
#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   // Settings the tests change stay in memory: test programs running side by
   // side must not share a configuration file.
   set_config_file("/dev/null");
   return RUN_ALL_TESTS();
}
