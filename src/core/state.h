// One chunk of a machine-state file, written or read field by field: the
// sections (processor, PPU, sound, board, controllers) and the boards' nested
// chunks all go through these. Multi-byte fields are little-endian.
//
// The rule every section keeps: a reader takes in all of a chunk's fields
// before the section changes anything, and the section applies them only
// when `close` reports the chunk whole. A chunk that does not open, ends
// early or is refused thus changes nothing, and the section reports failure.
#pragma once

#include <allegro.h>
#include <cstdint>

struct state_writer {
   // Opens an uncompressed chunk inside file (none when file is null).
   explicit state_writer(PACKFILE *file);

   void byte(int value);
   void word(int value);
   void dword(uint32_t value);
   void bytes(const void *data, long count);

   // The open chunk, for a nested chunk inside it (null if it did not open).
   PACKFILE *file(void) const { return chunk; }
   // Closes the chunk: true when it opened and took every field whole.
   bool close(void);

private:
   PACKFILE *chunk;
   bool whole;
};

struct state_reader {
   // Opens the next chunk inside file (none when file is null).
   explicit state_reader(PACKFILE *file);

   // Fields past the end of the chunk, or after any failure, read as zeros.
   int byte(void);
   int word(void);
   uint32_t dword(void);
   void bytes(void *data, long count);
   void skip(long count);
   // Marks the chunk as unusable (a field the section cannot take).
   void refuse(void) { whole = false; }

   bool opened(void) const { return chunk != nullptr; }
   bool ok(void) const { return whole; }
   PACKFILE *file(void) const { return chunk; }
   // Closes the chunk: true when it opened, every field was there and
   // nothing marked it failed.
   bool close(void);

private:
   PACKFILE *chunk;
   bool whole;
};
