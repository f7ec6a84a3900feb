// The menu interface: themes, the GUI loop and its screen, the message box,
// the menu states, the dialog runner and the recent-files list.
#include "gui/gui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/quit.h"
#include "gui/cheats.h"
#include "gui/commands.h"
#include "gui/dialog_host.h"
#include "gui/dialogs.h"
#include "gui/help.h"
#include "gui/menus.h"
#include "gui/objects.h"
#include "gui/settings.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/data.h"
#include "video/video.h"

// Builds and runs the menu interface on top of Allegro's dialogs. gui_init makes the menus and the
// dialog copies, reads the settings and picks a theme, and gui_exit writes the settings back and
// frees what was made. Between the two, gui_show opens the main dialog with the sound suspended,
// and gui_run_dialog runs the other dialogs over a saved copy of the screen. Both go through
// gui_run_player, which repeats gui_dialog_pass until the dialog closes or the program is asked to
// end. Drawing and messages depend on the shared gui_active, and the menus' check marks are
// refreshed from the program's settings by gui_update_menus.
static const char GUI_SOURCE[] = "gui";

// ---------------------------------------------------------------- themes

// Red, green and blue of each colour role, in the order of the roles.
const gui_theme gui_themes[GUI_THEME_COUNT] = {
   {// Classic
    {0.17f, 0.51f, 0.87f, 0}, {0.17f, 0.51f, 0.87f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.27f, 0.2f, 0.79f, 0},
    {0.17f, 0.51f, 0.87f, 0}, {1.0f, 1.0f, 1.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {1.0f, 1.0f, 1.0f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.27f, 0.2f, 0.79f, 0}, {0.76f, 0.76f, 0.76f, 0}, {0.79f, 0.03f, 0.3f, 0}},
   {// stainless Steel
    {0.75f, 0.75f, 0.75f, 0}, {0.25f, 0.25f, 0.25f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.5f, 0.5f, 0.5f, 0},
    {0.5f, 0.5f, 0.5f, 0}, {1.0f, 1.0f, 1.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.5f, 0.5f, 0.5f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.75f, 0.75f, 0.75f, 0}, {1.0f, 0.25f, 0.25f, 0}},
   {// Zero 4
    {0.0f, 0.35f, 0.7f, 0}, {0.0f, 0.1f, 0.2f, 0}, {0.0f, 0.05f, 0.1f, 0}, {0.0f, 0.25f, 0.5f, 0},
    {0.0f, 0.25f, 0.5f, 0}, {0.0f, 0.67f, 1.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.0f, 0.25f, 0.5f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.1f, 0.2f, 0}, {0.5f, 0.67f, 0.75f, 0}, {1.0f, 0.25f, 0.25f, 0}},
   {// Panta
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.67f, 0.0f, 0}, {0.0f, 0.2f, 0.0f, 0}, {0.0f, 0.33f, 0.0f, 0},
    {0.0f, 0.33f, 0.0f, 0}, {0.0f, 0.85f, 0.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.0f, 0.25f, 0.0f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.5f, 0.0f, 0}, {0.0f, 0.4f, 0.0f, 0}, {1.0f, 1.0f, 0.0f, 0}},
   {// Xodiac
    {0.1f, 0.1f, 0.1f, 0}, {0.67f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.1f, 0.1f, 0.1f, 0},
    {0.33f, 0.0f, 0.0f, 0}, {0.45f, 0.45f, 0.45f, 0}, {0.8f, 0.8f, 0.8f, 0}, {0.33f, 0.0f, 0.0f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.33f, 0.0f, 0.0f, 0}, {0.8f, 1.0f, 0.0f, 0}},
   {// Monochrome
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.0f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.0f, 0.0f, 0.0f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.25f, 0.25f, 0.25f, 0}, {0.5f, 0.5f, 0.5f, 0}, {1.0f, 0.0f, 0.0f, 0}},
   {// Essence
    {0.0f, 0.75f, 0.75f, 0}, {0.25f, 0.0f, 0.25f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.5f, 0.5f, 0},
    {0.5f, 0.0f, 0.5f, 0}, {1.0f, 1.0f, 0.8f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.25f, 0.25f, 0.1f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.0f, 0.0f, 0.1f, 0}, {0.75f, 0.5f, 0.75f, 0}, {1.0f, 0.25f, 0.0f, 0}},
   {// Voodoo
    {0.0f, 0.0f, 0.0f, 0}, {0.67f, 0.1f, 0.67f, 0}, {0.05f, 0.01f, 0.05f, 0}, {0.33f, 0.0f, 0.33f, 0},
    {0.33f, 0.0f, 0.33f, 0}, {0.85f, 0.2f, 0.85f, 0}, {1.0f, 1.0f, 1.0f, 0}, {0.25f, 0.0f, 0.25f, 0},
    {0.0f, 0.1f, 0.0f, 0}, {0.5f, 0.05f, 0.5f, 0}, {0.67f, 0.33f, 0.67f, 0}, {1.0f, 0.2f, 0.67f, 0}},
   {// Hugs and Kisses
    {0.25f, 0.47f, 0.47f, 0}, {0.69f, 0.47f, 0.47f, 0}, {0.0f, 0.0f, 0.0f, 0}, {0.69f, 0.47f, 0.47f, 0},
    {0.69f, 0.47f, 0.47f, 0}, {1.0f, 0.9f, 0.9f, 0}, {1.0f, 1.0f, 1.0f, 0}, {1.0f, 0.9f, 0.9f, 0},
    {0.0f, 0.0f, 0.0f, 0}, {0.47f, 0.69f, 0.69f, 0}, {0.8f, 0.8f, 0.8f, 0}, {0.79f, 0.0f, 0.2f, 0}},
};

// Each theme's datafile objects; -1 for no desktop image.
struct gui_theme_assets {
   // Indexes into `datafile`. gui_select_theme tests only the background for -1, so the mouse
   // sprite and the palette must name real objects.
   int background, mouse_sprite, palette;
};

// The rows stand in the order of gui_themes, because one index picks from both tables: index 4
// takes the colours of Xodiac there and the generic mouse sprite and palette here. A new theme
// needs its row at the same place in each.
static const gui_theme_assets gui_theme_asset_table[GUI_THEME_COUNT] = {
   {-1, GUI_CLASSIC_THEME_MOUSE_SPRITE, GUI_CLASSIC_THEME_PALETTE},
   {GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE, GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE,
    GUI_STAINLESS_STEEL_THEME_PALETTE},
   {GUI_ZERO_4_THEME_BACKGROUND_IMAGE, GUI_ZERO_4_THEME_MOUSE_SPRITE, GUI_ZERO_4_THEME_PALETTE},
   {GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE, GUI_PANTA_THEME_PALETTE},
   {-1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE},
   {-1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE},
   {-1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE},
   {-1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE},
   {-1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE},
};

// The working copy of the chosen theme. Its `color` fields are filled in by gui_set_theme, while
// the constant tables keep 0 there.
gui_theme gui_current_theme;
// Points at the table entry the working copy came from. gui_redraw sets the theme again through
// it, and gui_theme_in_use derives the theme's number from it.
const gui_theme *gui_selected_theme = nullptr;
// The number that is saved under "theme". gui_init reads it from the configuration before it
// selects the theme.
int gui_theme_index = GUI_THEME_DEFAULT;
// This pointer and the two after it refer to objects inside `datafile` and are not freed here.
// Null means that the desktop is the plain fill.
BITMAP *gui_background_image = nullptr;
BITMAP *gui_mouse_sprite = nullptr;
const RGB *gui_theme_palette = nullptr;

// Nonzero while the menu interface owns the screen. It decides whether gui_redraw draws the theme,
// the dialog and the mouse, and whether a message goes into the box or to video_message.
unsigned char gui_active = 0;
unsigned char gui_needs_restart = 0;
// Cleared when gui_show starts and returned when it ends, so a command that wants the program to
// exit sets it in between.
unsigned char gui_exit_requested = 0;

// Holds the latest message only; gui_message, gui_message_color and gui_error all format into it.
char gui_message_text[GUI_TEXT_SIZE];

// Set when a dialog's player has ended because of a drag and not a choice. gui_run_dialog then
// moves the dialog to gui_drag_x, gui_drag_y and runs it again.
unsigned char gui_drag_pending = 0;
int gui_drag_x = 0;
int gui_drag_y = 0;

unsigned char gui_lock_recent = 0;
// The full paths, as they are saved under recent0, recent1 and so on; an empty string is a free
// entry.
char gui_recent_paths[GUI_RECENT_COUNT][GUI_TEXT_SIZE];
// The text the recent menu shows. The menu items point straight into this array, so it has to last
// as long as the menus do.
char gui_recent_labels[GUI_RECENT_COUNT][GUI_TEXT_SIZE];

// Turns a fraction from 0 to 1 into a component from 0 to 255, cutting off the rest: 0.5 gives
// 127.5 and so 127, and 1.0 gives 255.
static int gui_component(float fraction) { return (int)(fraction * 255.0f); }

// Makes the theme the current one and works out its pixel values for the present screen.
// gui_redraw calls it again on each redraw with the same theme, so the values follow a change of
// palette or colour depth.
void gui_set_theme(const gui_theme *theme)
{
   if (!theme)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   gui_selected_theme = theme;
   // Brings over the fractions and resets each `color` to the table's 0; the loop below fills them
   // in.
   std::memcpy(gui_current_theme, *theme, sizeof gui_current_theme);

   // While the GUI is active the screen palette holds the theme's colours.
   video_set_palette(nullptr);

   // This comes after the palette call because in an 8-bit mode a pixel value is an index into the
   // palette in force. The entries are taken by reference, as the result is stored in them.
   for (gui_theme_color &entry : gui_current_theme)
      entry.color = video_create_color(gui_component(entry.red), gui_component(entry.green),
                                       gui_component(entry.blue));
   // Allegro's own objects draw with these three globals, so they are set last, from the new
   // theme's roles.
   gui_bg_color = gui_pixel(GUI_COLOR_WINDOW);
   gui_fg_color = gui_pixel(GUI_COLOR_TEXT);
   gui_mg_color = gui_pixel(GUI_COLOR_DISABLED);
}

// Looks up the theme's images and palette and then applies its colours. A number outside the table
// falls back to the default theme, which is also the number that is then saved.
void gui_select_theme(int index)
{
   if (index < 0 || index >= GUI_THEME_COUNT)
      index = GUI_THEME_DEFAULT;
   const gui_theme_assets &assets = gui_theme_asset_table[index];
   gui_background_image = assets.background >= 0 ? (BITMAP *)datafile[assets.background].dat : nullptr;
   gui_mouse_sprite = (BITMAP *)datafile[assets.mouse_sprite].dat;
   // The palette pointer is in place before gui_set_theme runs, since that call sets the screen
   // palette at once.
   gui_theme_palette = (const RGB *)datafile[assets.palette].dat;
   gui_theme_index = index;
   gui_set_theme(&gui_themes[index]);
}

// ---------------------------------------------------------------- labels and the recent list

void gui_format_label(char *label, int number, const char *text)
{
   // Number 3 with the text "game.nes" gives "&3: game.nes", in which Allegro makes the character
   // after '&' the item's key. `label` must have room for GUI_TEXT_SIZE bytes, and a longer text
   // is cut.
   uszprintf(label, GUI_TEXT_SIZE, "&%d: %s", number, text);
}

// Stores one entry and brings its menu item into line with it. `n` must lie in 0 to
// GUI_RECENT_COUNT - 1, as it indexes three arrays unchecked.
void gui_set_recent_entry(int n, const char *path)
{
   ustrzcpy(gui_recent_paths[n], GUI_TEXT_SIZE, path);
   // An empty path gives a greyed item such as "&2: Empty"; any other shows just the file name and
   // is enabled again. The remaining flags of the item are kept.
   const bool empty = ugetc(path) == 0;
   gui_format_label(gui_recent_labels[n], n, empty ? "Empty" : get_filename(path));
   gui_open_recent_menu[n].text = gui_recent_labels[n];
   gui_open_recent_menu[n].flags = empty ? (gui_open_recent_menu[n].flags | D_DISABLED)
                                         : (gui_open_recent_menu[n].flags & ~D_DISABLED);
}

// The one place that spells the key, so that loading and saving agree on it: n = 3 gives
// "recent3".
static void gui_recent_key(char *key, size_t size, int n) { std::snprintf(key, size, "recent%d", n); }

static void gui_load_recent(void)
{
   for (int n = 0; n < GUI_RECENT_COUNT; n++) {
      char key[16];
      gui_recent_key(key, sizeof key, n);
      // A missing key reads as the empty string, which leaves the entry shown as free.
      gui_set_recent_entry(n, get_config_string("gui", key, ""));
   }
}

// ---------------------------------------------------------------- dialog copies

// Template geometry is in units of a 5 x 6 font; the copy follows `font`.
static void gui_scale_object(DIALOG &d, int index, float L, float T)
{
   // L is the width of one character, so v is multiplied by L / 5; adding 0.5 before the cast
   // rounds to the nearest. With L = 8, 7 units give 11.7 and so 11 pixels.
   const auto across = [L](int v) { return (int)((float)v * L * 0.2f + 0.5f); };
   const auto down = [T](int v) { return (int)((float)v * T * (1.0f / 6.0f) + 0.5f); };
   // Takes one text line off the scaled value. With T = 12, a y of 30 units gives 60 - 12 = 48
   // pixels. The frame's height loses the same line, so the objects keep their distance from its
   // bottom edge.
   const auto down_raised = [T](int v) { return (int)((float)v * T * (1.0f / 6.0f) + 0.5f - T); };
   switch (index) {
   // The frame gets only its size here; its position is decided when the dialog is run, by
   // centring or from the stored place.
   case 0:
      d.w = across(d.w);
      d.h = down_raised(d.h);
      break;
   // The close button moves across with the frame's width but keeps its height above and its size
   // in pixels.
   case 1:
      d.x = across(d.x);
      break;
   default:
      d.x = across(d.x);
      d.y = down_raised(d.y);
      d.w = across(d.w);
      d.h = down(d.h);
      break;
   }
}

// Makes a writable copy of a constant template, allocated with malloc and freed by gui_exit.
// Returns null if there is no memory.
static DIALOG *gui_copy_dialog(const DIALOG *dialog_template)
{
   size_t count = 0;
   // The terminator is recognised by its null proc. It is not counted, hence the + 1 in the
   // allocation and the copy: six objects and the terminator take seven entries.
   while (dialog_template[count].proc)
      count++;
   DIALOG *copy = (DIALOG *)std::malloc((count + 1) * sizeof(DIALOG));
   if (!copy) {
      log_warning("Failed to allocate dialog structure", __LINE__, GUI_SOURCE);
      return nullptr;
   }
   std::memcpy(copy, dialog_template, (count + 1) * sizeof(DIALOG));

   const float L = (float)text_length(font, "X");
   const float T = (float)text_height(font);
   for (size_t i = 0; i < count; i++) {
      DIALOG &d = copy[i];
      // In a template a menu object's dp is the address of a menu pointer, since the menus do not
      // exist until run time. The copy gets the menu itself, so gui_create_menus must have run
      // before.
      if (d.proc == d_menu_proc)
         d.dp = *(MENU **)d.dp;
      // With the small font the template's numbers are used as pixels just as they stand.
      if (font != video_small_font)
         gui_scale_object(d, (int)i, L, T);
   }
   return copy;
}

// ---------------------------------------------------------------- start-up and shut-down

// Whether gui_init has run: the recent entries and the menu's settings are
// then the ones it holds.
static bool gui_started = false;

// Shared by gui_init and by gui_save_settings, which needs the same checked values when the
// interface was never started. The bounds passed for the theme match the theme tables.
static void gui_load_settings(void)
{
   gui_theme_index = config_get_choice("gui", "theme", GUI_THEME_DEFAULT, 0, GUI_THEME_COUNT - 1);
   gui_lock_recent = config_get_flag("gui", "lock_recent", 0);
}

// The order matters: the menus come first, because the dialog copies, the item flags and the
// recent entries all refer to them. The theme is chosen only after its number has been read.
// Always returns 0.
int gui_init(void)
{
   // Allegro calls these hooks whenever it draws a menu, a menu item or a box, so from here on its
   // own dialogs take the theme's look as well.
   gui_menu_draw_menu = gui_draw_menu;
   gui_menu_draw_menu_item = gui_draw_menu_item;
   gui_shadow_box_proc = gui_standard_box_proc;

   gui_create_menus();
   for (const gui_dialog_entry &entry : gui_dialogs)
      if (entry.dialog_template)
         *entry.copy = gui_copy_dialog(entry.dialog_template);

   // Drivers of other systems, a sound output that does not exist and
   // network play without a transport.
   menu_set_flag_by_child(gui_menu_bar, gui_video_driver_dos_menu, GUI_MENU_FLAG_ENABLED, 0);
   menu_set_flag_by_child(gui_menu_bar, gui_video_driver_linux_menu, GUI_MENU_FLAG_ENABLED, 0);
   menu_set_flag_by_child(gui_menu_bar, gui_video_driver_unix_menu, GUI_MENU_FLAG_ENABLED, 0);
   menu_set_flag_by_proc(gui_menu_bar, gui_audio_subsystem_openal, GUI_MENU_FLAG_ENABLED, 0);
   menu_set_flag_by_child(gui_menu_bar, gui_netplay_menu, GUI_MENU_FLAG_ENABLED, 0);

   gui_load_settings();
   gui_load_recent();
   // From here on gui_save_settings writes the values held in memory and no longer reads them from
   // the file first.
   gui_started = true;

   // The flag is raised just for this call, so that the palette set within it is the theme's. It
   // is lowered again at once because no menu is open yet.
   gui_active = 1;
   gui_select_theme(gui_theme_index);
   gui_active = 0;

   gui_refresh_state_titles();
   gui_refresh_replay_titles();
   return 0;
}

// A setting this module does not use but writes back as it found it.
static void gui_keep_setting(const char *section, const char *key, const char *fallback)
{
   // Copied out first, because Allegro returns a pointer into its own configuration data, which
   // the write below replaces. A missing key is written with its fallback.
   char value[GUI_TEXT_SIZE];
   ustrzcpy(value, sizeof value, get_config_string(section, key, fallback));
   set_config_string(section, key, value);
}

// The menu's keys are written whether it started or not; one that never
// started (disable_gui) writes them as the file holds them, checked as its
// start would take them, and leaves the recent entries as they are.
void gui_save_settings(void)
{
   gui_keep_setting("gui", "save_path", "./");
   gui_keep_setting("netplay", "host", "");

   if (!gui_started)
      gui_load_settings();
   set_config_int("gui", "theme", gui_theme_index);
   set_config_int("gui", "lock_recent", gui_lock_recent);
   for (int n = 0; gui_started && n < GUI_RECENT_COUNT; n++) {
      char key[16];
      gui_recent_key(key, sizeof key, n);
      set_config_string("gui", key, gui_recent_paths[n]);
   }
}

// The settings are saved first, while gui_started still tells that the values in memory are the
// ones to write. Expects gui_init to have made a copy for each template in the table.
void gui_exit(void)
{
   gui_save_settings();
   gui_started = false;
   gui_destroy_menus();
   for (const gui_dialog_entry &entry : gui_dialogs) {
      if (!entry.dialog_template)
         continue;
      if (!*entry.copy)
         log_assertion_failed(__LINE__, GUI_SOURCE);
      // Frees the object array alone; a menu that an object's dp points to is not part of it and
      // goes with gui_destroy_menus.
      std::free(*entry.copy);
      *entry.copy = nullptr;
   }
}

// ---------------------------------------------------------------- the screen

static void gui_stretch_to_screen(void)
{
   BITMAP *target = gui_get_screen();
   if (target == screen)
      return;
   acquire_screen();
   vsync();
   stretch_blit(target, screen, 0, 0, target->w, target->h, 0, 0, SCREEN_W, SCREEN_H);
   release_screen();
}

// Showing the menu's picture changes nothing of the machine: the pass rests
// from there on.
void gui_present(void)
{
   const quit_resting resting;
   gui_stretch_to_screen();
   rest(50);
}

// Without a cartridge the desktop is the theme's fill and image: a tall one
// stretched over the whole screen, a low one centred.
void gui_draw_desktop(BITMAP *target)
{
   rectfill(target, 0, 0, target->w - 1, target->h - 1, gui_pixel(GUI_COLOR_DESKTOP));
   BITMAP *image = gui_background_image;
   if (!image)
      return;
   // A low image is copied at its own size: one of 100 x 50 on a 320 x 240 target lands at 110,
   // 95. From a height of 200 on it is stretched.
   if (image->h < 200) {
      blit(image, target, 0, 0, target->w / 2 - image->w / 2, target->h / 2 - image->h / 2, image->w,
           image->h);
      return;
   }
   // stretch_blit needs both bitmaps in the same colour depth, while blit can convert. The image
   // is therefore first copied into a buffer of the target's depth. Without the buffer the plain
   // fill drawn above remains.
   BITMAP *buffer = create_bitmap_ex(bitmap_color_depth(target), image->w, image->h);
   if (!buffer) {
      log_warning("Failed to create background buffer", __LINE__, GUI_SOURCE);
      return;
   }
   blit(image, buffer, 0, 0, 0, 0, image->w, image->h);
   stretch_blit(buffer, target, 0, 0, image->w, image->h, 0, 0, target->w, target->h);
   destroy_bitmap(buffer);
}

// Draws from back to front: the machine's picture, the desktop over it if no cartridge is loaded,
// the open dialog, the mouse and last the message box. With the menu interface closed only the
// picture is drawn.
void gui_redraw(void)
{
   BITMAP *target = gui_get_screen();
   // The mouse is taken off before the target is cleared, as Allegro would otherwise later restore
   // the old background it saved under the pointer.
   show_mouse(nullptr);
   clear_bitmap(target);
   video_blit(target);

   if (gui_active) {
      // Recomputes the pixel values before anything is drawn with them. It needs a selected theme,
      // so gui_init must have run.
      gui_set_theme(gui_selected_theme);
      if (!rom_is_loaded)
         gui_draw_desktop(target);
      // active_dialog is null when no dialog is running, as at the first redraw in gui_show.
      if (active_dialog)
         broadcast_dialog_message(MSG_DRAW, 0);
      if (gui_mouse_sprite)
         set_mouse_sprite(gui_mouse_sprite);
      set_mouse_sprite_focus(8, 8);
      show_mouse(target);
      // gui_active is set in this branch, so the text goes into the box on the target and reaches
      // the screen with the copy below.
      gui_message("%dx%d %d-bit, %s.", target->w, target->h, bitmap_color_depth(target),
                  gfx_driver ? gfx_driver->name : "no driver");
   } else {
      set_mouse_sprite_focus(0, 0);
   }
   gui_stretch_to_screen();
}

// ---------------------------------------------------------------- messages

static void gui_show_message(int color)
{
   if (!gui_active) {
      video_message("%s", gui_message_text);
      video_set_message_time(3000);
      return;
   }

   BITMAP *bmp = gui_get_screen();
   const int W = bmp->w, H = bmp->h, T = text_height(font);
   scare_mouse();
   // The shadow lies one pixel right of and below the box. With W = 640, H = 480 and T = 8 the box
   // spans 16, 448 to 624, 464, and the shadow runs along x = 625 and y = 465.
   vline(bmp, W - 15, H - T - 23, H - 15, gui_pixel(GUI_COLOR_SHADOW));
   hline(bmp, 17, H - 15, W - 15, gui_pixel(GUI_COLOR_SHADOW));
   rectfill(bmp, 16, H - T - 24, W - 16, H - 16, gui_pixel(GUI_COLOR_WINDOW));
   rect(bmp, 16, H - T - 24, W - 16, H - 16, gui_pixel(GUI_COLOR_BORDER));
   // The text is drawn twice, first in colour 0 one pixel to the right and down as its shadow. The
   // -1 leaves the background unpainted, so the second drawing does not wipe out the first.
   textout_centre_ex(bmp, font, gui_message_text, W / 2, H - T - 19, 0, -1);
   textout_centre_ex(bmp, font, gui_message_text, W / 2 - 1, H - T - 20, color, -1);
   unscare_mouse();
   log_printf("GUI: %s\n", gui_message_text);
}

// Formats into the shared buffer and cuts what does not fit. The callers start and end the
// argument list themselves.
static void gui_format_message(const char *format, va_list args)
{
   if (!format)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   uvszprintf(gui_message_text, sizeof gui_message_text, format, args);
}

void gui_message(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   gui_format_message(format, args);
   va_end(args);
   gui_show_message(gui_pixel(GUI_COLOR_TEXT));
}

// Takes a finished pixel value, not a colour role, so it has to be made for the current screen
// mode.
void gui_message_color(int color, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   gui_format_message(format, args);
   va_end(args);
   gui_show_message(color);
}

void gui_error(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   gui_format_message(format, args);
   va_end(args);
   gui_show_message(gui_pixel(GUI_COLOR_ERROR));
}

// ---------------------------------------------------------------- the GUI loop

// Allegro runs what an open menu holds as chosen when the menu's dialog shuts
// down, and a greyed item picked by its letter stays held so. Once the
// program is asked to end nothing of the menus may run: their callbacks are
// out of the tree while the dialog shuts down.
static void gui_shut_down_quietly(DIALOG_PLAYER *player)
{
   // Taken before the shutdown and put back after it, so the menu tree is complete again for
   // whoever uses it next.
   const std::vector<menu_command> taken = menu_take_commands(gui_menu_bar);
   shutdown_dialog(player);
   menu_put_back_commands(taken);
}

// Allegro's player takes at most one key a call, and a pass rests 50 ms: the
// player runs again for as long as keys wait, so that typed text shows at
// once, all of it in the field it was typed into before a click can move
// the focus. A held mouse button, which the player deals with before any
// key, leaves the keys for the next pass. The pass rests, its drawing too:
// the menu items and the objects' commands that it runs hold the machine for
// their own time (quit_working).
bool gui_dialog_pass(DIALOG_PLAYER *player)
{
   // Updating, checking for keys and presenting all go through the host in use, so one pass works
   // with a single set of functions throughout.
   const gui_dialog_host &host = gui_dialog_host_in_use();
   const quit_resting resting;
   // The player runs at least once, so the mouse and idle work are handled without any key
   // waiting. With three keys waiting it runs three times, and the screen is presented once.
   do {
      if (!host.update_dialog(player))
         return false;
   } while (host.keypressed() && !gui_mouse_b() && !quit_requested());
   host.present();
   return true;
}

// Runs a dialog until an object or ESC closes it, or the program is asked to
// end (the close button, a signal); the closing object's index, -1 when the
// program is to end.
static int gui_run_player(DIALOG *dialog)
{
   // Allegro reads the -1 as no particular object having the focus at the start.
   DIALOG_PLAYER *player = init_dialog(dialog, -1);
   if (!player) {
      gui_error("Failed to create dialog player!");
      return -1;
   }
   // The quit request is tested before each pass, so a dialog opened when the program is already
   // to end does not run at all.
   while (!quit_requested() && gui_dialog_pass(player)) {
   }
   // Tested again because the request may have come during the last pass. It then outweighs the
   // object that closed the dialog, and the caller gets -1, as it does when no player could be
   // made.
   if (!quit_requested())
      return shutdown_dialog(player);
   // On the way out nothing runs: closing the dialog only draws.
   const quit_resting resting;
   gui_shut_down_quietly(player);
   return -1;
}

// Allegro's alert runs its own loop and returns only when answered. The guard covers that whole
// wait, since it lives until the result has been returned.
int gui_alert(const char *line1, const char *line2, const char *line3, const char *button1, const char *button2,
              int key1, int key2)
{
   const quit_resting resting;
   return alert(line1, line2, line3, button1, button2, key1, key2);
}

// As with gui_alert, the guard covers the time the user spends in Allegro's selector. `path` holds
// the starting path and receives the choice, and `size` is the room it has. The result is zero if
// the user cancels.
int gui_file_select(const char *title, char *path, const char *extensions, int size, int width, int height)
{
   const quit_resting resting;
   return file_select_ex(title, path, extensions, size, width, height);
}

void gui_version_alert(void)
{
   gui_alert("Qelvane " QELVANE_VERSION_TEXT " (Linux)", "",
         "Get the latest from https://qelvane.example.org.", "&OK", nullptr, 'o', 0);
}

// Notices of the start-up for the message box, shown once when the menu
// interface opens.
static std::vector<std::string> gui_pending_notices;

// Keeps a copy of the text, so the caller's buffer need not last until the menu interface opens.
void gui_notice(const char *text) { gui_pending_notices.push_back(text); }

static void gui_show_pending_notices(void)
{
   // Every notice is drawn in the same box and also logged, so the log holds them all. The list is
   // then emptied, and a later opening does not repeat them.
   for (const std::string &text : gui_pending_notices)
      gui_message("%s", text.c_str());
   gui_pending_notices.clear();
}

// The whole screen drawn as the menu interface opens or closes, where
// nothing of the machine is under way.
static void gui_redraw_resting(void)
{
   const quit_resting resting;
   gui_redraw();
}

// Runs the menu interface from opening to closing and returns whether an exit was asked for. Needs
// the main dialog that gui_init makes.
int gui_show(int first_run)
{
   if (!gui_main_dialog)
      log_assertion_failed(__LINE__, GUI_SOURCE);
   gui_needs_restart = 0;
   // Set before the redraw and the messages below, as both check it to draw in the theme and into
   // the box.
   gui_active = 1;
   audio_suspend();
   gui_exit_requested = 0;

   // The settings may have changed since the menus were last open, so the marks and greyed items
   // are refreshed before they are seen.
   gui_update_menus();
   gui_redraw_resting();
   if (first_run)
      gui_version_alert();
   gui_show_pending_notices();

   gui_run_player(gui_main_dialog);

   // Cleared before the redraw, which therefore draws the machine's picture without theme, dialog
   // or mouse.
   gui_active = 0;
   gui_redraw_resting();
   audio_resume();
   return gui_exit_requested;
}

int gui_toggle_status(void)
{
   video_display_status = !video_display_status;
   gui_update_menus();
   // Tells Allegro to carry on, so the command does not close the dialog it was chosen in.
   return D_O_K;
}

// ---------------------------------------------------------------- the dialog runner

// A dialog position kept on the screen: `size` is the dialog's extent along
// the axis and `limit` the screen's.
static int gui_clamp_position(int position, int size, int limit)
{
   // The inner max keeps the upper bound at 0 or above, which std::clamp requires. A size of 100
   // on a limit of 320 turns 300 into 220, and a dialog larger than the screen goes to 0.
   return std::clamp(position, 0, std::max(limit - size, 0));
}

// Object 0 is the frame, so its width and height stand for the whole dialog; position_dialog moves
// the other objects along with it.
static void gui_place_dialog(DIALOG *dialog, int x, int y)
{
   const BITMAP *target = gui_get_screen();
   position_dialog(dialog, gui_clamp_position(x, dialog->w, target->w),
                   gui_clamp_position(y, dialog->h, target->h));
}

// Themed colours for every object up to the terminator.
void gui_color_dialog(DIALOG *dialog)
{
   for (DIALOG *d = dialog; d->proc; d++) {
      d->fg = gui_pixel(GUI_COLOR_TEXT);
      d->bg = gui_bg_color;
   }
}

// The dialog's key under [dialogs]: its title, with '_' for each blank,
// since Allegro's configuration parser ends a key at the first blank.
static void gui_dialog_key(const char *title, char *key, size_t size)
{
   // A missing title gives an empty key, and one that is too long is cut. "Save State" becomes
   // "Save_State".
   std::snprintf(key, size, "%s", title ? title : "");
   for (char *c = key; *c; c++)
      if (*c == ' ')
         *c = '_';
}

// The pointer is hidden during the copy, so that it is neither saved into the background nor left
// behind when the background is put back.
static void gui_copy_screen(BITMAP *from, BITMAP *to)
{
   scare_mouse();
   blit(from, to, 0, 0, 0, 0, from->w, from->h);
   unscare_mouse();
}

// Runs a dialog at its stored place, or centred if it has none, and returns the closing object's
// index, or -1 when the program is to end. The dialog must follow the template layout, with the
// frame and its title as object 0.
int gui_run_dialog(DIALOG *dialog)
{
   if (!dialog)
      log_assertion_failed(__LINE__, GUI_SOURCE);

   BITMAP *target = gui_get_screen();
   // The picture under the dialog is saved before the dialog draws over it, as it is put back
   // after each run of the player.
   BITMAP *background = create_bitmap_ex(bitmap_color_depth(target), target->w, target->h);
   if (background)
      gui_copy_screen(target, background);
   else
      log_warning("Failed to create temporary background buffer; crash imminent", __LINE__, GUI_SOURCE);

   char key[GUI_TEXT_SIZE];
   gui_dialog_key((const char *)dialog[0].dp2, key, sizeof key);
   // -1 means that no position is stored. Otherwise the upper 16 bits are x and the lower 16 are
   // y: 0x00640032 is 100, 50. The place is clamped, as the screen may be smaller than when it was
   // stored.
   const int stored = get_config_hex("dialogs", key, -1);
   if (stored == -1)
      centre_dialog(dialog);
   else
      gui_place_dialog(dialog, (int)((unsigned)stored >> 16), stored & 0xFFFF);

   dialog[0].dp3 = datafile[LARGE_FONT].dat;
   // Done on each run and not when the copy is made, so a theme chosen in the meantime is taken
   // up.
   gui_color_dialog(dialog);

   bool moved = false;
   int index;
   for (;;) {
      index = gui_run_player(dialog);
      if (background) {
         // What lay under the dialog, before its command goes on.
         const quit_resting resting;
         gui_copy_screen(background, target);
      }
      // Without a drag the player ended by a choice, so the loop is done. A request to end the
      // program also leaves it, even with a drag waiting.
      if (!gui_drag_pending || quit_requested())
         break;
      // Cleared before the next run; left set, it would make the next normal close look like
      // another drag.
      gui_drag_pending = 0;
      gui_place_dialog(dialog, gui_drag_x, gui_drag_y);
      moved = true;
   }

   if (moved) {
      // Packs the place as it is read above and writes the file at once. The values come from the
      // dialog after clamping, so they are the place it really had. A dialog that was not dragged
      // leaves the configuration alone.
      set_config_hex("dialogs", key, (int)(((unsigned)dialog->x << 16) | ((unsigned)dialog->y & 0xFFFF)));
      config_write_file();
   }
   if (background)
      destroy_bitmap(background);
   return index;
}

// ---------------------------------------------------------------- menu states

// When an item carries its check mark: its setting equals the value, is on
// (nonzero), or has the value's bit set.
enum { GUI_MARK_EQUALS, GUI_MARK_ON, GUI_MARK_BIT };

// Ties a menu command to the setting it reflects. `proc` finds the item in the menus, and `read`
// fetches the setting anew at each update. `value` is the number or the bit mask it is tested
// against.
struct gui_mark {
   int (*proc)(void);
   int kind;
   int (*read)(void);
   int value;
};

static constexpr gui_mark equals(int (*proc)(void), int (*read)(void), int value)
{
   return {proc, GUI_MARK_EQUALS, read, value};
}
// Passes 0 as the value, which gui_marked does not look at for this kind.
static constexpr gui_mark on(int (*proc)(void), int (*read)(void)) { return {proc, GUI_MARK_ON, read, 0}; }
static constexpr gui_mark bit(int (*proc)(void), int (*read)(void), int mask)
{
   return {proc, GUI_MARK_BIT, read, mask};
}

// Packs width and height into one number, so that a resolution is matched by a single comparison;
// size() packs the table's values the same way. For 640 x 480 both give 0x028001E0.
static int gui_screen_size(void) { return SCREEN_W << 16 | SCREEN_H; }
static constexpr int size(int width, int height) { return width << 16 | height; }
// Yields 0 when no graphics driver is set, which none of the driver items in the table stands for.
static int gui_driver_id(void) { return gfx_driver ? gfx_driver->id : 0; }
// The distance from the start of gui_themes is the theme's number, so the selected theme must be
// an entry of that table. Before one is selected the result is -1 and no theme item is marked.
static int gui_theme_in_use(void) { return gui_selected_theme ? (int)(gui_selected_theme - gui_themes) : -1; }

static int replay_slot(void) { return gui_replay_slot; }
static int state_slot(void) { return gui_state_slot; }
static int autosave(void) { return input_autosave_interval; }
static int region(void) { return machine_region_setting; }
static int subsystem(void) { return audio_subsystem; }
static int rate(void) { return audio_sample_rate; }
static int channels(void) { return audio_pseudo_stereo; }
static int sample_size(void) { return audio_sample_size; }
static int anti_alias(void) { return papu_anti_alias; }
static int spatial(void) { return papu_spatial_stereo; }
static int clipping(void) { return video_edge_clipping; }
static int cpu_usage(void) { return machine_cpu_usage; }

// An item whose mark should follow a setting needs a row here; the order of the rows does not
// matter. Rows sharing a reader with different values for `equals` act as a choice of one, such as
// the anti-alias levels, where 3 marks 8x. Rows made with `bit` can be marked together: a sound
// filter list of 9 marks low pass 1 and high pass. A spatial stereo setting of 0 marks none of its
// three items.
static const gui_mark gui_marks[] = {
   // Main
   on(gui_toggle_lock_recent, [] { return (int)gui_lock_recent; }),
   equals(gui_replay_select_0, replay_slot, 0), equals(gui_replay_select_1, replay_slot, 1),
   equals(gui_replay_select_2, replay_slot, 2), equals(gui_replay_select_3, replay_slot, 3),
   equals(gui_replay_select_4, replay_slot, 4), equals(gui_replay_select_5, replay_slot, 5),
   equals(gui_replay_select_6, replay_slot, 6), equals(gui_replay_select_7, replay_slot, 7),
   equals(gui_replay_select_8, replay_slot, 8), equals(gui_replay_select_9, replay_slot, 9),
   // Machine
   equals(gui_state_select_0, state_slot, 0), equals(gui_state_select_1, state_slot, 1),
   equals(gui_state_select_2, state_slot, 2), equals(gui_state_select_3, state_slot, 3),
   equals(gui_state_select_4, state_slot, 4), equals(gui_state_select_5, state_slot, 5),
   equals(gui_state_select_6, state_slot, 6), equals(gui_state_select_7, state_slot, 7),
   equals(gui_state_select_8, state_slot, 8), equals(gui_state_select_9, state_slot, 9),
   equals(gui_autosave_disabled, autosave, 0), equals(gui_autosave_10, autosave, 10),
   equals(gui_autosave_30, autosave, 30), equals(gui_autosave_60, autosave, 60),
   equals(gui_region_automatic, region, MACHINE_REGION_AUTOMATIC),
   equals(gui_region_ntsc, region, MACHINE_REGION_NTSC),
   equals(gui_region_pal, region, MACHINE_REGION_PAL),
   // Audio
   on(gui_audio_toggle_enabled, [] { return audio_enable_output; }),
   equals(gui_audio_subsystem_none, subsystem, AUDIO_SUBSYSTEM_NONE),
   equals(gui_audio_subsystem_allegro, subsystem, AUDIO_SUBSYSTEM_ALLEGRO),
   equals(gui_audio_subsystem_openal, subsystem, AUDIO_SUBSYSTEM_OPENAL),
   equals(gui_audio_rate_8000, rate, 8000), equals(gui_audio_rate_11025, rate, 11025),
   equals(gui_audio_rate_16000, rate, 16000), equals(gui_audio_rate_22050, rate, 22050),
   equals(gui_audio_rate_32000, rate, 32000), equals(gui_audio_rate_44100, rate, 44100),
   equals(gui_audio_rate_48000, rate, 48000), equals(gui_audio_rate_80200, rate, 80200),
   equals(gui_audio_rate_96000, rate, 96000),
   equals(gui_audio_mono, channels, AUDIO_MONO),
   equals(gui_audio_stereo_mix, channels, AUDIO_STEREO_MIX),
   equals(gui_audio_pseudo_stereo_1, channels, AUDIO_PSEUDO_STEREO_1),
   equals(gui_audio_pseudo_stereo_2, channels, AUDIO_PSEUDO_STEREO_2),
   equals(gui_audio_stereo, channels, AUDIO_STEREO),
   on(gui_audio_swap_channels, [] { return papu_swap_channels; }),
   equals(gui_audio_quality_low, sample_size, 8), equals(gui_audio_quality_high, sample_size, 16),
   on(gui_audio_interpolation, [] { return audio_interpolation; }),
   on(gui_audio_dithering, [] { return papu_dithering; }),
   equals(gui_audio_anti_alias_off, anti_alias, 0), equals(gui_audio_anti_alias_2x, anti_alias, 1),
   equals(gui_audio_anti_alias_4x, anti_alias, 2), equals(gui_audio_anti_alias_8x, anti_alias, 3),
   equals(gui_audio_anti_alias_16x, anti_alias, 4),
   on(gui_audio_linear_echo, [] { return papu_linear_echo; }),
   equals(gui_audio_spatial_stereo_1, spatial, 1), equals(gui_audio_spatial_stereo_2, spatial, 2),
   equals(gui_audio_spatial_stereo_3, spatial, 3),
   bit(gui_audio_low_pass_1, papu_get_filter_list, 1), bit(gui_audio_low_pass_2, papu_get_filter_list, 2),
   bit(gui_audio_low_pass_3, papu_get_filter_list, 4), bit(gui_audio_high_pass, papu_get_filter_list, 8),
   bit(gui_audio_delta_sigma, papu_get_filter_list, 0x10),
   on(gui_audio_square_1, [] { return papu_enable_square_1; }),
   on(gui_audio_square_2, [] { return papu_enable_square_2; }),
   on(gui_audio_triangle, [] { return papu_enable_triangle; }),
   on(gui_audio_noise, [] { return papu_enable_noise; }),
   on(gui_audio_dmc, [] { return papu_enable_dmc; }),
   on(gui_audio_exsound, [] { return papu_enable_exsound; }),
   on(gui_audio_ideal_triangle, [] { return papu_ideal_triangle; }),
   on(gui_audio_hard_sync, [] { return audio_hard_sync; }),
   // Video
   equals(gui_video_driver_directx, gui_driver_id, AL_ID('D', 'X', 'A', 'C')),
   equals(gui_video_driver_directx_window, gui_driver_id, AL_ID('D', 'X', 'W', 'N')),
   equals(gui_video_driver_directx_overlay, gui_driver_id, AL_ID('D', 'X', 'O', 'V')),
   equals(gui_video_driver_gdi, gui_driver_id, AL_ID('G', 'D', 'I', 'B')),
   equals(gui_video_resolution_256x224, gui_screen_size, size(256, 224)),
   equals(gui_video_resolution_256x240, gui_screen_size, size(256, 240)),
   equals(gui_video_resolution_512x448, gui_screen_size, size(512, 448)),
   equals(gui_video_resolution_512x480, gui_screen_size, size(512, 480)),
   equals(gui_video_resolution_768x672, gui_screen_size, size(768, 672)),
   equals(gui_video_resolution_768x720, gui_screen_size, size(768, 720)),
   equals(gui_video_resolution_1024x896, gui_screen_size, size(1024, 896)),
   equals(gui_video_resolution_1024x960, gui_screen_size, size(1024, 960)),
   equals(gui_video_resolution_1280x1120, gui_screen_size, size(1280, 1120)),
   equals(gui_video_resolution_1280x1200, gui_screen_size, size(1280, 1200)),
   equals(gui_video_resolution_320x240, gui_screen_size, size(320, 240)),
   equals(gui_video_resolution_640x480, gui_screen_size, size(640, 480)),
   equals(gui_video_resolution_800x600, gui_screen_size, size(800, 600)),
   equals(gui_video_resolution_1024x768, gui_screen_size, size(1024, 768)),
   equals(gui_video_resolution_1152x864, gui_screen_size, size(1152, 864)),
   equals(gui_video_resolution_1280x1024, gui_screen_size, size(1280, 1024)),
   equals(gui_video_resolution_1600x1200, gui_screen_size, size(1600, 1200)),
   equals(gui_video_resolution_400x300, gui_screen_size, size(400, 300)),
   equals(gui_video_resolution_480x360, gui_screen_size, size(480, 360)),
   equals(gui_video_resolution_512x384, gui_screen_size, size(512, 384)),
   equals(gui_video_resolution_640x400, gui_screen_size, size(640, 400)),
   equals(gui_video_resolution_720x480, gui_screen_size, size(720, 480)),
   equals(gui_video_resolution_720x576, gui_screen_size, size(720, 576)),
   equals(gui_video_resolution_848x480, gui_screen_size, size(848, 480)),
   equals(gui_video_resolution_1280x720, gui_screen_size, size(1280, 720)),
   equals(gui_video_resolution_1280x960, gui_screen_size, size(1280, 960)),
   equals(gui_video_resolution_1360x768, gui_screen_size, size(1360, 768)),
   equals(gui_video_colors_8, video_get_color_depth, 8),
   equals(gui_video_colors_15, video_get_color_depth, 15),
   equals(gui_video_colors_16, video_get_color_depth, 16),
   equals(gui_video_colors_24, video_get_color_depth, 24),
   equals(gui_video_colors_32, video_get_color_depth, 32),
   equals(gui_video_blitter_automatic, video_get_blitter, BLITTER_AUTOMATIC),
   equals(gui_video_blitter_normal, video_get_blitter, BLITTER_NORMAL),
   equals(gui_video_blitter_des, video_get_blitter, BLITTER_DES),
   equals(gui_video_blitter_interpolated_2x, video_get_blitter, BLITTER_INTERPOLATED_2X),
   equals(gui_video_blitter_2xscl, video_get_blitter, BLITTER_2XSCL),
   equals(gui_video_blitter_desii, video_get_blitter, BLITTER_DESII),
   equals(gui_video_blitter_super_2xscl, video_get_blitter, BLITTER_SUPER_2XSCL),
   equals(gui_video_blitter_ultra_2xscl, video_get_blitter, BLITTER_ULTRA_2XSCL),
   equals(gui_video_blitter_hq2x, video_get_blitter, BLITTER_HQ2X),
   equals(gui_video_blitter_ntsc, video_get_blitter, BLITTER_NTSC),
   equals(gui_video_blitter_interpolated_3x, video_get_blitter, BLITTER_INTERPOLATED_3X),
   equals(gui_video_blitter_hq3x, video_get_blitter, BLITTER_HQ3X),
   equals(gui_video_blitter_hq4x, video_get_blitter, BLITTER_HQ4X),
   equals(gui_video_blitter_stretched, video_get_blitter, BLITTER_STRETCHED),
   bit(gui_video_scanlines_25, video_get_filter_list, VIDEO_FILTER_SCANLINES_25),
   bit(gui_video_scanlines_50, video_get_filter_list, VIDEO_FILTER_SCANLINES_50),
   bit(gui_video_scanlines_100, video_get_filter_list, VIDEO_FILTER_SCANLINES_100),
   on(gui_video_toggle_vsync, [] { return (int)video_enable_vsync; }),
   equals(gui_video_palette_ntsc_color, video_get_palette_id, DEFAULT_PALETTE),
   equals(gui_video_palette_ntsc_grayscale, video_get_palette_id, GRAYSCALE_PALETTE),
   equals(gui_video_palette_gnuboy, video_get_palette_id, GNUBOY_PALETTE),
   equals(gui_video_palette_nester, video_get_palette_id, NESTER_PALETTE),
   equals(gui_video_palette_nesticle, video_get_palette_id, NESTICLE_PALETTE),
   equals(gui_video_palette_modern_ntsc, video_get_palette_id, MODERN_NTSC_PALETTE),
   equals(gui_video_palette_modern_pal, video_get_palette_id, MODERN_PAL_PALETTE),
   equals(gui_video_palette_ega_1, video_get_palette_id, EGA_PALETTE_1),
   equals(gui_video_palette_ega_2, video_get_palette_id, EGA_PALETTE_2),
   equals(gui_video_palette_custom, video_get_palette_id, -1),
   on(gui_video_force_fullscreen, [] { return (int)video_force_fullscreen; }),
   on(gui_video_sprites_a, [] { return ppu_sprites_layer_a; }),
   on(gui_video_sprites_b, [] { return ppu_sprites_layer_b; }),
   on(gui_video_background, [] { return ppu_background_layer; }),
   bit(gui_video_hide_horizontal, clipping, VIDEO_EDGE_CLIP_HORIZONTAL),
   bit(gui_video_hide_vertical, clipping, VIDEO_EDGE_CLIP_VERTICAL),
   // Options
   on(gui_input_toggle_zapper, [] { return input_enable_zapper; }),
   on(gui_toggle_status, [] { return (int)video_display_status; }),
   equals(gui_cpu_usage_passive, cpu_usage, MACHINE_CPU_USAGE_PASSIVE),
   equals(gui_cpu_usage_normal, cpu_usage, MACHINE_CPU_USAGE_NORMAL),
   equals(gui_cpu_usage_aggressive, cpu_usage, MACHINE_CPU_USAGE_AGGRESSIVE),
   equals(gui_theme_classic, gui_theme_in_use, GUI_THEME_CLASSIC),
   equals(gui_theme_stainless_steel, gui_theme_in_use, GUI_THEME_STAINLESS_STEEL),
   equals(gui_theme_zero_4, gui_theme_in_use, GUI_THEME_ZERO_4),
   equals(gui_theme_panta, gui_theme_in_use, GUI_THEME_PANTA),
   equals(gui_theme_xodiac, gui_theme_in_use, GUI_THEME_XODIAC),
   equals(gui_theme_monochrome, gui_theme_in_use, GUI_THEME_MONOCHROME),
   equals(gui_theme_essence, gui_theme_in_use, GUI_THEME_ESSENCE),
   equals(gui_theme_voodoo, gui_theme_in_use, GUI_THEME_VOODOO),
   equals(gui_theme_hugs_and_kisses, gui_theme_in_use, GUI_THEME_HUGS_AND_KISSES),
};

// Tests the setting as the row's kind asks. The default case is GUI_MARK_ON, for which any nonzero
// value counts, negative ones too.
static bool gui_marked(const gui_mark &mark)
{
   const int value = mark.read();
   switch (mark.kind) {
   case GUI_MARK_EQUALS:
      return value == mark.value;
   case GUI_MARK_BIT:
      return (value & mark.value) != 0;
   default:
      return value != 0;
   }
}

static void gui_enable(int (*proc)(void), bool enabled)
{
   menu_set_flag_by_proc(gui_menu_bar, proc, GUI_MENU_FLAG_ENABLED, enabled);
}

// Switches the commands that need a cartridge. The replay and save state items open submenus, so
// they are found by the submenu and not by a command.
void gui_enable_cartridge_items(bool enabled)
{
   static int (*const commands[])(void) = {gui_resume,     gui_close_rom,     gui_save_snapshot,
                                           gui_soft_reset, gui_hard_reset,    gui_cheat_manager,
                                           gui_video_flip_mirroring};
   for (int (*proc)(void) : commands)
      gui_enable(proc, enabled);
   menu_set_flag_by_child(gui_menu_bar, gui_replay_menu, GUI_MENU_FLAG_ENABLED, enabled);
   menu_set_flag_by_child(gui_menu_bar, gui_save_state_menu, GUI_MENU_FLAG_ENABLED, enabled);
}

void gui_update_menus(void)
{
   // The hot keys call it too, also when the menu interface is disabled in
   // the settings and its menus were never made.
   if (!gui_menu_bar)
      return;
   // This only greys the items. Enabling them is left to a call of gui_enable_cartridge_items with
   // true, so a loaded cartridge does not bring them back here.
   if (!rom_is_loaded)
      gui_enable_cartridge_items(false);

   gui_enable(gui_audio_interpolation, audio_subsystem != AUDIO_SUBSYSTEM_OPENAL);

   const bool stereo = audio_pseudo_stereo != AUDIO_MONO;
   // In mono the swapping of channels and the spatial effect are switched off as well as greyed.
   // This changes the settings themselves, so choosing stereo again does not restore them.
   if (!stereo) {
      papu_swap_channels = 0;
      papu_spatial_stereo = 0;
   }
   gui_enable(gui_audio_swap_channels, stereo);
   gui_enable(gui_audio_spatial_stereo_1, stereo);
   gui_enable(gui_audio_spatial_stereo_2, stereo);
   gui_enable(gui_audio_spatial_stereo_3, stereo);

   // Comes last, so that the marks show the values just reset above. Each row sets or clears its
   // mark, which takes the old mark off when another choice is made.
   for (const gui_mark &mark : gui_marks)
      menu_set_flag_by_proc(gui_menu_bar, mark.proc, GUI_MENU_FLAG_CHECKED, gui_marked(mark));
}
