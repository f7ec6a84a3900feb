#include "core/save.h"

#include <allegro.h>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
// A replay being recorded is kept in memory until it is closed (-1: none
// records), then written to its file.
static int save_replay_memory = -1;
static char save_replay_name[SAVE_NAME_SIZE];

// The reason a battery file or a patch list that exists could not be read
// (null: it was read, or there is none), so that it is never replaced by
// what the program holds instead: the blank work RAM, no patches.
static const char *save_sram_unreadable = nullptr;
static const char *save_patches_unreadable = nullptr;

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

// A file that could not be read at the start is kept as it was.
static void save_report_kept(const char *what, const char *name, const char *reason)
{
   save_report("The %s was not saved: %s could not be read at the start (%s), so it is kept as it was.", what, name,
               reason);
}

const char *save_not_regular(const char *name)
{
   struct stat info;
   if (stat(name, &info) != 0 || S_ISREG(info.st_mode))
      return nullptr;
   return S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
}

// A file of the cartridge opened with Allegro to be read, or null when it
// cannot be or is no regular file.
static PACKFILE *save_open_to_read(const char *name)
{
   return save_not_regular(name) ? nullptr : pack_fopen(name, F_READ);
}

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

// ---------------------------------------------------------------- the writer

// The temporary file of the write in progress, from its creation to its
// rename or removal: held here so that a process ending in the middle of a
// write can take it away. The name is complete before the flag is set.
static char save_unfinished_name[SAVE_NAME_SIZE];
static std::atomic<bool> save_unfinished_held{false};

void save_remove_unfinished(void)
{
   if (save_unfinished_held.load())
      unlink(save_unfinished_name);
}

static const char SAVE_TEMP_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The letters that make a temporary file's name its own, the bytes its name
// adds (".XXXXXX.tmp"), and the longest name a file system takes in a folder.
enum {
   SAVE_TEMP_RANDOM = 6,
   SAVE_TEMP_ATTEMPTS = 100,
   SAVE_TEMP_SUFFIX_LENGTH = sizeof(".XXXXXX.tmp") - 1,
   SAVE_LONGEST_NAME = 255
};

// How much of `path` its temporary file's name keeps: all of it, but for a
// file name so long that the suffix would not fit beside it, which is cut
// short at the start of a character. So every file that can be made can be
// written.
static size_t save_temp_stem(const char *path)
{
   const char *slash = std::strrchr(path, '/');
   const size_t folder = slash ? (size_t)(slash + 1 - path) : 0;
   const size_t room = SAVE_LONGEST_NAME - SAVE_TEMP_SUFFIX_LENGTH;
   size_t keep = std::strlen(path);
   if (keep - folder <= room)
      return keep;
   keep = folder + room;
   while (keep > folder && ((unsigned char)path[keep] & 0xC0) == 0x80)
      keep--;
   return keep;
}

// "PATH.XXXXXX.tmp", the X's letters and digits that differ from one call
// to the next and from one process to another.
static void save_temp_name(const char *path, char *buffer, size_t size)
{
   static uint64_t calls = 0;
   timespec now;
   clock_gettime(CLOCK_REALTIME, &now);
   uint64_t mix = ((uint64_t)getpid() << 40) ^ ((uint64_t)now.tv_sec << 30) ^ (uint64_t)now.tv_nsec ^ (++calls << 56);
   char random[SAVE_TEMP_RANDOM + 1];
   for (int i = 0; i < SAVE_TEMP_RANDOM; i++) {
      // A step of splitmix64 for each letter.
      mix += 0x9E3779B97F4A7C15ull;
      uint64_t z = mix;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      random[i] = SAVE_TEMP_LETTERS[(z ^ (z >> 31)) % (sizeof SAVE_TEMP_LETTERS - 1)];
   }
   random[SAVE_TEMP_RANDOM] = 0;
   std::snprintf(buffer, size, "%.*s.%s.tmp", (int)save_temp_stem(path), path, random);
}

// Closes the temporary file and removes it.
static void save_discard_temp(int fd)
{
   close(fd);
   unlink(save_unfinished_name);
   save_unfinished_held.store(false);
}

// Gives the new file the owner and mode bits of the one it replaces, before
// anything is written to it. Only root may give a file away: a user's new
// file stays the user's.
static int save_take_mode(int fd, const struct stat &old)
{
   struct stat made;
   if (fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
       fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Kept as the writer's own.
   }
   return fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Creates the temporary file beside `path` under a name no file has (never
// following one that exists), with the mode a new file gets (0666 less the
// umask) or, when `path` exists, that file's. Returns 0 with the file open,
// or the system's error number.
static int save_create_temp(const char *path, int *fd)
{
   if (std::strlen(path) + SAVE_TEMP_SUFFIX_LENGTH >= sizeof save_unfinished_name)
      return ENAMETOOLONG;
   struct stat old;
   const bool replaces = stat(path, &old) == 0;
   int file = -1;
   for (int attempt = 0; file < 0 && attempt < SAVE_TEMP_ATTEMPTS; attempt++) {
      save_temp_name(path, save_unfinished_name, sizeof save_unfinished_name);
      file = open(save_unfinished_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file < 0 && errno != EEXIST)
         return errno;
   }
   if (file < 0)
      return EEXIST;
   save_unfinished_held.store(true);
   const int error = replaces ? save_take_mode(file, old) : 0;
   if (error != 0)
      save_discard_temp(file);
   else
      *fd = file;
   return error;
}

static int save_write_all(int fd, const void *data, size_t size)
{
   const char *at = static_cast<const char *>(data);
   while (size > 0) {
      const ssize_t written = write(fd, at, size);
      if (written < 0 && errno == EINTR)
         continue;
      if (written <= 0)
         return written < 0 ? errno : -1;
      at += written;
      size -= (size_t)written;
   }
   return 0;
}

// After a rename the folder holds the new name only once the folder itself
// is on the disk. A folder that cannot be opened for this (one the user may
// write but not read) or synced leaves the file in place all the same.
static void save_sync_folder(const char *path)
{
   char folder[SAVE_NAME_SIZE];
   const char *slash = std::strrchr(path, '/');
   if (!slash)
      std::snprintf(folder, sizeof folder, ".");
   else
      std::snprintf(folder, sizeof folder, "%.*s", slash == path ? 1 : (int)(slash - path), path);
   const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (fd < 0)
      return;
   if (fsync(fd) != 0) {
      // Some file systems sync no folders; the rename has been made.
   }
   close(fd);
}

// Puts the temporary file, once written (error 0) and on the disk, in place
// of `path`, or throws it away; returns the error that kept it from its
// place.
static int save_finish_temp(int fd, const char *path, int error)
{
   if (error == 0 && fsync(fd) != 0)
      error = errno;
   if (error != 0) {
      save_discard_temp(fd);
      return error;
   }
   if (close(fd) != 0 || std::rename(save_unfinished_name, path) != 0) {
      error = errno;
      unlink(save_unfinished_name);
   }
   save_unfinished_held.store(false);
   if (error == 0)
      save_sync_folder(path);
   return error;
}

int save_replace_file(const char *path, const void *data, size_t size)
{
   int fd;
   const int error = save_create_temp(path, &fd);
   return error != 0 ? error : save_finish_temp(fd, path, save_write_all(fd, data, size));
}

// Whether the folder of `path` takes a new file there: 0, or the system's
// reason it does not.
static int save_try_folder(const char *path)
{
   int fd;
   const int error = save_create_temp(path, &fd);
   if (error == 0)
      save_discard_temp(fd);
   return error;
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
// sizes), must fill the `size` bytes exactly; `read_frame` reads the eight
// bytes of a frame at an offset. Allegro's packfiles do not report every
// failed write, so a finished state is checked this way before it replaces
// the old file; a file to be loaded is checked before the machine is
// touched.
template <typename ReadFrame> static bool save_layout_fills(long size, int sections, ReadFrame read_frame)
{
   long position = SAVE_HEADER_SIZE;
   for (int i = 0; i < sections && position <= size; i++) {
      uint8_t frame[8];
      if (!read_frame(position + 4, frame))
         return false;
      long length = (long)((uint32_t)frame[0] << 24 | frame[1] << 16 | frame[2] << 8 | frame[3]);
      position += 4 + 8 + length;
   }
   return position == size;
}

static bool save_check_layout(const char *path, int sections)
{
   FILE *file = std::fopen(path, "rb");
   if (!file)
      return false;
   std::fseek(file, 0, SEEK_END);
   const bool fills = save_layout_fills(std::ftell(file), sections, [file](long at, uint8_t *frame) {
      return std::fseek(file, at, SEEK_SET) == 0 && std::fread(frame, 1, 8, file) == 8;
   });
   std::fclose(file);
   return fills;
}

static const int SAVE_STATE_SECTIONS = (int)(sizeof save_sections / sizeof save_sections[0]);

// A machine state, and a replay after it, is written by Allegro into an
// anonymous file in memory (Allegro opens no chunk inside a packfile of
// another kind), and from there goes to its file through save_replace_file,
// which gives the system's reason for a failed write where Allegro's calls
// have lost it.
struct save_memory_file {
   int fd;
   PACKFILE *file;
};

static bool save_open_memory(save_memory_file &memory)
{
   memory.file = nullptr;
   memory.fd = memfd_create("qelvane-state", MFD_CLOEXEC);
   if (memory.fd < 0)
      return false;
   char name[32];
   std::snprintf(name, sizeof name, "/proc/self/fd/%d", memory.fd);
   memory.file = pack_fopen(name, F_WRITE);
   if (memory.file)
      return true;
   close(memory.fd);
   return false;
}

// What was written into the memory file, once Allegro has closed it.
static bool save_read_memory(int fd, std::vector<uint8_t> &bytes)
{
   struct stat info;
   if (fstat(fd, &info) != 0)
      return false;
   bytes.resize((size_t)info.st_size);
   size_t done = 0;
   while (done < bytes.size()) {
      const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, (off_t)done);
      if (got < 0 && errno == EINTR)
         continue;
      if (got <= 0)
         return false;
      done += (size_t)got;
   }
   return true;
}

static bool save_bytes_fill_layout(const std::vector<uint8_t> &bytes, int sections)
{
   return save_layout_fills((long)bytes.size(), sections, [&bytes](long at, uint8_t *frame) {
      if (at + 8 > (long)bytes.size())
         return false;
      std::memcpy(frame, bytes.data() + at, 8);
      return true;
   });
}

// Closes the memory file and, when everything went into it (`written`) and
// it holds the header and `sections` chunks whole, puts it in `name`.
// Returns 0, the system's error number, or -1 (not written whole).
static int save_close_memory(save_memory_file &memory, bool written, int sections, const char *name)
{
   const bool clean = !pack_ferror(memory.file);
   written = pack_fclose(memory.file) == 0 && clean && written;
   std::vector<uint8_t> bytes;
   written = written && save_read_memory(memory.fd, bytes) && save_bytes_fill_layout(bytes, sections);
   close(memory.fd);
   return written ? save_replace_file(name, bytes.data(), bytes.size()) : -1;
}

// Writes a machine state to `name`; a failure is reported as a file of kind
// `what`.
static bool save_write_packfile(const char *what, const char *name, const char *title)
{
   save_memory_file memory;
   int error = save_open_memory(memory) ? 0 : save_last_error();
   if (error == 0)
      error = save_close_memory(memory, save_write_machine(memory.file, title), SAVE_STATE_SECTIONS, name);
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
   return save_write_packfile(SAVE_KIND_STATE, name, title);
}

bool save_read_state(int slot)
{
   char name[SAVE_NAME_SIZE];
   if (!save_slot_name("qv", slot, name, sizeof name))
      return false;
   PACKFILE *file = save_open_to_read(name);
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
   PACKFILE *file = save_slot_name(kind, slot, name, sizeof name) ? save_open_to_read(name) : nullptr;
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
   PACKFILE *file = save_open_to_read(name);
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
   return true;
}

// The replay's folder is tried at once, so that one that takes no file is
// said when the recording starts, not when it ends.
static bool save_open_replay_for_recording(const char *name, const char *title)
{
   int error = save_try_folder(name);
   save_memory_file memory;
   if (error == 0 && !save_open_memory(memory))
      error = save_last_error();
   if (error != 0) {
      save_report_failure(SAVE_KIND_REPLAY, name, error);
      return false;
   }
   PACKFILE *chunk = nullptr;
   if (save_write_machine(memory.file, title) && pack_fwrite(SAVE_REPLAY_TAG, 4, memory.file) == 4)
      chunk = pack_fopen_chunk(memory.file, FALSE);
   if (!chunk) {
      save_report_failure(SAVE_KIND_REPLAY, name, save_close_memory(memory, false, 0, name));
      return false;
   }
   std::snprintf(save_replay_name, sizeof save_replay_name, "%s", name);
   save_replay_file = memory.file;
   save_replay_memory = memory.fd;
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
   bool whole = true;
   if (save_replay_chunk) {
      whole = !pack_ferror(save_replay_chunk);
      pack_fclose_chunk(save_replay_chunk);
   }
   if (save_replay_memory >= 0) {
      save_memory_file memory = {save_replay_memory, save_replay_file};
      const int error = save_close_memory(memory, whole, SAVE_STATE_SECTIONS + 1, save_replay_name);
      if (error != 0)
         save_report_failure(SAVE_KIND_REPLAY, save_replay_name, error);
   } else {
      pack_fclose(save_replay_file);
   }
   save_replay_file = nullptr;
   save_replay_chunk = nullptr;
   save_replay_memory = -1;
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
   save_patches_unreadable = nullptr;

   char name[SAVE_NAME_SIZE];
   if (!save_file_name("qpt", name, sizeof name))
      return 0;
   // Allegro's exists() passes over a folder, which is kept all the same.
   if (!exists(name) && !save_not_regular(name))
      return 0;
   std::string text;
   save_patches_unreadable = config_read_text(name, text);
   if (save_patches_unreadable)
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

// The patch list's text, laid out as Allegro's configuration writer lays
// it out, made from the patches put into settings of its own.
static std::string save_patch_text(void)
{
   push_config_state();
   set_config_data("", 0);
   save_put_patches();
   const std::string text = config_merge("", config_entries_in_force());
   pop_config_state();
   return text;
}

int save_write_patches(void)
{
   char name[SAVE_NAME_SIZE];
   if (!save_file_name("qpt", name, sizeof name)) {
      save_report_failure(SAVE_KIND_PATCHES, name, ENAMETOOLONG);
      return 0;
   }
   if (save_patches_unreadable) {
      if (cpu_patch_count > 0)
         save_report_kept(SAVE_KIND_PATCHES, name, save_patches_unreadable);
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
   const std::string text = save_patch_text();
   const int error = save_replace_file(name, text.data(), text.size());
   if (error != 0)
      save_report_failure(SAVE_KIND_PATCHES, name, error);
   return error == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- battery RAM

int save_read_sram(void)
{
   save_sram_unreadable = nullptr;
   char name[SAVE_NAME_SIZE];
   if (!save_file_name("sav", name, sizeof name))
      return 0;
   save_sram_unreadable = save_not_regular(name);
   if (save_sram_unreadable)
      return 0;
   errno = 0;
   FILE *file = std::fopen(name, "rb");
   if (!file) {
      // Taken before exists(), which may change errno.
      const int error = save_last_error();
      if (exists(name))
         save_sram_unreadable = save_reason(error);
      return 0;
   }
   uint8_t buffer[SAVE_SRAM_SIZE];
   size_t length = std::fread(buffer, 1, sizeof buffer, file);
   bool failed = std::ferror(file) != 0;
   if (failed)
      save_sram_unreadable = save_reason(save_last_error());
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
   if (save_sram_unreadable) {
      save_report_kept(SAVE_KIND_SRAM, name, save_sram_unreadable);
      return 0;
   }
   int error = save_replace_file(name, cpu_work_ram, SAVE_SRAM_SIZE);
   if (error != 0)
      save_report_failure(SAVE_KIND_SRAM, name, error);
   return error == 0 ? 1 : 0;
}
