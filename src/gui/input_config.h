// Options > Input > Configure...: the "Input" dialog, in which a player is
// given a device (a key set, a joystick or the mouse), the buttons of a key
// set or joystick are mapped by pressing them, and a joystick is
// calibrated. The assignments and mappings go to the controllers at once;
// Allegro writes a calibration into the configuration when it completes.
#pragma once

#include <allegro.h>

// The player chosen in the dialog (0 to 3, -1 before any choice) and its
// device as last read or assigned (0 to 5); both keep their values between
// openings.
extern int gui_input_player;
extern int gui_input_device;

// Objects of the "Input" dialog. The player radios carry the player's
// number (1 to 4), the device radios the device's and the mapping buttons
// the controller button's, each in its d2.
enum {
   GUI_INPUT_PLAYER_1 = 3, // to GUI_INPUT_PLAYER_1 + 3
   GUI_INPUT_PLAYERS = 4,
   GUI_INPUT_KEY_SET_1 = 8,
   GUI_INPUT_KEY_SET_2 = 9,
   GUI_INPUT_JOYSTICK_1 = 10,
   GUI_INPUT_JOYSTICK_2 = 11,
   GUI_INPUT_MOUSE = 12,
   GUI_INPUT_UP = 14,
   GUI_INPUT_DOWN = 15,
   GUI_INPUT_LEFT = 16,
   GUI_INPUT_RIGHT = 17,
   GUI_INPUT_START = 18,
   GUI_INPUT_SELECT = 19,
   GUI_INPUT_A = 20,
   GUI_INPUT_B = 21,
   GUI_INPUT_CALIBRATE = 22
};

// Options > Input > Configure...
int gui_input_configure(void);

// The dialog's callbacks: a player radio, a device radio, a mapping button
// and the calibration button.
int gui_input_select_player(DIALOG *radio);
int gui_input_select_device(DIALOG *radio);
int gui_input_map_button(DIALOG *button);
int gui_input_calibrate(DIALOG *button);
