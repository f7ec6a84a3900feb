// The program's connection to the X server, on which Allegro draws the
// window and reads the keyboard and mouse: what happens when it breaks.
#pragma once

// Makes `lost` what runs, on the thread that finds the connection broken (the
// X server ended), in place of Xlib's own handler, which ends the process
// through exit(). `lost` must not return: Xlib would then call exit() all
// the same. `refused` runs in the same way when the X server refuses a
// request of the program (its window was destroyed from outside, say), in
// place of Xlib's handler, which ends the process too; the program goes on
// when it returns.
void display_on_loss(void (*lost)(void), void (*refused)(void));
