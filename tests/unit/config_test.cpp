// The settings file's repair before Allegro reads it (valid UTF-8 text, one
// copy of each section and key, the blank lines Allegro's writer needs), what
// the program's runs write back over it, and the number parser of the
// checked readers.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "allegro_guard.h"
#include "core/config.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/save.h"
#include "gui/commands.h"
#include "gui/settings.h"
#include "gui_support.h"
#include "settings_support.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"
#include "test_support.h"

namespace {

struct layout_case {
   const char *name;
   std::string text;
   const char *expected;
};

class ConfigLayout : public testing::TestWithParam<layout_case> {};

TEST_P(ConfigLayout, Normalized)
{
   const layout_case &c = GetParam();
   EXPECT_EQ(config_normalize(c.text), c.expected);
   // Normalized text must be a fixed point: feeding the expected output back in has to return it
   // unchanged. Without this, each program start could rewrite the file again.
   EXPECT_EQ(config_normalize(c.expected), c.expected) << "not stable";
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ConfigLayout,
   testing::Values(
      layout_case{"empty_file", "", ""},
      layout_case{"written_by_allegro", "[timing]\nk1 = 1\nk2 = 2\n\n[video]\nk1 = 1\n",
                  "[timing]\nk1 = 1\nk2 = 2\n\n[video]\nk1 = 1\n"},
      layout_case{"empty_section_dropped", "[video]\n[audio]\nx = 1\n", "[audio]\nx = 1\n"},
      layout_case{"empty_last_section_dropped", "[audio]\nx = 1\n[video]\n", "[audio]\nx = 1\n"},
      layout_case{"blank_line_after_every_section", "[a]\nx = 1\n[b]\ny = 2\n",
                  "[a]\nx = 1\n\n[b]\ny = 2\n"},
      layout_case{"blank_lines_collapsed", "\n\n[a]\n\nx = 1\n\n\n\ny = 3\n\n[b]\ny = 2\n\n\n",
                  "[a]\nx = 1\ny = 3\n\n[b]\ny = 2\n\n"},
      layout_case{"blank_line_at_the_end_stays", "[a]\nx = 1\n[video]\n\n", "[a]\nx = 1\n\n"},
      layout_case{"first_copy_of_a_key_kept", "[video]\nbrightness = 10\nbrightness = 20\n",
                  "[video]\nbrightness = 10\n"},
      layout_case{"key_names_compared_without_case", "[video]\nBrightness=10\nbrightness = 20\n",
                  "[video]\nBrightness = 10\n"},
      layout_case{"accented_names_compared_without_case", "[\xc3\x89t\xc3\xa9]\n\xc3\x89=1\n[\xc3\xa9t\xc3\xa9]\n\xc3\xa9=2\nx=3\n",
                  "[\xc3\x89t\xc3\xa9]\n\xc3\x89 = 1\nx = 3\n"},
      layout_case{"duplicated_section_merged",
                  "[a]\nx = 1\n[b]\ny = 2\n[A]\nx = 3\nz = 4\n",
                  "[a]\nx = 1\nz = 4\n\n[b]\ny = 2\n"},
      layout_case{"keys_outside_any_section_stay_first", "g = 1\n[a]\nx = 1\ng = 2\n",
                  "g = 1\n\n[a]\nx = 1\ng = 2\n"},
      layout_case{"copies_of_an_outside_key", "g = 1\ng = 2\n", "g = 1\n"},
      layout_case{"comments_kept_in_place", "# top\n[a]\n# about x\nx = 1\n[b]\n# only a comment\n",
                  "# top\n\n[a]\n# about x\nx = 1\n\n[b]\n# only a comment\n"},
      // Allegro writes a key without a value as "name = ", and adds a section
      // after such a line without a blank line in front.
      layout_case{"bare_name_is_a_key", "[a]\nflag\nflag = 1\n[b]\ny = 2\n", "[a]\nflag = \n\n[b]\ny = 2\n"},
      layout_case{"empty_value_in_the_last_section", "[sound]\nalsa_device = null\n[gui]\nfirst_run = 0\nrecent0 =\n",
                  "[sound]\nalsa_device = null\n\n[gui]\nfirst_run = 0\nrecent0 = \n\n"},
      layout_case{"empty_value_early_in_the_last_section", "[gui]\nrecent0 =\nfirst_run = 0\n",
                  "[gui]\nrecent0 = \nfirst_run = 0\n\n"},
      layout_case{"bare_name_ends_the_file", "[gui]\nfirst_run = 0\nflag", "[gui]\nfirst_run = 0\nflag = \n\n"},
      // What Allegro's parser makes of a line: the name ends at a space, '='
      // or '#' (Unicode spaces too), then spaces and '=' go, and trailing
      // spaces.
      layout_case{"key_text_as_allegro_reads_it",
                  "[a]\n  x==  5  \nk#c\nw\xe3\x80\x80= 1\xe3\x80\x80\nv = a = b\n",
                  "[a]\nx = 5\nk = #c\nw = 1\nv = a = b\n"},
      layout_case{"comment_forms", "[a]\n  # note  \n\xe3\x80\x80\n= no name\n", "[a]\n# note\n= no name\n"},
      // Allegro's writer puts a header's name and the text after it together
      // ("[gui]junk", no section at the next start): the text goes.
      layout_case{"text_after_a_header", "[gui] junk\nx = 1\n[b] # note\ny = 2\n", "[gui]\nx = 1\n\n[b]\ny = 2\n"},
      // "[my games]" is no section to Allegro (its name is "[my"), and its
      // writer would make "[mygames]" of it: the keys after it are read as
      // keys of the section before it, and stay there.
      layout_case{"bracketed_name_with_a_space", "[a]\nx = 1\n[my games]\nx = 2\ny = 3\n[c\nz = 4\n",
                  "[a]\nx = 1\ny = 3\nz = 4\n"},
      layout_case{"windows_line_ends_and_spaces", "  [a]  \r\n  x = 1 \r\n", "[a]\nx = 1\n"},
      layout_case{"carriage_returns_alone_end_lines", "[a]\rx = 1\r[b]\ry =\r", "[a]\nx = 1\n\n[b]\ny = \n\n"},
      layout_case{"line_feed_then_carriage_return", "[a]\n\rx = 1\n\r", "[a]\nx = 1\n"},
      layout_case{"zero_byte_ends_what_is_read", std::string("[a]\nx = 1\0junk\n[b\0]\ny = 2\n", 26),
                  "[a]\nx = 1\ny = 2\n"},
      layout_case{"last_line_without_newline", "[a]\nx = 1", "[a]\nx = 1\n"}),
   [](const testing::TestParamInfo<layout_case> &info) { return std::string(info.param.name); });

// A run of the program over the settings file: the repair, every module's
// settings read as the start reads them, the menu's `command` (when there is
// one) and the settings written back in the order of the shut-down, then the
// file set aside again.
void run_program(const std::string &path, int (*command)(void) = nullptr)
{
   GuiScreen screen(32, 320, 240);
   ASSERT_TRUE(screen.ok());
   ASSERT_TRUE(config_open_file(path.c_str()));
   load_all();
   gui_init();
   if (command)
      command();
   gui_needs_restart = 0;
   machine_save_settings();
   audio_save_settings();
   papu_save_settings();
   gui_exit();
   video_save_settings();
   input_save_settings();
   EXPECT_EQ(config_write_file(), 0);
   config_open_file(nullptr);
}

std::string read_text(const std::string &path)
{
   // Binary mode keeps line ends as they are, so comparing two runs compares the exact bytes.
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// Counts the copies of every key, by section, in Allegro's own layout.
std::map<std::string, int> key_copies(const std::string &text)
{
   std::map<std::string, int> copies;
   std::istringstream lines(text);
   std::string line, section;
   while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#')
         continue;
      if (line[0] == '[')
         section = line;
      else
         copies[section + line.substr(0, line.find(" ="))]++;
   }
   return copies;
}

struct damaged_case {
   const char *name;
   const char *text;
};

// Runs of the program over settings files; the start values come back
// afterwards for the tests that follow.
class ConfigFiles : public testing::Test {
protected:
   void TearDown() override
   {
      push_config_state();
      set_config_data("", 0);
      load_all();
      pop_config_state();
   }
};

class ConfigRuns : public ConfigFiles, public testing::WithParamInterface<damaged_case> {};

// A damaged file read and written back three times: after the first run it
// no longer changes, every key sits once in its own section, and a setting
// the user changed in the file is the one in force.
TEST_P(ConfigRuns, ThreeRunsLeaveOneCopyOfEachKey)
{
   test_config_folder folder(GetParam().text);
   ASSERT_TRUE(folder.ok);

   run_program(folder.config);
   const std::string first = read_text(folder.config);
   push_config_state();
   set_config_data(first.data(), (int)first.size());
   EXPECT_EQ(get_config_int("video", "brightness", 0), 35) << "the value in force is written back\n" << first;
   pop_config_state();
   run_program(folder.config);
   EXPECT_EQ(read_text(folder.config), first);
   run_program(folder.config);
   EXPECT_EQ(read_text(folder.config), first);

   for (const auto &[key, count] : key_copies(first))
      EXPECT_EQ(count, 1) << key << " in\n" << first;
   EXPECT_EQ(key_copies(first).count("[video]brightness"), 1u) << first;
   EXPECT_EQ(key_copies(first).count("[audio]brightness"), 0u) << first;
}

// The test body expects brightness 35 for each file, so a new case needs 35 as the first
// brightness found under [video], whatever other copies it holds.
INSTANTIATE_TEST_SUITE_P(
   Files, ConfigRuns,
   testing::Values(
      damaged_case{"empty_section", "[timing]\n[video]\n[audio]\nsample_rate = 44100\n[video]\nbrightness = 35\n"},
      damaged_case{"duplicated_key", "[video]\nbrightness = 35\nbrightness = 70\nbrightness = -20\n"},
      damaged_case{"duplicated_section", "[video]\nbrightness = 35\n[audio]\nhard_sync = 0\n[VIDEO]\nblitter = 0\n"},
      damaged_case{"key_outside_any_section", "brightness = 90\n[video]\nbrightness = 35\n"},
      damaged_case{"comment_only_section", "[video]\n# my settings\nbrightness = 35\n[gui]\n# none yet\n"}),
   [](const testing::TestParamInfo<damaged_case> &info) { return std::string(info.param.name); });

// The keys the program writes, by section, in the file a run leaves where
// there was none.
const std::map<std::string, int> &program_keys(void)
{
   static const std::map<std::string, int> keys = [] {
      test_config_folder folder("");
      run_program(folder.config);
      return key_copies(read_text(folder.config));
   }();
   return keys;
}

struct write_back_case {
   const char *name;
   const char *text;
   int (*command)(void); // chosen from the menu during the first run
   int theme;            // in force at the next start
};

class ConfigWriteBack : public ConfigFiles, public testing::WithParamInterface<write_back_case> {};

// Whatever the file held, every key the program writes lands once in its own
// section, the keys the file held stay where they were, what the menu chose
// is in force at the next start, and the file no longer changes.
TEST_P(ConfigWriteBack, EveryKeyLandsOnceInItsOwnSection)
{
   const write_back_case &c = GetParam();
   const std::map<std::string, int> &program = program_keys();
   const std::map<std::string, int> own = key_copies(config_normalize(c.text));
   test_config_folder folder(c.text);
   ASSERT_TRUE(folder.ok);

   run_program(folder.config, c.command);
   const std::string first = read_text(folder.config);
   const std::map<std::string, int> copies = key_copies(first);
   for (const auto &entry : program)
      EXPECT_EQ(copies.count(entry.first), 1u) << entry.first << " is missing from\n" << first;
   for (const auto &[key, count] : copies) {
      EXPECT_EQ(count, 1) << key << " in\n" << first;
      EXPECT_TRUE(program.count(key) || own.count(key)) << key << " is out of its section in\n" << first;
   }

   run_program(folder.config);
   EXPECT_EQ(gui_theme_index, c.theme) << first;
   EXPECT_EQ(read_text(folder.config), first) << "the file changed after the first run";
}

const char issue_file[] = "[sound]\nalsa_device = null\n[gui]\nfirst_run = 0\nrecent0 =\n";

INSTANTIATE_TEST_SUITE_P(
   Files, ConfigWriteBack,
   testing::Values(
      write_back_case{"empty_value_ends_the_file", issue_file, gui_theme_classic, 0},
      write_back_case{"empty_value_ends_the_file_without_a_command", issue_file, nullptr, 3},
      write_back_case{"key_without_equals_ends_the_file",
                      "[sound]\nalsa_device = null\n[gui]\nfirst_run = 0\nflag\n", gui_theme_classic, 0},
      write_back_case{"empty_values_only", "[gui]\nrecent0 =\nrecent1\n", gui_theme_xodiac, 4},
      write_back_case{"empty_section_ends_the_file", "[gui]\nfirst_run = 0\ntheme = 5\n[dialogs]\n",
                      gui_theme_classic, 0},
      write_back_case{"section_ends_the_file_without_a_line_end", "[audio]\nhard_sync = 0\n[gui]\ntheme = 5",
                      nullptr, 5},
      // The program removes the recent entries the list no longer holds.
      write_back_case{"keys_removed_by_the_program",
                      "[timing]\ncpu_usage = 1\n[audio]\nhard_sync = 0\n[papu]\nlinear_echo = 0\n"
                      "[gui]\nrecent1 =\nrecent0 = /games/a.nes\n",
                      gui_clear_recent, 3},
      write_back_case{"text_after_a_header", "[gui] settings\nfirst_run = 0\n", gui_theme_classic, 0},
      write_back_case{"bracketed_name_with_a_space", "[gui]\nfirst_run = 0\n[my games]\nrecent0 =\n",
                      gui_theme_classic, 0},
      write_back_case{"carriage_returns_alone", "[sound]\ralsa_device = null\r[gui]\rfirst_run = 0\rrecent0 =\r",
                      gui_theme_classic, 0}),
   [](const testing::TestParamInfo<write_back_case> &info) { return std::string(info.param.name); });

TEST(ConfigNumbers, OnlyWholeNumbersAreRead)
{
   // A leading zero does not mean octal, so "010" gives 10. Numbers too large for an int stop at
   // INT_MAX or INT_MIN and still count as read, while trailing text, a fraction or a bare "0x"
   // makes the whole string fail.
   const struct { const char *text; bool read; int value; } cases[] = {
      {"42", true, 42},       {"  -7 ", true, -7},        {"+3", true, 3},
      {"0x1F", true, 31},     {"-0x10", true, -16},       {"010", true, 10},
      {"99999999999", true, INT_MAX}, {"-99999999999", true, INT_MIN},
      {"", false, 0},         {"abc", false, 0},          {"12abc", false, 0},
      {"1.5", false, 0},      {"0x", false, 0},           {"- 3", false, 0},
      {"3 4", false, 0},
   };
   for (const auto &c : cases) {
      int value = 12345;
      EXPECT_EQ(config_parse_int(c.text, &value), c.read) << '"' << c.text << '"';
      if (c.read) {
         EXPECT_EQ(value, c.value) << '"' << c.text << '"';
      }
   }
   int value;
   EXPECT_FALSE(config_parse_int(nullptr, &value));
}

TEST(ConfigNumbers, ReadersFallBackOrBringIntoRange)
{
   static const char text[] = "[s]\nbig = 500\nsmall = -500\nword = many\nflag = 2\none = 1\n";
   push_config_state();
   // The size leaves out the terminating zero, which is not part of the settings text.
   set_config_data(text, sizeof text - 1);
   EXPECT_EQ(config_get_int("s", "missing", 7), 7);
   EXPECT_EQ(config_get_int("s", "word", 7), 7);
   EXPECT_EQ(config_get_int("s", "big", 7), 500);
   EXPECT_EQ(config_get_clamped("s", "big", 0, -100, 100), 100);
   EXPECT_EQ(config_get_clamped("s", "small", 0, -100, 100), -100);
   EXPECT_EQ(config_get_clamped("s", "word", 5, -100, 100), 5);
   // Unlike the clamped reader, which turns 500 into the limit 100, the choice reader gives the
   // default for a value outside 0 to 4.
   EXPECT_EQ(config_get_choice("s", "big", 3, 0, 4), 3);
   EXPECT_EQ(config_get_choice("s", "one", 3, 0, 4), 1);
   // A flag of 2 is neither 0 nor 1, so the default comes back. Both defaults are tried, since a
   // reader that took 2 as true would pass with a default of 1.
   EXPECT_EQ(config_get_flag("s", "flag", 1), 1);
   EXPECT_EQ(config_get_flag("s", "flag", 0), 0);
   EXPECT_EQ(config_get_flag("s", "one", 0), 1);
   pop_config_state();
}

// Text that is not valid UTF-8 is replaced and the layout repaired in one
// rewrite, long lines are padded; a file that needs none of it is not
// touched.
TEST(ConfigRepair, RewritesOnlyWhatNeedsIt)
{
   {
      test_config_folder folder("[gui]\nfont = \375\277x\n[video]\n[audio]\nx = 1\n");
      ASSERT_TRUE(config_open_file(folder.config.c_str()));
      EXPECT_EQ(read_text(folder.config), "[gui]\nfont = ??x\n\n[audio]\nx = 1\n");
      set_config_data("", 0);
   }
   {
      test_config_folder folder("[audio]\nx = 1\n");
      struct stat before, after;
      ASSERT_EQ(stat(folder.config.c_str(), &before), 0);
      ASSERT_TRUE(config_open_file(folder.config.c_str()));
      ASSERT_EQ(stat(folder.config.c_str(), &after), 0);
      EXPECT_EQ(before.st_ino, after.st_ino) << "a clean file was rewritten";
      set_config_data("", 0);
   }
   {
      // A two-byte letter at offsets 254 and 255 of its line: one space in
      // front moves it off the parser's buffer end, and the file keeps it.
      const std::string line = "k = " + std::string(250, 'x') + "\xc3\xa9";
      test_config_folder folder(("[s]\n" + line + "\n").c_str());
      ASSERT_TRUE(config_open_file(folder.config.c_str()));
      EXPECT_EQ(read_text(folder.config), "[s]\n " + line + "\n");
      struct stat before, after;
      ASSERT_EQ(stat(folder.config.c_str(), &before), 0);
      ASSERT_TRUE(config_open_file(folder.config.c_str()));
      ASSERT_EQ(stat(folder.config.c_str(), &after), 0);
      EXPECT_EQ(before.st_ino, after.st_ino) << "a padded file was rewritten";
      set_config_data("", 0);
   }
   EXPECT_TRUE(config_open_file("/nonexistent/qelvanew.cfg")) << "no file is nothing to repair";
   config_open_file(nullptr);
}

// The value of [s] k as Allegro reads the text of a file through the
// reader, with the parser's own blocks and the text it is given each ending
// at an inaccessible page.
std::string parsed_value(const std::string &file_text)
{
   test_temp_file file;
   if (FILE *out = std::fopen(file.path.c_str(), "wb")) {
      std::fwrite(file_text.data(), 1, file_text.size(), out);
      std::fclose(out);
   }
   std::string text;
   if (config_read_text(file.path.c_str(), text))
      return "(unread)";
   push_config_state();
   {
      allegro_guard guard;
      config_set_text(text);
   }
   const std::string value = get_config_string("s", "k", "(missing)");
   pop_config_state();
   return value;
}

// A lead byte as the text's last byte: Allegro's parser would read the
// continuation bytes it announces past the end.
TEST(ConfigText, EndingInALeadByte)
{
   for (int lead = 0xC2; lead <= 0xF4; lead++) {
      const std::string text = std::string("[s]\nk = Lives") + (char)lead;
      EXPECT_EQ(parsed_value(text), "Lives?") << std::hex << "lead byte 0x" << lead;
   }
}

// Allegro's parser copies a line into a buffer of 256 bytes that it
// doubles whenever a character is to start on its last byte: a character of
// two to four bytes across offsets 255 and 256 (511 and 512, ...) of the
// line, or one that ends the line on offset 255 (511, ...), was written past
// it. The value is read whole, wherever its characters fall.
TEST(ConfigText, WideCharactersAcrossTheParsersBufferEnd)
{
   const std::string prefix = "k = ";
   for (const std::string wide : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e"})
      for (size_t end : {256, 512, 1024})
         for (size_t last = end - 2; last <= end + 1; last++)
            for (const char *after : {"", "y"}) {
               // The wide character's last byte at offset `last` of its line.
               const std::string value =
                  std::string(last + 1 - wide.size() - prefix.size(), 'x') + wide + after;
               EXPECT_EQ(parsed_value("[s]\n" + prefix + value + "\n"), value)
                  << wide.size() << " bytes ending at " << last << (*after ? ", more after" : ", last");
            }
}

struct text_case {
   const char *name;
   const char *bytes;
   const char *expected;
};

class ConfigText : public testing::TestWithParam<text_case> {};

TEST_P(ConfigText, InvalidSequencesAreReplaced)
{
   const text_case &c = GetParam();
   std::string text = c.bytes;
   EXPECT_EQ(config_make_valid_utf8(text.data(), text.size()), std::string(c.bytes) != c.expected);
   EXPECT_EQ(text, c.expected);
   EXPECT_EQ(parsed_value(std::string("[s]\nk = <") + c.bytes + ">\n"), std::string("<") + c.expected + ">");
}

INSTANTIATE_TEST_SUITE_P(
   Sequences, ConfigText,
   testing::Values(
      text_case{"two_three_and_four_bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"},
      text_case{"edges_of_the_valid_ranges", "\xc2\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf",
                "\xc2\x80\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf"},
      text_case{"lone_continuation_bytes", "a\x80\xbf" "b", "a??b"},
      text_case{"cut_short_by_another_byte", "\xe3\x81x\xf0\x9d\x84y", "??x???y"},
      text_case{"cut_short_by_the_line_end", "\xc3", "?"},
      text_case{"overlong_forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf", "???????????"},
      text_case{"surrogates", "\xed\xa0\x80\xed\xbf\xbf", "??????"},
      text_case{"beyond_the_last_code_point", "\xf4\x90\x80\x80", "????"},
      text_case{"bytes_no_sequence_starts_with", "\xf5\xf8\xfb\xfc\xfe\xff", "??????"},
      text_case{"six_byte_form", "\xfd\xbf\xbf\xbf\xbf\xbfx", "??????x"}),
   [](const testing::TestParamInfo<text_case> &info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- long lines

// `count` letters of `width` bytes: "\u00e9", "\u20ac" or U+1F600.
std::string letters(size_t width, size_t count)
{
   static const char *const letter[] = {"", "", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
   std::string text;
   for (size_t i = 0; i < count; i++)
      text += letter[width];
   return text;
}

// The settings file `text` (laid out as the start lays it out, with "j = 1"
// in [s]) through two runs: its long lines are read whole by Allegro's
// parser, which keeps within its buffers, `section` `key` reads as `value`
// (none: missing), the file keeps every line as it was, with at most three
// spaces in front, and the second run leaves the file byte for byte as the
// first left it.
void expect_settles(const std::string &text, const char *section, const std::string &key,
                    const std::optional<std::string> &value)
{
   test_config_folder folder(text.c_str());
   ASSERT_TRUE(folder.ok);
   std::string after_first;
   for (int run = 1; run <= 2; run++) {
      SCOPED_TRACE("run " + std::to_string(run));
      {
         allegro_guard guard;
         ASSERT_TRUE(config_open_file(folder.config.c_str()));
      }
      const char *read = get_config_string(section, key.c_str(), nullptr);
      EXPECT_EQ(read ? std::optional<std::string>(read) : std::nullopt, value);
      EXPECT_STREQ(get_config_string("s", "j", nullptr), run == 1 ? "1" : "3");
      set_config_string("s", "j", "3");
      EXPECT_EQ(config_write_file(), 0);
      config_open_file(nullptr);
      const std::string file = read_text(folder.config);
      if (run == 2) {
         EXPECT_EQ(file, after_first) << "the second run changed the file";
         break;
      }
      after_first = file;
      std::string unpadded;
      std::istringstream lines(file);
      for (std::string line; std::getline(lines, line);) {
         const size_t spaces = line.find_first_not_of(' ');
         EXPECT_LE(spaces == std::string::npos ? 0 : spaces, 3u) << "spaces in front of a line of " << line.size();
         unpadded += line.substr(spaces == std::string::npos ? line.size() : spaces) + "\n";
      }
      std::string expected = text;
      expected.replace(expected.find("\nj = 1\n"), 7, "\nj = 3\n");
      EXPECT_EQ(unpadded, expected) << "the lines changed";
   }
}

struct long_line_case {
   const char *name;
   size_t width, end;
   bool first; // the text's first line, or deep inside it
};

class ConfigLongLines : public testing::TestWithParam<long_line_case> {};

// Lines of letters of one width that end around a buffer end, their letters
// in every place against it (0 to 3 bytes of "x" in front of them), so that
// the longer ones cross each buffer end before it too.
TEST_P(ConfigLongLines, AreReadWholeAndSettle)
{
   const long_line_case &c = GetParam();
   for (size_t before = 0; before < c.width; before++)
      for (size_t count = (c.end - 8) / c.width; 4 + before + count * c.width <= c.end + c.width; count++) {
         const std::string value = std::string(before, 'x') + letters(c.width, count);
         SCOPED_TRACE(std::to_string(c.width) + "-byte letters, a line of " + std::to_string(4 + value.size()) +
                      " bytes");
         if (c.first)
            expect_settles("k = " + value + "\n\n[s]\nj = 1\n", "", "k", value);
         else
            expect_settles("# mine\n\n[a]\nx = 1\n\n[s]\nj = 1\nk = " + value + "\nl = 2\n", "s", "k", value);
      }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ConfigLongLines,
   testing::Values(long_line_case{"two_byte_letters_255_first_line", 2, 256, true},
                   long_line_case{"two_byte_letters_511_first_line", 2, 512, true},
                   long_line_case{"two_byte_letters_1023_first_line", 2, 1024, true},
                   long_line_case{"three_byte_letters_255_first_line", 3, 256, true},
                   long_line_case{"three_byte_letters_511_first_line", 3, 512, true},
                   long_line_case{"three_byte_letters_1023_first_line", 3, 1024, true},
                   long_line_case{"four_byte_letters_255_first_line", 4, 256, true},
                   long_line_case{"four_byte_letters_511_first_line", 4, 512, true},
                   long_line_case{"four_byte_letters_1023_first_line", 4, 1024, true},
                   long_line_case{"two_byte_letters_255_deep", 2, 256, false},
                   long_line_case{"two_byte_letters_511_deep", 2, 512, false},
                   long_line_case{"two_byte_letters_1023_deep", 2, 1024, false},
                   long_line_case{"three_byte_letters_255_deep", 3, 256, false},
                   long_line_case{"three_byte_letters_511_deep", 3, 512, false},
                   long_line_case{"three_byte_letters_1023_deep", 3, 1024, false},
                   long_line_case{"four_byte_letters_255_deep", 4, 256, false},
                   long_line_case{"four_byte_letters_511_deep", 4, 512, false},
                   long_line_case{"four_byte_letters_1023_deep", 4, 1024, false}),
   [](const testing::TestParamInfo<long_line_case> &info) { return std::string(info.param.name); });

// Letters of four bytes across offsets 255 and 256 of a line that starts
// with fewer than 256 other bytes, and across 511 and 512 two bytes off that
// place: no number of spaces in front moves both off the buffer ends.
const std::string UNSAVED = letters(4, 64) + "yy" + letters(4, 75);

struct unsaved_case {
   const char *name;
   std::string text, section, key;
   std::optional<std::string> value;
};

class ConfigUnsavedLines : public testing::TestWithParam<unsaved_case> {};

// Lines that no spaces in front keep within the parser's buffer: Allegro
// reads the rest of the text and is given their keys afterwards (a key
// without a value reads as missing), and the file keeps them as they are,
// as it keeps a section that Allegro cannot look up.
TEST_P(ConfigUnsavedLines, AreReadWholeAndKept)
{
   const unsaved_case &c = GetParam();
   expect_settles(c.text, c.section.c_str(), c.key, c.value);
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ConfigUnsavedLines,
   testing::Values(
      unsaved_case{"value_first_line", "k = " + UNSAVED + "\n\n[s]\nj = 1\n", "", "k", UNSAVED},
      unsaved_case{"value_deep", "[a]\nx = 1\n\n[s]\nj = 1\nk = " + UNSAVED + "\nl = 2\n", "s", "k", UNSAVED},
      unsaved_case{"key_without_a_value", "[s]\nj = 1\n" + UNSAVED + " = \nl = 2\n\n", "s", UNSAVED, std::nullopt},
      // Allegro looks a section up by at most 255 bytes of its name, which
      // such a header has more of: its keys read as missing.
      unsaved_case{"section_header", "[a]\nx = 1\n\n[" + UNSAVED + "]\nk = 5\nm = \n\n[s]\nj = 1\n",
                   "[" + UNSAVED + "]", "k", std::nullopt},
      unsaved_case{"section_name_too_long_to_look_up", "[" + std::string(254, 'n') + "]\nk = 5\n\n[s]\nj = 1\n",
                   "[" + std::string(254, 'n') + "]", "k", std::nullopt},
      unsaved_case{"comment", "# " + UNSAVED + "\n\n[s]\nj = 1\nk = 4\n", "s", "k", "4"}),
   [](const testing::TestParamInfo<unsaved_case> &info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- the settings written back

// A change of Allegro's settings: a value set, or a key removed (null).
struct config_change {
   const char *section, *key, *value;
};

struct merge_case {
   const char *name;
   const char *base; // laid out as the start lays it out
   std::vector<config_change> changes;
   const char *expected;
};

class ConfigMerge : public testing::TestWithParam<merge_case> {};

// The settings of a text, changed, and written back by the program and by
// Allegro's own writer (as the next start lays it out): both give the text
// expected, comments and all.
TEST_P(ConfigMerge, WritesWhatAllegroWouldHave)
{
   const merge_case &c = GetParam();
   test_temp_file file;
   {
      std::ofstream out(file.path, std::ios::binary);
      out << c.base;
   }
   push_config_state();
   set_config_file(file.path.c_str());
   for (const config_change &change : c.changes)
      set_config_string(change.section, change.key, change.value);
   const std::string ours = config_merge(c.base, config_entries_in_force());
   flush_config_file();
   pop_config_state();
   EXPECT_EQ(ours, c.expected);
   EXPECT_EQ(config_pad_long_lines(config_normalize(read_text(file.path))), c.expected) << "Allegro's writer";
}

const char MERGE_BASE[] = "# my settings\n\n[gui]\n# the theme\ntheme = 3\nlock_recent = 0\n\n[video]\nblitter = 2\n";

INSTANTIATE_TEST_SUITE_P(
   Cases, ConfigMerge,
   testing::Values(
      merge_case{"a_value_changes_where_it_is", MERGE_BASE, {{"gui", "theme", "5"}},
                 "# my settings\n\n[gui]\n# the theme\ntheme = 5\nlock_recent = 0\n\n[video]\nblitter = 2\n"},
      merge_case{"a_removed_key_goes", MERGE_BASE, {{"gui", "lock_recent", nullptr}},
                 "# my settings\n\n[gui]\n# the theme\ntheme = 3\n\n[video]\nblitter = 2\n"},
      merge_case{"a_new_key_ends_its_section", MERGE_BASE, {{"gui", "recent0", "/a.nes"}},
                 "# my settings\n\n[gui]\n# the theme\ntheme = 3\nlock_recent = 0\nrecent0 = /a.nes\n\n[video]\nblitter = 2\n"},
      merge_case{"a_new_section_comes_last", MERGE_BASE, {{"audio", "hard_sync", "1"}, {"gui", "theme", "4"}},
                 "# my settings\n\n[gui]\n# the theme\ntheme = 4\nlock_recent = 0\n\n[video]\nblitter = 2\n\n[audio]\n"
                 "hard_sync = 1\n"},
      merge_case{"names_as_the_file_spells_them", "[GUI]\nTheme = 3\n", {{"gui", "theme", "4"}}, "[GUI]\nTheme = 4\n"},
      merge_case{"a_key_without_a_value_stays", "[a]\nk = \nj = 1\n\n", {{"a", "j", "2"}}, "[a]\nk = \nj = 2\n\n"},
      merge_case{"keys_before_the_first_section", "top = 1\n\n[a]\nx = 1\n", {{"", "top", "2"}},
                 "top = 2\n\n[a]\nx = 1\n"},
      merge_case{"from_no_file", "", {{"timing", "cpu_usage", "1"}, {"audio", "hard_sync", "0"}},
                 "[timing]\ncpu_usage = 1\n\n[audio]\nhard_sync = 0\n"}),
   [](const testing::TestParamInfo<merge_case> &info) { return std::string(info.param.name); });

// The names of the files in the folder of `path`, one a line.
std::string names_beside(const std::string &path)
{
   std::string names;
   if (DIR *folder = opendir(path.substr(0, path.rfind('/') + 1).c_str())) {
      while (const dirent *entry = readdir(folder))
         names += std::string(entry->d_name) + "\n";
      closedir(folder);
   }
   return names;
}

ino_t inode(const std::string &path)
{
   struct stat info;
   return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The file changes only through config_write_file, and then whole: a
// temporary file renamed over it. Allegro writes the settings it holds when
// they are flushed, when other settings take their place and at its exit,
// but none of that reaches the file.
TEST(ConfigWrite, TheFileIsReplacedWholeAndOnlyByTheProgram)
{
   test_config_folder folder("# mine\n\n[gui]\ntheme = 3\n");
   ASSERT_TRUE(folder.ok);
   ASSERT_TRUE(config_open_file(folder.config.c_str()));
   const ino_t before = inode(folder.config);
   set_config_int("gui", "theme", 5);
   flush_config_file();
   EXPECT_EQ(read_text(folder.config), "# mine\n\n[gui]\ntheme = 3\n") << "Allegro wrote the file";
   EXPECT_EQ(config_write_file(), 0);
   EXPECT_EQ(read_text(folder.config), "# mine\n\n[gui]\ntheme = 5\n");
   EXPECT_NE(inode(folder.config), before) << "written in place";
   const std::string beside = names_beside(folder.config);
   EXPECT_EQ(beside.find(".tmp"), std::string::npos) << "a temporary file was left: " << beside;
   set_config_int("gui", "theme", 6);
   set_config_data("", 0);
   EXPECT_EQ(read_text(folder.config), "# mine\n\n[gui]\ntheme = 5\n") << "Allegro wrote the file";
   config_open_file(nullptr);
}

// A settings file kept elsewhere behind a symbolic link: the link stays, and
// the file it points to takes the settings.
TEST(ConfigWrite, ALinkStaysALink)
{
   test_config_folder folder("[gui]\ntheme = 3\n");
   ASSERT_TRUE(folder.ok);
   const std::string target = folder.config + ".kept";
   ASSERT_EQ(std::rename(folder.config.c_str(), target.c_str()), 0);
   ASSERT_EQ(symlink(target.c_str(), folder.config.c_str()), 0);
   ASSERT_TRUE(config_open_file(folder.config.c_str()));
   set_config_int("gui", "theme", 5);
   EXPECT_EQ(config_write_file(), 0);
   struct stat link;
   ASSERT_EQ(lstat(folder.config.c_str(), &link), 0);
   EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
   EXPECT_EQ(read_text(target), "[gui]\ntheme = 5\n");
   config_open_file(nullptr);
   std::remove(target.c_str());
}

struct link_case {
   const char *name;
   const char *points_to; // what the settings file's link holds, from its folder
   bool absolute;         // the link holds the whole path
   const char *second;    // what a second link, "second", holds (null: none)
};

class ConfigWriteLink : public testing::TestWithParam<link_case> {};

// A link to a settings file not made yet (its folder is there), as a user
// keeps the file elsewhere before the first run: the link stays, and the
// file it points to is made, through every link on the way.
TEST_P(ConfigWriteLink, ToAFileNotMadeYetStaysALinkAndTheFileIsMade)
{
   const link_case &c = GetParam();
   test_config_folder folder;
   ASSERT_TRUE(folder.ok);
   const std::string where = folder.config.substr(0, folder.config.rfind('/') + 1);
   ASSERT_EQ(mkdir((where + "kept").c_str(), 0700), 0);
   ASSERT_EQ(std::remove(folder.config.c_str()), 0);
   const std::string points_to = (c.absolute ? where : std::string()) + c.points_to;
   ASSERT_EQ(symlink(points_to.c_str(), folder.config.c_str()), 0);
   if (c.second) {
      ASSERT_EQ(symlink(c.second, (where + "second").c_str()), 0);
   }

   ASSERT_TRUE(config_open_file(folder.config.c_str()));
   set_config_int("gui", "theme", 5);
   EXPECT_EQ(config_write_file(), 0);
   struct stat link;
   ASSERT_EQ(lstat(folder.config.c_str(), &link), 0);
   EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
   EXPECT_EQ(read_text(where + "kept/settings.cfg"), "[gui]\ntheme = 5\n");
   config_open_file(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigWriteLink,
                         testing::Values(link_case{"absolute", "kept/settings.cfg", true, nullptr},
                                         link_case{"relative", "kept/settings.cfg", false, nullptr},
                                         link_case{"through_another_link", "second", false, "kept/settings.cfg"}),
                         [](const testing::TestParamInfo<link_case> &info) { return std::string(info.param.name); });

// In a child, the rights of a user: as nobody when the tests run as root,
// whose power to write any file a user has not.
void become_a_user(void)
{
   if (geteuid() == 0 && setuid(65534) != 0)
      std::exit(90);
}

struct refusal_case {
   const char *name;
   mode_t file_mode, folder_mode;
   bool as_root; // with root's power to write any file, kept
};

class ConfigWriteRefusedDeathTest : public testing::TestWithParam<refusal_case> {};

// A settings file the user may not write, in a folder where a rename would
// still replace it, or in a folder that takes no new file: the reason is
// reported with the path and counted, and the file stays as it was.
TEST_P(ConfigWriteRefusedDeathTest, LeavesTheFileAsItIsAndSaysWhy)
{
   const refusal_case &c = GetParam();
   if (c.as_root && geteuid() != 0)
      GTEST_SKIP() << "the tests do not run as root";
   test_config_folder folder("[gui]\ntheme = 3\n");
   ASSERT_TRUE(folder.ok);
   const std::string where = folder.config.substr(0, folder.config.rfind('/'));
   ASSERT_EQ(chmod(folder.config.c_str(), c.file_mode), 0);
   ASSERT_EQ(chmod(where.c_str(), c.folder_mode), 0);
   const ino_t before = inode(folder.config);
   EXPECT_EXIT(
      {
         if (!c.as_root)
            become_a_user();
         save_set_report_hook([](const char *text) { std::fprintf(stderr, "%s\n", text); });
         if (!config_open_file(folder.config.c_str()))
            std::exit(91);
         set_config_int("gui", "theme", 5);
         std::exit(config_write_file() == EACCES && save_failure_count() == 1 ? 0 : 92);
      },
      testing::ExitedWithCode(0), "Could not save the settings to .*qelvanew.cfg: Permission denied.");
   chmod(where.c_str(), 0700);
   EXPECT_EQ(read_text(folder.config), "[gui]\ntheme = 3\n");
   EXPECT_EQ(inode(folder.config), before) << "the file was replaced";
   struct stat info;
   ASSERT_EQ(stat(folder.config.c_str(), &info), 0);
   EXPECT_EQ(info.st_mode & 07777, c.file_mode) << "the file's mode was changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigWriteRefusedDeathTest,
                         testing::Values(refusal_case{"read_only_file", 0444, 0777, false},
                                         refusal_case{"read_only_folder", 0666, 0555, false},
                                         refusal_case{"read_only_file_as_root", 0444, 0777, true},
                                         refusal_case{"readable_by_its_owner_only_as_root", 0400, 0777, true}),
                         [](const testing::TestParamInfo<refusal_case> &info) { return std::string(info.param.name); });

// The start's repair of a file the user may not write: the settings are
// read repaired, and the file is left as it is.
TEST(ConfigRepairDeathTest, AReadOnlyFileIsReadRepairedAndLeftAsItIs)
{
   const char text[] = "[gui]\ntheme = 3\n[video]\n[gui]\nlock_recent = 1\n";
   test_config_folder folder(text);
   ASSERT_TRUE(folder.ok);
   const std::string where = folder.config.substr(0, folder.config.rfind('/'));
   ASSERT_EQ(chmod(folder.config.c_str(), 0444), 0);
   ASSERT_EQ(chmod(where.c_str(), 0777), 0);
   EXPECT_EXIT(
      {
         become_a_user();
         const bool read = config_open_file(folder.config.c_str());
         std::exit(read && get_config_int("gui", "lock_recent", 0) == 1 ? 0 : 91);
      },
      testing::ExitedWithCode(0), "");
   chmod(where.c_str(), 0700);
   EXPECT_EQ(read_text(folder.config), text);
}

// A settings file that cannot be read stops the start with the reason, and
// is left as it is: one the user may not read, and a FIFO in its place,
// which is never opened (its reader would wait for a writer for good).
struct unreadable_case {
   const char *name;
   bool fifo;
   const char *problem;
};

class ConfigUnreadableDeathTest : public testing::TestWithParam<unreadable_case> {};

TEST_P(ConfigUnreadableDeathTest, IsRefusedWithItsReasonAndLeftAsItIs)
{
   const unreadable_case &c = GetParam();
   test_config_folder folder("[gui]\ntheme = 3\n");
   ASSERT_TRUE(folder.ok);
   const std::string where = folder.config.substr(0, folder.config.rfind('/'));
   ASSERT_EQ(chmod(where.c_str(), 0755), 0);
   if (c.fifo) {
      ASSERT_EQ(std::remove(folder.config.c_str()), 0);
      ASSERT_EQ(mkfifo(folder.config.c_str(), 0600), 0);
   } else {
      ASSERT_EQ(chmod(folder.config.c_str(), 0), 0);
   }
   EXPECT_EXIT(
      {
         become_a_user();
         alarm(5);
         const char *problem = nullptr;
         const bool read = config_open_file(folder.config.c_str(), &problem);
         std::fprintf(stderr, "%s\n", problem ? problem : "(none)");
         std::exit(read ? 91 : 0);
      },
      testing::ExitedWithCode(0), c.problem);
   struct stat info;
   ASSERT_EQ(lstat(folder.config.c_str(), &info), 0);
   EXPECT_EQ(S_ISFIFO(info.st_mode), c.fifo);
   chmod(folder.config.c_str(), 0600);
   chmod(where.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigUnreadableDeathTest,
                         testing::Values(unreadable_case{"fifo", true, "Not a regular file"},
                                         unreadable_case{"not_readable", false, "Permission denied"}),
                         [](const testing::TestParamInfo<unreadable_case> &info) { return std::string(info.param.name); });

} // namespace
