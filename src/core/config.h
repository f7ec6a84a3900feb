// The settings file "qelvanew.cfg": its repair before Allegro reads it, and
// the checked readers every module takes its settings with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Replaces every byte of an ill-formed UTF-8 sequence (a byte no sequence
// starts with, a sequence cut short by the end of the text or by another
// byte, an overlong form, a surrogate, a value beyond U+10FFFF) with '?';
// true when any was replaced. Allegro's configuration parser takes a lead
// byte's length on trust: at the end of the text it reads past it, and it
// never returns from some lead bytes (0xFD).
bool config_make_valid_utf8(char *text, size_t size);

// Allegro's configuration parser copies each line into a buffer of 256
// bytes, doubled whenever a character is to start on its last byte: a
// character of several bytes across bytes 255 and 256 (511 and 512, 1023
// and 1024, ...) of the line, or one that ends the line on byte 255 (511,
// ...), is written past it. Each such line of valid UTF-8 text gets the
// fewest leading spaces (which the parser skips), at most three, that move
// its characters off those bytes; the other lines stay as they are, and so
// does a line that no such spaces save.
std::string config_pad_long_lines(const std::string &text);

// The whole of a settings file (the program's own or a patch list), made
// valid UTF-8 (`changed` set when that altered anything). Null, or why it
// could not be read, as text for the user; a file that is no regular one is
// never opened (a FIFO's reader would wait for a writer for good).
const char *config_read_text(const char *path, std::string &text, bool *changed = nullptr);

// Valid UTF-8 text laid out so that Allegro's configuration writer keeps
// every key in its own section. Lines are taken as Allegro's parser takes
// them (a carriage return or a line feed ends one, a zero byte ends what is
// read of it, a key's name ends at a space, '=' or '#') and written as its
// writer writes them ("name = value", "[section]", comments without the
// spaces around them). One copy of each section (the later ones merged into
// the first) and of each key in it (the first, the one Allegro reads; names
// compared without regard to case, as Allegro does); sections without a
// line and the text after a section's name dropped, and so are lines that
// start with '[' but name no section (Allegro's writer would make one of
// them); a blank line after each section but the last. Allegro's writer puts
// a key it adds to a section in front of the first blank line after the
// section's header, and a section it adds after the last line, with a blank
// line in front only when that line holds a value: so the last section is
// followed by a blank line too when one of its keys has no value, or when
// the text ended with one. Text Allegro wrote from text laid out so comes
// back unchanged, but for the sections whose keys were all removed.
std::string config_normalize(const std::string &text);

// A key Allegro holds: its section as Allegro lists it ("[gui]", or "" for
// the keys before the first section), its name and its value ("" for a key
// without one).
struct config_entry {
   std::string section, key, value;
};

// Valid UTF-8 text as Allegro's configuration, its parser kept within its
// buffer: the parser reads the text with its long lines padded as above, a
// section header as its name alone, and a key line that padding does not
// save as Allegro's writer writes it ("name = value") where padding saves
// that. A line that is not saved so is kept from the parser, and its key,
// when it is one that Allegro would have read, is given to Allegro
// afterwards. A section whose name Allegro cannot look up (more than 255
// bytes with its brackets) is kept from the parser whole. Returned are the
// keys Allegro cannot hold, which read as missing: those of such sections,
// and the keys without a value of the lines kept from the parser (it alone
// makes such keys).
std::vector<config_entry> config_set_text(const std::string &text);

// Every key of Allegro's settings in force, section by section, each in
// Allegro's order.
std::vector<config_entry> config_entries_in_force(void);

// The settings file's text for `entries`: `base` (a text laid out as above,
// the file as it was read) with each of its keys given the value in force,
// or dropped when there is none, its comments kept, the keys it lacks added
// at the end of their section and the sections it lacks at the end, laid
// out and padded as above, so that the next start reads it as it is.
std::string config_merge(const std::string &base, const std::vector<config_entry> &entries);

// The program's settings file. Its text is read, made valid UTF-8, laid out
// and its long lines padded as above, and handed to Allegro from memory
// (config_set_text): Allegro never writes the file itself (it would rewrite
// it in place, and again when the program ends). The repair is written
// back, when the text needed one and the file may be written. False when
// the file exists but cannot be read (or is no regular file, which is never
// opened), with the reason as text for the user in `problem`. A null path:
// the settings live in memory only, and config_write_file writes nothing.
bool config_open_file(const char *path, const char **problem = nullptr);
// Writes the settings in force to that file (config_merge of the text it
// was opened with; its keys that Allegro could not hold stay) through a
// temporary file beside it, renamed over it once it is whole. A file the
// user may not write is left as it is. A failure is reported with the path
// and the reason, as every file is (core/save.h), and counted; returns 0 or
// the system's error number.
int config_write_file(void);

// The number a setting's text holds: decimal, or hexadecimal after "0x";
// spaces around it are allowed, anything else is not. Values beyond the
// range of int come back as the nearest int.
bool config_parse_int(const char *text, int *value);

// Checked readers of integer settings. A missing key, or text that holds no
// number, gives `fallback`.
//   config_get_int: any number.
//   config_get_clamped: a number brought to the nearest of low to high.
//   config_get_choice: a number from low to high; any other gives fallback.
//   config_get_flag: 0 or 1; any other number gives fallback.
int config_get_int(const char *section, const char *key, int fallback);
int config_get_clamped(const char *section, const char *key, int fallback, int low, int high);
int config_get_choice(const char *section, const char *key, int fallback, int low, int high);
int config_get_flag(const char *section, const char *key, int fallback);
