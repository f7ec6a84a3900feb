#include "support.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void fuzz_start_allegro(void)
{
   static bool started = false;
   if (!started) {
      install_allegro(SYSTEM_NONE, &errno, atexit);
      started = true;
   }
}

const std::string &fuzz_folder(void)
{
   static std::string folder;
   if (folder.empty()) {
      char name[] = "/tmp/qelvane_fuzz_XXXXXX";
      if (!mkdtemp(name))
         std::abort();
      folder = name;
   }
   return folder;
}

std::string fuzz_write_file(const std::string &name, const uint8_t *data, size_t size)
{
   std::string path = fuzz_folder() + "/" + name;
   FILE *file = std::fopen(path.c_str(), "wb");
   if (!file)
      std::abort();
   if (size)
      std::fwrite(data, 1, size, file);
   std::fclose(file);
   return path;
}
