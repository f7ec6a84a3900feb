// The settings file: the repair before Allegro reads it, and the checked
// readers of integer settings.
#include "core/config.h"

#include <allegro.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "core/save.h"

// ---------------------------------------------------------------- text

// The length of the well-formed UTF-8 sequence the bytes start with, or 0.
static size_t config_sequence_length(const unsigned char *bytes, size_t size)
{
   const unsigned lead = bytes[0];
   if (lead < 0x80)
      return 1;
   size_t length;
   // The range of the second byte: narrower after the leads whose full range
   // would hold overlong forms, surrogates or values beyond U+10FFFF.
   unsigned low = 0x80, high = 0xBF;
   if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
   } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : low;
      high = lead == 0xED ? 0x9F : high;
   } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : low;
      high = lead == 0xF4 ? 0x8F : high;
   } else {
      return 0;
   }
   if (size < length || bytes[1] < low || bytes[1] > high)
      return 0;
   for (size_t i = 2; i < length; i++)
      if ((bytes[i] & 0xC0) != 0x80)
         return 0;
   return length;
}

bool config_make_valid_utf8(char *text, size_t size)
{
   unsigned char *bytes = (unsigned char *)text;
   bool changed = false;
   for (size_t at = 0; at < size;) {
      const size_t length = config_sequence_length(bytes + at, size - at);
      if (length > 0) {
         at += length;
      } else {
         bytes[at++] = '?';
         changed = true;
      }
   }
   return changed;
}

// Where the line that starts at `start` ends; `next` is where the one after
// it starts. A carriage return or a line feed ends a line, and the two
// together, in either order, end one.
static size_t config_line_end(const std::string &text, size_t start, size_t &next)
{
   size_t end = text.find_first_of("\r\n", start);
   if (end == std::string::npos) {
      next = end = text.size();
      return end;
   }
   next = end + 1;
   if (next < text.size() && (text[next] == '\r' || text[next] == '\n') && text[next] != text[end])
      next++;
   return end;
}

// Allegro's parser copies a line (the bytes before its carriage return or
// line feed) into a buffer of 256 bytes, doubled whenever a character is to
// start on its last byte: a character of several bytes that starts before
// that byte and reaches past it is written beyond the buffer, and so is the
// closing zero after one that ends on that byte as the line's last.
static bool config_continues(char byte)
{
   return ((unsigned char)byte & 0xC0) == 0x80;
}

// Whether the line, moved right by `shift` spaces, takes the parser past
// its buffer.
static bool config_overruns_buffer(const char *line, size_t length, size_t shift)
{
   const size_t moved = length + shift;
   for (size_t size = 256; size <= moved; size *= 2) {
      // The buffer's last byte: a space in front, or a byte of the line.
      if (size - 1 < shift || !config_continues(line[size - 1 - shift]))
         continue;
      if (size == moved || config_continues(line[size - shift]))
         return true;
   }
   return false;
}

// The most spaces put in front of a line: they move a run of letters of one
// width off every buffer end, whatever that width.
enum { CONFIG_MAX_SHIFT = 3 };

// The fewest spaces in front of the line that keep the parser within its
// buffer, or -1 when CONFIG_MAX_SHIFT of them do not.
static int config_line_shift(const char *line, size_t length)
{
   for (int shift = 0; shift <= CONFIG_MAX_SHIFT; shift++)
      if (!config_overruns_buffer(line, length, (size_t)shift))
         return shift;
   return -1;
}

std::string config_pad_long_lines(const std::string &text)
{
   std::string result;
   for (size_t start = 0, next; start < text.size(); start = next) {
      const size_t end = config_line_end(text, start, next);
      const int shift = config_line_shift(text.data() + start, end - start);
      result.append(shift > 0 ? (size_t)shift : 0, ' ');
      result.append(text, start, next - start);
   }
   return result;
}

const char *config_read_text(const char *path, std::string &text, bool *changed)
{
   if (const char *not_regular = save_not_regular(path))
      return not_regular;
   errno = 0;
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return std::strerror(errno);
   char buffer[4096];
   size_t got;
   while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.append(buffer, got);
   const int error = std::ferror(file) ? errno : 0;
   std::fclose(file);
   if (error != 0)
      return std::strerror(error);
   // Allegro's parser takes no longer text.
   if (text.size() > (size_t)INT_MAX)
      return std::strerror(EFBIG);
   if (config_make_valid_utf8(text.data(), text.size()) && changed)
      *changed = true;
   return nullptr;
}

// ---------------------------------------------------------------- layout

namespace {

// A line as Allegro's parser takes it.
enum config_line_kind {
   CONFIG_BLANK,
   CONFIG_COMMENT, // no name: a '#' or '=' first
   CONFIG_KEY,
   CONFIG_HEADER,
   CONFIG_STRAY,   // a name that starts with '[' and does not end with ']'
};

struct config_line {
   config_line_kind kind;
   std::string text;  // as Allegro's writer writes it
   std::u32string id; // the name of a key or section, in lower case as Allegro compares it
   bool no_value;     // a key without a value
};

// A section's lines are its keys and comments.
struct config_section {
   std::string header; // empty for the lines before the first header
   std::vector<std::string> lines;
   std::unordered_set<std::u32string> keys;
   bool key_without_value;
};

} // namespace

// The character at `at` in the line, which `at` then passes. Text that is
// not valid UTF-8 is taken a byte at a time.
static int config_next_char(const std::string &line, size_t &at)
{
   const unsigned char *bytes = (const unsigned char *)line.data() + at;
   const size_t length = config_sequence_length(bytes, line.size() - at);
   if (length <= 1) {
      at++;
      return bytes[0];
   }
   int c = bytes[0] & (0x7F >> length);
   for (size_t i = 1; i < length; i++)
      c = (c << 6) | (bytes[i] & 0x3F);
   at += length;
   return c;
}

// Where the run of characters from `at` that `inside` accepts ends.
template <typename Accept> static size_t config_skip(const std::string &line, size_t at, Accept inside)
{
   while (at < line.size()) {
      size_t next = at;
      if (!inside(config_next_char(line, next)))
         break;
      at = next;
   }
   return at;
}

// Where the text from `at` ends without its trailing spaces.
static size_t config_trimmed_end(const std::string &line, size_t at)
{
   size_t end = at;
   while (at < line.size())
      if (!uisspace(config_next_char(line, at)))
         end = at;
   return end;
}

static std::u32string config_id(const std::string &name)
{
   std::u32string id;
   for (size_t at = 0; at < name.size();)
      id += (char32_t)utolower(config_next_char(name, at));
   return id;
}

// The steps of Allegro's parser: spaces skipped, the name up to a space, '='
// or '#', then spaces and '=' skipped and the value taken without its
// trailing spaces. A header is a name in brackets.
static config_line config_parse_line(const std::string &raw)
{
   const std::string line = raw.substr(0, raw.find('\0'));
   const size_t start = config_skip(line, 0, [](int c) { return uisspace(c); });
   const size_t name_end = config_skip(line, start, [](int c) { return !uisspace(c) && c != '=' && c != '#'; });
   if (name_end == start) {
      const std::string comment = line.substr(start, config_trimmed_end(line, start) - start);
      return {comment.empty() ? CONFIG_BLANK : CONFIG_COMMENT, comment, {}, false};
   }
   const std::string name = line.substr(start, name_end - start);
   if (name[0] == '[')
      return {name.back() == ']' ? CONFIG_HEADER : CONFIG_STRAY, name, config_id(name), false};
   const size_t value = config_skip(line, name_end, [](int c) { return uisspace(c) || c == '='; });
   const size_t value_end = config_trimmed_end(line, value);
   return {CONFIG_KEY, name + " = " + line.substr(value, value_end - value), config_id(name), value_end == value};
}

// The section a header starts: an earlier one of the same name, or a new one.
static size_t config_open_section(std::vector<config_section> &sections,
                                  std::unordered_map<std::u32string, size_t> &by_name, const config_line &header)
{
   const auto found = by_name.emplace(header.id, sections.size());
   if (found.second)
      sections.push_back({header.text, {}, {}, false});
   return found.first->second;
}

// The sections of the text; `ends_blank` tells whether a blank line came
// after its last line that counts.
static std::vector<config_section> config_parse(const std::string &text, bool &ends_blank)
{
   // Section 0 holds the lines before the first header.
   std::vector<config_section> sections(1, config_section{{}, {}, {}, false});
   std::unordered_map<std::u32string, size_t> by_name;
   size_t current = 0;
   ends_blank = false;
   for (size_t start = 0, next; start < text.size(); start = next) {
      const size_t end = config_line_end(text, start, next);
      const config_line line = config_parse_line(text.substr(start, end - start));

      // Allegro reads the keys after a stray line as keys of the section
      // before it, and so they stay.
      if (line.kind == CONFIG_STRAY)
         continue;
      ends_blank = line.kind == CONFIG_BLANK;
      config_section &section = sections[current];
      if (line.kind == CONFIG_HEADER) {
         current = config_open_section(sections, by_name, line);
      } else if (line.kind == CONFIG_COMMENT || (line.kind == CONFIG_KEY && section.keys.insert(line.id).second)) {
         section.lines.push_back(line.text);
         section.key_without_value |= line.no_value;
      }
   }
   return sections;
}

std::string config_normalize(const std::string &text)
{
   bool ends_blank;
   const std::vector<config_section> sections = config_parse(text, ends_blank);
   std::string result;
   const config_section *last = nullptr;
   for (const config_section &section : sections) {
      if (section.lines.empty())
         continue;
      if (last)
         result += '\n';
      if (!section.header.empty())
         result += section.header + '\n';
      for (const std::string &line : section.lines)
         result += line + '\n';
      last = &section;
   }
   if (last && (ends_blank || last->key_without_value))
      result += '\n';
   return result;
}

// ---------------------------------------------------------------- the settings file

std::vector<config_entry> config_entries_in_force(void)
{
   std::vector<config_entry> entries;
   const char **sections = nullptr;
   const int section_count = list_config_sections(&sections);
   // Allegro lists the keys before the first section under "", and not that
   // name among the sections.
   for (int s = -1; s < section_count; s++) {
      const char *section = s < 0 ? "" : sections[s];
      const char **keys = nullptr;
      const int key_count = list_config_entries(section, &keys);
      for (int k = 0; k < key_count; k++) {
         // A key without a value reads as missing.
         const char *value = get_config_string(section, keys[k], nullptr);
         entries.push_back({section, keys[k], value ? value : ""});
      }
      free_config_entries(&keys);
   }
   free_config_entries(&sections);
   return entries;
}

// Adds the line to the text for Allegro's parser with the spaces in front
// that keep the parser within its buffer; false when no such spaces do.
static bool config_copy_line(std::string &copy, const std::string &line)
{
   const int shift = config_line_shift(line.data(), line.size());
   if (shift < 0)
      return false;
   copy.append((size_t)shift, ' ');
   copy += line + '\n';
   return true;
}

// Allegro looks a section up by at most this many bytes of its name, its
// brackets counted: one with a longer name, which its parser keeps all the
// same, cannot be read.
enum { CONFIG_MAX_SECTION_NAME = 255 };

std::vector<config_entry> config_set_text(const std::string &text)
{
   std::string copy;
   // The keys of the lines kept from the parser that Allegro would have
   // read (the first of their name in their section): those it can be given
   // afterwards, and those it cannot hold.
   std::vector<config_entry> later, aside;
   std::unordered_set<std::u32string> seen;
   std::string section;
   std::u32string section_id;
   bool section_aside = false;
   for (size_t start = 0, next; start < text.size(); start = next) {
      const size_t end = config_line_end(text, start, next);
      const config_line line = config_parse_line(text.substr(start, end - start));
      if (line.kind == CONFIG_HEADER) {
         // The parser takes a header's name alone, which is short enough
         // for its buffer whenever Allegro can look the section up. Allegro
         // puts a key it is given into a section in front of the first blank
         // line after the section's header: a blank line ends each section.
         section = line.text;
         section_id = line.id;
         section_aside = line.text.size() > CONFIG_MAX_SECTION_NAME;
         if (!section_aside)
            copy += "\n" + line.text + '\n';
         continue;
      }
      // The line as it stands, or else a key as Allegro's writer writes it
      // (what follows a zero byte, which the parser copies but does not
      // read, left out with the rest).
      const bool kept = !section_aside && (config_copy_line(copy, text.substr(start, end - start)) ||
                                           (line.kind == CONFIG_KEY && config_copy_line(copy, line.text)));
      if (line.kind == CONFIG_KEY && seen.insert(section_id + U'\n' + line.id).second && !kept) {
         const size_t value = line.text.find(" = ");
         const config_entry entry = {section, line.text.substr(0, value), line.text.substr(value + 3)};
         if (!section_aside)
            later.push_back(entry);
         if (section_aside || line.no_value)
            aside.push_back(entry);
      }
   }
   set_config_data(copy.data(), (int)copy.size());
   for (const config_entry &entry : later) {
      const char *name = entry.section.c_str(), *key = entry.key.c_str();
      if (!entry.value.empty()) {
         set_config_string(name, key, entry.value.c_str());
         continue;
      }
      // Allegro holds a key without a value only from its parser: the later
      // copies that it would now read in its place go.
      while (get_config_string(name, key, nullptr))
         set_config_string(name, key, nullptr);
   }
   return aside;
}

namespace {

// The entries of one section, and which of them the text has taken.
struct config_wanted {
   std::string header;
   std::vector<const config_entry *> entries;
   std::vector<bool> taken;
};

} // namespace

// The entry of the section for a key of the text, taken so that it is not
// added again; null when the key is no longer in force.
static const config_entry *config_take(config_wanted *section, const std::u32string &key)
{
   if (!section)
      return nullptr;
   for (size_t i = 0; i < section->entries.size(); i++)
      if (!section->taken[i] && config_id(section->entries[i]->key) == key) {
         section->taken[i] = true;
         return section->entries[i];
      }
   return nullptr;
}

// The keys of the section that the text did not hold, as Allegro's writer
// adds them: after the section's last line.
static void config_add_rest(config_wanted *section, std::string &text)
{
   if (!section)
      return;
   for (size_t i = 0; i < section->entries.size(); i++)
      if (!section->taken[i]) {
         text += section->entries[i]->key + " = " + section->entries[i]->value + '\n';
         section->taken[i] = true;
      }
}

std::string config_merge(const std::string &base, const std::vector<config_entry> &entries)
{
   std::vector<config_wanted> wanted;
   std::unordered_map<std::u32string, size_t> by_name;
   for (const config_entry &entry : entries) {
      const auto found = by_name.emplace(config_id(entry.section), wanted.size());
      if (found.second)
         wanted.push_back({entry.section, {}, {}});
      wanted[found.first->second].entries.push_back(&entry);
      wanted[found.first->second].taken.push_back(false);
   }
   auto section_of = [&](const std::string &header) -> config_wanted * {
      const auto found = by_name.find(config_id(header));
      return found == by_name.end() ? nullptr : &wanted[found->second];
   };

   bool ends_blank;
   std::string text;
   std::unordered_set<std::u32string> written;
   for (const config_section &section : config_parse(base, ends_blank)) {
      config_wanted *in_force = section_of(section.header);
      written.insert(config_id(section.header));
      if (!section.header.empty())
         text += section.header + '\n';
      for (const std::string &raw : section.lines) {
         const config_line line = config_parse_line(raw);
         if (line.kind != CONFIG_KEY) {
            text += raw + '\n';
         } else if (const config_entry *entry = config_take(in_force, line.id)) {
            // The name as the file spells it; the lines are laid out as
            // "name = value".
            text += raw.substr(0, raw.find(" = ")) + " = " + entry->value + '\n';
         }
      }
      config_add_rest(in_force, text);
   }
   // The blank line the text ended with, which the layout keeps.
   if (ends_blank)
      text += '\n';
   for (config_wanted &section : wanted) {
      if (written.count(config_id(section.header)))
         continue;
      if (!section.header.empty())
         text += section.header + '\n';
      config_add_rest(&section, text);
   }
   // The layout puts the blank lines between the sections.
   return config_pad_long_lines(config_normalize(text));
}

static std::string config_file_path;
// The text the file was opened with: its comments stay.
static std::string config_file_text;
// Its keys that Allegro could not be given: they stay.
static std::vector<config_entry> config_file_aside;

enum { CONFIG_MAX_LINKS = 40 };

// The file a path names, its symbolic links followed, also to a file not
// made yet (in a folder that exists): the link stays, and the file it points
// to is replaced or created. A loop of links names the path itself.
static std::string config_target(const char *path)
{
   std::string target = path;
   for (int hops = 0; hops < CONFIG_MAX_LINKS; hops++) {
      char link[PATH_MAX];
      const ssize_t length = readlink(target.c_str(), link, sizeof link);
      if (length < 0 || (size_t)length >= sizeof link)
         return target;
      // A relative link is taken from the folder that holds it.
      const std::string points_to(link, (size_t)length);
      target = points_to[0] == '/' ? points_to : target.substr(0, target.rfind('/') + 1) + points_to;
   }
   return path;
}

// A rename would replace a file that the user may not write (made
// read-only, say): the reason it may not, or 0 (also when there is no file).
// A file without any write permission is refused for root too, whom the
// system lets write any file.
static int config_write_refusal(const char *path)
{
   struct stat info;
   if (stat(path, &info) != 0)
      return errno == ENOENT ? 0 : errno;
   if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      return EACCES;
   if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || errno == ENOENT)
      return 0;
   return errno;
}

static int config_replace_file(const std::string &text)
{
   const char *path = config_file_path.c_str();
   const int refusal = config_write_refusal(path);
   return refusal ? refusal : save_replace_file(path, text.data(), text.size());
}

bool config_open_file(const char *path, const char **problem)
{
   config_file_path = path ? config_target(path) : std::string();
   std::string text;
   if (path && exists(config_file_path.c_str())) {
      std::string read;
      bool invalid_text = false;
      if (const char *unread = config_read_text(config_file_path.c_str(), read, &invalid_text)) {
         if (problem)
            *problem = unread;
         return false;
      }
      text = config_pad_long_lines(config_normalize(read));
      // A file that cannot take the repair is read repaired all the same;
      // the end of the run reports what keeps it from being written.
      if (text != read || invalid_text)
         config_replace_file(text);
   }
   config_file_text = text;
   config_file_aside = config_set_text(text);
   return true;
}

int config_write_file(void)
{
   if (config_file_path.empty())
      return 0;
   std::vector<config_entry> entries = config_entries_in_force();
   entries.insert(entries.end(), config_file_aside.begin(), config_file_aside.end());
   const int error = config_replace_file(config_merge(config_file_text, entries));
   if (error != 0)
      save_report_failure("settings", config_file_path.c_str(), error);
   return error;
}

// ---------------------------------------------------------------- readers

bool config_parse_int(const char *text, int *value)
{
   if (!text)
      return false;
   while (*text == ' ' || *text == '\t')
      text++;
   // Steps over one sign, so that "-0x1F" is also recognised as hexadecimal.
   const char *digits = text + (*text == '-' || *text == '+');
   const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
   if (!std::isdigit((unsigned char)digits[0]) || (hex && !std::isxdigit((unsigned char)digits[2])))
      return false;
   // The base is given outright, so "010" is ten and not octal. For "12abc" end stops at the 'a'
   // and the text is refused.
   char *end = nullptr;
   long number = std::strtol(text, &end, hex ? 16 : 10);
   while (*end == ' ' || *end == '\t' || *end == '\r')
      end++;
   if (*end)
      return false;
   *value = number < INT_MIN ? INT_MIN : (number > INT_MAX ? INT_MAX : (int)number);
   return true;
}

int config_get_int(const char *section, const char *key, int fallback)
{
   int value;
   return config_parse_int(get_config_string(section, key, nullptr), &value) ? value : fallback;
}

// The fallback is returned as given, not brought into range. With 0 to 100, a setting of 250 gives
// 100.
int config_get_clamped(const char *section, const char *key, int fallback, int low, int high)
{
   int value;
   if (!config_parse_int(get_config_string(section, key, nullptr), &value))
      return fallback;
   return value < low ? low : (value > high ? high : value);
}

// With 0 to 4, a setting of 7 gives the fallback, where config_get_clamped would give 4.
int config_get_choice(const char *section, const char *key, int fallback, int low, int high)
{
   int value;
   if (!config_parse_int(get_config_string(section, key, nullptr), &value))
      return fallback;
   return value < low || value > high ? fallback : value;
}

int config_get_flag(const char *section, const char *key, int fallback)
{
   return config_get_choice(section, key, fallback, 0, 1);
}
