// Holds the X server's pointer grab, as another program in the middle of a
// drag would, so that a full-screen mode (which must grab the pointer)
// cannot be set. Prints "grabbed" once it holds the grab and keeps it until
// it is ended.
//   grab_pointer
#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

int main()
{
   Display *display = XOpenDisplay(nullptr);
   if (!display) {
      std::fprintf(stderr, "grab_pointer: cannot open the display\n");
      return 1;
   }
   const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
   XSync(display, False);
   if (result != GrabSuccess) {
      std::fprintf(stderr, "grab_pointer: the pointer is grabbed already\n");
      return 1;
   }
   std::printf("grabbed\n");
   std::fflush(stdout);
   for (;;)
      pause();
}
