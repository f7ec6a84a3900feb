// Controllers, light gun and the per-frame input poll.
#pragma once

#include <allegro.h>

enum {
   INPUT_MODE_LIVE = 1 << 0,
   INPUT_MODE_REPLAY = 1 << 1,
   INPUT_MODE_REPLAY_RECORD = 1 << 2,
   INPUT_MODE_REPLAY_PLAY = 1 << 3,
   INPUT_MODE_CHAT = 1 << 4
};

extern int input_mode;

int input_init(void);
void input_reset(void);
void input_exit(void);
int input_process(void);

// Machine-state chunk; false when the chunk cannot be opened, written or read whole.
bool input_save_state(PACKFILE *file, int version);
bool input_load_state(PACKFILE *file, int version);

int input_read(int address);
void input_write(int address, int value);
