// The menu templates, their working copies and the menu operations.
#include "gui/menus.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/quit.h"
#include "gui/cheats.h"
#include "gui/commands.h"
#include "gui/gui.h"
#include "gui/help.h"
#include "gui/input_config.h"
#include "gui/net.h"
#include "gui/settings.h"

// Builds the menu tree from constant templates and keeps its state at run time. Each template is
// copied to the heap, and one global pointer per menu holds the copy; a template names a submenu
// by the address of that pointer, so submenus must be copied first. In a copy, one wrapper stands
// in for every command, and the real command moves to the item's dp. The flag functions search the
// copies by command or by submenu, and commands can be taken out of a menu and put back. The
// copies last from gui_create_menus to gui_destroy_menus.
static const char MENUS_SOURCE[] = "include/gui/menus";
static const char CREATE_SOURCE[] = "gui";

// Null until gui_create_menus and again after gui_destroy_menus. The templates store the addresses
// of these variables, not their values, so a constant table can name a copy that does not exist
// yet.
MENU *gui_menu_bar = nullptr;
MENU *gui_main_menu = nullptr;
MENU *gui_open_recent_menu = nullptr;
MENU *gui_replay_menu = nullptr;
MENU *gui_replay_select_menu = nullptr;
MENU *gui_replay_record_menu = nullptr;
MENU *gui_replay_play_menu = nullptr;
MENU *gui_machine_menu = nullptr;
MENU *gui_save_state_menu = nullptr;
MENU *gui_state_select_menu = nullptr;
MENU *gui_autosave_menu = nullptr;
MENU *gui_region_menu = nullptr;
MENU *gui_audio_menu = nullptr;
MENU *gui_audio_subsystem_menu = nullptr;
MENU *gui_audio_mixing_menu = nullptr;
MENU *gui_audio_frequency_menu = nullptr;
MENU *gui_audio_mixing_channels_menu = nullptr;
MENU *gui_audio_quality_menu = nullptr;
MENU *gui_audio_anti_alias_menu = nullptr;
MENU *gui_audio_effects_menu = nullptr;
MENU *gui_audio_filters_menu = nullptr;
MENU *gui_audio_channels_menu = nullptr;
MENU *gui_audio_advanced_menu = nullptr;
MENU *gui_audio_record_menu = nullptr;
MENU *gui_video_menu = nullptr;
MENU *gui_video_driver_menu = nullptr;
MENU *gui_video_driver_dos_menu = nullptr;
MENU *gui_video_driver_windows_menu = nullptr;
MENU *gui_video_driver_linux_menu = nullptr;
MENU *gui_video_driver_unix_menu = nullptr;
MENU *gui_video_resolution_menu = nullptr;
MENU *gui_video_proportionate_menu = nullptr;
MENU *gui_video_extended_menu = nullptr;
MENU *gui_video_colors_menu = nullptr;
MENU *gui_video_blitter_menu = nullptr;
MENU *gui_video_filters_menu = nullptr;
MENU *gui_video_layers_menu = nullptr;
MENU *gui_video_palette_menu = nullptr;
MENU *gui_video_advanced_menu = nullptr;
MENU *gui_options_menu = nullptr;
MENU *gui_options_input_menu = nullptr;
MENU *gui_options_cpu_usage_menu = nullptr;
MENU *gui_options_theme_menu = nullptr;
MENU *gui_netplay_menu = nullptr;
MENU *gui_help_menu = nullptr;

// ---------------------------------------------------------------- template items

// Allegro's menu items take their text as char *; it never writes to it, and
// neither does this program, so the literals stay untouched.
static char *gui_text(const char *text) { return const_cast<char *>(text); }

// A template holds the command directly in proc and leaves dp null; create_menu moves it. The
// flags are the state a fresh copy starts with, such as D_DISABLED.
static MENU item(const char *text, int (*proc)(void), int flags = 0)
{
   return {gui_text(text), proc, nullptr, flags, nullptr};
}

// A submenu item: in the template its child is the variable that will hold
// the submenu's copy.
static MENU submenu(const char *text, MENU **copy)
{
   return {gui_text(text), nullptr, reinterpret_cast<MENU *>(copy), 0, nullptr};
}

// An item whose text is a buffer filled at run time.
static MENU runtime(int (*proc)(void)) { return {nullptr, proc, nullptr, 0, nullptr}; }
// A text that only heads the items below it.
static MENU heading(const char *text) { return {gui_text(text), nullptr, nullptr, 0, nullptr}; }
// The text is not null although there is no command, which keeps gui_menu_end from taking this for
// the end of the menu.
static MENU separator(void) { return {gui_text(""), nullptr, nullptr, 0, nullptr}; }
// Every template must close with this: no menu stores its length, and the copying and the searches
// run until they meet it.
static MENU end(void) { return {nullptr, nullptr, nullptr, 0, nullptr}; }

// ---------------------------------------------------------------- Main

static const MENU gui_open_recent_template[] = {
   runtime(gui_open_recent_0), runtime(gui_open_recent_1), runtime(gui_open_recent_2),
   runtime(gui_open_recent_3), runtime(gui_open_recent_4), runtime(gui_open_recent_5),
   runtime(gui_open_recent_6), runtime(gui_open_recent_7), runtime(gui_open_recent_8),
   runtime(gui_open_recent_9),
   separator(),
   item("&Lock", gui_toggle_lock_recent),
   item("&Clear", gui_clear_recent),
   end(),
};

// The texts are null here and have to be set in the copy. Until then only the non-null command
// keeps gui_menu_end from ending the menu at its first item.
static const MENU gui_replay_select_template[] = {
   runtime(gui_replay_select_0), runtime(gui_replay_select_1), runtime(gui_replay_select_2),
   runtime(gui_replay_select_3), runtime(gui_replay_select_4), runtime(gui_replay_select_5),
   runtime(gui_replay_select_6), runtime(gui_replay_select_7), runtime(gui_replay_select_8),
   runtime(gui_replay_select_9),
   end(),
};

// A fresh copy allows Start but not Stop, which fits a state where nothing is being recorded.
// Later changes go to the copy; the template stays constant.
static const MENU gui_replay_record_template[] = {
   item("&Start (F12)", gui_replay_record_start),
   item("S&top  (F12)", gui_replay_record_stop, D_DISABLED),
   end(),
};

static const MENU gui_replay_play_template[] = {
   item("&Start", gui_replay_play_start),
   item("S&top", gui_replay_play_stop, D_DISABLED),
   end(),
};

static const MENU gui_replay_template[] = {
   submenu("&Select", &gui_replay_select_menu),
   separator(),
   submenu("&Record", &gui_replay_record_menu),
   submenu("&Play", &gui_replay_play_menu),
   end(),
};

// The keys in parentheses are text only; nothing in the item binds them. The letter after & is the
// item's key in the open menu and differs from item to item here: Open takes O, so Open Recent
// takes p.
static const MENU gui_main_template[] = {
   item("&Resume        (ESC)", gui_resume),
   separator(),
   item("&Open...", gui_open_file),
   submenu("O&pen Recent", &gui_open_recent_menu),
   item("&Close", gui_close_rom),
   separator(),
   submenu("R&eplay", &gui_replay_menu),
   item("&Save Snapshot (F1)", gui_save_snapshot),
   separator(),
   item("&View Console...", nullptr, D_DISABLED),
   item("V&iew Log...", nullptr, D_DISABLED),
   separator(),
   item("E&xit", gui_request_exit),
   end(),
};

// ---------------------------------------------------------------- Machine

static const MENU gui_state_select_template[] = {
   runtime(gui_state_select_0), runtime(gui_state_select_1), runtime(gui_state_select_2),
   runtime(gui_state_select_3), runtime(gui_state_select_4), runtime(gui_state_select_5),
   runtime(gui_state_select_6), runtime(gui_state_select_7), runtime(gui_state_select_8),
   runtime(gui_state_select_9),
   end(),
};

// Menu commands take no argument, so each interval has a function of its own. That function is
// also how menu_set_flag_by_proc tells the items apart.
static const MENU gui_autosave_template[] = {
   item("&Disabled", gui_autosave_disabled),
   separator(),
   item("&1: 10 Seconds", gui_autosave_10),
   item("&2: 30 Seconds", gui_autosave_30),
   item("&3: 60 Seconds", gui_autosave_60),
   end(),
};

static const MENU gui_save_state_template[] = {
   item("&Quick Save (F3)", gui_quick_save),
   item("Quick &Load (F4)", gui_quick_load),
   separator(),
   item("&Save       (F5)", gui_save_state),
   item("&Restore    (F6)", gui_restore_state),
   separator(),
   submenu("S&elect", &gui_state_select_menu),
   separator(),
   submenu("&Autosave", &gui_autosave_menu),
   end(),
};

static const MENU gui_region_template[] = {
   item("&Automatic", gui_region_automatic),
   separator(),
   item("&NTSC", gui_region_ntsc),
   item("&PAL", gui_region_pal),
   end(),
};

// Three levels meet here: Select is copied before Save State, and Save State before Machine. Were
// Machine copied first, its child would be read from a variable that is still null.
static const MENU gui_machine_template[] = {
   item("&Soft Reset", gui_soft_reset),
   item("&Hard Reset", gui_hard_reset),
   separator(),
   submenu("&Save State", &gui_save_state_menu),
   submenu("&Region", &gui_region_menu),
   separator(),
   item("&Cheat Manager...", gui_cheat_manager),
   end(),
};

// ---------------------------------------------------------------- Audio

static const MENU gui_audio_subsystem_template[] = {
   item("&None", gui_audio_subsystem_none),
   separator(),
   item("&Allegro", gui_audio_subsystem_allegro),
   item("&OpenAL", gui_audio_subsystem_openal),
   end(),
};

static const MENU gui_audio_frequency_template[] = {
   item("&1: 8000 Hz", gui_audio_rate_8000),
   item("&2: 11025 Hz", gui_audio_rate_11025),
   item("&3: 16000 Hz", gui_audio_rate_16000),
   item("&4: 22050 Hz", gui_audio_rate_22050),
   item("&5: 32000 Hz", gui_audio_rate_32000),
   item("&6: 44100 Hz", gui_audio_rate_44100),
   item("&7: 48000 Hz", gui_audio_rate_48000),
   item("&8: 80200 Hz", gui_audio_rate_80200),
   item("&9: 96000 Hz", gui_audio_rate_96000),
   end(),
};

static const MENU gui_audio_mixing_channels_template[] = {
   item("&Mono", gui_audio_mono),
   item("St&ereo Mix", gui_audio_stereo_mix),
   item("&Pseudo Stereo (Mode 1)", gui_audio_pseudo_stereo_1),
   item("P&seudo Stereo (Mode 2)", gui_audio_pseudo_stereo_2),
   item("S&tereo", gui_audio_stereo),
   separator(),
   item("S&wap Channels", gui_audio_swap_channels),
   end(),
};

static const MENU gui_audio_quality_template[] = {
   item("&Low (8 bits)", gui_audio_quality_low),
   item("&High (16 bits)", gui_audio_quality_high),
   separator(),
   item("&Interpolation", gui_audio_interpolation),
   item("&Dithering", gui_audio_dithering),
   end(),
};

static const MENU gui_audio_anti_alias_template[] = {
   item("&Disabled", gui_audio_anti_alias_off),
   separator(),
   item("&1: Bi-linear 2X", gui_audio_anti_alias_2x),
   item("&2: Bi-linear 4X", gui_audio_anti_alias_4x),
   item("&3: Bi-linear 8X", gui_audio_anti_alias_8x),
   item("&4: Bi-linear 16X", gui_audio_anti_alias_16x),
   end(),
};

// No item here has a command, so menu_set_flag_by_proc can find something only by going down into
// the four submenus.
static const MENU gui_audio_mixing_template[] = {
   submenu("&Frequency", &gui_audio_frequency_menu),
   submenu("&Channels", &gui_audio_mixing_channels_menu),
   submenu("&Quality", &gui_audio_quality_menu),
   submenu("&Anti-aliasing", &gui_audio_anti_alias_menu),
   end(),
};

static const MENU gui_audio_effects_template[] = {
   item("&Linear Echo", gui_audio_linear_echo),
   item("&Spatial Stereo (Mode 1)", gui_audio_spatial_stereo_1),
   item("S&patial Stereo (Mode 2)", gui_audio_spatial_stereo_2),
   item("Sp&atial Stereo (Mode 3)", gui_audio_spatial_stereo_3),
   end(),
};

static const MENU gui_audio_filters_template[] = {
   item("&Low Pass (Mode 1)", gui_audio_low_pass_1),
   item("L&ow Pass (Mode 2)", gui_audio_low_pass_2),
   item("Lo&w Pass (Mode 3)", gui_audio_low_pass_3),
   item("&High Pass", gui_audio_high_pass),
   item("&Delta-Sigma Filter", gui_audio_delta_sigma),
   end(),
};

static const MENU gui_audio_channels_template[] = {
   item("&Square Wave A", gui_audio_square_1),
   item("S&quare Wave B", gui_audio_square_2),
   item("&Triangle Wave", gui_audio_triangle),
   item("&White Noise", gui_audio_noise),
   item("&Digital", gui_audio_dmc),
   item("&Extended", gui_audio_exsound),
   end(),
};

static const MENU gui_audio_advanced_template[] = {
   item("&Ideal Triangle", gui_audio_ideal_triangle),
   item("&Hard Sync", gui_audio_hard_sync),
   end(),
};

static const MENU gui_audio_record_template[] = {
   item("&Start", gui_audio_record_start),
   item("S&top", gui_audio_record_stop, D_DISABLED),
   end(),
};

static const MENU gui_audio_template[] = {
   item("&Enabled", gui_audio_toggle_enabled),
   separator(),
   submenu("&Subsystem", &gui_audio_subsystem_menu),
   submenu("&Mixing", &gui_audio_mixing_menu),
   submenu("Effec&ts", &gui_audio_effects_menu),
   submenu("&Filters", &gui_audio_filters_menu),
   submenu("&Channels", &gui_audio_channels_menu),
   submenu("&Advanced", &gui_audio_advanced_menu),
   separator(),
   submenu("&Record", &gui_audio_record_menu),
   end(),
};

// ---------------------------------------------------------------- Video

// Drivers of other systems: empty, and disabled when the menus are built.
static const MENU gui_video_driver_dos_template[] = {end()};
// An empty menu still gets a copy: the count is 0, one entry is allocated and the terminator goes
// into it. The parent item thus has a non-null child by which it can be found and disabled.
static const MENU gui_video_driver_linux_template[] = {end()};
static const MENU gui_video_driver_unix_template[] = {end()};

static const MENU gui_video_driver_windows_template[] = {
   item("&DirectX", gui_video_driver_directx),
   item("DirectX &Window", gui_video_driver_directx_window),
   item("DirectX &Overlay", gui_video_driver_directx_overlay),
   separator(),
   item("&GDI", gui_video_driver_gdi),
   end(),
};

// The four system entries have no command, so their enabled state can be set only through
// menu_set_flag_by_child, with the submenu's copy as the key.
static const MENU gui_video_driver_template[] = {
   item("&Automatic", gui_video_driver_automatic),
   separator(),
   submenu("&DOS", &gui_video_driver_dos_menu),
   submenu("&Windows", &gui_video_driver_windows_menu),
   submenu("&Linux", &gui_video_driver_linux_menu),
   submenu("&Unix", &gui_video_driver_unix_menu),
   end(),
};

// " &7: 1152x896" and " &8: 1152x900" set 1024x896 and 1024x960.
static const MENU gui_video_proportionate_template[] = {
   item(" &1: 256x224", gui_video_resolution_256x224),
   item(" &2: 256x240", gui_video_resolution_256x240),
   item(" &3: 512x448", gui_video_resolution_512x448),
   item(" &4: 512x480", gui_video_resolution_512x480),
   item(" &5: 768x672", gui_video_resolution_768x672),
   item(" &6: 768x720", gui_video_resolution_768x720),
   item(" &7: 1152x896", gui_video_resolution_1024x896),
   item(" &8: 1152x900", gui_video_resolution_1024x960),
   item(" &9: 1280x1120", gui_video_resolution_1280x1120),
   item("1&0: 1280x1200", gui_video_resolution_1280x1200),
   end(),
};

static const MENU gui_video_extended_template[] = {
   item(" &1: 400x300", gui_video_resolution_400x300),
   item(" &2: 480x360", gui_video_resolution_480x360),
   item(" &3: 512x384", gui_video_resolution_512x384),
   item(" &4: 640x400", gui_video_resolution_640x400),
   item(" &5: 720x480", gui_video_resolution_720x480),
   item(" &6: 720x576", gui_video_resolution_720x576),
   item(" &7: 848x480", gui_video_resolution_848x480),
   item(" &8: 1280x720", gui_video_resolution_1280x720),
   item(" &9: 1280x960", gui_video_resolution_1280x960),
   item("1&0: 1360x768", gui_video_resolution_1360x768),
   end(),
};

// A search for a resolution may have to go one level down: 320x240 is an item of this menu,
// 256x224 one of Proportionate.
static const MENU gui_video_resolution_template[] = {
   submenu("&Proportionate", &gui_video_proportionate_menu),
   separator(),
   item("&1: 320x240", gui_video_resolution_320x240),
   item("&2: 640x480", gui_video_resolution_640x480),
   item("&3: 800x600", gui_video_resolution_800x600),
   item("&4: 1024x768", gui_video_resolution_1024x768),
   item("&5: 1152x864", gui_video_resolution_1152x864),
   item("&6: 1280x1024", gui_video_resolution_1280x1024),
   item("&7: 1600x1200", gui_video_resolution_1600x1200),
   separator(),
   submenu("&Extended", &gui_video_extended_menu),
   end(),
};

static const MENU gui_video_colors_template[] = {
   item("&Paletted (8-bit)", gui_video_colors_8),
   item("&True Color (15-bit)", gui_video_colors_15),
   item("T&rue Color (16-bit)", gui_video_colors_16),
   item("Tr&ue Color (24-bit)", gui_video_colors_24),
   item("Tru&e Color (32-bit)", gui_video_colors_32),
   end(),
};

// The twelfth item reads "11: H&Q4X".
static const MENU gui_video_blitter_template[] = {
   item("&Automatic", gui_video_blitter_automatic),
   separator(),
   item(" &1: Normal", gui_video_blitter_normal),
   item(" &2: DES", gui_video_blitter_des),
   item(" &3: Interpolated 2X", gui_video_blitter_interpolated_2x),
   item(" &4: 2xSCL", gui_video_blitter_2xscl),
   item(" &5: DESii", gui_video_blitter_desii),
   item(" &6: Super 2xSCL", gui_video_blitter_super_2xscl),
   item(" &7: Ultra 2xSCL", gui_video_blitter_ultra_2xscl),
   item(" &8: HQ2X", gui_video_blitter_hq2x),
   item(" &9: NTSC", gui_video_blitter_ntsc),
   item("1&0: Interpolated 3X", gui_video_blitter_interpolated_3x),
   item("11: &HQ3X", gui_video_blitter_hq3x),
   item("11: H&Q4X", gui_video_blitter_hq4x),
   item("13: &Stretched", gui_video_blitter_stretched),
   end(),
};

static const MENU gui_video_filters_template[] = {
   item("&Scanlines (25%)", gui_video_scanlines_25),
   item("S&canlines (50%)", gui_video_scanlines_50),
   item("Sc&anlines (100%)", gui_video_scanlines_100),
   end(),
};

static const MENU gui_video_layers_template[] = {
   item("&Sprites A  (F7)", gui_video_sprites_a),
   item("S&prites B  (F7)", gui_video_sprites_b),
   item("&Background (F8)", gui_video_background),
   separator(),
   item("&Hide Hor. Scrolling", gui_video_hide_horizontal),
   item("H&ide Ver. Scrolling", gui_video_hide_vertical),
   separator(),
   item("&Flip Mirroring", gui_video_flip_mirroring),
   end(),
};

static const MENU gui_video_palette_template[] = {
   item("NTSC &Color", gui_video_palette_ntsc_color),
   item("NTSC &Grayscale", gui_video_palette_ntsc_grayscale),
   item("gn&uboy", gui_video_palette_gnuboy),
   item("&NESter", gui_video_palette_nester),
   item("N&ESticle", gui_video_palette_nesticle),
   item("&Modern NTSC", gui_video_palette_modern_ntsc),
   item("Modern &PAL", gui_video_palette_modern_pal),
   item("&EGA (Mode 1)", gui_video_palette_ega_1),
   item("EG&A (Mode 2)", gui_video_palette_ega_2),
   separator(),
   item("Cu&stom", gui_video_palette_custom),
   end(),
};

static const MENU gui_video_advanced_template[] = {
   item("&Force Fullscreen", gui_video_force_fullscreen),
   end(),
};

static const MENU gui_video_template[] = {
   submenu("&Driver", &gui_video_driver_menu),
   submenu("&Resolution", &gui_video_resolution_menu),
   submenu("&Colors", &gui_video_colors_menu),
   submenu("&Blitter", &gui_video_blitter_menu),
   submenu("&Filters", &gui_video_filters_menu),
   separator(),
   item("&VSync", gui_video_toggle_vsync),
   separator(),
   submenu("&Layers", &gui_video_layers_menu),
   submenu("&Palette", &gui_video_palette_menu),
   submenu("&Advanced", &gui_video_advanced_menu),
   end(),
};

// ---------------------------------------------------------------- Options, NetPlay, Help

static const MENU gui_options_input_template[] = {
   item("Enable &Zapper", gui_input_toggle_zapper),
   separator(),
   item("&Configure...", gui_input_configure),
   end(),
};

static const MENU gui_options_cpu_usage_template[] = {
   item("&Passive/Laptop", gui_cpu_usage_passive),
   item("&Normal", gui_cpu_usage_normal),
   item("&Aggressive", gui_cpu_usage_aggressive),
   end(),
};

// A position in this list is not a theme index, because headings and a separator take places:
// counting from 0, Panta is item 4 but theme 3, and Xodiac is item 7 but theme 4. The headings
// have neither command nor submenu, so neither flag function can match them.
static const MENU gui_options_theme_template[] = {
   heading("Complete Themes"),
   item("  &1: Classic", gui_theme_classic),
   item("  &2: stainless Steel", gui_theme_stainless_steel),
   item("  &3: Zero 4", gui_theme_zero_4),
   item("  &4: Panta", gui_theme_panta),
   separator(),
   heading("Color Themes"),
   item("  &5: Xodiac", gui_theme_xodiac),
   item("  &6: Monochrome", gui_theme_monochrome),
   item("  &7: Essence", gui_theme_essence),
   item("  &8: Voodoo", gui_theme_voodoo),
   item("  &9: Hugs and Kisses", gui_theme_hugs_and_kisses),
   end(),
};

static const MENU gui_options_template[] = {
   item("&Show Status (F2)", gui_toggle_status),
   separator(),
   submenu("&Input", &gui_options_input_menu),
   submenu("&CPU Usage", &gui_options_cpu_usage_menu),
   separator(),
   submenu("&GUI Theme", &gui_options_theme_menu),
   end(),
};

static const MENU gui_netplay_template[] = {
   item("&Start as Server...", gui_netplay_server),
   item("Start as &Client...", gui_netplay_client),
   end(),
};

static const MENU gui_help_template[] = {
   item("&Shortcuts...", gui_help_shortcuts),
   separator(),
   item("&About...", gui_help_about),
   item("&Version...", gui_help_version),
   end(),
};

// The root of the tree: every other menu hangs below it, directly or through a submenu, so a
// search that starts at its copy can reach them all.
static const MENU gui_menu_bar_template[] = {
   submenu("&Main", &gui_main_menu),
   submenu("&Machine", &gui_machine_menu),
   submenu("&Audio", &gui_audio_menu),
   submenu("&Video", &gui_video_menu),
   submenu("&Options", &gui_options_menu),
   submenu("&NetPlay", &gui_netplay_menu),
   submenu("&Help", &gui_help_menu),
   end(),
};

// ---------------------------------------------------------------- the copies

struct gui_menu_entry {
   // The address of the global pointer, so that creation can fill it and destruction can clear it.
   MENU **copy;
   const MENU *menu_template;
};

// Every submenu comes before the menus that hold it.
static const gui_menu_entry gui_menus[GUI_MENU_COUNT] = {
   {&gui_open_recent_menu, gui_open_recent_template},
   {&gui_replay_select_menu, gui_replay_select_template},
   {&gui_replay_record_menu, gui_replay_record_template},
   {&gui_replay_play_menu, gui_replay_play_template},
   {&gui_replay_menu, gui_replay_template},
   {&gui_main_menu, gui_main_template},
   {&gui_state_select_menu, gui_state_select_template},
   {&gui_autosave_menu, gui_autosave_template},
   {&gui_save_state_menu, gui_save_state_template},
   {&gui_region_menu, gui_region_template},
   {&gui_machine_menu, gui_machine_template},
   {&gui_audio_subsystem_menu, gui_audio_subsystem_template},
   {&gui_audio_frequency_menu, gui_audio_frequency_template},
   {&gui_audio_mixing_channels_menu, gui_audio_mixing_channels_template},
   {&gui_audio_quality_menu, gui_audio_quality_template},
   {&gui_audio_anti_alias_menu, gui_audio_anti_alias_template},
   {&gui_audio_mixing_menu, gui_audio_mixing_template},
   {&gui_audio_effects_menu, gui_audio_effects_template},
   {&gui_audio_filters_menu, gui_audio_filters_template},
   {&gui_audio_channels_menu, gui_audio_channels_template},
   {&gui_audio_advanced_menu, gui_audio_advanced_template},
   {&gui_audio_record_menu, gui_audio_record_template},
   {&gui_audio_menu, gui_audio_template},
   {&gui_video_driver_dos_menu, gui_video_driver_dos_template},
   {&gui_video_driver_windows_menu, gui_video_driver_windows_template},
   {&gui_video_driver_linux_menu, gui_video_driver_linux_template},
   {&gui_video_driver_unix_menu, gui_video_driver_unix_template},
   {&gui_video_driver_menu, gui_video_driver_template},
   {&gui_video_proportionate_menu, gui_video_proportionate_template},
   {&gui_video_extended_menu, gui_video_extended_template},
   {&gui_video_resolution_menu, gui_video_resolution_template},
   {&gui_video_colors_menu, gui_video_colors_template},
   {&gui_video_blitter_menu, gui_video_blitter_template},
   {&gui_video_filters_menu, gui_video_filters_template},
   {&gui_video_layers_menu, gui_video_layers_template},
   {&gui_video_palette_menu, gui_video_palette_template},
   {&gui_video_advanced_menu, gui_video_advanced_template},
   {&gui_video_menu, gui_video_template},
   {&gui_options_input_menu, gui_options_input_template},
   {&gui_options_cpu_usage_menu, gui_options_cpu_usage_template},
   {&gui_options_theme_menu, gui_options_theme_template},
   {&gui_options_menu, gui_options_template},
   {&gui_netplay_menu, gui_netplay_template},
   {&gui_help_menu, gui_help_template},
   {&gui_menu_bar, gui_menu_bar_template},
};

// Both must be null. A run-time item may have no text yet, and separators, headings and submenu
// items have no command, so either test alone would cut a menu short.
static bool gui_menu_end(const MENU *m) { return !m->text && !m->proc; }

// Allegro runs an item of a working copy through this, with active_menu set
// to the item; the command holds the machine while it runs.
static int gui_run_menu_command(void)
{
   // The wrapper is the same for all items and gets no argument, so active_menu is its only way to
   // know which item was chosen.
   if (!active_menu)
      log_assertion_failed(__LINE__, MENUS_SOURCE);
   // A named object, so it lasts until the command has returned. An unnamed one would be destroyed
   // at the end of this statement.
   const quit_working working;
   return menu_item_command(active_menu)();
}

// Gives the command an item stands for, whichever form it is in: in a template that is proc
// itself, in a copy proc is the wrapper and the command sits in dp. Separators, headings, submenu
// items and items whose command was taken give null.
int (*menu_item_command(const MENU *m))(void)
{
   return m->proc == gui_run_menu_command ? reinterpret_cast<int (*)(void)>(m->dp) : m->proc;
}

// Returns a heap array to be released with free, or null if memory runs out. The argument must be
// a template, not a copy: child is read as the address of a pointer, and a command wrapped twice
// would make the wrapper call itself without end.
MENU *create_menu(const MENU *menu_template)
{
   if (!menu_template)
      log_assertion_failed(__LINE__, CREATE_SOURCE);

   // Counts the items before the terminator. Help has four, separator included, so five entries
   // are allocated.
   size_t count = 0;
   while (!gui_menu_end(&menu_template[count]))
      count++;
   MENU *copy = (MENU *)std::malloc((count + 1) * sizeof(MENU));
   if (!copy) {
      log_warning("Failed to allocate menu structure", __LINE__, CREATE_SOURCE);
      return nullptr;
   }
   // The terminator goes along, so the copy can be walked like the template. Only the text
   // pointers are copied; the literals are shared and must not be freed with the copy.
   std::memcpy(copy, menu_template, (count + 1) * sizeof(MENU));
   for (size_t i = 0; i < count; i++) {
      // Turns the address of the submenu's variable into the value it holds now. In Replay, the
      // child of Select is &gui_replay_select_menu and becomes the array already created for it.
      // Setting the variable later would not reach this item.
      if (copy[i].child)
         copy[i].child = *reinterpret_cast<MENU **>(copy[i].child);
      // The command is saved in dp before proc is overwritten. A null proc stays null, so a
      // separator or heading does not turn into a command.
      if (copy[i].proc) {
         copy[i].dp = reinterpret_cast<void *>(copy[i].proc);
         copy[i].proc = gui_run_menu_command;
      }
   }
   return copy;
}

// Walks the table from first to last, so a submenu's variable is filled before its parent's
// template is read. Old pointers are overwritten without being freed, so a second call must come
// after gui_destroy_menus.
void gui_create_menus(void)
{
   for (const gui_menu_entry &entry : gui_menus)
      *entry.copy = create_menu(entry.menu_template);
}

// Goes backwards from the menu bar, so a menu is freed before the submenus it points to and no
// remaining copy holds a freed child. Each array is freed by itself, since free does not follow
// child.
void gui_destroy_menus(void)
{
   for (int i = GUI_MENU_COUNT - 1; i >= 0; i--) {
      // A reference to the global itself, so the null assigned below reaches the variable and not
      // a local copy.
      MENU *&copy = *gui_menus[i].copy;
      if (!copy)
         log_assertion_failed(__LINE__, CREATE_SOURCE);
      std::free(copy);
      copy = nullptr;
   }
}

// ---------------------------------------------------------------- flags

static void gui_set_menu_flag(MENU *m, int which, int value)
{
   switch (which) {
   case GUI_MENU_FLAG_CHECKED:
      // Allegro draws a selected menu item with a check mark. Only this bit changes, so the item
      // keeps its enabled or disabled state.
      m->flags = value ? (m->flags | D_SELECTED) : (m->flags & ~D_SELECTED);
      break;
   case GUI_MENU_FLAG_ENABLED:
      // The bit means the opposite of the argument: a nonzero value clears D_DISABLED, 0 sets it.
      m->flags = value ? (m->flags & ~D_DISABLED) : (m->flags | D_DISABLED);
      break;
   default:
      // An unknown flag changes nothing, yet the searches still return true, because the item was
      // found.
      log_possible_fault(__LINE__, MENUS_SOURCE);
      break;
   }
}

// Searches depth first and stops at the first item that runs proc; if two items shared a command,
// only the earlier one would change. proc is the command as the template names it, not the
// wrapper. False means that no item was found and nothing changed.
bool menu_set_flag_by_proc(MENU *menu, int (*proc)(void), int which, int value)
{
   if (!menu || !proc)
      log_assertion_failed(__LINE__, MENUS_SOURCE);
   for (MENU *m = menu; !gui_menu_end(m); m++) {
      // An item with a submenu is only a way down; its own command is not compared. After a miss
      // inside, the search goes on with the next item of this level.
      if (m->child) {
         if (menu_set_flag_by_proc(m->child, proc, which, value))
            return true;
      } else if (menu_item_command(m) == proc) {
         gui_set_menu_flag(m, which, value);
         return true;
      }
   }
   return false;
}

// Finds the item that opens child, at any depth, by comparing pointers. child must therefore be
// the current copy, such as gui_video_driver_dos_menu after gui_create_menus, not a template. The
// flag goes to the item in the parent menu; the items inside child keep theirs.
bool menu_set_flag_by_child(MENU *menu, MENU *child, int which, int value)
{
   if (!menu || !child)
      log_assertion_failed(__LINE__, MENUS_SOURCE);
   for (MENU *m = menu; !gui_menu_end(m); m++) {
      if (!m->child)
         continue;
      if (m->child == child) {
         gui_set_menu_flag(m, which, value);
         return true;
      }
      if (menu_set_flag_by_child(m->child, child, which, value))
         return true;
   }
   return false;
}

// ---------------------------------------------------------------- callbacks

static void gui_find_commands(MENU *menu, std::vector<menu_command> &found)
{
   // Lists the items in menu order, with a submenu's items before the item that follows it. It
   // changes nothing in the menu.
   for (MENU *m = menu; !gui_menu_end(m); m++) {
      if (m->child)
         gui_find_commands(m->child, found);
      // Keeps proc as it stands, which in a copy is the wrapper and not the command in dp, so that
      // putting it back restores the wrapped form.
      if (m->proc)
         found.push_back({m, m->proc});
   }
}

// Clears proc throughout the menu and its submenus and returns what was there; dp and the flags
// stay. Until the commands are put back, menu_item_command gives null for these items, so
// menu_set_flag_by_proc cannot find them.
std::vector<menu_command> menu_take_commands(MENU *menu)
{
   if (!menu)
      log_assertion_failed(__LINE__, MENUS_SOURCE);
   std::vector<menu_command> taken;
   gui_find_commands(menu, taken);
   // An item without a text looks like the terminator once its proc is null, so run-time items
   // need their texts before this if the menu is to be walked meanwhile.
   for (const menu_command &command : taken)
      command.item->proc = nullptr;
   return taken;
}

// Writes through the item pointers recorded earlier, so the copies must still exist: call it
// before gui_destroy_menus. It walks no menu, so an item that looks like a terminator does not
// stop it. An empty list changes nothing.
void menu_put_back_commands(const std::vector<menu_command> &taken)
{
   for (const menu_command &command : taken)
      command.item->proc = command.proc;
}
