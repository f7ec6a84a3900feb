// Allegro and the GUI loop as the dialog callbacks reach them.
#include "gui/dialog_host.h"

#include "gui/gui.h"
#include "gui/objects.h"

// Allegro's poll_joystick answers with a status that no caller needs.
static void host_poll_joystick(void) { poll_joystick(); }

const gui_dialog_host gui_allegro_dialog_host = {
   gui_alert,
   gui_run_dialog,
   gui_redraw_object,
   gui_present,
   update_dialog,
   clear_keybuf,
   keypressed,
   readkey,
   host_poll_joystick,
   calibrate_joystick_name,
   calibrate_joystick,
   save_joystick_data,
   gui_file_select,
};

static const gui_dialog_host *gui_dialog_host_current = &gui_allegro_dialog_host;

void gui_set_dialog_host(const gui_dialog_host *host)
{
   gui_dialog_host_current = host ? host : &gui_allegro_dialog_host;
}

const gui_dialog_host &gui_dialog_host_in_use(void) { return *gui_dialog_host_current; }
