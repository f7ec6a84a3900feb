// The dialog templates and their working copies.
//
// A template is a constant DIALOG array: object 0 a gui_frame_proc whose dp2
// is the dialog's title (its key under [dialogs]), object 1 a gui_close_proc
// "X" at the frame's top right, and last the terminator GUI_DIALOG_END.
// Sizes and positions are in template units, scaled to the font when the
// copies are made. A new dialog gets its template, an entry in the table in
// dialogs.cpp (in its place) and a copy pointer here.
#pragma once

#include <allegro.h>

#include "gui/gui.h"

// The terminator of every template but the main dialog's.
enum { GUI_DIALOG_END_MARK = 240 };
#define GUI_DIALOG_END {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, GUI_DIALOG_END_MARK, 0, nullptr, nullptr, nullptr}

// The working copies, made by gui_init in this order and freed by gui_exit;
// null for a dialog whose template is not built yet.
extern DIALOG *gui_main_dialog; // the menu bar
extern DIALOG *gui_record_replay_dialog;
extern DIALOG *gui_save_state_dialog;
extern DIALOG *gui_add_cheat_dialog;
extern DIALOG *gui_cheat_manager_dialog;
extern DIALOG *gui_input_dialog;
extern DIALOG *gui_netplay_dialog;
extern DIALOG *gui_lobby_dialog;
extern DIALOG *gui_shortcuts_dialog;
extern DIALOG *gui_about_dialog;

struct gui_dialog_entry {
   const DIALOG *dialog_template; // null: not built yet
   DIALOG **copy;
};

enum { GUI_DIALOG_COUNT = 10 };
extern const gui_dialog_entry gui_dialogs[GUI_DIALOG_COUNT];

// The two title dialogs ("Record Replay" and "Save State") share one layout:
// the title edit's index, its limit in characters and its buffer.
enum {
   GUI_TITLE_DIALOG_EDIT = 4,
   GUI_TITLE_DIALOG_OK = 5,
   GUI_TITLE_LIMIT = 15
};
extern char gui_title_text[gui_edit_buffer_size(GUI_TITLE_LIMIT)];
