// What the callbacks of the cheat manager and the input dialog ask of
// Allegro and of the GUI loop while their dialog runs: alerts, nested
// dialogs, single objects drawn again, the waiting pass, the keyboard and
// joystick calibration; the file selector of Main > Open...; and the steps
// of the dialog loop itself (Allegro's dialog player and the waiting pass).
// The tests put a scripted host in its place.
#pragma once

#include <allegro.h>

struct gui_dialog_host {
   // Allegro's alert: three lines (null for none), two buttons (null for
   // none) and their keys; 1 or 2 for the button chosen.
   int (*alert)(const char *line1, const char *line2, const char *line3, const char *button1,
                const char *button2, int key1, int key2);
   // The standard dialog runner: the index of the closing object.
   int (*run_dialog)(DIALOG *dialog);
   // Draws one object of the running dialog again, the mouse hidden meanwhile.
   void (*redraw)(DIALOG *object);
   // One idle pass of the GUI loop, while a callback waits for the user.
   void (*present)(void);
   // Allegro's dialog player: deals with the mouse or one key, or sends the
   // idle messages; 0 once the dialog has closed.
   int (*update_dialog)(DIALOG_PLAYER *player);
   void (*clear_keybuf)(void);
   int (*keypressed)(void);
   int (*readkey)(void); // scancode in bits 8 to 15, character below
   void (*poll_joystick)(void);
   // Allegro's calibration of joystick n: the instruction for its next step
   // (or null), the step itself (0 when it succeeded), and the writing of
   // the calibration data into the configuration (filename null).
   const char *(*calibrate_joystick_name)(int n);
   int (*calibrate_joystick)(int n);
   int (*save_joystick_data)(const char *filename);
   // Allegro's file selector: starts at `path` (size bytes) and leaves the
   // chosen path there; nonzero when the user confirmed.
   int (*file_select)(const char *title, char *path, const char *extensions, int size, int width, int height);
};

extern const gui_dialog_host gui_allegro_dialog_host;

// The host in use; null puts Allegro's back.
void gui_set_dialog_host(const gui_dialog_host *host);
const gui_dialog_host &gui_dialog_host_in_use(void);
