// The settings file: the repair before Allegro reads it, and the checked
// readers of integer settings.
#include "core/config.h"

#include <allegro.h>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool config_read_text(const char *path, std::vector<char> &text, bool *changed)
{
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return false;
   char buffer[4096];
   size_t got;
   while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      text.insert(text.end(), buffer, buffer + got);
   bool failed = std::ferror(file) != 0;
   std::fclose(file);
   if (config_make_valid_utf8(text.data(), text.size()) && changed)
      *changed = true;
   return !failed && text.size() <= (size_t)INT_MAX;
}

// ---------------------------------------------------------------- layout

namespace {

// A section's lines are its keys ("name = value", or a bare name, which
// Allegro takes as a key too) and comments.
struct config_section {
   std::string header; // empty for the lines before the first header
   std::vector<std::string> lines;
   std::unordered_set<std::string> keys; // lower-case names of the keys kept
};

} // namespace

static std::string config_trim(const std::string &text)
{
   size_t first = text.find_first_not_of(" \t\r");
   if (first == std::string::npos)
      return std::string();
   size_t last = text.find_last_not_of(" \t\r");
   return text.substr(first, last - first + 1);
}

static std::string config_lower(const std::string &text)
{
   std::string lower = text;
   for (char &c : lower)
      c = (char)std::tolower((unsigned char)c);
   return lower;
}

// The section a header line names: the text between its brackets.
static std::string config_section_id(const std::string &header)
{
   size_t close = header.find(']');
   return config_lower(header.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

static std::string config_key_id(const std::string &line)
{
   return config_lower(config_trim(line.substr(0, line.find('='))));
}

// The section a header starts: an earlier one of the same name, or a new one.
static size_t config_open_section(std::vector<config_section> &sections,
                                  std::unordered_map<std::string, size_t> &by_name, const std::string &header)
{
   const auto found = by_name.emplace(config_section_id(header), sections.size());
   if (found.second)
      sections.push_back({header, {}, {}});
   return found.first->second;
}

static std::vector<config_section> config_parse(const std::string &text)
{
   // Section 0 holds the lines before the first header.
   std::vector<config_section> sections(1);
   std::unordered_map<std::string, size_t> by_name;
   size_t current = 0;
   size_t start = 0;
   while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
         end = text.size();
      const std::string line = config_trim(text.substr(start, end - start));
      start = end + 1;

      if (line.empty())
         continue;
      config_section &section = sections[current];
      if (line[0] == '[')
         current = config_open_section(sections, by_name, line);
      else if (line[0] == '#' || section.keys.insert(config_key_id(line)).second)
         section.lines.push_back(line);
   }
   return sections;
}

std::string config_normalize(const std::string &text)
{
   std::string result;
   for (const config_section &section : config_parse(text)) {
      if (section.lines.empty())
         continue;
      if (!result.empty())
         result += '\n';
      if (!section.header.empty())
         result += section.header + '\n';
      for (const std::string &line : section.lines)
         result += line + '\n';
   }
   return result;
}

bool config_repair_file(const char *path)
{
   if (!exists(path))
      return true;
   std::vector<char> bytes;
   bool invalid_text = false;
   if (!config_read_text(path, bytes, &invalid_text))
      return false;
   const std::string text(bytes.begin(), bytes.end());
   const std::string repaired = config_normalize(text);
   if (repaired == text && !invalid_text)
      return true;
   const bool written = save_replace_file(path, repaired.data(), repaired.size()) == 0;
   return written || !invalid_text;
}

// ---------------------------------------------------------------- readers

bool config_parse_int(const char *text, int *value)
{
   if (!text)
      return false;
   while (*text == ' ' || *text == '\t')
      text++;
   const char *digits = text + (*text == '-' || *text == '+');
   const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
   if (!std::isdigit((unsigned char)digits[0]) || (hex && !std::isxdigit((unsigned char)digits[2])))
      return false;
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

int config_get_clamped(const char *section, const char *key, int fallback, int low, int high)
{
   int value;
   if (!config_parse_int(get_config_string(section, key, nullptr), &value))
      return fallback;
   return value < low ? low : (value > high ? high : value);
}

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
