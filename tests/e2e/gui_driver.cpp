// Test driver of the end-to-end tests: opens the display as the program does
// (settings from qelvanew.cfg in the current folder) and runs dialogs of the
// menu interface through the standard dialog runner, reporting on standard
// output what happened ("ready" first, once the screen is drawn):
//   gui_driver dialog RUNS  the "Save State" dialog RUNS times; after each
//                           run "closed INDEX at X,Y size WxH"
//   gui_driver check        a dialog with a themed check box whose callback
//                           reports "toggled COUNT SELECTED"; then "closed INDEX"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/objects.h"
#include "video/video.h"

namespace {

int toggles = 0;

int count_toggle(DIALOG *d)
{
   toggles++;
   std::printf("toggled %d %d\n", toggles, (d->flags & D_SELECTED) ? 1 : 0);
   return D_O_K;
}

void *text(const char *s) { return const_cast<char *>(s); }

DIALOG check_dialog[] = {
   {gui_frame_proc, 0, 0, 250, 104, 0, 0, 0, 0, 0, 0, nullptr, text("Check Test"), nullptr},
   {gui_close_proc, 218, 4, 16, 12, 0, 0, 0, D_EXIT, 0, 0, text("X"), nullptr, nullptr},
   {gui_check_proc, 20, 40, 96, 12, 0, 0, 'e', 0, 0, 0, text("&Enabled"), (void *)count_toggle, nullptr},
   {d_button_proc, 180, 72, 51, 16, 0, 0, 'o', D_EXIT, 0, 0, text("&OK"), nullptr, nullptr},
   GUI_DIALOG_END,
};

void report_close(int index, const DIALOG *dialog)
{
   std::printf("closed %d at %d,%d size %dx%d\n", index, dialog->x, dialog->y, dialog->w, dialog->h);
}

} // namespace

int main(int argc, char *argv[])
{
   if (argc < 2)
      return 2;
   std::setvbuf(stdout, nullptr, _IOLBF, 0);
   if (allegro_init() != 0)
      return 1;
   set_config_file("qelvanew.cfg");
   set_window_title("Qelvane gui driver");
   if (install_timer() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return 1;
   if (video_init() != 0)
      return 1;
   gui_init();
   gui_active = 1;
   gui_redraw();
   std::printf("ready\n");

   if (std::strcmp(argv[1], "dialog") == 0) {
      const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
      for (int i = 0; i < runs; i++)
         report_close(gui_run_dialog(gui_save_state_dialog), gui_save_state_dialog);
   } else if (std::strcmp(argv[1], "check") == 0) {
      report_close(gui_run_dialog(check_dialog), check_dialog);
   }

   gui_active = 0;
   gui_exit();
   video_exit();
   return 0;
}
END_OF_MAIN()
