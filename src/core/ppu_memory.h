// The PPU's own memories and the slot tables every pattern and name-table
// access goes through.
//
// Pattern memory ($0000-$1FFF) is eight 1 KB slots. Each slot says where
// data-port reads come from, where data-port writes go, and which decoded
// rows the renderer draws background and sprite tiles from (they may differ:
// a board can give the two different banks). A slot shows either a page of
// the 8 KB pattern RAM or a 1 KB page of the cartridge's character ROM.
//
// Name tables ($2000-$2FFF, mirrored at $3000-$3EFF) are four 1 KB slots
// selected by address bits 10 and 11, each with a read and a write pointer.
//
// Decoded rows: every 16-byte tile becomes 8 rows of 8 bytes (row r of tile t
// at byte 64t + 8r), one byte per pixel from the left: 0 for colour 0, else
// 0xFC + colour (0xFD, 0xFE, 0xFF). Each row also has an opacity byte, the OR
// of its two plane bytes (bit 7 is the leftmost pixel, 0 = fully clear). A
// 1 KB page p of pattern data has its rows at 4096p and its opacity bytes at
// 512p of its cache. Within a slot, a pattern address a (mod 1024) has its
// row index at a / 2 + fine y: rows at 8 x index, opacity at index.
#pragma once

#include <cstdint>

struct rom;

enum {
   PPU_MIRRORING_HORIZONTAL = 0,
   PPU_MIRRORING_VERTICAL = 1,
   PPU_MIRRORING_FOUR_SCREEN = 2,
   PPU_MIRRORING_ONE_SCREEN = 3,
   PPU_MIRRORING_ONE_SCREEN_A = 4,
   PPU_MIRRORING_ONE_SCREEN_B = 5,
   PPU_MIRRORING_ONE_SCREEN_C = 6,
   PPU_MIRRORING_ONE_SCREEN_D = 7
};

enum {
   PPU_PATTERN_SLOT_COUNT = 8,
   PPU_NAME_TABLE_SLOT_COUNT = 4,
   PPU_PAGE_SIZE = 1024,
   PPU_PATTERN_RAM_SIZE = 8192,
   PPU_NAME_TABLE_RAM_SIZE = 4096,
   PPU_TILE_SIZE = 16,
   PPU_TILES_PER_PAGE = 64,
   PPU_DECODED_TILE_SIZE = 64,   // 8 rows of 8 pixel bytes
   PPU_DECODED_PAGE_SIZE = 4096, // decoded bytes per 1 KB page
   PPU_OPACITY_PAGE_SIZE = 512,  // opacity bytes per 1 KB page
   PPU_CHR_BANK_SIZE = 8192,
   PPU_CHR_DECODED_BANK_SIZE = 32768,
   PPU_CHR_OPACITY_BANK_SIZE = 4096,
   // Page values of ROM slots start here (8 + the 1 KB ROM page number).
   PPU_PATTERN_PAGE_ROM = 8,
   // A pattern-RAM page with no pending re-decode range.
   PPU_CHR_RAM_CLEAN = -2
};

// Parts of a slot that ppu_set_chr_rom_page_parts changes.
enum {
   PPU_CHR_PART_PORT = 1,       // data-port reads, discarded writes, page value
   PPU_CHR_PART_BACKGROUND = 2, // background rows and opacity
   PPU_CHR_PART_SPRITES = 4     // sprite rows and opacity
};

// Memories.
extern uint8_t ppu_pattern_ram[PPU_PATTERN_RAM_SIZE];
extern uint8_t ppu_pattern_ram_decoded[PPU_PATTERN_RAM_SIZE * 4];
extern uint8_t ppu_pattern_ram_opacity[PPU_PATTERN_RAM_SIZE / 2];
extern uint8_t ppu_discard_page[PPU_PAGE_SIZE];
extern uint8_t ppu_name_table_ram[PPU_NAME_TABLE_RAM_SIZE];

// Decode tables, built by ppu_build_decode_tables.
extern uint8_t ppu_plane_0_table[16][4];
extern uint8_t ppu_plane_1_table[16][4];
extern uint8_t ppu_attribute_masks[4];

// Pattern slots.
extern const uint8_t *ppu_pattern_read[PPU_PATTERN_SLOT_COUNT];
extern const uint8_t *ppu_background_rows[PPU_PATTERN_SLOT_COUNT];
extern const uint8_t *ppu_background_opacity[PPU_PATTERN_SLOT_COUNT];
extern const uint8_t *ppu_sprite_rows[PPU_PATTERN_SLOT_COUNT];
extern const uint8_t *ppu_sprite_opacity[PPU_PATTERN_SLOT_COUNT];
extern uint8_t *ppu_pattern_write[PPU_PATTERN_SLOT_COUNT];
extern int ppu_pattern_page[PPU_PATTERN_SLOT_COUNT];

// Pending re-decode range per pattern-RAM page (tiles 0-63 of the page).
extern int ppu_chr_ram_dirty_first[PPU_PATTERN_SLOT_COUNT];
extern int ppu_chr_ram_dirty_last[PPU_PATTERN_SLOT_COUNT];
extern int ppu_chr_ram_dirty;

// Name-table slots.
extern const uint8_t *ppu_name_table_read[PPU_NAME_TABLE_SLOT_COUNT];
extern uint8_t *ppu_name_table_write[PPU_NAME_TABLE_SLOT_COUNT];
extern uint8_t *ppu_one_screen_page;
extern int ppu_mirroring;

// Character ROM buffers of a cartridge record: the bank mask and map are
// built from chr_bank_count, then chr_data (filled with 0xFF), chr_decoded and
// chr_opacity are allocated, all three or none. Returns chr_data or null.
uint8_t *ppu_alloc_chr_rom(rom *record);
void ppu_free_chr_rom(rom *record);

// Decoding.
void ppu_build_decode_tables(void);
// Decodes count tiles of 16 bytes from source into rows (64 bytes per tile)
// and opacity (8 bytes per tile).
void ppu_decode_tiles(const uint8_t *source, uint8_t *rows, uint8_t *opacity, int count);
// All 512 pattern-RAM tiles; every page clean and the flag cleared.
void ppu_decode_chr_ram_all(void);
// All character-ROM tiles of global_rom into its caches.
void ppu_decode_chr_rom_all(void);
// Decodes every pending pattern-RAM range (called at the start of each drawn
// line with background or sprites on).
void ppu_flush_chr_ram(void);
// A data-port store at a pattern address below $2000.
void ppu_store_chr_ram(int address, int value);

// Bank services. A bank is a 1 KB character bank number, resolved through the
// cartridge's 8 KB bank map.
void ppu_set_chr_rom_page(int address, int bank);
void ppu_set_chr_rom_page_parts(int address, int bank, int parts);
void ppu_set_chr_ram(void);
void ppu_set_chr_ram_page(int address, int page);

// Name-table services.
void ppu_set_mirroring(int code);
int ppu_get_mirroring(void);
void ppu_toggle_mirroring(void);
void ppu_set_name_table(int slot, uint8_t *memory);
void ppu_set_name_table_page(int slot, int page);
void ppu_set_name_table_read_only(int slot, const uint8_t *memory);
void ppu_set_name_table_chr_rom(int slot, int bank);
void ppu_set_name_tables_one_screen(void);

// The name-table slots and the mirroring as they stand. Loading an image
// sets the mirroring from its header at once; when the image is then
// refused, the running cartridge gets its own back.
struct ppu_name_table_setup {
   const uint8_t *read[PPU_NAME_TABLE_SLOT_COUNT];
   uint8_t *write[PPU_NAME_TABLE_SLOT_COUNT];
   uint8_t *one_screen_page;
   int mirroring;
};
ppu_name_table_setup ppu_get_name_table_setup(void);
void ppu_set_name_table_setup(const ppu_name_table_setup &setup);
