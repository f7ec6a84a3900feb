// Patch-list files ("qpt") through the real reader.
#include <allegro.h>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/cpu.h"
#include "core/rom.h"
#include "core/save.h"
#include "support.h"

namespace {

// The reader keeps at most this many characters of a title.
const size_t TITLE_CHARACTERS = 16;

// A title as the reader must leave it: ended within its record, valid UTF-8
// (every byte of an ill-formed sequence was read as '?', and no character
// was cut in half), and at most sixteen characters, which may take four
// bytes each.
bool title_fits(const char (&title)[sizeof cpu_patch::title])
{
   const size_t size = strnlen(title, sizeof title);
   if (size == sizeof title)
      return false;
   std::string text(title, size);
   if (config_make_valid_utf8(text.data(), text.size()))
      return false;
   size_t characters = 0;
   for (unsigned char byte : text)
      characters += (byte & 0xC0) != 0x80;
   return characters <= TITLE_CHARACTERS;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   fuzz_start_allegro();
   set_config_string("gui", "save_path", fuzz_folder().c_str());
   std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "cartridge.nes");
   fuzz_write_file("cartridge.qpt", data, size);

   save_read_patches();
   if (cpu_patch_count < 0 || cpu_patch_count > CPU_MAX_PATCHES)
      __builtin_trap();
   for (int i = 0; i < cpu_patch_count; i++)
      if (!title_fits(cpu_patches[i].title) || cpu_patches[i].active)
         __builtin_trap();
   return 0;
}
