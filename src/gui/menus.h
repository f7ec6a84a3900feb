// The menus of the menu interface: their working copies, made from constant
// templates, and the operations that copy a template and set an item's
// check mark or enabled state.
#pragma once

#include <allegro.h>
#include <vector>

// The working copies, from gui_create_menus to gui_destroy_menus. The menu
// bar holds Main, Machine, Audio, Video, Options, NetPlay and Help.
extern MENU *gui_menu_bar;

extern MENU *gui_main_menu;
extern MENU *gui_open_recent_menu;  // items 0 to 9: the recent entries
extern MENU *gui_replay_menu;
extern MENU *gui_replay_select_menu; // items 0 to 9: the replay slots
extern MENU *gui_replay_record_menu;
extern MENU *gui_replay_play_menu;

extern MENU *gui_machine_menu;
extern MENU *gui_save_state_menu;
extern MENU *gui_state_select_menu; // items 0 to 9: the state slots
extern MENU *gui_autosave_menu;
extern MENU *gui_region_menu;

extern MENU *gui_audio_menu;
extern MENU *gui_audio_subsystem_menu;
extern MENU *gui_audio_mixing_menu;
extern MENU *gui_audio_frequency_menu;
extern MENU *gui_audio_mixing_channels_menu;
extern MENU *gui_audio_quality_menu;
extern MENU *gui_audio_anti_alias_menu;
extern MENU *gui_audio_effects_menu;
extern MENU *gui_audio_filters_menu;
extern MENU *gui_audio_channels_menu;
extern MENU *gui_audio_advanced_menu;
extern MENU *gui_audio_record_menu;

extern MENU *gui_video_menu;
extern MENU *gui_video_driver_menu;
extern MENU *gui_video_driver_dos_menu;
extern MENU *gui_video_driver_windows_menu;
extern MENU *gui_video_driver_linux_menu;
extern MENU *gui_video_driver_unix_menu;
extern MENU *gui_video_resolution_menu;
extern MENU *gui_video_proportionate_menu;
extern MENU *gui_video_extended_menu;
extern MENU *gui_video_colors_menu;
extern MENU *gui_video_blitter_menu;
extern MENU *gui_video_filters_menu;
extern MENU *gui_video_layers_menu;
extern MENU *gui_video_palette_menu;
extern MENU *gui_video_advanced_menu;

extern MENU *gui_options_menu;
extern MENU *gui_options_input_menu;
extern MENU *gui_options_cpu_usage_menu;
extern MENU *gui_options_theme_menu;

extern MENU *gui_netplay_menu;
extern MENU *gui_help_menu;

enum { GUI_MENU_COUNT = 45 };

// Which flag the search operations change.
enum { GUI_MENU_FLAG_CHECKED = 0, GUI_MENU_FLAG_ENABLED = 1 };

// A working copy of a menu template whose submenu items hold the addresses of
// the variables of their submenus' copies (made earlier); null when it
// cannot be allocated. Allegro runs each command item of the copy through
// one step that gives the command the machine (the menu's pass rests, see
// core/quit.h); the item's own command is menu_item_command's.
MENU *create_menu(const MENU *menu_template);
// The command an item runs (null for none), in a copy or a template.
int (*menu_item_command(const MENU *m))(void);

// Finds the first command item of `proc` in the tree (submenu items are
// searched, never compared) and sets its check mark (which 0) or enabled
// state (which 1) from `value`; true when found.
bool menu_set_flag_by_proc(MENU *menu, int (*proc)(void), int which, int value);
// The same for the submenu item whose submenu is `child`.
bool menu_set_flag_by_child(MENU *menu, MENU *child, int which, int value);

// A command item and its callback, as taken out of a menu tree.
struct menu_command {
   MENU *item;
   int (*proc)(void);
};
// Takes the callback out of every item of the tree (submenus included), so
// that no item runs anything, until menu_put_back_commands gives them back.
std::vector<menu_command> menu_take_commands(MENU *menu);
void menu_put_back_commands(const std::vector<menu_command> &taken);

// Every menu, submenus first, and their release.
void gui_create_menus(void);
void gui_destroy_menus(void);
