// Per-cartridge files: machine states, replays, the patch list and battery RAM.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
   SAVE_QUICK_SLOT = -1,
   SAVE_TITLE_SIZE = 16,
   SAVE_VERSION = 0x0100,
   SAVE_SRAM_SIZE = 8192
};

// The per-cartridge file of the given extension ("qv3", "sav", ...) in the
// "save_path" folder; false when the name does not fit in `size` bytes.
bool save_file_name(const char *extension, char *buffer, size_t size);

bool save_write_state(int slot, const char *title);
bool save_read_state(int slot);
void save_get_state_title(int slot, char *buffer, int size);
void save_get_replay_title(int slot, char *buffer, int size);
void save_fix_title(char *buffer, int size);

bool save_open_replay(int slot, const char *mode, const char *title);
void save_close_replay(void);
bool save_get_replay_data(uint8_t *data);
void save_put_replay_data(uint8_t data);

// Allegro's configuration parser never returns from some bytes that no
// UTF-8 text holds (0xF8-0xFF); a settings file holding them is rewritten
// with '?' in their place. False when it cannot be read or rewritten.
bool save_repair_config_file(const char *path);

int save_read_patches(void);
int save_write_patches(void);
int save_read_sram(void);
int save_write_sram(void);
