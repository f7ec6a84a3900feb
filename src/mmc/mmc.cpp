// The board table, the start-up and reset of a cartridge's board, its
// section of machine states, and the programme-bank paging services.
#include "mmc/mmc.h"

#include <cstdio>
#include <cstring>

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "core/state.h"
#include "gui/gui.h"
#include "mmc/aorom.h"
#include "mmc/bandai.h"
#include "mmc/cnrom.h"
#include "mmc/dreams.h"
#include "mmc/ffe_f3.h"
#include "mmc/gnrom.h"
#include "mmc/mmc1.h"
#include "mmc/mmc2.h"
#include "mmc/mmc3.h"
#include "mmc/mmc5.h"
#include "mmc/nina.h"
#include "mmc/sunsoft4.h"
#include "mmc/unrom.h"
#include "mmc/vrc6.h"
#include "sound/papu.h"

// Search order matters where two boards could share a number: the first
// match wins.
const mapper *const mmc_mapper_list[] = {
   &mmc_none_mapper,
   &mmc_mmc1_mapper,
   &mmc_mmc2_mapper,
   &mmc_mmc3_mapper,
   &mmc_mmc4_mapper,
   &mmc_mmc5_mapper,
   &mmc_unrom_mapper,
   &mmc_cnrom_mapper,
   &mmc_aorom_mapper,
   &mmc_gnrom_mapper,
   &mmc_bandai_mapper,
   &mmc_dreams_mapper,
   &mmc_nina_mapper,
   &mmc_sunsoft4_mapper,
   &mmc_vrc6_mapper,
   &mmc_vrc6v_mapper,
   &mmc_ffe_f3_mapper,
};
// Derived from the table, so a board added there is found without changing a number here.
const int mmc_mapper_count = sizeof mmc_mapper_list / sizeof mmc_mapper_list[0];

// A null hook means that the board has not asked for that event. mmc_init clears all four before
// each board starts.
int (*mmc_hblank_hook)(int line) = nullptr;
int (*mmc_line_end_hook)(int line) = nullptr;
void (*mmc_chr_latch_hook)(int address) = nullptr;
void (*mmc_restore_hook)(void) = nullptr;

int mmc_name_table_count = 2;
int mmc_chr_is_ram = 0;

void mmc_find_mapper(rom *record)
{
   // Cleared first, so a number that matches no board leaves null rather than an earlier result.
   record->mapper = nullptr;
   for (int i = 0; i < mmc_mapper_count; i++) {
      if (mmc_mapper_list[i]->number == record->mapper_id) {
         record->mapper = mmc_mapper_list[i];
         return;
      }
   }
}

// ---------------------------------------------------------------- paging

void mmc_map_prg_16k(int address, uint8_t *data)
{
   cpu_map_read_window(address & 0xC000, MMC_BANK_16K, data, cpu_read_mapped);
}

// The bank map works in 16 KB units, so the number is split: the upper bits pick the 16 KB bank
// and bit 0 its half. Bank 5 is the upper half of 16 KB bank 2, at offset $A000 if the map leaves
// bank 2 in place.
void mmc_map_prg_8k(int address, int bank)
{
   unsigned b = (unsigned)bank;
   unsigned bank_16k = global_rom.prg_bank_map[(b >> 1) & global_rom.prg_bank_mask];
   cpu_map_read_window(address & 0xE000, MMC_BANK_8K, global_rom.prg_data + ((b & 1) + 2 * bank_16k) * MMC_BANK_8K,
                       cpu_read_mapped);
}

void mmc_map_prg_32k(int address, int bank)
{
   unsigned b = (unsigned)bank;
   // Each half goes through the mask and the map separately, so the two need not be neighbours in
   // the ROM data. With a mask of 7, bank 5 asks for 10 and 11 and gets map entries 2 and 3.
   unsigned low = global_rom.prg_bank_map[(2 * b) & global_rom.prg_bank_mask];
   unsigned high = global_rom.prg_bank_map[(2 * b + 1) & global_rom.prg_bank_mask];
   mmc_map_prg_16k(address, global_rom.prg_data + low * MMC_BANK_16K);
   // address is expected to be $8000, which puts this half at $C000.
   mmc_map_prg_16k(address + MMC_BANK_16K, global_rom.prg_data + high * MMC_BANK_16K);
}

void mmc_set_write_handler(int address, cpu_write_handler handler)
{
   // Only the top address bit is kept, so $A000 also selects the whole of $8000-$FFFF. This
   // replaces the discarding that mmc_init sets up there.
   cpu_map_write_window(address & 0x8000, 0x8000, nullptr, handler);
}

void mmc_discard_writes(int address, int size)
{
   // The start is rounded down to an 8 KB window and whole windows are mapped: $9000 with size
   // $2000 covers $8000-$BFFF. The sum is an int, so an end of $10000 does not wrap to 0.
   for (int window = address & 0xE000; window < address + size; window += MMC_BANK_8K)
      cpu_map_write_window(window, MMC_BANK_8K, cpu_scratch_write, cpu_write_mapped);
}

// ---------------------------------------------------------------- start-up

int mmc_init(void)
{
   // Writes to $8000-$FFFF change nothing the processor reads.
   mmc_discard_writes(0x8000, 0x8000);

   // This must come before the board's init, which sets the hooks it needs; otherwise those of the
   // previous cartridge would go on running.
   mmc_hblank_hook = nullptr;
   mmc_line_end_hook = nullptr;
   mmc_chr_latch_hook = nullptr;
   mmc_restore_hook = nullptr;

   // Bit 3 of this iNES header byte marks a four-screen cartridge, which has four name tables of
   // its own.
   mmc_name_table_count = (global_rom.header_flags_6 & 0x08) ? 4 : 2;
   // Set before the board starts, because several boards test it in their init and refuse pattern
   // RAM.
   mmc_chr_is_ram = global_rom.chr_bank_count == 0 ? 1 : 0;

   // A starting layout, with slot n showing 1 KB bank n; the board's init may replace it.
   if (mmc_chr_is_ram)
      ppu_set_chr_ram();
   else
      for (int slot = 0; slot < 8; slot++)
         ppu_set_chr_rom_page(slot * 0x400, slot);

   papu_clear_exsound();

   const mapper *board = global_rom.mapper;
   // The hooks, pattern slots and write windows are already prepared here, but no programme bank
   // has been mapped.
   if (!board)
      return 1;

   if (!gui_active) {
      std::printf("Using memory mapper #%u (%s) (%d PRG, %d CHR).\n\n", (unsigned)global_rom.mapper_id,
                  board->name, global_rom.prg_bank_count, global_rom.chr_bank_count);
      std::fflush(stdout);
   }

   // The board's result is passed on unchanged, such as the -1 of CNROM when there is no pattern
   // ROM.
   return board->init();
}

void mmc_reset(void)
{
   // Hooks and write handlers are not touched here; they stay as the board's init left them.
   if (global_rom.mapper)
      global_rom.mapper->reset();
}

void mmc_restore(void)
{
   // The board is tested as well as the hook, so nothing runs for a cartridge without one.
   if (global_rom.mapper && mmc_restore_hook)
      mmc_restore_hook();
}

int mmc_get_name_table_count(void)
{
   return mmc_name_table_count;
}

int mmc_uses_chr_ram(void)
{
   return mmc_chr_is_ram;
}

// ---------------------------------------------------------------- machine state

// The board's short name as the section stores it: eight bytes, zero-padded
// (a shorter name is not read past its end).
static void mmc_stored_name(const mapper *board, char name[MMC_SHORT_NAME_SIZE])
{
   // Clearing first makes all eight bytes definite: "CNROM" becomes five letters and three zeros.
   // A name of eight letters has no terminator, so the result must be handled by size and not as a
   // string.
   std::memset(name, 0, MMC_SHORT_NAME_SIZE);
   std::memcpy(name, board->short_name, strnlen(board->short_name, MMC_SHORT_NAME_SIZE));
}

bool mmc_save_state(PACKFILE *file, int version)
{
   state_writer out(file);
   const mapper *board = global_rom.mapper;
   // Without a board the chunk is still closed, with nothing in it.
   if (board && board->save_state && out.file()) {
      char name[MMC_SHORT_NAME_SIZE];
      mmc_stored_name(board, name);
      out.bytes(name, MMC_SHORT_NAME_SIZE);
      // The board writes into this chunk's own file, after the name, which is the order
      // mmc_load_state reads in.
      board->save_state(out.file(), version);
   }
   return out.close();
}

bool mmc_load_state(PACKFILE *file, int version)
{
   state_reader in(file);
   const mapper *board = global_rom.mapper;
   if (board && board->load_state && in.opened()) {
      // A section written by another board would be read as this board's
      // registers: it is refused.
      char name[MMC_SHORT_NAME_SIZE], expected[MMC_SHORT_NAME_SIZE];
      mmc_stored_name(board, expected);
      in.bytes(name, MMC_SHORT_NAME_SIZE);
      // All eight bytes are compared, padding included, so a name that merely begins the same does
      // not match.
      if (std::memcmp(name, expected, MMC_SHORT_NAME_SIZE) != 0)
         in.refuse();
      // Asked after the name check, so a refused section never reaches the board's registers.
      if (in.ok())
         board->load_state(in.file(), version);
   }
   // The board's load returns nothing, so its failure shows only through the error flag it left on
   // this chunk's file.
   return in.close();
}
