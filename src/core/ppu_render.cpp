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

// The frame-buffer values of the 32 palette entries on this line: (entry
// AND the greyscale mask) + 1. Background entry 0 is the backdrop.
struct ppu_line_colors {
   uint8_t value[32];
   explicit ppu_line_colors(int mask)
   {
      for (int i = 0; i < 32; i++)
         value[i] = (uint8_t)((ppu_palette[i] & mask) + 1);
   }
};

// The eight decoded pixels of a pattern row, leftmost in the low byte.
static inline uint64_t ppu_load_row(const uint8_t *pixels)
{
   uint64_t row;
   std::memcpy(&row, pixels, sizeof row);
   return row;
}

// Draws the first `count` of the pixels (leftmost in the low byte) of a
// decoded background row: each pixel's palette index (the decoded byte AND
// the group's mask) goes into the priority line and, with the layer on, its
// colour into the frame buffer row. A transparent pixel (index 0) stores 0
// and the backdrop, which is what both already hold there: the pass starts
// from them.
template <bool Layer>
static inline void ppu_draw_background_row(uint8_t *row, uint8_t *priority, const uint8_t *colors,
                                           uint64_t pixels, int count, uint8_t mask)
{
   const uint64_t indices = pixels & (mask * 0x0101010101010101ull);
   if (count == 8) {
      std::memcpy(priority, &indices, 8);
      if (Layer)
         for (int i = 0; i < 8; i++)
            row[i] = colors[(uint8_t)(indices >> (8 * i))];
      return;
   }
   for (int i = 0; i < count; i++) {
      const uint8_t index = (uint8_t)(indices >> (8 * i));
      priority[i] = index;
      if (Layer)
         row[i] = colors[index];
   }
}

// The same for the last tile, which reaches past x = 255 into the frame
// buffer's margin: only its opaque pixels are stored.
template <bool Layer>
static void ppu_draw_background_edge(uint8_t *row, uint8_t *priority, const uint8_t *colors, uint64_t pixels,
                                     int count, uint8_t mask)
{
   for (int i = 0; i < count; i++, pixels >>= 8) {
      const uint8_t index = (uint8_t)pixels & mask;
      if (!index)
         continue;
      priority[i] = index;
      if (Layer)
         row[i] = colors[index];
   }
}

// The slot tables the background pass reads, copied where the stores into
// the frame buffer cannot reach them; read again after a board's latch
// switched banks.
struct ppu_background_slots {
   const uint8_t *names[PPU_NAME_TABLE_SLOT_COUNT];
   const uint8_t *rows[PPU_PATTERN_SLOT_COUNT];
   const uint8_t *opacity[PPU_PATTERN_SLOT_COUNT];
   void load()
   {
      std::memcpy(names, ppu_name_table_read, sizeof names);
      std::memcpy(rows, ppu_background_rows, sizeof rows);
      std::memcpy(opacity, ppu_background_opacity, sizeof opacity);
   }
};

template <bool Layer> static void ppu_background_tiles(uint8_t *row, const ppu_line_colors &line_colors)
{
   // A copy of its own, which the stores into the row cannot reach.
   const ppu_line_colors colors = line_colors;
   ppu_background_slots slots;
   slots.load();
   uint8_t *const priority = ppu_priority_line;
   const int coarse_x = ppu_address & 0x1F;
   const int coarse_y = (ppu_address >> 5) & 0x1F;
   const int fine_y = (ppu_address >> 12) & 7;
   const int fine_x = ppu_fine_x;
   const int pattern_base = ppu_background_base;
   void (*const latch)(int address) = mmc_chr_latch_hook;
   int slot = (ppu_address >> 10) & 3;
   int position = ppu_address & 0x3FF;
   int attribute_index = (coarse_y / 4) * 8 + coarse_x / 4;
   int attribute = 0;
   if (coarse_x & 3)
      attribute = slots.names[slot][0x3C0 + attribute_index] >> ((coarse_x & 2) + 2 * (coarse_y & 2));

   const int clip = !(ppu_mask & PPU_MASK_BACKGROUND_LEFT);
   int x = 0;
   for (int k = 0; k <= 32; k++) {
      const uint8_t *name_table = slots.names[slot];
      if ((position & 3) == 0) {
         attribute = name_table[0x3C0 + attribute_index];
         if (coarse_y & 2)
            attribute >>= 4;
      }
      const uint8_t mask = ppu_attribute_masks[attribute & 3];

      const int tile = name_table[position];
      const int address = tile * 16 + pattern_base;
      if (latch && (tile == 0xFD || tile == 0xFE)) {
         latch(address);
         slots.load();
      }

      const int pattern_slot = address >> 10;
      const int row_index = (address & 0x3FF) / 2 + fine_y;
      const uint8_t opacity = slots.opacity[pattern_slot][row_index];

      // The first tile starts at its fine-x pixel; with the left 8 pixels
      // clipped it is dropped and the second tile starts at x = 8 instead.
      int first = 0;
      bool draw = true;
      int at = x;
      if (k == 0) {
         first = fine_x;
         draw = !clip;
         x = 8 - fine_x;
      } else {
         if (k == 1 && clip) {
            first = fine_x;
            at = 8;
         }
         x += 8;
      }
      if (draw && opacity) {
         const uint64_t pixels = ppu_load_row(slots.rows[pattern_slot] + row_index * 8) >> (8 * first);
         if (k < 32)
            ppu_draw_background_row<Layer>(row + at, priority + at, colors.value, pixels, 8 - first, mask);
         else
            ppu_draw_background_edge<Layer>(row + at, priority + at, colors.value, pixels, 8 - first, mask);
      }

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

static void ppu_background_pass(uint8_t *row, int sprites_on, const ppu_line_colors &colors)
{
   if (ppu_background_layer)
      ppu_warm_cache(row);
   ppu_warm_cache(ppu_priority_line);

   std::memset(row, colors.value[0], 256);
   if (sprites_on)
      std::memset(ppu_priority_line, 0, sizeof ppu_priority_line);

   if (ppu_background_layer)
      ppu_background_tiles<true>(row, colors);
   else
      ppu_background_tiles<false>(row, colors);
}

static inline void ppu_record_hit(int x)
{
   if (ppu_sprite_0_pending == 0)
      ppu_sprite_0_pending = x + 1;
}

// One sprite's row: pixels `first` to `last` at screen x = sprite_x + i.
static void ppu_draw_sprite_row(uint8_t *row, uint64_t pixels, int sprite_x, int first, int last,
                                const uint8_t *colors, bool sprite_0, bool behind)
{
   uint8_t *const priority = ppu_priority_line;
   pixels >>= 8 * first;
   for (int i = first; i <= last; i++, pixels >>= 8) {
      const int index = (int)(pixels & 0xFF);
      if (!index)
         continue;
      const int x = sprite_x + i;
      uint8_t &claim = priority[x];
      const uint8_t colour = colors[index];

      if (sprite_0) {
         if (!behind) {
            if (claim != 0)
               ppu_record_hit(x);
            claim = PPU_PRIORITY_SPRITE;
            row[x] = colour;
         } else if (claim == 0) {
            claim = PPU_PRIORITY_SPRITE;
            row[x] = colour;
         } else {
            ppu_record_hit(x);
            claim = PPU_PRIORITY_SPRITE;
         }
      } else if (!behind) {
         if (claim < PPU_PRIORITY_SPRITE) {
            claim = PPU_PRIORITY_SPRITE;
            row[x] = colour;
         }
      } else {
         if (claim == 0)
            row[x] = colour;
         claim = PPU_PRIORITY_SPRITE;
      }
   }
}

static void ppu_sprite_pass(uint8_t *row, int line, int background_on, const ppu_line_colors &colors)
{
   if (ppu_sprite_lists_dirty)
      ppu_build_sprite_lists();

   const int clip = !(ppu_mask & PPU_MASK_SPRITES_LEFT);
   const int height = ppu_sprite_height;
   const int count = ppu_sprite_counts[line];
   const int layer_a = ppu_sprites_layer_a, layer_b = ppu_sprites_layer_b;
   const int sprite_base = ppu_sprite_base;
   void (*const latch)(int address) = mmc_chr_latch_hook;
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
         if (behind ? !layer_a : !layer_b)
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
         address = tile * 16 + sprite_base;
      else
         address = (tile & 1) ? (tile - 1) * 16 + 0x1000 : tile * 16;

      int r = line - y - 1;
      if (attributes & 0x80)
         r = height - r - 1;

      if (latch) {
         int row_address = r < 8 ? address + r : address + r + 8;
         int low = row_address & 0xFFF;
         if (low >= 0xFD0 && low <= 0xFEF)
            latch(row_address);
      }

      const int pattern_slot = address >> 10;
      uint64_t pixels = ppu_load_row(ppu_sprite_rows[pattern_slot] + ((address & 0x3FF) / 2 + r) * 8);
      // A mirrored sprite shows pixel 7 - i at column i.
      if (attributes & 0x40)
         pixels = __builtin_bswap64(pixels);
      pixels &= ppu_attribute_masks[attributes & 3] * 0x0101010101010101ull;
      if (pixels)
         ppu_draw_sprite_row(row, pixels, sprite_x, first, last, colors.value + 16, sprite_0, behind);
   }
}

void ppu_render_line(int line)
{
   if (line < 0 || line >= PPU_VISIBLE_LINES || !video_buffer)
      return;

   ppu_palette_mask = (ppu_mask & PPU_MASK_GREYSCALE) ? 0x30 : 0x3F;
   const ppu_line_colors colors(ppu_palette_mask);
   uint8_t *row = video_buffer->line[line];
   const int background_on = (ppu_mask & PPU_MASK_BACKGROUND) != 0;
   const int sprites_on = (ppu_mask & PPU_MASK_SPRITES) != 0;

   if (!background_on) {
      std::memset(row, colors.value[0], 256);
      if (!sprites_on)
         return;
      std::memset(ppu_priority_line, 0, sizeof ppu_priority_line);
   }

   if (ppu_chr_ram_dirty)
      ppu_flush_chr_ram();

   if (background_on)
      ppu_background_pass(row, sprites_on, colors);
   if (sprites_on)
      ppu_sprite_pass(row, line, background_on, colors);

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
