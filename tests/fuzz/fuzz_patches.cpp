// Patch-list files ("qpt") through the real reader.
#include <allegro.h>
#include <cstring>

#include "core/cpu.h"
#include "core/rom.h"
#include "core/save.h"
#include "support.h"

// Traps when the list read back from the input file breaks a limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   fuzz_start_allegro();
   set_config_string("gui", "save_path", fuzz_folder().c_str());
   std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "cartridge.nes");
   fuzz_write_file("cartridge.qpt", data, size);

   save_read_patches();
   // Checked first, because the count bounds the loop below; a full list passes.
   if (cpu_patch_count < 0 || cpu_patch_count > CPU_MAX_PATCHES)
      __builtin_trap();
   // A title has at most 16 characters before its terminator, and a patch just read must be
   // inactive.
   for (int i = 0; i < cpu_patch_count; i++)
      if (std::strlen(cpu_patches[i].title) > 16 || cpu_patches[i].active)
         __builtin_trap();
   return 0;
}
