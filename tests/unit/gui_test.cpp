// The menu interface core: themes, the dialog copies, the menu states, the
// messages and the desktop, on memory bitmaps.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "gui/cheats.h"
#include "gui/commands.h"
#include "gui/dialog_host.h"
#include "gui/settings.h"
#include "gui_support.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"

namespace {

// Allegro's own 8 x 8 font, as it stands before anything replaces it.
FONT *const allegro_font = font;

// Reads the whole file into one string. A file that cannot be opened gives an empty string, so a
// later find() reports npos and the expectation fails with the text it printed.
std::string read_file(const std::string &path)
{
   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// The pixel of an 8-bit component triple at depth 32.
int rgb32(int r, int g, int b) { return makecol32(r, g, b); }

} // namespace

// ---------------------------------------------------------------- themes

struct ThemeSettingCase {
   const char *name;
   const char *setting; // [gui] theme in the file, or null for none
   // Expected gui_theme_index. It is also the place of the theme in gui_themes and the number that
   // must stand in the file afterwards, whatever text was there before.
   int index;
   int background, mouse_sprite, palette; // datafile objects, -1 none
};

class GuiThemeSetting : public testing::TestWithParam<ThemeSettingCase> {};

// The settings folder has to exist before the session, because gui_init reads the theme from it.
// The inner block ends the session, and with it runs gui_exit, before the file is read back.
TEST_P(GuiThemeSetting, SelectsTheThemeAndWritesItBack)
{
   const ThemeSettingCase &c = GetParam();
   std::string text = "[gui]\n";
   if (c.setting)
      text += std::string("theme = ") + c.setting + "\n";
   test_config_folder folder(text.c_str());
   ASSERT_TRUE(folder.ok);
   GuiScreen screen;
   {
      GuiSession session;
      EXPECT_EQ(gui_theme_index, c.index);
      EXPECT_EQ(gui_selected_theme, &gui_themes[c.index]);
      // An index of -1 means the theme has no picture, and the pointer must then be null rather
      // than some object of the datafile.
      EXPECT_EQ(gui_background_image, c.background < 0 ? nullptr : datafile[c.background].dat);
      EXPECT_EQ(gui_mouse_sprite, datafile[c.mouse_sprite].dat);
      EXPECT_EQ(gui_theme_palette, datafile[c.palette].dat);
      EXPECT_FALSE(gui_active) << "gui_init leaves the GUI inactive";
   }
   // Allegro keeps configuration changes in memory until they are flushed. Without this call the
   // file could still hold the text the test began with.
   flush_config_file();
   // The newline in the searched text ends the number, so "theme = 3" cannot match the start of a
   // longer value. For the setting "9" the file must now say 3.
   EXPECT_NE(read_file(folder.config).find("theme = " + std::to_string(c.index) + "\n"), std::string::npos)
      << read_file(folder.config);
}

// A missing key, a number outside the table on either side and text that is not wholly a number
// all end at theme 3. "1x" in particular must not be read as theme 1, which has a case of its own.
INSTANTIATE_TEST_SUITE_P(
   Values, GuiThemeSetting,
   testing::Values(
      ThemeSettingCase{"Absent", nullptr, 3, GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE,
                       GUI_PANTA_THEME_PALETTE},
      ThemeSettingCase{"Nine", "9", 3, GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE,
                       GUI_PANTA_THEME_PALETTE},
      ThemeSettingCase{"MinusOne", "-1", 3, GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE,
                       GUI_PANTA_THEME_PALETTE},
      ThemeSettingCase{"NotANumber", "1x", 3, GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE,
                       GUI_PANTA_THEME_PALETTE},
      ThemeSettingCase{"Three", "3", 3, GUI_PANTA_THEME_BACKGROUND_IMAGE, GUI_PANTA_THEME_MOUSE_SPRITE,
                       GUI_PANTA_THEME_PALETTE},
      ThemeSettingCase{"Classic", "0", 0, -1, GUI_CLASSIC_THEME_MOUSE_SPRITE, GUI_CLASSIC_THEME_PALETTE},
      ThemeSettingCase{"StainlessSteel", "1", 1, GUI_STAINLESS_STEEL_THEME_BACKGROUND_IMAGE,
                       GUI_STAINLESS_STEEL_THEME_MOUSE_SPRITE, GUI_STAINLESS_STEEL_THEME_PALETTE},
      ThemeSettingCase{"Zero4", "2", 2, GUI_ZERO_4_THEME_BACKGROUND_IMAGE, GUI_ZERO_4_THEME_MOUSE_SPRITE,
                       GUI_ZERO_4_THEME_PALETTE},
      ThemeSettingCase{"HugsAndKisses", "8", 8, -1, GUI_GENERIC_THEME_MOUSE_SPRITE, GUI_GENERIC_THEME_PALETTE}),
   [](const testing::TestParamInfo<ThemeSettingCase> &info) { return std::string(info.param.name); });

// One colour of each theme, as 8-bit components of the theme table.
struct ThemeColorCase {
   const char *name;
   int theme, role, r, g, b;
};

class GuiThemeColor : public testing::TestWithParam<ThemeColorCase> {};

// The table stores fractions, while these cases give the finished components as plain numbers.
// They therefore catch a changed table entry, which the loop over all themes below would follow
// without complaint.
TEST_P(GuiThemeColor, PixelAtDepth32)
{
   const ThemeColorCase &c = GetParam();
   GuiScreen screen(32);
   gui_set_theme(&gui_themes[c.theme]);
   EXPECT_EQ(gui_test_pixel(c.role), rgb32(c.r, c.g, c.b));
}

INSTANTIATE_TEST_SUITE_P(
   Table, GuiThemeColor,
   testing::Values(ThemeColorCase{"PantaWindow", GUI_THEME_PANTA, GUI_COLOR_WINDOW, 0, 84, 0},
                   ThemeColorCase{"PantaError", GUI_THEME_PANTA, GUI_COLOR_ERROR, 255, 255, 0},
                   ThemeColorCase{"ClassicError", GUI_THEME_CLASSIC, GUI_COLOR_ERROR, 201, 7, 76},
                   ThemeColorCase{"ClassicWindow", GUI_THEME_CLASSIC, GUI_COLOR_WINDOW, 68, 51, 201},
                   ThemeColorCase{"SteelGradientStart", GUI_THEME_STAINLESS_STEEL, GUI_COLOR_GRADIENT_START,
                                  191, 191, 191},
                   ThemeColorCase{"SteelGradientEnd", GUI_THEME_STAINLESS_STEEL, GUI_COLOR_GRADIENT_END, 63,
                                  63, 63},
                   ThemeColorCase{"Zero4Border", GUI_THEME_ZERO_4, GUI_COLOR_BORDER, 0, 170, 255},
                   ThemeColorCase{"XodiacText", GUI_THEME_XODIAC, GUI_COLOR_TEXT, 204, 204, 204},
                   ThemeColorCase{"MonochromeSelection", GUI_THEME_MONOCHROME, GUI_COLOR_SELECTION, 63, 63, 63},
                   ThemeColorCase{"EssenceSeparator", GUI_THEME_ESSENCE, GUI_COLOR_SEPARATOR, 63, 63, 25},
                   ThemeColorCase{"VoodooDesktop", GUI_THEME_VOODOO, GUI_COLOR_DESKTOP, 12, 2, 12},
                   ThemeColorCase{"VoodooShadow", GUI_THEME_VOODOO, GUI_COLOR_SHADOW, 0, 25, 0},
                   ThemeColorCase{"HugsSelection", GUI_THEME_HUGS_AND_KISSES, GUI_COLOR_SELECTION, 119, 175,
                                  175}),
   [](const testing::TestParamInfo<ThemeColorCase> &info) { return std::string(info.param.name); });

TEST(GuiTheme, EveryColourOfEveryThemeFollowsItsFractions)
{
   GuiScreen screen(32);
   for (int t = 0; t < GUI_THEME_COUNT; t++) {
      gui_set_theme(&gui_themes[t]);
      EXPECT_EQ(gui_selected_theme, &gui_themes[t]);
      for (int k = 0; k < GUI_TOTAL_COLORS; k++) {
         const gui_theme_color &c = gui_themes[t][k];
         // The cast cuts the fraction off and does not round: 0.5 * 255 is 127.5 and must give
         // 127. Red, green and blue are each cut before the pixel is made.
         EXPECT_EQ(gui_test_pixel(k), rgb32((int)(c.red * 255), (int)(c.green * 255), (int)(c.blue * 255)))
            << "theme " << t << " entry " << k;
         EXPECT_EQ(gui_themes[t][k].color, 0) << "the built-in table keeps 0";
      }
      // Allegro's own dialog objects draw with these three globals, so they have to change
      // together with the theme or standard controls would keep the colours of the previous one.
      EXPECT_EQ(gui_bg_color, gui_test_pixel(GUI_COLOR_WINDOW));
      EXPECT_EQ(gui_fg_color, gui_test_pixel(GUI_COLOR_TEXT));
      EXPECT_EQ(gui_mg_color, gui_test_pixel(GUI_COLOR_DISABLED));
   }
}

TEST(GuiTheme, ScreenPaletteHoldsTheThemeOnlyWhileTheGuiIsActive)
{
   GuiScreen screen(32);
   const RGB *source = (const RGB *)datafile[MODERN_NTSC_PALETTE].dat;
   // Set before the theme is selected, because the theme's colours are expected in the screen
   // palette only while the GUI is active.
   gui_active = 1;
   gui_select_theme(GUI_THEME_ZERO_4);
   const RGB *theme_palette = (const RGB *)datafile[GUI_ZERO_4_THEME_PALETTE].dat;
   // Entry 200 lies outside the entries that hold the role colours, so it shows whether the
   // theme's own palette was loaded.
   EXPECT_EQ(video_palette[200].r, theme_palette[200].r);
   // The role colours start at palette entry 131, one entry for each role. Palette components run
   // from 0 to 63, so the full blue of this border, 255 in the table of cases above, is 63 here.
   EXPECT_EQ(video_palette[131 + GUI_COLOR_BORDER].b, (int)(1.0f * 63));
   gui_active = 0;
   // With the GUI inactive, a null argument must bring back the normal palette: entry 200 is
   // compared with the modern NTSC one.
   video_set_palette(nullptr);
   EXPECT_EQ(video_palette[200].r, source[200].r);
}

TEST(GuiTheme, NullThemeIsAnAssertion)
{
   // The call runs in a child process, so its exit with status 255 can be checked while the other
   // tests go on.
   EXPECT_EXIT(gui_set_theme(nullptr), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- dialog copies

TEST(GuiDialogCopies, ScaledToTheBuiltInFont)
{
   GuiScreen screen;
   FONT *saved = font;
   // The font has to be in place before the session starts, since gui_init scales the dialog
   // copies to the font it finds. All sizes below hold for 8 x 8 characters, hence the two
   // assertions.
   font = allegro_font;
   ASSERT_EQ(text_length(font, "X"), 8);
   ASSERT_EQ(text_height(font), 8);
   {
      GuiSession session;
      for (DIALOG *d : {gui_save_state_dialog, gui_record_replay_dialog}) {
         ASSERT_NE(d, nullptr);
         // Compare the small font test below, where the copies keep their sizes: a width of 156
         // becomes 250 and the close button moves from 136 to 218. Both are 1.6 times as much,
         // rounded to the nearest pixel.
         EXPECT_EQ(d[0].w, 250);
         EXPECT_EQ(d[0].h, 104);
         EXPECT_EQ(d[0].x, 0) << "the frame keeps its place";
         EXPECT_EQ(d[1].x, 218);
         EXPECT_EQ(d[1].y, 4) << "the close button keeps its y and size";
         EXPECT_EQ(d[1].w, 16);
         EXPECT_EQ(d[2].x, 14);
         EXPECT_EQ(d[2].y, 40);
         EXPECT_EQ(d[3].w, 154);
         EXPECT_EQ(d[3].h, 21);
         EXPECT_EQ(d[4].d1, GUI_TITLE_LIMIT);
         // Allegro ends a dialog at the first object with a null procedure. A copy that lacked
         // this seventh entry would let the dialog code run on past the array.
         EXPECT_EQ(d[6].proc, nullptr);
         EXPECT_EQ(d[6].d1, GUI_DIALOG_END_MARK);
      }
      EXPECT_STREQ((const char *)gui_save_state_dialog[0].dp2, "Save State");
      EXPECT_STREQ((const char *)gui_record_replay_dialog[0].dp2, "Record Replay");
      ASSERT_NE(gui_main_dialog, nullptr);
      // The pointer itself is compared: a separate copy of the menu would not show the flags that
      // the refresh sets in gui_menu_bar.
      EXPECT_EQ(gui_main_dialog[0].dp, gui_menu_bar) << "the menu object holds the menu bar itself";
      EXPECT_EQ(gui_main_dialog[0].x, 16);
      EXPECT_EQ(gui_main_dialog[0].y, 16);
      EXPECT_NE(gui_add_cheat_dialog, nullptr);
   }
   font = saved;
}

TEST(GuiDialogCopies, UnchangedWithTheSmallFont)
{
   GuiScreen screen;
   FONT *saved = font;
   // The dialogs are laid out for this font, so the copies must come out with the same numbers
   // they were written with. The font is again set before gui_init runs.
   font = video_small_font;
   {
      GuiSession session;
      const DIALOG *d = gui_save_state_dialog;
      EXPECT_EQ(d[0].w, 156);
      EXPECT_EQ(d[0].h, 84);
      EXPECT_EQ(d[1].x, 136);
      EXPECT_EQ(d[2].y, 36);
      EXPECT_EQ(d[4].x, 50);
      EXPECT_EQ(d[4].w, 92);
      EXPECT_EQ(d[5].y, 56);
   }
   font = saved;
}

TEST(GuiDialogCopies, EditBuffersHoldTheirLimitInWidestCharacters)
{
   // The size is four bytes for each character of the limit and four for the terminator: (15 + 1)
   // * 4 = 64 and (1023 + 1) * 4 = 4096.
   EXPECT_EQ(gui_edit_buffer_size(15), 64);
   EXPECT_EQ(gui_edit_buffer_size(1023), 4096);
   EXPECT_GE(sizeof gui_title_text, (size_t)gui_edit_buffer_size(GUI_TITLE_LIMIT));
   // Fifteen characters of four bytes each fit with their terminator.
   char typed[gui_edit_buffer_size(GUI_TITLE_LIMIT)] = "";
   // Inserting at the current length appends. Positions and lengths are counted in characters
   // here, not bytes, so the loop really adds fifteen characters.
   for (int i = 0; i < GUI_TITLE_LIMIT; i++)
      uinsert(typed, ustrlen(typed), 0x1F600);
   EXPECT_EQ(ustrlen(typed), GUI_TITLE_LIMIT);
   // ustrsizez counts bytes and includes the terminator. In UTF-8 this character takes four bytes,
   // so the text needs 15 * 4 + 1 = 61 of the 64.
   EXPECT_LE(ustrsizez(typed), (int)sizeof gui_title_text);
}

// ---------------------------------------------------------------- menu states

namespace {

// Lifts the disabled flags that gui_init leaves in the tree, so that whatever is disabled after
// the next refresh was disabled by that refresh.
void enable_every_item(void)
{
   for (MENU *m : gui_test_all_items())
      m->flags &= ~D_DISABLED;
}

// Collects the texts as a set: items that share a text count once, and the order of the menus does
// not matter. An item may have a procedure but no text, and a std::string cannot be built from a
// null pointer, hence the substitute.
std::set<std::string> disabled_texts(void)
{
   std::set<std::string> texts;
   for (MENU *m : gui_test_all_items())
      if (m->flags & D_DISABLED)
         texts.insert(m->text ? m->text : "(null)");
   return texts;
}

// Settings the menu-state tests change, put back afterwards.
struct MenuSettings {
   int subsystem = audio_subsystem, channels = audio_pseudo_stereo, swap = papu_swap_channels,
       spatial = papu_spatial_stereo, replay = gui_replay_slot, state = gui_state_slot,
       autosave = input_autosave_interval, filters = papu_filter_list, echo = papu_linear_echo,
       rate = audio_sample_rate, palette = video_get_palette_id();
   ~MenuSettings()
   {
      audio_subsystem = subsystem;
      audio_pseudo_stereo = channels;
      papu_swap_channels = swap;
      papu_spatial_stereo = spatial;
      gui_replay_slot = replay;
      gui_state_slot = state;
      input_autosave_interval = autosave;
      papu_filter_list = filters;
      papu_linear_echo = echo;
      audio_sample_rate = rate;
      video_set_palette_id(palette);
      // The cartridge flag is not saved but cleared, so each test that uses this type ends without
      // a cartridge.
      rom_is_loaded = 0;
   }
};

} // namespace

TEST(GuiMenuStates, WithoutACartridgeExactlyTheCartridgeItemsAreDisabled)
{
   GuiScreen screen;
   GuiSession session;
   MenuSettings settings;
   // OpenAL and mono disable audio items of their own, as the tests below show. Choosing Allegro
   // and stereo keeps those out of the exact set compared here.
   audio_subsystem = AUDIO_SUBSYSTEM_ALLEGRO;
   audio_pseudo_stereo = AUDIO_STEREO;
   enable_every_item();
   rom_is_loaded = 0;
   gui_update_menus();
   EXPECT_EQ(disabled_texts(), (std::set<std::string>{"&Resume        (ESC)", "&Close", "R&eplay",
                                                      "&Save Snapshot (F1)", "&Soft Reset", "&Hard Reset",
                                                      "&Save State", "&Cheat Manager...", "&Flip Mirroring"}));

   // With a cartridge nothing is disabled, and nothing disabled comes back.
   enable_every_item();
   rom_is_loaded = 1;
   gui_update_menus();
   EXPECT_TRUE(disabled_texts().empty());
   // Disables one item by hand while a cartridge counts as loaded. The refresh must leave it so:
   // it disables cartridge items when there is no cartridge but does not enable them when there is
   // one.
   menu_set_flag_by_proc(gui_menu_bar, gui_close_rom, GUI_MENU_FLAG_ENABLED, 0);
   gui_update_menus();
   EXPECT_TRUE(gui_test_disabled(gui_close_rom)) << "opening a cartridge enables it, not the refresh";
}

TEST(GuiMenuStates, BuiltMenusDisableTheForeignDriversOpenAlAndNetPlay)
{
   GuiScreen screen;
   GuiSession session;
   // Taken straight after gui_init, with no refresh in between, so these are the flags the menus
   // are built with. The texts must match exactly, down to the two spaces before the F12 hint.
   const std::set<std::string> texts = disabled_texts();
   for (const char *text : {"&DOS", "&Linux", "&Unix", "&OpenAL", "&NetPlay", "S&top  (F12)", "S&top",
                            "&View Console...", "V&iew Log..."})
      EXPECT_EQ(texts.count(text), 1u) << text;
   EXPECT_FALSE(gui_test_disabled(gui_audio_record_start));
   EXPECT_FALSE(gui_test_disabled(gui_video_driver_directx));
}

TEST(GuiMenuStates, MonoClearsAndDisablesTheStereoItems)
{
   GuiScreen screen;
   GuiSession session;
   MenuSettings settings;
   int (*const stereo_items[])(void) = {gui_audio_swap_channels, gui_audio_spatial_stereo_1,
                                        gui_audio_spatial_stereo_2, gui_audio_spatial_stereo_3};
   audio_pseudo_stereo = AUDIO_MONO;
   // Both settings start at nonzero values so that the zeros expected below can only come from the
   // refresh.
   papu_swap_channels = 1;
   papu_spatial_stereo = 2;
   gui_update_menus();
   // The refresh changes the settings themselves and not just the marks. Going back to stereo does
   // not restore them, which is why the second half sets the spatial mode again.
   EXPECT_EQ(papu_swap_channels, 0);
   EXPECT_EQ(papu_spatial_stereo, 0);
   for (auto proc : stereo_items) {
      EXPECT_TRUE(gui_test_disabled(proc));
      EXPECT_FALSE(gui_test_checked(proc));
   }
   EXPECT_TRUE(gui_test_checked(gui_audio_mono));

   // The stereo mix counts as stereo here: the same four items must be usable again, and mode 3
   // must mark the third spatial item.
   audio_pseudo_stereo = AUDIO_STEREO_MIX;
   papu_spatial_stereo = 3;
   gui_update_menus();
   for (auto proc : stereo_items)
      EXPECT_FALSE(gui_test_disabled(proc));
   EXPECT_TRUE(gui_test_checked(gui_audio_spatial_stereo_3));
   EXPECT_TRUE(gui_test_checked(gui_audio_stereo_mix));
   EXPECT_FALSE(gui_test_checked(gui_audio_mono));
}

TEST(GuiMenuStates, InterpolationIsDisabledWithOpenAl)
{
   GuiScreen screen;
   GuiSession session;
   MenuSettings settings;
   audio_subsystem = AUDIO_SUBSYSTEM_OPENAL;
   gui_update_menus();
   EXPECT_TRUE(gui_test_disabled(gui_audio_interpolation));
   // The flag has to follow the subsystem in both directions. Any lasting effect of the OpenAL
   // refresh would leave the item disabled here.
   audio_subsystem = AUDIO_SUBSYSTEM_NONE;
   gui_update_menus();
   EXPECT_FALSE(gui_test_disabled(gui_audio_interpolation));
}

TEST(GuiMenuStates, AReplaySlotChecksOnlyItsItem)
{
   GuiScreen screen;
   GuiSession session;
   MenuSettings settings;
   // The two slots differ on purpose: with equal numbers, a mark taken from the wrong setting
   // would go unnoticed. The loop then checks the clear items as well as the marked one.
   gui_replay_slot = 7;
   gui_state_slot = 2;
   gui_update_menus();
   for (int n = 0; n < GUI_SLOT_COUNT; n++) {
      EXPECT_EQ((gui_replay_select_menu[n].flags & D_SELECTED) != 0, n == 7) << n;
      EXPECT_EQ((gui_state_select_menu[n].flags & D_SELECTED) != 0, n == 2) << n;
   }
}

struct MarkCase {
   const char *name;
   // A plain function pointer, which a lambda without captures converts to. It runs after
   // MenuSettings has taken its copies.
   void (*set)(void);
   int (*marked)(void);   // checked after the change
   int (*unmarked)(void); // its neighbour, clear
};

class GuiMenuMark : public testing::TestWithParam<MarkCase> {};

TEST_P(GuiMenuMark, FollowsTheSetting)
{
   GuiScreen screen;
   GuiSession session;
   MenuSettings settings;
   const MarkCase &c = GetParam();
   c.set();
   gui_update_menus();
   EXPECT_TRUE(gui_test_checked(c.marked));
   EXPECT_FALSE(gui_test_checked(c.unmarked));
}

// The filter setting is a set of bits: 2 | 8 is 10, which must mark the second low pass and the
// high pass and leave the first low pass and the delta-sigma item clear. The colour depth case
// changes nothing, because GuiScreen is already 32 bits deep by default.
INSTANTIATE_TEST_SUITE_P(
   Settings, GuiMenuMark,
   testing::Values(
      MarkCase{"Autosave30", [] { input_autosave_interval = 30; }, gui_autosave_30, gui_autosave_disabled},
      MarkCase{"LowPass2AndHighPass", [] { papu_filter_list = 2 | 8; }, gui_audio_low_pass_2, gui_audio_low_pass_1},
      MarkCase{"HighPassBit", [] { papu_filter_list = 2 | 8; }, gui_audio_high_pass, gui_audio_delta_sigma},
      MarkCase{"LinearEcho", [] { papu_linear_echo = 1; }, gui_audio_linear_echo, gui_audio_spatial_stereo_1},
      MarkCase{"ThemeInUse", [] { gui_set_theme(&gui_themes[GUI_THEME_PANTA]); }, gui_theme_panta,
               gui_theme_classic},
      MarkCase{"PaletteId", [] { video_set_palette_id(MODERN_NTSC_PALETTE); }, gui_video_palette_modern_ntsc,
               gui_video_palette_custom},
      MarkCase{"ColourDepth", [] {}, gui_video_colors_32, gui_video_colors_8},
      MarkCase{"RateEighty", [] { audio_sample_rate = 80200; }, gui_audio_rate_80200, gui_audio_rate_48000}),
   [](const testing::TestParamInfo<MarkCase> &info) { return std::string(info.param.name); });

TEST(GuiMenuStates, ShowStatusTogglesTheOverlayAndItsMark)
{
   GuiScreen screen;
   GuiSession session;
   video_display_status = 0;
   // The command is called as the menu would call it. No gui_update_menus follows, so the command
   // itself must bring the mark up to date. D_O_K tells Allegro to keep the dialog running.
   EXPECT_EQ(gui_toggle_status(), D_O_K);
   EXPECT_EQ(video_display_status, 1);
   EXPECT_TRUE(gui_test_checked(gui_toggle_status));
   gui_toggle_status();
   EXPECT_EQ(video_display_status, 0);
   EXPECT_FALSE(gui_test_checked(gui_toggle_status));
}

// ---------------------------------------------------------------- the recent list

TEST(GuiRecent, EntriesFromTheSettingsAndBack)
{
   // Entries 0 and 4 are set and those between are not, so a loader that stopped at the first gap
   // or closed the gaps up would fail.
   test_config_folder folder("[gui]\nrecent0 = /games/Alpha (E).nes\nrecent4 = /x/beta.zip\nlock_recent = 1\n");
   GuiScreen screen;
   {
      GuiSession session;
      EXPECT_EQ(gui_lock_recent, 1);
      EXPECT_STREQ(gui_recent_paths[0], "/games/Alpha (E).nes");
      // A label is the slot number as shortcut key, then the file name without its folder; an
      // unused slot says Empty and its item is disabled.
      EXPECT_STREQ(gui_recent_labels[0], "&0: Alpha (E).nes");
      EXPECT_STREQ(gui_recent_labels[4], "&4: beta.zip");
      EXPECT_STREQ(gui_recent_labels[1], "&1: Empty");
      // Compares addresses, not contents: the menu item points into the label buffer, so a label
      // rewritten in place shows in the menu with no further step.
      EXPECT_EQ(gui_open_recent_menu[0].text, gui_recent_labels[0]);
      EXPECT_FALSE(gui_open_recent_menu[0].flags & D_DISABLED);
      EXPECT_TRUE(gui_open_recent_menu[1].flags & D_DISABLED);
      EXPECT_FALSE(gui_open_recent_menu[4].flags & D_DISABLED);
      EXPECT_TRUE(gui_open_recent_menu[9].flags & D_DISABLED);
      EXPECT_STREQ(gui_state_labels[3], "&3: Empty") << "no cartridge: every slot is empty";
      EXPECT_EQ(gui_state_select_menu[3].text, gui_state_labels[3]);
      EXPECT_EQ(gui_replay_select_menu[9].text, gui_replay_labels[9]);
   }
   flush_config_file();
   const std::string written = read_file(folder.config);
   EXPECT_NE(written.find("recent0 = /games/Alpha (E).nes"), std::string::npos) << written;
   EXPECT_NE(written.find("recent4 = /x/beta.zip"), std::string::npos) << written;
   EXPECT_EQ(written.find("recent1"), std::string::npos) << "an empty entry leaves no key";
   EXPECT_NE(written.find("lock_recent = 1"), std::string::npos);
   EXPECT_NE(written.find("save_path = ./"), std::string::npos) << "written back unchanged";
}

TEST(GuiRecent, KeptSettingsAreWrittenBackUnchanged)
{
   // The session that follows does nothing between gui_init and gui_exit, so both values must pass
   // through unchanged, even the one from a section other than [gui].
   test_config_folder folder("[gui]\nsave_path = /saves/\n[netplay]\nhost = example.net\n");
   GuiScreen screen;
   { GuiSession session; }
   flush_config_file();
   const std::string written = read_file(folder.config);
   EXPECT_NE(written.find("save_path = /saves/"), std::string::npos) << written;
   EXPECT_NE(written.find("host = example.net"), std::string::npos) << written;
}

// ---------------------------------------------------------------- messages

TEST(GuiMessages, ClosedGuiHandsTheTextToTheOnScreenHistory)
{
   GuiScreen screen;
   gui_active = 0;
   // Clears the time left from an earlier message, so the 3000 below must come from this call.
   video_set_message_time(0);
   // The argument contains a percent sign of its own. If the finished text were used as a format
   // once more, "% d" would be read as a conversion and the result would differ.
   gui_message("%s at %d%%", "50% done", 7);
   EXPECT_STREQ(gui_message_text, "50% done at 7%");
   EXPECT_STREQ(video_message_history[VIDEO_MESSAGE_LINES - 1], "50% done at 7%");
   EXPECT_EQ(video_message_time, 3000);
   video_set_message_time(0);
}

TEST(GuiMessages, OpenGuiDrawsTheBoxAndLogs)
{
   GuiScreen screen(32, 320, 240);
   gui_set_theme(&gui_themes[GUI_THEME_CLASSIC]);
   test_temp_file log;
   log_open(log.path.c_str());
   gui_active = 1;
   gui_message_color(makecol(255, 0, 0), "Load %s", "100%");
   // The log is closed before it is read, so that its text has reached the file, and the GUI is
   // made inactive again before the checks.
   log_close();
   gui_active = 0;

   BITMAP *b = screen.bitmap;
   // The box is placed from the lower edge and grows with the font. With characters 8 high on this
   // 240-line screen, the fill is probed at y = 210, the outline at 220 and the shadow at 225.
   const int T = text_height(font), W = b->w, H = b->h;
   EXPECT_EQ(getpixel(b, 20, H - T - 22), gui_test_pixel(GUI_COLOR_WINDOW)) << "fill";
   EXPECT_EQ(getpixel(b, 16, H - 20), gui_test_pixel(GUI_COLOR_BORDER)) << "outline";
   EXPECT_EQ(getpixel(b, 100, H - 15), gui_test_pixel(GUI_COLOR_SHADOW)) << "shadow below";
   EXPECT_EQ(getpixel(b, W - 15, H - 20), gui_test_pixel(GUI_COLOR_SHADOW)) << "shadow right";
   // Counts pixels in the band of text rows instead of comparing letter shapes, so the check does
   // not depend on the font in use.
   int red = 0;
   for (int y = H - T - 20; y < H - 20; y++)
      for (int x = 16; x < W - 16; x++)
         red += getpixel(b, x, y) == makecol(255, 0, 0);
   EXPECT_GT(red, 10) << "the text in the caller's colour";
   EXPECT_NE(read_file(log.path).find("GUI: Load 100%\n"), std::string::npos);
}

TEST(GuiMessages, NullFormatIsAnAssertion)
{
   EXPECT_EXIT(gui_message(nullptr), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- the dialog loop

namespace {

// Allegro's dialog player as far as the keyboard goes (the real one needs
// the timer): each call deals with the mouse, when its button is held, or
// else takes one key from Allegro's key buffer and gives it to the object
// with the focus as Allegro does, first as a key and then, when that did
// not use it, as a character. ESC closes the dialog.
int loop_updates = 0;
// Counts calls of the host's present function, which a pass makes when it ends with its rest.
int loop_rests = 0;
bool loop_button_held = false;

// A pass that goes on calling the player while the button stays held would
// never end: the user lets go after this many calls.
constexpr int PATIENT_UPDATES = 100;

int one_key_player(DIALOG_PLAYER *player)
{
   // The test for equality reports the failure once, at call 100. Releasing the button then lets
   // the player take the waiting keys, so the test can end.
   if (++loop_updates == PATIENT_UPDATES && loop_button_held) {
      ADD_FAILURE() << "the pass calls the player again and again while the button is held";
      loop_button_held = false;
   }
   if (loop_button_held || !keypressed())
      return 1;
   int scancode = 0;
   const int c = ureadkey(&scancode);
   if (c == 27)
      return 0;
   DIALOG *d = &player->dialog[player->focus_obj];
   // MSG_CHAR carries the scancode in the upper bits and the character in the low byte: 'C' with
   // scancode 0 gives 67. A character above 255 does not fit there and is sent as '^'; its true
   // value goes with MSG_UCHAR.
   if (d->proc(MSG_CHAR, d, scancode << 8 | (c <= 255 ? c : '^')) != D_USED_CHAR)
      d->proc(MSG_UCHAR, d, c);
   return 1;
}

int held_button(void) { return loop_button_held; }
void count_rest(void) { loop_rests++; }

// Allegro reads its key buffer only while a keyboard driver is installed,
// and SYSTEM_NONE has none: a stand-in without keys of its own lets the
// buffer work, filled with simulate_ukeypress.
KEYBOARD_DRIVER buffer_only_keyboard = {AL_ID('B', 'U', 'F', 'F'), "buffer only", "buffer only", "buffer only",
                                        FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr};

struct DialogPassCase {
   const char *name;
   const char *typed;      // every key of it waits in Allegro's buffer at once
   bool button_held;       // the mouse button is down meanwhile
   const char *field;      // the title field after one pass
   bool running;           // the pass's result
   int rests;              // passes that rested
   int left;               // keys still waiting after it
};

class GuiDialogPass : public testing::TestWithParam<DialogPassCase> {};

} // namespace

// Keys typed faster than the loop's twenty passes a second are all taken in
// one pass, so the text shows at once, and a click after the last key finds
// the whole text in the field it was typed into.
TEST_P(GuiDialogPass, TakesTheWaitingKeys)
{
   const DialogPassCase &c = GetParam();
   GuiScreen screen;
   GuiSession session;
   gui_active = 1;
   DIALOG *dialog = gui_save_state_dialog;
   centre_dialog(dialog);
   // Writes the terminator at the start, which empties the field. Together with the cursor
   // position 0 set below, this makes the typed text the whole content.
   usetc(gui_title_text, 0);
   DIALOG &edit = dialog[GUI_TITLE_DIALOG_EDIT];
   edit.d2 = 0;
   // The dialog is not started through Allegro's own set-up, so the focus flag is set by hand. It
   // has to agree with focus_obj of the player below.
   edit.flags |= D_GOTFOCUS;

   // A copy of the normal host with two functions replaced; the others work as usual. The copy
   // lives on the stack, so the host must be reset before the test returns.
   gui_dialog_host host = gui_allegro_dialog_host;
   host.update_dialog = one_key_player;
   host.present = count_rest;
   gui_set_dialog_host(&host);
   int (*const saved_mouse_b)(void) = gui_mouse_b;
   gui_mouse_b = held_button;
   loop_updates = loop_rests = 0;
   loop_button_held = c.button_held;
   KEYBOARD_DRIVER *const saved_keyboard = keyboard_driver;
   keyboard_driver = &buffer_only_keyboard;

   // Drops keys that an earlier test may have left, which would otherwise count as typed. The
   // buffer driver has to be installed first.
   clear_keybuf();
   for (const char *k = c.typed; *k; k++)
      simulate_ukeypress((unsigned char)*k, 0);
   DIALOG_PLAYER player{};
   player.dialog = dialog;
   player.focus_obj = GUI_TITLE_DIALOG_EDIT;
   EXPECT_EQ(gui_dialog_pass(&player), c.running);
   EXPECT_STREQ(gui_title_text, c.field);
   EXPECT_EQ(loop_rests, c.rests);
   int left = 0;
   // Counts the keys left and also drains them for the next test. This must happen before the old
   // keyboard driver returns, as the buffer works only with a driver installed.
   for (; keypressed(); left++)
      readkey();
   EXPECT_EQ(left, c.left);

   keyboard_driver = saved_keyboard;
   gui_mouse_b = saved_mouse_b;
   gui_set_dialog_host(nullptr);
   edit.flags &= ~D_GOTFOCUS;
   gui_active = 0;
}

// "Castle at night" has exactly fifteen characters, the title limit. The ESC literal is split
// because d, e and f are hexadecimal digits and would otherwise be read as part of the escape. In
// that case abc reaches the field and three keys remain.
INSTANTIATE_TEST_SUITE_P(
   Values, GuiDialogPass,
   testing::Values(
      DialogPassCase{"FifteenLettersAtOnce", "Castle at night", false, "Castle at night", true, 1, 0},
      // The dialog closes with ESC: the pass ends there, without its rest,
      // and what follows is left for whatever reads the keyboard next.
      DialogPassCase{"EscClosesTheDialog", "abc\x1b" "def", false, "abc", false, 0, 3},
      // Allegro's player deals with a held button before any key: the keys
      // wait for the next pass instead of keeping the pass from its rest.
      DialogPassCase{"HeldButtonLeavesTheKeysForTheNextPass", "abcdef", true, "", true, 1, 6},
      DialogPassCase{"NoKeyWaiting", "", false, "", true, 1, 0}),
   [](const testing::TestParamInfo<DialogPassCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the desktop

TEST(GuiDesktop, LowImageCentredAndFillAround)
{
   GuiScreen screen(32, 320, 240);
   GuiSession session;
   rom_is_loaded = 0;
   // The GUI must be active before the theme is selected: the checks below look colours up in
   // video_palette, which has to hold the theme's palette.
   gui_active = 1;
   gui_select_theme(GUI_THEME_STAINLESS_STEEL);
   gui_redraw();
   BITMAP *image = gui_background_image;
   ASSERT_NE(image, nullptr);
   ASSERT_EQ(image->w, 256);
   ASSERT_EQ(image->h, 67);
   // Each size is halved on its own, with the fraction cut off: 67 / 2 is 33, so the top is 120 -
   // 33 = 87. Halving the difference, (240 - 67) / 2, would give 86 and miss by a line. The left
   // edge is 32 either way.
   const int left = 160 - 128, top = 120 - 33;
   const int corner = getpixel(image, 0, 0);
   const RGB &c = video_palette[corner];
   // The image pixel is a palette index, and the palette holds components from 0 to 63. The
   // Allegro table widens them to 0 to 255, so that 63 becomes 255, before the screen pixel is
   // made.
   EXPECT_EQ(getpixel(screen.bitmap, left, top), makecol(_rgb_scale_6[c.r], _rgb_scale_6[c.g], _rgb_scale_6[c.b]));
   // One pixel to the left of the image must already show the desktop colour, which fixes the edge
   // exactly.
   EXPECT_EQ(getpixel(screen.bitmap, left - 1, top), gui_test_pixel(GUI_COLOR_DESKTOP));
   EXPECT_EQ(getpixel(screen.bitmap, 5, 5), gui_test_pixel(GUI_COLOR_DESKTOP));
   EXPECT_STREQ(gui_message_text, "320x240 32-bit, no driver.");
   gui_active = 0;
   gui_select_theme(GUI_THEME_DEFAULT);
}

TEST(GuiDesktop, TallImageStretchedOverTheScreen)
{
   GuiScreen screen(32, 320, 240);
   GuiSession session;
   rom_is_loaded = 0;
   gui_active = 1;
   gui_select_theme(GUI_THEME_PANTA);
   gui_redraw();
   BITMAP *image = gui_background_image;
   ASSERT_EQ(image->w, 640);
   // Half size: screen pixel (x, y) shows image pixel (2x, 2y).
   int same = 0;
   // Ten samples on one row, x from 0 to 90. Screen pixel (90, 50) is compared with image pixel
   // (180, 100), and all ten must agree.
   for (int x = 0; x < 100; x += 10) {
      const RGB &c = video_palette[getpixel(image, 2 * x, 2 * 50)];
      same += getpixel(screen.bitmap, x, 50) == makecol(_rgb_scale_6[c.r], _rgb_scale_6[c.g], _rgb_scale_6[c.b]);
   }
   EXPECT_EQ(same, 10);
   gui_active = 0;
}
