// Input configuration: devices, button mapping and joystick calibration.
#include "gui/input_config.h"

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/quit.h"
#include "gui/dialog_host.h"
#include "gui/dialogs.h"
#include "gui/gui.h"

// Runs the input dialog and answers its controls. The callbacks share the chosen player and that
// player's device: the player radio sets both, and until it has, the other controls only show an
// alert and change nothing. Mapping and calibration wait inside the callback, in loops that make
// idle passes and give up when the program is asked to end. Keyboard, alert and calibration calls
// go through the dialog host, progress messages to the GUI's message functions.
static const char GUI_SOURCE[] = "gui";

int gui_input_player = -1;
int gui_input_device = INPUT_DEVICE_NONE;

static const gui_dialog_host &host(void) { return gui_dialog_host_in_use(); }

static DIALOG *gui_input_copy(void)
{
   if (!gui_input_dialog)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   return gui_input_dialog;
}

// Takes the caller's line so that the log points at the callback that got the null object, not at
// this helper.
static void gui_input_require(const DIALOG *object, int line)
{
   if (!object)
      log_assertion_failed(line, GUI_SOURCE);
}

static void gui_input_refuse(const char *message)
{
   host().alert("- Error -", "", message, "&OK", nullptr, 'o', 0);
}

static bool gui_input_player_chosen(void)
{
   if (gui_input_player >= 0)
      return true;
   gui_input_refuse("Please select a player to modify first.");
   return false;
}

// Allegro's readkey puts the scancode above the low eight bits, which hold the ASCII code, so the
// shift leaves the scancode alone.
static bool gui_input_is_escape(int key) { return (key >> 8) == KEY_ESC; }

// Waits for a key, one idle pass at a time, and reads it; false when the
// program is asked to end meanwhile.
static bool gui_input_wait_key(int *key)
{
   // A key that already waits is taken even if an end was requested, since quitting is tested only
   // while there is none. On false, *key stays unset.
   while (!host().keypressed()) {
      if (quit_requested())
         return false;
      host().present();
   }
   *key = host().readkey();
   return true;
}

// ---------------------------------------------------------------- players and devices

int gui_input_configure(void)
{
   host().run_dialog(gui_input_copy());
   return D_O_K;
}

int gui_input_select_player(DIALOG *radio)
{
   gui_input_require(radio, __LINE__);
   DIALOG *dialog = gui_input_copy();
   // The radio's 1 to 4 becomes 0 to 3: the third radio has d2 3 and selects player 2.
   gui_input_player = radio->d2 - 1;
   gui_input_device = input_get_player_device(gui_input_player);
   // If no radio carries the player's device, all five are cleared, so no mark of the previous
   // player remains.
   for (int i = GUI_INPUT_KEY_SET_1; i <= GUI_INPUT_MOUSE; i++) {
      if (dialog[i].d2 == gui_input_device)
         dialog[i].flags |= D_SELECTED;
      else
         dialog[i].flags &= ~D_SELECTED;
   }
   for (int i = GUI_INPUT_KEY_SET_1; i <= GUI_INPUT_MOUSE; i++)
      host().redraw(&dialog[i]);
   return D_O_K;
}

int gui_input_select_device(DIALOG *radio)
{
   gui_input_require(radio, __LINE__);
   if (!gui_input_player_chosen())
      return D_O_K;
   gui_input_device = radio->d2;
   input_set_player_device(gui_input_player, gui_input_device);
   return D_O_K;
}

// ---------------------------------------------------------------- mapping

static void gui_input_map_key(int device, int button)
{
   gui_message("Press any key.");
   // Drops keys typed earlier, which would otherwise be taken at once as the mapping.
   host().clear_keybuf();
   int key;
   if (!gui_input_wait_key(&key))
      return;
   // Every key counts, ESC too.
   const int scancode = key >> 8;
   input_set_mapping(device, button, scancode);
   gui_message("Button mapped to scancode %d.", scancode);
}

// Waits for the first pressed button of the joystick; ESC gives up. A
// joystick without buttons (or none at all) waits for ESC.
static void gui_input_map_joystick(int device, int button)
{
   const int number = device - INPUT_DEVICE_JOYSTICK_1 + 1;
   const JOYSTICK_INFO &stick = joy[number - 1];
   gui_message("Press any button on joystick #%d.", number);
   host().clear_keybuf();
   while (!quit_requested()) {
      // Allegro refreshes joy only when polled; without this the buttons read below would not
      // change.
      host().poll_joystick();
      // Clamped to the size of Allegro's button array, so the loop cannot index beyond it.
      const int buttons = stick.num_buttons < MAX_JOYSTICK_BUTTONS ? stick.num_buttons : MAX_JOYSTICK_BUTTONS;
      // If several buttons are down, the lowest number wins.
      for (int i = 0; i < buttons; i++) {
         if (stick.button[i].b) {
            input_set_mapping(device, button, i);
            gui_message("Button mapped to joystick #%d button %d.", number, i);
            return;
         }
      }
      // Any other key is read and dropped, so a later ESC does not wait behind it.
      if (host().keypressed() && gui_input_is_escape(host().readkey())) {
         gui_error("Button mapping canceled.");
         return;
      }
      host().present();
   }
}

int gui_input_map_button(DIALOG *button)
{
   gui_input_require(button, __LINE__);
   if (!gui_input_player_chosen())
      return D_O_K;
   const int b = button->d2;
   // Relies on the four directions standing together in the button numbering, from UP to RIGHT.
   const bool direction = b >= INPUT_BUTTON_UP && b <= INPUT_BUTTON_RIGHT;
   switch (gui_input_device) {
   case INPUT_DEVICE_KEY_SET_1:
   case INPUT_DEVICE_KEY_SET_2:
      gui_input_map_key(gui_input_device, b);
      break;
   case INPUT_DEVICE_JOYSTICK_1:
   case INPUT_DEVICE_JOYSTICK_2:
      if (direction)
         gui_input_refuse("Unable to set direction buttons for joystick devices.");
      else
         gui_input_map_joystick(gui_input_device, b);
      break;
   case INPUT_DEVICE_MOUSE:
      gui_input_refuse("Unable to set buttons for mouse at this time.");
      break;
   default:
      // A player without a device (player 3 and 4 by default) has no
      // buttons to map until one is chosen.
      gui_input_refuse("Please select a device for this player first.");
      break;
   }
   return D_O_K;
}

// ---------------------------------------------------------------- calibration

int gui_input_calibrate(DIALOG *button)
{
   gui_input_require(button, __LINE__);
   if (!gui_input_player_chosen())
      return D_O_K;
   if (gui_input_device != INPUT_DEVICE_JOYSTICK_1 && gui_input_device != INPUT_DEVICE_JOYSTICK_2) {
      gui_input_refuse("The selected device does not require calibration.");
      return D_O_K;
   }
   // Saving the calibration of a joystick that is not there would store a
   // joystick type that turns off detection in every later run.
   const int stick = gui_input_device - INPUT_DEVICE_JOYSTICK_1;
   if (stick >= num_joysticks) {
      gui_input_refuse("The selected joystick is not connected.");
      return D_O_K;
   }

   // Each turn handles one step that Allegro asks for; the flag stays set while steps remain. A
   // joystick that needs no calibration skips the loop and goes straight to the alert and the
   // saving.
   while (joy[stick].flags & JOYFLAG_CALIBRATE) {
      const char *step = host().calibrate_joystick_name(stick);
      gui_message("%s, and press any key.\n", step ? step : "");
      int key;
      if (!gui_input_wait_key(&key))
         return D_O_K;
      // Tested before the step is measured, so ESC skips it and nothing is saved.
      if (gui_input_is_escape(key)) {
         gui_error("Joystick calibration cancelled.");
         return D_O_K;
      }
      if (host().calibrate_joystick(stick) != 0) {
         gui_input_refuse("An unknown error occured while attempting to calibrate the device.");
         return D_O_K;
      }
   }
   host().alert("- Calibration Complete - ", "", "The selected device has been calibrated.", "&Save", nullptr,
                's', 0);
   // Null selects Allegro's current configuration; the data must be there before the file is
   // written.
   host().save_joystick_data(nullptr);
   config_write_file();
   return D_O_K;
}
