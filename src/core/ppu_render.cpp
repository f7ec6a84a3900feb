// The scanline renderer: one whole line at a time, background then sprites,
// from the pre-decoded pattern rows, into a row of the frame buffer. Each
// pixel written is the NES colour index plus one.
#include <cstring>

#include "core/input.h"
#include "core/ppu.h"
#include "mmc/mmc.h"
#include "video/video.h"

uint8_t ppu_sprite_lists[PPU_VISIBLE_LINES][PPU_SPRITES_PER_LINE];
uint8_t ppu_sprite_counts[PPU_VISIBLE_LINES];
uint8_t ppu_sprite_overflow[PPU_VISIBLE_LINES];
uint8_t ppu_priority_line[PPU_PRIORITY_LINE_SIZE];

int ppu_background_layer = 1;
int ppu_sprites_layer_a = 1;
int ppu_sprites_layer_b = 1;

enum { PPU_PRIORITY_SPRITE = 16 };

void ppu_build_sprite_lists(void)
{
   std::memset(ppu_sprite_counts, 0, sizeof ppu_sprite_counts);
   std::memset(ppu_sprite_overflow, 0, sizeof ppu_sprite_overflow);

   for (int sprite = 0; sprite < 64; sprite++) {
      int y = ppu_oam[sprite * 4];
      int last = y + ppu_sprite_height;
      if (last > PPU_VISIBLE_LINES - 1)
         last = PPU_VISIBLE_LINES - 1;
      for (int line = y + 1; line <= last; line++) {
         if (ppu_sprite_counts[line] == PPU_SPRITES_PER_LINE)
            ppu_sprite_overflow[line] = 0x20;
         else
            ppu_sprite_lists[line][ppu_sprite_counts[line]++] = (uint8_t)sprite;
      }
   }
   ppu_sprite_lists_dirty = 0;
}

// Loads the cache lines of a buffer that is about to be filled; some older
// processors write-allocate badly. Has no visible effect.
static void ppu_warm_cache(uint8_t *buffer)
{
   if ((cpu_family == 4 && (cpu_model == 7 || cpu_model == 8 || cpu_model == 15)) ||
       (cpu_family == 5 && cpu_model == 5)) {
      for (int offset = 16; offset <= 240; offset += 16)
         buffer[0] |= buffer[offset];
   } else if (cpu_family == 5) {
      for (int offset = 32; offset <= 224; offset += 32)
         buffer[0] |= buffer[offset];
   }
}

static inline uint8_t ppu_backdrop(void)
{
   return (uint8_t)((ppu_palette[0] & ppu_palette_mask) + 1);
}

// Draws pixels `first` to 7 of one decoded background row at x.
static inline void ppu_draw_background_row(uint8_t *row, int x, const uint8_t *pixels,
                                           uint8_t opacity, int first, uint8_t mask)
{
   const int layer = ppu_background_layer;
   if (opacity == 0xFF) {
      for (int i = first; i < 8; i++) {
         int index = pixels[i] & mask;
         ppu_priority_line[x] = (uint8_t)index;
         if (layer)
            row[x] = (uint8_t)((ppu_palette[index] & ppu_palette_mask) + 1);
         x++;
      }
      return;
   }
   for (int i = first; i < 8; i++, x++) {
      int index = pixels[i] & mask;
      if (!index)
         continue;
      ppu_priority_line[x] = (uint8_t)index;
      if (layer)
         row[x] = (uint8_t)((ppu_palette[index] & ppu_palette_mask) + 1);
   }
}

static void ppu_background_pass(uint8_t *row, int sprites_on)
{
   if (ppu_background_layer)
      ppu_warm_cache(row);
   ppu_warm_cache(ppu_priority_line);

   std::memset(row, ppu_backdrop(), 256);
   if (sprites_on)
      std::memset(ppu_priority_line, 0, sizeof ppu_priority_line);

   const int coarse_x = ppu_address & 0x1F;
   const int coarse_y = (ppu_address >> 5) & 0x1F;
   const int fine_y = (ppu_address >> 12) & 7;
   int slot = (ppu_address >> 10) & 3;
   int position = ppu_address & 0x3FF;
   int attribute_index = (coarse_y / 4) * 8 + coarse_x / 4;
   int attribute = 0;
   if (coarse_x & 3)
      attribute = ppu_name_table_read[slot][0x3C0 + attribute_index] >> ((coarse_x & 2) + 2 * (coarse_y & 2));

   const int clip = !(ppu_mask & PPU_MASK_BACKGROUND_LEFT);
   int x = 0;
   for (int k = 0; k <= 32; k++) {
      const uint8_t *name_table = ppu_name_table_read[slot];
      if ((position & 3) == 0) {
         attribute = name_table[0x3C0 + attribute_index];
         if (coarse_y & 2)
            attribute >>= 4;
      }
      const uint8_t mask = ppu_attribute_masks[attribute & 3];

      const int tile = name_table[position];
      const int address = tile * 16 + ppu_background_base;
      if (mmc_chr_latch_hook && (tile == 0xFD || tile == 0xFE))
         mmc_chr_latch_hook(address);

      const int pattern_slot = address >> 10;
      const int row_index = (address & 0x3FF) / 2 + fine_y;
      const uint8_t opacity = ppu_background_opacity[pattern_slot][row_index];
      const uint8_t *pixels = ppu_background_rows[pattern_slot] + row_index * 8;

      // The first tile starts at its fine-x pixel; with the left 8 pixels
      // clipped it is dropped and the second tile starts at x = 8 instead.
      int first = 0;
      bool draw = true;
      int at = x;
      if (k == 0) {
         first = ppu_fine_x;
         draw = !clip;
         x = 8 - ppu_fine_x;
      } else {
         if (k == 1 && clip) {
            first = ppu_fine_x;
            at = 8;
         }
         x += 8;
      }
      if (draw && opacity)
         ppu_draw_background_row(row, at, pixels, opacity, first, mask);

      position++;
      if ((position & 3) == 2)
         attribute >>= 2;
      else if ((position & 3) == 0)
         attribute_index++;
      if ((position & 0x1F) == 0) {
         position -= 32;
         attribute_index -= 8;
         slot ^= 1;
      }
   }

   ppu_address = slot * 0x400 + position + fine_y * 0x1000;
}

static inline void ppu_record_hit(int x)
{
   if (ppu_sprite_0_pending == 0)
      ppu_sprite_0_pending = x + 1;
}

static void ppu_sprite_pass(uint8_t *row, int line, int background_on)
{
   if (ppu_sprite_lists_dirty)
      ppu_build_sprite_lists();

   const int clip = !(ppu_mask & PPU_MASK_SPRITES_LEFT);
   const int height = ppu_sprite_height;
   const int count = ppu_sprite_counts[line];
   for (int entry = 0; entry < count; entry++) {
      const int sprite = ppu_sprite_lists[line][entry];
      const uint8_t *oam = &ppu_oam[sprite * 4];
      const int y = oam[0];
      const int tile = oam[1];
      const int attributes = oam[2];
      const int sprite_x = oam[3];

      const bool behind = (attributes & 0x20) != 0;
      const bool sprite_0 = sprite == 0 && background_on;
      if (!sprite_0) {
         if (behind ? !ppu_sprites_layer_a : !ppu_sprites_layer_b)
            continue;
      }

      int first = 0;
      const int last = sprite_x > 248 ? 255 - sprite_x : 7;
      if (clip && sprite_x < 8) {
         if (sprite_x == 0)
            continue;
         first = 8 - sprite_x;
      }

      int address;
      if (height == 8)
         address = tile * 16 + ppu_sprite_base;
      else
         address = (tile & 1) ? (tile - 1) * 16 + 0x1000 : tile * 16;

      int r = line - y - 1;
      if (attributes & 0x80)
         r = height - r - 1;

      if (mmc_chr_latch_hook) {
         int row_address = r < 8 ? address + r : address + r + 8;
         int low = row_address & 0xFFF;
         if (low >= 0xFD0 && low <= 0xFEF)
            mmc_chr_latch_hook(row_address);
      }

      const int pattern_slot = address >> 10;
      const uint8_t *pixels = ppu_sprite_rows[pattern_slot] + ((address & 0x3FF) / 2 + r) * 8;
      const uint8_t mask = ppu_attribute_masks[attributes & 3];
      const bool mirror = (attributes & 0x40) != 0;

      for (int i = first; i <= last; i++) {
         const int index = pixels[mirror ? 7 - i : i] & mask;
         if (!index)
            continue;
         const int x = sprite_x + i;
         uint8_t &priority = ppu_priority_line[x];
         const uint8_t colour = (uint8_t)((ppu_palette[16 + index] & ppu_palette_mask) + 1);

         if (sprite_0) {
            if (!behind) {
               if (priority != 0)
                  ppu_record_hit(x);
               priority = PPU_PRIORITY_SPRITE;
               row[x] = colour;
            } else if (priority == 0) {
               priority = PPU_PRIORITY_SPRITE;
               row[x] = colour;
            } else {
               ppu_record_hit(x);
               priority = PPU_PRIORITY_SPRITE;
            }
         } else if (!behind) {
            if (priority < PPU_PRIORITY_SPRITE) {
               priority = PPU_PRIORITY_SPRITE;
               row[x] = colour;
            }
         } else {
            if (priority == 0)
               row[x] = colour;
            priority = PPU_PRIORITY_SPRITE;
         }
      }
   }
}

void ppu_render_line(int line)
{
   if (line < 0 || line >= PPU_VISIBLE_LINES || !video_buffer)
      return;

   ppu_palette_mask = (ppu_mask & PPU_MASK_GREYSCALE) ? 0x30 : 0x3F;
   uint8_t *row = video_buffer->line[line];
   const int background_on = (ppu_mask & PPU_MASK_BACKGROUND) != 0;
   const int sprites_on = (ppu_mask & PPU_MASK_SPRITES) != 0;

   if (!background_on) {
      std::memset(row, ppu_backdrop(), 256);
      if (!sprites_on)
         return;
      std::memset(ppu_priority_line, 0, sizeof ppu_priority_line);
   }

   if (ppu_chr_ram_dirty)
      ppu_flush_chr_ram();

   if (background_on)
      ppu_background_pass(row, sprites_on);
   if (sprites_on)
      ppu_sprite_pass(row, line, background_on);

   if (input_enable_zapper && line == input_zapper_y && input_zapper_on_screen)
      input_update_zapper_light();
}

void ppu_skip_line(int line)
{
   if (input_enable_zapper && line == input_zapper_y && input_zapper_on_screen) {
      ppu_render_line(line);
      return;
   }
   if ((ppu_mask & PPU_MASK_RENDERING) == PPU_MASK_RENDERING && ppu_sprite_0_hit == 0) {
      int y = ppu_oam[0];
      if (line >= y + 1 && line <= y + ppu_sprite_height)
         ppu_render_line(line);
   }
}
