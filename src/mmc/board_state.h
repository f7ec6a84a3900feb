// The framing of a board's nested state chunk, with every failure reported
// to the caller of the board section (mmc_save_state and mmc_load_state look
// at the error flag of the chunk they handed the board).
#pragma once

#include <allegro.h>
#include <cstdint>

#include "core/log.h"

// Marks file as failed, so that pack_ferror reports it.
inline void board_state_fail(PACKFILE *file)
{
   if (file && file->is_normal_packfile)
      file->normal.flags |= PACKFILE_FLAG_ERROR;
}

// Opens the board's nested chunk inside file; on failure marks file and
// returns null.
inline PACKFILE *board_state_open(PACKFILE *file)
{
   PACKFILE *chunk = pack_fopen_chunk(file, 0);
   if (!chunk)
      board_state_fail(file);
   return chunk;
}

// The same, for boards whose state operations guard their input: no file at
// all is a broken assumption (the program ends), a chunk that cannot be
// opened a survivable fault shown in a message box naming the check.
inline PACKFILE *board_state_open_guarded(PACKFILE *file, int line, const char *source)
{
   if (!file)
      log_assertion_failed(line, source);
   PACKFILE *chunk = pack_fopen_chunk(file, 0);
   if (!chunk) {
      log_possible_fault(line, source);
      board_state_fail(file);
   }
   return chunk;
}

// Writes count bytes; a short write marks the chunk.
inline void board_state_write(PACKFILE *chunk, const void *bytes, long count)
{
   if (pack_fwrite(bytes, count, chunk) != count)
      board_state_fail(chunk);
}

// Reads count bytes; false (and the chunk marked) when fewer were there.
inline bool board_state_read(PACKFILE *chunk, void *bytes, long count)
{
   if (pack_fread(bytes, count, chunk) == count)
      return true;
   board_state_fail(chunk);
   return false;
}

// Closes the nested chunk, passing a failure inside it on to file.
inline void board_state_close(PACKFILE *chunk, PACKFILE *file)
{
   if (pack_ferror(chunk))
      board_state_fail(file);
   pack_fclose_chunk(chunk);
}
