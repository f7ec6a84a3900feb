// A scripted stand-in for what the dialog callbacks ask of Allegro (alerts,
// nested dialogs, redraws, the waiting pass, keys, joystick calibration, the
// file selector),
// installed for the life of a GuiDialogScript, and the messages the
// callbacks show, as the log records them.
#pragma once

#include <allegro.h>
#include <deque>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "gui/dialog_host.h"
#include "gui/gui.h"
#include "test_support.h"

struct GuiScriptedAlert {
   std::string line1, line2, line3, button1, button2;
   int key1, key2;
};

class GuiDialogScript {
 public:
   // What the user does: the answer to each alert in turn (1 when none is
   // left), the run of each nested dialog, the keys pressed (each becomes
   // available after `key_delay` waiting passes), and what happens at each
   // joystick poll.
   std::deque<int> alert_answers;
   std::function<int(DIALOG *)> on_run_dialog = [](DIALOG *) { return -1; };
   std::deque<int> keys;
   int key_delay = 0;
   std::function<void(int poll)> on_poll = [](int) {};
   std::function<const char *(int)> on_calibrate_name = [](int) { return (const char *)"Centre the joystick"; };
   std::function<int(int)> on_calibrate = [](int) { return 0; };
   // The file selector: what the user leaves in the path (given the path it
   // starts at) and whether they confirm; cancelled by default.
   std::function<int(char *path, int size)> on_file_select = [](char *, int) { return 0; };

   // What the callbacks did.
   std::vector<GuiScriptedAlert> alerts;
   std::vector<DIALOG *> dialogs_run;
   std::vector<DIALOG *> redrawn;
   int presents = 0, polls = 0, keybuf_clears = 0, calibrations = 0, joystick_saves = 0;
   std::vector<std::string> saved_joystick_files;
   std::vector<std::string> file_select_starts; // the path each selector started at

   GuiDialogScript()
   {
      current = this;
      gui_set_dialog_host(&scripted_host);
      log_open(log.path.c_str());
   }
   ~GuiDialogScript()
   {
      log_close();
      gui_set_dialog_host(nullptr);
      current = nullptr;
   }
   GuiDialogScript(const GuiDialogScript &) = delete;
   GuiDialogScript &operator=(const GuiDialogScript &) = delete;

   // The user-interface messages shown so far ("GUI: " lines of the log,
   // the GUI being active), in order.
   std::vector<std::string> messages()
   {
      std::ifstream in(log.path);
      std::vector<std::string> lines;
      std::string line;
      while (std::getline(in, line))
         if (line.rfind("GUI: ", 0) == 0)
            lines.push_back(line.substr(5));
      return lines;
   }

   std::string last_message()
   {
      const std::vector<std::string> all = messages();
      return all.empty() ? std::string() : all.back();
   }

 private:
   test_temp_file log;
   int waited = 0;

   static inline GuiDialogScript *current = nullptr;

   static std::string text(const char *s) { return s ? s : "(none)"; }

   static int alert(const char *l1, const char *l2, const char *l3, const char *b1, const char *b2, int k1, int k2)
   {
      current->alerts.push_back({text(l1), text(l2), text(l3), text(b1), text(b2), k1, k2});
      if (current->alert_answers.empty())
         return 1;
      const int answer = current->alert_answers.front();
      current->alert_answers.pop_front();
      return answer;
   }
   static int run_dialog(DIALOG *dialog)
   {
      current->dialogs_run.push_back(dialog);
      return current->on_run_dialog(dialog);
   }
   static void redraw(DIALOG *object) { current->redrawn.push_back(object); }
   // A callback that waits on and on would hang the test: after this many
   // passes the user gives up with ESC, which ends every wait.
   static constexpr int PATIENCE = 10000;
   static void present(void)
   {
      current->presents++;
      current->waited++;
      if (current->presents == PATIENCE) {
         ADD_FAILURE() << "the callback still waits after " << PATIENCE << " passes";
         current->keys = {KEY_ESC << 8};
         current->key_delay = 0;
      }
   }
   // Nested dialogs are scripted as a whole (on_run_dialog): a dialog loop
   // run here ends at once.
   static int close_dialog(DIALOG_PLAYER *) { return 0; }
   static void clear_keybuf(void)
   {
      current->keybuf_clears++;
      current->waited = 0;
   }
   static int keypressed(void) { return !current->keys.empty() && current->waited >= current->key_delay; }
   static int readkey(void)
   {
      if (current->keys.empty())
         return 0;
      const int key = current->keys.front();
      current->keys.pop_front();
      current->waited = 0;
      return key;
   }
   static void poll_joystick(void) { current->on_poll(current->polls++); }
   static const char *calibrate_name(int n) { return current->on_calibrate_name(n); }
   static int calibrate(int n)
   {
      current->calibrations++;
      return current->on_calibrate(n);
   }
   static int save_joystick(const char *file)
   {
      current->joystick_saves++;
      current->saved_joystick_files.push_back(text(file));
      return 0;
   }

   static int file_select(const char *, char *path, const char *, int size, int, int)
   {
      current->file_select_starts.push_back(path);
      return current->on_file_select(path, size);
   }

   static inline const gui_dialog_host scripted_host = {
      alert, run_dialog, redraw, present, close_dialog, clear_keybuf, keypressed, readkey, poll_joystick,
      calibrate_name, calibrate, save_joystick, file_select,
   };
};

// A key as Allegro's readkey gives it.
inline int gui_script_key(int scancode, int character = 0) { return scancode << 8 | character; }
