// Shared helpers of the unit tests.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>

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

#define REQUIRE_SHARED_ROM(var, relative)                                            \
   std::string var = test_shared_rom(relative);                                     \
   if (var.empty())                                                                 \
      GTEST_SKIP() << "test cartridge " << (relative) << " is not available here"

#define REQUIRE_OWN_ROM(var, name)                                                   \
   std::string var = test_own_rom(name);                                            \
   if (var.empty())                                                                 \
      GTEST_SKIP() << "test cartridge " << (name) << " was not assembled (cc65 missing?)"
