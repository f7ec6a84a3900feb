// The dialog templates and the table of their working copies.
#include "gui/dialogs.h"

#include "core/input.h"
#include "gui/cheats.h"
#include "gui/input_config.h"
#include "gui/menus.h"
#include "gui/net.h"
#include "gui/objects.h"

// Lays out the GUI's dialogs as constant arrays of Allegro DIALOG objects and pairs each array
// with a global pointer to the copy that is actually run. The pointers start out null and the
// table at the end is the link: going through it, code can copy a template and store the copy's
// address in the matching pointer. Objects reach the rest of the GUI through their void * fields,
// which hold captions, text buffers, callbacks and list getters. Callers recognise objects by
// their position in the array, so inserting or reordering rows changes the indexes they must use.
DIALOG *gui_main_dialog = nullptr;
// Null until a working copy is stored here. This dialog and the save-state one come from the same
// macro, so the same indexes serve both: the title edit is object 4 and OK is object 5.
DIALOG *gui_record_replay_dialog = nullptr;
DIALOG *gui_save_state_dialog = nullptr;
// Object 4 edits the patch's title and object 7 its code. X (object 1) and OK (object 8) both
// carry D_EXIT, so the index of the closing object is what separates giving up from adding.
DIALOG *gui_add_cheat_dialog = nullptr;
// The list takes its rows from a getter in dp and has its selection callback in dp3, while the
// buttons and the check box have their callbacks in dp2. Add, Remove and Enabled lack D_EXIT; the
// two objects that have it are X (object 1) and Save (object 6).
DIALOG *gui_cheat_manager_dialog = nullptr;
DIALOG *gui_input_dialog = nullptr;
// One copy serves both the server and the client command, so what one of them changes in it, such
// as the disabled host edit, is still there for the other unless it is set again. The template
// gives the three edits (objects 4, 7 and 11) a d1 of 0, and d_edit_proc takes no typed character
// at that limit, so the real limits must be in place before the dialog runs.
DIALOG *gui_netplay_dialog = nullptr;
DIALOG *gui_lobby_dialog = nullptr;
// The labels are plain text with no tie to the key handling, so a change to a hot key has to be
// made here by hand as well.
DIALOG *gui_shortcuts_dialog = nullptr;
DIALOG *gui_about_dialog = nullptr;

// Edited by both title dialogs, so a title typed in one is still there when the other opens unless
// the buffer is filled anew first. GUI_TITLE_LIMIT sets both this size and the edit object's d1;
// keep the two derived from the same constant, or typing could run past the array.
char gui_title_text[gui_edit_buffer_size(GUI_TITLE_LIMIT)];

// Allegro's objects take their texts as void *; nothing writes to them.
static void *gui_text(const char *text) { return const_cast<char *>(text); }

// Callbacks and list getters travel in the objects' void * fields.
template <typename function> static void *gui_call(function *callback) { return (void *)callback; }

// The menu bar; in the template its dp is the variable that holds the bar.
static const DIALOG gui_main_template[] = {
   {d_menu_proc, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, &gui_menu_bar, nullptr, nullptr},
   {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// Asks for the title of a machine state or replay before it is written.
#define GUI_TITLE_DIALOG(title)                                                                                  \
   {                                                                                                             \
      {gui_frame_proc, 0, 0, 156, 84, 0, 0, 0, 0, 0, 0, nullptr, gui_text(title), nullptr},                      \
      {gui_close_proc, 136, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},                  \
      {gui_label_proc, 9, 36, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, gui_text("&Title:"), nullptr},                    \
      {d_shadow_box_proc, 48, 32, 96, 16, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},                          \
      {gui_title_edit_proc, 50, 36, 92, 12, 0, 0, 't', 0, GUI_TITLE_LIMIT, 0, gui_title_text, nullptr, nullptr}, \
      {d_button_proc, 112, 56, 32, 16, 0, 0, 'o', D_EXIT, 0, 0, gui_text("&OK"), nullptr, nullptr},              \
      GUI_DIALOG_END,                                                                                            \
   }

// The edit lies inside its shadow box: the box spans x 48 to 144, and the edit starts at 50 and is
// 92 wide, ending at 142, which leaves 2 pixels on either side. Move or resize the two together.
static const DIALOG gui_record_replay_template[] = GUI_TITLE_DIALOG("Record Replay");
// A separate array although only the caption differs, because each template has its own row in the
// table and its own working copy.
static const DIALOG gui_save_state_template[] = GUI_TITLE_DIALOG("Save State");

// A themed label: its text at x, y, underlining the letter after '&'.
#define GUI_LABEL(x, y, key, text) \
   {gui_label_proc, x, y, 0, 0, 0, 0, key, 0, 0, 0, nullptr, gui_text(text), nullptr}

// The title and code of a new cheat patch.
static const DIALOG gui_add_cheat_template[] = {
   {gui_frame_proc, 0, 0, 156, 100, 0, 0, 0, 0, 0, 0, nullptr, gui_text("Add Cheat"), nullptr},
   {gui_close_proc, 136, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   GUI_LABEL(9, 36, 't', "&Title:"),
   {d_shadow_box_proc, 48, 32, 96, 16, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {d_edit_proc, 50, 36, 92, 12, 0, 0, 0, 0, GUI_CHEAT_TITLE_LIMIT, 0, gui_cheat_title_text, nullptr, nullptr},
   GUI_LABEL(14, 56, 'c', "&Code:"),
   {d_shadow_box_proc, 48, 52, 61, 16, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {d_edit_proc, 50, 56, 57, 12, 0, 0, 0, 0, GUI_CHEAT_CODE_LIMIT, 0, gui_cheat_code_text, nullptr, nullptr},
   {d_button_proc, 112, 76, 32, 16, 0, 0, 'o', D_EXIT, 0, 0, gui_text("&OK"), nullptr, nullptr},
   GUI_DIALOG_END,
};

// The cheat patches of the loaded cartridge.
static const DIALOG gui_cheat_manager_template[] = {
   {gui_frame_proc, 0, 0, 226, 160, 0, 0, 0, 0, 0, 0, nullptr, gui_text("Cheat Manager"), nullptr},
   {gui_close_proc, 206, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   {gui_themed_list_proc, 9, 29, 207, 98, 0, 0, 0, 0, 0, 0, gui_call(gui_cheat_list), nullptr,
    gui_call(gui_cheat_select)},
   {gui_themed_button_proc, 8, 136, 32, 16, 0, 0, 'a', 0, 0, 0, gui_text("&Add"), gui_call(gui_cheat_add), nullptr},
   {gui_themed_button_proc, 48, 136, 53, 16, 0, 0, 'r', 0, 0, 0, gui_text("&Remove"), gui_call(gui_cheat_remove),
    nullptr},
   {gui_check_proc, 121, 140, 64, 8, 0, 0, 'e', 0, 0, 0, gui_text("&Enabled"), gui_call(gui_cheat_toggle), nullptr},
   {d_button_proc, 185, 136, 32, 16, 0, 0, 's', D_EXIT, 0, 0, gui_text("&Save"), nullptr, nullptr},
   GUI_DIALOG_END,
};

// Players, their devices, button mapping and joystick calibration. Radio
// group 1 holds the players, group 2 the devices; d2 is the player's,
// device's or controller button's number.
#define GUI_PLAYER_RADIO(x, key, text, player)                                                            \
   {gui_radio_proc, x, 28, 24, 6, 0, 0, key, 0, 1, player, gui_text(text), gui_call(gui_input_select_player), \
    nullptr}
// The 2 is d1, the radio group: it keeps the devices apart from the players in group 1, so that
// choosing Mouse leaves the chosen player marked. The macro takes y and w, unlike the one for
// players, because the devices stand in two columns: the left one ends at 52 + 64 = 116, just
// short of the right one at 118.
#define GUI_DEVICE_RADIO(x, y, w, key, text, device)                                                        \
   {gui_radio_proc, x, y, w, 6, 0, 0, key, 0, 2, device, gui_text(text), gui_call(gui_input_select_device), \
    nullptr}
// All eight buttons share one callback, so d2 is what tells Up from Start. With a height of 12 and
// rows 15 apart there are 3 pixels between buttons, and the last row ends at 131 + 12 = 143,
// inside the frame's 151.
#define GUI_MAP_BUTTON(x, y, w, key, text, button)                                                              \
   {gui_themed_button_proc, x, y, w, 12, 0, 0, key, 0, 0, button, gui_text(text), gui_call(gui_input_map_button), \
    nullptr}

// Each macro line makes exactly one object, so indexes can be counted by lines: the players are
// objects 3 to 6 (player 3 is 2 + 3 = 5), the devices 8 to 12 and the mapping buttons 14 to 21. No
// radio has D_SELECTED here, so the current player and device must be marked in the copy before it
// is shown. X is the one object with D_EXIT; there is no Cancel to take choices back.
static const DIALOG gui_input_template[] = {
   {gui_frame_proc, 0, 0, 194, 151, 0, 0, 0, 0, 0, 0, nullptr, gui_text("Input"), nullptr},
   {gui_close_proc, 174, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   GUI_LABEL(9, 28, 0, "Player:"),
   GUI_PLAYER_RADIO(52, '1', "&1", 1),
   GUI_PLAYER_RADIO(76, '2', "&2", 2),
   GUI_PLAYER_RADIO(100, '3', "&3", 3),
   GUI_PLAYER_RADIO(124, '4', "&4", 4),
   GUI_LABEL(9, 41, 0, "Device:"),
   GUI_DEVICE_RADIO(52, 41, 64, 'k', "&Key Set 1", INPUT_DEVICE_KEY_SET_1),
   GUI_DEVICE_RADIO(52, 51, 64, 'e', "K&ey Set 2", INPUT_DEVICE_KEY_SET_2),
   GUI_DEVICE_RADIO(118, 41, 68, 'p', "Stick/&Pad 1", INPUT_DEVICE_JOYSTICK_1),
   GUI_DEVICE_RADIO(118, 51, 68, 't', "S&tick/Pad 2", INPUT_DEVICE_JOYSTICK_2),
   GUI_DEVICE_RADIO(52, 61, 64, 'm', "&Mouse", INPUT_DEVICE_MOUSE),
   GUI_LABEL(9, 74, 0, "Set Buttons:"),
   GUI_MAP_BUTTON(18, 86, 40, 'u', "&Up", INPUT_BUTTON_UP),
   GUI_MAP_BUTTON(18, 101, 40, 'd', "&Down", INPUT_BUTTON_DOWN),
   GUI_MAP_BUTTON(18, 116, 40, 'l', "&Left", INPUT_BUTTON_LEFT),
   GUI_MAP_BUTTON(18, 131, 40, 'r', "&Right", INPUT_BUTTON_RIGHT),
   GUI_MAP_BUTTON(66, 86, 48, 's', "&Start", INPUT_BUTTON_START),
   GUI_MAP_BUTTON(66, 101, 48, 'c', "Sele&ct", INPUT_BUTTON_SELECT),
   GUI_MAP_BUTTON(66, 116, 32, 'a', "&A", INPUT_BUTTON_A),
   GUI_MAP_BUTTON(66, 131, 32, 'b', "&B", INPUT_BUTTON_B),
   {gui_themed_button_proc, 122, 91, 64, 16, 0, 0, 'c', 0, 0, 0, gui_text("&Calibrate"),
    gui_call(gui_input_calibrate), nullptr},
   GUI_DIALOG_END,
};

// NetPlay > Start as Server... and Start as Client...: the commands give the
// edits their buffers and limits, and disable the host for a server.
static const DIALOG gui_netplay_template[] = {
   {gui_frame_proc, 0, 0, 153, 108, 0, 0, 0, 0, 0, 0, nullptr, gui_text("NetPlay"), nullptr},
   {gui_close_proc, 133, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   GUI_LABEL(9, 31, 'h', "&Host:"),
   {d_shadow_box_proc, 40, 27, 104, 14, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {d_edit_proc, 42, 31, 100, 12, 0, 0, 0, 0, 0, 0, gui_netplay_host_text, nullptr, nullptr},
   GUI_LABEL(9, 49, 'p', "&Port:"),
   {d_shadow_box_proc, 40, 45, 40, 14, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {d_edit_proc, 42, 49, 36, 12, 0, 0, 0, 0, 0, 0, gui_netplay_port_text, nullptr, nullptr},
   GUI_LABEL(84, 49, 0, "TCP"),
   GUI_LABEL(9, 69, 'n', "&Nick:"),
   {d_shadow_box_proc, 40, 65, 88, 14, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {d_edit_proc, 42, 69, 84, 12, 0, 0, 0, 0, 0, 0, gui_netplay_nick_text, nullptr, nullptr},
   {d_button_proc, 61, 86, 32, 16, 0, 0, 'o', D_EXIT, 0, 0, gui_text("&OK"), nullptr, nullptr},
   {d_button_proc, 97, 86, 48, 16, 0, 0, 'c', D_EXIT, 0, 0, gui_text("&Cancel"), nullptr, nullptr},
   GUI_DIALOG_END,
};

// The lobby of an open session; it cannot be dragged (its frame is disabled)
// and is always centred.
#define GUI_LOBBY_PLAYER(y, key, text) \
   {gui_check_proc, 235, y, 60, 8, 0, 0, key, 0, 0, 0, gui_text(text), nullptr, nullptr}

// Load... (object 11) has neither D_EXIT nor a callback: d_button_proc then just toggles
// D_SELECTED, so the code that runs the lobby has to learn of a press from that flag. The player
// boxes, objects 5 to 8, have no callback either. OK is object 12 and Cancel 13. The chat edit
// accepts NET_TEXT_LIMIT characters, so its buffer needs room for that many and the terminator.
static const DIALOG gui_lobby_template[] = {
   {gui_frame_proc, 0, 0, 320, 240, 0, 0, 0, D_DISABLED, 0, 0, nullptr, gui_text("Lobby"), nullptr},
   {gui_close_proc, 300, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   {gui_textbox_proc, 10, 27, 207, 168, 0, 0, 0, 0, 0, 0, gui_lobby_messages_text, nullptr, nullptr},
   {gui_textbox_proc, 223, 27, 89, 89, 0, 0, 0, 0, 0, 0, gui_lobby_players_text, nullptr, nullptr},
   GUI_LABEL(227, 124, 0, "Inputs:"),
   GUI_LOBBY_PLAYER(133, '1', "Player &1 "),
   GUI_LOBBY_PLAYER(142, '2', "Player &2 "),
   GUI_LOBBY_PLAYER(151, '3', "Player &3 "),
   GUI_LOBBY_PLAYER(160, '4', "Player &4 "),
   {d_shadow_box_proc, 10, 200, 302, 14, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
   {gui_chat_edit_proc, 12, 204, 298, 12, 0, 0, 0, 0, NET_TEXT_LIMIT, 0, gui_lobby_chat_text, nullptr,
    nullptr},
   {d_button_proc, 131, 219, 64, 16, 0, 0, 'l', 0, 0, 0, gui_text("&Load..."), nullptr, nullptr},
   {d_button_proc, 203, 219, 52, 16, 0, 0, 'o', D_EXIT, 0, 0, gui_text("&OK"), nullptr, nullptr},
   {d_button_proc, 259, 219, 52, 16, 0, 0, 'c', D_EXIT, 0, 0, gui_text("&Cancel"), nullptr, nullptr},
   GUI_DIALOG_END,
};

// Help > Shortcuts...: the keys that work while the game runs.
static const DIALOG gui_shortcuts_template[] = {
   {gui_frame_proc, 0, 0, 279, 165, 0, 0, 0, 0, 0, 0, nullptr, gui_text("Shortcuts"), nullptr},
   {gui_close_proc, 259, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   GUI_LABEL(9, 29, 0, "F1  - Save Snapshot"),
   GUI_LABEL(9, 41, 0, "F2  - Toggle Status"),
   GUI_LABEL(9, 53, 0, "F3  - Quick Save State"),
   GUI_LABEL(9, 65, 0, "F4  - Quick Load State"),
   GUI_LABEL(9, 77, 0, "F5  - Save State"),
   GUI_LABEL(9, 89, 0, "F6  - Restore State"),
   GUI_LABEL(9, 105, 0, "F7  - Toggle Sprites"),
   GUI_LABEL(9, 117, 0, "F8  - Toggle Background"),
   GUI_LABEL(9, 133, 0, "0-9 - Select State Slot"),
   GUI_LABEL(9, 149, 0, "ESC - Enter/Exit GUI"),
   GUI_LABEL(143, 29, 0, "~   - Fast Forward Mode"),
   GUI_LABEL(143, 41, 0, "F9  - Toggle Slow Mode"),
   GUI_LABEL(143, 57, 0, "F10 - Decrease Brightness"),
   GUI_LABEL(143, 69, 0, "F11 - Increase Brightness"),
   GUI_LABEL(143, 85, 0, "F12 - Record Start/Stop"),
   GUI_LABEL(143, 99, 0, "BACKSPACE - Message"),
   GUI_LABEL(143, 149, 0, "No other keys reserved."),
   GUI_DIALOG_END,
};

// Help > About...: the credits.
static const DIALOG gui_about_template[] = {
   {gui_frame_proc, 0, 0, 240, 201, 0, 0, 0, 0, 0, 0, nullptr, gui_text("About"), nullptr},
   {gui_close_proc, 220, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, gui_text("X"), nullptr, nullptr},
   GUI_LABEL(9, 29, 0, "Developers:"),
   GUI_LABEL(17, 41, 0, "Machine core"),
   GUI_LABEL(17, 53, 0, "Cartridge boards"),
   GUI_LABEL(17, 65, 0, "Video and sound"),
   GUI_LABEL(17, 77, 0, "Menu interface"),
   GUI_LABEL(9, 93, 0, "Contributors:"),
   GUI_LABEL(17, 105, 0, "Test cartridges"),
   GUI_LABEL(17, 117, 0, "Palettes"),
   GUI_LABEL(17, 129, 0, "Themes"),
   GUI_LABEL(17, 141, 0, "Documentation"),
   GUI_LABEL(9, 157, 0, "Remnants:"),
   GUI_LABEL(17, 169, 0, "Earlier versions"),
   GUI_LABEL(27, 185, 0, "Thank you all!"),
   GUI_LABEL(129, 29, 0, "Special thanks to:"),
   GUI_LABEL(137, 41, 0, "Allegro authors"),
   GUI_LABEL(137, 53, 0, "zlib authors"),
   GUI_LABEL(137, 65, 0, "minizip authors"),
   GUI_LABEL(137, 77, 0, "cc65 authors"),
   GUI_LABEL(137, 89, 0, "GoogleTest authors"),
   GUI_LABEL(137, 101, 0, "NESdev wiki"),
   GUI_LABEL(137, 113, 0, "Test ROM authors"),
   GUI_LABEL(137, 125, 0, "Bug reporters"),
   GUI_LABEL(137, 137, 0, "Testers"),
   GUI_LABEL(137, 149, 0, "Our users"),
   GUI_LABEL(137, 165, 0, "... and many more!"),
   GUI_DIALOG_END,
};

// The second member is the address of the pointer variable, so that storing a copy through it
// reaches everyone who uses the global. Rows give no object count; a template's end shows only in
// its closing row, and an array without one would be read past its end. The main template's dp is
// the address of gui_menu_bar, whereas d_menu_proc expects the menu itself, so its copy needs the
// variable's value put there. A new dialog needs a pointer, a template, a row and a higher
// GUI_DIALOG_COUNT: surplus rows do not compile, but missing ones leave null entries.
const gui_dialog_entry gui_dialogs[GUI_DIALOG_COUNT] = {
   {gui_main_template, &gui_main_dialog},
   {gui_record_replay_template, &gui_record_replay_dialog},
   {gui_save_state_template, &gui_save_state_dialog},
   {gui_add_cheat_template, &gui_add_cheat_dialog},
   {gui_cheat_manager_template, &gui_cheat_manager_dialog},
   {gui_input_template, &gui_input_dialog},
   {gui_netplay_template, &gui_netplay_dialog},
   {gui_lobby_template, &gui_lobby_dialog},
   {gui_shortcuts_template, &gui_shortcuts_dialog},
   {gui_about_template, &gui_about_dialog},
};
