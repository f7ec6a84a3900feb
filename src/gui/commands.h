// Commands of the Main and Machine menus (cartridges, resets, machine
// states, replays, snapshots, the recent list), the state and replay slots
// with their titles, and the hot keys that work while the game runs.
#pragma once

#include "gui/gui.h"

enum { GUI_SLOT_COUNT = 10 };

// The machine-state and replay slots in use (0 to 9; not stored).
extern int gui_state_slot;
extern int gui_replay_slot;

// Each slot's title as the loaded cartridge's files give it ("Empty" for a
// slot without a file), and the labels "&%d: %s" that are the texts of the
// items of Machine > Save State > Select and Main > Replay > Select.
extern char gui_state_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
extern char gui_state_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
extern char gui_replay_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
extern char gui_replay_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];

// Reread the slot titles of the loaded cartridge into the lists and menus
// (every slot reads "Empty" while no cartridge is loaded).
void gui_refresh_state_titles(void);
void gui_refresh_replay_titles(void);

// A hot key: one Allegro readkey value, from the input poll.
void gui_handle_key(int key);
// The input poll's stop when the replay data runs out.
void gui_stop_replay(void);
// Loads the image at `path` and runs it: D_CLOSE, or D_O_K when it cannot
// be loaded or no board of the table runs it (the running cartridge then
// goes on).
int gui_open_rom(const char *path);

// ---------------------------------------------------------------- Main
int gui_resume(void);
int gui_open_file(void);
int gui_open_recent_0(void);
int gui_open_recent_1(void);
int gui_open_recent_2(void);
int gui_open_recent_3(void);
int gui_open_recent_4(void);
int gui_open_recent_5(void);
int gui_open_recent_6(void);
int gui_open_recent_7(void);
int gui_open_recent_8(void);
int gui_open_recent_9(void);
int gui_toggle_lock_recent(void);
int gui_clear_recent(void);
int gui_close_rom(void);
int gui_replay_select_0(void);
int gui_replay_select_1(void);
int gui_replay_select_2(void);
int gui_replay_select_3(void);
int gui_replay_select_4(void);
int gui_replay_select_5(void);
int gui_replay_select_6(void);
int gui_replay_select_7(void);
int gui_replay_select_8(void);
int gui_replay_select_9(void);
int gui_replay_record_start(void);
int gui_replay_record_stop(void);
int gui_replay_play_start(void);
int gui_replay_play_stop(void);
int gui_save_snapshot(void);
int gui_request_exit(void);

// ---------------------------------------------------------------- Machine
int gui_soft_reset(void);
int gui_hard_reset(void);
int gui_quick_save(void);
int gui_quick_load(void);
int gui_save_state(void);
int gui_restore_state(void);
int gui_state_select_0(void);
int gui_state_select_1(void);
int gui_state_select_2(void);
int gui_state_select_3(void);
int gui_state_select_4(void);
int gui_state_select_5(void);
int gui_state_select_6(void);
int gui_state_select_7(void);
int gui_state_select_8(void);
int gui_state_select_9(void);
