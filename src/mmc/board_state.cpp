// The boards' nested state chunks.
#include "mmc/board_state.h"

#include "core/log.h"

// Stores a board's bytes as a nested chunk and reads them back, passing any failure on by setting
// the error flag of the enclosing file. Lists of variables are first copied through a local
// buffer, so a damaged chunk changes none of them. After a good load, a field list calls its apply
// function, while a register list replays its values through the board's write handler. Both kinds
// share the same count, save and load steps and differ only in that last one.
void board_state_fail(PACKFILE *file)
{
   if (file && file->is_normal_packfile)
      file->normal.flags |= PACKFILE_FLAG_ERROR;
}

// One body serves writer and reader, which both offer file() and close(). The guard only decides
// whether a fault is reported; the enclosing file is marked with or without one.
template <typename chunk_type>
static bool board_state_finish(chunk_type &chunk, PACKFILE *file, const board_state_guard &guard)
{
   if (!file && guard.source)
      log_assertion_failed(guard.line, guard.source);
   // Taken before close(), so that it tells whether the chunk had opened, whatever close() leaves
   // behind.
   const bool opened = chunk.file() != nullptr;
   const bool whole = chunk.close();
   if (!opened && guard.source)
      log_possible_fault(guard.line, guard.source);
   // The flag goes on the enclosing file, because the boards' save and load functions return
   // nothing.
   if (!whole)
      board_state_fail(file);
   return whole;
}

bool board_state_close(state_writer &out, PACKFILE *file, const board_state_guard &guard)
{
   return board_state_finish(out, file, guard);
}

bool board_state_close(state_reader &in, PACKFILE *file, const board_state_guard &guard)
{
   return board_state_finish(in, file, guard);
}

void board_state_save(PACKFILE *file, const uint8_t *bytes, long count, const board_state_guard &guard)
{
   state_writer out(file);
   out.bytes(bytes, count);
   board_state_close(out, file, guard);
}

// The caller must not use bytes when this returns false.
bool board_state_load(PACKFILE *file, uint8_t *bytes, long count, const board_state_guard &guard)
{
   state_reader in(file);
   in.bytes(bytes, count);
   return board_state_close(in, file, guard);
}

// The entries of a list of byte variables before its first empty one.
static int board_state_count(uint8_t *const *values, int size)
{
   int count = 0;
   // A full list has no empty entry to end it, so size is the second limit. Entries left out of an
   // initialiser are null: a list naming seven variables in sixteen places counts 7.
   while (count < size && values[count])
      count++;
   return count;
}

// A list of byte variables as the chunk's bytes, in order.
static void board_state_save_values(PACKFILE *file, uint8_t *const *values, int count,
                                    const board_state_guard &guard)
{
   // Sized for the longer kind of list, so register lists of up to three entries fit as well.
   uint8_t bytes[BOARD_MAX_FIELDS];
   for (int i = 0; i < count; i++)
      bytes[i] = *values[i];
   board_state_save(file, bytes, count, guard);
}

// Stores the chunk's bytes into the variables, only from a whole chunk.
static bool board_state_load_values(PACKFILE *file, uint8_t *const *values, int count,
                                    const board_state_guard &guard)
{
   uint8_t bytes[BOARD_MAX_FIELDS];
   if (!board_state_load(file, bytes, count, guard))
      return false;
   for (int i = 0; i < count; i++)
      *values[i] = bytes[i];
   return true;
}

void board_state_save_fields(PACKFILE *file, const board_fields &fields)
{
   board_state_save_values(file, fields.values, board_state_count(fields.values, BOARD_MAX_FIELDS), fields.guard);
}

void board_state_load_fields(PACKFILE *file, const board_fields &fields)
{
   // apply runs after all the variables are stored, since it may need several of them together, as
   // MMC1's does.
   if (board_state_load_values(file, fields.values, board_state_count(fields.values, BOARD_MAX_FIELDS),
                               fields.guard))
      fields.apply();
}

void board_state_save_registers(PACKFILE *file, const board_registers &registers)
{
   board_state_save_values(file, registers.values, board_state_count(registers.values, BOARD_MAX_REGISTERS),
                           registers.guard);
}

void board_state_load_registers(PACKFILE *file, const board_registers &registers)
{
   const int count = board_state_count(registers.values, BOARD_MAX_REGISTERS);
   if (!board_state_load_values(file, registers.values, count, registers.guard))
      return;
   // The handler stores the value again and maps the banks. For CNROM a saved 5 becomes a write of
   // 5 to $8000, which maps 1 KB pattern banks 40 to 47.
   for (int i = 0; i < count; i++)
      registers.write(registers.addresses[i], *registers.values[i]);
}
