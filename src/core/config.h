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
// bytes, doubled whenever it is full, but looks for room only before each
// character: a character of several bytes whose last byte falls on the
// buffer's last byte (offset 255, 511, 1023, ... of the line) is written
// past it, with the closing zero. Such a line of valid UTF-8 text gets the
// fewest leading spaces (which the parser skips) that move every character
// off those offsets; the other lines stay as they are.
std::string config_pad_long_lines(const std::string &text);

// The whole of a settings file (the program's own or a patch list) for
// Allegro's configuration parser: made valid UTF-8 and its long lines padded
// as above (`changed` set when that altered anything). False when the file
// cannot be read.
bool config_read_text(const char *path, std::vector<char> &text, bool *changed = nullptr);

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

// Repairs the settings file in place before Allegro reads it: its text made
// valid UTF-8, laid out and its long lines padded as above. False only when
// the text was not fit for the parser (not valid UTF-8, or a line to pad) and
// the file cannot be rewritten; a layout that cannot be rewritten is left as
// it is.
bool config_repair_file(const char *path);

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
