// The menu interface.
#pragma once

extern unsigned char gui_needs_restart;
extern unsigned char gui_active;

int gui_init(void);
int gui_show(int first_run);
void gui_exit(void);
void gui_handle_key(int key);
void gui_stop_replay(void);
