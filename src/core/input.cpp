// Minimal input: no devices are read yet.
#include "core/input.h"

int input_mode = INPUT_MODE_LIVE;

int input_init(void) { return 0; }
void input_reset(void) {}
void input_exit(void) {}
int input_process(void) { return 0; }
int input_read(int) { return 0; }
void input_write(int, int) {}
// An empty chunk stands in for the section.
bool input_save_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}

bool input_load_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}
