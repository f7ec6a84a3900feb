// The PPU as the processor and the frame loop see it: the registers at
// $2000-$2007 (mirrored every eight bytes up to $3FFF), sprite DMA at $4014,
// the per-frame and per-line steps, power-on and reset, and the state chunk.
#include "core/ppu.h"

#include <cstring>

#include "core/cpu.h"
#include "core/crc.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/rom.h"
#include "core/state.h"
#include "mmc/mmc.h"
#include "video/video.h"

uint8_t ppu_control = 0;
uint8_t ppu_mask = 0;
int ppu_nmi_enabled = 0;
int ppu_sprite_height = 8;
int ppu_address_increment = 1;
int ppu_background_base = 0;
int ppu_sprite_base = 0;
int ppu_palette_mask = 0x3F;
int ppu_address = 0;
int ppu_temp_address = 0;
int ppu_fine_x = 0;
int ppu_write_toggle = 0;
uint8_t ppu_read_buffer = 0;
uint8_t ppu_oam_address = 0;
int ppu_vblank = 0;
uint8_t ppu_sprite_0_hit = 0;
int ppu_sprite_0_pending = 0;
uint8_t ppu_open_bus = 0;
uint8_t ppu_palette[32];
uint8_t ppu_oam[256];
int ppu_sprite_lists_dirty = 1;

// Rendering is on when the background or the sprites are enabled.
static inline bool ppu_rendering_on(void)
{
   return (ppu_mask & PPU_MASK_RENDERING) != 0;
}

static inline void ppu_store_oam(uint8_t value)
{
   if (ppu_oam[ppu_oam_address] != value) {
      ppu_oam[ppu_oam_address] = value;
      ppu_sprite_lists_dirty = 1;
   }
   ppu_oam_address++;
}

// The latch boards watch pattern fetches of tiles $FD and $FE.
static inline void ppu_latch_pattern_access(int address)
{
   if (mmc_chr_latch_hook) {
      int low = address & 0xFFF;
      if (low >= 0xFD0 && low <= 0xFEF)
         mmc_chr_latch_hook(address);
   }
}

// Palette addresses whose low two bits are 0 share the background entries
// for reads ($3F04, $3F10, ... read entry 0).
static inline int ppu_palette_read_index(int address)
{
   return (address & 3) ? (address & 0x1F) : 0;
}

// The address register is 15 bits wide: stepping past $7FFF comes back to 0
// (and a program that streams the data port for minutes never overflows it).
static inline void ppu_advance_address(void)
{
   ppu_address = (ppu_address + ppu_address_increment) & 0x7FFF;
}

int ppu_read_vram(void)
{
   int address = ppu_address & 0x3FFF;
   int result;

   if (address < 0x2000) {
      result = ppu_read_buffer;
      ppu_latch_pattern_access(address);
      ppu_read_buffer = ppu_pattern_read[address >> 10][address & 0x3FF];
   } else if (address < 0x3F00) {
      result = ppu_read_buffer;
      ppu_read_buffer = ppu_name_table_read[(address >> 10) & 3][address & 0x3FF];
   } else {
      result = ppu_palette[ppu_palette_read_index(address)] & ppu_palette_mask;
   }

   ppu_advance_address();
   return result;
}

void ppu_write_vram(int value)
{
   int address = ppu_address & 0x3FFF;
   value &= 0xFF;

   if (address < 0x2000) {
      ppu_latch_pattern_access(address);
      ppu_store_chr_ram(address, value);
   } else if (address < 0x3F00) {
      ppu_name_table_write[(address >> 10) & 3][address & 0x3FF] = value;
   } else if (address & 3) {
      ppu_palette[address & 0x1F] = value;
   } else {
      // $3F00/$3F10, $3F04/$3F14, ... are one entry each.
      ppu_palette[address & 0x0F] = value;
      ppu_palette[0x10 + (address & 0x0F)] = value;
   }

   ppu_advance_address();
}

static int ppu_read_status(void)
{
   int result = ppu_vblank ? 0x80 : 0;
   ppu_vblank = 0;

   if ((ppu_mask & PPU_MASK_SPRITES) && current_scanline >= 0 && current_scanline < PPU_VISIBLE_LINES) {
      if (ppu_sprite_lists_dirty)
         ppu_build_sprite_lists();
      result |= ppu_sprite_overflow[current_scanline];
   }

   // A hit found while drawing the line shows once the processor has run
   // past the pixel it was found at.
   if (ppu_sprite_0_hit == 0 && ppu_sprite_0_pending != 0 &&
       cpu_cycles_into_line() > (ppu_sprite_0_pending - 1) / 3)
      ppu_sprite_0_hit = 0x40;
   result |= ppu_sprite_0_hit;

   result |= ppu_open_bus & 0x1F;
   ppu_write_toggle = 0;
   return result;
}

int ppu_read(int address)
{
   if (address == 0x4014)
      return 0;

   switch (address & 7) {
   case 2:
      return ppu_read_status();
   case 4:
      return ppu_oam[ppu_oam_address];
   case 7:
      return ppu_read_vram();
   default:
      return ppu_open_bus;
   }
}

static void ppu_sprite_dma(int page)
{
   unsigned base = (unsigned)(page & 0xFF) << 8;
   cpu_state.cycle_counter += 6;
   for (unsigned i = 0; i < 256; i++) {
      // Through the memory map, as the processor itself would read it.
      uint8_t value = cpu_read((uint16_t)(base + i));
      cpu_state.cycle_counter += 6;
      ppu_store_oam(value);
   }
}

static void ppu_write_control(int value)
{
   ppu_control = value;
   int height = (value & PPU_CONTROL_TALL_SPRITES) ? 16 : 8;
   if (height != ppu_sprite_height) {
      ppu_sprite_height = height;
      ppu_sprite_lists_dirty = 1;
   }
   ppu_nmi_enabled = value & PPU_CONTROL_NMI;
   ppu_address_increment = (value & PPU_CONTROL_INCREMENT_32) ? 32 : 1;
   ppu_background_base = (value & PPU_CONTROL_BACKGROUND_TABLE) ? 0x1000 : 0;
   ppu_sprite_base = (value & PPU_CONTROL_SPRITE_TABLE) ? 0x1000 : 0;
   ppu_temp_address = (ppu_temp_address & ~0x0C00) | ((value & PPU_CONTROL_NAME_TABLE) << 10);
}

void ppu_write(int address, int value)
{
   value &= 0xFF;
   if (address == 0x4014) {
      ppu_sprite_dma(value);
      return;
   }

   ppu_open_bus = value;
   switch (address & 7) {
   case 0:
      ppu_write_control(value);
      break;
   case 1:
      ppu_mask = value;
      break;
   case 2:
      break;
   case 3:
      ppu_oam_address = value;
      break;
   case 4:
      ppu_store_oam(value);
      break;
   case 5:
      if (ppu_write_toggle == 0) {
         ppu_fine_x = value & 7;
         ppu_temp_address = (ppu_temp_address & ~0x001F) | (value >> 3);
         ppu_write_toggle = 1;
      } else {
         ppu_temp_address = (ppu_temp_address & ~0x73E0) | ((value >> 3) << 5) | ((value & 7) << 12);
         ppu_write_toggle = 0;
      }
      break;
   case 6:
      if (ppu_write_toggle == 0) {
         ppu_temp_address = (ppu_temp_address & 0x00FF) | ((value & 0x3F) << 8);
         ppu_write_toggle = 1;
      } else {
         ppu_temp_address = (ppu_temp_address & 0x7F00) | value;
         ppu_address = ppu_temp_address;
         ppu_write_toggle = 0;
      }
      break;
   case 7:
      ppu_write_vram(value);
      break;
   }
}

void ppu_start_frame(void)
{
   if (ppu_rendering_on())
      ppu_address = ppu_temp_address;
   if (input_enable_zapper)
      input_update_zapper();
}

void ppu_start_skipped_frame(void)
{
   ppu_start_frame();
}

// A hit found on the line that just ended is certain once the next one
// starts, whether that is a visible line or the first line of vblank.
static void ppu_settle_sprite_0_hit(void)
{
   if (ppu_sprite_0_pending != 0) {
      ppu_sprite_0_hit = 0x40;
      ppu_sprite_0_pending = 0;
   }
}

void ppu_start_line(void)
{
   if (ppu_rendering_on())
      ppu_address = (ppu_address & ~0x041F) | (ppu_temp_address & 0x041F);
   ppu_settle_sprite_0_hit();
}

void ppu_end_line(void)
{
   if (!ppu_rendering_on())
      return;

   if ((ppu_address & 0x7000) != 0x7000) {
      ppu_address += 0x1000;
      return;
   }
   ppu_address &= ~0x7000;
   int coarse_y = (ppu_address >> 5) & 31;
   if (coarse_y == 29) {
      coarse_y = 0;
      ppu_address ^= 0x0800;
   } else if (coarse_y == 31) {
      coarse_y = 0;
   } else {
      coarse_y++;
   }
   ppu_address = (ppu_address & ~0x03E0) | (coarse_y << 5);
}

void ppu_start_vblank(void)
{
   video_blit(screen);
   ppu_start_skipped_vblank();
}

void ppu_start_skipped_vblank(void)
{
   ppu_settle_sprite_0_hit();
   ppu_vblank = 1;
}

void ppu_raise_nmi(void)
{
   if (ppu_nmi_enabled)
      cpu_raise_interrupt(CPU_INTERRUPT_NMI);
}

void ppu_end_vblank(void)
{
   ppu_sprite_0_hit = 0;
   ppu_vblank = 0;
   ppu_sprite_0_pending = 0;
}

void ppu_reset(void)
{
   std::memset(ppu_pattern_ram, 0, sizeof ppu_pattern_ram);
   std::memset(ppu_name_table_ram, 0, sizeof ppu_name_table_ram);
   std::memset(ppu_oam, 0, sizeof ppu_oam);
   ppu_decode_chr_ram_all();

   ppu_write(0x2000, 0);
   ppu_write(0x2001, 0x1E);

   ppu_temp_address = 0;
   ppu_fine_x = 0;
   ppu_write_toggle = 0;
   ppu_oam_address = 0;
   ppu_address = 0;
   ppu_read_buffer = 0;
   ppu_sprite_lists_dirty = 1;

   ppu_set_mirroring(ppu_get_mirroring());

   ppu_sprite_0_pending = 0;
   ppu_vblank = 0;
   ppu_sprite_0_hit = 0;
}

int ppu_init(void)
{
   if (global_rom.chr_data && global_rom.chr_bank_count > 0)
      global_rom.chr_checksum = crc32_compute(global_rom.chr_data, (unsigned)global_rom.chr_bank_count * 8192u);
   ppu_build_decode_tables();
   ppu_decode_chr_rom_all();
   ppu_reset();
   return 0;
}

void ppu_exit(void)
{
}

// The state chunk.
bool ppu_save_state(PACKFILE *file, int)
{
   int name_tables = mmc_get_name_table_count();
   int chr_ram = mmc_uses_chr_ram();
   if (name_tables < 0)
      name_tables = 0;
   int pages = name_tables > 4 ? 4 : name_tables;

   state_writer out(file);
   out.byte(ppu_control);
   out.byte(ppu_mask);
   out.byte(ppu_get_mirroring());
   out.byte(ppu_oam_address);
   out.word(ppu_address);
   out.byte(ppu_read_buffer);
   out.byte(ppu_write_toggle);
   out.word(ppu_temp_address);
   out.byte(ppu_fine_x);
   out.byte(ppu_vblank);
   out.byte(ppu_sprite_0_hit);
   out.dword((uint32_t)ppu_sprite_0_pending);
   out.byte(pages);
   out.byte(chr_ram ? 1 : 0);
   out.bytes(ppu_palette, sizeof ppu_palette);
   out.bytes(ppu_oam, sizeof ppu_oam);
   out.bytes(ppu_name_table_ram, pages * 1024L);
   if (chr_ram)
      out.bytes(ppu_pattern_ram, sizeof ppu_pattern_ram);
   return out.close();
}

bool ppu_load_state(PACKFILE *file, int)
{
   state_reader in(file);
   const int control = in.byte();
   const int mask = in.byte();
   const int mirroring = in.byte();
   const int oam_address = in.byte();
   const int address = in.word();
   const int read_buffer = in.byte();
   const int write_toggle = in.byte();
   const int temp_address = in.word();
   const int fine_x = in.byte();
   const int vblank = in.byte();
   const int sprite_0_hit = in.byte();
   const uint32_t pending = in.dword();
   const int name_tables = in.byte();
   const int chr_ram = in.byte();
   static uint8_t palette[sizeof ppu_palette], oam[sizeof ppu_oam];
   static uint8_t names[sizeof ppu_name_table_ram], patterns[sizeof ppu_pattern_ram];
   in.bytes(palette, sizeof palette);
   in.bytes(oam, sizeof oam);
   // Four 1 KB pages of name-table RAM exist; pages beyond them are skipped.
   const int pages = name_tables > 4 ? 4 : name_tables;
   in.bytes(names, pages * 1024L);
   in.skip((long)(name_tables - pages) * 1024);
   if (chr_ram)
      in.bytes(patterns, sizeof patterns);
   if (!in.close())
      return false;

   ppu_write(0x2000, control);
   ppu_write(0x2001, mask);
   ppu_set_mirroring(mirroring);
   ppu_oam_address = (uint8_t)oam_address;
   ppu_sprite_lists_dirty = 1;

   // The file is not trusted: every value is cut to the width it has in
   // the PPU, so that a bad fine x cannot draw outside the frame-buffer row.
   ppu_address = address & 0x7FFF;
   ppu_read_buffer = (uint8_t)read_buffer;
   ppu_write_toggle = write_toggle & 1;
   ppu_temp_address = temp_address & 0x7FFF;
   ppu_fine_x = fine_x & 7;
   ppu_vblank = vblank & 1;
   ppu_sprite_0_hit = (uint8_t)(sprite_0_hit & 0x40);
   // A pending hit is a screen x + 1; anything else cannot come from a line.
   ppu_sprite_0_pending = pending <= 256 ? (int)pending : 0;

   std::memcpy(ppu_palette, palette, sizeof palette);
   std::memcpy(ppu_oam, oam, sizeof oam);
   std::memcpy(ppu_name_table_ram, names, (size_t)pages * 1024);
   if (chr_ram)
      std::memcpy(ppu_pattern_ram, patterns, sizeof patterns);
   ppu_decode_chr_ram_all();
   return true;
}
