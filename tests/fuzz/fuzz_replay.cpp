// Replay files through the real reader, on a running machine: the machine
// state they begin with, then every input byte to the end of the chunk. The
// first byte chooses the board of the running cartridge (an index into the
// board table), the rest is the file.
#include <allegro.h>

#include "core/save.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size == 0 || !fuzz_start_machine(data[0] % fuzz_board_count()))
      return 0;
   fuzz_write_file("fuzz.qr0", data + 1, size - 1);
   if (save_open_replay(0, "r", nullptr)) {
      fuzz_run_frames(1);
      // Every input byte to the end of the chunk; the chunk is no longer
      // than the file, so a reader that never reports the end has hung.
      uint8_t byte;
      while (!save_get_replay_data(&byte)) {
      }
      save_close_replay();
   }
   char title[SAVE_TITLE_SIZE + 1];
   save_get_replay_title(0, title, sizeof title);
   return 0;
}
