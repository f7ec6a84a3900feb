// Commands of the Main and Machine menus (cartridges, resets, machine
// states, replays, snapshots, the recent list), the slots and their titles,
// and the hot keys that work while the game runs.
#include "gui/commands.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "core/config.h"
#include "core/cpu.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/ppu_memory.h"
#include "core/quit.h"
#include "core/rom.h"
#include "core/save.h"
#include "gui/cheats.h"
#include "gui/dialog_host.h"
#include "gui/dialogs.h"
#include "gui/menus.h"
#include "gui/settings.h"
#include "mmc/mmc.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"

int gui_state_slot = 0;
int gui_replay_slot = 0;

char gui_state_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_state_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_replay_titles[GUI_SLOT_COUNT][GUI_TEXT_SIZE];
char gui_replay_labels[GUI_SLOT_COUNT][GUI_TEXT_SIZE];

// ---------------------------------------------------------------- messages and menu items

// A menu item by its command, or a submenu item by the variable that holds
// its submenu.
struct gui_item {
   int (*proc)(void);
   MENU **submenu;
};

// Without the menus (the menu interface disabled in the settings) the hot
// keys change no items.
static void gui_enable_item(const gui_item &item, bool enabled)
{
   if (!gui_menu_bar)
      return;
   if (item.proc)
      menu_set_flag_by_proc(gui_menu_bar, item.proc, GUI_MENU_FLAG_ENABLED, enabled);
   else
      menu_set_flag_by_child(gui_menu_bar, *item.submenu, GUI_MENU_FLAG_ENABLED, enabled);
}

// ---------------------------------------------------------------- slot titles

// The titles of one kind of slot file, their menu labels and the Select
// submenu whose items show them.
struct gui_slot_list {
   void (*read_title)(int slot, char *buffer, int size);
   char (*titles)[GUI_TEXT_SIZE];
   char (*labels)[GUI_TEXT_SIZE];
   MENU **menu;
};

static const gui_slot_list gui_state_list = {save_get_state_title, gui_state_titles, gui_state_labels,
                                             &gui_state_select_menu};
static const gui_slot_list gui_replay_list = {save_get_replay_title, gui_replay_titles, gui_replay_labels,
                                              &gui_replay_select_menu};

static void gui_show_slot_title(const gui_slot_list &list, int n, const char *title)
{
   ustrzcpy(list.titles[n], GUI_TEXT_SIZE, title);
   gui_format_label(list.labels[n], n, list.titles[n]);
   if (*list.menu)
      (*list.menu)[n].text = list.labels[n];
}

static void gui_refresh_titles(const gui_slot_list &list)
{
   for (int n = 0; n < GUI_SLOT_COUNT; n++) {
      char title[GUI_TEXT_SIZE] = "Empty";
      if (rom_is_loaded)
         list.read_title(n, title, sizeof title);
      gui_show_slot_title(list, n, title);
   }
}

void gui_refresh_state_titles(void) { gui_refresh_titles(gui_state_list); }
void gui_refresh_replay_titles(void) { gui_refresh_titles(gui_replay_list); }

// The title for a new file of slot n: the slot's own title proposed (a slot
// without a file proposes "Untitled"), asked for in `dialog` while the menu
// interface is open, where anything but its OK button cancels (false);
// outside the interface the proposal stands. The slot's file is read again
// here, since the lists are only kept while the menus exist. At most the 16
// bytes a file holds, in whole characters.
static bool gui_choose_title(const gui_slot_list &list, int n, DIALOG *dialog, char (&title)[SAVE_TITLE_SIZE + 1])
{
   list.read_title(n, gui_title_text, sizeof gui_title_text);
   save_fix_title(gui_title_text, sizeof gui_title_text);
   if (gui_active) {
      if (ustrlen(gui_title_text) > GUI_TITLE_LIMIT)
         usetat(gui_title_text, GUI_TITLE_LIMIT, 0);
      if (gui_dialog_host_in_use().run_dialog(dialog) != GUI_TITLE_DIALOG_OK)
         return false;
   }
   ustrzcpy(title, sizeof title, gui_title_text);
   return true;
}

// ---------------------------------------------------------------- replays

// What a recording locks, and what playback locks; each replay opens its own
// Stop item, and NetPlay is locked by both.
static const gui_item gui_recording_locks[] = {
   {gui_open_file, nullptr},           {nullptr, &gui_open_recent_menu}, {gui_replay_record_start, nullptr},
   {nullptr, &gui_replay_select_menu}, {nullptr, &gui_replay_play_menu}, {nullptr, &gui_autosave_menu},
};
static const gui_item gui_playback_locks[] = {
   {gui_open_file, nullptr},         {nullptr, &gui_open_recent_menu},   {gui_replay_play_start, nullptr},
   {nullptr, &gui_replay_select_menu}, {nullptr, &gui_replay_record_menu}, {gui_soft_reset, nullptr},
   {gui_hard_reset, nullptr},        {gui_quick_load, nullptr},          {gui_restore_state, nullptr},
   {gui_cheat_manager, nullptr},
};

// Whether NetPlay was enabled when the replay began; it is given back so.
static bool gui_netplay_was_enabled = false;

static bool gui_netplay_enabled(void)
{
   for (const MENU *m = gui_menu_bar; m && (m->text || m->proc); m++)
      if (m->child == gui_netplay_menu)
         return !(m->flags & D_DISABLED);
   return false;
}

template <size_t N>
static void gui_lock_for_replay(const gui_item (&locks)[N], int (*stop)(void), bool locked)
{
   for (const gui_item &item : locks)
      gui_enable_item(item, !locked);
   gui_enable_item({stop, nullptr}, locked);
   if (locked)
      gui_netplay_was_enabled = gui_netplay_enabled();
   gui_enable_item({nullptr, &gui_netplay_menu}, locked ? false : gui_netplay_was_enabled);
}

int gui_replay_record_start(void)
{
   char title[SAVE_TITLE_SIZE + 1];
   if (!gui_choose_title(gui_replay_list, gui_replay_slot, gui_record_replay_dialog, title))
      return D_O_K;
   if (!save_open_replay(gui_replay_slot, "w", title)) {
      gui_error("Failed to open new machine state file.");
      return D_O_K;
   }
   gui_lock_for_replay(gui_recording_locks, gui_replay_record_stop, true);
   input_mode |= INPUT_MODE_REPLAY | INPUT_MODE_RECORD;
   gui_message("Replay recording session started.");
   // The recording takes the slot's file when it stops; the slot shows its
   // title from now on.
   gui_show_slot_title(gui_replay_list, gui_replay_slot, title);
   return D_CLOSE;
}

int gui_replay_record_stop(void)
{
   save_close_replay();
   input_mode &= ~(INPUT_MODE_REPLAY | INPUT_MODE_RECORD);
   gui_lock_for_replay(gui_recording_locks, gui_replay_record_stop, false);
   // The finished file, or the previous one when it could not take its place.
   gui_refresh_replay_titles();
   gui_message("Replay recording session stopped.");
   return D_O_K;
}

int gui_replay_play_start(void)
{
   if (!save_open_replay(gui_replay_slot, "r", nullptr)) {
      gui_error("Failed to open machine state file.");
      return D_O_K;
   }
   gui_lock_for_replay(gui_playback_locks, gui_replay_play_stop, true);
   input_mode = (input_mode & ~INPUT_MODE_LIVE) | INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK;
   gui_message("Replay playback started.");
   return D_CLOSE;
}

int gui_replay_play_stop(void)
{
   save_close_replay();
   if (!(input_mode & INPUT_MODE_CHAT))
      input_mode |= INPUT_MODE_LIVE;
   input_mode &= ~(INPUT_MODE_REPLAY | INPUT_MODE_PLAYBACK);
   gui_lock_for_replay(gui_playback_locks, gui_replay_play_stop, false);
   gui_message(gui_active ? "Replay playback stopped." : "Replay playback finished.");
   return D_O_K;
}

void gui_stop_replay(void) { gui_replay_play_stop(); }

// A replay still open when its cartridge goes is stopped first: a recording
// is kept, and the menus it locked come back.
static void gui_stop_open_replay(void)
{
   if (input_mode & INPUT_MODE_RECORD)
      gui_replay_record_stop();
   else if (input_mode & INPUT_MODE_PLAYBACK)
      gui_replay_play_stop();
}

// Both Select menus: the slot, its check mark and the message.
static int gui_select_slot(int &slot, int n, const char *message)
{
   slot = n;
   gui_update_menus();
   gui_message(message, n);
   return D_O_K;
}

static int gui_select_replay_slot(int n) { return gui_select_slot(gui_replay_slot, n, "Replay slot set to %d."); }

int gui_replay_select_0(void) { return gui_select_replay_slot(0); }
int gui_replay_select_1(void) { return gui_select_replay_slot(1); }
int gui_replay_select_2(void) { return gui_select_replay_slot(2); }
int gui_replay_select_3(void) { return gui_select_replay_slot(3); }
int gui_replay_select_4(void) { return gui_select_replay_slot(4); }
int gui_replay_select_5(void) { return gui_select_replay_slot(5); }
int gui_replay_select_6(void) { return gui_select_replay_slot(6); }
int gui_replay_select_7(void) { return gui_select_replay_slot(7); }
int gui_replay_select_8(void) { return gui_select_replay_slot(8); }
int gui_replay_select_9(void) { return gui_select_replay_slot(9); }

// ---------------------------------------------------------------- cartridges

static void gui_unload_cartridge(void)
{
   gui_stop_open_replay();
   cpu_exit();
   rom_free(&global_rom);
   rom_is_loaded = 0;
   gui_update_menus();
   gui_redraw();
}

int gui_open_rom(const char *path)
{
   // The loader sets the mirroring from the image's header at once: an
   // image that is refused gives the running cartridge its own back.
   const ppu_name_table_setup running = ppu_get_name_table_setup();
   rom loaded;
   if (rom_load(path, &loaded) != 0) {
      ppu_set_name_table_setup(running);
      gui_error("Failed to load ROM!");
      return D_O_K;
   }
   // Refused before anything is closed: the running cartridge goes on.
   if (!loaded.mapper) {
      ppu_set_name_table_setup(running);
      const int number = loaded.mapper_id;
      rom_free(&loaded);
      gui_error("Failed to load ROM: memory mapper #%d is not supported.", number);
      return D_O_K;
   }

   if (rom_is_loaded)
      gui_unload_cartridge();
   global_rom = loaded;
   rom_is_loaded = 1;
   gui_refresh_state_titles();
   gui_refresh_replay_titles();
   machine_apply_region();
   gui_restart_audio();
   // A new cartridge is a power-on: nothing of the last one's sound plays on.
   papu_reset();

   // A board refuses an image (MMC5 without character ROM, say) only when it
   // starts, after the running cartridge has gone: the menu stays open
   // without a cartridge and says why.
   const int board = global_rom.mapper_id;
   const char *board_name = global_rom.mapper->name;
   if (const int failure = machine_start_cartridge()) {
      gui_refresh_state_titles();
      gui_refresh_replay_titles();
      gui_update_menus();
      gui_redraw();
      if (failure == MACHINE_START_BOARD_REFUSED)
         gui_error("Failed to load ROM: memory mapper #%d (%s) refused the image.", board, board_name);
      else
         gui_error("Failed to load ROM!");
      return D_O_K;
   }

   gui_enable_cartridge_items(true);
   char title[GUI_TEXT_SIZE + 16];
   uszprintf(title, sizeof title, "Qelvane - %s", get_filename(global_rom.file_name));
   set_window_title(title);
   return D_CLOSE;
}

// The path opened last becomes entry 0; the oldest entry drops out.
static void gui_remember_recent(const char *path)
{
   for (int n = GUI_RECENT_COUNT - 1; n > 0; n--)
      gui_set_recent_entry(n, gui_recent_paths[n - 1]);
   gui_set_recent_entry(0, path);
}

// Whether a path can be stored in the settings file: a line break in a
// file's or folder's name would end its line there and make what follows
// lines of the file of their own (settings the user never chose).
static bool gui_fits_one_line(const char *path) { return !std::strpbrk(path, "\r\n"); }

static bool gui_folder_exists(const char *folder)
{
   // An empty folder part is the current folder.
   struct stat info;
   return !ugetc(folder) || (stat(folder, &info) == 0 && S_ISDIR(info.st_mode));
}

// The folder part of `path` into `folder`, or, when that folder does not
// exist, the nearest one above it that does (the file selector shows no way
// up from a folder that is not there); false in that case.
static bool gui_existing_folder(const char *path, char *folder, int size)
{
   replace_filename(folder, path, "", size);
   bool own = true;
   while (!gui_folder_exists(folder)) {
      own = false;
      // "/a/b/" becomes "/a/".
      usetat(folder, ustrlen(folder) - 1, 0);
      replace_filename(folder, folder, "", size);
   }
   return own;
}

int gui_open_file(void)
{
   char path[GUI_TEXT_SIZE];
   char folder[GUI_TEXT_SIZE];
   ustrzcpy(path, sizeof path, get_config_string("gui", "open_path", "/"));
   // A stored folder that has gone since.
   if (!gui_existing_folder(path, folder, (int)sizeof folder))
      ustrzcpy(path, sizeof path, folder);
   const BITMAP *target = gui_get_screen();
   const int width = (int)((float)target->w * 0.8f + 0.5f);
   const int height = (int)((float)target->h * 0.67f + 0.5f);
   const int chosen = gui_dialog_host_in_use().file_select("Supported formats (*.NES, *.GZ, *.ZIP)", path,
                                                           "NES;nes;GZ;gz;ZIP;zip", (int)sizeof path, width,
                                                           height);

   gui_existing_folder(path, folder, (int)sizeof folder);
   // A request to end the program closes the selector as if a file had
   // been chosen; the shut-down writes the settings then, folder and all.
   const bool ending = quit_requested() != QUIT_NONE;
   if (gui_fits_one_line(folder)) {
      set_config_string("gui", "open_path", folder);
      if (!ending)
         config_write_file();
   }
   if (!chosen || ending)
      return D_O_K;

   const int result = gui_open_rom(path);
   if (result == D_CLOSE && !gui_lock_recent && gui_fits_one_line(path))
      gui_remember_recent(path);
   return result;
}

static int gui_open_recent(int n)
{
   char path[GUI_TEXT_SIZE];
   ustrzcpy(path, sizeof path, gui_recent_paths[n]);
   return gui_open_rom(path);
}

int gui_open_recent_0(void) { return gui_open_recent(0); }
int gui_open_recent_1(void) { return gui_open_recent(1); }
int gui_open_recent_2(void) { return gui_open_recent(2); }
int gui_open_recent_3(void) { return gui_open_recent(3); }
int gui_open_recent_4(void) { return gui_open_recent(4); }
int gui_open_recent_5(void) { return gui_open_recent(5); }
int gui_open_recent_6(void) { return gui_open_recent(6); }
int gui_open_recent_7(void) { return gui_open_recent(7); }
int gui_open_recent_8(void) { return gui_open_recent(8); }
int gui_open_recent_9(void) { return gui_open_recent(9); }

int gui_toggle_lock_recent(void)
{
   gui_lock_recent = !gui_lock_recent;
   gui_update_menus();
   return D_O_K;
}

int gui_clear_recent(void)
{
   for (int n = 0; n < GUI_RECENT_COUNT; n++)
      gui_set_recent_entry(n, "");
   return D_O_K;
}

int gui_close_rom(void)
{
   gui_unload_cartridge();
   return D_REDRAW;
}

int gui_resume(void) { return D_CLOSE; }

int gui_request_exit(void)
{
   gui_exit_requested = 1;
   return D_CLOSE;
}

// ---------------------------------------------------------------- snapshots

// A packfile that gathers what is written into a byte vector, so that a
// picture reaches its file through save_replace_file: whole, or not at all.
static int gui_memory_close(void *) { return 0; }
static int gui_memory_getc(void *) { return EOF; }
static int gui_memory_ungetc(int, void *) { return EOF; }
static long gui_memory_read(void *, long, void *) { return 0; }
static int gui_memory_seek(void *, int) { return -1; }
static int gui_memory_eof(void *) { return 1; }
static int gui_memory_error(void *) { return 0; }

static int gui_memory_putc(int c, void *bytes)
{
   static_cast<std::vector<unsigned char> *>(bytes)->push_back((unsigned char)c);
   return c;
}

static long gui_memory_write(const void *data, long n, void *bytes)
{
   std::vector<unsigned char> &to = *static_cast<std::vector<unsigned char> *>(bytes);
   const unsigned char *from = static_cast<const unsigned char *>(data);
   to.insert(to.end(), from, from + n);
   return n;
}

static const PACKFILE_VTABLE gui_memory_vtable = {
   gui_memory_close, gui_memory_getc, gui_memory_ungetc, gui_memory_read, gui_memory_putc,
   gui_memory_write, gui_memory_seek, gui_memory_eof,    gui_memory_error,
};

// Writes `bitmap` as a PCX picture to `path`: 0, the system's error number,
// or -1 when the picture could not be encoded.
static int gui_write_pcx(const char *path, BITMAP *bitmap, const RGB *palette)
{
   std::vector<unsigned char> bytes;
   PACKFILE *file = pack_fopen_vtable(&gui_memory_vtable, &bytes);
   if (!file)
      return ENOMEM;
   const int encoded = save_pcx_pf(file, bitmap, palette);
   pack_fclose(file);
   if (encoded != 0)
      return -1;
   return save_replace_file(path, bytes.data(), bytes.size());
}

// snap0000.pcx to snap9998.pcx.
enum { GUI_SNAPSHOT_NAMES = 9999 };

int gui_save_snapshot(void)
{
   char name[32];
   int n = 0;
   for (; n < GUI_SNAPSHOT_NAMES; n++) {
      std::snprintf(name, sizeof name, "snap%04d.pcx", n);
      if (!exists(name))
         break;
   }
   if (n == GUI_SNAPSHOT_NAMES) {
      gui_error("Couldn't find a suitable image filename.");
      return D_O_K;
   }
   if (const int error = gui_write_pcx(name, video_buffer, last_palette)) {
      save_report_failure("snapshot", name, error);
      gui_error("Failed to save snapshot to %s.", name);
      return D_O_K;
   }
   gui_message("Snapshot saved to %s.", name);
   return D_O_K;
}

// ---------------------------------------------------------------- machine

int gui_soft_reset(void)
{
   cpu_reset();
   return D_CLOSE;
}

int gui_hard_reset(void)
{
   machine_reset();
   return D_CLOSE;
}

int gui_quick_save(void)
{
   if (!save_write_state(SAVE_QUICK_SLOT, "QUICKSAVE")) {
      gui_error("Quick Save failed.");
      return D_O_K;
   }
   return D_CLOSE;
}

int gui_quick_load(void)
{
   if (!save_read_state(SAVE_QUICK_SLOT)) {
      gui_error("Quick Load failed.");
      return D_O_K;
   }
   return D_CLOSE;
}

int gui_save_state(void)
{
   char title[SAVE_TITLE_SIZE + 1];
   if (!gui_choose_title(gui_state_list, gui_state_slot, gui_save_state_dialog, title))
      return D_O_K;
   if (!save_write_state(gui_state_slot, title)) {
      gui_error("Failed to open new machine state file.");
      return D_O_K;
   }
   gui_refresh_state_titles();
   if (!input_autosave_active)
      gui_message("Machine state saved in slot %d.", gui_state_slot);
   return D_CLOSE;
}

int gui_restore_state(void)
{
   if (!save_read_state(gui_state_slot)) {
      gui_error("Failed to open machine state file.");
      return D_O_K;
   }
   gui_message("Machine state loaded from slot %d.", gui_state_slot);
   return D_CLOSE;
}

static int gui_select_state_slot(int n)
{
   return gui_select_slot(gui_state_slot, n, "Machine state slot set to %d.");
}

int gui_state_select_0(void) { return gui_select_state_slot(0); }
int gui_state_select_1(void) { return gui_select_state_slot(1); }
int gui_state_select_2(void) { return gui_select_state_slot(2); }
int gui_state_select_3(void) { return gui_select_state_slot(3); }
int gui_state_select_4(void) { return gui_select_state_slot(4); }
int gui_state_select_5(void) { return gui_select_state_slot(5); }
int gui_state_select_6(void) { return gui_select_state_slot(6); }
int gui_state_select_7(void) { return gui_select_state_slot(7); }
int gui_state_select_8(void) { return gui_select_state_slot(8); }
int gui_state_select_9(void) { return gui_select_state_slot(9); }

// ---------------------------------------------------------------- hot keys

// The digits choose the slot without refreshing the menus: the check mark
// follows when the menu interface next opens.
static void gui_key_slot(int scancode)
{
   gui_state_slot = scancode - KEY_0;
   gui_message("Machine state slot set to %d.", gui_state_slot);
}

static void gui_key_snapshot(int) { gui_save_snapshot(); }
static void gui_key_status(int) { gui_toggle_status(); }
static void gui_key_quick_save(int) { gui_quick_save(); }
static void gui_key_quick_load(int) { gui_quick_load(); }
static void gui_key_save_state(int) { gui_save_state(); }
static void gui_key_restore_state(int) { gui_restore_state(); }

// F7 switches both sprite layers, as their two menu items do one after the
// other; F8 the background layer.
static void gui_key_sprite_layers(int)
{
   gui_video_sprites_a();
   gui_video_sprites_b();
}

static void gui_key_background_layer(int) { gui_video_background(); }

// Slow mode halves the frame timer and the frames the sound is made for.
static void gui_key_slow_mode(int)
{
   half_speed = !half_speed;
   if (!gui_active) {
      machine_suspend_timing();
      machine_resume_timing();
   }
   gui_restart_audio();
}

static void gui_key_replay(int)
{
   if (input_mode & INPUT_MODE_RECORD)
      gui_replay_record_stop();
   else
      gui_replay_record_start();
}

// A hot key: the scan codes first to last, which do nothing while any of the
// input-mode bits `refused_in` is set.
struct gui_hot_key {
   int first, last;
   int refused_in;
   void (*action)(int scancode);
};

// F10 and F11 are the brightness keys of the video output.
static const gui_hot_key gui_hot_keys[] = {
   {KEY_0, KEY_9, INPUT_MODE_CHAT, gui_key_slot},
   {KEY_F1, KEY_F1, 0, gui_key_snapshot},
   {KEY_F2, KEY_F2, 0, gui_key_status},
   {KEY_F3, KEY_F3, 0, gui_key_quick_save},
   {KEY_F4, KEY_F4, INPUT_MODE_REPLAY, gui_key_quick_load},
   {KEY_F5, KEY_F5, 0, gui_key_save_state},
   {KEY_F6, KEY_F6, INPUT_MODE_REPLAY, gui_key_restore_state},
   {KEY_F7, KEY_F7, 0, gui_key_sprite_layers},
   {KEY_F8, KEY_F8, 0, gui_key_background_layer},
   {KEY_F9, KEY_F9, 0, gui_key_slow_mode},
   {KEY_F12, KEY_F12, INPUT_MODE_PLAYBACK, gui_key_replay},
};

void gui_handle_key(int key)
{
   const int scancode = key >> 8;
   for (const gui_hot_key &hot : gui_hot_keys) {
      if (scancode < hot.first || scancode > hot.last)
         continue;
      if (!(input_mode & hot.refused_in))
         hot.action(scancode);
      return;
   }
}
