// Writes the CRC-32s of the golden scenes (tests/unit/golden_scenes.h), one
// "scene step crc" line each, into the file named by its argument. Run it on
// the build whose pictures are to be kept; tests/unit/golden_test.cpp then
// compares every later build with the file.
//   make_goldens FILE
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "golden_scenes.h"

int main(int argc, char **argv)
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: make_goldens FILE\n");
      return 2;
   }
   FILE *out = std::fopen(argv[1], "w");
   if (!out) {
      std::perror(argv[1]);
      return 1;
   }
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return 1;
   set_config_file("/dev/null");
   // Per-cartridge files go to a scratch folder.
   char folder[] = "/tmp/qelvane_goldens_XXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0)
      return 1;

   int lines = 0;
   golden_all_scenes([&](const std::string &scene, int step, uint32_t crc) {
      std::fprintf(out, "%s %d %08x\n", scene.c_str(), step, (unsigned)crc);
      lines++;
   });
   std::fclose(out);
   std::system((std::string("rm -rf '") + folder + "'").c_str());
   std::fprintf(stderr, "%d lines\n", lines);
   return 0;
}
END_OF_MAIN()
