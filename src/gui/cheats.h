// The cheat manager and its Game Genie codes.
//
// The "Cheat Manager" dialog lists the cheat patches of the loaded cartridge
// (the processor's patch table) and adds, removes, enables and disables
// them; its Save button writes the cartridge's patch list. A patch is typed
// as a raw code ("8000:EA", "8000?A9:EA") or as a Game Genie code of six or
// eight letters.
#pragma once

#include <allegro.h>

#include "core/cpu.h"
#include "gui/gui.h"

// Objects of the "Cheat Manager" dialog.
enum {
   GUI_CHEAT_LIST = 2,
   GUI_CHEAT_ADD = 3,
   GUI_CHEAT_REMOVE = 4,
   GUI_CHEAT_ENABLED = 5,
   GUI_CHEAT_SAVE = 6
};

// Objects of the "Add Cheat" dialog, and the limits of its two edit fields
// in characters.
enum {
   GUI_ADD_CHEAT_TITLE = 4,
   GUI_ADD_CHEAT_CODE = 7,
   GUI_ADD_CHEAT_OK = 8,
   GUI_CHEAT_TITLE_LIMIT = 15,
   GUI_CHEAT_CODE_LIMIT = 10
};

// The edit buffers of the "Add Cheat" dialog, cleared each time Add runs.
extern char gui_cheat_title_text[gui_edit_buffer_size(GUI_CHEAT_TITLE_LIMIT)];
extern char gui_cheat_code_text[gui_edit_buffer_size(GUI_CHEAT_CODE_LIMIT)];

// One list line per patch, made each time the list asks for it.
extern char gui_cheat_list_text[CPU_MAX_PATCHES][GUI_TEXT_SIZE];

// Machine > Cheat Manager...: runs the dialog; its Save button writes the
// patch list.
int gui_cheat_manager(void);

// The dialog's list getter and callbacks.
char *gui_cheat_list(int index, int *count);
int gui_cheat_select(DIALOG *list);
int gui_cheat_add(DIALOG *button);
int gui_cheat_remove(DIALOG *button);
int gui_cheat_toggle(DIALOG *check);

// Decodes a code as typed into the address, value and match value of
// `patch` (its other fields are left alone); false, with `patch` unchanged,
// for a code that is neither a Game Genie code nor a raw code. Codes that
// take their match value from the byte at the address read it through the
// memory map now.
bool gui_cheat_decode(const char *code, cpu_patch *patch);
