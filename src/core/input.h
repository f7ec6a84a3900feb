// Controllers, light gun and the per-frame input poll.
//
// The console's two controller ports ($4016, $4017) with a four-player
// adapter always attached and a light gun on the second port; the host
// devices that drive the joypads; and the poll the frame loop runs before
// every frame (replays, autosave, the chat line, ESC and the hot keys).
#pragma once

#include <allegro.h>
#include <cstdint>

// Bits of `input_mode`.
enum {
   INPUT_MODE_LIVE = 1,         // the host devices drive the joypads
   INPUT_MODE_REPLAY = 2,       // a replay file is open
   INPUT_MODE_RECORD = 4,       // every frame's joypad states go to the replay
   INPUT_MODE_PLAYBACK = 8,     // the joypad states come from the replay
   INPUT_MODE_CHAT = 0x10       // the chat line takes the typed characters
};

enum {
   INPUT_DEVICE_NONE = 0,
   INPUT_DEVICE_KEY_SET_1 = 1,
   INPUT_DEVICE_KEY_SET_2 = 2,
   INPUT_DEVICE_JOYSTICK_1 = 3,
   INPUT_DEVICE_JOYSTICK_2 = 4,
   INPUT_DEVICE_MOUSE = 5
};

enum { INPUT_PLAYERS = 4, INPUT_PLAYER_BUTTONS = 8, INPUT_JOYSTICK_BUTTONS = 4 };

// Joypad buttons, in the order the console shifts them out.
enum {
   INPUT_BUTTON_A = 0,
   INPUT_BUTTON_B = 1,
   INPUT_BUTTON_SELECT = 2,
   INPUT_BUTTON_START = 3,
   INPUT_BUTTON_UP = 4,
   INPUT_BUTTON_DOWN = 5,
   INPUT_BUTTON_LEFT = 6,
   INPUT_BUTTON_RIGHT = 7
};

// Light-gun bits in $4017 reads.
enum { INPUT_ZAPPER_TRIGGER = 0x10, INPUT_ZAPPER_NO_LIGHT = 0x08 };

enum { INPUT_CHAT_SIZE = 256, INPUT_CHAT_MAX_TYPED = 254 };

extern int input_mode;

extern int input_buttons[INPUT_PLAYERS][INPUT_PLAYER_BUTTONS];
extern int input_player_device[INPUT_PLAYERS];
extern int input_key_set_1[INPUT_PLAYER_BUTTONS];
extern int input_key_set_2[INPUT_PLAYER_BUTTONS];
extern int input_joystick_1_buttons[INPUT_JOYSTICK_BUTTONS];
extern int input_joystick_2_buttons[INPUT_JOYSTICK_BUTTONS];

extern int input_strobe;
extern int input_port_1_position;
extern int input_port_2_position;

extern int input_enable_zapper;
extern int input_zapper_x;
extern int input_zapper_y;
extern int input_zapper_on_screen;
extern int input_zapper_trigger;
extern int input_zapper_bits;

extern char chat_text[INPUT_CHAT_SIZE];
extern int chat_scroll;

extern int input_autosave_interval;
extern int input_autosave_counter;
extern int input_autosave_active;
extern int input_pause_frames;

// What the poll asks of Allegro's devices and of the rest of the program;
// the tests put a scripted one in its place.
struct input_host {
   int (*keypressed)(void);
   int (*readkey)(void);
   int (*key_down)(int scancode);
   void (*poll_joystick)(void);
   const JOYSTICK_INFO *(*joystick)(int index);
   void (*poll_mouse)(void);
   int (*mouse_buttons)(void);
   void (*mouse_position)(int *x, int *y);
   void (*mouse_mickeys)(int *x, int *y);
   void (*position_mouse)(int x, int y);
   int (*screen_width)(void);   // 0 without a graphics mode
   int (*screen_height)(void);
   int (*text_width)(const char *text);
   int (*confirm_exit)(void);   // nonzero: the user confirmed leaving
   int (*suspend_timing)(void);
   int (*resume_timing)(void);
   void (*audio_suspend)(void);
   void (*audio_resume)(void);
   int (*gui_show)(int first_run);
   void (*gui_handle_key)(int key);
   void (*gui_stop_replay)(void);
   void (*video_handle_key)(int key);
   void (*show_message)(const char *text);   // shown as it is, never a format
   bool (*get_replay_data)(uint8_t *data);
   void (*put_replay_data)(uint8_t data);
};

extern const input_host input_allegro_host;
void input_set_host(const input_host *host);   // null: Allegro's

int input_init(void);
void input_reset(void);
void input_exit(void);
int input_process(void);

void input_load_settings(void);
void input_save_settings(void);

int input_read(int address);
void input_write(int address, int value);

void input_update_zapper(void);
void input_update_zapper_light(void);

int input_get_player_device(int player);
void input_set_player_device(int player, int device);
void input_set_mapping(int device, int button, int code);

// The controller chunk of a machine state; false when the chunk cannot be
// opened, written or read whole.
bool input_save_state(PACKFILE *file, int version);
bool input_load_state(PACKFILE *file, int version);
