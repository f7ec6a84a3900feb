// Machine-state files through the real reader, on a running machine: the
// header checks, the machine reset and the five sections, then frames run
// from whatever was loaded. The first byte chooses the board of the running
// cartridge (an index into the board table), the rest is the file.
#include <allegro.h>

#include "core/cpu.h"
#include "core/save.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size == 0 || !fuzz_start_machine(data[0] % fuzz_board_count()))
      return 0;
   fuzz_write_file("fuzz.qv0", data + 1, size - 1);
   if (save_read_state(0))
      fuzz_run_frames(2);
   char title[SAVE_TITLE_SIZE + 1];
   save_get_state_title(0, title, sizeof title);
   return 0;
}
