// The boards' nested state chunks.
#include "mmc/board_state.h"

#include "core/log.h"

void board_state_fail(PACKFILE *file)
{
   if (file && file->is_normal_packfile)
      file->normal.flags |= PACKFILE_FLAG_ERROR;
}

template <typename chunk_type>
static bool board_state_finish(chunk_type &chunk, PACKFILE *file, const board_state_guard &guard)
{
   if (!file && guard.source)
      log_assertion_failed(guard.line, guard.source);
   const bool opened = chunk.file() != nullptr;
   const bool whole = chunk.close();
   if (!opened && guard.source)
      log_possible_fault(guard.line, guard.source);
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

bool board_state_load(PACKFILE *file, uint8_t *bytes, long count, const board_state_guard &guard)
{
   state_reader in(file);
   in.bytes(bytes, count);
   return board_state_close(in, file, guard);
}

void board_state_save_registers(PACKFILE *file, const board_registers &registers)
{
   uint8_t bytes[BOARD_MAX_REGISTERS];
   for (int i = 0; i < registers.count; i++)
      bytes[i] = *registers.values[i];
   board_state_save(file, bytes, registers.count, registers.guard);
}

void board_state_load_registers(PACKFILE *file, const board_registers &registers)
{
   uint8_t bytes[BOARD_MAX_REGISTERS];
   if (!board_state_load(file, bytes, registers.count, registers.guard))
      return;
   for (int i = 0; i < registers.count; i++)
      registers.write(registers.addresses[i], bytes[i]);
}
