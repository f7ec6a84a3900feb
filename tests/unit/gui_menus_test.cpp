// Menu templates, their copies and the menu flag operations.
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "gui/cheats.h"
#include "gui/commands.h"
#include "gui/help.h"
#include "gui/input_config.h"
#include "gui/net.h"
#include "gui/settings.h"
#include "gui_support.h"

namespace {

// The items' commands, which note that they ran.
std::string ran;
// Each command appends its own letter to ran through the comma operator and then returns D_O_K, so
// a test can tell from the string which ones ran, and in what order.
int leaf_a(void) { return ran += 'A', D_O_K; }
int leaf_b(void) { return ran += 'B', D_O_K; }
int leaf_c(void) { return ran += 'C', D_O_K; }
int leaf_d(void) { return ran += 'D', D_O_K; }
int absent(void) { return D_O_K; }

char *text(const char *s) { return const_cast<char *>(s); }

// A three-level tree: top holds "A", the middle menu and "D"; the middle
// menu holds "B" and the bottom menu, which holds "C".
MENU *bottom = nullptr;
// The templates store the addresses of bottom and middle, not their values, so these have to be
// variables with static storage that exist before any menu is copied.
MENU *middle = nullptr;

const MENU bottom_template[] = {
   {text("C"), leaf_c, nullptr, 0, nullptr},
   {nullptr, nullptr, nullptr, 0, nullptr},
};
// B starts greyed, so the tests can see a flag carried over from the template and an enable that
// really clears something. The second row's child is the address of the variable bottom, cast to
// fit; create_menu puts the real menu in the copy.
const MENU middle_template[] = {
   {text("B"), leaf_b, nullptr, D_DISABLED, nullptr},
   {text("Bottom"), nullptr, reinterpret_cast<MENU *>(&bottom), 0, nullptr},
   {nullptr, nullptr, nullptr, 0, nullptr},
};
// The tests address these rows by index: 0 is A, 1 the middle menu, 3 is D and 4 the terminator.
// Row 2 has neither command nor submenu, but its text pointer is not null, which keeps it from
// ending the menu.
const MENU top_template[] = {
   {text("A"), leaf_a, nullptr, 0, nullptr},
   {text("Middle"), nullptr, reinterpret_cast<MENU *>(&middle), 0, nullptr},
   {text(""), nullptr, nullptr, 0, nullptr},
   {text("D"), leaf_d, nullptr, 0, nullptr},
   {nullptr, nullptr, nullptr, 0, nullptr},
};

class MenuTree : public testing::Test {
 protected:
   void SetUp() override
   {
      // The order matters: create_menu follows a child address to the pointer stored there, so a
      // submenu must be copied before the menu that opens it. Copying top first would give it
      // whatever middle held then, which is null.
      bottom = create_menu(bottom_template);
      middle = create_menu(middle_template);
      top = create_menu(top_template);
      ASSERT_TRUE(bottom && middle && top);
   }
   void TearDown() override
   {
      // Each copy is a block of its own, so freeing top does not free the menus below it. The two
      // globals are reset because they outlive the fixture, while top goes with it.
      std::free(top);
      std::free(middle);
      std::free(bottom);
      bottom = middle = nullptr;
   }
   std::vector<int> flags(void)
   {
      std::vector<int> out;
      std::vector<MENU *> items;
      gui_test_items(top, items);
      for (MENU *m : items)
         out.push_back(m->flags);
      return out;
   }
   MENU *top = nullptr;
};

} // namespace

TEST_F(MenuTree, CopiesResolveTheirSubmenus)
{
   EXPECT_EQ(top[1].child, middle);
   EXPECT_EQ(middle[1].child, bottom);
   EXPECT_EQ(top[4].text, nullptr) << "the terminator is copied";
   EXPECT_EQ(middle[0].flags, D_DISABLED);
   EXPECT_NE(top, top_template) << "a copy, not the template";
   EXPECT_EQ(top_template[1].child, reinterpret_cast<MENU *>(&middle)) << "the template is untouched";
}

TEST_F(MenuTree, AHitByProcedureSetsTheFlagAtAnyDepth)
{
   // CHECKED maps straight to D_SELECTED, while ENABLED is the reverse of D_DISABLED, so value 0
   // sets that bit. The flags go from 0 to D_SELECTED, then to both bits, then to D_DISABLED: one
   // operation leaves the other's bit alone.
   EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_c, GUI_MENU_FLAG_CHECKED, 1));
   EXPECT_EQ(bottom[0].flags, D_SELECTED);
   EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_c, GUI_MENU_FLAG_ENABLED, 0));
   EXPECT_EQ(bottom[0].flags, D_SELECTED | D_DISABLED);
   EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_c, GUI_MENU_FLAG_CHECKED, 0));
   EXPECT_EQ(bottom[0].flags, D_DISABLED);
   EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_b, GUI_MENU_FLAG_ENABLED, 1));
   EXPECT_EQ(middle[0].flags, 0);
   // The value is treated as true or false: 5 must leave exactly D_SELECTED, not its own bits in
   // the flags.
   EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_d, GUI_MENU_FLAG_CHECKED, 5)) << "any nonzero value sets";
   EXPECT_EQ(top[3].flags, D_SELECTED);
}

TEST_F(MenuTree, AHitBySubmenuSetsTheSubmenuItem)
{
   // The match is on the child pointer, and the flag goes to the item that opens the submenu:
   // bottom hangs from middle[1], middle from top[1].
   EXPECT_TRUE(menu_set_flag_by_child(top, bottom, GUI_MENU_FLAG_ENABLED, 0));
   EXPECT_EQ(middle[1].flags, D_DISABLED);
   EXPECT_TRUE(menu_set_flag_by_child(top, middle, GUI_MENU_FLAG_CHECKED, 1));
   EXPECT_EQ(top[1].flags, D_SELECTED);
   EXPECT_EQ(bottom[0].flags, 0) << "the submenu's own items are left alone";
}

TEST_F(MenuTree, AMissChangesNothing)
{
   const std::vector<int> before = flags();
   EXPECT_FALSE(menu_set_flag_by_proc(top, absent, GUI_MENU_FLAG_CHECKED, 1));
   EXPECT_FALSE(menu_set_flag_by_proc(top, absent, GUI_MENU_FLAG_ENABLED, 0));
   // No item has top as its submenu, so the menu the search starts from is itself a miss.
   EXPECT_FALSE(menu_set_flag_by_child(top, top, GUI_MENU_FLAG_ENABLED, 0));
   EXPECT_FALSE(menu_set_flag_by_proc(middle, leaf_a, GUI_MENU_FLAG_CHECKED, 1)) << "only below the menu given";
   EXPECT_EQ(flags(), before);
}

TEST_F(MenuTree, RefusedWhichWarnsAndChangesNothing)
{
   const std::vector<int> before = flags();
   for (int which : {2, -1}) {
      // Googletest allows one stdout capture at a time, so each pass has to fetch its output
      // before the next pass starts another.
      testing::internal::CaptureStdout();
      EXPECT_TRUE(menu_set_flag_by_proc(top, leaf_c, which, 1)) << "still counts as found";
      EXPECT_TRUE(menu_set_flag_by_child(top, bottom, which, 0));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("WARNING\n\nPossible code fault\n\nat line "), std::string::npos) << out;
      EXPECT_NE(out.find("include/gui/menus"), std::string::npos) << out;
   }
   EXPECT_EQ(flags(), before);
}

TEST_F(MenuTree, TakenCommandsLeaveItemsThatRunNothingUntilPutBack)
{
   const std::vector<int> before = flags();
   const std::vector<menu_command> taken = menu_take_commands(top);
   // The four are A, B, C and D; the two submenu rows and the separator have no command to take.
   EXPECT_EQ(taken.size(), 4u) << "the greyed item and the one two levels down too";
   std::vector<MENU *> items;
   gui_test_items(top, items);
   for (const MENU *m : items)
      EXPECT_EQ(m->proc, nullptr) << m->text;
   EXPECT_EQ(flags(), before) << "the items look as they did";
   EXPECT_STREQ(bottom[0].text, "C");

   menu_put_back_commands(taken);
   EXPECT_EQ(menu_item_command(&top[0]), leaf_a);
   EXPECT_EQ(menu_item_command(&middle[0]), leaf_b);
   EXPECT_EQ(menu_item_command(&bottom[0]), leaf_c);
   EXPECT_EQ(menu_item_command(&top[3]), leaf_d);
   EXPECT_EQ(top[1].proc, nullptr) << "a submenu item has no command to give back";
}

// Allegro's menu player runs the item it holds as chosen when it is shut
// down, a greyed one too (picked by its letter, a greyed item stays held).
TEST_F(MenuTree, AShutDownMenuRunsItsHeldItemOnlyWhileTheCommandsAreIn)
{
   GuiScreen screen;
   ASSERT_TRUE(screen.ok());
   // D is greyed to show that the flag does not stop the player from running a held item.
   top[3].flags |= D_DISABLED;
   for (const bool taken_out : {false, true}) {
      SCOPED_TRACE(taken_out ? "commands taken out" : "commands in");
      ran.clear();
      MENU_PLAYER *player = init_menu(top, 0, 0);
      ASSERT_NE(player, nullptr);
      // ret is the index of the item the player holds, here 3 for D, set by hand in place of a
      // user's choice.
      player->ret = 3;
      std::vector<menu_command> taken;
      if (taken_out)
         taken = menu_take_commands(top);
      // The shutdown has to fall between taking and putting back; with the commands put back
      // first, D would run in both passes. In the first pass taken is empty, so there is nothing
      // to put back.
      shutdown_menu(player);
      menu_put_back_commands(taken);
      EXPECT_EQ(ran, taken_out ? "" : "D");
   }
}

TEST_F(MenuTree, NullArgumentsAreAssertions)
{
   EXPECT_EXIT(menu_set_flag_by_proc(nullptr, leaf_a, 0, 1), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(menu_set_flag_by_proc(top, nullptr, 0, 1), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(menu_set_flag_by_child(nullptr, bottom, 0, 1), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(menu_set_flag_by_child(top, nullptr, 0, 1), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(create_menu(nullptr), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(menu_take_commands(nullptr), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- the menu tree

namespace {

// The set keeps a menu reached by two paths from counting twice, but the walk does not stop at a
// menu it already knows, so the tree must have no loops. A menu with nothing but its terminator
// still counts.
void count_menus(MENU *menu, std::set<MENU *> &menus)
{
   menus.insert(menu);
   for (MENU *m = menu; m->text || m->proc; m++)
      if (m->child)
         count_menus(m->child, menus);
}

} // namespace

TEST(GuiMenuTree, FortyFiveMenusOfDistinctCommands)
{
   GuiScreen screen;
   GuiSession session;
   std::set<MENU *> menus;
   count_menus(gui_menu_bar, menus);
   EXPECT_EQ(menus.size(), (size_t)GUI_MENU_COUNT);

   std::map<int (*)(void), int> uses;
   int commands = 0;
   for (MENU *m : gui_test_all_items()) {
      EXPECT_NE(m->text, nullptr) << "every item has its text once the menus are built";
      if (m->proc) {
         // The map starts a new command at 0, so its count is 1 after one item; a second item with
         // the same command makes it 2 and fails the check below.
         uses[menu_item_command(m)]++;
         commands++;
      }
   }
   for (const auto &[proc, count] : uses)
      EXPECT_EQ(count, 1) << "a command shared by two items";
   EXPECT_EQ(commands, 194);
}

TEST(GuiMenuTree, MenuBarAndEmptyDriverMenus)
{
   GuiScreen screen;
   GuiSession session;
   const char *const bar[] = {"&Main", "&Machine", "&Audio", "&Video", "&Options", "&NetPlay", "&Help"};
   for (int i = 0; i < 7; i++)
      EXPECT_STREQ(gui_menu_bar[i].text, bar[i]);
   EXPECT_EQ(gui_menu_bar[7].text, nullptr);
   EXPECT_EQ(gui_menu_bar[5].child, gui_netplay_menu);
   for (MENU *empty : {gui_video_driver_dos_menu, gui_video_driver_linux_menu, gui_video_driver_unix_menu})
      EXPECT_TRUE(empty[0].text == nullptr && empty[0].proc == nullptr);
}

struct ItemCase {
   // The name becomes the last part of the test's name, so it has to be unique in the table and
   // made of letters, digits and underscores.
   const char *name;
   int (*proc)(void);
   const char *text;
   int flags; // before any refresh
};

class GuiMenuItem : public testing::TestWithParam<ItemCase> {};

TEST_P(GuiMenuItem, TextAndFlagsAsBuilt)
{
   GuiScreen screen;
   GuiSession session;
   const ItemCase &c = GetParam();
   MENU *m = gui_test_item(c.proc);
   ASSERT_NE(m, nullptr);
   EXPECT_STREQ(m->text, c.text);
   // Only the greyed bit is compared, so a check mark on an item does not matter here and the
   // case's flags must be 0 or D_DISABLED.
   EXPECT_EQ(m->flags & D_DISABLED, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
   Tree, GuiMenuItem,
   testing::Values(ItemCase{"Resume", gui_resume, "&Resume        (ESC)", 0},
                   ItemCase{"RecordStart", gui_replay_record_start, "&Start (F12)", 0},
                   ItemCase{"RecordStop", gui_replay_record_stop, "S&top  (F12)", D_DISABLED},
                   ItemCase{"PlayStop", gui_replay_play_stop, "S&top", D_DISABLED},
                   ItemCase{"Exit", gui_request_exit, "E&xit", 0},
                   ItemCase{"SaveState", gui_save_state, "&Save       (F5)", 0},
                   ItemCase{"RestoreState", gui_restore_state, "&Restore    (F6)", 0},
                   ItemCase{"QuickLoad", gui_quick_load, "Quick &Load (F4)", 0},
                   ItemCase{"Autosave60", gui_autosave_60, "&3: 60 Seconds", 0},
                   ItemCase{"Rate80200", gui_audio_rate_80200, "&8: 80200 Hz", 0},
                   ItemCase{"AudioRecordStop", gui_audio_record_stop, "S&top", D_DISABLED},
                   ItemCase{"SpatialMode3", gui_audio_spatial_stereo_3, "Sp&atial Stereo (Mode 3)", 0},
                   ItemCase{"Proportionate7", gui_video_resolution_1024x896, " &7: 1152x896", 0},
                   ItemCase{"Proportionate10", gui_video_resolution_1280x1200, "1&0: 1280x1200", 0},
                   ItemCase{"Extended10", gui_video_resolution_1360x768, "1&0: 1360x768", 0},
                   ItemCase{"BlitterHq4x", gui_video_blitter_hq4x, "11: H&Q4X", 0},
                   ItemCase{"BlitterStretched", gui_video_blitter_stretched, "13: &Stretched", 0},
                   ItemCase{"SpritesA", gui_video_sprites_a, "&Sprites A  (F7)", 0},
                   ItemCase{"Background", gui_video_background, "&Background (F8)", 0},
                   ItemCase{"Scanlines100", gui_video_scanlines_100, "Sc&anlines (100%)", 0},
                   ItemCase{"PaletteCustom", gui_video_palette_custom, "Cu&stom", 0},
                   ItemCase{"ShowStatus", gui_toggle_status, "&Show Status (F2)", 0},
                   ItemCase{"Zapper", gui_input_toggle_zapper, "Enable &Zapper", 0},
                   ItemCase{"Configure", gui_input_configure, "&Configure...", 0},
                   ItemCase{"ThemeClassic", gui_theme_classic, "  &1: Classic", 0},
                   ItemCase{"ThemeHugs", gui_theme_hugs_and_kisses, "  &9: Hugs and Kisses", 0},
                   ItemCase{"Client", gui_netplay_client, "Start as &Client...", 0},
                   ItemCase{"CheatManager", gui_cheat_manager, "&Cheat Manager...", 0},
                   ItemCase{"Version", gui_help_version, "&Version...", 0}),
   [](const testing::TestParamInfo<ItemCase> &info) { return std::string(info.param.name); });

// These rows are reached by their index, as there is no command to look them up by, which ties the
// test to the order of the menus.
TEST(GuiMenuTree, ItemsWithoutCommands)
{
   GuiScreen screen;
   GuiSession session;
   // View Console and View Log never do anything; the theme headings neither.
   EXPECT_STREQ(gui_main_menu[9].text, "&View Console...");
   EXPECT_EQ(gui_main_menu[9].proc, nullptr);
   EXPECT_TRUE(gui_main_menu[9].flags & D_DISABLED);
   EXPECT_STREQ(gui_main_menu[10].text, "V&iew Log...");
   EXPECT_TRUE(gui_main_menu[10].flags & D_DISABLED);
   EXPECT_STREQ(gui_options_theme_menu[0].text, "Complete Themes");
   EXPECT_EQ(gui_options_theme_menu[0].proc, nullptr);
   EXPECT_STREQ(gui_options_theme_menu[6].text, "Color Themes");
   EXPECT_STREQ(gui_options_theme_menu[5].text, "") << "a separator";
}
