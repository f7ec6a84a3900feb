// Test driver of the end-to-end tests: opens the display as the program does
// (settings from qelvanew.cfg in the current folder) and runs dialogs of the
// menu interface through the standard dialog runner, reporting on standard
// output what happened ("ready" first, once the screen is drawn):
//   gui_driver dialog RUNS  the "Save State" dialog RUNS times; after each
//                           run "closed INDEX at X,Y size WxH"
//   gui_driver check        a dialog with a themed check box whose callback
//                           reports "toggled COUNT SELECTED"; then "closed INDEX"
//   gui_driver netplay server|client
//                           NetPlay > Start as Server... or Start as Client...;
//                           then "result R mode M", "message TEXT" and
//                           "netplay host=H port=P nick=N" (each "-" when the
//                           key is not stored)
//   gui_driver lobby server|client...
//                           the lobby of a session of each mode in turn, over a
//                           transport that reports "chat LINE" for each line
//                           sent; then "result R mode M polls N", "load
//                           disabled D ok disabled D", "players CHECKS" (1 or
//                           0 for each player's box) and "message TEXT"
//   gui_driver layout NAME  where the objects of dialog NAME ("Cheat Manager",
//                           "Add Cheat", "Input", "Save State") lie when it
//                           is centred:
//                           "object INDEX at X,Y size WxH"; runs nothing
//   gui_driver input        the layout of the "Input" dialog, then the dialog
//                           as Options > Input > Configure... runs it, with
//                           every alert reported ("alert LINE1|LINE2|LINE3|
//                           BUTTON1") before it shows, the messages logged in
//                           messages.log, and at the end "input player P
//                           device D" and the ticked device radios
//   gui_driver type NAME    dialog NAME ("Save State", "Add Cheat", "Input")
//                           through the standard dialog runner, as the user
//                           types into it; then "closed INDEX" and, for each
//                           edit field, "field INDEX TEXT"
//   gui_driver open         Main > Open...: Allegro's file selector as the
//                           program runs it; then "closed RESULT"
//   gui_driver menu-keys    for every submenu of the menu tree, depth first, the
//                           keys that open it from the menu bar, as the line
//                           "DEPTH|ITEMS|DISABLED|PATH|KEY KEY ...": its level
//                           (1 for the menus of the bar), its item count, 1
//                           when its item is disabled, the texts leading to it
//                           and the xdotool keys, the last of which opens it
#include <allegro.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "gui/dialog_host.h"
#include "gui/commands.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/input_config.h"
#include "gui/menus.h"
#include "gui/net.h"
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

const char *line(const char *text) { return text ? text : ""; }

int reported_alert(const char *l1, const char *l2, const char *l3, const char *b1, const char *b2, int k1, int k2)
{
   std::printf("alert %s|%s|%s|%s\n", line(l1), line(l2), line(l3), line(b1));
   return alert(l1, l2, l3, b1, b2, k1, k2);
}

DIALOG *dialog_named(const char *name)
{
   for (DIALOG *d : {gui_cheat_manager_dialog, gui_add_cheat_dialog, gui_input_dialog, gui_save_state_dialog})
      if (d && std::strcmp((const char *)d[0].dp2, name) == 0)
         return d;
   return nullptr;
}

void report_layout(DIALOG *dialog)
{
   centre_dialog(dialog);
   for (int i = 0; dialog[i].proc; i++)
      std::printf("object %d at %d,%d size %dx%d\n", i, dialog[i].x, dialog[i].y, dialog[i].w, dialog[i].h);
}

bool is_edit(const DIALOG &d) { return d.proc == d_edit_proc || d.proc == gui_title_edit_proc; }

void run_typed_dialog(DIALOG *dialog)
{
   std::printf("closed %d\n", gui_run_dialog(dialog));
   for (int i = 0; dialog[i].proc; i++)
      if (is_edit(dialog[i]))
         std::printf("field %d %s\n", i, (const char *)dialog[i].dp);
}

void run_input_dialog(void)
{
   log_open("messages.log");
   gui_dialog_host host = gui_allegro_dialog_host;
   host.alert = reported_alert;
   gui_set_dialog_host(&host);
   report_layout(gui_input_dialog);
   gui_input_configure();
   gui_set_dialog_host(nullptr);
   std::printf("input player %d device %d ticked", gui_input_player, gui_input_device);
   for (int i = GUI_INPUT_KEY_SET_1; i <= GUI_INPUT_MOUSE; i++)
      if (gui_input_dialog[i].flags & D_SELECTED)
         std::printf(" %d", i);
   std::printf("\n");
   log_close();
}

// ---------------------------------------------------------------- menu keys

bool menu_end(const MENU *m) { return !m->text && !m->proc; }

// The letter an item's '&' marks, lower case; 0 for none.
int shortcut(const char *text)
{
   for (const char *c = text; *c; c++)
      if (*c == '&' && c[1])
         return std::tolower((unsigned char)c[1]);
   return 0;
}

// The first item of the menu that a key press of its letter chooses.
int first_with_key(const MENU *menu, int key)
{
   for (int i = 0; !menu_end(&menu[i]); i++)
      if (shortcut(menu[i].text) == key)
         return i;
   return -1;
}

bool own_key(const MENU *menu, int i)
{
   const int key = shortcut(menu[i].text);
   return key && first_with_key(menu, key) == i;
}

// The keys that move from an open menu (nothing selected yet) to item i and
// open its submenu: its letter when no earlier item has it, otherwise the
// arrows. On the bar the menu is opened by an earlier item's letter and
// Right moves along; in a popup Down steps over every item but the
// separators, from the first, and Right opens.
std::string keys_to(const MENU *menu, int i, bool bar)
{
   std::string keys;
   if (own_key(menu, i))
      return (bar ? "alt+" : "") + std::string(1, (char)shortcut(menu[i].text));
   if (bar) {
      int from = i - 1;
      while (from > 0 && !own_key(menu, from))
         from--;
      keys = "alt+" + std::string(1, (char)shortcut(menu[from].text));
      for (int k = from; k < i; k++)
         keys += " Right";
      return keys;
   }
   for (int k = 0; k <= i; k++)
      if (menu[k].text[0])
         keys += keys.empty() ? "Down" : " Down";
   return keys + " Right";
}

std::string plain_text(const char *text)
{
   std::string out;
   for (const char *c = text; *c; c++)
      if (*c != '&')
         out += *c;
   return out;
}

void print_menu_keys(const MENU *menu, int depth, const std::string &path, const std::string &keys)
{
   for (int i = 0; !menu_end(&menu[i]); i++) {
      const MENU *child = menu[i].child;
      if (!child)
         continue;
      int items = 0;
      while (!menu_end(&child[items]))
         items++;
      const std::string here = path.empty() ? plain_text(menu[i].text) : path + " > " + plain_text(menu[i].text);
      const std::string reach = (keys.empty() ? "" : keys + " ") + keys_to(menu, i, depth == 0);
      std::printf("%d|%d|%d|%s|%s\n", depth + 1, items, (menu[i].flags & D_DISABLED) ? 1 : 0, here.c_str(),
                  reach.c_str());
      print_menu_keys(child, depth + 1, here, reach);
   }
}

void report_close(int index, const DIALOG *dialog)
{
   std::printf("closed %d at %d,%d size %dx%d\n", index, dialog->x, dialog->y, dialog->w, dialog->h);
}

const char *stored(const char *key)
{
   const char *value = get_config_string("netplay", key, nullptr);
   return value ? value : "-";
}

void report_result(int result)
{
   std::printf("result %d mode %d\n", result, net_mode);
   std::printf("message %s\n", gui_message_text);
}

void run_netplay(const char *mode)
{
   report_result(std::strcmp(mode, "client") == 0 ? gui_netplay_client() : gui_netplay_server());
   std::printf("netplay host=%s port=%s nick=%s\n", stored("host"), stored("port"), stored("nick"));
}

// A transport on which every session opens: it counts the lobby's polls and
// reports every chat line sent.
int polls = 0;
int count_poll(void) { return ++polls; }
void count_client_poll(void) { polls++; }
void report_chat(const char *line) { std::printf("chat %s\n", line); }
int open_port(int) { return 0; }
void close_session(void) {}
int connect_host(const char *, int) { return 1; }
const net_transport open_transport = {open_port,    close_session,     count_poll,
                                      connect_host, count_client_poll, report_chat};

void run_lobby(const char *mode)
{
   net_set_transport(&open_transport);
   net_mode = std::strcmp(mode, "client") == 0 ? NET_MODE_CLIENT : NET_MODE_SERVER;
   net_set_nick("bob");
   const int result = gui_netplay_lobby();
   std::printf("result %d mode %d polls %d\n", result, net_mode, polls);
   const auto flag = [](int index, int bit) { return (gui_lobby_dialog[index].flags & bit) ? 1 : 0; };
   std::printf("load disabled %d ok disabled %d\n", flag(GUI_LOBBY_LOAD, D_DISABLED),
               flag(GUI_LOBBY_OK, D_DISABLED));
   std::printf("players");
   for (int player = 0; player < 4; player++)
      std::printf(" %d", flag(GUI_LOBBY_PLAYER_1 + player, D_SELECTED));
   std::printf("\n");
   std::printf("message %s\n", gui_message_text);
   net_set_transport(nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
   if (argc < 2)
      return 2;
   std::setvbuf(stdout, nullptr, _IOLBF, 0);
   if (allegro_init() != 0)
      return 1;
   // The settings of the folder it runs in, written back as the program
   // writes them (a dialog's position at once).
   if (!config_open_file("qelvanew.cfg"))
      return 1;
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
   } else if (std::strcmp(argv[1], "netplay") == 0 && argc > 2) {
      run_netplay(argv[2]);
   } else if (std::strcmp(argv[1], "lobby") == 0 && argc > 2) {
      for (int mode = 2; mode < argc; mode++)
         run_lobby(argv[mode]);
   } else if (std::strcmp(argv[1], "layout") == 0 && argc > 2 && dialog_named(argv[2])) {
      report_layout(dialog_named(argv[2]));
   } else if (std::strcmp(argv[1], "type") == 0 && argc > 2 && dialog_named(argv[2])) {
      run_typed_dialog(dialog_named(argv[2]));
   } else if (std::strcmp(argv[1], "open") == 0) {
      std::printf("closed %d\n", gui_open_file());
   } else if (std::strcmp(argv[1], "input") == 0) {
      run_input_dialog();
   } else if (std::strcmp(argv[1], "menu-keys") == 0) {
      print_menu_keys(gui_menu_bar, 0, "", "");
   }

   gui_active = 0;
   gui_exit();
   video_exit();
   return 0;
}
END_OF_MAIN()
