// The program's connection to the X server. Kept apart from the rest, since
// Xlib's header defines common names (None, Status, Bool, True) as macros.
#include "core/display.h"

#include <X11/Xlib.h>

static void (*display_loss_handler)(void) = nullptr;
static void (*display_refusal_handler)(bool window_gone) = nullptr;

static int display_connection_broken(Display *)
{
   display_loss_handler();
   return 0;
}

// A request that names a window or a picture that is no longer there.
static int display_request_refused(Display *, XErrorEvent *error)
{
   display_refusal_handler(error->error_code == BadWindow || error->error_code == BadDrawable);
   return 0;
}

void display_on_loss(void (*lost)(void), void (*refused)(bool window_gone))
{
   display_loss_handler = lost;
   display_refusal_handler = refused;
   XSetIOErrorHandler(lost ? display_connection_broken : nullptr);
   XSetErrorHandler(refused ? display_request_refused : nullptr);
}
