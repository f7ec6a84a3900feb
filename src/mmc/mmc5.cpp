// MMC5: programme and pattern banking, work RAM, ExRAM, the fill table, the
// multiplier and the line interrupt.
#include "mmc/mmc5.h"

#include <cstring>

#include "core/cpu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "mmc/board.h"
#include "mmc/board_state.h"
#include "sound/apu.h"
#include "sound/papu.h"

// Register writes arrive in mmc5_write, which stores the value and reruns just the mapping step
// that depends on it, so memory windows, pattern pages and name tables can be rebuilt from the
// register array. Reset and state loading do that by filling the array and calling
// mmc5_apply_registers. The line-end hook runs mmc5_clock_line, which shares the interrupt target,
// status and disabled value with the register ports. The work-RAM layout must be chosen before the
// first mapping, because mmc5_map_prg_ram looks up its pages there.
uint8_t mmc5_registers[MMC5_REGISTER_COUNT];
uint8_t mmc5_registers_52[MMC5_REGISTER_52_COUNT];
uint16_t mmc5_product = 0;
// Set when an operand changes. The multiplication is put off until the product is read, and
// starting at 1 makes the first read compute it.
uint8_t mmc5_product_stale = 1;
uint8_t mmc5_irq_target = 0;
uint8_t mmc5_irq_status = 0;
int mmc5_line_counter = 0;
uint8_t mmc5_irq_disabled = 1;
uint8_t mmc5_last_set_b = 0;
uint8_t mmc5_work_ram[MMC5_WORK_RAM_SIZE];
int mmc5_work_ram_kb = 8;
// Indexed by the low three bits of a bank value. In this default layout banks 0-3 all show the
// same 8 KB page and banks 4-7 have no RAM.
int mmc5_work_ram_pages[8] = {0, 0, 0, 0, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE};
uint8_t mmc5_exram[MMC5_EXRAM_SIZE];
uint8_t mmc5_fill_table[1024];

// A name table holds 32 x 30 = 960 tile bytes, followed by 64 attribute bytes.
enum { MMC5_FILL_TILES = 960 };

// Cartridges with more than 8 KB of work RAM, known by their programme CRC.
static const uint32_t mmc5_crc_32k[] = {0x11EAAD26, 0x286613D8, 0x95BA5733, 0xF4120E58};
// The lengths of both lists are passed as plain numbers in mmc5_choose_work_ram, so a new entry
// needs its count raised there.
static const uint32_t mmc5_crc_16k[] = {0x2B548D75, 0x2F50BD38, 0x57E3218B, 0x8E9A5E2F, 0x8FA95456,
                                        0x98C8E090, 0xB56958D1, 0xCD35E2E9, 0xE6C28C5F, 0xF4CD4998};

// Takes the CPU address, which must lie in $5100-$512B, and returns a reference so that callers
// can store through it.
static uint8_t &mmc5_reg(int address)
{
   return mmc5_registers[address - 0x5100];
}

// ---------------------------------------------------------------- programme

void mmc5_map_prg_ram(int address, int bank)
{
   int window = address & 0xE000;
   int page = mmc5_work_ram_pages[bank & 7];
   // Work RAM takes writes only while the low bits of $5102 are 2 and those of $5103 are 1.
   // Otherwise writes land in the scratch area, while reads still see the RAM.
   bool writable = page != MMC5_NO_PAGE && (mmc5_reg(0x5102) & 3) == 2 && (mmc5_reg(0x5103) & 3) == 1;
   uint8_t *ram = page == MMC5_NO_PAGE ? nullptr : mmc5_work_ram + page * MMC_BANK_8K;
   cpu_map_read_window(window, MMC_BANK_8K, ram ? ram : cpu_scratch_read, cpu_read_mapped);
   cpu_map_write_window(window, MMC_BANK_8K, writable ? ram : cpu_scratch_write, cpu_write_mapped);
}

static void mmc5_map_rom_8k(int address, int value)
{
   mmc_map_prg_8k(address, value & 0x7F);
   // The window may have shown writable work RAM before, so its write side has to be redirected
   // along with its read side.
   mmc_discard_writes(address, MMC_BANK_8K);
}

static void mmc5_map_rom_16k(int address, int bank)
{
   mmc_map_prg_16k_bank(address, bank);
   mmc_discard_writes(address, MMC_BANK_16K);
}

// An 8 KB window from a bank register: ROM with bit 7 set, else work RAM.
static void mmc5_map_8k_register(int address, int value)
{
   if (value & 0x80)
      mmc5_map_rom_8k(address, value);
   else
      mmc5_map_prg_ram(address, value);
}

// $8000-$BFFF from $5115 in modes 1 and 2.
static void mmc5_map_low_16k(void)
{
   int value = mmc5_reg(0x5115);
   if (value & 0x80) {
      // The register counts 8 KB banks, so its lowest bit is dropped: $86 gives 6 >> 1 = 16 KB
      // bank 3.
      mmc5_map_rom_16k(0x8000, (value & 0x7F) >> 1);
   } else {
      // RAM is mapped as an even and odd pair of 8 KB banks: a value of 5 puts bank 4 at $8000 and
      // bank 5 at $A000.
      mmc5_map_prg_ram(0x8000, value & 0xFE);
      mmc5_map_prg_ram(0xA000, value | 1);
   }
}

// Rebuilds $8000-$FFFF for the mode in $5100. The last window comes from $5117 and is ROM in all
// four modes, so bit 7 of that register is ignored.
void mmc5_update_prg(void)
{
   switch (mmc5_reg(0x5100) & 3) {
   case 0:
      // The register counts 8 KB banks here too: $87 gives 7 >> 2 = 32 KB bank 1.
      mmc_map_prg_32k(0x8000, (mmc5_reg(0x5117) & 0x7F) >> 2);
      mmc_discard_writes(0x8000, 0x6000);
      break;
   case 1:
      mmc5_map_low_16k();
      mmc5_map_rom_16k(0xC000, (mmc5_reg(0x5117) & 0x7F) >> 1);
      break;
   case 2:
      mmc5_map_low_16k();
      mmc5_map_8k_register(0xC000, mmc5_reg(0x5116));
      mmc5_map_rom_8k(0xE000, mmc5_reg(0x5117));
      break;
   default:
      mmc5_map_8k_register(0x8000, mmc5_reg(0x5114));
      mmc5_map_8k_register(0xA000, mmc5_reg(0x5115));
      mmc5_map_8k_register(0xC000, mmc5_reg(0x5116));
      mmc5_map_rom_8k(0xE000, mmc5_reg(0x5117));
      break;
   }
   // Mode 0 discarded writes only up to $DFFF, so this call covers the last 8 KB for it.
   mmc_discard_writes(0xE000, MMC_BANK_8K);
}

// ---------------------------------------------------------------- patterns

void mmc5_update_chr(void)
{
   // Set A feeds the sprites, set B the background; the set written last
   // also serves the data port.
   int parts_a = PPU_CHR_PART_SPRITES | (mmc5_last_set_b ? 0 : PPU_CHR_PART_PORT);
   // Exactly one of the two sets carries the port part, so the two calls for a slot never compete
   // for it.
   int parts_b = PPU_CHR_PART_BACKGROUND | (mmc5_last_set_b ? PPU_CHR_PART_PORT : 0);
   for (int i = 0; i < 8; i++) {
      int a, b;
      switch (mmc5_reg(0x5101) & 3) {
      case 0:
         a = mmc5_reg(0x5127) + i;
         b = mmc5_reg(0x512B) + i;
         break;
      // Set B has only four registers. From this mode on, its page depends on the low two bits of
      // the slot, so slots 4-7 repeat the set B pages of slots 0-3.
      case 1:
         a = mmc5_reg(i < 4 ? 0x5123 : 0x5127) + (i & 3);
         b = mmc5_reg(0x512B) + (i & 3);
         break;
      case 2:
         // Slot 5 takes set A from $5125 and set B from $5129, each plus 1.
         a = mmc5_reg(0x5121 + 2 * (i >> 1)) + (i & 1);
         b = mmc5_reg((i & 2) ? 0x512B : 0x5129) + (i & 1);
         break;
      default:
         a = mmc5_reg(0x5120 + i);
         b = mmc5_reg(0x5128 + (i & 3));
         break;
      }
      ppu_set_chr_rom_page_parts(i * PPU_PAGE_SIZE, a, parts_a);
      ppu_set_chr_rom_page_parts(i * PPU_PAGE_SIZE, b, parts_b);
   }
}

// ---------------------------------------------------------------- name tables

static void mmc5_map_name_table(int slot)
{
   // Each slot has two bits, slot 0 lowest: $E4 puts page 0, page 1, the ExRAM and the fill table
   // in slots 0 to 3.
   switch ((mmc5_reg(0x5105) >> (2 * slot)) & 3) {
   case 0:
      ppu_set_name_table_page(slot, 0);
      break;
   case 1:
      ppu_set_name_table_page(slot, 1);
      break;
   case 2:
      ppu_set_name_table(slot, mmc5_exram);
      break;
   default:
      // Mapped read-only so that name-table writes cannot disturb the pattern that $5106 and $5107
      // define.
      ppu_set_name_table_read_only(slot, mmc5_fill_table);
      break;
   }
}

static void mmc5_map_name_tables(void)
{
   for (int slot = 0; slot < 4; slot++)
      mmc5_map_name_table(slot);
}

static void mmc5_fill_tiles(void)
{
   std::memset(mmc5_fill_table, mmc5_reg(0x5106), MMC5_FILL_TILES);
}

static void mmc5_fill_attributes(void)
{
   // Multiplying by $55 copies the two-bit palette number into all four fields of an attribute
   // byte: 2 becomes $AA.
   std::memset(mmc5_fill_table + MMC5_FILL_TILES, (mmc5_reg(0x5107) & 3) * 0x55, 1024 - MMC5_FILL_TILES);
}

// ---------------------------------------------------------------- registers

// Stores a register whose masked bits changed; true when they did.
static bool mmc5_store_masked(int address, uint8_t value, uint8_t mask)
{
   uint8_t &reg = mmc5_reg(address);
   if ((reg & mask) == (value & mask))
      return false;
   // The whole byte is stored, so users of the register mask it again. If only bits outside the
   // mask differ, the old byte stays.
   reg = value;
   return true;
}

void mmc5_write(uint16_t address, uint8_t value)
{
   // $5000-$50FF belongs to the expansion sound, and such addresses would fall below the start of
   // the register array.
   if (address < 0x5100) {
      papu_write_exsound(address, value);
      return;
   }
   switch (address) {
   case 0x5100:
      if (mmc5_store_masked(address, value, 3))
         mmc5_update_prg();
      return;
   case 0x5101:
      if (mmc5_store_masked(address, value, 3))
         mmc5_update_chr();
      return;
   case 0x5102:
   case 0x5103:
      if (mmc5_store_masked(address, value, 3)) {
         // These two registers decide whether work RAM is writable, so both the $6000 window and
         // any RAM shown from $8000 up must be mapped again.
         mmc5_map_prg_ram(0x6000, mmc5_reg(0x5113));
         mmc5_update_prg();
      }
      return;
   case 0x5104:
      mmc5_reg(address) = value;
      return;
   case 0x5105: {
      uint8_t old = mmc5_reg(address);
      if (old == value)
         return;
      mmc5_reg(address) = value;
      // The XOR leaves set bits only in slots that changed: $E4 to $E0 gives $04, so slot 1 alone
      // is remapped.
      for (int slot = 0; slot < 4; slot++)
         if (((old ^ value) >> (2 * slot)) & 3)
            mmc5_map_name_table(slot);
      return;
   }
   case 0x5106:
      if (mmc5_store_masked(address, value, 0xFF))
         mmc5_fill_tiles();
      return;
   case 0x5107:
      if (mmc5_store_masked(address, value, 3))
         mmc5_fill_attributes();
      return;
   case 0x5113:
      if (mmc5_store_masked(address, value, 7))
         mmc5_map_prg_ram(0x6000, value);
      return;
   case 0x5114:
   case 0x5115:
   case 0x5116:
   case 0x5117:
      if (mmc5_store_masked(address, value, 0xFF))
         mmc5_update_prg();
      return;
   case 0x5203:
      cpu_clear_interrupt(CPU_INTERRUPT_MMC);
      mmc5_irq_target = value;
      return;
   case 0x5204:
      cpu_clear_interrupt(CPU_INTERRUPT_MMC);
      // The enable bit is kept inverted: writing $80 stores 0, which means enabled, and a clear
      // bit 7 stores $80.
      mmc5_irq_disabled = (value & 0x80) ? 0 : 0x80;
      return;
   case 0x5205:
   case 0x5206: {
      uint8_t &operand = mmc5_registers_52[address - 0x5200];
      if (operand != value) {
         operand = value;
         mmc5_product_stale = 1;
      }
      return;
   }
   default:
      break;
   }
   if (address >= 0x5120 && address <= 0x512B) {
      // The set written last serves the data port from the next remap on,
      // also when the value written is the one already held.
      mmc5_last_set_b = address >= 0x5128 ? 1 : 0;
      if (mmc5_store_masked(address, value, 0xFF))
         mmc5_update_chr();
   }
}

int mmc5_read(uint16_t address)
{
   switch (address) {
   case 0x5204: {
      // The caller gets the status as it stood before this read drops the pending bit and releases
      // the interrupt line.
      uint8_t status = mmc5_irq_status;
      cpu_clear_interrupt(CPU_INTERRUPT_MMC);
      mmc5_irq_status = mmc5_irq_disabled ? 0 : (status & 0x40);
      return status;
   }
   case 0x5205:
   case 0x5206:
      if (mmc5_product_stale) {
         // The largest product, 255 * 255 = 65025, fits in 16 bits.
         mmc5_product = (uint16_t)(mmc5_registers_52[5] * mmc5_registers_52[6]);
         mmc5_product_stale = 0;
      }
      // 200 * 3 = 600 is $0258, so $5205 reads $58 and $5206 reads $02.
      return address == 0x5205 ? (mmc5_product & 0xFF) : (mmc5_product >> 8);
   default:
      return 0;
   }
}

void mmc5_write_exram(uint16_t address, uint8_t value)
{
   // The ExRAM begins at $5C00, but its handler is installed from $5800. Writes below the RAM are
   // dropped, and reads there give 0.
   if (address >= 0x5C00)
      mmc5_exram[address - 0x5C00] = value;
}

int mmc5_read_exram(uint16_t address)
{
   return address >= 0x5C00 ? mmc5_exram[address - 0x5C00] : 0;
}

int mmc5_clock_line(int line)
{
   if (line == 0)
      mmc5_line_counter = 0;
   if (mmc5_line_counter > 237)
      mmc5_irq_status |= 0x40;
   if (mmc5_line_counter > 244)
      return CPU_INTERRUPT_NONE;
   mmc5_line_counter++;
   if (mmc5_line_counter != mmc5_irq_target)
      return CPU_INTERRUPT_NONE;
   // The pending bit is set even with the interrupt disabled, so a program can poll $5204 instead.
   mmc5_irq_status |= 0x80;
   return mmc5_irq_disabled ? CPU_INTERRUPT_NONE : CPU_INTERRUPT_MMC;
}

// ---------------------------------------------------------------- start-up

// The fill table, name tables, programme windows and pattern banks as the
// registers say.
static void mmc5_apply_registers(void)
{
   mmc5_fill_tiles();
   mmc5_fill_attributes();
   mmc5_map_name_tables();
   mmc5_map_prg_ram(0x6000, mmc5_reg(0x5113));
   mmc5_update_prg();
   mmc5_update_chr();
}

static void mmc5_reset(void)
{
   static const int reset_registers[] = {0x5100, 0x5101, 0x5102, 0x5103, 0x5105, 0x5106, 0x5107, 0x5113,
                                         0x5114, 0x5115, 0x5116, 0x5117};
   // $FF selects programme mode 3 with bit 7 set in the bank registers, so $8000-$FFFF starts as
   // ROM. The low bits of $5102 and $5103 become 3, which keeps work RAM write-protected.
   for (int address : reset_registers)
      mmc5_reg(address) = 0xFF;
   for (int address = 0x5120; address <= 0x512B; address++)
      mmc5_reg(address) = 0xFF;
   mmc5_apply_registers();
}

// After the PPU and the sound unit were reset: the name tables as $5105
// says and the board's sound chip selected again.
static void mmc5_restore(void)
{
   mmc5_map_name_tables();
   papu_set_exsound(APU_EXSOUND_MMC5);
}

static bool mmc5_crc_listed(const uint32_t *list, int count, uint32_t crc)
{
   for (int i = 0; i < count; i++)
      if (list[i] == crc)
         return true;
   return false;
}

static void mmc5_choose_work_ram(void)
{
   uint32_t crc = global_rom.prg_checksum;
   if (mmc5_crc_listed(mmc5_crc_32k, 4, crc)) {
      mmc5_work_ram_kb = 32;
      // With 32 KB, banks 0-3 each have their own page.
      const int pages[8] = {0, 1, 2, 3, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE};
      std::memcpy(mmc5_work_ram_pages, pages, sizeof pages);
   } else if (mmc5_crc_listed(mmc5_crc_16k, 10, crc)) {
      mmc5_work_ram_kb = 16;
      // With 16 KB, bit 2 of the bank number picks the page: banks 0-3 share the first 8 KB and
      // banks 4-7 the second.
      const int pages[8] = {0, 0, 0, 0, 1, 1, 1, 1};
      std::memcpy(mmc5_work_ram_pages, pages, sizeof pages);
   } else {
      mmc5_work_ram_kb = 8;
      const int pages[8] = {0, 0, 0, 0, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE, MMC5_NO_PAGE};
      std::memcpy(mmc5_work_ram_pages, pages, sizeof pages);
   }
}

static int mmc5_init(void)
{
   if (mmc_chr_is_ram)
      return 1;
   mmc_name_table_count = 4;
   mmc5_choose_work_ram();
   mmc5_reset();

   cpu_map_read_window(0x5000, CPU_PAGE_SIZE, nullptr, mmc5_read);
   cpu_map_write_window(0x5000, CPU_PAGE_SIZE, nullptr, mmc5_write);
   cpu_map_read_window(0x5800, CPU_PAGE_SIZE, nullptr, mmc5_read_exram);
   cpu_map_write_window(0x5800, CPU_PAGE_SIZE, nullptr, mmc5_write_exram);

   mmc5_product_stale = 1;
   mmc_line_end_hook = mmc5_clock_line;
   mmc_restore_hook = mmc5_restore;
   mmc5_irq_disabled = 1;
   papu_set_exsound(APU_EXSOUND_MMC5);
   return 0;
}

// ---------------------------------------------------------------- state

// The registers, the data-port set, the line counter, target, status and
// disabled value, the work-RAM size in KB, that much work RAM and the ExRAM.
static void mmc5_save_state(PACKFILE *file, int)
{
   state_writer out(file);
   out.bytes(mmc5_registers, MMC5_REGISTER_COUNT);
   out.bytes(mmc5_registers_52, MMC5_REGISTER_52_COUNT);
   out.byte(mmc5_last_set_b);
   out.dword((uint32_t)mmc5_line_counter);
   out.byte(mmc5_irq_target);
   out.byte(mmc5_irq_status);
   out.byte(mmc5_irq_disabled);
   out.byte(mmc5_work_ram_kb);
   // The length varies with the cartridge, so the size byte written just before it tells the
   // loader how much follows.
   out.bytes(mmc5_work_ram, mmc5_work_ram_kb * 1024L);
   out.bytes(mmc5_exram, MMC5_EXRAM_SIZE);
   board_state_close(out, file, BOARD_STATE_UNGUARDED);
}

static void mmc5_load_state(PACKFILE *file, int)
{
   // Everything is read into local copies first. The live board changes only after the closing
   // check succeeds, so a rejected state leaves it as it was.
   state_reader in(file);
   uint8_t registers[MMC5_REGISTER_COUNT], registers_52[MMC5_REGISTER_52_COUNT];
   in.bytes(registers, sizeof registers);
   in.bytes(registers_52, sizeof registers_52);
   const int last_set_b = in.byte();
   const uint32_t line_counter = in.dword();
   const int irq_target = in.byte();
   const int irq_status = in.byte();
   const int irq_disabled = in.byte();
   // The size comes from the file: no more than the area holds is read into
   // it, and the rest is skipped.
   const long stored = in.byte() * 1024L;
   // A size byte of 64 means 65536 stored bytes, of which 32768 are kept and 32768 skipped,
   // leaving the reader at the ExRAM.
   const long kept = stored < (long)MMC5_WORK_RAM_SIZE ? stored : (long)MMC5_WORK_RAM_SIZE;
   static uint8_t work_ram[MMC5_WORK_RAM_SIZE];
   uint8_t exram[MMC5_EXRAM_SIZE];
   in.bytes(work_ram, kept);
   in.skip(stored - kept);
   in.bytes(exram, sizeof exram);
   if (!board_state_close(in, file, BOARD_STATE_UNGUARDED))
      return;

   std::memcpy(mmc5_registers, registers, sizeof registers);
   std::memcpy(mmc5_registers_52, registers_52, sizeof registers_52);
   mmc5_last_set_b = last_set_b ? 1 : 0;
   // The product itself is not saved, so the next read must compute it from the loaded operands.
   mmc5_product_stale = 1;
   // The memory first: mapping the windows arms the patches on them, which
   // compare against the bytes there.
   std::memcpy(mmc5_work_ram, work_ram, (size_t)kept);
   std::memcpy(mmc5_exram, exram, sizeof exram);
   // This needs the registers and the data-port set already in place, since the mapping functions
   // read both.
   mmc5_apply_registers();
   mmc5_line_counter = (int)line_counter;
   mmc5_irq_target = (uint8_t)irq_target;
   mmc5_irq_status = (uint8_t)irq_status;
   mmc5_irq_disabled = (uint8_t)irq_disabled;
}

const mapper mmc_mmc5_mapper = {
   5, "MMC5 + ExSound", mmc5_init, mmc5_reset, "MMC5", mmc5_save_state, mmc5_load_state,
};
