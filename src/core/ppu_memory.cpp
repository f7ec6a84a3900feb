// The PPU's pattern and name-table memory, its slot tables and the decoded
// pattern caches.
#include "core/ppu_memory.h"

#include <cstdlib>
#include <cstring>

#include "core/rom.h"

// Keeps the PPU's pattern and name-table memory and steers access to it through 1 KB slots. Bank
// and mirroring calls move no data: they repoint slots, and a pattern page number locates the raw
// bytes, decoded rows and opacity bytes alike. Tiles are expanded to one byte per pixel ahead of
// drawing, character ROM in bulk and pattern RAM lazily: a store records the changed tiles and a
// flush decodes them before the next line. The decode tables must be built before any decoding,
// and a cartridge's buffers and bank map must exist before its pages are selected.
uint8_t ppu_pattern_ram[PPU_PATTERN_RAM_SIZE];
uint8_t ppu_pattern_ram_decoded[PPU_PATTERN_RAM_SIZE * 4];
uint8_t ppu_pattern_ram_opacity[PPU_PATTERN_RAM_SIZE / 2];
uint8_t ppu_discard_page[PPU_PAGE_SIZE];
uint8_t ppu_name_table_ram[PPU_NAME_TABLE_RAM_SIZE];

// Indexed by half a plane byte (four pixels), then by pixel from the left.
uint8_t ppu_plane_0_table[16][4];
uint8_t ppu_plane_1_table[16][4];
uint8_t ppu_attribute_masks[4];

const uint8_t *ppu_pattern_read[PPU_PATTERN_SLOT_COUNT];
const uint8_t *ppu_background_rows[PPU_PATTERN_SLOT_COUNT];
const uint8_t *ppu_background_opacity[PPU_PATTERN_SLOT_COUNT];
const uint8_t *ppu_sprite_rows[PPU_PATTERN_SLOT_COUNT];
const uint8_t *ppu_sprite_opacity[PPU_PATTERN_SLOT_COUNT];
uint8_t *ppu_pattern_write[PPU_PATTERN_SLOT_COUNT];
int ppu_pattern_page[PPU_PATTERN_SLOT_COUNT];

// These are PPU_CHR_RAM_CLEAN. With -2, neither last nor last + 1 can equal a tile number; -1
// would make a store to tile 0 look like the continuation of a range.
int ppu_chr_ram_dirty_first[PPU_PATTERN_SLOT_COUNT] = {-2, -2, -2, -2, -2, -2, -2, -2};
int ppu_chr_ram_dirty_last[PPU_PATTERN_SLOT_COUNT] = {-2, -2, -2, -2, -2, -2, -2, -2};
int ppu_chr_ram_dirty = 0;

const uint8_t *ppu_name_table_read[PPU_NAME_TABLE_SLOT_COUNT];
uint8_t *ppu_name_table_write[PPU_NAME_TABLE_SLOT_COUNT];
// Code 3 may arrive (from a machine state) before any one-screen page was
// chosen; it then shows page A rather than nothing.
uint8_t *ppu_one_screen_page = ppu_name_table_ram;
// Records the code only. The slot pointers start out null and are filled by the first call that
// sets them.
int ppu_mirroring = PPU_MIRRORING_HORIZONTAL;

// ---------------------------------------------------------------- buffers

uint8_t *ppu_alloc_chr_rom(rom *record)
{
   rom_build_bank_map(record->chr_bank_count, &record->chr_bank_mask, record->chr_bank_map);

   // A negative count becomes 0 here, as the cast to size_t would otherwise turn it into an
   // enormous size.
   size_t count = record->chr_bank_count > 0 ? (size_t)record->chr_bank_count : 0;
   record->chr_data = (uint8_t *)std::malloc(count * PPU_CHR_BANK_SIZE);
   record->chr_decoded = (uint8_t *)std::malloc(count * PPU_CHR_DECODED_BANK_SIZE);
   record->chr_opacity = (uint8_t *)std::malloc(count * PPU_CHR_OPACITY_BANK_SIZE);
   // Freeing a null pointer does nothing, so one call cleans up whichever of the three allocations
   // succeeded.
   if (!record->chr_data || !record->chr_decoded || !record->chr_opacity) {
      ppu_free_chr_rom(record);
      return nullptr;
   }
   // Only the raw bytes are filled; the two caches hold nothing meaningful until the tiles are
   // decoded.
   std::memset(record->chr_data, 0xFF, count * PPU_CHR_BANK_SIZE);
   return record->chr_data;
}

// Clearing the pointers makes a second call harmless. Slots already pointing into these buffers
// are not touched, so they must be repointed before they are used again.
void ppu_free_chr_rom(rom *record)
{
   std::free(record->chr_data);
   std::free(record->chr_decoded);
   std::free(record->chr_opacity);
   record->chr_data = nullptr;
   record->chr_decoded = nullptr;
   record->chr_opacity = nullptr;
}

// ---------------------------------------------------------------- decoding

void ppu_build_decode_tables(void)
{
   // The masks are 3, 7, 11 and 15. ANDed with a decoded pixel they give group * 4 + colour:
   // colour 2 in group 2 is 0xFE & 11 = 10. A transparent pixel stays 0 in every group.
   for (int group = 0; group < 4; group++)
      ppu_attribute_masks[group] = (uint8_t)(group * 4 + 3);
   for (int index = 0; index < 16; index++) {
      for (int k = 0; k < 4; k++) {
         // Bit 3 of the half byte is the leftmost pixel, so it lands at k = 0.
         bool set = (index >> (3 - k)) & 1;
         // The two values OR to 0xFF when both planes are set. The high bits stay set so that the
         // group's bits survive the attribute mask.
         ppu_plane_0_table[index][k] = set ? 0xFD : 0;
         ppu_plane_1_table[index][k] = set ? 0xFE : 0;
      }
   }
}

// Combines the planes four pixels at a time by table lookup. For example, plane bytes 0x81 and
// 0x01 give the row FD 0 0 0 0 0 0 FF and the opacity byte 0x81.
void ppu_decode_tiles(const uint8_t *source, uint8_t *rows, uint8_t *opacity, int count)
{
   for (int tile = 0; tile < count; tile++) {
      const uint8_t *planes = source + tile * PPU_TILE_SIZE;
      for (int r = 0; r < 8; r++) {
         uint8_t p0 = planes[r];
         // A tile stores its eight low-plane bytes first, then the eight high-plane bytes.
         uint8_t p1 = planes[r + 8];
         uint8_t *row = rows + tile * PPU_DECODED_TILE_SIZE + r * 8;
         const uint8_t *high_0 = ppu_plane_0_table[p0 >> 4];
         const uint8_t *high_1 = ppu_plane_1_table[p1 >> 4];
         const uint8_t *low_0 = ppu_plane_0_table[p0 & 15];
         const uint8_t *low_1 = ppu_plane_1_table[p1 & 15];
         for (int k = 0; k < 4; k++) {
            row[k] = high_0[k] | high_1[k];
            row[k + 4] = low_0[k] | low_1[k];
         }
         opacity[tile * 8 + r] = p0 | p1;
      }
   }
}

// Tiles first..last of the whole pattern RAM (0-511).
static void ppu_decode_chr_ram_tiles(int first, int last)
{
   // Both bounds are inclusive, hence the + 1 in the count below.
   if (first < 0)
      first = 0;
   if (last > PPU_PATTERN_RAM_SIZE / PPU_TILE_SIZE - 1)
      last = PPU_PATTERN_RAM_SIZE / PPU_TILE_SIZE - 1;
   if (last < first)
      return;
   ppu_decode_tiles(ppu_pattern_ram + first * PPU_TILE_SIZE,
                    ppu_pattern_ram_decoded + first * PPU_DECODED_TILE_SIZE,
                    ppu_pattern_ram_opacity + first * 8, last - first + 1);
}

static void ppu_mark_chr_ram_clean(void)
{
   for (int page = 0; page < PPU_PATTERN_SLOT_COUNT; page++) {
      ppu_chr_ram_dirty_first[page] = PPU_CHR_RAM_CLEAN;
      ppu_chr_ram_dirty_last[page] = PPU_CHR_RAM_CLEAN;
   }
   ppu_chr_ram_dirty = 0;
}

void ppu_decode_chr_ram_all(void)
{
   ppu_decode_chr_ram_tiles(0, PPU_PATTERN_RAM_SIZE / PPU_TILE_SIZE - 1);
   // The full decode has covered every pending range, so those can be dropped.
   ppu_mark_chr_ram_clean();
}

void ppu_decode_chr_rom_all(void)
{
   // Works on global_rom alone, so a record has to be in place there first. Each 8 KB bank holds
   // 512 tiles.
   if (!global_rom.chr_data || !global_rom.chr_decoded || !global_rom.chr_opacity ||
       global_rom.chr_bank_count <= 0)
      return;
   ppu_decode_tiles(global_rom.chr_data, global_rom.chr_decoded, global_rom.chr_opacity,
                    global_rom.chr_bank_count * (PPU_CHR_BANK_SIZE / PPU_TILE_SIZE));
}

// Turns page-relative tiles into whole-RAM ones: tiles 5-7 of page 2 become 133-135. The range
// stays marked afterwards, so the caller must replace or clear it.
static void ppu_decode_pending_range(int page)
{
   if (ppu_chr_ram_dirty_last[page] < 0)
      return;
   ppu_decode_chr_ram_tiles(page * PPU_TILES_PER_PAGE + ppu_chr_ram_dirty_first[page],
                            page * PPU_TILES_PER_PAGE + ppu_chr_ram_dirty_last[page]);
}

void ppu_flush_chr_ram(void)
{
   if (!ppu_chr_ram_dirty)
      return;
   for (int page = 0; page < PPU_PATTERN_SLOT_COUNT; page++)
      ppu_decode_pending_range(page);
   ppu_mark_chr_ram_clean();
}

// Stores the byte through the slot, then extends or restarts the dirty range of the page behind
// it.
void ppu_store_chr_ram(int address, int value)
{
   address &= PPU_PATTERN_RAM_SIZE - 1;
   int slot = address / PPU_PAGE_SIZE;
   // Ranges belong to the page, not the slot: two slots may show the same page and share its
   // decoded rows.
   int page = ppu_pattern_page[slot];
   if (page >= PPU_PATTERN_PAGE_ROM || page < 0 || !ppu_pattern_write[slot])
      return;

   int offset = address % PPU_PAGE_SIZE;
   uint8_t byte = (uint8_t)value;
   // An unchanged byte leaves the decoded rows valid, so it costs no new decode.
   if (ppu_pattern_write[slot][offset] == byte)
      return;
   ppu_pattern_write[slot][offset] = byte;

   // Writes usually walk upwards through a tile or a run of tiles; keep one
   // range per page and decode it only when the writes jump elsewhere or when
   // the next line is drawn.
   int tile = offset / PPU_TILE_SIZE;
   if (tile == ppu_chr_ram_dirty_last[page])
      return;
   // The flag needs no setting here, since a page with a range already raised it. Tile 63 has no
   // successor in its page, so a range cannot run into the next one.
   if (tile == ppu_chr_ram_dirty_last[page] + 1) {
      ppu_chr_ram_dirty_last[page] = tile;
      return;
   }
   // The old range must be decoded before it is overwritten, or its tiles would keep stale rows.
   // After stores to tiles 5, 6 and 7, one to tile 5 decodes 5-7 and starts again at 5-5.
   ppu_decode_pending_range(page);
   ppu_chr_ram_dirty_first[page] = tile;
   ppu_chr_ram_dirty_last[page] = tile;
   ppu_chr_ram_dirty = 1;
}

// ---------------------------------------------------------------- pattern slots

// Address bits 10-12 pick one of the eight slots; higher bits are ignored.
static int ppu_pattern_slot(int address)
{
   return (address >> 10) & (PPU_PATTERN_SLOT_COUNT - 1);
}

// The 1 KB character-ROM page a 1 KB bank number resolves to.
static unsigned ppu_chr_rom_page(int bank)
{
   unsigned b = (unsigned)bank;
   // The low three bits pick the page within an 8 KB bank and the rest goes through the map. With
   // a mask of 1, bank 19 (page 3 of 8 KB bank 2) uses map entry 0; if that holds 0, the result is
   // page 3.
   return (b % 8) + 8u * global_rom.chr_bank_map[(b / 8) & 0xFF & global_rom.chr_bank_mask];
}

void ppu_set_chr_rom_page_parts(int address, int bank, int parts)
{
   int slot = ppu_pattern_slot(address);
   unsigned page = ppu_chr_rom_page(bank);
   if (parts & PPU_CHR_PART_PORT) {
      ppu_pattern_read[slot] = global_rom.chr_data + page * PPU_PAGE_SIZE;
      ppu_pattern_write[slot] = ppu_discard_page;
      // The offset of 8 keeps ROM pages apart from RAM pages 0-7, which is how ppu_store_chr_ram
      // knows to ignore a store.
      ppu_pattern_page[slot] = (int)page + PPU_PATTERN_PAGE_ROM;
   }
   if (parts & PPU_CHR_PART_BACKGROUND) {
      ppu_background_rows[slot] = global_rom.chr_decoded + page * PPU_DECODED_PAGE_SIZE;
      ppu_background_opacity[slot] = global_rom.chr_opacity + page * PPU_OPACITY_PAGE_SIZE;
   }
   if (parts & PPU_CHR_PART_SPRITES) {
      ppu_sprite_rows[slot] = global_rom.chr_decoded + page * PPU_DECODED_PAGE_SIZE;
      ppu_sprite_opacity[slot] = global_rom.chr_opacity + page * PPU_OPACITY_PAGE_SIZE;
   }
}

void ppu_set_chr_rom_page(int address, int bank)
{
   ppu_set_chr_rom_page_parts(address, bank,
                              PPU_CHR_PART_PORT | PPU_CHR_PART_BACKGROUND | PPU_CHR_PART_SPRITES);
}

// Switches all parts of the slot together, so background, sprites and the data port show the same
// RAM page. Page numbers wrap at 8.
static void ppu_show_chr_ram_page(int slot, int page)
{
   page &= PPU_PATTERN_SLOT_COUNT - 1;
   ppu_pattern_read[slot] = ppu_pattern_ram + page * PPU_PAGE_SIZE;
   ppu_pattern_write[slot] = ppu_pattern_ram + page * PPU_PAGE_SIZE;
   ppu_background_rows[slot] = ppu_pattern_ram_decoded + page * PPU_DECODED_PAGE_SIZE;
   ppu_sprite_rows[slot] = ppu_pattern_ram_decoded + page * PPU_DECODED_PAGE_SIZE;
   ppu_background_opacity[slot] = ppu_pattern_ram_opacity + page * PPU_OPACITY_PAGE_SIZE;
   ppu_sprite_opacity[slot] = ppu_pattern_ram_opacity + page * PPU_OPACITY_PAGE_SIZE;
   ppu_pattern_page[slot] = page;
}

void ppu_set_chr_ram(void)
{
   for (int slot = 0; slot < PPU_PATTERN_SLOT_COUNT; slot++)
      ppu_show_chr_ram_page(slot, slot);
}

void ppu_set_chr_ram_page(int address, int page)
{
   ppu_show_chr_ram_page(ppu_pattern_slot(address), page);
}

// ---------------------------------------------------------------- name tables

static uint8_t *ppu_name_table_page(int page)
{
   return ppu_name_table_ram + (page & 3) * PPU_PAGE_SIZE;
}

// The arguments are the RAM pages for slots 0-3, that is $2000, $2400, $2800 and $2C00.
static void ppu_point_name_tables(int a, int b, int c, int d)
{
   const int pages[4] = {a, b, c, d};
   for (int slot = 0; slot < PPU_NAME_TABLE_SLOT_COUNT; slot++) {
      ppu_name_table_read[slot] = ppu_name_table_page(pages[slot]);
      ppu_name_table_write[slot] = ppu_name_table_page(pages[slot]);
   }
}

// Uses the page chosen last and leaves the recorded mirroring code alone.
void ppu_set_name_tables_one_screen(void)
{
   for (int slot = 0; slot < PPU_NAME_TABLE_SLOT_COUNT; slot++) {
      ppu_name_table_read[slot] = ppu_one_screen_page;
      ppu_name_table_write[slot] = ppu_one_screen_page;
   }
}

void ppu_set_mirroring(int code)
{
   ppu_mirroring = code;
   switch (code) {
   case PPU_MIRRORING_HORIZONTAL:
      ppu_point_name_tables(0, 0, 1, 1);
      break;
   case PPU_MIRRORING_VERTICAL:
      ppu_point_name_tables(0, 1, 0, 1);
      break;
   case PPU_MIRRORING_FOUR_SCREEN:
      ppu_point_name_tables(0, 1, 2, 3);
      break;
   case PPU_MIRRORING_ONE_SCREEN:
      ppu_set_name_tables_one_screen();
      break;
   case PPU_MIRRORING_ONE_SCREEN_A:
   case PPU_MIRRORING_ONE_SCREEN_B:
   case PPU_MIRRORING_ONE_SCREEN_C:
   case PPU_MIRRORING_ONE_SCREEN_D:
      // Code 5, for example, selects page 1. The choice outlasts other modes, so a later code 3
      // returns to it.
      ppu_one_screen_page = ppu_name_table_page(code - PPU_MIRRORING_ONE_SCREEN_A);
      ppu_set_name_tables_one_screen();
      break;
   default:
      // An unknown code is recorded but leaves the slots as they were.
      break;
   }
}

int ppu_get_mirroring(void)
{
   return ppu_mirroring;
}

// One-screen and four-screen layouts are left unchanged.
void ppu_toggle_mirroring(void)
{
   if (ppu_mirroring == PPU_MIRRORING_HORIZONTAL)
      ppu_set_mirroring(PPU_MIRRORING_VERTICAL);
   else if (ppu_mirroring == PPU_MIRRORING_VERTICAL)
      ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
}

// Copies the pointers, not the memory behind them. The slots are saved as well as the code because
// single slots can be set apart from any mirroring mode.
ppu_name_table_setup ppu_get_name_table_setup(void)
{
   ppu_name_table_setup setup;
   for (int slot = 0; slot < PPU_NAME_TABLE_SLOT_COUNT; slot++) {
      setup.read[slot] = ppu_name_table_read[slot];
      setup.write[slot] = ppu_name_table_write[slot];
   }
   setup.one_screen_page = ppu_one_screen_page;
   setup.mirroring = ppu_mirroring;
   return setup;
}

// Writes the slots directly; going through ppu_set_mirroring would lose slots that were set one by
// one.
void ppu_set_name_table_setup(const ppu_name_table_setup &setup)
{
   for (int slot = 0; slot < PPU_NAME_TABLE_SLOT_COUNT; slot++) {
      ppu_name_table_read[slot] = setup.read[slot];
      ppu_name_table_write[slot] = setup.write[slot];
   }
   ppu_one_screen_page = setup.one_screen_page;
   ppu_mirroring = setup.mirroring;
}

// The slot keeps the pointer itself, so the memory must hold 1 KB and outlive its use. The next
// mirroring change that sets the slots replaces it.
void ppu_set_name_table(int slot, uint8_t *memory)
{
   slot &= PPU_NAME_TABLE_SLOT_COUNT - 1;
   ppu_name_table_read[slot] = memory;
   ppu_name_table_write[slot] = memory;
}

void ppu_set_name_table_page(int slot, int page)
{
   ppu_set_name_table(slot, ppu_name_table_page(page));
}

void ppu_set_name_table_read_only(int slot, const uint8_t *memory)
{
   slot &= PPU_NAME_TABLE_SLOT_COUNT - 1;
   ppu_name_table_read[slot] = memory;
   // Stores land in the discard page, which keeps the write pointer valid while the source stays
   // unchanged.
   ppu_name_table_write[slot] = ppu_discard_page;
}

// Points at the raw character bytes, not the decoded rows, as name-table entries are read as plain
// bytes.
void ppu_set_name_table_chr_rom(int slot, int bank)
{
   ppu_set_name_table_read_only(slot, global_rom.chr_data + ppu_chr_rom_page(bank) * PPU_PAGE_SIZE);
}
