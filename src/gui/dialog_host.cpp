// Allegro and the GUI loop as the dialog callbacks reach them.
#include "gui/dialog_host.h"

#include "gui/gui.h"

static void host_redraw(DIALOG *object)
{
   scare_mouse();
   object_message(object, MSG_DRAW, 0);
   unscare_mouse();
}

static void host_clear_keybuf(void) { clear_keybuf(); }
static int host_keypressed(void) { return keypressed(); }
static int host_readkey(void) { return readkey(); }
static void host_poll_joystick(void) { poll_joystick(); }
static const char *host_calibrate_joystick_name(int n) { return calibrate_joystick_name(n); }
static int host_calibrate_joystick(int n) { return calibrate_joystick(n); }
static int host_save_joystick_data(const char *filename) { return save_joystick_data(filename); }

const gui_dialog_host gui_allegro_dialog_host = {
   alert,
   gui_run_dialog,
   host_redraw,
   gui_present,
   host_clear_keybuf,
   host_keypressed,
   host_readkey,
   host_poll_joystick,
   host_calibrate_joystick_name,
   host_calibrate_joystick,
   host_save_joystick_data,
};

static const gui_dialog_host *gui_dialog_host_current = &gui_allegro_dialog_host;

void gui_set_dialog_host(const gui_dialog_host *host)
{
   gui_dialog_host_current = host ? host : &gui_allegro_dialog_host;
}

const gui_dialog_host &gui_dialog_host_in_use(void) { return *gui_dialog_host_current; }
