// Unit tests run with Allegro's SYSTEM_NONE driver: memory bitmaps, config
// files and packfiles work; timers and the display do not.
#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// The scratch folder of the test program, for the processes it starts.
static const char UNIT_FOLDER_VARIABLE[] = "QELVANE_UNIT_FOLDER";

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   // Settings the tests change stay in memory: test programs running side by
   // side must not share a configuration file.
   set_config_file("/dev/null");
   // Per-cartridge files (the battery RAM of the test cartridges among them)
   // default to the current folder: the tests run in a scratch folder of
   // their own, never in the one they were started from. A death test's
   // child that runs the program again from its start (the "threadsafe"
   // style) works in its parent's folder, which the parent removes: the
   // child may end without coming back here.
   if (const char *parents = std::getenv(UNIT_FOLDER_VARIABLE))
      return chdir(parents) == 0 ? RUN_ALL_TESTS() : 1;
   char folder[] = "/tmp/qelvane_unit_XXXXXX";
   if (!mkdtemp(folder) || setenv(UNIT_FOLDER_VARIABLE, folder, 1) != 0 || chdir(folder) != 0)
      return 1;
   int result = RUN_ALL_TESTS();
   std::string command = std::string("rm -rf '") + folder + "'";
   if (std::system(command.c_str()) != 0)
      return 1;
   return result;
}
