// Writes the seed corpora of the fuzz targets: small valid files made by our
// own code, and the hostile cases built from them.
//
//    fuzz_seeds FOLDER   writes FOLDER/rom, FOLDER/state, FOLDER/replay, FOLDER/sound and FOLDER/text
//
// The states and replays are of the fuzz targets' own cartridge (a seed's
// first byte is the board it runs on, as the targets read it); before it
// writes them, the program checks that the valid ones load again.
#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <zip.h>
#include <zlib.h>

#include "core/save.h"
#include "sound/apu.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Counts the calls to fail(). A failed check doesn't stop the run: the remaining seeds are still
// written, and main turns a nonzero count into exit status 1.
int failures = 0;

void fail(const char *what)
{
   std::fprintf(stderr, "fuzz_seeds: %s\n", what);
   failures++;
}

// Creates the folder on demand and replaces a file of the same name. If the file can't be opened,
// the failure is counted and this seed alone is skipped.
void put(const fs::path &folder, const std::string &name, const fuzz_bytes &bytes)
{
   fs::create_directories(folder);
   FILE *out = std::fopen((folder / name).c_str(), "wb");
   if (!out) {
      fail("cannot write a seed");
      return;
   }
   // The data pointer of an empty vector may be null, so nothing is written then; opening the file
   // has already created it.
   if (!bytes.empty())
      std::fwrite(bytes.data(), 1, bytes.size(), out);
   std::fclose(out);
}

// A state or replay seed: the board of the running cartridge, then the file.
void put_on(const fs::path &folder, const std::string &name, int board, const fuzz_bytes &bytes)
{
   // The targets take this byte modulo the board count, so an index below the count comes through
   // unchanged.
   fuzz_bytes seed = {(uint8_t)board};
   seed.insert(seed.end(), bytes.begin(), bytes.end());
   put(folder, name, seed);
}

// Copies at most the first size bytes. The size is clamped to the length, so (size_t)-1 means
// everything.
fuzz_bytes prefix(const fuzz_bytes &bytes, size_t size)
{
   return fuzz_bytes(bytes.begin(), bytes.begin() + (long)std::min(size, bytes.size()));
}

// Overwrites four bytes in place, highest first: 0x7FFFFFFF becomes 7F FF FF FF. The vector is not
// grown, so at + 4 must not exceed its size.
void put_be32(fuzz_bytes &bytes, size_t at, uint32_t value)
{
   for (int i = 0; i < 4; i++)
      bytes[at + i] = (uint8_t)(value >> (24 - 8 * i));
}

uint32_t get_be32(const fuzz_bytes &bytes, size_t at)
{
   // The first byte is widened before its shift; as a plain int, a value of 0x80 or more shifted
   // by 24 would not fit. The other shifts fit in an int.
   return (uint32_t)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// Where each section of a state or replay begins: its tag, then the two
// big-endian sizes of Allegro's chunk framing, then the chunk.
struct section_at {
   // The tag without its padding zero; it is compared with names such as "MMC" and becomes part of
   // seed file names.
   std::string tag;
   size_t tag_at;
   size_t data_at;
   // Length of the chunk alone, without the 12 bytes of tag and sizes before it.
   size_t size;
};

// Walks the chunks from byte 34, just past the file header, each one's size leading to the next. A
// chunk at 34 with size 20 has its data at 46, and the next tag is expected at 66. Only the first
// of the two sizes is read, so the chunks must be stored uncompressed.
std::vector<section_at> sections_of(const fuzz_bytes &file)
{
   std::vector<section_at> sections;
   size_t at = 34;
   while (at + 12 <= file.size()) {
      section_at s;
      s.tag.assign((const char *)&file[at], 4);
      // Three-letter tags are padded with a zero byte, which assign() copies into the string; left
      // there, "MMC" would not compare equal.
      if (s.tag.back() == 0)
         s.tag.pop_back();
      s.tag_at = at;
      s.data_at = at + 12;
      s.size = get_be32(file, at + 4);
      sections.push_back(s);
      at = s.data_at + s.size;
   }
   // The walk must land exactly on the end. Leftover bytes too few for another frame, or a size
   // reaching past the end, both show up here.
   if (at != file.size())
      fail("a state whose sections do not fill it");
   return sections;
}

// ---------------------------------------------------------------- cartridges

fuzz_bytes image(int prg, int chr, uint8_t flags_6, uint8_t flags_7, size_t keep = (size_t)-1)
{
   // The 16-byte iNES header, with the bank counts in bytes 4 and 5. PRG banks are 16 KB and CHR
   // banks 8 KB.
   fuzz_bytes bytes = {'N', 'E', 'S', 0x1A, (uint8_t)prg, (uint8_t)chr, flags_6, flags_7, 0, 0, 0, 0, 0, 0, 0, 0};
   // Bit 2 of flags 6 announces a 512-byte trainer, which sits between the header and the PRG
   // data. With flags 0x0E and one PRG bank the image is 16 + 512 + 16384 = 16912 bytes.
   if (flags_6 & 0x04)
      bytes.resize(bytes.size() + 512, 0x5A);
   bytes.resize(bytes.size() + (size_t)prg * 16384, 0x11);
   bytes.resize(bytes.size() + (size_t)chr * 8192, 0x22);
   // The cut comes last, so the header still announces the full counts: 255 PRG banks with keep =
   // 1016 leaves 1000 bytes of data behind that claim.
   return prefix(bytes, keep);
}

fuzz_bytes with_container(uint8_t container, const fuzz_bytes &content)
{
   fuzz_bytes bytes = {container};
   bytes.insert(bytes.end(), content.begin(), content.end());
   return bytes;
}

// Builds the archive on disk and reads it back, for seeds that carry the archive's own bytes.
fuzz_bytes zip_archive(const fuzz_bytes &content)
{
   const std::string path = fuzz_folder() + "/seed.zip";
   std::remove(path.c_str());
   zipFile out = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
   zip_fileinfo info = {};
   zipOpenNewFileInZip(out, "game.nes", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
   zipWriteInFileInZip(out, content.data(), (unsigned)content.size());
   zipCloseFileInZip(out);
   // The central directory is written on closing, so the file can only be read back after this.
   zipClose(out, nullptr);
   return fuzz_read_file(path);
}

fuzz_bytes gzip_file(const fuzz_bytes &content)
{
   const std::string path = fuzz_folder() + "/seed.gz";
   gzFile out = gzopen(path.c_str(), "wb9");
   gzwrite(out, content.data(), (unsigned)content.size());
   // Closing flushes the compressed data and the gzip trailer, so it must come before the read.
   gzclose(out);
   return fuzz_read_file(path);
}

void write_rom_seeds(const fs::path &folder)
{
   const fuzz_bytes ours = fuzz_cartridge_image();
   const fuzz_bytes small = image(1, 0, 0x00, 0x00);
   // With 'D' as flags 7 and the eight characters copied to bytes 8 to 15, the header's tail reads
   // "DiskDude!". The copy leaves out the string's terminating zero, which would land on the first
   // PRG byte.
   fuzz_bytes disk_dude = image(1, 1, 0x01, 'D');
   std::memcpy(&disk_dude[8], "iskDude!", 8);
   fuzz_bytes not_ines = small;
   not_ines[3] = 0x1B;

   // Most entries contradict their own header. For example, three_prg_banks_one_short announces
   // three PRG and three CHR banks but stops at 49167 bytes, one byte before the PRG data ends, so
   // no CHR data follows at all.
   const struct { const char *name; fuzz_bytes content; } contents[] = {
      {"ours", ours},
      {"prg_only", small},
      {"trainer_battery_four_screen", image(1, 0, 0x0E, 0x00)},
      {"three_prg_banks_one_short", image(3, 3, 0x00, 0x00, 16 + 3 * 16384 - 1)},
      {"header_only", prefix(small, 16)},
      {"short_header", prefix(small, 15)},
      {"trainer_cut_short", image(1, 1, 0x04, 0x00, 16 + 100)},
      {"no_prg_banks", image(0, 1, 0x00, 0x00)},
      {"chr_255_banks_missing", image(1, 255, 0x00, 0x00, 16 + 16384)},
      {"prg_255_banks_missing", image(255, 0, 0x00, 0x00, 16 + 1000)},
      {"unknown_board", image(1, 1, 0xF0, 0xF0)},
      {"disk_dude_signature", disk_dude},
      {"not_ines", not_ines},
      {"empty", {}},
   };
   for (const auto &c : contents) {
      const std::string name = c.name;
      put(folder, "plain_" + name, with_container(0, c.content));
      if (name == "ours" || name == "prg_only" || name == "header_only" || name == "empty") {
         put(folder, "gzip_" + name, with_container(1, c.content));
         put(folder, "zip_" + name, with_container(2, c.content));
         // 6 is container 2 with bit 2 set, which makes the ROM target store the member instead of
         // deflating it.
         put(folder, "zip_stored_" + name, with_container(6, c.content));
      }
   }
   // Containers of our own making with their bytes exposed.
   const fuzz_bytes archive = zip_archive(small);
   put(folder, "archive_prg_only", with_container(3, archive));
   // A ZIP archive's directory and end record lie at its end, so half an archive has lost them.
   put(folder, "archive_cut_in_half", with_container(3, prefix(archive, archive.size() / 2)));
   const fuzz_bytes gzip = gzip_file(small);
   // Container 0 saves these bytes unchanged under a plain .nes name, so only the content shows
   // that they are gzip.
   put(folder, "raw_gzip_prg_only", with_container(0, gzip));
   // The last 8 bytes of a gzip file are its checksum and length; the compressed data before them
   // stays whole.
   put(folder, "raw_gzip_cut_short", with_container(0, prefix(gzip, gzip.size() - 8)));
}

// ---------------------------------------------------------------- states

// The hostile forms of a state or replay, one per damage to each section.
void write_damaged(const fs::path &folder, const std::string &kind, const fuzz_bytes &good)
{
   // Each kind of damage starts from a fresh copy of the good file, so one seed shows one fault.
   // The good file must come from board 0, since every seed here names that board.
   const std::vector<section_at> sections = sections_of(good);
   put_on(folder, kind + "_header_only", 0, prefix(good, 34));
   put_on(folder, kind + "_header_cut", 0, prefix(good, 30));
   put_on(folder, kind + "_one_byte_short", 0, prefix(good, good.size() - 1));
   for (const section_at &s : sections) {
      const std::string name = kind + "_" + s.tag;
      // These cuts end after the tag, after the first size, and in the middle of the data.
      put_on(folder, name + "_tag_only", 0, prefix(good, s.tag_at + 4));
      put_on(folder, name + "_sizes_cut", 0, prefix(good, s.tag_at + 8));
      put_on(folder, name + "_cut_in_half", 0, prefix(good, s.data_at + s.size / 2));

      fuzz_bytes bigger = good;
      // Both sizes change together, so they still agree with each other. One byte too many takes
      // in the first byte of the next tag, or runs past the end of the file in the last section.
      put_be32(bigger, s.tag_at + 4, (uint32_t)s.size + 1);
      put_be32(bigger, s.tag_at + 8, (uint32_t)s.size + 1);
      put_on(folder, name + "_size_one_more", 0, bigger);
      // The largest size that is still positive as a signed 32-bit number, so it doesn't read as
      // the mark of a compressed chunk.
      put_be32(bigger, s.tag_at + 4, 0x7FFFFFFF);
      put_be32(bigger, s.tag_at + 8, 0x7FFFFFFF);
      put_on(folder, name + "_size_huge", 0, bigger);

      fuzz_bytes smaller = good;
      // An empty chunk keeps size 0; subtracting would wrap to 0xFFFFFFFF, which is negative when
      // read as signed.
      put_be32(smaller, s.tag_at + 4, s.size ? (uint32_t)s.size - 1 : 0);
      put_be32(smaller, s.tag_at + 8, s.size ? (uint32_t)s.size - 1 : 0);
      put_on(folder, name + "_size_one_less", 0, smaller);

      // A negative stored size marks a compressed chunk.
      fuzz_bytes packed = good;
      // A size of 20 is stored as 0xFFFFFFEC. The second size and the data stay as they were, so
      // plain bytes are presented as compressed ones.
      put_be32(packed, s.tag_at + 4, (uint32_t)-(int32_t)s.size);
      put_on(folder, name + "_marked_packed", 0, packed);

      fuzz_bytes unequal = good;
      put_be32(unequal, s.tag_at + 8, (uint32_t)s.size * 4 + 16);
      put_on(folder, name + "_sizes_differ", 0, unequal);
   }

   fuzz_bytes other = good;
   // Flipping every bit makes the byte differ whatever value it held.
   other[26] ^= 0xFF;
   put_on(folder, kind + "_other_cartridge", 0, other);
   fuzz_bytes newer = good;
   newer[4] = 0x01;
   put_on(folder, kind + "_version_0101", 0, newer);
   fuzz_bytes older = good;
   older[4] = 0x00;
   older[5] = 0x00;
   put_on(folder, kind + "_version_0000", 0, older);
   fuzz_bytes magic = good;
   magic[0] = 'X';
   put_on(folder, kind + "_bad_magic", 0, magic);
}

// A section as another board, or a differently built cartridge, writes it.
void write_foreign_sections(const fs::path &folder, const std::string &kind, const fuzz_bytes &good)
{
   // Swaps one chunk for a made-up one of another length and corrects its sizes, so the framing
   // stays valid and only the content is foreign. Sections other than MMC and PPU are passed over.
   const std::vector<section_at> sections = sections_of(good);
   for (const section_at &s : sections) {
      fuzz_bytes chunk;
      if (s.tag == "MMC") {
         const char name[8] = {'M', 'M', 'C', '3', 0, 0, 0, 0};
         chunk.assign(name, name + 8);
         // The values run from 0xF0 and wrap after 0xFF, ending at 0x2F. With the 8-byte name the
         // chunk is 72 bytes long.
         for (int i = 0; i < 64; i++)
            chunk.push_back((uint8_t)(0xF0 + i));
      } else if (s.tag == "PPU") {
         // Eight name-table pages (four stored, four skipped) and pattern RAM,
         // every value at the top of its byte.
         chunk.assign(good.begin() + (long)s.data_at, good.begin() + (long)(s.data_at + 20));
         for (int i = 0; i < 18; i++)
            chunk[i] = 0xFF;
         chunk[18] = 8;
         chunk[19] = 1;
         // Together with the 20 bytes above, this makes 16692 bytes.
         chunk.resize(chunk.size() + 32 + 256 + 8 * 1024 + 8192, 0xFF);
      } else {
         continue;
      }
      // The copied head ends with the tag and both sizes, so the sizes can be corrected before the
      // new chunk is appended right behind them.
      fuzz_bytes foreign(good.begin(), good.begin() + (long)s.data_at);
      put_be32(foreign, s.tag_at + 4, (uint32_t)chunk.size());
      put_be32(foreign, s.tag_at + 8, (uint32_t)chunk.size());
      foreign.insert(foreign.end(), chunk.begin(), chunk.end());
      // The rest is taken from behind the old chunk, by its old size, so the later sections stay
      // whole and merely move.
      foreign.insert(foreign.end(), good.begin() + (long)(s.data_at + s.size), good.end());
      put_on(folder, kind + "_" + s.tag + "_of_another_board", 0, foreign);
   }
}

// Saves from the running machine and picks the files up from the scratch folder, so the machine
// must already be started on board 0.
void write_state_seeds(const fs::path &folder)
{
   const std::string state = fuzz_folder() + "/fuzz.qv0";
   const std::string quick = fuzz_folder() + "/fuzz.qsv";

   fuzz_run_frames(2);
   if (!save_write_state(SAVE_QUICK_SLOT, "QUICKSAVE"))
      fail("the quick state was not written");
   put_on(folder, "quick_save", 0, fuzz_read_file(quick));
   fuzz_run_frames(30);
   if (!save_write_state(0, "Sixteen chars!!!"))
      fail("the state was not written");
   const fuzz_bytes good = fuzz_read_file(state);
   put_on(folder, "state", 0, good);
   // Checks the file just saved before the damaged forms are derived from it. A failure is only
   // recorded; the seeds are still written.
   if (!save_read_state(0))
      fail("our own state does not load");

   write_damaged(folder, "state", good);
   write_foreign_sections(folder, "state", good);
}

void write_replay_seeds(const fs::path &folder)
{
   const std::string replay = fuzz_folder() + "/fuzz.qr0";

   // Opened and closed without a frame between, which gives a replay with no input bytes.
   if (!save_open_replay(0, "w", "empty"))
      fail("the empty replay was not started");
   save_close_replay();
   put_on(folder, "replay_no_frames", 0, fuzz_read_file(replay));

   if (!save_open_replay(0, "w", "a hundred frames"))
      fail("the replay was not started");
   for (int frame = 0; frame < 100; frame++) {
      fuzz_run_frames(1);
      // Four bytes per frame, one for each player. Player 0 holds a single bit for eight frames
      // before moving to the next: frames 0 to 7 give 0x01, 8 to 15 give 0x02, and frame 64 starts
      // again at 0x01.
      for (int player = 0; player < 4; player++)
         save_put_replay_data((uint8_t)(player == 0 ? 1 << (frame / 8 % 8) : 0));
   }
   save_close_replay();
   const fuzz_bytes good = fuzz_read_file(replay);
   put_on(folder, "replay", 0, good);

   if (!save_open_replay(0, "r", nullptr))
      fail("our own replay does not open");
   // The last byte arrives with the call that reports the end, and that call leaves the loop
   // uncounted, so the count starts at 1. A good replay gives 399 passes and a total of 400, which
   // is 100 frames of 4 bytes. The limit of 1000 stops a reader that never reports the end.
   int bytes = 1;
   uint8_t byte;
   while (!save_get_replay_data(&byte) && bytes < 1000)
      bytes++;
   save_close_replay();
   if (bytes != 400)
      fail("our own replay does not play back 100 frames");

   write_damaged(folder, "replay", good);
   write_foreign_sections(folder, "replay", good);

   // The state alone, without its input chunk.
   const std::vector<section_at> sections = sections_of(good);
   // The input chunk is the last section, so cutting at its tag leaves everything before it whole.
   put_on(folder, "replay_without_input", 0, prefix(good, sections.back().tag_at));
   fuzz_bytes tag = good;
   std::memcpy(&tag[sections.back().tag_at], "REPX", 4);
   put_on(folder, "replay_input_mistagged", 0, tag);
}

// A state and a short replay of every other board's cartridge, each also
// offered to the "No mapper" cartridge: a board section of another board.
void write_board_seeds(const fs::path &states, const fs::path &replays)
{
   const std::string state = fuzz_folder() + "/fuzz.qv0";
   const std::string replay = fuzz_folder() + "/fuzz.qr0";
   // Starts at 1 because the state and replay seeds already cover board 0.
   for (int board = 1; board < fuzz_board_count(); board++) {
      char name[32];
      // The file name carries the board's number, while the seed's first byte carries its index in
      // the board table; the two need not be equal.
      std::snprintf(name, sizeof name, "board_%d", fuzz_board_number(board));
      if (!fuzz_start_machine(board)) {
         std::fprintf(stderr, "fuzz_seeds: %s refuses our cartridge\n", name);
         // A refusing board is reported but not counted as a failure, so the program can still
         // exit with 0.
         continue;
      }
      fuzz_run_frames(10);
      if (!save_write_state(0, name))
         fail("a board's state was not written");
      const fuzz_bytes good = fuzz_read_file(state);
      if (!save_read_state(0))
         fail("a board's own state does not load");
      put_on(states, std::string("state_") + name, board, good);
      put_on(states, std::string("state_") + name + "_on_no_mapper", 0, good);

      if (!save_open_replay(0, "w", name))
         fail("a board's replay was not started");
      for (int frame = 0; frame < 10; frame++) {
         fuzz_run_frames(1);
         for (int player = 0; player < 4; player++)
            save_put_replay_data((uint8_t)(player == 0 ? frame : 0));
      }
      save_close_replay();
      put_on(replays, std::string("replay_") + name, board, fuzz_read_file(replay));
   }
   // Puts the machine back on board 0, since the loop leaves it on another board or, after a
   // refusal, on none.
   fuzz_start_machine(0);
}

// A sound-target input: the three header bytes, then (operation, a, b) steps.
struct sound_seed {
   fuzz_bytes bytes;
   // The casts keep the low 8 bits of each value. The target takes them as the chip mask, the
   // settings and the layout.
   sound_seed(int chips, int settings, int layout) : bytes{(uint8_t)chips, (uint8_t)settings, (uint8_t)layout} {}
   // Appends exactly three bytes, because the target reads in threes from byte 3 and a stray byte
   // would shift all later steps. Returning the seed itself lets calls be chained.
   sound_seed &step(int op, int a, int b)
   {
      bytes.insert(bytes.end(), {(uint8_t)op, (uint8_t)a, (uint8_t)b});
      return *this;
   }
   // Stores a one-byte selector that the target turns back into the address: 0x9010 becomes 9 and
   // 0x4045 becomes 0xC5. An address that has no selector would silently become 0, which stands
   // for 0x9000.
   sound_seed &write(uint16_t address, int value) { return step(FUZZ_SOUND_EXPANSION, fuzz_sound_selector(address), value); }
   // Two steps for chips with an indirect register file: first the register number to the latch,
   // then the value to the data port.
   sound_seed &latched(uint16_t latch, uint16_t data, int reg, int value) { return write(latch, reg).write(data, value); }
   sound_seed &frames(int n)
   {
      // Zero operands leave the chip mask and the settings unchanged after the frame.
      for (int i = 0; i < n; i++)
         step(FUZZ_SOUND_FRAME, 0, 0);
      return *this;
   }
};

// A tone on each chip at 48 kHz, 16-bit mono, and the same chips stereo,
// anti-aliased, with the mask and the rate changing between frames.
void write_sound_seeds(const fs::path &folder)
{
   // 6 selects 48000 Hz, 16 bits and no anti-aliasing. The other value is 0x95: bit 7 turns stereo
   // on, bits 3 to 5 give anti-aliasing 2, and the low bits give rate 5, which is 44100 Hz.
   const int mono = 6, stereo_x4 = 0x80 | (2 << 3) | 5;
   sound_seed vrc7(APU_EXSOUND_VRC7, mono, 0);
   const int fm[][2] = {{0x00, 0x21}, {0x01, 0x21}, {0x02, 0x3F}, {0x05, 0xF0}, {0x07, 0x0F},
                        {0x30, 0x00}, {0x11, 0x22}, {0x21, 0x19}, {0x32, 0x40}, {0x22, 0x17}};
   for (auto r : fm)
      vrc7.latched(0x9010, 0x9030, r[0], r[1]);
   // Register 0x21 goes from 0x19 to 0x09, clearing the trigger bit, so the last two frames render
   // the release. The chained calls change vrc7 itself, and the combined seed below takes these
   // frames along.
   put(folder, "vrc7_tone", vrc7.frames(4).step(FUZZ_SOUND_EXPANSION, fuzz_sound_selector(0x9010), 0x21)
                                .write(0x9030, 0x09).frames(2).bytes);

   sound_seed fds(APU_EXSOUND_FDS, mono, 0);
   // Since 7 and 64 share no factor, the 64 wave entries take each value from 0 to 63 once.
   for (int i = 0; i < 64; i++)
      fds.write((uint16_t)(0x4040 + i), (i * 7) & 0x3F);
   fds.write(0x4080, 0x45).write(0x408A, 0x80).write(0x4082, 0x07).write(0x4083, 0x04).write(0x4085, 0x20);
   // All 32 writes go to the same address, with the values 0 to 7 four times over.
   for (int i = 0; i < 32; i++)
      fds.write(0x4088, i & 7);
   fds.write(0x4086, 0x10).write(0x4087, 0x01).write(0x4084, 0x42).write(0x4089, 0x01);
   put(folder, "fds_tone", fds.frames(4).write(0x4084, 0x83).frames(2).write(0x4089, 0x80).frames(1).bytes);

   sound_seed mmc5(APU_EXSOUND_MMC5, mono, 0);
   mmc5.write(0x5015, 0x03).write(0x5000, 0xBF).write(0x5002, 0xFD).write(0x5003, 0x00);
   mmc5.write(0x5004, 0x1A).write(0x5006, 0x40).write(0x5007, 0x18).write(0x5011, 0x40);
   put(folder, "mmc5_tone", mmc5.frames(6).bytes);

   sound_seed fme7(APU_EXSOUND_FME7, mono, 0);
   // Register 8 sets a fixed volume, while 0x1F in register 9 hands that channel to the envelope
   // set by registers 11 to 13.
   const int tones[][2] = {{0, 126}, {1, 0}, {2, 0xFF}, {3, 0x0F}, {6, 0x05}, {7, 0x30},
                           {8, 0x0F}, {9, 0x1F}, {11, 0xFF}, {12, 0xFF}, {13, 0x0E}};
   for (auto r : tones)
      fme7.latched(0xC000, 0xE000, r[0], r[1]);
   put(folder, "fme7_tone", fme7.frames(6).bytes);

   // Every chip in turn under one script, stereo, anti-aliased, the output
   // rate changing between frames.
   sound_seed all(APU_EXSOUND_VRC6, stereo_x4, 0x3D);
   // Skipping three bytes drops each script's own header, so its chip mask is not applied and the
   // VRC6 mask stays through all four scripts. They bring 25 frames and the loop below adds 12;
   // the total of 37 stays under the target's limit of 48.
   all.bytes.insert(all.bytes.end(), vrc7.bytes.begin() + 3, vrc7.bytes.end());
   all.bytes.insert(all.bytes.end(), fds.bytes.begin() + 3, fds.bytes.end());
   all.bytes.insert(all.bytes.end(), mmc5.bytes.begin() + 3, mmc5.bytes.end());
   all.bytes.insert(all.bytes.end(), fme7.bytes.begin() + 3, fme7.bytes.end());
   all.step(FUZZ_SOUND_CONSOLE, 0x15, 0x0F).step(FUZZ_SOUND_CONSOLE, 0x00, 0xBF).step(FUZZ_SOUND_CONSOLE, 0x02, 0x80);
   // The target renders a frame before applying its operands, so the mask set by the first frame
   // step is heard in the second. That one then changes the settings: for chips = 2 the value is
   // 10, meaning 16000 Hz with anti-aliasing 1.
   for (int chips = 1; chips < 0x40; chips <<= 1)
      all.step(FUZZ_SOUND_WAIT, 0x20, 0x00).step(FUZZ_SOUND_FRAME, chips, 1).step(FUZZ_SOUND_FRAME, chips * 5 & 0x7F, 2);
   put(folder, "every_chip", all.bytes);
}

// `count` letters of `width` bytes: U+00E9, U+20AC or U+1F600.
std::string letters(size_t width, size_t count)
{
   static const char *const letter[] = {"", "x", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
   std::string text;
   for (size_t i = 0; i < count; i++)
      text += letter[width];
   return text;
}

void put_text(const fs::path &folder, const std::string &name, const std::string &text)
{
   put(folder, name, fuzz_bytes(text.begin(), text.end()));
}

// Settings and patch-list texts with long lines of letters of two, three
// and four bytes that end around the first three buffer ends of Allegro's
// parser (bytes 255, 511 and 1023 of a line), as the text's first line and
// deep inside it; lines that no spaces in front keep within the buffer (a
// value, a key's name, a comment); a section whose name is too long for
// Allegro to look up; and a patch list with a long title.
void write_text_seeds(const fs::path &folder)
{
   static const char *const widths[] = {"", "", "two", "three", "four"};
   for (size_t width = 2; width <= 4; width++)
      for (size_t end : {256, 512, 1024})
         for (int off = -1; off <= 1; off++) {
            // A line of "k = ", some "x" and the letters, `off` letters from
            // ending on the buffer's last byte.
            const size_t length = end + off * (int)width, count = (length - 4) / width;
            const std::string line = "k = " + letters(1, length - 4 - count * width) + letters(width, count);
            const std::string name = std::string(widths[width]) + "_byte_letters_" + std::to_string(length) + "_bytes";
            put_text(folder, name + "_first_line", line + "\n\n[gui]\nfirst_run = 0\n");
            put_text(folder, name + "_deep", "[sound]\nalsa_device = null\n\n[gui]\nfirst_run = 0\n\n[mine]\nj = 1\n" +
                                                line + "\nl = 2\n");
         }
   // Four-byte letters across bytes 255 and 256, and across 511 and 512 two
   // bytes off that place.
   const std::string unsaved = letters(4, 64) + "yy" + letters(4, 75);
   put_text(folder, "unsaved_value_first_line", "k = " + unsaved + "\n[gui]\nfirst_run = 0\n");
   put_text(folder, "unsaved_value_deep", "[gui]\nfirst_run = 0\n\n[mine]\nk = " + unsaved + "\nk = 2\nl = 3\n");
   put_text(folder, "unsaved_name", "[mine]\nj = 1\n" + unsaved + " = \n" + unsaved + " = 2\n");
   put_text(folder, "unsaved_comment", "# " + unsaved + "\n[gui]\nfirst_run = 0\n");
   put_text(folder, "unsaved_after_a_header", "[gui] " + unsaved + "\nfirst_run = 0\n");
   put_text(folder, "section_name_too_long", "[" + letters(1, 300) + "]\nk = 1\n\n[" + letters(3, 100) + "]\nj = \n");
   put_text(folder, "patch_list_long_title",
            "[header]\nversion = 100\npatch_count = 2\n[patch00]\ntitle = " + letters(3, 400) +
               "\naddress = 75a\nvalue = 9\nenabled = 1\n[patch01]\ntitle = " + unsaved + "\ntitle = Lives\n");
}

} // namespace

int main(int argc, char *argv[])
{
   if (argc != 2) {
      std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
      return 2;
   }
   const fs::path folder = argv[1];
   fuzz_start_machine();
   write_rom_seeds(folder / "rom");
   write_state_seeds(folder / "state");
   write_replay_seeds(folder / "replay");
   write_board_seeds(folder / "state", folder / "replay");
   write_sound_seeds(folder / "sound");
   write_text_seeds(folder / "text");
   fs::remove_all(fuzz_folder());
   return failures ? 1 : 0;
}
