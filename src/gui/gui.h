// The menu interface: themes, the GUI loop, the message box, the menu
// states, the dialog runner and the recent-files list.
#pragma once

#include <allegro.h>

// Colour roles of a menu theme.
enum {
   GUI_COLOR_GRADIENT_START = 0,
   GUI_COLOR_GRADIENT_END,
   GUI_COLOR_DESKTOP,
   GUI_COLOR_WINDOW,
   GUI_COLOR_MENU_BAR,
   GUI_COLOR_BORDER,
   GUI_COLOR_TEXT,
   GUI_COLOR_SEPARATOR,
   GUI_COLOR_SHADOW,
   GUI_COLOR_SELECTION,
   GUI_COLOR_DISABLED,
   GUI_COLOR_ERROR,
   GUI_TOTAL_COLORS
};

struct gui_theme_color {
   float red, green, blue; // 0 to 1
   int color;              // pixel value at the depth in use
};

typedef gui_theme_color gui_theme[GUI_TOTAL_COLORS];

// The built-in themes, in the order of Options > GUI Theme.
enum {
   GUI_THEME_CLASSIC = 0,
   GUI_THEME_STAINLESS_STEEL,
   GUI_THEME_ZERO_4,
   GUI_THEME_PANTA,
   GUI_THEME_XODIAC,
   GUI_THEME_MONOCHROME,
   GUI_THEME_ESSENCE,
   GUI_THEME_VOODOO,
   GUI_THEME_HUGS_AND_KISSES,
   GUI_THEME_COUNT,
   GUI_THEME_DEFAULT = GUI_THEME_PANTA
};

extern const gui_theme gui_themes[GUI_THEME_COUNT];

// The working copy of the theme in use (pixel values computed), the built-in
// theme it came from, and the theme's datafile objects: the desktop image
// (or null), the mouse pointer and the palette whose entries 144 to 255 join
// the screen palette while the menu interface is open.
extern gui_theme gui_current_theme;
// The pixel value of one colour role of the theme in use.
inline int gui_pixel(int role) { return gui_current_theme[role].color; }
extern const gui_theme *gui_selected_theme;
extern int gui_theme_index; // [gui] theme
extern BITMAP *gui_background_image;
extern BITMAP *gui_mouse_sprite;
extern const RGB *gui_theme_palette;

extern unsigned char gui_active;         // the menu interface owns the screen
extern unsigned char gui_needs_restart;  // reopen it at once (display mode or theme changed)
extern unsigned char gui_exit_requested; // Main > Exit closed it

// Texts of the menu interface: messages, titles, paths, labels.
enum { GUI_TEXT_SIZE = 1024 };

// An edit field of `limit` characters needs room for that many of Allegro's
// widest UTF-8 characters plus the terminator.
enum { GUI_UTF8_MAX_BYTES = 4 };
constexpr int gui_edit_buffer_size(int limit) { return (limit + 1) * GUI_UTF8_MAX_BYTES; }

extern char gui_message_text[GUI_TEXT_SIZE];

// A dialog dragged by its frame: where the user let go.
extern unsigned char gui_drag_pending;
extern int gui_drag_x;
extern int gui_drag_y;

// The recent cartridges, entry 0 the newest; the labels are the texts of the
// items of Main > Open Recent.
enum { GUI_RECENT_COUNT = 10 };
extern unsigned char gui_lock_recent; // [gui] lock_recent
extern char gui_recent_paths[GUI_RECENT_COUNT][GUI_TEXT_SIZE];
extern char gui_recent_labels[GUI_RECENT_COUNT][GUI_TEXT_SIZE];
// Entry n (0 to 9) becomes `path`, its item "&n: " and the path's file name,
// enabled; an empty path gives "&n: Empty", disabled.
void gui_set_recent_entry(int n, const char *path);

// Once, after the video mode is set; always 0.
int gui_init(void);
// Once, at shut-down: writes the [gui] settings and frees the menus and dialogs.
void gui_exit(void);
// Writes the [gui] settings (and keeps [gui] save_path and [netplay] host).
void gui_save_settings(void);
// Runs the menu interface until a command closes it; nonzero first_run shows
// the version alert first. Returns gui_exit_requested.
int gui_show(int first_run);
// Redraws the whole GUI screen, or shows the game picture again when the GUI
// is not active.
void gui_redraw(void);
// One idle pass of a GUI loop.
void gui_present(void);
// The desktop while no cartridge is loaded: the theme's fill and image.
void gui_draw_desktop(BITMAP *target);

// Applies a built-in theme; the theme's datafile objects and gui_theme_index
// are set by gui_select_theme, which then calls this.
void gui_set_theme(const gui_theme *theme);
// Makes built-in theme `index` (0 to 8) the one in use: its datafile objects,
// gui_theme_index and gui_set_theme.
void gui_select_theme(int index);

// Recomputes every check mark and enabled state of the menus.
void gui_update_menus(void);
// The items that need a cartridge (Resume, Close, Replay, Save Snapshot, the
// resets, Save State, Cheat Manager, Flip Mirroring): gui_update_menus
// disables them while none is loaded, opening one enables them.
void gui_enable_cartridge_items(bool enabled);

// Messages for the user: in the message box (and the log) while the GUI is
// open, else on screen. gui_message_color takes a pixel value, such as the
// theme's GUI_COLOR_ERROR colour.
void gui_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void gui_message_color(int color, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A message in the theme's error colour.
void gui_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A notice of the start-up (no sound output, say) for the message box, where
// it shows once, as a message, when the menu interface next opens.
void gui_notice(const char *text);

// Runs one dialog copy at its stored position; returns the index of the
// object that closed it (-1 for ESC).
int gui_run_dialog(DIALOG *dialog);
// One pass of the loop of a running dialog (or of the menu bar): Allegro's
// dialog player deals with the mouse and with every key that waits, then the
// pass rests. False once the dialog has closed.
bool gui_dialog_pass(DIALOG_PLAYER *player);
// The theme's colours for every object of a dialog copy up to its terminator.
void gui_color_dialog(DIALOG *dialog);

// "&%d: %s": the label of slot or entry `number` showing `text`.
void gui_format_label(char *label, int number, const char *text);

// Allegro's alert, and its file selector: both run while the machine rests.
// They change nothing of the machine (of this program they call only the
// box behind them, gui_standard_box_proc), so the end of the X server, which
// leaves them waiting for good inside, finds the machine at rest and the
// files are written.
int gui_alert(const char *line1, const char *line2, const char *line3, const char *button1, const char *button2,
              int key1, int key2);
int gui_file_select(const char *title, char *path, const char *extensions, int size, int width, int height);

// The version alert of the first run and of Help > Version.
void gui_version_alert(void);

// Options > Show Status (F2): toggles the status overlay.
int gui_toggle_status(void);
