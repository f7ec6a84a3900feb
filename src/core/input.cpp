// Controllers, light gun and the per-frame input poll.
#include "core/input.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/machine.h"
#include "core/quit.h"
#include "core/save.h"
#include "core/state.h"
#include "gui/commands.h"
#include "gui/gui.h"
#include "sound/audio.h"
#include "video/video.h"

// INPUT_MODE_LIVE goes off while the chat line is open and comes back when Enter closes it, unless
// a replay is playing. Test single bits, since several can be set at once.
int input_mode = INPUT_MODE_LIVE;

// Each entry is 0 or 1, so input_shift_port can OR it straight into bit 0 of a port read. The
// second index follows the order in which the port shifts the buttons out.
int input_buttons[INPUT_PLAYERS][INPUT_PLAYER_BUTTONS];
int input_player_device[INPUT_PLAYERS] = {
   INPUT_DEVICE_KEY_SET_1, INPUT_DEVICE_KEY_SET_2, INPUT_DEVICE_NONE, INPUT_DEVICE_NONE};
// Indexed by INPUT_BUTTON_*. Set 1 also supplies Select and Start for the mouse and for a first
// joystick with fewer than four buttons; set 2 does so for the second joystick.
int input_key_set_1[INPUT_PLAYER_BUTTONS];
int input_key_set_2[INPUT_PLAYER_BUTTONS];
// Host button numbers for A, B, Select and Start, in that order; directions come from the stick
// itself and have no mapping.
int input_joystick_1_buttons[INPUT_JOYSTICK_BUTTONS];
int input_joystick_2_buttons[INPUT_JOYSTICK_BUTTONS];

// The whole value last written to $4016, of which only bit 0 is looked at.
int input_strobe = 0;
// Index of the next read in the port's sequence, 0 to INPUT_PORT_LAST.
int input_port_1_position = 0;
int input_port_2_position = 0;

int input_enable_zapper = 0;
int input_zapper_x = 0;
int input_zapper_y = 0;
int input_zapper_on_screen = 0;
int input_zapper_trigger = 0;
// ORed into every $4017 read. INPUT_ZAPPER_NO_LIGHT works in reverse: it is set while the gun sees
// nothing bright.
int input_zapper_bits = 0;

// Stays null-terminated: at most INPUT_CHAT_MAX_TYPED (254) characters are typed in, so the
// terminator lands at index 254 at the latest.
char chat_text[INPUT_CHAT_SIZE];
// Counts the characters typed since the line outgrew the screen; Backspace takes one off again,
// down to 0.
int chat_scroll = 0;

// Multiplied by machine_frame_rate() to give the number of polls between autosaves; 0 turns them
// off.
int input_autosave_interval = 0;
int input_autosave_counter = 0;
// Is 1 only during the gui_handle_key call in input_autosave_step, so code reached from there can
// tell the timed F3 from a typed one.
int input_autosave_active = 0;
// Polls still to pass without reading keys or devices after Enter has closed the chat line.
int input_pause_frames = 0;

// A port shifts out 24 bits before it starts over: 8 buttons of the near
// joypad, 8 of the far one behind the four-player adapter, then the
// adapter's 8-bit signature.
enum { INPUT_PORT_LAST = 23 };

static const int input_default_devices[INPUT_PLAYERS] = {
   INPUT_DEVICE_KEY_SET_1, INPUT_DEVICE_KEY_SET_2, INPUT_DEVICE_NONE, INPUT_DEVICE_NONE};
// Kept as text because it serves twice: as the default for get_config_string and as the fallback
// that input_parse_codes reads with the same format.
static const char input_default_key_set_1[] = "24 26 64 67 84 85 82 83";
static const char input_default_key_set_2[] = "38 40 44 46 45 39 41 43";
static const char input_default_joystick[] = "1 0 2 3";

// ---------------------------------------------------------------- the host

static int host_keypressed(void) { return keypressed(); }
static int host_readkey(void) { return readkey(); }

// The range test keeps a bad scancode from indexing past Allegro's key array; such a key counts as
// released.
static int host_key_down(int scancode)
{
   return scancode >= 0 && scancode < KEY_MAX && key[scancode] != 0;
}

static void host_poll_joystick(void) { poll_joystick(); }
static const JOYSTICK_INFO *host_joystick(int index) { return &joy[index]; }
static void host_poll_mouse(void) { poll_mouse(); }
// Allegro offers the mouse state and screen size as variables or macros, not functions, so small
// wrappers give the host table something to point at.
static int host_mouse_buttons(void) { return mouse_b; }

static void host_mouse_position(int *x, int *y)
{
   *x = mouse_x;
   *y = mouse_y;
}

static void host_mouse_mickeys(int *x, int *y) { get_mouse_mickeys(x, y); }
static void host_position_mouse(int x, int y) { position_mouse(x, y); }
static int host_screen_width(void) { return SCREEN_W; }
static int host_screen_height(void) { return SCREEN_H; }
static int host_text_width(const char *text) { return text_length(font, text); }

static int host_confirm_exit(void)
{
   return gui_alert("- Confirmation -", nullptr, "A ROM is currently loaded.  Really exit?", "&OK",
                    "&Cancel", 'o', 'c') == 1;
}

static void host_show_message(const char *text) { video_message("%s", text); }

// The entries are matched to input_host by position alone. Neighbours of the same type, such as
// the suspend and resume pairs, would swap without a compile error, so keep both lists in step.
const input_host input_allegro_host = {
   host_keypressed,      host_readkey,          host_key_down,      host_poll_joystick,
   host_joystick,        host_poll_mouse,       host_mouse_buttons, host_mouse_position,
   host_mouse_mickeys,   host_position_mouse,   host_screen_width,  host_screen_height,
   host_text_width,      host_confirm_exit,     machine_suspend_timing,
   machine_resume_timing, audio_suspend,        audio_resume,       gui_show,
   gui_handle_key,       gui_stop_replay,       video_handle_key,   host_show_message,
   save_get_replay_data, save_put_replay_data,
};

// Is never null, so callers use it without a test.
static const input_host *input_current_host = &input_allegro_host;

// Only the pointer is kept, so the host must outlive its use here.
void input_set_host(const input_host *host)
{
   input_current_host = host ? host : &input_allegro_host;
}

// ---------------------------------------------------------------- settings

static bool input_valid_scancode(int code) { return code >= 0 && code < KEY_MAX; }
// The limit is the size of the button array in Allegro's JOYSTICK_INFO, which input_read_joystick
// indexes with these codes.
static bool input_valid_joystick_button(int code) { return code >= 0 && code < MAX_JOYSTICK_BUTTONS; }

// Relies on INPUT_DEVICE_NONE and INPUT_DEVICE_MOUSE being the lowest and highest device values; a
// device added after the mouse needs a new upper bound.
static bool input_valid_device(int device)
{
   return device >= INPUT_DEVICE_NONE && device <= INPUT_DEVICE_MOUSE;
}

// Parses "count" numbers from `text` into `out`; too few numbers take the
// defaults, and a number that cannot be a key or button takes its default.
static void input_parse_codes(const char *text, const char *defaults, int *out, int count,
                              bool (*valid)(int))
{
   // Sized for the longest set. Four-number joystick defaults fill only the first four entries,
   // and the loop below, which stops at count, doesn't touch the rest.
   int fallback[INPUT_PLAYER_BUTTONS];
   std::sscanf(defaults, "%d%d%d%d%d%d%d%d", &fallback[0], &fallback[1], &fallback[2], &fallback[3],
               &fallback[4], &fallback[5], &fallback[6], &fallback[7]);

   int values[INPUT_PLAYER_BUTTONS];
   // sscanf stops at the first thing that is no number and returns how many it stored, or a
   // negative value for an empty string. Either way a short result is below count.
   int parsed = text ? std::sscanf(text, "%d%d%d%d%d%d%d%d", &values[0], &values[1], &values[2],
                                   &values[3], &values[4], &values[5], &values[6], &values[7])
                     : 0;
   for (int i = 0; i < count; i++) {
      // A short list is dropped whole: "5 6" for a joystick gives the four defaults, not 5 and 6
      // followed by defaults. A full list is judged number by number: "3 -1 2 1" with defaults "1
      // 0 2 3" becomes 3 0 2 1.
      int value = parsed >= count ? values[i] : fallback[i];
      out[i] = valid(value) ? value : fallback[i];
   }
}

void input_load_settings(void)
{
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      char name[32];
      // The settings count players from 1, so index 0 is player_1_device.
      std::snprintf(name, sizeof name, "player_%d_device", player + 1);
      input_player_device[player] = config_get_choice("input", name, input_default_devices[player],
                                                      INPUT_DEVICE_NONE, INPUT_DEVICE_MOUSE);
   }
   input_enable_zapper = config_get_flag("input", "enable_zapper", 0);

   input_parse_codes(get_config_string("input", "key1_scancodes", input_default_key_set_1),
                     input_default_key_set_1, input_key_set_1, INPUT_PLAYER_BUTTONS, input_valid_scancode);
   input_parse_codes(get_config_string("input", "key2_scancodes", input_default_key_set_2),
                     input_default_key_set_2, input_key_set_2, INPUT_PLAYER_BUTTONS, input_valid_scancode);
   input_parse_codes(get_config_string("input", "joy1_buttons", input_default_joystick),
                     input_default_joystick, input_joystick_1_buttons, INPUT_JOYSTICK_BUTTONS,
                     input_valid_joystick_button);
   input_parse_codes(get_config_string("input", "joy2_buttons", input_default_joystick),
                     input_default_joystick, input_joystick_2_buttons, INPUT_JOYSTICK_BUTTONS,
                     input_valid_joystick_button);

   // Any interval up to INT_MAX is let through, which is why input_autosave_step multiplies in
   // long long.
   input_autosave_interval = config_get_clamped("timing", "autosave_interval", 0, 0, INT_MAX);
}

// Mirrors input_load_settings: section names, keys and the order of the numbers must stay the same
// in both, or saved mappings are lost or moved to other buttons.
void input_save_settings(void)
{
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      char name[32];
      std::snprintf(name, sizeof name, "player_%d_device", player + 1);
      set_config_int("input", name, input_player_device[player]);
   }
   set_config_int("input", "enable_zapper", input_enable_zapper);

   // Eight ints of at most 11 characters, seven spaces and the terminator need 96 bytes.
   char text[128];
   const int *k = input_key_set_1;
   std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d", k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
   set_config_string("input", "key1_scancodes", text);
   k = input_key_set_2;
   std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d", k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
   set_config_string("input", "key2_scancodes", text);
   const int *j = input_joystick_1_buttons;
   std::snprintf(text, sizeof text, "%d %d %d %d", j[0], j[1], j[2], j[3]);
   set_config_string("input", "joy1_buttons", text);
   j = input_joystick_2_buttons;
   std::snprintf(text, sizeof text, "%d %d %d %d", j[0], j[1], j[2], j[3]);
   set_config_string("input", "joy2_buttons", text);

   set_config_int("timing", "autosave_interval", input_autosave_interval);
}

// ---------------------------------------------------------------- lifecycle

int input_init(void)
{
   install_keyboard();
   install_mouse();
   // load_joystick_data restores the driver and calibration from the configuration and returns
   // nonzero when it can't; only then is the hardware probed.
   if (load_joystick_data(nullptr) != 0)
      install_joystick(JOY_TYPE_AUTODETECT);

   input_load_settings();
   std::memset(chat_text, 0, sizeof chat_text);
   chat_scroll = 0;
   input_mode = INPUT_MODE_LIVE;
   return 0;
}

// The settings live in plain arrays here, so they can still be written after the devices are
// removed.
void input_exit(void)
{
   remove_keyboard();
   remove_mouse();
   remove_joystick();
   input_save_settings();
}

// Touches only the console's side. Mappings, mode, chat line and autosave counter carry on through
// a reset.
void input_reset(void)
{
   input_strobe = 0;
   input_port_1_position = 0;
   input_port_2_position = 0;
   // Every button starts released; a player without a device keeps it so.
   std::memset(input_buttons, 0, sizeof input_buttons);
}

// ---------------------------------------------------------------- ports

// One step of a port's 24-read sequence: the position before the read, the
// near and far joypads, and the read at which the signature bit shows.
static int input_shift_port(int *position, const int *near_pad, const int *far_pad, int signature_at,
                            int extra_bits)
{
   const int p = *position;
   int value = extra_bits;
   // With p = 9 the read shows far_pad[1], the far player's B: 0x41 when held, 0x40 when not.
   // Reads 16 to 23 carry no button, just the extra bits and, at signature_at, a 1 in bit 0.
   if (p < 8)
      value |= near_pad[p] | 0x40;
   else if (p < 16)
      value |= far_pad[p - 8] | 0x40;
   else if (p == signature_at)
      value |= 1;

   // The 24th read (p = 23) rewinds the port, so a game that reads on without a strobe sees the
   // sequence again.
   if (p >= INPUT_PORT_LAST)
      *position = 0;
   else
      *position = p + 1;
   return value;
}

// Reading has a side effect: each call moves that port one step on. Players 1 and 3 share $4016,
// players 2 and 4 share $4017, and the signature bit comes at read 19 on the first and 18 on the
// second.
int input_read(int address)
{
   switch (address) {
   case 0x4016:
      return input_shift_port(&input_port_1_position, input_buttons[0], input_buttons[2], 19, 0);
   case 0x4017:
      // Drops bits left from before the gun was turned off, which would otherwise stay in every
      // read of the port.
      if (!input_enable_zapper)
         input_zapper_bits = 0;
      return input_shift_port(&input_port_2_position, input_buttons[1], input_buttons[3], 18,
                              input_zapper_bits);
   default:
      return 0;
   }
}

void input_write(int address, int value)
{
   if (address != 0x4016)
      return;
   // The shift registers reload on the falling edge of the strobe.
   if (!(value & 1) && (input_strobe & 1)) {
      input_port_1_position = 0;
      input_port_2_position = 0;
   }
   // Stored last because the edge test needs the previous value. Writing 1 and then 0 rewinds both
   // ports; a second 0 does not.
   input_strobe = value;
}

// ---------------------------------------------------------------- light gun

void input_update_zapper(void)
{
   // Sets the position and trigger that input_update_zapper_light works from, so it has to run
   // first for the light test to use the current aim.
   const input_host *host = input_current_host;
   int x, y;
   host->mouse_position(&x, &y);
   input_zapper_trigger = (host->mouse_buttons() & 1) ? 1 : 0;

   // Keep the pointer within the 256 x 240 picture.
   int cx = x < 0 ? 0 : (x > 255 ? 255 : x);
   int cy = y < 0 ? 0 : (y > 239 ? 239 : y);
   // A pointer at x = 300 is put back at 255, so moving the mouse left takes effect at once
   // instead of first crossing the excess.
   if (cx != x || cy != y)
      host->position_mouse(cx, cy);
   input_zapper_x = cx;
   input_zapper_y = cy;
   input_zapper_on_screen = 1;
}

void input_update_zapper_light(void)
{
   // Starts from darkness and clears the bit only for a bright pixel. The results are 0x08 for an
   // idle gun in the dark, 0x18 with the trigger pulled, 0x10 for the trigger on white and 0 for
   // white alone.
   input_zapper_bits = INPUT_ZAPPER_NO_LIGHT | (input_zapper_trigger ? INPUT_ZAPPER_TRIGGER : 0);
   if (!input_zapper_on_screen || !video_buffer)
      return;
   // The gun's photodiode only reacts to the brightest whites, $20 and $30
   // (stored one above the NES colour).
   int pixel = getpixel(video_buffer, input_zapper_x, input_zapper_y);
   if (pixel == 0x21 || pixel == 0x31)
      input_zapper_bits &= ~INPUT_ZAPPER_NO_LIGHT;
}

// ---------------------------------------------------------------- devices

int input_get_player_device(int player)
{
   if (player < 0 || player >= INPUT_PLAYERS)
      return INPUT_DEVICE_NONE;
   return input_player_device[player];
}

void input_set_player_device(int player, int device)
{
   // Bad values are ignored and the old device stays, so input_player_device keeps to values that
   // input_read_devices knows.
   if (player < 0 || player >= INPUT_PLAYERS || !input_valid_device(device))
      return;
   input_player_device[player] = device;
}

// The range of button depends on the device: 0 to 7 for a key set, 0 to 3 for a joystick. The
// mouse and no device have no mapping, and calls for them do nothing.
void input_set_mapping(int device, int button, int code)
{
   switch (device) {
   case INPUT_DEVICE_KEY_SET_1:
   case INPUT_DEVICE_KEY_SET_2:
      if (button < 0 || button >= INPUT_PLAYER_BUTTONS || !input_valid_scancode(code))
         return;
      (device == INPUT_DEVICE_KEY_SET_1 ? input_key_set_1 : input_key_set_2)[button] = code;
      break;
   case INPUT_DEVICE_JOYSTICK_1:
   case INPUT_DEVICE_JOYSTICK_2:
      if (button < 0 || button >= INPUT_JOYSTICK_BUTTONS || !input_valid_joystick_button(code))
         return;
      (device == INPUT_DEVICE_JOYSTICK_1 ? input_joystick_1_buttons : input_joystick_2_buttons)[button] = code;
      break;
   default:
      break;
   }
}

static void input_read_key_set(int *buttons, const int *key_set)
{
   for (int j = 0; j < INPUT_PLAYER_BUTTONS; j++)
      buttons[j] = input_current_host->key_down(key_set[j]) ? 1 : 0;
}

static void input_read_joystick(int *buttons, int index)
{
   const JOYSTICK_INFO *stick = input_current_host->joystick(index);
   const int *map = index == 0 ? input_joystick_1_buttons : input_joystick_2_buttons;
   // Stands in for the buttons that a small joystick lacks, so changing a key set also affects the
   // joystick of the same number.
   const int *keys = index == 0 ? input_key_set_1 : input_key_set_2;

   buttons[INPUT_BUTTON_A] = stick->button[map[0]].b ? 1 : 0;
   buttons[INPUT_BUTTON_B] = stick->button[map[1]].b ? 1 : 0;
   // A two-button stick gives A and B, while Select and Start come from the keyboard.
   if (stick->num_buttons < 4) {
      buttons[INPUT_BUTTON_SELECT] = input_current_host->key_down(keys[INPUT_BUTTON_SELECT]) ? 1 : 0;
      buttons[INPUT_BUTTON_START] = input_current_host->key_down(keys[INPUT_BUTTON_START]) ? 1 : 0;
   } else {
      buttons[INPUT_BUTTON_SELECT] = stick->button[map[2]].b ? 1 : 0;
      buttons[INPUT_BUTTON_START] = stick->button[map[3]].b ? 1 : 0;
   }
   // Axis 1 is vertical and axis 0 horizontal; d1 is the up or left flag, d2 the down or right
   // one.
   buttons[INPUT_BUTTON_UP] = stick->stick[0].axis[1].d1 ? 1 : 0;
   buttons[INPUT_BUTTON_DOWN] = stick->stick[0].axis[1].d2 ? 1 : 0;
   buttons[INPUT_BUTTON_LEFT] = stick->stick[0].axis[0].d1 ? 1 : 0;
   buttons[INPUT_BUTTON_RIGHT] = stick->stick[0].axis[0].d2 ? 1 : 0;
}

static void input_read_mouse(int *buttons)
{
   const input_host *host = input_current_host;
   host->poll_mouse();
   int held = host->mouse_buttons();
   // Bit 1 is the right mouse button and bit 0 the left, so the right one is A and the left one B.
   buttons[INPUT_BUTTON_A] = (held & 2) ? 1 : 0;
   buttons[INPUT_BUTTON_B] = (held & 1) ? 1 : 0;
   buttons[INPUT_BUTTON_SELECT] = host->key_down(input_key_set_1[INPUT_BUTTON_SELECT]) ? 1 : 0;
   buttons[INPUT_BUTTON_START] = host->key_down(input_key_set_1[INPUT_BUTTON_START]) ? 1 : 0;

   int dx, dy;
   // Mickeys count the movement since the previous call, so a direction is held only while the
   // mouse keeps moving between polls.
   host->mouse_mickeys(&dx, &dy);
   // The movement needed grows with the screen. At 640 x 480 the thresholds are 5 and 3: dx = 6
   // presses Right, dx = 5 presses nothing. Below 128 pixels the threshold is 0 and any movement
   // counts.
   const int tx = host->screen_width() / 128;
   const int ty = host->screen_height() / 128;
   buttons[INPUT_BUTTON_UP] = dy < -ty ? 1 : 0;
   buttons[INPUT_BUTTON_DOWN] = dy > ty ? 1 : 0;
   buttons[INPUT_BUTTON_LEFT] = dx < -tx ? 1 : 0;
   buttons[INPUT_BUTTON_RIGHT] = dx > tx ? 1 : 0;
}

static void input_read_devices(void)
{
   // The sticks are polled at most once per call, so two players on joysticks are read from the
   // same moment.
   bool joysticks_polled = false;
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      int *buttons = input_buttons[player];
      switch (input_player_device[player]) {
      case INPUT_DEVICE_KEY_SET_1:
         input_read_key_set(buttons, input_key_set_1);
         break;
      case INPUT_DEVICE_KEY_SET_2:
         input_read_key_set(buttons, input_key_set_2);
         break;
      case INPUT_DEVICE_JOYSTICK_1:
      case INPUT_DEVICE_JOYSTICK_2:
         if (!joysticks_polled) {
            input_current_host->poll_joystick();
            joysticks_polled = true;
         }
         // Gives 0 or 1, which depends on the two joystick constants being adjacent.
         input_read_joystick(buttons, input_player_device[player] - INPUT_DEVICE_JOYSTICK_1);
         break;
      case INPUT_DEVICE_MOUSE:
         input_read_mouse(buttons);
         break;
      default:
         break;
      }
   }

   // A joypad's rocker cannot press opposite directions together.
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      int *buttons = input_buttons[player];
      // Both are released; neither direction wins. This runs before input_finish records the
      // frame, so a recording holds the result and playback needs no such step.
      if (buttons[INPUT_BUTTON_UP] && buttons[INPUT_BUTTON_DOWN])
         buttons[INPUT_BUTTON_UP] = buttons[INPUT_BUTTON_DOWN] = 0;
      if (buttons[INPUT_BUTTON_LEFT] && buttons[INPUT_BUTTON_RIGHT])
         buttons[INPUT_BUTTON_LEFT] = buttons[INPUT_BUTTON_RIGHT] = 0;
   }
}

// ---------------------------------------------------------------- replays

// Sets the four joypads from the next recorded frame; true when the data
// has ended, in which case playback has been stopped.
static bool input_play_frame(void)
{
   // A frame is four bytes in player order, bit j being button j: 0x81 is A and Right.
   // input_record_frame must write the same layout.
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      uint8_t data = 0;
      // The byte is unpacked before the end flag is acted on, so data that arrives together with
      // the flag still counts. Players after that one keep their buttons from the frame before.
      bool ended = input_current_host->get_replay_data(&data);
      for (int j = 0; j < INPUT_PLAYER_BUTTONS; j++)
         input_buttons[player][j] = (data >> j) & 1;
      if (ended) {
         input_current_host->gui_stop_replay();
         return true;
      }
   }
   return false;
}

static void input_record_frame(void)
{
   for (int player = 0; player < INPUT_PLAYERS; player++) {
      uint8_t data = 0;
      for (int j = 0; j < INPUT_PLAYER_BUTTONS; j++)
         if (input_buttons[player][j])
            data |= 1 << j;
      input_current_host->put_replay_data(data);
   }
}

// Every poll that lets a frame run ends here, so that a recording holds
// exactly one entry per frame, chat and pause frames included.
static int input_finish(int result)
{
   // A nonzero result ends the program, so no frame follows and nothing is recorded.
   if (result == 0 && (input_mode & INPUT_MODE_RECORD))
      input_record_frame();
   return result;
}

// ---------------------------------------------------------------- the poll

static void input_autosave_step(void)
{
   // The early return leaves the counter as it is: after a recording the count goes on from where
   // it stopped.
   if (!(input_mode & (INPUT_MODE_LIVE | INPUT_MODE_CHAT)) || (input_mode & INPUT_MODE_RECORD) ||
       input_autosave_interval <= 0)
      return;
   input_autosave_counter++;
   // At or past the target: a change of interval or speed can leave the
   // counter beyond it. The target is counted wide: the interval comes from
   // the settings file and a long one must not wrap into the past.
   if (input_autosave_counter >= (long long)input_autosave_interval * machine_frame_rate()) {
      input_autosave_active = 1;
      // Built like a readkey value, with the scancode in the high byte and no character, so the
      // handler takes it as a typed F3.
      input_current_host->gui_handle_key(KEY_F3 << 8);
      input_autosave_active = 0;
      input_autosave_counter = 0;
   }
}

// Printable ASCII only. Function and arrow keys, which carry character 0, add nothing to the line.
static bool input_is_chat_character(int c) { return c >= 32 && c < 127; }

// A key typed while the chat line is open; true when it was the Enter that
// closed the line.
static bool input_chat_key(int scancode, int character)
{
   const size_t length = std::strlen(chat_text);

   if (scancode == KEY_BACKSPACE) {
      if (length > 0) {
         chat_text[length - 1] = 0;
         if (chat_scroll > 0)
            chat_scroll--;
      }
      return false;
   }

   if (scancode == KEY_ENTER) {
      // Enter on an empty line closes it without showing a message.
      if (length > 0) {
         input_current_host->show_message(chat_text);
         video_set_message_time(5000);
         std::memset(chat_text, 0, sizeof chat_text);
      }
      chat_scroll = 0;
      input_mode &= ~INPUT_MODE_CHAT;
      // During playback the joypads belong to the replay, so the host devices must not be switched
      // back on.
      if (!(input_mode & INPUT_MODE_PLAYBACK))
         input_mode |= INPUT_MODE_LIVE;
      // Half a second of polls, 30 at 60 frames per second. It keeps an Enter that is still held
      // down from reaching a joypad button mapped to it.
      input_pause_frames = machine_frame_rate() / 2;
      return true;
   }

   if (length < INPUT_CHAT_MAX_TYPED && input_is_chat_character(character)) {
      chat_text[length] = (char)character;
      chat_text[length + 1] = 0;
      // A width of 0 means no graphics mode, and then nothing scrolls.
      const int width = input_current_host->screen_width();
      // With a screen 256 wide and 8-pixel characters, 30 characters (240 + 6) still fit below
      // 251, while the 31st (248 + 6) scrolls by one, as does each one after it.
      if (width > 0 && input_current_host->text_width(chat_text) + 6 > width - 5)
         chat_scroll++;
   }
   return false;
}

// ESC: the menu interface, or the end of the program when it is disabled.
static int input_escape(void)
{
   const input_host *host = input_current_host;
   int result = 1;
   // Without the menu, ESC ends the program at once and asks nothing.
   if (machine_disable_gui)
      return result;

   // Every way out of the loop, the break included, reaches resume_timing below; a return added
   // inside would leave the timing suspended.
   host->suspend_timing();
   do {
      result = host->gui_show(0);
      // A nonzero result from the menu asks to leave. With a ROM loaded the user is asked first,
      // and a refusal sets gui_needs_restart so that the loop opens the menu again.
      if (result && rom_is_loaded && !quit_requested()) {
         host->audio_suspend();
         if (!host->confirm_exit()) {
            gui_needs_restart = 1;
            result = 0;
         }
         host->audio_resume();
      }
      // The close button or a signal while the menu or the question is open
      // ends the program as it does during play, without a question.
      if (quit_requested()) {
         result = 1;
         break;
      }
   } while (gui_needs_restart);
   host->resume_timing();

   // The menu may have closed the cartridge; there is then nothing to run.
   if (!rom_is_loaded)
      result = 1;
   return result;
}

// Runs once before each frame; 0 lets the frame run and nonzero ends the program. New return paths
// that let a frame run should go through input_finish, or a recording loses step with the frames.
int input_process(void)
{
   const input_host *host = input_current_host;
   int result = 0;

   // Remembered because a key handled below can start playback from the menu. Without it, a replay
   // already playing would take a second recorded frame in the same poll.
   const bool played = (input_mode & INPUT_MODE_PLAYBACK) != 0;
   if (played && input_play_frame())
      return 0;

   // Comes before the pause test, so paused frames count towards the next autosave too.
   input_autosave_step();

   // Returns before the key loop, so keys typed during the pause wait in the queue until it is
   // over.
   if ((input_mode & INPUT_MODE_LIVE) && input_pause_frames > 0) {
      input_pause_frames--;
      return input_finish(0);
   }

   while (host->keypressed()) {
      const int value = host->readkey();
      const int scancode = (value >> 8) & 0xff;
      const int character = value & 0xff;

      // Only the Enter that closes the line ends the poll here. Other keys typed into the line go
      // on to the ESC test and the hot-key handlers as well.
      if (input_mode & INPUT_MODE_CHAT) {
         if (input_chat_key(scancode, character))
            return input_finish(result);
      }
      if (scancode == KEY_ESC) {
         result = input_escape();
      } else if (scancode == KEY_BACKSPACE && !(input_mode & INPUT_MODE_CHAT)) {
         // With live mode off input_read_devices is not run, so letters typed into the line don't
         // press joypad buttons.
         input_mode &= ~INPUT_MODE_LIVE;
         input_mode |= INPUT_MODE_CHAT;
      }
      host->video_handle_key(value);
      host->gui_handle_key(value);
   }

   // Playback that began in this poll (from the menu) takes its first frame
   // now, so the frame about to run gets the input recorded for it.
   if (!played && (input_mode & INPUT_MODE_PLAYBACK) && input_play_frame())
      return result;

   // In chat or playback the host devices are left alone, and input_buttons stays as the replay or
   // the last live poll set it.
   if (!(input_mode & INPUT_MODE_LIVE))
      return input_finish(result);

   input_read_devices();
   return input_finish(result);
}

// ---------------------------------------------------------------- state

bool input_save_state(PACKFILE *file, int)
{
   // The order of the three bytes is the chunk's format and must match input_load_state. Buttons
   // are left out.
   state_writer out(file);
   out.byte(input_strobe);
   out.byte(input_port_1_position);
   out.byte(input_port_2_position);
   return out.close();
}

// A position that no sequence can reach (a damaged or foreign file) would
// never rewind; it starts the sequence over instead.
static int input_loaded_position(int value)
{
   // 23 is kept, since it is the last read of a sequence; 24 and above become 0.
   return value > INPUT_PORT_LAST ? 0 : value;
}

bool input_load_state(PACKFILE *file, int)
{
   state_reader in(file);
   // Read into locals first and copied only once close has reported success, so a chunk that fails
   // to load leaves the running ports untouched.
   int strobe = in.byte();
   int port_1 = in.byte();
   int port_2 = in.byte();
   if (!in.close())
      return false;
   input_strobe = strobe;
   input_port_1_position = input_loaded_position(port_1);
   input_port_2_position = input_loaded_position(port_2);
   return true;
}
