// Shared helpers of the unit tests.
#pragma once

#include <allegro.h>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config.h"

// Path of a public test cartridge, or "" when it is not on this machine.
inline std::string test_shared_rom(const std::string &relative)
{
   const char *root = std::getenv("QELVANE_SHARED_ROMS");
   std::string path = std::string(root ? root : QELVANE_SHARED_ROMS) + "/" + relative;
   struct stat info;
   return stat(path.c_str(), &info) == 0 ? path : std::string();
}

// Path of one of our own test cartridges built from tests/roms.
inline std::string test_own_rom(const std::string &name)
{
   const char *root = std::getenv("QELVANE_TEST_ROMS");
   std::string path = std::string(root ? root : QELVANE_TEST_ROMS) + "/" + name + ".nes";
   struct stat info;
   return stat(path.c_str(), &info) == 0 ? path : std::string();
}

// A test name for a parameterised case (name generators return it): only
// letters, digits and '_', as test names must be. A cartridge's path gives
// its file name without folder or extension, so
// "instr_test-v5/rom_singles/01-basics.nes" names the case "01_basics".
inline std::string test_param_name(const std::string &text)
{
   std::string name = text.substr(text.find_last_of('/') + 1);
   size_t dot = name.find_last_of('.');
   if (dot != std::string::npos && dot > 0)
      name.erase(dot);
   for (char &c : name)
      if (!std::isalnum((unsigned char)c))
         c = '_';
   return name;
}

// A fresh empty file in /tmp, removed again with the object.
class test_temp_file {
public:
   test_temp_file()
   {
      char name[] = "/tmp/qelvane_test_XXXXXX";
      int fd = mkstemp(name);
      if (fd >= 0)
         close(fd);
      path = name;
   }
   ~test_temp_file() { std::remove(path.c_str()); }
   test_temp_file(const test_temp_file &) = delete;
   test_temp_file &operator=(const test_temp_file &) = delete;

   std::string path;
};

// A private folder as the current directory, with its own qelvanew.cfg
// holding `text` as the configuration; on destruction the settings are
// flushed into it, the configuration goes back to memory only and the folder
// is removed.
class test_config_folder {
public:
   explicit test_config_folder(const char *text = "")
   {
      if (!getcwd(previous, sizeof previous) || !mkdtemp(folder) || chdir(folder) != 0)
         ok = false;
      config = std::string(folder) + "/qelvanew.cfg";
      if (FILE *file = std::fopen(config.c_str(), "w")) {
         std::fputs(text, file);
         std::fclose(file);
      } else {
         ok = false;
      }
      set_config_file(config.c_str());
   }
   ~test_config_folder()
   {
      flush_config_file();
      config_open_file(nullptr);
      set_config_file("/dev/null");
      if (chdir(previous) == 0)
         std::system((std::string("rm -rf '") + folder + "'").c_str());
   }
   test_config_folder(const test_config_folder &) = delete;
   test_config_folder &operator=(const test_config_folder &) = delete;

   bool ok = true;
   std::string config;

private:
   char folder[64] = "/tmp/qelvane_config_XXXXXX";
   char previous[4096];
};

// A disk that fills up mid-write: a file size limit makes the writes fail
// the same way.
class FullDisk {
public:
   explicit FullDisk(rlim_t bytes)
   {
      getrlimit(RLIMIT_FSIZE, &saved);
      old_handler = std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit = saved;
      limit.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
   }
   ~FullDisk()
   {
      setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, old_handler);
   }

private:
   rlimit saved;
   void (*old_handler)(int);
};

#define REQUIRE_SHARED_ROM(var, relative)                                            \
   std::string var = test_shared_rom(relative);                                     \
   if (var.empty())                                                                 \
      GTEST_SKIP() << "test cartridge " << (relative) << " is not available here"

#define REQUIRE_OWN_ROM(var, name)                                                   \
   std::string var = test_own_rom(name);                                            \
   if (var.empty())                                                                 \
      GTEST_SKIP() << "test cartridge " << (name) << " was not assembled (cc65 missing?)"

#include <allegro.h>

#include "video/video.h"

// A frame buffer (the 256x240 view inside a 272x272 bitmap) and a memory
// bitmap standing in for `screen`, so that drawn frames can be run without
// a display; the previous ones come back on destruction.
class test_frame_buffer {
public:
   test_frame_buffer()
      : saved_screen(screen), saved_buffer(video_buffer), base(create_bitmap_ex(8, 272, 272))
   {
      clear_to_color(base, 0);
      screen = create_bitmap_ex(8, 256, 240);
      video_buffer = create_sub_bitmap(base, 8, 16, 256, 240);
   }
   ~test_frame_buffer()
   {
      destroy_bitmap(video_buffer);
      destroy_bitmap(base);
      destroy_bitmap(screen);
      video_buffer = saved_buffer;
      screen = saved_screen;
   }
   test_frame_buffer(const test_frame_buffer &) = delete;
   test_frame_buffer &operator=(const test_frame_buffer &) = delete;
   // The whole bitmap around the frame buffer, margins included.
   BITMAP *whole(void) const { return base; }

private:
   BITMAP *saved_screen;
   BITMAP *saved_buffer;
   BITMAP *base;
};
