// The machine-state chunk writer and reader.
#include "core/state.h"

#include <cstring>

// Closes an open chunk: true when it opened, every field went through whole
// and no error shows on it or, afterwards, on the file holding it.
static bool state_close_chunk(PACKFILE *&chunk, bool whole)
{
   if (!chunk)
      return false;
   // The error flag has to be read before the close, which frees the chunk.
   whole = whole && !pack_ferror(chunk);
   PACKFILE *parent = pack_fclose_chunk(chunk);
   // Clears the caller's pointer, so a second close returns false instead of touching the freed
   // chunk.
   chunk = nullptr;
   return parent && whole && !pack_ferror(parent);
}

// The flag is initialised from chunk, so chunk must stay declared before whole.
state_writer::state_writer(PACKFILE *file)
   : chunk(file ? pack_fopen_chunk(file, FALSE) : nullptr), whole(chunk != nullptr)
{
}

void state_writer::byte(int value)
{
   if (whole && pack_putc(value & 0xFF, chunk) == EOF)
      whole = false;
}

void state_writer::word(int value)
{
   byte(value);
   byte(value >> 8);
}

void state_writer::dword(uint32_t value)
{
   word((int)(value & 0xFFFF));
   word((int)(value >> 16));
}

void state_writer::bytes(const void *data, long count)
{
   if (whole && count > 0 && pack_fwrite(data, count, chunk) != count)
      whole = false;
}

bool state_writer::close(void)
{
   return state_close_chunk(chunk, whole);
}

state_reader::state_reader(PACKFILE *file)
   : chunk(file ? pack_fopen_chunk(file, FALSE) : nullptr), whole(chunk != nullptr)
{
}

int state_reader::byte(void)
{
   if (!whole)
      return 0;
   int value = pack_getc(chunk);
   if (value == EOF) {
      whole = false;
      return 0;
   }
   return value;
}

int state_reader::word(void)
{
   // A separate statement, since the operands of | have no fixed order: bytes 0x34, 0x12 must give
   // 0x1234.
   int low = byte();
   return low | (byte() << 8);
}

uint32_t state_reader::dword(void)
{
   uint32_t low = (uint32_t)word();
   // Widening before the shift keeps a high word of 0x8000 or more from overflowing int.
   return low | ((uint32_t)word() << 16);
}

void state_reader::bytes(void *data, long count)
{
   if (count <= 0)
      return;
   if (whole && pack_fread(data, count, chunk) != count)
      whole = false;
   // A short read may have filled part of the buffer, so all of it is cleared.
   if (!whole)
      std::memset(data, 0, (size_t)count);
}

void state_reader::skip(long count)
{
   uint8_t scrap[1024];
   // Skipping 2500 bytes reads 1024, 1024 and 452; running past the end fails the chunk.
   while (count > 0 && whole) {
      long part = count > (long)sizeof scrap ? (long)sizeof scrap : count;
      bytes(scrap, part);
      count -= part;
   }
}

bool state_reader::close(void)
{
   return state_close_chunk(chunk, whole);
}
