// The program's connection to the X server, on which Allegro draws the
// window and reads the keyboard and mouse: what happens when it breaks.
#pragma once

// Makes `lost` what runs, on the thread that finds the connection broken (the
// X server ended), in place of Xlib's own handler, which ends the process
// through exit(). `lost` must not return: Xlib would then call exit() all
// the same.
void display_on_loss(void (*lost)(void));
