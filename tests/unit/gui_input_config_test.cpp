// The input dialog: players and devices, mapping keys and joystick buttons
// with its messages and refusals, and joystick calibration. The user is
// scripted; joysticks are Allegro's arrays and count set by hand.
#include <cstring>

#include "core/input.h"
#include "core/quit.h"
#include "gui/dialogs.h"
#include "gui/input_config.h"
#include "gui/objects.h"
#include "gui_dialog_script.h"
#include "gui_support.h"

namespace {

// Drives the input dialog's callbacks directly, without running a dialog loop, and checks what
// they leave behind: device assignments, key and button maps, alerts, logged messages and saved
// calibrations. The dialog template, the input maps and Allegro's joystick array are globals, so
// the fixture resets them around each of its tests. A test usually chooses a player, then a
// device, queues what the user will do in the script, and presses a button object. Order matters,
// because the callbacks refuse to act until a player is selected. The last test uses no fixture
// and checks the dialog template itself.
const char CHOOSE_PLAYER[] = "Please select a player to modify first.";

// The helpers act on the global gui_input_dialog, so a tick left by one step is still there for
// the next one within a test.
class InputDialog : public testing::Test {
 protected:
   // Runs after the members below are constructed, so the configuration folder, the screen, the
   // session and the scripted host are already in place when the settings are loaded.
   void SetUp() override
   {
      input_load_settings();
      gui_input_player = -1;
      gui_input_device = INPUT_DEVICE_NONE;
      // The loop stops before the calibrate button. It clears ticks on the radios and the mapping
      // buttons, which would otherwise carry over from an earlier test in the same process.
      for (int i = 0; i < GUI_INPUT_CALIBRATE; i++)
         gui_input_dialog[i].flags &= ~D_SELECTED;
      // The real joystick state is set aside and zeroed, so tests start with no stick, no pressed
      // button and no calibration flag, whatever is plugged into the machine.
      saved_count = num_joysticks;
      std::memcpy(saved_joy, joy, sizeof saved_joy);
      std::memset(joy, 0, sizeof saved_joy);
      num_joysticks = 0;
      // messages() picks out only "GUI: " lines, which the log carries while the GUI is active;
      // without this the prompt checks would find nothing.
      gui_active = 1;
   }
   // Runs before the members are destroyed, so the settings are reloaded while the test's own
   // configuration folder still stands.
   void TearDown() override
   {
      gui_active = 0;
      num_joysticks = saved_count;
      std::memcpy(joy, saved_joy, sizeof saved_joy);
      input_load_settings();
      gui_input_player = -1;
      gui_input_device = INPUT_DEVICE_NONE;
   }

   DIALOG *object(int index) { return &gui_input_dialog[index]; }
   bool ticked(int index) { return (gui_input_dialog[index].flags & D_SELECTED) != 0; }

   // A click on a radio: Allegro ticks it, then its callback runs.
   int click_radio(int index)
   {
      DIALOG *d = object(index);
      // Radios are grouped by d1: players are group 1 and devices group 2. Clicking player 2
      // therefore clears only the player radios, and any change to the device ticks must come from
      // the callback. The walk ends at the first entry with a null proc.
      for (DIALOG *o = gui_input_dialog; o->proc; o++)
         if (o->proc == gui_radio_proc && o->d1 == d->d1)
            o->flags &= ~D_SELECTED;
      d->flags |= D_SELECTED;
      // dp2 holds the callback, and its return value is handed back so that tests can compare it
      // with D_O_K.
      return ((gui_object_callback)d->dp2)(d);
   }
   // Calls the button's callback without touching its flags. Any waiting happens inside the
   // callback and is served by the script.
   int press(int index) { return ((gui_object_callback)object(index)->dp2)(object(index)); }

   // Player `player` (1 to 4) with device radio `device` chosen.
   void choose(int player, int device_radio)
   {
      // The player must come first, since a device click without a player is refused. Player 3
      // becomes GUI_INPUT_PLAYER_1 + 2, and the callback then stores the zero-based index 2 in
      // gui_input_player.
      click_radio(GUI_INPUT_PLAYER_1 + player - 1);
      click_radio(device_radio);
   }

   // Looks only at the latest alert, so a test that expects the same message several times clears
   // the alerts in between; otherwise an earlier alert could satisfy the check.
   void expect_refusal(const char *message)
   {
      ASSERT_FALSE(script.alerts.empty());
      const GuiScriptedAlert &a = script.alerts.back();
      EXPECT_EQ(a.line1, "- Error -");
      // An empty string and a null pointer are told apart: the script records null as "(none)",
      // which is what the absent second button gives below.
      EXPECT_EQ(a.line2, "");
      EXPECT_EQ(a.line3, message);
      EXPECT_EQ(a.button1, "&OK");
      EXPECT_EQ(a.button2, "(none)");
      EXPECT_EQ(a.key1, 'o');
   }

   // Pixels of the theme's error colour in the message box.
   int error_pixels()
   {
      // The scanned band is T + 8 rows high and keeps 16 pixels clear of the left, right and
      // bottom edges. With a text height of 8 on a 480-row screen it covers rows 448 to 463.
      const int color = gui_test_pixel(GUI_COLOR_ERROR), T = text_height(font);
      int n = 0;
      for (int y = screen->h - T - 24; y < screen->h - 16; y++)
         for (int x = 16; x < screen->w - 16; x++)
            n += getpixel(screen, x, y) == color;
      return n;
   }

   // Declaration order is construction order, and destruction runs backwards: the script goes
   // first, closing its log and removing its host, before the session, the screen and the folder
   // go.
   test_config_folder folder{""};
   GuiScreen gui_screen;
   GuiSession session;
   GuiDialogScript script;
   int saved_count = 0;
   JOYSTICK_INFO saved_joy[MAX_JOYSTICKS];
};

// ---------------------------------------------------------------- players and devices

TEST_F(InputDialog, EveryActionBeforeAPlayerAsksForOne)
{
   // Copied before the clicks, so the check at the end compares with the loaded settings rather
   // than with fixed values.
   const int devices[INPUT_PLAYERS] = {input_player_device[0], input_player_device[1], input_player_device[2],
                                       input_player_device[3]};
   EXPECT_EQ(click_radio(GUI_INPUT_MOUSE), D_O_K);
   expect_refusal(CHOOSE_PLAYER);
   EXPECT_TRUE(ticked(GUI_INPUT_MOUSE)) << "the clicked radio stays ticked";
   EXPECT_EQ(press(GUI_INPUT_A), D_O_K);
   expect_refusal(CHOOSE_PLAYER);
   EXPECT_EQ(press(GUI_INPUT_CALIBRATE), D_O_K);
   expect_refusal(CHOOSE_PLAYER);
   // One alert for each of the three actions; none was cleared, so a doubled or missing refusal
   // would show here.
   EXPECT_EQ(script.alerts.size(), 3u);
   EXPECT_TRUE(script.messages().empty()) << "no prompt";
   for (int p = 0; p < INPUT_PLAYERS; p++)
      EXPECT_EQ(input_player_device[p], devices[p]);
   EXPECT_EQ(input_key_set_1[0], KEY_X);
}

TEST_F(InputDialog, ChoosingAPlayerTicksItsDevice)
{
   // A stale tick set by hand, without a callback, to show that choosing a player clears the other
   // device radios as well as ticking the right one.
   object(GUI_INPUT_MOUSE)->flags |= D_SELECTED;
   EXPECT_EQ(click_radio(GUI_INPUT_PLAYER_1), D_O_K);
   EXPECT_EQ(gui_input_player, 0);
   EXPECT_EQ(gui_input_device, INPUT_DEVICE_KEY_SET_1);
   // Relies on the five device radios having consecutive indices, from key set 1 to the mouse.
   for (int i = GUI_INPUT_KEY_SET_1; i <= GUI_INPUT_MOUSE; i++)
      EXPECT_EQ(ticked(i), i == GUI_INPUT_KEY_SET_1) << "radio " << i;
   ASSERT_EQ(script.redrawn.size(), 5u) << "the five device radios are drawn again";
   for (int i = 0; i < 5; i++)
      EXPECT_EQ(script.redrawn[i], object(GUI_INPUT_KEY_SET_1 + i));

   click_radio(GUI_INPUT_PLAYER_1 + 1);
   EXPECT_TRUE(ticked(GUI_INPUT_KEY_SET_2));
   EXPECT_FALSE(ticked(GUI_INPUT_KEY_SET_1));

   // Player 3 has no device: no device radio is ticked.
   click_radio(GUI_INPUT_PLAYER_1 + 2);
   EXPECT_EQ(gui_input_player, 2);
   EXPECT_EQ(gui_input_device, INPUT_DEVICE_NONE);
   for (int i = GUI_INPUT_KEY_SET_1; i <= GUI_INPUT_MOUSE; i++)
      EXPECT_FALSE(ticked(i)) << "radio " << i;
   EXPECT_TRUE(script.alerts.empty());
}

TEST_F(InputDialog, ADeviceRadioAssignsTheDeviceAtOnce)
{
   // No joystick is connected here, yet the assignment is accepted; the connection matters only
   // when calibrating.
   choose(3, GUI_INPUT_JOYSTICK_2);
   EXPECT_EQ(input_player_device[2], INPUT_DEVICE_JOYSTICK_2);
   EXPECT_EQ(gui_input_device, INPUT_DEVICE_JOYSTICK_2);
   choose(1, GUI_INPUT_MOUSE);
   EXPECT_EQ(input_player_device[0], INPUT_DEVICE_MOUSE);
   EXPECT_EQ(input_player_device[2], INPUT_DEVICE_JOYSTICK_2);
   // Player 1 was the last one edited, so the tick must come from player 3's stored device and not
   // from the latest click.
   click_radio(GUI_INPUT_PLAYER_1 + 2);
   EXPECT_TRUE(ticked(GUI_INPUT_JOYSTICK_2)) << "the player shows what it was given";
   EXPECT_TRUE(script.alerts.empty());
}

TEST_F(InputDialog, ConfigureRunsTheDialog)
{
   // The script's default run returns -1 without running anything, so this checks only which
   // dialog is opened and that the caller gets D_O_K.
   EXPECT_EQ(gui_input_configure(), D_O_K);
   ASSERT_EQ(script.dialogs_run.size(), 1u);
   EXPECT_EQ(script.dialogs_run[0], gui_input_dialog);
}

// ---------------------------------------------------------------- keys

TEST_F(InputDialog, AKeySetButtonTakesTheNextKey)
{
   choose(1, GUI_INPUT_KEY_SET_1);
   // The key becomes available after three waiting passes, counted from the last keybuf clear or
   // key read, so the callback has to keep presenting while it waits.
   script.key_delay = 3;
   // The script packs the key as scancode << 8 | character: KEY_Q is 17, so this is 17 * 256 + 113
   // = 4465. The map and the message must hold the 17 alone.
   script.keys = {gui_script_key(KEY_Q, 'q')};
   EXPECT_EQ(press(GUI_INPUT_A), D_O_K);
   EXPECT_EQ(input_key_set_1[INPUT_BUTTON_A], KEY_Q);
   EXPECT_EQ(input_key_set_1[INPUT_BUTTON_B], KEY_Z);
   EXPECT_EQ(script.keybuf_clears, 1) << "keys typed before the prompt do not count";
   EXPECT_GE(script.presents, 3) << "the menu interface idles while it waits";
   EXPECT_EQ(script.messages(), (std::vector<std::string>{"Press any key.", "Button mapped to scancode 17."}));

   // Key set 2, a direction: every key counts, ESC too.
   choose(2, GUI_INPUT_KEY_SET_2);
   // Reading the first key reset the pass count, so the delay of three applies again. ESC,
   // scancode 59, is stored here like any other key, unlike in joystick mapping.
   script.keys = {gui_script_key(KEY_ESC, 27)};
   press(GUI_INPUT_LEFT);
   EXPECT_EQ(input_key_set_2[INPUT_BUTTON_LEFT], KEY_ESC);
   EXPECT_EQ(script.last_message(), "Button mapped to scancode 59.");
   EXPECT_TRUE(script.alerts.empty());
}

// The program asked to end (the window's close button, a signal) ends a
// wait without mapping anything.
TEST_F(InputDialog, AQuitRequestEndsTheWait)
{
   choose(1, GUI_INPUT_KEY_SET_1);
   num_joysticks = 1;
   // The block runs in a child process, so the quit request and the other changes made there do
   // not reach the later tests.
   EXPECT_EXIT(
      {
         quit_request(QUIT_WINDOW);
         press(GUI_INPUT_A);
         click_radio(GUI_INPUT_JOYSTICK_1);
         press(GUI_INPUT_B);
         joy[0].flags = JOYFLAG_CALIBRATE;
         press(GUI_INPUT_CALIBRATE);
         const bool kept = input_key_set_1[INPUT_BUTTON_A] == KEY_X && input_joystick_1_buttons[INPUT_BUTTON_B] == 0;
         std::exit(kept && script.calibrations == 0 && script.presents == 0 ? 3 : 4);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(InputDialog, RefusalsForTheMouseAndTheJoystickDirections)
{
   choose(1, GUI_INPUT_MOUSE);
   press(GUI_INPUT_A);
   expect_refusal("Unable to set buttons for mouse at this time.");

   choose(1, GUI_INPUT_JOYSTICK_1);
   for (int direction : {GUI_INPUT_UP, GUI_INPUT_DOWN, GUI_INPUT_LEFT, GUI_INPUT_RIGHT}) {
      // Cleared for each direction, so every press has to raise its own alert.
      script.alerts.clear();
      press(direction);
      expect_refusal("Unable to set direction buttons for joystick devices.");
   }
   choose(2, GUI_INPUT_JOYSTICK_2);
   script.alerts.clear();
   press(GUI_INPUT_DOWN);
   expect_refusal("Unable to set direction buttons for joystick devices.");
   EXPECT_TRUE(script.messages().empty()) << "no prompt for a refused button";
   // The refusal comes before any waiting, so the joystick is never polled.
   EXPECT_EQ(script.polls, 0);
}

// A player without a device is told to choose one; no programmer's warning,
// no prompt, and every mapping stays as it was, for each button.
TEST_F(InputDialog, APlayerWithoutADeviceIsAskedToChooseOne)
{
   // Player 3 starts without a device, as the assertion below confirms, so the buttons have a
   // player but nothing to map.
   click_radio(GUI_INPUT_PLAYER_1 + 2);
   ASSERT_EQ(gui_input_device, INPUT_DEVICE_NONE);
   int key_set_1[INPUT_PLAYER_BUTTONS], key_set_2[INPUT_PLAYER_BUTTONS];
   std::memcpy(key_set_1, input_key_set_1, sizeof key_set_1);
   std::memcpy(key_set_2, input_key_set_2, sizeof key_set_2);
   // This key is ready at once. A callback that wrongly waited would consume it, which the size
   // check after the loop would catch.
   script.keys = {gui_script_key(KEY_Q, 'q')};
   // Both streams are captured, so a warning is found whichever one it goes to.
   testing::internal::CaptureStdout();
   testing::internal::CaptureStderr();
   // Relies on the mapping buttons having consecutive indices from Up to B.
   for (int button = GUI_INPUT_UP; button <= GUI_INPUT_B; button++) {
      script.alerts.clear();
      EXPECT_EQ(press(button), D_O_K);
      expect_refusal("Please select a device for this player first.");
      EXPECT_EQ(script.alerts.size(), 1u) << "button object " << button;
   }
   const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
   EXPECT_EQ(shown.find("Possible code fault"), std::string::npos) << shown;
   EXPECT_TRUE(script.messages().empty()) << "no prompt";
   EXPECT_EQ(script.keys.size(), 1u) << "no key was waited for";
   EXPECT_EQ(std::memcmp(key_set_1, input_key_set_1, sizeof key_set_1), 0);
   EXPECT_EQ(std::memcmp(key_set_2, input_key_set_2, sizeof key_set_2), 0);

   // With a device chosen the same player maps as usual.
   click_radio(GUI_INPUT_KEY_SET_2);
   // The queued Q is still unread from the refusals above, so this press takes it immediately.
   script.alerts.clear();
   press(GUI_INPUT_A);
   EXPECT_TRUE(script.alerts.empty());
   EXPECT_EQ(input_key_set_2[INPUT_BUTTON_A], KEY_Q);
}

// ---------------------------------------------------------------- joystick buttons

struct JoystickCase {
   // The stick is the zero-based index into joy, while the texts count from 1. The dialog button
   // is an object index in the template; the controller button is an index into the joystick's
   // button map.
   const char *name;
   int device_radio, stick, dialog_button, controller_button;
   const char *prompt, *confirmation;
};

// Each case gets the full InputDialog set-up and tear-down, with its values available through
// GetParam().
class InputJoystick : public InputDialog, public testing::WithParamInterface<JoystickCase> {};

// The first pressed button of the joystick, from index 0 up, is mapped.
TEST_P(InputJoystick, TheFirstPressedButtonIsMapped)
{
   const JoystickCase &c = GetParam();
   num_joysticks = 2;
   joy[c.stick].num_buttons = 6;
   // Polls count from 0, so both buttons go down on the third one. Button 5 is set first but 4
   // must win, which shows that the choice follows the index and not the order of pressing.
   script.on_poll = [&c](int poll) {
      if (poll == 2) {
         joy[c.stick].button[5].b = 1;
         joy[c.stick].button[4].b = 1;
      }
   };
   script.keys = {gui_script_key(KEY_X, 'x')}; // dropped: only ESC gives up
   choose(1, c.device_radio);
   EXPECT_EQ(press(c.dialog_button), D_O_K);
   const int *map = c.stick == 0 ? input_joystick_1_buttons : input_joystick_2_buttons;
   const int *other = c.stick == 0 ? input_joystick_2_buttons : input_joystick_1_buttons;
   EXPECT_EQ(map[c.controller_button], 4);
   // Indexed by controller button. None of these values is 4, so a write to the wrong joystick's
   // map could not go unnoticed.
   const int defaults[INPUT_JOYSTICK_BUTTONS] = {1, 0, 2, 3};
   EXPECT_EQ(other[c.controller_button], defaults[c.controller_button]) << "the other joystick keeps its map";
   // Polls 0 and 1 find nothing and poll 2 finds the buttons; the wait must stop there.
   EXPECT_EQ(script.polls, 3);
   EXPECT_EQ(script.messages(), (std::vector<std::string>{c.prompt, c.confirmation}));
   EXPECT_TRUE(script.alerts.empty());
}

// GoogleTest uses the returned names as test name suffixes, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
   Sticks, InputJoystick,
   testing::Values(JoystickCase{"Stick1A", GUI_INPUT_JOYSTICK_1, 0, GUI_INPUT_A, INPUT_BUTTON_A,
                                "Press any button on joystick #1.", "Button mapped to joystick #1 button 4."},
                   JoystickCase{"Stick1Select", GUI_INPUT_JOYSTICK_1, 0, GUI_INPUT_SELECT, INPUT_BUTTON_SELECT,
                                "Press any button on joystick #1.", "Button mapped to joystick #1 button 4."},
                   JoystickCase{"Stick2B", GUI_INPUT_JOYSTICK_2, 1, GUI_INPUT_B, INPUT_BUTTON_B,
                                "Press any button on joystick #2.", "Button mapped to joystick #2 button 4."},
                   JoystickCase{"Stick2Start", GUI_INPUT_JOYSTICK_2, 1, GUI_INPUT_START, INPUT_BUTTON_START,
                                "Press any button on joystick #2.", "Button mapped to joystick #2 button 4."}),
   [](const testing::TestParamInfo<JoystickCase> &info) { return std::string(info.param.name); });

TEST_F(InputDialog, EscapeCancelsJoystickMappingAndKeepsTheOldButton)
{
   gui_select_theme(GUI_THEME_CLASSIC);
   // With 0 buttons there is nothing to scan, with 4 there are buttons but none is down; ESC must
   // end the wait in both cases.
   for (int buttons : {0, 4}) {
      num_joysticks = 1;
      joy[0].num_buttons = buttons; // none pressed
      script.keys = {gui_script_key(KEY_A, 'a'), gui_script_key(KEY_ESC, 27)};
      choose(1, GUI_INPUT_JOYSTICK_1);
      // Wipes the previous round's message, so the coloured pixels counted below were drawn by
      // this press.
      clear_to_color(screen, 0);
      press(GUI_INPUT_B);
      EXPECT_EQ(input_joystick_1_buttons[INPUT_BUTTON_B], 0) << buttons << " buttons";
      EXPECT_EQ(script.last_message(), "Button mapping canceled.");
      EXPECT_GT(error_pixels(), 20) << "in the theme's error colour";
      // Both keys were read: A was dropped without ending the wait, and ESC then ended it.
      EXPECT_TRUE(script.keys.empty());
   }
}

// ---------------------------------------------------------------- calibration

TEST_F(InputDialog, CalibrationRefusalsWriteNothing)
{
   for (int device_radio : {GUI_INPUT_KEY_SET_1, GUI_INPUT_KEY_SET_2, GUI_INPUT_MOUSE}) {
      choose(1, device_radio);
      press(GUI_INPUT_CALIBRATE);
      expect_refusal("The selected device does not require calibration.");
   }
   // No joystick at all, or only the first: the missing one is refused.
   choose(1, GUI_INPUT_JOYSTICK_1);
   press(GUI_INPUT_CALIBRATE);
   expect_refusal("The selected joystick is not connected.");
   num_joysticks = 1;
   // Stick 2 is marked as needing calibration but the count is 1, so the refusal must come from
   // the count and not from the flag.
   joy[1].flags = JOYFLAG_CALIBRATE;
   choose(1, GUI_INPUT_JOYSTICK_2);
   press(GUI_INPUT_CALIBRATE);
   expect_refusal("The selected joystick is not connected.");
   EXPECT_EQ(script.calibrations, 0);
   EXPECT_EQ(script.joystick_saves, 0);
   // Three devices that need no calibration plus two missing joysticks; no alert was cleared along
   // the way.
   EXPECT_EQ(script.alerts.size(), 5u);
}

TEST_F(InputDialog, MissingJoystickLeavesTheConfigurationWithoutJoystickData)
{
   // Starts from the real Allegro host and replaces only the alert, so a joystick save would
   // really reach the configuration instead of being merely counted by the script.
   gui_dialog_host scripted_alert = gui_allegro_dialog_host;
   // Static because a lambda converts to a plain function pointer only if it captures nothing. It
   // is reset separately, since a static keeps its value if the test is repeated.
   static int refusals;
   refusals = 0;
   scripted_alert.alert = [](const char *, const char *, const char *, const char *, const char *, int, int) {
      refusals++;
      return 1;
   };
   gui_set_dialog_host(&scripted_alert);
   choose(1, GUI_INPUT_JOYSTICK_1);
   press(GUI_INPUT_CALIBRATE);
   EXPECT_EQ(refusals, 1);
   // The default passed is null, so a null result means that the entry does not exist.
   EXPECT_EQ(get_config_string("joystick", "joytype", nullptr), nullptr);
   // Takes the local host out of use before it goes out of scope; the script's own destructor
   // would do so only later.
   gui_set_dialog_host(nullptr);
}

TEST_F(InputDialog, CalibrationStepsThenCompleteAndSave)
{
   num_joysticks = 2;
   joy[1].flags = JOYFLAG_CALIBRATE;
   script.on_calibrate_name = [](int n) { return n == 1 ? "Move the stick to the top left" : "wrong stick"; };
   // The script counts a calibration before calling this, so the count is 2 during the second
   // step. Clearing the flag then tells the callback that nothing is left to calibrate, giving two
   // prompts and two keys read.
   script.on_calibrate = [this](int n) {
      if (script.calibrations == 2)
         joy[n].flags &= ~JOYFLAG_CALIBRATE;
      return 0;
   };
   script.keys = {gui_script_key(KEY_SPACE, ' '), gui_script_key(KEY_ENTER, 13)};
   choose(2, GUI_INPUT_JOYSTICK_2);
   EXPECT_EQ(press(GUI_INPUT_CALIBRATE), D_O_K);
   EXPECT_EQ(script.calibrations, 2);
   EXPECT_EQ(script.messages(), (std::vector<std::string>{"Move the stick to the top left, and press any key.",
                                                          "Move the stick to the top left, and press any key."}));
   ASSERT_EQ(script.alerts.size(), 1u);
   const GuiScriptedAlert &done = script.alerts[0];
   EXPECT_EQ(done.line1, "- Calibration Complete - ");
   EXPECT_EQ(done.line2, "");
   EXPECT_EQ(done.line3, "The selected device has been calibrated.");
   EXPECT_EQ(done.button1, "&Save");
   EXPECT_EQ(done.button2, "(none)");
   EXPECT_EQ(done.key1, 's');
   // The script writes "(none)" for a null file name, so this shows that null was passed.
   EXPECT_EQ(script.saved_joystick_files, (std::vector<std::string>{"(none)"})) << "into the configuration";

   // A joystick that needs no calibration is complete at once.
   script.alerts.clear();
   // Stick 1 has no calibration flag and the key queue is empty, so completion must come without a
   // prompt. The save count of 2 includes the one from stick 2.
   choose(1, GUI_INPUT_JOYSTICK_1);
   press(GUI_INPUT_CALIBRATE);
   ASSERT_EQ(script.alerts.size(), 1u);
   EXPECT_EQ(script.alerts[0].line1, "- Calibration Complete - ");
   EXPECT_EQ(script.joystick_saves, 2);
}

TEST_F(InputDialog, CalibrationCancelledOrFailedSavesNothing)
{
   gui_select_theme(GUI_THEME_CLASSIC);
   num_joysticks = 1;
   joy[0].flags = JOYFLAG_CALIBRATE;
   choose(1, GUI_INPUT_JOYSTICK_1);

   // ESC answers the first prompt, so no calibration step is run.
   script.keys = {gui_script_key(KEY_ESC, 27)};
   clear_to_color(screen, 0);
   press(GUI_INPUT_CALIBRATE);
   EXPECT_EQ(script.last_message(), "Joystick calibration cancelled.");
   EXPECT_GT(error_pixels(), 20);
   EXPECT_EQ(script.calibrations, 0);

   script.keys = {gui_script_key(KEY_SPACE, ' ')};
   // The flag is still set after the cancelled attempt, so this press starts again. The step fails
   // with -1, which must end the loop with an alert and no save.
   script.on_calibrate = [](int) { return -1; };
   press(GUI_INPUT_CALIBRATE);
   expect_refusal("An unknown error occured while attempting to calibrate the device.");
   EXPECT_EQ(script.calibrations, 1);
   EXPECT_EQ(script.joystick_saves, 0);
}

// ---------------------------------------------------------------- broken assumptions and the template

TEST_F(InputDialog, NullObjectsAreAssertions)
{
   // Each call exits its own child process with code 255, so the loop can go on to the next
   // callback. The empty pattern accepts whatever is written to stderr.
   for (int (*callback)(DIALOG *) :
        {gui_input_select_player, gui_input_select_device, gui_input_map_button, gui_input_calibrate})
      EXPECT_EXIT(callback(nullptr), testing::ExitedWithCode(255), "");
}

TEST(GuiInputDialogTemplate, RadiosAndButtonsCarryTheirNumbers)
{
   GuiScreen screen;
   FONT *saved = font;
   // The small font is in place before the session starts, and the old one returns only after the
   // inner block has ended the session, so the exact sizes and positions are checked under one
   // known font.
   font = video_small_font;
   {
      GuiSession session;
      const DIALOG *d = gui_input_dialog;
      ASSERT_NE(d, nullptr);
      EXPECT_STREQ((const char *)d[0].dp2, "Input");
      EXPECT_EQ(d[0].w, 194);
      EXPECT_EQ(d[0].h, 151);
      // Group and value are the d1 and d2 fields. Radios use group 1 or 2 and count from 1, while
      // mapping buttons use group 0 and carry the INPUT_BUTTON index they set. The key is the
      // lower-case letter or digit after the & in the text.
      const struct {
         int index, group, value, key, x, y;
         const char *text;
      } objects[] = {
         {GUI_INPUT_PLAYER_1, 1, 1, '1', 52, 28, "&1"},
         {GUI_INPUT_PLAYER_1 + 3, 1, 4, '4', 124, 28, "&4"},
         {GUI_INPUT_KEY_SET_1, 2, 1, 'k', 52, 41, "&Key Set 1"},
         {GUI_INPUT_KEY_SET_2, 2, 2, 'e', 52, 51, "K&ey Set 2"},
         {GUI_INPUT_JOYSTICK_1, 2, 3, 'p', 118, 41, "Stick/&Pad 1"},
         {GUI_INPUT_JOYSTICK_2, 2, 4, 't', 118, 51, "S&tick/Pad 2"},
         {GUI_INPUT_MOUSE, 2, 5, 'm', 52, 61, "&Mouse"},
         {GUI_INPUT_UP, 0, INPUT_BUTTON_UP, 'u', 18, 86, "&Up"},
         {GUI_INPUT_RIGHT, 0, INPUT_BUTTON_RIGHT, 'r', 18, 131, "&Right"},
         {GUI_INPUT_START, 0, INPUT_BUTTON_START, 's', 66, 86, "&Start"},
         {GUI_INPUT_SELECT, 0, INPUT_BUTTON_SELECT, 'c', 66, 101, "Sele&ct"},
         {GUI_INPUT_A, 0, INPUT_BUTTON_A, 'a', 66, 116, "&A"},
         {GUI_INPUT_B, 0, INPUT_BUTTON_B, 'b', 66, 131, "&B"},
         {GUI_INPUT_CALIBRATE, 0, 0, 'c', 122, 91, "&Calibrate"},
      };
      for (const auto &o : objects) {
         EXPECT_STREQ((const char *)d[o.index].dp, o.text);
         EXPECT_EQ(d[o.index].d1, o.group) << o.text;
         EXPECT_EQ(d[o.index].d2, o.value) << o.text;
         EXPECT_EQ(d[o.index].key, o.key) << o.text;
         EXPECT_EQ(d[o.index].x, o.x) << o.text;
         EXPECT_EQ(d[o.index].y, o.y) << o.text;
      }
      // These are the pointers that click_radio and press call, so a wrong one here would also
      // misdirect the tests above.
      EXPECT_EQ(d[GUI_INPUT_PLAYER_1].dp2, (void *)gui_input_select_player);
      EXPECT_EQ(d[GUI_INPUT_MOUSE].dp2, (void *)gui_input_select_device);
      EXPECT_EQ(d[GUI_INPUT_B].dp2, (void *)gui_input_map_button);
      EXPECT_EQ(d[GUI_INPUT_CALIBRATE].dp2, (void *)gui_input_calibrate);
      EXPECT_EQ(d[GUI_INPUT_CALIBRATE].proc, gui_themed_button_proc);
      // The calibrate button is the last object before the end mark, so adding an object after it
      // breaks this check.
      EXPECT_EQ(d[GUI_INPUT_CALIBRATE + 1].d1, GUI_DIALOG_END_MARK);
   }
   font = saved;
}

} // namespace
