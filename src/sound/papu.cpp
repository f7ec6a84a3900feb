// Minimal sound glue: the sound unit is not built yet, so nothing is rendered.
#include "sound/papu.h"

int papu_init(void) { return 0; }
void papu_reset(void) {}
void papu_exit(void) {}
void papu_process(void) {}
uint8_t papu_read(uint16_t) { return 0; }
void papu_write(uint16_t, uint8_t) {}
void papu_write_exsound(uint16_t, uint8_t) {}
void papu_clear_exsound(void) {}
// An empty chunk stands in for the section.
bool papu_save_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}

bool papu_load_state(PACKFILE *file, int)
{
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   return chunk && pack_fclose_chunk(chunk);
}
