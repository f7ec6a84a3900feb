// The cheat manager: Game Genie and raw codes, the list lines, arming and
// disarming against the byte at the address, the table's limit, Remove,
// the Enabled box and the patch-list file, on the processor test machine
// with the dialogs driven through a scripted host.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/rom.h"
#include "core/save.h"
#include "cpu_fixture.h"
#include "gui/cheats.h"
#include "gui/dialogs.h"
#include "gui/objects.h"
#include "gui_dialog_script.h"
#include "gui_support.h"

namespace fs = std::filesystem;

namespace {

// Drives the cheat dialogs' callbacks directly and checks their effect on the patch table and on
// what the processor reads. Typed text is decoded into a record in cpu_patches; if the byte at its
// address equals the match value, the record becomes active and cpu_patch_delta holds the
// difference that cpu_read adds. The fixture's scripted host fills the fields, picks the closing
// object and logs alerts and redraws. Tests share these globals with the dialog objects, so memory
// is poked before a code is added, and the selection and box flags are set before a callback runs.
const char INVALID_CODE[] = "You must enter a valid Game Genie (or NESticle raw) code.";

std::string read_text(const fs::path &path)
{
   // A file that cannot be opened yields an empty string, so callers assert that the file exists
   // before they search the text.
   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// The processor test machine (programme memory at $8000, console RAM, the
// traced handler pages) with the menus and dialogs made, the GUI active,
// the patch list in a folder of its own and a scripted user.
class CheatManager : public CpuMachine {
 protected:
   void SetUp() override
   {
      // The base machine comes up first, since the tests poke and read its memory. The dialogs
      // already exist here because the session member is constructed before SetUp runs.
      CpuMachine::SetUp();
      std::memset(&global_rom, 0, sizeof global_rom);
      // The cartridge name decides the name of the patch list: the folder is dropped and the
      // extension replaced, which gives the Cheat Test.qpt that patch_file expects.
      std::snprintf(global_rom.file_name, sizeof global_rom.file_name, "/roms/Cheat Test.nes");
      gui_active = 1;
      // The box and the list index live in the shared dialog array, so both start from a known
      // state: unticked, with the first row selected.
      check().flags &= ~D_SELECTED;
      list().d1 = 0;
   }
   void TearDown() override
   {
      gui_active = 0;
      CpuMachine::TearDown();
   }

   DIALOG &list() { return gui_cheat_manager_dialog[GUI_CHEAT_LIST]; }
   DIALOG &check() { return gui_cheat_manager_dialog[GUI_CHEAT_ENABLED]; }
   DIALOG *button(int index) { return &gui_cheat_manager_dialog[index]; }

   // Add with the user typing `title` and `code` and choosing OK.
   int add(const char *title, const char *code)
   {
      // The handler captures the pointers, not the text, so both strings must stay alive while the
      // dialog runs. It also stays installed after add returns, until a test assigns another one.
      script.on_run_dialog = [title, code](DIALOG *dialog) {
         std::strcpy((char *)dialog[GUI_ADD_CHEAT_TITLE].dp, title);
         std::strcpy((char *)dialog[GUI_ADD_CHEAT_CODE].dp, code);
         // The result is the index of the object that closed the dialog. The cast makes the lambda
         // return a plain int instead of the enum type.
         return (int)GUI_ADD_CHEAT_OK;
      };
      // The result tells the caller what happened: D_REDRAW when a patch was added, D_O_K when the
      // table and list are unchanged.
      return gui_cheat_add(button(GUI_CHEAT_ADD));
   }

   // Add with the user typing `title` into the title field, a character at
   // a time through the field's own procedure as the dialog hands them on,
   // then `code`, and choosing OK.
   int add_typed(const std::vector<int> &title, const char *code)
   {
      script.on_run_dialog = [title, code](DIALOG *dialog) {
         DIALOG &field = dialog[GUI_ADD_CHEAT_TITLE];
         for (int c : title)
            field.proc(MSG_UCHAR, &field, c);
         std::strcpy((char *)dialog[GUI_ADD_CHEAT_CODE].dp, code);
         return (int)GUI_ADD_CHEAT_OK;
      };
      return gui_cheat_add(button(GUI_CHEAT_ADD));
   }

   std::string line(int index) { return gui_cheat_list(index, nullptr); }

   void select(int index)
   {
      // The callback takes the selected row from d1, so the index has to be stored before the
      // call.
      list().d1 = index;
      gui_cheat_select(&list());
   }

   // Ticks or unticks the Enabled box as a click does, then its callback.
   void set_enabled(bool on)
   {
      // The callback copies the state of the box into the selected patch, so the flag must already
      // have its new value when gui_cheat_toggle runs.
      if (on)
         check().flags |= D_SELECTED;
      else
         check().flags &= ~D_SELECTED;
      gui_cheat_toggle(&check());
   }

   fs::path patch_file() { return fs::path(folder.config).parent_path() / "Cheat Test.qpt"; }

   // Members are built in this order and destroyed in reverse, so the configuration folder is
   // there before the screen and session and outlasts them.
   test_config_folder folder{"[gui]\nsave_path = ./\n"};
   GuiScreen screen;
   GuiSession session;
   GuiDialogScript script;
};

// ---------------------------------------------------------------- codes

// A code, what it decodes to, and the byte at its address beforehand (which
// becomes the match value of codes that read it).
struct CodeCase {
   const char *name;
   const char *code;
   uint16_t address;
   uint8_t value, match;
   // When true, the test first writes the match byte to memory. Codes without a match of their own
   // need this, and for a code that names one it forces the armed case.
   bool match_from_memory;
};

// The parameter comes in through WithParamInterface because CheatManager already brings the test
// base class; TestWithParam would add a second one.
class CheatCode : public CheatManager, public testing::WithParamInterface<CodeCase> {};

TEST_P(CheatCode, DecodesAndArmsWhenTheByteMatches)
{
   const CodeCase &c = GetParam();
   // This has to precede the decoding, which reads the current byte for codes that carry no match
   // value. With 8000:EA and $99 in memory, the match becomes $99.
   if (c.match_from_memory)
      poke(c.address, {c.match});
   // Taken while no patch exists, so it is the unpatched byte. The last checks use it to work out
   // whether the code should have armed.
   const uint8_t before = cpu_read(c.address);

   cpu_patch patch{};
   // Decoding alone fills only the local record. The table is still empty afterwards, which is why
   // the count is exactly one after the add below.
   ASSERT_TRUE(gui_cheat_decode(c.code, &patch));
   EXPECT_EQ(patch.address, c.address);
   EXPECT_EQ(patch.value, c.value);
   EXPECT_EQ(patch.match_value, c.match);

   EXPECT_EQ(add("Code", c.code), D_REDRAW);
   ASSERT_EQ(cpu_patch_count, 1);
   const cpu_patch &added = cpu_patches[0];
   EXPECT_EQ(added.address, c.address);
   EXPECT_EQ(added.enabled, 1);
   EXPECT_TRUE(script.alerts.empty());
   // Through a page pointer the patched byte reads as the value once armed.
   const bool armed = before == c.match;
   // Cases that do not poke memory may go either way, depending on the byte the machine starts
   // with, so the expectation is computed instead of being fixed per case.
   EXPECT_EQ(added.active, armed ? 1 : 0);
   EXPECT_EQ(cpu_read(c.address), armed ? c.value : before);
}

// AAAAAA decodes to address $8000 and value $00. With $5A poked there, the match is $5A, the patch
// arms and the address reads $00.
INSTANTIATE_TEST_SUITE_P(
   GameGenie, CheatCode,
   testing::Values(CodeCase{"SixAs", "AAAAAA", 0x8000, 0x00, 0x5A, true},
                   CodeCase{"SixAsLowerCase", "aaaaaa", 0x8000, 0x00, 0x3C, true},
                   CodeCase{"EightLetters", "ZEXPYGLA", 0x94A7, 0x02, 0x03, false},
                   CodeCase{"EightLettersLowerCase", "zexpygla", 0x94A7, 0x02, 0x03, false},
                   CodeCase{"EightLettersMixedCase", "ZeXpYgLa", 0x94A7, 0x02, 0x03, false},
                   CodeCase{"SixLetters", "SXIOPO", 0x91D9, 0xAD, 0x77, true},
                   // Bit 3 of the third letter set: the address falls below $8000.
                   CodeCase{"SixLettersLowAddress", "AAEAAA", 0x0000, 0x00, 0x11, true},
                   // Digits are no letters: each counts as A.
                   CodeCase{"SixDigits", "123456", 0x8000, 0x00, 0x21, true},
                   // Eight letters with bit 3 of the third clear: stored as computed.
                   CodeCase{"EightAs", "AAAAAAAA", 0x0000, 0x00, 0x00, false},
                   CodeCase{"ProbeCartridgeCode", "zgaiaa", 0xD000, 0x42, 0xA5, true}),
   [](const testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.name); });

// The question mark separates address and match, the colon precedes the value. In 1?2:345678 the
// address is $0001, the match $02 and the value $34, with 5678 dropped.
INSTANTIATE_TEST_SUITE_P(
   Raw, CheatCode,
   testing::Values(CodeCase{"AddressMatchValue", "8000?A9:EA", 0x8000, 0xEA, 0xA9, false},
                   CodeCase{"AddressMatchValueArmed", "8000?A9:EA", 0x8000, 0xEA, 0xA9, true},
                   CodeCase{"LowerCaseDigits", "abcd?ef:01", 0xABCD, 0x01, 0xEF, false},
                   CodeCase{"AddressValue", "8000:EA", 0x8000, 0xEA, 0x99, true},
                   // At most four digits for the address and two for a byte; the rest is ignored.
                   CodeCase{"ShortAddressLongValue", "123:456", 0x0123, 0x45, 0x07, true},
                   CodeCase{"TrailingDigitsIgnored", "12:3456", 0x0012, 0x34, 0x08, true},
                   CodeCase{"TrailingOfLongForm", "1?2:345678", 0x0001, 0x34, 0x02, false}),
   [](const testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.name); });

struct RefusedCase {
   const char *name;
   // An owning string, because some of the codes are built at run time by repeating a digit.
   std::string code;
};

class CheatCodeRefused : public CheatManager, public testing::WithParamInterface<RefusedCase> {};

// A code that is neither form is refused with the alert and changes
// nothing: no patch, no delta anywhere, the typed title dropped.
TEST_P(CheatCodeRefused, AlertsAndLeavesTheMachineAlone)
{
   const RefusedCase &c = GetParam();
   poke(0x8000, {0xA9});
   // One armed patch is put in first, so that the comparisons below cover a table and a delta map
   // that are not empty.
   ASSERT_EQ(add("Kept", "8000?A9:EA"), D_REDRAW);
   // The snapshots go on the heap, as the delta map alone takes 65536 bytes. They copy the raw
   // arrays, so the later memcmp also covers unused records.
   const auto patches = std::make_unique<std::array<cpu_patch, CPU_MAX_PATCHES>>();
   std::memcpy(patches->data(), cpu_patches, sizeof cpu_patches);
   const auto deltas = std::make_unique<std::array<int8_t, 65536>>();
   std::memcpy(deltas->data(), cpu_patch_delta, sizeof cpu_patch_delta);
   script.alerts.clear();

   cpu_patch patch{};
   // A marker value: if decoding wrote the address before it had checked the whole code, $1234
   // would be lost.
   patch.address = 0x1234;
   EXPECT_FALSE(gui_cheat_decode(c.code.c_str(), &patch));
   EXPECT_EQ(patch.address, 0x1234) << "a refused code writes nothing";

   // The edit field takes ten characters, but its buffer may hold more.
   script.on_run_dialog = [&c](DIALOG *dialog) {
      char *code = (char *)dialog[GUI_ADD_CHEAT_CODE].dp;
      // The copy is bounded by the size of the field's buffer, so the forty-digit cases are cut to
      // fit instead of running past its end.
      ustrzcpy(code, gui_edit_buffer_size(GUI_CHEAT_CODE_LIMIT), c.code.c_str());
      std::strcpy((char *)dialog[GUI_ADD_CHEAT_TITLE].dp, "Dropped");
      return (int)GUI_ADD_CHEAT_OK;
   };
   EXPECT_EQ(gui_cheat_add(button(GUI_CHEAT_ADD)), D_O_K);
   ASSERT_EQ(script.alerts.size(), 1u);
   EXPECT_EQ(script.alerts[0].line1, "- Error -");
   EXPECT_EQ(script.alerts[0].line2, "(none)");
   EXPECT_EQ(script.alerts[0].line3, INVALID_CODE);
   EXPECT_EQ(script.alerts[0].button1, "&OK");
   EXPECT_EQ(script.alerts[0].key1, 'o');
   EXPECT_EQ(cpu_patch_count, 1);
   EXPECT_EQ(std::memcmp(patches->data(), cpu_patches, sizeof cpu_patches), 0);
   EXPECT_EQ(std::memcmp(deltas->data(), cpu_patch_delta, sizeof cpu_patch_delta), 0);
   EXPECT_EQ(cpu_read(0x8000), 0xEA) << "the armed patch stays armed";
}

// Signs, a leading blank and 0x are listed because the C library's hexadecimal conversions accept
// them, while a code must begin with a digit. 12345:6 fails although 123:456 passes: extra digits
// are tolerated after the value, not in the address.
INSTANTIATE_TEST_SUITE_P(
   Values, CheatCodeRefused,
   testing::Values(RefusedCase{"FiveCharacters", "AAAAA"}, RefusedCase{"NineCharacters", "AAAAAAAAA"},
                   RefusedCase{"Empty", ""}, RefusedCase{"Semicolon", "1234;56"},
                   RefusedCase{"MinusSign", "-001:EA"}, RefusedCase{"HexPrefix", "0x12:34"},
                   RefusedCase{"PlusSignShort", "+1:2"}, RefusedCase{"PlusSign", "+001:EA"},
                   RefusedCase{"LeadingBlank", " 800:EA"}, RefusedCase{"FiveDigitAddress", "12345:6"},
                   RefusedCase{"TenDigits", "FFFFFFFFFF"}, RefusedCase{"WrongSeparator", "8000?A9;EA"},
                   RefusedCase{"NoDigitsBeforeMark", ":000?00:00"},
                   RefusedCase{"FortyDigits", std::string(40, '9')},
                   RefusedCase{"FortyDigitValue", "8000:" + std::string(40, 'F')}),
   [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the list

TEST_F(CheatManager, ListLinesShowAddressBytesStateAndTitle)
{
   // $0A equals the match of the first code, so that patch arms. The $00 poked at $8000 differs
   // from $A9 and leaves the second one idle.
   poke(0x0300, {0x0A});
   ASSERT_EQ(add("Lives", "0300?0A:63"), D_REDRAW);
   poke(0x8000, {0x00});
   ASSERT_EQ(add("Sword", "8000?A9:EA"), D_REDRAW);
   int count = -1;
   // Allegro's list convention: a negative index asks for the number of rows, which is stored
   // through the pointer, and the returned text is null.
   EXPECT_EQ(gui_cheat_list(-1, &count), nullptr);
   EXPECT_EQ(count, 2);
   EXPECT_EQ(line(0), "$0300 -$0a +$63 Active Lives");
   // The state column is six characters wide in both rows, so Idle has a blank on each side and
   // the titles line up.
   EXPECT_EQ(line(1), "$8000 -$a9 +$ea  Idle  Sword");
   EXPECT_EQ(cpu_read(0x0300), 0x63);
   // The text of a row is kept in gui_cheat_list_text under the same index.
   EXPECT_EQ(std::string(gui_cheat_list_text[1]), line(1));
}

TEST_F(CheatManager, TitleIsCutToFifteenCharacters)
{
   ASSERT_EQ(add("Twenty characters..", "8000:EA"), D_REDRAW);
   // The title typed above has 19 characters; the record keeps the first 15 and the terminator.
   EXPECT_STREQ(cpu_patches[0].title, "Twenty characte");
}

// U+1F600, a letter of four bytes, the widest UTF-8 has.
const char WIDE_LETTER[] = "\xf0\x9f\x98\x80";

std::string wide_letters(int count)
{
   std::string text;
   for (int i = 0; i < count; i++)
      text += WIDE_LETTER;
   return text;
}

// Sixteen letters of four bytes typed: the field keeps fifteen, whole, and
// they go on into the patch, its list line and the saved file.
TEST_F(CheatManager, TypedTitleOfFourByteLettersReachesTheListAndTheFile)
{
   const std::string kept = wide_letters(GUI_CHEAT_TITLE_LIMIT);
   poke(0x8000, {0x00});
   ASSERT_EQ(add_typed(std::vector<int>(GUI_CHEAT_TITLE_LIMIT + 1, 0x1F600), "8000?A9:EA"), D_REDRAW);
   EXPECT_EQ(std::string(gui_cheat_title_text), kept);
   EXPECT_EQ(std::string(cpu_patches[0].title), kept);
   EXPECT_EQ(line(0), "$8000 -$a9 +$ea  Idle  " + kept);

   script.on_run_dialog = [](DIALOG *) { return (int)GUI_CHEAT_SAVE; };
   EXPECT_EQ(gui_cheat_manager(), D_O_K);
   EXPECT_NE(read_text(patch_file()).find("\ntitle = " + kept + "\n"), std::string::npos) << read_text(patch_file());
   ASSERT_EQ(save_read_patches(), 1);
   EXPECT_EQ(std::string(cpu_patches[0].title), kept);
}

// A patch list may hold titles of sixteen letters, one more than the field
// takes: the list line shows all of them.
TEST_F(CheatManager, ListLineShowsSixteenFourByteLettersFromTheFile)
{
   const std::string title = wide_letters(16);
   std::ofstream(patch_file(), std::ios::binary)
      << "[header]\npatch_count = 1\n[patch00]\ntitle = " << title
      << "\naddress = 300\nvalue = 63\nmatch_value = a\nenabled = 1\n";
   ASSERT_EQ(save_read_patches(), 1);
   EXPECT_EQ(line(0), "$0300 -$0a +$63  Idle  " + title);
}

TEST_F(CheatManager, ListGetterWithoutACountIsAnAssertion)
{
   // The call runs in a child process, so its exit leaves the test program and its state
   // untouched.
   EXPECT_EXIT(gui_cheat_list(-1, nullptr), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- arming

TEST_F(CheatManager, EnabledBoxArmsAndDisarmsAgainstTheByte)
{
   poke(0x8000, {0xA9});
   ASSERT_EQ(add("Jump", "8000?A9:EA"), D_REDRAW);
   // The delta is value minus match: $EA - $A9 = $41. A read adds it to the stored byte, $A9 + $41
   // = $EA, and the memory itself is not changed.
   EXPECT_EQ(cpu_patch_delta[0x8000], 0x41) << "$EA over $A9";
   EXPECT_EQ(cpu_read(0x8000), 0xEA);

   select(0);
   EXPECT_TRUE(check().flags & D_SELECTED) << "the selection shows the patch enabled";
   ASSERT_FALSE(script.redrawn.empty());
   EXPECT_EQ(script.redrawn.back(), &check());

   set_enabled(false);
   EXPECT_EQ(cpu_patches[0].enabled, 0);
   EXPECT_EQ(cpu_patches[0].active, 0);
   // Disarming must take the delta out again, or the address would go on reading $EA with the
   // patch shown as idle.
   EXPECT_EQ(cpu_patch_delta[0x8000], 0);
   EXPECT_EQ(cpu_read(0x8000), 0xA9);
   EXPECT_EQ(line(0), "$8000 -$a9 +$ea  Idle  Jump");
   EXPECT_EQ(script.redrawn.back(), &list()) << "the list shows the new state";

   select(0);
   EXPECT_FALSE(check().flags & D_SELECTED);

   // Another byte at the address: ticking again leaves the patch idle.
   poke(0x8000, {0xAA});
   set_enabled(true);
   // The toggle stores the masked flag bit, whereas adding stores 1. Code that reads enabled has
   // to test for nonzero and not compare it with 1.
   EXPECT_EQ(cpu_patches[0].enabled, D_SELECTED);
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_patch_delta[0x8000], 0);
   EXPECT_EQ(cpu_read(0x8000), 0xAA);

   // Once the page brings the matching byte, the enabled patch takes effect.
   poke(0x8000, {0xA9});
   // Writing the byte does not arm anything by itself. Mapping the page again makes the enabled
   // patches compare their match values with what is now there.
   map_prg();
   EXPECT_EQ(cpu_patches[0].active, 1);
   EXPECT_EQ(cpu_read(0x8000), 0xEA);
   EXPECT_EQ(line(0), "$8000 -$a9 +$ea Active Jump");
}

TEST_F(CheatManager, AddingWithAnAbsentMatchLeavesTheCodeEnabledAndIdle)
{
   poke(0x8000, {0x10});
   ASSERT_EQ(add("Later", "8000?A9:EA"), D_REDRAW);
   EXPECT_EQ(cpu_patches[0].enabled, 1);
   EXPECT_EQ(cpu_patches[0].active, 0);
   EXPECT_EQ(cpu_read(0x8000), 0x10);
}

// Reads through a handler never see a delta; a raw code there still takes
// the byte the handler gives as its match.
TEST_F(CheatManager, HandlerPagesAreReadThroughTheirHandler)
{
   // The code names no match, so the add reads $44 through the handler and records it. The later
   // read still gives $44, not the $01 of the patch.
   cpu_test_handler_bytes[0x5123] = 0x44;
   ASSERT_EQ(add("Port", "5123:01"), D_REDRAW);
   EXPECT_EQ(cpu_patches[0].match_value, 0x44);
   EXPECT_EQ(cpu_read(0x5123), 0x44);
}

TEST_F(CheatManager, SelectionAndEnabledWithoutAPatch)
{
   // The box is ticked with an empty list, to tell apart two behaviours: selecting leaves the box
   // alone, while toggling clears it.
   check().flags |= D_SELECTED;
   select(0);
   EXPECT_TRUE(check().flags & D_SELECTED) << "nothing to show: the box keeps its state";
   set_enabled(true);
   EXPECT_FALSE(check().flags & D_SELECTED) << "an empty list unticks the box";
   EXPECT_EQ(cpu_patch_count, 0);
   EXPECT_EQ(cpu_patches[0].enabled, 0);
}

// ---------------------------------------------------------------- Add and Remove

TEST_F(CheatManager, AddClearsTheFieldsAndCancelAddsNothing)
{
   // Leftovers from an earlier use, including the shortened length limit below, show that each
   // opening resets both texts and both limits.
   std::strcpy(gui_cheat_title_text, "old title");
   std::strcpy(gui_cheat_code_text, "old");
   gui_add_cheat_dialog[GUI_ADD_CHEAT_TITLE].d1 = 3;
   for (int closing : {1, -1}) {
      script.on_run_dialog = [closing](DIALOG *dialog) {
         EXPECT_STREQ((const char *)dialog[GUI_ADD_CHEAT_TITLE].dp, "");
         EXPECT_STREQ((const char *)dialog[GUI_ADD_CHEAT_CODE].dp, "");
         EXPECT_EQ(dialog[GUI_ADD_CHEAT_TITLE].d1, GUI_CHEAT_TITLE_LIMIT);
         EXPECT_EQ(dialog[GUI_ADD_CHEAT_CODE].d1, GUI_CHEAT_CODE_LIMIT);
         // The typed code is valid, so the closing result is the only reason for adding nothing.
         // Neither 1 nor -1 is the index of OK.
         std::strcpy((char *)dialog[GUI_ADD_CHEAT_CODE].dp, "8000:EA");
         return closing;
      };
      EXPECT_EQ(gui_cheat_add(button(GUI_CHEAT_ADD)), D_O_K);
   }
   ASSERT_EQ(script.dialogs_run.size(), 2u);
   EXPECT_EQ(script.dialogs_run[0], gui_add_cheat_dialog);
   EXPECT_EQ(cpu_patch_count, 0);
   EXPECT_TRUE(script.alerts.empty());
}

TEST_F(CheatManager, SixteenthAddIsRefusedBeforeTheDialog)
{
   for (int i = 0; i < CPU_MAX_PATCHES; i++) {
      char code[16];
      // Each round uses its own address: the first codes are 8000:00 and 8001:01. The form without
      // a match is accepted whatever the memory holds.
      std::snprintf(code, sizeof code, "%04X:%02X", 0x8000 + i, i);
      ASSERT_EQ(add("Fill", code), D_REDRAW);
   }
   ASSERT_EQ(cpu_patch_count, CPU_MAX_PATCHES);
   // The fill opened the dialog once per patch. The log is emptied so that any entry after the
   // next call would come from that call.
   script.dialogs_run.clear();
   EXPECT_EQ(gui_cheat_add(button(GUI_CHEAT_ADD)), D_O_K);
   EXPECT_TRUE(script.dialogs_run.empty()) << "the Add Cheat dialog did not open";
   ASSERT_EQ(script.alerts.size(), 1u);
   EXPECT_EQ(script.alerts[0].line1, "- Error -");
   EXPECT_EQ(script.alerts[0].line3, "The patch list is already full.");
   EXPECT_EQ(cpu_patch_count, CPU_MAX_PATCHES);
}

TEST_F(CheatManager, RemoveAsksOnlyForAnActivePatch)
{
   // These bytes make the first patch active and the second idle, the two cases that Remove treats
   // differently.
   poke(0x8000, {0xA9});
   poke(0x8001, {0x00});
   ASSERT_EQ(add("Active", "8000?A9:EA"), D_REDRAW);
   ASSERT_EQ(add("Idle", "8001?A9:EA"), D_REDRAW);
   ASSERT_EQ(add("Third", "8002:01"), D_REDRAW);

   // The idle one goes without a question; the later ones move up.
   list().d1 = 1;
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_REDRAW);
   EXPECT_TRUE(script.alerts.empty());
   ASSERT_EQ(cpu_patch_count, 2);
   EXPECT_STREQ(cpu_patches[1].title, "Third");
   // Three records became two, so index 2 is the freed slot. Clearing it keeps old data from
   // showing up if the slot is looked at again.
   EXPECT_EQ(cpu_patches[2].address, 0) << "the freed record is cleared";
   EXPECT_STREQ(cpu_patches[2].title, "");

   // The active one asks; Cancel keeps it.
   list().d1 = 0;
   // Answers are button numbers: 2 is Cancel here and 1 is OK.
   script.alert_answers = {2};
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_O_K);
   ASSERT_EQ(script.alerts.size(), 1u);
   EXPECT_EQ(script.alerts[0].line1, "Confirmation");
   EXPECT_EQ(script.alerts[0].line2, "(none)");
   EXPECT_EQ(script.alerts[0].line3, "Really deactivate and remove this patch?");
   EXPECT_EQ(script.alerts[0].button1, "&OK");
   EXPECT_EQ(script.alerts[0].button2, "&Cancel");
   EXPECT_EQ(script.alerts[0].key1, 'o');
   EXPECT_EQ(script.alerts[0].key2, 'c');
   EXPECT_EQ(cpu_patch_count, 2);
   EXPECT_EQ(cpu_read(0x8000), 0xEA);

   // OK removes it, and the address reads the unpatched byte again.
   script.alert_answers = {1};
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_REDRAW);
   // The alert log was not cleared in between, so the second question brings the total to two.
   EXPECT_EQ(script.alerts.size(), 2u);
   ASSERT_EQ(cpu_patch_count, 1);
   EXPECT_STREQ(cpu_patches[0].title, "Third");
   EXPECT_EQ(cpu_read(0x8000), 0xA9);
   // Removing an active patch has to take back its delta as well, since no record would be left
   // that could disarm the address later.
   EXPECT_EQ(cpu_patch_delta[0x8000], 0);
}

TEST_F(CheatManager, ThePatchMovingIntoTheSelectionShowsItsOwnState)
{
   // With $00 in memory the first patch is enabled but idle, so it can be removed below without a
   // confirmation.
   poke(0x8000, {0x00});
   ASSERT_EQ(add("On", "8000?A9:EA"), D_REDRAW);
   ASSERT_EQ(add("Off", "8001?A9:EA"), D_REDRAW);
   list().d1 = 1;
   set_enabled(false);
   // Selecting the first row again ticks the box for the enabled patch. Its removal then moves the
   // disabled patch into row 0, while the list index stays the same.
   list().d1 = 0;
   gui_cheat_select(&list());
   ASSERT_TRUE(check().flags & D_SELECTED);

   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_REDRAW);
   ASSERT_EQ(cpu_patch_count, 1);
   EXPECT_STREQ(cpu_patches[0].title, "Off");
   EXPECT_FALSE(check().flags & D_SELECTED) << "the box still showed the removed patch";
}

TEST_F(CheatManager, RemovingTheLastPatchUnticksTheBoxAndAStaleIndexDoesNothing)
{
   poke(0x8000, {0x00});
   ASSERT_EQ(add("One", "8000?A9:EA"), D_REDRAW);
   ASSERT_EQ(add("Two", "8001?A9:EA"), D_REDRAW);
   // Ticked by hand, without the callback, so that the box changes and no patch does.
   check().flags |= D_SELECTED;

   // The list keeps its index when it shrinks: past the end nothing is selected.
   list().d1 = 1;
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_REDRAW);
   ASSERT_EQ(cpu_patch_count, 1);
   // The list index is still 1 while one patch is left, so it points past the end. The call must
   // refuse it and leave the count alone.
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_O_K);
   EXPECT_EQ(cpu_patch_count, 1);
   set_enabled(false);
   EXPECT_EQ(cpu_patches[0].enabled, 1) << "the box touches no record past the list";
   EXPECT_EQ(cpu_patches[1].enabled, 0);

   list().d1 = 0;
   // The toggle before this left the box unticked. It is ticked again so that the check after the
   // last removal can show that Remove cleared it.
   check().flags |= D_SELECTED;
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_REDRAW);
   EXPECT_EQ(cpu_patch_count, 0);
   EXPECT_FALSE(check().flags & D_SELECTED);
   EXPECT_EQ(gui_cheat_remove(button(GUI_CHEAT_REMOVE)), D_O_K) << "nothing left to remove";
}

// ---------------------------------------------------------------- the patch-list file

TEST_F(CheatManager, SaveWritesTheStatesAndTheCloseButtonWritesNothing)
{
   poke(0x8000, {0xA9});
   ASSERT_EQ(add("On", "8000?A9:EA"), D_REDRAW);
   ASSERT_EQ(add("Off", "9000?01:02"), D_REDRAW);
   select(1);
   set_enabled(false);

   script.dialogs_run.clear();
   for (int closing : {1, -1}) {
      // Neither result is the index of Save, so the manager returns without writing a file,
      // although the patches have changed since they were added.
      script.on_run_dialog = [closing](DIALOG *) { return closing; };
      EXPECT_EQ(gui_cheat_manager(), D_O_K);
      EXPECT_FALSE(fs::exists(patch_file())) << "closed with " << closing;
   }
   ASSERT_EQ(script.dialogs_run.size(), 2u);
   EXPECT_EQ(script.dialogs_run[0], gui_cheat_manager_dialog);

   script.on_run_dialog = [](DIALOG *) { return (int)GUI_CHEAT_SAVE; };
   EXPECT_EQ(gui_cheat_manager(), D_O_K);
   ASSERT_TRUE(fs::exists(patch_file()));
   const std::string text = read_text(patch_file());
   EXPECT_NE(text.find("patch_count = 2"), std::string::npos) << text;
   // Numbers are written in hexadecimal without a prefix. The address has four digits here, but
   // bytes are not padded, so $02 appears as 2 in the second section.
   EXPECT_NE(text.find("[patch00]\ntitle = On\naddress = 8000\nvalue = EA\nmatch_value = A9\nenabled = 1"),
             std::string::npos)
      << text;
   EXPECT_NE(text.find("[patch01]\ntitle = Off\naddress = 9000\nvalue = 2\nmatch_value = 1\nenabled = 0"),
             std::string::npos)
      << text;

   // Read back, as the next start does: both states, none armed yet.
   ASSERT_EQ(save_read_patches(), 1);
   ASSERT_EQ(cpu_patch_count, 2);
   EXPECT_EQ(cpu_patches[0].enabled, 1);
   EXPECT_EQ(cpu_patches[1].enabled, 0);
   // Reading restores the records only. A patch becomes active when its byte is next compared, so
   // both are idle here and can be removed without a question.
   EXPECT_EQ(cpu_patches[0].active, 0);

   // Removing the last patches and saving deletes the file.
   std::memset(cpu_patch_delta, 0, sizeof cpu_patch_delta);
   list().d1 = 0;
   // The index stays 0 for both calls: after the first removal the second patch moves up into that
   // row.
   gui_cheat_remove(button(GUI_CHEAT_REMOVE));
   gui_cheat_remove(button(GUI_CHEAT_REMOVE));
   ASSERT_EQ(cpu_patch_count, 0);
   // The script still closes the manager with Save. With no patches left, saving removes the file
   // instead of writing an empty list.
   EXPECT_EQ(gui_cheat_manager(), D_O_K);
   EXPECT_FALSE(fs::exists(patch_file()));
}

// ---------------------------------------------------------------- broken assumptions

TEST_F(CheatManager, NullObjectsAndCopiesAreAssertions)
{
   EXPECT_EXIT(gui_cheat_select(nullptr), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(gui_cheat_remove(nullptr), testing::ExitedWithCode(255), "");
   EXPECT_EXIT(gui_cheat_toggle(nullptr), testing::ExitedWithCode(255), "");
   // The pointer is set to null in the child process only, so the parent's dialogs stay usable for
   // the checks that follow.
   EXPECT_EXIT(
      {
         gui_cheat_manager_dialog = nullptr;
         gui_cheat_manager();
      },
      testing::ExitedWithCode(255), "");
   EXPECT_EXIT(
      {
         gui_add_cheat_dialog = nullptr;
         gui_cheat_add(nullptr);
      },
      testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------- the dialogs

TEST(GuiCheatDialogs, TemplatesAsTheManagerUsesThem)
{
   GuiScreen screen;
   FONT *saved = font;
   // The font must be changed before the session is made, because the dialogs are scaled to it
   // when they are built. The sizes below hold for this font.
   font = video_small_font; // template units unscaled
   {
      // The inner scope ends the session, and with it the dialogs, before the previous font is put
      // back.
      GuiSession session;
      const DIALOG *m = gui_cheat_manager_dialog;
      ASSERT_NE(m, nullptr);
      EXPECT_STREQ((const char *)m[0].dp2, "Cheat Manager");
      EXPECT_EQ(m[0].w, 226);
      EXPECT_EQ(m[0].h, 160);
      EXPECT_EQ(m[1].proc, gui_close_proc);
      EXPECT_EQ(m[GUI_CHEAT_LIST].proc, gui_themed_list_proc);
      EXPECT_EQ(m[GUI_CHEAT_LIST].dp, (void *)gui_cheat_list);
      EXPECT_EQ(m[GUI_CHEAT_LIST].dp3, (void *)gui_cheat_select);
      // Each row ties a button to its label, shortcut key and callback. Save has no callback: it
      // closes the dialog through D_EXIT, and the manager acts on the returned index.
      const struct {
         int index;
         const char *text;
         int key;
         void *callback;
      } buttons[] = {{GUI_CHEAT_ADD, "&Add", 'a', (void *)gui_cheat_add},
                     {GUI_CHEAT_REMOVE, "&Remove", 'r', (void *)gui_cheat_remove},
                     {GUI_CHEAT_ENABLED, "&Enabled", 'e', (void *)gui_cheat_toggle},
                     {GUI_CHEAT_SAVE, "&Save", 's', nullptr}};
      for (const auto &b : buttons) {
         EXPECT_STREQ((const char *)m[b.index].dp, b.text);
         EXPECT_EQ(m[b.index].key, b.key) << b.text;
         EXPECT_EQ(m[b.index].dp2, b.callback) << b.text;
      }
      EXPECT_EQ(m[GUI_CHEAT_ENABLED].proc, gui_check_proc);
      EXPECT_TRUE(m[GUI_CHEAT_SAVE].flags & D_EXIT);
      // The object after Save carries the end mark, so Save is the last real object. One added
      // behind it would have to move this check.
      EXPECT_EQ(m[GUI_CHEAT_SAVE + 1].d1, GUI_DIALOG_END_MARK);

      const DIALOG *a = gui_add_cheat_dialog;
      ASSERT_NE(a, nullptr);
      EXPECT_STREQ((const char *)a[0].dp2, "Add Cheat");
      EXPECT_EQ(a[0].h, 100);
      EXPECT_EQ(a[GUI_ADD_CHEAT_TITLE].proc, d_edit_proc);
      // The edit field works directly on the shared text buffer, so clearing that buffer before
      // the dialog opens also empties the field.
      EXPECT_EQ(a[GUI_ADD_CHEAT_TITLE].dp, gui_cheat_title_text);
      EXPECT_EQ(a[GUI_ADD_CHEAT_CODE].dp, gui_cheat_code_text);
      EXPECT_EQ(a[GUI_ADD_CHEAT_CODE].d1, GUI_CHEAT_CODE_LIMIT);
      EXPECT_STREQ((const char *)a[GUI_ADD_CHEAT_OK].dp, "&OK");
      EXPECT_TRUE(a[GUI_ADD_CHEAT_OK].flags & D_EXIT);
      EXPECT_STREQ((const char *)a[GUI_ADD_CHEAT_CODE - 2].dp2, "&Code:");
      EXPECT_EQ(a[GUI_ADD_CHEAT_OK + 1].d1, GUI_DIALOG_END_MARK);
   }
   font = saved;
}

} // namespace
