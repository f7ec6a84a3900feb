#include "core/save.h"

#include <allegro.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/config.h"
#include "core/cpu.h"
#include "core/input.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mmc/mmc.h"
#include "sound/papu.h"

static const char SAVE_SOURCE[] = "save";
static const char SAVE_MAGIC[4] = {'Q', 'V', 'S', 'S'};
static const char SAVE_REPLAY_TAG[4] = {'R', 'E', 'P', 'L'};
static const int SAVE_MAX_PATCH_TITLE = 16;

enum { SAVE_NAME_SIZE = 4096, SAVE_PATH_SETTING_LIMIT = 1023, SAVE_HEADER_SIZE = 34 };

// The five sections of a machine state, in file order; each owner writes and
// reads its own chunk.
struct save_section {
   char tag[4];
   bool (*save)(PACKFILE *file, int version);
   bool (*load)(PACKFILE *file, int version);
};

static const save_section save_sections[] = {
   {{'C', 'P', 'U', 0}, cpu_save_state, cpu_load_state},
   {{'P', 'P', 'U', 0}, ppu_save_state, ppu_load_state},
   {{'P', 'A', 'P', 'U'}, papu_save_state, papu_load_state},
   {{'M', 'M', 'C', 0}, mmc_save_state, mmc_load_state},
   {{'C', 'T', 'R', 'L'}, input_save_state, input_load_state},
};

static PACKFILE *save_replay_file = nullptr;
static PACKFILE *save_replay_chunk = nullptr;
// A replay being recorded goes to a temporary file until it is closed.
static char save_replay_temp[SAVE_NAME_SIZE];
static char save_replay_name[SAVE_NAME_SIZE];

// Set to the system's reason when a battery file exists but could not be
// read, so that it is never replaced by the blank work RAM.
static int save_sram_read_error = 0;

static const char SAVE_KIND_STATE[] = "machine state";
static const char SAVE_KIND_REPLAY[] = "replay";
static const char SAVE_KIND_PATCHES[] = "cheat patch list";
static const char SAVE_KIND_SRAM[] = "battery RAM";

// ---------------------------------------------------------------- failures

static void (*save_report_hook)(const char *text) = nullptr;
static int save_failures = 0;

void save_set_report_hook(void (*hook)(const char *text)) { save_report_hook = hook; }
int save_failure_count(void) { return save_failures; }

static void save_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void save_report(const char *format, ...)
{
   char text[SAVE_NAME_SIZE + 256];
   va_list args;
   va_start(args, format);
   std::vsnprintf(text, sizeof text, format, args);
   va_end(args);
   save_failures++;
   if (save_report_hook)
      save_report_hook(text);
   else
      std::fprintf(stderr, "%s\n", text);
}

static const char *save_reason(int error)
{
   return error > 0 ? std::strerror(error) : "it could not be written whole";
}

void save_report_failure(const char *what, const char *path, int error)
{
   save_report("Could not save the %s to %s: %s.", what, path, save_reason(error));
}

// The error number of the call that just failed; the calls that fail without
// setting one count as an incomplete write.
static int save_last_error(void) { return errno > 0 ? errno : -1; }

// ---------------------------------------------------------------- names

bool save_file_name(const char *extension, char *buffer, size_t size)
{
   char folder[SAVE_PATH_SETTING_LIMIT + 2];
   std::snprintf(folder, SAVE_PATH_SETTING_LIMIT + 1, "%s", get_config_string("gui", "save_path", "./"));
   size_t length = std::strlen(folder);
   if (length > 0 && folder[length - 1] != '/')
      std::strcat(folder, "/");

   const char *base = get_filename(global_rom.file_name);
   const char *dot = std::strrchr(base, '.');
   size_t stem = dot ? (size_t)(dot - base) : std::strlen(base);

   int needed = std::snprintf(buffer, size, "%s%.*s.%s", folder, (int)stem, base, extension);
   return needed >= 0 && (size_t)needed < size;
}

static bool save_slot_name(const char *kind, int slot, char *buffer, size_t size)
{
   char extension[8];
   if (slot == SAVE_QUICK_SLOT)
      std::snprintf(extension, sizeof extension, "qsv");
   else
      std::snprintf(extension, sizeof extension, "%s%d", kind, slot);
   return save_file_name(extension, buffer, size);
}

static bool save_temp_name(const char *name, char *buffer, size_t size)
{
   static const char suffix[] = ".tmp";
   size_t length = std::strlen(name);
   if (length + sizeof suffix > size)
      return false;
   std::memcpy(buffer, name, length);
   std::memcpy(buffer + length, suffix, sizeof suffix);
   return true;
}

// Puts a finished temporary file (error 0) in place of the old one, or
// throws it away; returns the error that kept it from its place.
static int save_commit(const char *temp, const char *name, int error)
{
   if (error == 0 && std::rename(temp, name) != 0)
      error = save_last_error();
   if (error != 0)
      std::remove(temp);
   return error;
}

int save_replace_file(const char *path, const void *data, size_t size)
{
   char temp[SAVE_NAME_SIZE];
   if (!save_temp_name(path, temp, sizeof temp))
      return ENAMETOOLONG;
   errno = 0;
   FILE *file = std::fopen(temp, "wb");
   if (!file)
      return save_last_error();
   int error = 0;
   if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0 || fsync(fileno(file)) != 0)
      error = save_last_error();
   if (std::fclose(file) != 0 && error == 0)
      error = save_last_error();
   return save_commit(temp, path, error);
}

// ---------------------------------------------------------------- states

static bool save_write_machine(PACKFILE *file, const char *title)
{
   char title_bytes[SAVE_TITLE_SIZE] = {};
   std::memcpy(title_bytes, title, strnlen(title, SAVE_TITLE_SIZE));

   pack_fwrite(SAVE_MAGIC, 4, file);
   pack_iputw(SAVE_VERSION, file);
   pack_fwrite(title_bytes, SAVE_TITLE_SIZE, file);
   pack_iputl((long)global_rom.trainer_checksum, file);
   pack_iputl((long)global_rom.prg_checksum, file);
   pack_iputl((long)global_rom.chr_checksum, file);

   for (const save_section &section : save_sections) {
      if (pack_fwrite(section.tag, 4, file) != 4 || !section.save(file, SAVE_VERSION))
         return false;
   }
   return !pack_ferror(file);
}

// Reads and checks the header; returns the file's version, or -1 when the
// file is not a state of this cartridge.
static int save_read_header(PACKFILE *file)
{
   char magic[4];
   if (pack_fread(magic, 4, file) != 4 || std::memcmp(magic, SAVE_MAGIC, 4) != 0)
      return -1;
   int version = pack_igetw(file);
   if (version < 0 || version > SAVE_VERSION)
      return -1;
   char title[SAVE_TITLE_SIZE];
   if (pack_fread(title, SAVE_TITLE_SIZE, file) != SAVE_TITLE_SIZE)
      return -1;
   uint32_t trainer = (uint32_t)pack_igetl(file);
   uint32_t prg = (uint32_t)pack_igetl(file);
   uint32_t chr = (uint32_t)pack_igetl(file);
   if (pack_feof(file) || pack_ferror(file))
      return -1;
   if (trainer != global_rom.trainer_checksum || prg != global_rom.prg_checksum || chr != global_rom.chr_checksum)
      return -1;
   return version;
}

// Resets the machine and loads the five sections. On a damaged file the
// machine is reset again, so that no half-loaded state runs.
static bool save_load_machine(PACKFILE *file, int version)
{
   machine_reset();
   for (const save_section &section : save_sections) {
      char tag[4];
      if (pack_fread(tag, 4, file) != 4 || !section.load(file, version)) {
         machine_reset();
         return false;
      }
   }
   return true;
}

// The header, then each section's tag and chunk (framed by two big-endian
// sizes), must fill the file exactly (a file that cannot be opened leaves
// the reason in errno). Allegro's packfiles do not report every
// failed write, so a finished file is checked this way before it replaces the
// old one; a file to be loaded is checked before the machine is touched.
static bool save_check_layout(const char *path, int sections)
{
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return false;
   std::fseek(file, 0, SEEK_END);
   long size = std::ftell(file);
   long position = SAVE_HEADER_SIZE;
   for (int i = 0; i < sections && position <= size; i++) {
      uint8_t frame[8];
      if (std::fseek(file, position + 4, SEEK_SET) != 0 || std::fread(frame, 1, 8, file) != 8) {
         position = -1;
         break;
      }
      long length = (long)((uint32_t)frame[0] << 24 | frame[1] << 16 | frame[2] << 8 | frame[3]);
      position += 4 + 8 + length;
   }
   std::fclose(file);
   return position == size;
}

static const int SAVE_STATE_SECTIONS = (int)(sizeof save_sections / sizeof save_sections[0]);

// Writes a machine state into a temporary file beside `name` and puts it in
// place; with keep_open, the file is handed back open instead (a replay
// goes on into it). A failure is reported as a file of kind `what`.
static bool save_write_packfile(const char *what, const char *name, const char *title, PACKFILE **keep_open)
{
   char temp[SAVE_NAME_SIZE];
   if (!save_temp_name(name, temp, sizeof temp)) {
      save_report_failure(what, name, ENAMETOOLONG);
      return false;
   }
   errno = 0;
   PACKFILE *file = pack_fopen(temp, F_WRITE);
   if (!file) {
      save_report_failure(what, name, save_last_error());
      return false;
   }
   int error = save_write_machine(file, title) ? 0 : save_last_error();
   if (keep_open && error == 0) {
      *keep_open = file;
      return true;
   }
   if (pack_fclose(file) != 0 && error == 0)
      error = save_last_error();
   errno = 0;
   if (error == 0 && !save_check_layout(temp, SAVE_STATE_SECTIONS))
      error = save_last_error();
   error = save_commit(temp, name, error);
   if (error != 0)
      save_report_failure(what, name, error);
   return error == 0;
}

// The file name of a slot, or the failure reported when it does not fit.
static bool save_slot_name_or_report(const char *what, const char *kind, int slot, char *buffer, size_t size)
{
   if (save_slot_name(kind, slot, buffer, size))
      return true;
   save_report_failure(what, buffer, ENAMETOOLONG);
   return false;
}

bool save_write_state(int slot, const char *title)
{
   if (!title)
      log_assertion_failed(__LINE__, SAVE_SOURCE);
   char name[SAVE_NAME_SIZE];
   if (!save_slot_name_or_report(SAVE_KIND_STATE, "qv", slot, name, sizeof name))
      return false;
   return save_write_packfile(SAVE_KIND_STATE, name, title, nullptr);
}

bool save_read_state(int slot)
{
   char name[SAVE_NAME_SIZE];
   if (!save_slot_name("qv", slot, name, sizeof name))
      return false;
   PACKFILE *file = pack_fopen(name, F_READ);
   if (!file)
      return false;
   int version = save_read_header(file);
   bool loaded = version >= 0 && save_check_layout(name, SAVE_STATE_SECTIONS) && save_load_machine(file, version);
   pack_fclose(file);
   return loaded;
}

// ---------------------------------------------------------------- titles

static void save_read_title(const char *kind, int slot, char *buffer, int size)
{
   if (!buffer)
      log_assertion_failed(__LINE__, SAVE_SOURCE);
   if (size <= 0)
      return;

   char title[SAVE_TITLE_SIZE + 1] = {};
   const char *result = "Empty";
   char name[SAVE_NAME_SIZE];
   PACKFILE *file = save_slot_name(kind, slot, name, sizeof name) ? pack_fopen(name, F_READ) : nullptr;
   if (file) {
      char skip[6];
      if (pack_fread(skip, 6, file) == 6)
         pack_fread(title, SAVE_TITLE_SIZE, file);
      pack_fclose(file);
      result = title[0] ? title : "Untitled";
   }
   std::snprintf(buffer, (size_t)size, "%s", result);
}

void save_get_state_title(int slot, char *buffer, int size)
{
   save_read_title("qv", slot, buffer, size);
}

void save_get_replay_title(int slot, char *buffer, int size)
{
   save_read_title("qr", slot, buffer, size);
}

void save_fix_title(char *buffer, int size)
{
   if (!buffer)
      log_assertion_failed(__LINE__, SAVE_SOURCE);
   if (size > 0 && std::strncmp(buffer, "Empty", (size_t)size) == 0)
      std::snprintf(buffer, (size_t)size, "Untitled");
}

// ---------------------------------------------------------------- replays

static bool save_open_replay_for_playback(const char *name)
{
   PACKFILE *file = pack_fopen(name, F_READ);
   if (!file)
      return false;
   int version = save_read_header(file);
   if (version < 0 || !save_check_layout(name, SAVE_STATE_SECTIONS + 1) || !save_load_machine(file, version)) {
      pack_fclose(file);
      return false;
   }
   char tag[4];
   PACKFILE *chunk = nullptr;
   if (pack_fread(tag, 4, file) == 4 && std::memcmp(tag, SAVE_REPLAY_TAG, 4) == 0)
      chunk = pack_fopen_chunk(file, FALSE);
   if (!chunk) {
      pack_fclose(file);
      return false;
   }
   save_replay_file = file;
   save_replay_chunk = chunk;
   save_replay_temp[0] = 0;
   return true;
}

static bool save_open_replay_for_recording(const char *name, const char *title)
{
   PACKFILE *file = nullptr;
   if (!save_write_packfile(SAVE_KIND_REPLAY, name, title, &file))
      return false;
   PACKFILE *chunk = nullptr;
   errno = 0;
   if (pack_fwrite(SAVE_REPLAY_TAG, 4, file) == 4)
      chunk = pack_fopen_chunk(file, FALSE);
   save_temp_name(name, save_replay_temp, sizeof save_replay_temp);
   if (!chunk) {
      save_report_failure(SAVE_KIND_REPLAY, name, save_last_error());
      pack_fclose(file);
      std::remove(save_replay_temp);
      save_replay_temp[0] = 0;
      return false;
   }
   std::snprintf(save_replay_name, sizeof save_replay_name, "%s", name);
   save_replay_file = file;
   save_replay_chunk = chunk;
   return true;
}

bool save_open_replay(int slot, const char *mode, const char *title)
{
   if (!mode)
      log_assertion_failed(__LINE__, SAVE_SOURCE);
   bool reading = std::strcmp(mode, "r") == 0;
   bool writing = std::strcmp(mode, "w") == 0;
   if (writing && !title)
      log_assertion_failed(__LINE__, SAVE_SOURCE);
   if (!reading && !writing)
      return false;
   if (save_replay_file)
      save_close_replay();

   char name[SAVE_NAME_SIZE];
   if (reading)
      return save_slot_name("qr", slot, name, sizeof name) && save_open_replay_for_playback(name);
   return save_slot_name_or_report(SAVE_KIND_REPLAY, "qr", slot, name, sizeof name) &&
          save_open_replay_for_recording(name, title);
}

void save_close_replay(void)
{
   if (!save_replay_file)
      return;
   errno = 0;
   int error = 0;
   if (save_replay_chunk) {
      if (pack_ferror(save_replay_chunk))
         error = save_last_error();
      pack_fclose_chunk(save_replay_chunk);
   }
   if (pack_ferror(save_replay_file) && error == 0)
      error = save_last_error();
   if (pack_fclose(save_replay_file) != 0 && error == 0)
      error = save_last_error();
   if (save_replay_temp[0]) {
      errno = 0;
      if (error == 0 && !save_check_layout(save_replay_temp, SAVE_STATE_SECTIONS + 1))
         error = save_last_error();
      error = save_commit(save_replay_temp, save_replay_name, error);
      if (error != 0)
         save_report_failure(SAVE_KIND_REPLAY, save_replay_name, error);
   }
   save_replay_file = nullptr;
   save_replay_chunk = nullptr;
   save_replay_temp[0] = 0;
}

bool save_get_replay_data(uint8_t *data)
{
   if (!save_replay_chunk) {
      *data = 0;
      return true;
   }
   int byte = pack_getc(save_replay_chunk);
   *data = byte == EOF ? 0 : (uint8_t)byte;
   return byte == EOF || pack_feof(save_replay_chunk);
}

void save_put_replay_data(uint8_t data)
{
   if (save_replay_chunk)
      pack_putc(data, save_replay_chunk);
}

// ---------------------------------------------------------------- patches

int save_read_patches(void)
{
   std::memset(cpu_patches, 0, sizeof cpu_patches);
   cpu_patch_count = 0;

   char name[SAVE_NAME_SIZE];
   std::string text;
   if (!save_file_name("qpt", name, sizeof name) || !exists(name) || !config_read_text(name, text))
      return 0;

   push_config_state();
   config_set_text(text);
   int result = 0;
   if (get_config_hex("header", "version", 0x100) <= 0x100) {
      int count = get_config_int("header", "patch_count", 0);
      count = count < 0 ? 0 : (count > CPU_MAX_PATCHES ? CPU_MAX_PATCHES : count);
      for (int i = 0; i < count; i++) {
         char section[16];
         std::snprintf(section, sizeof section, "patch%02d", i);
         cpu_patch &patch = cpu_patches[i];
         // Sixteen characters in the text's own encoding, never half a letter.
         ustrzncpy(patch.title, sizeof patch.title, get_config_string(section, "title", "?"),
                   SAVE_MAX_PATCH_TITLE);
         patch.address = (uint16_t)(get_config_hex(section, "address", 0xFFFF) & 0xFFFF);
         patch.value = (uint8_t)(get_config_hex(section, "value", 0xFF) & 0xFF);
         patch.match_value = (uint8_t)(get_config_hex(section, "match_value", 0xFF) & 0xFF);
         patch.enabled = get_config_int(section, "enabled", 0) != 0;
         patch.active = 0;
      }
      cpu_patch_count = count;
      result = 1;
   }
   pop_config_state();
   return result;
}

static void save_put_patches(void)
{
   set_config_hex("header", "version", 0x100);
   set_config_int("header", "patch_count", cpu_patch_count);
   for (int i = 0; i < cpu_patch_count; i++) {
      char section[16];
      std::snprintf(section, sizeof section, "patch%02d", i);
      const cpu_patch &patch = cpu_patches[i];
      set_config_string(section, "title", patch.title);
      set_config_hex(section, "address", patch.address);
      set_config_hex(section, "value", patch.value);
      set_config_hex(section, "match_value", patch.match_value);
      set_config_int(section, "enabled", patch.enabled ? 1 : 0);
   }
}

// Whether the file's last byte is a newline, as every line the
// configuration writer puts out ends with one.
static bool save_ends_with_newline(const char *path)
{
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return false;
   bool ends = std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) == '\n';
   std::fclose(file);
   return ends;
}

// Allegro's configuration writer reports no errors: the file is read back
// before it replaces the old one. Every record's numbers are compared, with
// defaults no record can hold, and the file must end with its last line's
// newline, so that a file cut short anywhere is caught.
static bool save_patches_readable(const char *path)
{
   if (!save_ends_with_newline(path))
      return false;
   push_config_state();
   set_config_file(path);
   bool complete = get_config_int("header", "patch_count", -1) == cpu_patch_count;
   for (int i = 0; complete && i < cpu_patch_count; i++) {
      char section[16];
      std::snprintf(section, sizeof section, "patch%02d", i);
      const cpu_patch &patch = cpu_patches[i];
      complete = get_config_hex(section, "address", -1) == patch.address &&
                 get_config_hex(section, "value", -1) == patch.value &&
                 get_config_hex(section, "match_value", -1) == patch.match_value &&
                 get_config_int(section, "enabled", -1) == (patch.enabled ? 1 : 0);
   }
   pop_config_state();
   return complete;
}

int save_write_patches(void)
{
   char name[SAVE_NAME_SIZE], temp[SAVE_NAME_SIZE];
   if (!save_file_name("qpt", name, sizeof name) || !save_temp_name(name, temp, sizeof temp)) {
      save_report_failure(SAVE_KIND_PATCHES, name, ENAMETOOLONG);
      return 0;
   }
   errno = 0;
   if (cpu_patch_count <= 0) {
      // An emptied list that stayed would bring its patches back.
      if (exists(name) && std::remove(name) != 0)
         save_report("Could not remove the emptied %s %s: %s.", SAVE_KIND_PATCHES, name,
                     save_reason(save_last_error()));
      return 0;
   }

   // Allegro's configuration writer says nothing when it cannot create the
   // file: it is created here first, so that the reason is known.
   FILE *probe = std::fopen(temp, "w");
   if (!probe) {
      save_report_failure(SAVE_KIND_PATCHES, name, save_last_error());
      return 0;
   }
   std::fclose(probe);
   push_config_state();
   set_config_file(temp);
   save_put_patches();
   flush_config_file();
   pop_config_state();
   int error = save_commit(temp, name, save_patches_readable(temp) ? 0 : -1);
   if (error != 0)
      save_report_failure(SAVE_KIND_PATCHES, name, error);
   return error == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- battery RAM

int save_read_sram(void)
{
   save_sram_read_error = 0;
   char name[SAVE_NAME_SIZE];
   if (!save_file_name("sav", name, sizeof name))
      return 0;
   errno = 0;
   FILE *file = std::fopen(name, "rb");
   if (!file) {
      // Taken before exists(), which may change errno.
      const int error = save_last_error();
      if (exists(name))
         save_sram_read_error = error;
      return 0;
   }
   uint8_t buffer[SAVE_SRAM_SIZE];
   size_t length = std::fread(buffer, 1, sizeof buffer, file);
   bool failed = std::ferror(file) != 0;
   if (failed)
      save_sram_read_error = save_last_error();
   std::fclose(file);
   if (failed)
      return 0;
   std::memcpy(cpu_work_ram, buffer, length);
   return 1;
}

int save_write_sram(void)
{
   if (!global_rom.has_battery)
      return 0;
   char name[SAVE_NAME_SIZE];
   if (!save_file_name("sav", name, sizeof name)) {
      save_report_failure(SAVE_KIND_SRAM, name, ENAMETOOLONG);
      return 0;
   }
   if (save_sram_read_error != 0) {
      save_report("The %s was not saved: %s could not be read at the start (%s), so it is kept as it was.",
                  SAVE_KIND_SRAM, name, save_reason(save_sram_read_error));
      return 0;
   }
   int error = save_replace_file(name, cpu_work_ram, SAVE_SRAM_SIZE);
   if (error != 0)
      save_report_failure(SAVE_KIND_SRAM, name, error);
   return error == 0 ? 1 : 0;
}
