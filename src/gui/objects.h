// Themed dialog objects and menu drawing: Allegro's dialog procedures and
// menu hooks drawn in the colours of the current theme.
#pragma once

#include <allegro.h>

// Fields beyond Allegro's own (x, y, w, h, flags, key):
//   gui_label_proc          dp2 text, dp3 font or null
//   gui_frame_proc          dp2 title (also the dialog's key under [dialogs]), dp3 font
//   gui_themed_button_proc  dp text, dp2 callback or null
//   gui_check_proc          dp text, dp2 callback or null
//   gui_themed_list_proc    dp list getter, dp3 selection callback or null, d1 d2 as d_list_proc
//   gui_textbox_proc        dp text, as d_textbox_proc (read-only: only the scrolling keys)
//   gui_chat_edit_proc      dp line buffer, d1 limit, as d_edit_proc; Enter sends the line
//   gui_title_edit_proc     dp title buffer, d1 limit, as d_edit_proc; the text also stays
//                           within the bytes a machine-state or replay file holds for its
//                           title, in whole characters
//   gui_radio_proc          dp text, dp2 callback or null, d1 group, d2 the caller's value
//   gui_close_proc          dp text ("X"), drawn in the small font
// A callback takes the object and returns an Allegro result code.
typedef int (*gui_object_callback)(DIALOG *d);

// Draws one object of the running dialog again at once, the mouse hidden
// meanwhile.
void gui_redraw_object(DIALOG *d);

int gui_label_proc(int msg, DIALOG *d, int c);
int gui_frame_proc(int msg, DIALOG *d, int c);
int gui_themed_button_proc(int msg, DIALOG *d, int c);
int gui_check_proc(int msg, DIALOG *d, int c);
int gui_themed_list_proc(int msg, DIALOG *d, int c);
int gui_textbox_proc(int msg, DIALOG *d, int c);
int gui_chat_edit_proc(int msg, DIALOG *d, int c);
int gui_title_edit_proc(int msg, DIALOG *d, int c);
int gui_radio_proc(int msg, DIALOG *d, int c);
int gui_close_proc(int msg, DIALOG *d, int c);
// The box behind Allegro's own dialogs (its alerts and file selector, through
// its gui_shadow_box_proc hook): Allegro's shadowed box, which also ends its
// dialog once the program is asked to end. The dialog then ends as if the
// box had been chosen: an alert answers 2 and the file selector gives back
// its path as chosen, so their callers look at the request themselves.
int gui_standard_box_proc(int msg, DIALOG *d, int c);

// Allegro's gui_menu_draw_menu and gui_menu_draw_menu_item hooks.
void gui_draw_menu(int x, int y, int w, int h);
void gui_draw_menu_item(MENU *m, int x, int y, int w, int h, int bar, int sel);
