// The dialog templates and the table of their working copies.
#include "gui/dialogs.h"

#include "gui/menus.h"
#include "gui/objects.h"

DIALOG *gui_main_dialog = nullptr;
DIALOG *gui_record_replay_dialog = nullptr;
DIALOG *gui_save_state_dialog = nullptr;
DIALOG *gui_add_cheat_dialog = nullptr;
DIALOG *gui_cheat_manager_dialog = nullptr;
DIALOG *gui_input_dialog = nullptr;
DIALOG *gui_netplay_dialog = nullptr;
DIALOG *gui_lobby_dialog = nullptr;
DIALOG *gui_shortcuts_dialog = nullptr;
DIALOG *gui_about_dialog = nullptr;

char gui_title_text[gui_edit_buffer_size(GUI_TITLE_LIMIT)];

// Allegro's objects take their texts as void *; nothing writes to them.
static void *gui_text(const char *text) { return const_cast<char *>(text); }

// The menu bar; in the template its dp is the variable that holds the bar.
static const DIALOG gui_main_template[] = {
   {d_menu_proc, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, &gui_menu_bar, nullptr, nullptr},
   {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// Asks for the title of a machine state or replay before it is written.
#define GUI_TITLE_DIALOG(title)                                                                         \
   {                                                                                                    \
      {gui_frame_proc, 0, 0, 156, 84, 0, 0, 0, 0, 0, 0, nullptr, gui_text(title), nullptr},             \
      {gui_close_proc, 136, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},         \
      {gui_label_proc, 9, 36, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, gui_text("&Title:"), nullptr},           \
      {d_shadow_box_proc, 48, 32, 96, 16, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},                 \
      {d_edit_proc, 50, 36, 92, 12, 0, 0, 't', 0, GUI_TITLE_LIMIT, 0, gui_title_text, nullptr, nullptr}, \
      {d_button_proc, 112, 56, 32, 16, 0, 0, 'o', D_EXIT, 0, 0, gui_text("&OK"), nullptr, nullptr},     \
      GUI_DIALOG_END,                                                                                   \
   }

static const DIALOG gui_record_replay_template[] = GUI_TITLE_DIALOG("Record Replay");
static const DIALOG gui_save_state_template[] = GUI_TITLE_DIALOG("Save State");

const gui_dialog_entry gui_dialogs[GUI_DIALOG_COUNT] = {
   {gui_main_template, &gui_main_dialog},
   {gui_record_replay_template, &gui_record_replay_dialog},
   {gui_save_state_template, &gui_save_state_dialog},
   {nullptr, &gui_add_cheat_dialog},
   {nullptr, &gui_cheat_manager_dialog},
   {nullptr, &gui_input_dialog},
   {nullptr, &gui_netplay_dialog},
   {nullptr, &gui_lobby_dialog},
   {nullptr, &gui_shortcuts_dialog},
   {nullptr, &gui_about_dialog},
};
