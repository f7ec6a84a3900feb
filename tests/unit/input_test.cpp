// The controller ports, the joypad devices, the light gun, the settings and
// the per-frame poll (chat line, ESC, autosave, replays) on a scripted host.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/quit.h"
#include "gui/gui.h"
#include "video/video.h"
#include "test_support.h"

namespace {

// Everything the polled code can ask of its host, and a record of what it asked for. Tests set the
// input members, call input_process or a related function, then look at the counters and vectors.
// SetUp assigns a fresh object, so counts start at zero in each test but add up over the several
// polls within one.
struct scripted_host {
   // Values as key_value builds them: scancode above the low eight bits, character in them. They
   // are taken from the front, so what remains after a poll shows which keys it left for a later
   // frame.
   std::deque<int> keys;
   bool key_state[KEY_MAX] = {};
   JOYSTICK_INFO sticks[2] = {};
   int joystick_polls = 0;
   int mouse_b = 0, mouse_x = 0, mouse_y = 0, mickey_x = 0, mickey_y = 0;
   std::vector<std::pair<int, int>> mouse_moves;
   int screen_w = 0, screen_h = 0;
   int confirm = 1;
   std::function<void(void)> while_asked; // what happens while the question is open
   int suspends = 0, resumes = 0, audio_suspends = 0, audio_resumes = 0;
   // The menu's answer: 0 resumes the game, 1 asks to exit. While this is empty, fake_gui_show
   // answers 0.
   std::function<int(void)> gui;
   int gui_runs = 0;
   std::vector<int> gui_keys, video_keys;
   std::vector<int> autosave_flags;   // input_autosave_active at each F3
   int stop_replays = 0;
   std::vector<std::string> messages;
   std::deque<uint8_t> replay_in;
   std::vector<uint8_t> replay_out;
};

scripted_host fake;

int fake_keypressed(void) { return !fake.keys.empty(); }

// Calling front on an empty deque is undefined, so this relies on the poll asking fake_keypressed
// before each read.
int fake_readkey(void)
{
   int value = fake.keys.front();
   fake.keys.pop_front();
   return value;
}

// The range check makes a scancode outside the table read as not pressed instead of reading past
// the array.
int fake_key_down(int scancode) { return scancode >= 0 && scancode < KEY_MAX && fake.key_state[scancode]; }
void fake_poll_joystick(void) { fake.joystick_polls++; }
const JOYSTICK_INFO *fake_joystick(int index) { return &fake.sticks[index]; }
void fake_poll_mouse(void) {}
int fake_mouse_buttons(void) { return fake.mouse_b; }

void fake_mouse_position(int *x, int *y)
{
   *x = fake.mouse_x;
   *y = fake.mouse_y;
}

// The motion is not used up by reading it: each poll sees the same values until a test changes
// them.
void fake_mouse_mickeys(int *x, int *y)
{
   *x = fake.mickey_x;
   *y = fake.mickey_y;
}

void fake_position_mouse(int x, int y) { fake.mouse_moves.push_back({x, y}); }
int fake_screen_width(void) { return fake.screen_w; }
int fake_screen_height(void) { return fake.screen_h; }
// A fixed eight pixels a character keeps the scrolling sums independent of any font.
int fake_text_width(const char *text) { return 8 * (int)std::strlen(text); }
int fake_confirm_exit(void)
{
   // The callback runs before the answer is fetched, so something that happens while the question
   // is open takes effect before the poll sees the reply.
   if (fake.while_asked)
      fake.while_asked();
   return fake.confirm;
}
// The comma operator counts the call and then yields 0 as the result; the resume function below
// does the same.
int fake_suspend_timing(void) { return ++fake.suspends, 0; }
int fake_resume_timing(void) { return ++fake.resumes, 0; }
void fake_audio_suspend(void) { fake.audio_suspends++; }
void fake_audio_resume(void) { fake.audio_resumes++; }

// Like the menu interface, a run clears the restart request first.
int fake_gui_show(int)
{
   // The request has to be cleared before the callback runs. Cleared afterwards, it would wipe out
   // a restart that the callback has just asked for.
   gui_needs_restart = 0;
   fake.gui_runs++;
   return fake.gui ? fake.gui() : 0;
}

// The autosave arrives here as an F3 key with character 0. The active flag is sampled during the
// call because it is back to 0 by the time input_process returns.
void fake_gui_handle_key(int value)
{
   fake.gui_keys.push_back(value);
   if (value == (KEY_F3 << 8))
      fake.autosave_flags.push_back(input_autosave_active);
}

// Clears the replay and playback bits, sets the live bit and leaves the other bits alone, so
// REPLAY | PLAYBACK becomes plain LIVE.
void fake_gui_stop_replay(void)
{
   fake.stop_replays++;
   input_mode = (input_mode & ~(INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK)) | INPUT_MODE_LIVE;
}

void fake_video_handle_key(int value) { fake.video_keys.push_back(value); }
void fake_show_message(const char *text) { fake.messages.push_back(text); }

// Returns true together with the last byte, not on the read after it. With six bytes queued, the
// sixth call delivers its byte and reports the end. On an empty queue the byte is 0 and the result
// is true as well.
bool fake_get_replay_data(uint8_t *data)
{
   *data = 0;
   if (!fake.replay_in.empty()) {
      *data = fake.replay_in.front();
      fake.replay_in.pop_front();
   }
   return fake.replay_in.empty();
}

void fake_put_replay_data(uint8_t data) { fake.replay_out.push_back(data); }

// The initialisers are matched by position, so their order must follow the members of input_host.
// Neighbours such as the suspend and resume functions have the same type, and swapping them would
// still compile.
const input_host scripted = {
   fake_keypressed,     fake_readkey,        fake_key_down,       fake_poll_joystick,
   fake_joystick,       fake_poll_mouse,     fake_mouse_buttons,  fake_mouse_position,
   fake_mouse_mickeys,  fake_position_mouse, fake_screen_width,   fake_screen_height,
   fake_text_width,     fake_confirm_exit,   fake_suspend_timing, fake_resume_timing,
   fake_audio_suspend,  fake_audio_resume,   fake_gui_show,       fake_gui_handle_key,
   fake_gui_stop_replay, fake_video_handle_key, fake_show_message, fake_get_replay_data,
   fake_put_replay_data,
};

int key_value(int scancode, int character = 0) { return (scancode << 8) | character; }

// Each character travels with the scancode of KEY_A, whatever it is, so these texts come out right
// only if the chat line goes by the character. The cast to unsigned char keeps a character above
// 127 from being sign-extended into the scancode bits.
void type_text(const std::string &text)
{
   for (char c : text)
      fake.keys.push_back(key_value(KEY_A, (unsigned char)c));
}

// Puts the module's global variables into one known state before each test: live mode, NTSC, full
// speed, a cartridge loaded, no devices, no autosave and no light gun. Tests then change just what
// they need.
class Input : public testing::Test {
protected:
   void SetUp() override
   {
      // The script is renewed before the host is installed, so nothing called during the rest of
      // the setup meets keys or callbacks of an earlier test.
      fake = scripted_host();
      input_set_host(&scripted);
      // The configuration is pushed before it is replaced by an empty one, so that the pop in
      // TearDown brings the previous one back. Loading from the empty one gives the default key
      // sets and button maps.
      push_config_state();
      set_config_data("", 0);
      input_load_settings();
      // This has to follow the loading of the settings, because the defaults give players devices;
      // player 2, for one, gets device 2.
      for (int &device : input_player_device)
         device = INPUT_DEVICE_NONE;
      input_reset();
      input_mode = INPUT_MODE_LIVE;
      std::memset(chat_text, 0, sizeof chat_text);
      chat_scroll = 0;
      input_pause_frames = 0;
      input_autosave_interval = 0;
      input_autosave_counter = 0;
      input_enable_zapper = 0;
      input_zapper_bits = 0;
      input_zapper_on_screen = 0;
      input_zapper_trigger = 0;
      video_message_time = 0;
      machine_disable_gui = 0;
      machine_type = MACHINE_TYPE_NTSC;
      half_speed = 0;
      rom_is_loaded = 1;
      gui_needs_restart = 0;
   }

   void TearDown() override
   {
      pop_config_state();
      input_set_host(nullptr);
      rom_is_loaded = 0;
      machine_disable_gui = 0;
      input_mode = INPUT_MODE_LIVE;
   }

   // These are real reads: each one moves the port on by a position, so a later expectation has to
   // count them.
   static std::vector<int> read_port(int address, int count)
   {
      std::vector<int> values;
      for (int i = 0; i < count; i++)
         values.push_back(input_read(address));
      return values;
   }

   // The pattern lists the buttons in port order, A, B, Select, Start, Up, Down, Left, Right, and
   // needs a character for each. For instance "10010110" holds A, Start, Down and Left.
   static void set_buttons(int player, const char *pattern)
   {
      for (int j = 0; j < INPUT_PLAYER_BUTTONS; j++)
         input_buttons[player][j] = pattern[j] == '1';
   }
};

// ---------------------------------------------------------------- ports

TEST_F(Input, PortsShiftTwoJoypadsThenTheAdapterSignature)
{
   // Players 1 and 3 share $4016, players 2 and 4 share $4017. The four patterns all differ, so a
   // port that reads the wrong player shows up.
   set_buttons(0, "10010110");
   set_buttons(2, "01100001");
   set_buttons(1, "11000011");
   set_buttons(3, "00111100");

   struct {
      int address;
      const char *near_pad, *far_pad;
      int signature_read;   // 1-based read that carries the adapter's bit
   } cases[] = {
      {0x4016, "10010110", "01100001", 20},
      {0x4017, "11000011", "00111100", 19},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.address);
      // A full sequence is 24 reads: eight for the near pad, eight for the far pad and eight for
      // the adapter. The 25th shows the wrap to the start.
      std::vector<int> values = read_port(c.address, 25);
      for (int i = 0; i < 8; i++) {
         // The button is in bit 0, and 0x40 is set on all sixteen joypad reads, pressed or not.
         EXPECT_EQ(values[i], 0x40 | (c.near_pad[i] == '1')) << "read " << i + 1;
         EXPECT_EQ(values[8 + i], 0x40 | (c.far_pad[i] == '1')) << "read " << i + 9;
      }
      // Reads 17 to 24 come without 0x40 and are 0 except for one: read 20 on $4016 and read 19 on
      // $4017. That difference tells the two ports apart.
      for (int i = 16; i < 24; i++)
         EXPECT_EQ(values[i], i + 1 == c.signature_read ? 1 : 0) << "read " << i + 1;
      // The 25th read is the first button again.
      EXPECT_EQ(values[24], values[0]);
   }
}

TEST_F(Input, StrobeRewindsOnlyOnItsFallingEdge)
{
   set_buttons(0, "10000000");
   set_buttons(1, "01000000");
   // The ports are left at different positions, 5 and 3, so that the checks below can tell whether
   // one, both or neither was rewound.
   read_port(0x4016, 5);
   read_port(0x4017, 3);

   input_write(0x4016, 0);   // 0 after 0: no edge
   EXPECT_EQ(input_port_1_position, 5);
   EXPECT_EQ(input_port_2_position, 3);

   // The rising edge alone must leave the position at 5; the next read therefore gives the sixth
   // button and moves on to 6.
   input_write(0x4016, 1);
   // Holding the strobe high does not stop the sequence: the sixth button.
   EXPECT_EQ(input_read(0x4016), 0x40);
   EXPECT_EQ(input_port_1_position, 6);

   input_write(0x4016, 0);   // falling edge: both ports start over
   EXPECT_EQ(input_port_1_position, 0);
   EXPECT_EQ(input_port_2_position, 0);
   EXPECT_EQ(input_read(0x4016), 0x41);
   // Player 2 holds just B, so the first read after the rewind is 0x40 and the second 0x41. A port
   // that had not gone back to 0 would give other values.
   EXPECT_EQ(input_read(0x4017), 0x40);
   EXPECT_EQ(input_read(0x4017), 0x41);

   // $4017 writes belong to the sound unit's frame counter, not the ports.
   input_write(0x4016, 1);
   // The strobe is high here, so a 0 written to $4016 would be a falling edge and rewind both
   // ports. Sent to $4017 it has to leave the strobe at 1 and port 1 at its position after one
   // read.
   input_write(0x4017, 0);
   EXPECT_EQ(input_port_1_position, 1);
   EXPECT_EQ(input_strobe, 1);
   EXPECT_EQ(input_read(0x4018), 0);
   EXPECT_EQ(input_read(0x4015), 0);
}

TEST_F(Input, ResetReleasesEveryButtonAndRewinds)
{
   for (auto &player : input_buttons)
      for (int &button : player)
         button = 1;
   input_strobe = 1;
   // Both ports are moved off 0 and the strobe is raised first, since the checks below would
   // otherwise pass without a reset.
   read_port(0x4016, 7);
   read_port(0x4017, 9);
   input_reset();
   EXPECT_EQ(input_strobe, 0);
   EXPECT_EQ(input_port_1_position, 0);
   EXPECT_EQ(input_port_2_position, 0);
   for (auto &player : input_buttons)
      for (int button : player)
         EXPECT_EQ(button, 0);

   // A player without a device shows nothing pressed even after a poll.
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(read_port(0x4016, 8), std::vector<int>(8, 0x40));
}

// ---------------------------------------------------------------- state

class InputState : public Input {
protected:
   // This must stay above the path member: members are initialised in the order of declaration,
   // and the reference is bound to a string inside this object.
   test_temp_file file;
   const std::string &path = file.path;

   // Writes a chunk byte by byte in the order strobe, port 1 position, port 2 position. This
   // allows contents that saving a running game does not give, such as positions out of range or a
   // missing byte.
   void write_chunk(const std::vector<int> &bytes)
   {
      PACKFILE *file = pack_fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      // Opening a chunk returns a handle for the chunk, and closing it returns the parent's. Both
      // results are assigned back so that the final pack_fclose gets the file itself.
      file = pack_fopen_chunk(file, FALSE);
      for (int b : bytes)
         pack_putc(b, file);
      file = pack_fclose_chunk(file);
      pack_fclose(file);
   }

   // A file that cannot be opened and a state that is refused both give false; a test expecting
   // false should therefore have written the file first.
   bool load()
   {
      PACKFILE *file = pack_fopen(path.c_str(), "r");
      if (!file)
         return false;
      bool loaded = input_load_state(file, 0x100);
      pack_fclose(file);
      return loaded;
   }
};

TEST_F(InputState, RoundTripKeepsStrobeAndPositions)
{
   input_write(0x4016, 1);
   read_port(0x4016, 21);
   read_port(0x4017, 7);
   PACKFILE *file = pack_fopen(path.c_str(), "w");
   ASSERT_NE(file, nullptr);
   EXPECT_TRUE(input_save_state(file, 0x100));
   pack_fclose(file);

   // The reset puts all three values to 0, so what is checked after loading can only have come
   // from the file.
   input_reset();
   EXPECT_TRUE(load());
   EXPECT_EQ(input_strobe, 1);
   EXPECT_EQ(input_port_1_position, 21);
   EXPECT_EQ(input_port_2_position, 7);
}

TEST_F(InputState, PositionsNoSequenceReachesStartOver)
{
   // Positions run from 0 to 23, so 24 is the first value out of range. Each bad position is
   // replaced by 0 while the strobe of the same chunk is still taken.
   write_chunk({1, 24, 200});
   EXPECT_TRUE(load());
   EXPECT_EQ(input_strobe, 1);
   EXPECT_EQ(input_port_1_position, 0);
   EXPECT_EQ(input_port_2_position, 0);

   // The highest valid position is accepted as it is, and the read that follows takes it from 23
   // round to 0.
   write_chunk({0, 23, 22});
   EXPECT_TRUE(load());
   EXPECT_EQ(input_port_1_position, 23);
   EXPECT_EQ(input_port_2_position, 22);
   input_read(0x4016);
   EXPECT_EQ(input_port_1_position, 0);

   // A chunk cut short is refused and changes nothing.
   input_reset();
   input_write(0x4016, 1);
   read_port(0x4017, 5);
   // Two of the three bytes are there, and they differ from the current state. A loader that
   // stored values as it read them would leave the strobe at 0 and port 1 at 3.
   write_chunk({0, 3});
   EXPECT_FALSE(load());
   EXPECT_EQ(input_strobe, 1);
   EXPECT_EQ(input_port_1_position, 0);
   EXPECT_EQ(input_port_2_position, 5);
}

// ---------------------------------------------------------------- devices

TEST_F(Input, KeySetsDriveJoypadsAndOppositeDirectionsCancel)
{
   // Each player gets one cancelling pair and one single direction on the other axis, so the test
   // also shows that cancelling one axis leaves the other working.
   input_player_device[0] = INPUT_DEVICE_KEY_SET_1;
   input_player_device[1] = INPUT_DEVICE_KEY_SET_2;
   fake.key_state[KEY_X] = fake.key_state[KEY_ENTER] = 1;      // A, Start
   fake.key_state[KEY_UP] = fake.key_state[KEY_DOWN] = 1;      // cancel
   fake.key_state[KEY_LEFT] = 1;
   fake.key_state[KEY_3_PAD] = fake.key_state[KEY_7_PAD] = 1;  // B, Select
   fake.key_state[KEY_4_PAD] = fake.key_state[KEY_6_PAD] = 1;  // cancel
   fake.key_state[KEY_8_PAD] = 1;                              // Up

   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(std::vector<int>(input_buttons[0], input_buttons[0] + 8),
             (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0}));
   EXPECT_EQ(std::vector<int>(input_buttons[1], input_buttons[1] + 8),
             (std::vector<int>{0, 1, 1, 0, 1, 0, 0, 0}));
}

TEST_F(Input, JoysticksUseTheirButtonMapsAndFallBackToKeysForSelectStart)
{
   input_player_device[0] = INPUT_DEVICE_JOYSTICK_1;
   input_player_device[1] = INPUT_DEVICE_JOYSTICK_2;
   // Moves A away from its default button. Start stays on button 3 of the default map, so the test
   // covers a changed and an unchanged entry together.
   input_set_mapping(INPUT_DEVICE_JOYSTICK_1, 0, 5);   // A on button 5
   JOYSTICK_INFO &one = fake.sticks[0];
   one.num_buttons = 8;
   one.button[5].b = 1;   // A
   one.button[3].b = 1;   // Start
   one.stick[0].axis[1].d1 = 1;
   one.stick[0].axis[0].d2 = 1;

   // The second stick reports two buttons, so the default entries for Select and Start, 2 and 3,
   // lie beyond them. Select then comes from the keypad key of key set 2, and the button 3 that is
   // marked as down must not count.
   JOYSTICK_INFO &two = fake.sticks[1];
   two.num_buttons = 2;
   two.button[0].b = 1;   // B
   two.button[3].b = 1;   // beyond its buttons: not Start
   two.stick[0].axis[1].d1 = two.stick[0].axis[1].d2 = 1;
   fake.key_state[KEY_7_PAD] = 1;   // key set 2's Select

   EXPECT_EQ(input_process(), 0);
   // One poll serves both joysticks, however many players use them.
   EXPECT_EQ(fake.joystick_polls, 1);
   EXPECT_EQ(std::vector<int>(input_buttons[0], input_buttons[0] + 8),
             (std::vector<int>{1, 0, 0, 1, 1, 0, 0, 1}));
   EXPECT_EQ(std::vector<int>(input_buttons[1], input_buttons[1] + 8),
             (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));
}

// Mouse button bit 1 is A and bit 0 is B. Motion must be greater than the threshold: with
// thresholds 5 and 4, (-6, 5) gives Left and Down, while (5, -4) gives nothing.
TEST_F(Input, MouseButtonsAndMotionPastTheThreshold)
{
   input_player_device[0] = INPUT_DEVICE_MOUSE;
   fake.screen_w = 640;   // threshold 5
   fake.screen_h = 512;   // threshold 4
   struct {
      int buttons, dx, dy;
      std::vector<int> expected;
   } cases[] = {
      {2, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {1, 0, 0, {0, 1, 0, 0, 0, 0, 0, 0}},
      {0, -6, 5, {0, 0, 0, 0, 0, 1, 1, 0}},
      {0, 5, -4, {0, 0, 0, 0, 0, 0, 0, 0}},   // at the threshold: still
      {3, 6, -5, {1, 1, 0, 0, 1, 0, 0, 1}},
   };
   for (const auto &c : cases) {
      fake.mouse_b = c.buttons;
      fake.mickey_x = c.dx;
      fake.mickey_y = c.dy;
      input_process();
      EXPECT_EQ(std::vector<int>(input_buttons[0], input_buttons[0] + 8), c.expected)
         << c.buttons << " " << c.dx << " " << c.dy;
   }

   // Select and Start come from key set 1.
   fake.mouse_b = 0;
   fake.key_state[KEY_TAB] = 1;
   input_process();
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_SELECT], 1);
}

TEST_F(Input, PlayerDevicesAndMappingsRefuseWhatTheyCannotHold)
{
   input_set_player_device(2, INPUT_DEVICE_MOUSE);
   EXPECT_EQ(input_get_player_device(2), INPUT_DEVICE_MOUSE);
   // Players are numbered 0 to 3 and devices end at 5, so each of these three calls is one step
   // out of range and must be ignored. Reading the device of a player that does not exist gives
   // NONE.
   input_set_player_device(4, INPUT_DEVICE_MOUSE);
   input_set_player_device(-1, INPUT_DEVICE_MOUSE);
   input_set_player_device(1, 6);
   EXPECT_EQ(input_get_player_device(1), INPUT_DEVICE_NONE);
   EXPECT_EQ(input_get_player_device(7), INPUT_DEVICE_NONE);

   input_set_mapping(INPUT_DEVICE_KEY_SET_2, 7, KEY_Q);
   EXPECT_EQ(input_key_set_2[7], KEY_Q);
   // Each call breaks one limit: a ninth key slot, a scancode of KEY_MAX, a fifth joystick slot, a
   // button number of MAX_JOYSTICK_BUTTONS, and a device that has no map. Two of the defaults are
   // checked afterwards for being untouched.
   input_set_mapping(INPUT_DEVICE_KEY_SET_2, 8, KEY_W);
   input_set_mapping(INPUT_DEVICE_KEY_SET_1, 0, KEY_MAX);
   input_set_mapping(INPUT_DEVICE_JOYSTICK_2, 4, 1);
   input_set_mapping(INPUT_DEVICE_JOYSTICK_2, 0, MAX_JOYSTICK_BUTTONS);
   input_set_mapping(INPUT_DEVICE_MOUSE, 0, KEY_W);
   EXPECT_EQ(input_key_set_1[0], KEY_X);
   EXPECT_EQ(input_joystick_2_buttons[0], 1);
}

// ---------------------------------------------------------------- settings

TEST_F(Input, SettingsFallBackToDefaultsWhenUnusable)
{
   const char config[] =
      "[input]\n"
      "player_1_device = 5\n"
      "player_2_device = 9\n"
      "player_3_device = -1\n"
      "player_4_device = 4\n"
      "enable_zapper = 1\n"
      "key1_scancodes = 1 2 3\n"                      // too few: all defaults
      "key2_scancodes = 1 2 200 -4 5 6 7 127\n"       // bad entries: their defaults
      "joy1_buttons = 4 5 6 32\n"
      "joy2_buttons = x\n"
      "[timing]\n"
      "autosave_interval = 30\n";
   // The length leaves out the terminating zero byte, which is not part of the configuration text.
   set_config_data(config, sizeof config - 1);
   input_load_settings();

   // Devices 5 and 4 are in range and kept; 9 and -1 are not, and give the defaults of players 2
   // and 3, which are 2 and 0.
   EXPECT_EQ(std::vector<int>(input_player_device, input_player_device + 4), (std::vector<int>{5, 2, 0, 4}));
   EXPECT_EQ(input_enable_zapper, 1);
   EXPECT_EQ(std::vector<int>(input_key_set_1, input_key_set_1 + 8),
             (std::vector<int>{24, 26, 64, 67, 84, 85, 82, 83}));
   // Entries are judged one at a time: 200, -4 and 127 are replaced by the defaults of their own
   // slots, 44, 46 and 43, and the valid numbers around them stay. A list that is too short is
   // dropped as a whole, as key set 1 shows.
   EXPECT_EQ(std::vector<int>(input_key_set_2, input_key_set_2 + 8),
             (std::vector<int>{1, 2, 44, 46, 5, 6, 7, 43}));
   EXPECT_EQ(std::vector<int>(input_joystick_1_buttons, input_joystick_1_buttons + 4),
             (std::vector<int>{4, 5, 6, 3}));
   EXPECT_EQ(std::vector<int>(input_joystick_2_buttons, input_joystick_2_buttons + 4),
             (std::vector<int>{1, 0, 2, 3}));
   EXPECT_EQ(input_autosave_interval, 30);

   // Saving writes the values in use, so the unusable entries are gone from the configuration
   // afterwards.
   input_save_settings();
   EXPECT_STREQ(get_config_string("input", "key2_scancodes", ""), "1 2 44 46 5 6 7 43");
   EXPECT_STREQ(get_config_string("input", "joy1_buttons", ""), "4 5 6 3");
   EXPECT_EQ(get_config_int("input", "player_2_device", -1), 2);
   EXPECT_EQ(get_config_int("timing", "autosave_interval", -1), 30);
}

// ---------------------------------------------------------------- light gun

TEST_F(Input, LightGunStaysInThePictureAndSensesOnlyWhite)
{
   // The picture is 256 by 240, so (300, 250) is pulled back to (255, 239), and the mouse pointer
   // is moved there once. The later position (40, 30) lies inside and causes no further move.
   fake.mouse_x = 300;
   fake.mouse_y = 250;
   fake.mouse_b = 1;
   input_update_zapper();
   EXPECT_EQ(input_zapper_x, 255);
   EXPECT_EQ(input_zapper_y, 239);
   EXPECT_EQ(input_zapper_trigger, 1);
   EXPECT_EQ(input_zapper_on_screen, 1);
   ASSERT_EQ(fake.mouse_moves.size(), 1u);
   EXPECT_EQ(fake.mouse_moves[0], std::make_pair(255, 239));

   fake.mouse_x = 40;
   fake.mouse_y = 30;
   fake.mouse_b = 0;
   input_update_zapper();
   EXPECT_EQ(fake.mouse_moves.size(), 1u);

   BITMAP *saved = video_buffer;
   // The picture is a part of a larger bitmap, with a margin of 8 at the sides and 16 above and
   // below: 8 + 256 + 8 = 272 and 16 + 240 + 16 = 272. Gun coordinates count from the part's own
   // corner.
   BITMAP *base = create_bitmap_ex(8, 272, 272);
   ASSERT_NE(base, nullptr);
   clear_to_color(base, 0);
   video_buffer = create_sub_bitmap(base, 8, 16, 256, 240);
   input_enable_zapper = 1;

   struct {
      int pixel, trigger, bits;
   } cases[] = {
      {0x31, 0, 0x00}, {0x21, 1, 0x10}, {0x11, 0, 0x08}, {0x30, 1, 0x18}, {0x00, 0, 0x08},
   };
   // Bit 0x10 follows the trigger, and bit 0x08 is set when no light is sensed. Pixels 0x31 and
   // 0x21 count as light while 0x11, 0x30 and 0x00 do not, so 0x30 with the trigger pulled gives
   // 0x18.
   for (const auto &c : cases) {
      putpixel(video_buffer, 40, 30, c.pixel);
      input_zapper_trigger = c.trigger;
      input_update_zapper_light();
      EXPECT_EQ(input_zapper_bits, c.bits) << std::hex << c.pixel;
      // The bits show in every $4017 read until the next sensing.
      input_write(0x4016, 1);
      // The falling edge rewinds the port, so the next read is the first button, with its 0x40.
      // The 18 reads after it end on read 19, the adapter's signature on $4017, where bit 0 is set
      // and 0x40 is missing.
      input_write(0x4016, 0);
      EXPECT_EQ(input_read(0x4017), 0x40 | c.bits);
      EXPECT_EQ(read_port(0x4017, 18).back(), c.bits | 1);
   }

   // With the gun off, $4017 carries no gun bits.
   input_enable_zapper = 0;
   // The port stands after read 19, so this is read 20, which is 0 on $4017 by itself; any bit
   // seen here would have to be the gun's.
   EXPECT_EQ(input_read(0x4017), 0);

   // The part shares the memory of its parent bitmap, so it is destroyed first, and the shared
   // pointer is put back for the tests that follow.
   destroy_bitmap(video_buffer);
   destroy_bitmap(base);
   video_buffer = saved;
}

// ---------------------------------------------------------------- chat line

TEST_F(Input, BackspaceOpensTheChatLineAndEnterSendsItVerbatim)
{
   // A is held before the line opens and let go while it is open, so a joypad that was still being
   // polled would show the change.
   input_player_device[0] = INPUT_DEVICE_KEY_SET_1;
   fake.key_state[KEY_X] = 1;
   input_process();
   ASSERT_EQ(input_buttons[0][INPUT_BUTTON_A], 1);

   fake.keys = {key_value(KEY_BACKSPACE, 8)};
   EXPECT_EQ(input_process(), 0);
   // Opening the line swaps the live bit for the chat bit; both are masked here to show that they
   // are not set together.
   EXPECT_EQ(input_mode & (INPUT_MODE_LIVE | INPUT_MODE_CHAT), INPUT_MODE_CHAT);

   // The joypads keep their states while the chat line is open.
   fake.key_state[KEY_X] = 0;
   type_text("a%d");
   // None of these three adds to the text: Escape and Tab carry control characters and F5 carries
   // character 0.
   fake.keys.push_back(key_value(KEY_ESC, 27));
   fake.keys.push_back(key_value(KEY_TAB, 9));
   fake.keys.push_back(key_value(KEY_F5));
   machine_disable_gui = 0;
   rom_is_loaded = 1;
   input_process();
   EXPECT_STREQ(chat_text, "a%d");
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_A], 1);

   // The last letter is erased and typed again, so the message must still be "a%d", with its
   // percent sign not taken as a format. The key after Enter is there to show where reading stops
   // in this frame.
   fake.keys = {key_value(KEY_BACKSPACE, 8), key_value(KEY_A, 'd'), key_value(KEY_ENTER, 13),
                key_value(KEY_1, '1')};
   fake.gui_keys.clear();
   fake.video_keys.clear();
   EXPECT_EQ(input_process(), 0);
   ASSERT_EQ(fake.messages.size(), 1u);
   EXPECT_EQ(fake.messages[0], "a%d");
   EXPECT_EQ(video_message_time, 5000);
   EXPECT_STREQ(chat_text, "");
   EXPECT_EQ(input_mode, INPUT_MODE_LIVE);
   // The Enter goes nowhere else; the key after it waits for the next frame.
   EXPECT_EQ(fake.gui_keys, (std::vector<int>{key_value(KEY_BACKSPACE, 8), key_value(KEY_A, 'd')}));
   EXPECT_EQ(fake.video_keys, fake.gui_keys);
   EXPECT_EQ(fake.keys.size(), 1u);
}

TEST_F(Input, ChatLineRefusesControlCharactersAndStopsAt254)
{
   // The refused characters lie on both sides of the printable ASCII range: 31 is just below it,
   // and 127 and 0xe9 are above.
   input_mode = INPUT_MODE_CHAT;
   for (int c : {27, 9, 1, 31, 127, 0xe9})
      fake.keys.push_back(key_value(KEY_A, c));
   input_process();
   EXPECT_STREQ(chat_text, "");

   type_text(std::string(300, 'x'));
   input_process();
   EXPECT_EQ(std::strlen(chat_text), 254u);
   EXPECT_EQ(chat_scroll, 0);   // no graphics mode: nothing to scroll
}

TEST_F(Input, ChatLineScrollsWhenItOutgrowsTheScreen)
{
   input_mode = INPUT_MODE_CHAT;
   fake.screen_w = 100;   // 8 pixels a character: 11 fit (8*11 + 6 = 94 <= 95)
   type_text(std::string(11, 'y'));
   input_process();
   EXPECT_EQ(chat_scroll, 0);
   type_text("zz");
   fake.keys.push_back(key_value(KEY_F1));   // appends nothing, scrolls nothing
   input_process();
   // Thirteen characters need 8 * 13 + 6 = 110 pixels, 15 more than the 95 available. Scrolling by
   // one leaves 102, by two 94, so two is the smallest that fits.
   EXPECT_EQ(chat_scroll, 2);
   fake.keys = {key_value(KEY_BACKSPACE, 8), key_value(KEY_BACKSPACE, 8), key_value(KEY_BACKSPACE, 8)};
   input_process();
   EXPECT_EQ(chat_scroll, 0);
   EXPECT_EQ(std::strlen(chat_text), 10u);
}

// The frame count is half the machine's rate, halved again in slow motion and rounded down: NTSC
// gives 60 / 2 = 30, and PAL at half speed gives 50 / 4 = 12.
TEST_F(Input, ClosingTheChatLinePausesHalfASecond)
{
   struct {
      int type;
      unsigned char slow;
      int frames;
   } cases[] = {
      {MACHINE_TYPE_NTSC, 0, 30}, {MACHINE_TYPE_PAL, 0, 25}, {MACHINE_TYPE_NTSC, 1, 15}, {MACHINE_TYPE_PAL, 1, 12},
   };
   input_player_device[0] = INPUT_DEVICE_KEY_SET_1;
   for (const auto &c : cases) {
      machine_type = c.type;
      half_speed = c.slow;
      input_mode = INPUT_MODE_CHAT;
      fake.keys = {key_value(KEY_ENTER, 13)};   // an empty line closes too
      input_process();
      EXPECT_TRUE(fake.messages.empty());
      EXPECT_EQ(input_pause_frames, c.frames);

      // During the pause neither keys nor devices are read.
      fake.key_state[KEY_X] = 1;
      fake.keys = {key_value(KEY_F2)};
      // Exactly this many calls pass without polling; the key stays queued and A stays up until
      // the call after them.
      for (int i = 0; i < c.frames; i++)
         EXPECT_EQ(input_process(), 0);
      EXPECT_EQ(input_buttons[0][INPUT_BUTTON_A], 0);
      EXPECT_EQ(fake.keys.size(), 1u);
      input_process();
      EXPECT_EQ(input_buttons[0][INPUT_BUTTON_A], 1);
      EXPECT_TRUE(fake.keys.empty());
      // The release needs a poll of its own. Joypads keep their state during the pause, so without
      // it the next case would still find A pressed.
      fake.key_state[KEY_X] = 0;
      input_process();
   }
}

// ---------------------------------------------------------------- ESC

TEST_F(Input, EscapeEndsTheProgramWhenTheMenuIsDisabled)
{
   machine_disable_gui = 1;
   fake.keys = {key_value(KEY_ESC, 27), key_value(KEY_F2)};
   // The result is 1 at once, yet the keys of the frame are still read to the end and passed on,
   // including the F2 behind the ESC.
   EXPECT_EQ(input_process(), 1);
   EXPECT_EQ(fake.gui_runs, 0);
   EXPECT_EQ(fake.suspends, 0);
   EXPECT_EQ(fake.gui_keys, (std::vector<int>{key_value(KEY_ESC, 27), key_value(KEY_F2)}));
}

TEST_F(Input, EscapeRunsTheMenuAndAsksBeforeLeavingALoadedCartridge)
{
   // Resume: back to the game.
   fake.keys = {key_value(KEY_ESC, 27)};
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(fake.gui_runs, 1);
   EXPECT_EQ(fake.suspends, 1);
   EXPECT_EQ(fake.resumes, 1);

   // Exit, then Cancel: the menu comes back; then Exit and OK.
   int asked = 0;
   fake.gui_runs = 0;
   fake.keys = {key_value(KEY_ESC, 27)};
   // The first answer is Cancel and the second OK. The answer is set inside the menu callback,
   // which runs just before the question that uses it.
   fake.gui = [&] {
      fake.confirm = asked++ == 0 ? 0 : 1;
      return 1;
   };
   EXPECT_EQ(input_process(), 1);
   EXPECT_EQ(fake.gui_runs, 2);
   // Sound is suspended once for each question, while timing is suspended once for each ESC. The
   // two questions here make 2, and the 2 resumes are one from this ESC and one from the ESC
   // before.
   EXPECT_EQ(fake.audio_suspends, 2);
   EXPECT_EQ(fake.audio_resumes, 2);
   EXPECT_EQ(fake.resumes, 2);

   // Exit with nothing loaded asks nothing.
   rom_is_loaded = 0;
   fake.gui_runs = 0;
   fake.keys = {key_value(KEY_ESC, 27)};
   fake.gui = [] { return 1; };
   EXPECT_EQ(input_process(), 1);
   EXPECT_EQ(fake.gui_runs, 1);
   EXPECT_EQ(fake.audio_suspends, 2);
}

// A quit request stays for the rest of the process: the case runs in a
// child of its own.
TEST_F(Input, QuitRequestWhileTheMenuIsOpenEndsWithoutAQuestionDeathTest)
{
   // The child works on its own copy of the script, so the parent cannot look at the counters. The
   // child checks them itself and reports through its exit code. No audio suspend means that no
   // question was asked.
   EXPECT_EXIT(
      {
         fake.gui = [] {
            quit_request(QUIT_WINDOW);
            return 1;
         };
         fake.confirm = 1;
         fake.keys = {key_value(KEY_ESC, 27)};
         const int result = input_process();
         std::exit(result == 1 && fake.gui_runs == 1 && fake.audio_suspends == 0 && fake.resumes == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Input, QuitRequestWhileTheQuestionIsOpenEndsWithoutTheMenuDeathTest)
{
   // Cancel would normally bring the menu back; a single menu run shows that the quit request wins
   // over it. Sound and timing must still each be resumed once on the way out.
   EXPECT_EXIT(
      {
         fake.gui = [] { return 1; };
         // The question's alert closes on the request and answers Cancel.
         fake.while_asked = [] { quit_request(SIGTERM); };
         fake.confirm = 0;
         fake.keys = {key_value(KEY_ESC, 27)};
         const int result = input_process();
         std::exit(result == 1 && fake.gui_runs == 1 && fake.audio_resumes == 1 && fake.resumes == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The menu answers 0, to resume, but the cartridge is gone, and that alone ends the program.
TEST_F(Input, MenuThatClosedTheCartridgeEndsTheProgram)
{
   fake.gui = [] {
      rom_is_loaded = 0;
      return 0;
   };
   fake.keys = {key_value(KEY_ESC, 27)};
   EXPECT_EQ(input_process(), 1);
}

TEST_F(Input, MenuRestartsAsOftenAsItAsks)
{
   // The counter goes 2, 1, 0 over the runs, so the first two ask for a restart and the third does
   // not. Timing is suspended once around all three, not for each run.
   int runs_left = 3;
   fake.gui = [&] {
      gui_needs_restart = --runs_left > 0;
      return 0;
   };
   fake.keys = {key_value(KEY_ESC, 27)};
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(fake.gui_runs, 3);
   EXPECT_EQ(fake.suspends, 1);
   EXPECT_EQ(fake.resumes, 1);
}

// ---------------------------------------------------------------- autosave

TEST_F(Input, AutosaveFiresAtOrPastItsTarget)
{
   input_autosave_interval = 2;
   // Two seconds at 60 frames are 120, so 119 polls must save nothing and the next one must. The
   // counter then starts again from 0.
   for (int i = 0; i < 119; i++)
      input_process();
   EXPECT_TRUE(fake.autosave_flags.empty());
   input_process();
   EXPECT_EQ(fake.autosave_flags, std::vector<int>{1});
   EXPECT_EQ(input_autosave_active, 0);
   EXPECT_EQ(input_autosave_counter, 0);

   // A shorter interval with the counter already beyond it.
   input_autosave_counter = 100;
   input_autosave_interval = 1;
   input_process();
   EXPECT_EQ(fake.autosave_flags.size(), 2u);

   // Slow motion halves the frames to wait; a PAL machine runs 50.
   half_speed = 1;
   machine_type = MACHINE_TYPE_PAL;
   // One second at 50 frames, halved by slow motion, makes 25.
   for (int i = 0; i < 25; i++)
      input_process();
   EXPECT_EQ(fake.autosave_flags.size(), 3u);

   // Not while recording, nor during playback with the chat line closed.
   for (int mode : {INPUT_MODE_LIVE | INPUT_MODE_REPLAY | INPUT_MODE_RECORD, INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK}) {
      input_mode = mode;
      input_autosave_counter = 0;
      // Thirty playback frames take 120 bytes. The data must outlast them, because running out
      // would return the mode to live and let the autosave count. Thirty polls are also more than
      // the 25 that would trigger one.
      fake.replay_in.assign(400, 0);
      for (int i = 0; i < 30; i++)
         input_process();
      EXPECT_EQ(fake.autosave_flags.size(), 3u) << mode;
   }

   // An interval of more than a year of frames is far off, not overdue.
   input_mode = INPUT_MODE_LIVE;
   half_speed = 0;
   machine_type = MACHINE_TYPE_NTSC;
   input_autosave_counter = 0;
   // This is the smallest interval whose product with 60 does not fit an int: 35791395 * 60 =
   // 2147483700, while INT_MAX is 2147483647. A wrapped product would be negative and look overdue
   // at once.
   input_autosave_interval = INT_MAX / 60 + 1;
   input_process();
   EXPECT_EQ(fake.autosave_flags.size(), 3u);
   EXPECT_EQ(input_autosave_counter, 1);
}

// ---------------------------------------------------------------- replays

TEST_F(Input, RecordingWritesEveryFrameThatRuns)
{
   input_player_device[0] = INPUT_DEVICE_KEY_SET_1;
   input_player_device[3] = INPUT_DEVICE_KEY_SET_2;
   input_mode = INPUT_MODE_LIVE | INPUT_MODE_REPLAY | INPUT_MODE_RECORD;
   fake.key_state[KEY_X] = 1;        // player 1 A
   fake.key_state[KEY_RIGHT] = 1;    // player 1 Right
   fake.key_state[KEY_1_PAD] = 1;    // player 4 A
   input_process();
   // A frame is four bytes, one for each player in order, with button number n in bit n. A is bit
   // 0 and Right is bit 7, which makes 0x81 for player 1.
   EXPECT_EQ(fake.replay_out, (std::vector<uint8_t>{0x81, 0, 0, 0x01}));

   // A frame with the chat line open, the frame it closes and the pause
   // frames after it all run, so each writes its entry.
   fake.replay_out.clear();
   fake.keys = {key_value(KEY_BACKSPACE, 8)};
   input_process();   // opens
   fake.keys = {key_value(KEY_A, 'h')};
   input_process();   // typing
   fake.keys = {key_value(KEY_ENTER, 13)};
   input_process();   // closes
   for (int i = 0; i < 30; i++)
      input_process();
   // Three frames of opening, typing and closing plus the 30 of the pause. Player 1's byte stays
   // 0x81 throughout.
   EXPECT_EQ(fake.replay_out.size(), 4u * 33);
   for (size_t i = 0; i < fake.replay_out.size(); i += 4)
      EXPECT_EQ(fake.replay_out[i], 0x81);

   // The frame that ends the program is never run, so it is not written.
   fake.replay_out.clear();
   machine_disable_gui = 1;
   fake.keys = {key_value(KEY_ESC, 27)};
   EXPECT_EQ(input_process(), 1);
   EXPECT_TRUE(fake.replay_out.empty());
}

TEST_F(Input, PlaybackSetsTheJoypadsAndStopsWhenTheDataRunsOut)
{
   input_player_device[0] = INPUT_DEVICE_KEY_SET_1;
   // This key is B in the default key set 1, so player 1's second button would be set if devices
   // were still polled.
   fake.key_state[KEY_Z] = 1;   // ignored during playback
   input_mode = INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK;
   // The first four bytes are a whole frame: 0x09 is A and Start, 0x80 is Right, and 0xff is all
   // eight buttons. The last two, Up and Down, reach only the first two players of the next frame.
   fake.replay_in = {0x09, 0x80, 0x00, 0xff, 0x10, 0x20};
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(std::vector<int>(input_buttons[0], input_buttons[0] + 8),
             (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0}));
   EXPECT_EQ(input_buttons[1][INPUT_BUTTON_RIGHT], 1);
   EXPECT_EQ(std::vector<int>(input_buttons[3], input_buttons[3] + 8), std::vector<int>(8, 1));
   EXPECT_EQ(fake.stop_replays, 0);

   // The data ends inside the next frame: the players read so far take
   // their bytes, the others keep theirs, and playback stops.
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(fake.stop_replays, 1);
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_UP], 1);
   EXPECT_EQ(input_buttons[1][INPUT_BUTTON_DOWN], 1);
   EXPECT_EQ(input_buttons[1][INPUT_BUTTON_RIGHT], 0);
   EXPECT_EQ(std::vector<int>(input_buttons[3], input_buttons[3] + 8), std::vector<int>(8, 1));
   EXPECT_EQ(input_mode, INPUT_MODE_LIVE);
}

TEST_F(Input, PlaybackStartedFromTheMenuTakesItsFirstFrameAtOnce)
{
   fake.gui = [] {
      // The reset comes first because it releases all buttons. The mode set after it makes the
      // same input_process call go on to read a playback frame, so Start is already down when that
      // call returns.
      input_reset();   // the replay's machine state resets the machine
      input_mode = (input_mode & ~INPUT_MODE_LIVE) | INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK;
      fake.replay_in = {0x08, 0, 0, 0, 0x01, 0, 0, 0};
      return 0;
   };
   fake.keys = {key_value(KEY_ESC, 27)};
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_START], 1);
   EXPECT_EQ(fake.replay_in.size(), 4u);
   EXPECT_EQ(input_process(), 0);
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_A], 1);
   EXPECT_EQ(input_buttons[0][INPUT_BUTTON_START], 0);
   // Here the data ends exactly with the second frame: the eighth byte is delivered along with the
   // end, so all four players are set and playback stops in the same call.
   EXPECT_EQ(fake.stop_replays, 1);
}

// ---------------------------------------------------------------- Allegro host

TEST(InputHost, ChatMessagesAreShownAsTheyAreTyped)
{
   // mkstemp writes the final name over the six X characters, so this has to be a writable array.
   // Its descriptor is closed at once because the log is opened by name.
   char name[] = "/tmp/qelvane-input-log-XXXXXX";
   int fd = mkstemp(name);
   ASSERT_GE(fd, 0);
   close(fd);
   log_open(name);
   // Used as a format, this text would read arguments that are not there. It must come out
   // unchanged, followed by a newline.
   input_allegro_host.show_message("100%d %s %n");
   // The log is closed before the file is read back, so that buffered text has reached it.
   log_close();
   std::ifstream in(name);
   std::stringstream text;
   text << in.rdbuf();
   std::remove(name);
   EXPECT_NE(text.str().find("100%d %s %n\n"), std::string::npos) << text.str();
}

}  // namespace
