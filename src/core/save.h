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

// Writes `size` bytes to a temporary file of its own beside `path` (created
// under a name no file has, with the mode of the file it replaces or that of
// any new file) and, once they are all on the disk, renames it over `path`
// and syncs the folder, so the old file stays whole when anything fails.
// Every file of the program is written this way. Returns 0, or the system's
// error number.
int save_replace_file(const char *path, const void *data, size_t size);

// Removes the temporary file of a write that is under way, for a process
// that ends before it is finished. Async-signal-safe: it only unlinks the
// path the writer noted.
void save_remove_unfinished(void);

// Why a file that is there is no regular one (a folder, a device, a FIFO,
// whose reader waits for a writer that may never come), as text for the
// user: such a file is never opened. Null for a regular file, and when there
// is none.
const char *save_not_regular(const char *name);

// Every file of the kinds above that cannot be written is reported with its
// path and the system's reason, as one line of text handed to the report
// hook (standard error until one is set), and counted.
void save_set_report_hook(void (*hook)(const char *text));
int save_failure_count(void);
// For the files written elsewhere (snapshots): `what` names the kind of
// file, `error` is the system's error number (0: not written whole).
void save_report_failure(const char *what, const char *path, int error);

int save_read_patches(void);
int save_write_patches(void);
int save_read_sram(void);
int save_write_sram(void);
