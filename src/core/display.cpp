// The program's connection to the X server. Kept apart from the rest, since
// Xlib's header defines common names (None, Status, Bool, True) as macros.
#include "core/display.h"

#include <X11/Xlib.h>

static void (*display_loss_handler)(void) = nullptr;
static void (*display_refusal_handler)(void) = nullptr;

static int display_connection_broken(Display *)
{
   display_loss_handler();
   return 0;
}

static int display_request_refused(Display *, XErrorEvent *)
{
   display_refusal_handler();
   return 0;
}

void display_on_loss(void (*lost)(void), void (*refused)(void))
{
   display_loss_handler = lost;
   display_refusal_handler = refused;
   XSetIOErrorHandler(lost ? display_connection_broken : nullptr);
   XSetErrorHandler(refused ? display_request_refused : nullptr);
}
