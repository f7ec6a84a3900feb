// Settings and patch-list text as the program reads and writes it, all in
// memory: the UTF-8 repair, then the text handed to Allegro as a patch list
// is (as it stands) and as the settings file is (laid out and its long lines
// padded), Allegro's parser kept within its buffer (config_set_text); a
// run's writes merged into the settings text (config_merge, as the end of a
// run writes the file) and the result read back as the next start reads it.
// Allegro's own blocks of 256 bytes and more (its line buffer among them)
// end at an inaccessible page while it parses, and so does every text
// handed to its parser: a write or read past one stops the run.
//
// What must hold: the repair is final; the layout changes nothing Allegro
// reads (but the keys it would make of lines starting with '[', which the
// layout drops), and neither does the long-line repair where Allegro's
// parser can read the text as it stands (every line shorter than its
// buffer); each key a run writes reads back as written, each other key as
// it read before; a second run leaves the written text as the first left
// it.
#include <allegro.h>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "allegro_guard.h"
#include "core/config.h"
#include "support.h"

// The guard takes Allegro's other blocks from the C library (in the unit
// test program, which makes its own calls of malloc fail at will, through
// the wrapper's name for it).
extern "C" void *__real_malloc(size_t size)
{
   return std::malloc(size);
}

namespace {

// A run's writes in the order of the shut-down; an empty value removes the
// key.
struct config_write {
   const char *section, *key, *value;
};
const config_write run_writes[] = {
   {"timing", "frame_skip_min", "0"}, {"timing", "cpu_usage", "1"},   {"gui", "disable_gui", "0"},
   {"gui", "first_run", "0"},         {"audio", "sample_rate", "48000"}, {"papu", "linear_echo", "0"},
   {"gui", "save_path", "./"},        {"netplay", "host", ""},          {"gui", "theme", "0"},
   {"gui", "lock_recent", "0"},       {"gui", "recent0", "/games/a.nes"}, {"gui", "recent1", ""},
   {"gui", "recent2", ""},            {"video", "blitter", "12"},       {"input", "enable_zapper", "0"},
   {"timing", "autosave_interval", "0"}, {"dialogs", "Save_State", "A00010"},
};

std::string lower(const char *text)
{
   std::string copy = text;
   ustrlwr(copy.data());
   return copy;
}

// What Allegro reads: every key it lists, by section and name in lower
// case as it compares them, and its value (none for a key without one).
// The keys named with a '[' (lines the layout drops) are left out.
typedef std::map<std::pair<std::string, std::string>, std::optional<std::string>> config_view;
config_view config_read(void)
{
   config_view view;
   const char **sections = nullptr;
   const int section_count = list_config_sections(&sections);
   for (int s = -1; s < section_count; s++) {
      const char *section = s < 0 ? "" : sections[s];
      const char **keys = nullptr;
      const int key_count = list_config_entries(section, &keys);
      for (int k = 0; k < key_count; k++) {
         if (keys[k][0] == '[')
            continue;
         const char *value = get_config_string(section, keys[k], nullptr);
         view[{lower(section), lower(keys[k])}] = value ? std::optional<std::string>(value) : std::nullopt;
      }
      free_config_entries(&keys);
   }
   free_config_entries(&sections);
   return view;
}

// The view without the keys a run writes.
config_view without_run_keys(config_view view)
{
   for (const config_write &write : run_writes)
      view.erase({lower((std::string("[") + write.section + "]").c_str()), lower(write.key)});
   return view;
}

// The longest text tried: room for lines past the parser's third buffer
// end deep inside a text.
const size_t FUZZ_TEXT_MAX_SIZE = 4096;

// Allegro's blocks that end at a guard page while it parses: its line
// buffer and the longer strings (a page each for every block would take
// most of the time).
const size_t GUARDED_SIZE = 256;

// The text handed to Allegro as the program hands it, its blocks guarded;
// the keys Allegro could not be given.
std::vector<config_entry> guarded_set_text(const std::string &text)
{
   allegro_guard guard(GUARDED_SIZE);
   return config_set_text(text);
}

// The text the end of a run writes over the settings Allegro holds, read
// from `text` (`aside`: the keys Allegro could not be given).
std::string written_after_a_run(const std::string &text, std::vector<config_entry> entries)
{
   for (const config_write &write : run_writes)
      set_config_string(write.section, write.key, write.value);
   const std::vector<config_entry> in_force = config_entries_in_force();
   entries.insert(entries.begin(), in_force.begin(), in_force.end());
   return config_merge(text, entries);
}

bool all_lines_short(const std::string &text)
{
   size_t start = 0;
   for (size_t end; (end = text.find_first_of("\r\n", start)) != std::string::npos; start = end + 1)
      if (end - start >= 255)
         return false;
   return text.size() - start < 255;
}

std::string laid_out(const std::string &text)
{
   return config_pad_long_lines(config_normalize(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // Longer texts hold no other kind of line, and each takes long.
   if (size > FUZZ_TEXT_MAX_SIZE)
      return 0;
   fuzz_start_allegro();
   std::string raw((const char *)data, size);
   config_make_valid_utf8(raw.data(), raw.size());
   push_config_state();

   // A patch list, read as it stands.
   guarded_set_text(raw);
   const config_view as_written = config_read();
   if (all_lines_short(raw)) {
      set_config_data(raw.data(), (int)raw.size());
      if (config_read() != as_written)
         __builtin_trap();
   }

   // The settings file, laid out as the start lays it out.
   const std::string text = laid_out(raw);
   if (laid_out(text) != text)
      __builtin_trap();
   const std::vector<config_entry> aside = guarded_set_text(text);
   const config_view as_settings = config_read();
   if (as_settings != as_written)
      __builtin_trap();

   // A run's write-back over them, then the next start's read of it, and
   // the write-back of a run over that. They depend on the laid-out text
   // alone and take most of an input's time: they are done once for each
   // text met (more than half of the inputs lay out to a text met before).
   static std::unordered_set<size_t> written_back;
   if (!written_back.insert(std::hash<std::string>()(text)).second) {
      pop_config_state();
      return 0;
   }
   const std::string written = written_after_a_run(text, aside);
   const std::vector<config_entry> aside_written = guarded_set_text(written);
   for (const config_write &write : run_writes) {
      const char *value = get_config_string(write.section, write.key, nullptr);
      if (std::string(value ? value : "") != write.value)
         __builtin_trap();
   }
   if (without_run_keys(config_read()) != without_run_keys(as_settings))
      __builtin_trap();
   if (written_after_a_run(written, aside_written) != written)
      __builtin_trap();
   pop_config_state();
   return 0;
}
