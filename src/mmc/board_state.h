// The boards' nested chunks inside the board section of a machine state.
// A board's save_state and load_state return nothing: a failure inside its
// chunk is passed on through the error flag of the section's chunk they were
// handed, which mmc_save_state and mmc_load_state look at. Loading keeps the
// rule of core/state.h: nothing is applied from a chunk that is not whole.
#pragma once

#include <allegro.h>
#include <cstdint>

#include "core/cpu.h"
#include "core/state.h"

// The check a guarded board names: with no file at all the program ends (a
// broken assumption); a nested chunk that does not open is a survivable
// fault shown in a message box. An unguarded board names no source.
struct board_state_guard {
   int line;
   const char *source;
};

inline constexpr board_state_guard BOARD_STATE_UNGUARDED = {0, nullptr};

// Marks file failed, so that pack_ferror reports it.
void board_state_fail(PACKFILE *file);

// Closes a board's nested chunk, opened inside the section chunk file; a
// failure marks file. True when the chunk was whole.
bool board_state_close(state_writer &out, PACKFILE *file, const board_state_guard &guard);
bool board_state_close(state_reader &in, PACKFILE *file, const board_state_guard &guard);

// A board's nested chunk of count bytes, written from bytes or read into
// them; the load is true only when all of them were there.
void board_state_save(PACKFILE *file, const uint8_t *bytes, long count, const board_state_guard &guard);
bool board_state_load(PACKFILE *file, uint8_t *bytes, long count, const board_state_guard &guard);

enum { BOARD_MAX_REGISTERS = 3, BOARD_MAX_FIELDS = 16 };

// A board whose state is a list of byte variables (the list ends at the
// first empty entry), stored in order. A load stores every one of them from
// a whole chunk and then calls apply, which brings the banks, the mirroring
// and whatever else follows from them in line (and keeps the values in
// range).
struct board_fields {
   uint8_t *values[BOARD_MAX_FIELDS];
   void (*apply)(void);
   board_state_guard guard;
};

void board_state_save_fields(PACKFILE *file, const board_fields &fields);
void board_state_load_fields(PACKFILE *file, const board_fields &fields);

// A board whose whole state is a few registers (the list ends at the first
// empty entry): stored in order, and loaded by writing each back through the
// board's write handler at its address, so that banks and mirroring follow
// from them as from a write.
struct board_registers {
   cpu_write_handler write;
   uint16_t addresses[BOARD_MAX_REGISTERS];
   uint8_t *values[BOARD_MAX_REGISTERS];
   board_state_guard guard;
};

void board_state_save_registers(PACKFILE *file, const board_registers &registers);
void board_state_load_registers(PACKFILE *file, const board_registers &registers);
