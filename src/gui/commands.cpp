// Commands of the Main and Machine menus, the slots and the hot keys.
#include "gui/commands.h"

#include "core/machine.h"
#include "core/save.h"
#include "gui/menus.h"

int gui_state_slot = 0;
int gui_replay_slot = 0;

char gui_state_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_state_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_replay_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_replay_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];

// ---------------------------------------------------------------- slot titles

static void gui_refresh_titles(void (*read_title)(int, char *, int), char (*titles)[GUI_TEXT_SIZE],
                               char (*labels)[GUI_TEXT_SIZE], MENU *menu)
{
   for (int n = 0; n < GUI_SLOT_COUNT; n++) {
      if (rom_is_loaded)
         read_title(n, titles[n], GUI_TEXT_SIZE);
      else
         ustrzcpy(titles[n], GUI_TEXT_SIZE, "Empty");
      gui_format_label(labels[n], n, titles[n]);
      if (menu)
         menu[n].text = labels[n];
   }
}

void gui_refresh_state_titles(void)
{
   gui_refresh_titles(save_get_state_title, gui_state_titles, gui_state_labels, gui_state_select_menu);
}

void gui_refresh_replay_titles(void)
{
   gui_refresh_titles(save_get_replay_title, gui_replay_titles, gui_replay_labels, gui_replay_select_menu);
}

// ---------------------------------------------------------------- built

int gui_resume(void) { return D_CLOSE; }

int gui_request_exit(void)
{
   gui_exit_requested = 1;
   return D_CLOSE;
}

// ---------------------------------------------------------------- not yet available
// The hot keys and the cartridge, state, replay and snapshot commands are
// not built yet: each does nothing and leaves the menu interface open.

void gui_handle_key(int) {}
void gui_stop_replay(void) {}
int gui_open_rom(const char *) { return D_O_K; }

int gui_open_file(void) { return D_O_K; }
int gui_open_recent_0(void) { return D_O_K; }
int gui_open_recent_1(void) { return D_O_K; }
int gui_open_recent_2(void) { return D_O_K; }
int gui_open_recent_3(void) { return D_O_K; }
int gui_open_recent_4(void) { return D_O_K; }
int gui_open_recent_5(void) { return D_O_K; }
int gui_open_recent_6(void) { return D_O_K; }
int gui_open_recent_7(void) { return D_O_K; }
int gui_open_recent_8(void) { return D_O_K; }
int gui_open_recent_9(void) { return D_O_K; }
int gui_toggle_lock_recent(void) { return D_O_K; }
int gui_clear_recent(void) { return D_O_K; }
int gui_close_rom(void) { return D_O_K; }
int gui_replay_select_0(void) { return D_O_K; }
int gui_replay_select_1(void) { return D_O_K; }
int gui_replay_select_2(void) { return D_O_K; }
int gui_replay_select_3(void) { return D_O_K; }
int gui_replay_select_4(void) { return D_O_K; }
int gui_replay_select_5(void) { return D_O_K; }
int gui_replay_select_6(void) { return D_O_K; }
int gui_replay_select_7(void) { return D_O_K; }
int gui_replay_select_8(void) { return D_O_K; }
int gui_replay_select_9(void) { return D_O_K; }
int gui_replay_record_start(void) { return D_O_K; }
int gui_replay_record_stop(void) { return D_O_K; }
int gui_replay_play_start(void) { return D_O_K; }
int gui_replay_play_stop(void) { return D_O_K; }
int gui_save_snapshot(void) { return D_O_K; }

int gui_soft_reset(void) { return D_O_K; }
int gui_hard_reset(void) { return D_O_K; }
int gui_quick_save(void) { return D_O_K; }
int gui_quick_load(void) { return D_O_K; }
int gui_save_state(void) { return D_O_K; }
int gui_restore_state(void) { return D_O_K; }
int gui_state_select_0(void) { return D_O_K; }
int gui_state_select_1(void) { return D_O_K; }
int gui_state_select_2(void) { return D_O_K; }
int gui_state_select_3(void) { return D_O_K; }
int gui_state_select_4(void) { return D_O_K; }
int gui_state_select_5(void) { return D_O_K; }
int gui_state_select_6(void) { return D_O_K; }
int gui_state_select_7(void) { return D_O_K; }
int gui_state_select_8(void) { return D_O_K; }
int gui_state_select_9(void) { return D_O_K; }
