#include "support.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/rom.h"
#include "mmc/mmc.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"

void fuzz_start_allegro(void)
{
   static bool started = false;
   if (!started) {
      install_allegro(SYSTEM_NONE, &errno, atexit);
      started = true;
   }
}

const std::string &fuzz_folder(void)
{
   static std::string folder;
   if (folder.empty()) {
      char name[] = "/tmp/qelvane_fuzz_XXXXXX";
      if (!mkdtemp(name))
         std::abort();
      folder = name;
      std::atexit([] { std::filesystem::remove_all(fuzz_folder()); });
   }
   return folder;
}

std::string fuzz_write_file(const std::string &name, const uint8_t *data, size_t size)
{
   std::string path = fuzz_folder() + "/" + name;
   FILE *file = std::fopen(path.c_str(), "wb");
   if (!file)
      std::abort();
   if (size)
      std::fwrite(data, 1, size, file);
   std::fclose(file);
   return path;
}

fuzz_bytes fuzz_read_file(const std::string &path)
{
   fuzz_bytes bytes;
   FILE *file = std::fopen(path.c_str(), "rb");
   if (!file)
      return bytes;
   uint8_t buffer[4096];
   size_t got;
   while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.insert(bytes.end(), buffer, buffer + got);
   std::fclose(file);
   return bytes;
}

// ---------------------------------------------------------------- cartridge

// The programme, assembled by hand; it sits at $C000 (and its mirror at
// $8000) with the NMI handler at $C070.
static const uint8_t fuzz_program[] = {
   0x78,             // C000 sei
   0xD8,             //      cld
   0xA2, 0xFF,       //      ldx #$FF
   0x9A,             //      txs
   0xA9, 0x00,       //      lda #0
   0x8D, 0x01, 0x20, //      sta $2001
   0x2C, 0x02, 0x20, // C00A bit $2002        wait for the first vertical blank
   0x10, 0xFB,       //      bpl C00A
   0xA9, 0x3F,       //      lda #$3F         palette from $3F00
   0x8D, 0x06, 0x20, //      sta $2006
   0xA9, 0x00,       //      lda #0
   0x8D, 0x06, 0x20, //      sta $2006
   0xA2, 0x00,       //      ldx #0
   0x8A,             // C01B txa
   0x8D, 0x07, 0x20, //      sta $2007
   0xE8,             //      inx
   0xE0, 0x20,       //      cpx #$20
   0xD0, 0xF7,       //      bne C01B
   0xA9, 0x20,       //      lda #$20         name table from $2000
   0x8D, 0x06, 0x20, //      sta $2006
   0xA9, 0x00,       //      lda #0
   0x8D, 0x06, 0x20, //      sta $2006
   0xA2, 0x00,       //      ldx #0
   0x8A,             // C030 txa
   0x8D, 0x07, 0x20, //      sta $2007
   0xE8,             //      inx
   0xD0, 0xF9,       //      bne C030
   0xA2, 0x00,       //      ldx #0           sprite page $0200
   0x8A,             // C039 txa
   0x9D, 0x00, 0x02, //      sta $0200,x
   0xE8,             //      inx
   0xD0, 0xF9,       //      bne C039
   0xA9, 0x0F,       //      lda #$0F         channels on, a pulse tone
   0x8D, 0x15, 0x40, //      sta $4015
   0xA9, 0xBF,       //      lda #$BF
   0x8D, 0x00, 0x40, //      sta $4000
   0xA9, 0xFD,       //      lda #$FD
   0x8D, 0x02, 0x40, //      sta $4002
   0xA9, 0x00,       //      lda #0
   0x8D, 0x03, 0x40, //      sta $4003
   0xA9, 0x00,       //      lda #0           scroll 0, NMI and picture on
   0x8D, 0x05, 0x20, //      sta $2005
   0x8D, 0x05, 0x20, //      sta $2005
   0xA9, 0x80,       //      lda #$80
   0x8D, 0x00, 0x20, //      sta $2000
   0xA9, 0x1E,       //      lda #$1E
   0x8D, 0x01, 0x20, //      sta $2001
   0xE6, 0x10,       // C066 inc $10          count into work RAM
   0xA5, 0x10,       //      lda $10
   0x8D, 0x00, 0x60, //      sta $6000
   0x4C, 0x66, 0xC0, //      jmp C066
   0x48,             // C070 pha              NMI
   0xA9, 0x02,       //      lda #2
   0x8D, 0x14, 0x40, //      sta $4014        sprite DMA from $0200
   0xA9, 0x01,       //      lda #1
   0x8D, 0x16, 0x40, //      sta $4016        strobe the joypads
   0xA9, 0x00,       //      lda #0
   0x8D, 0x16, 0x40, //      sta $4016
   0xAD, 0x16, 0x40, //      lda $4016
   0xE6, 0x11,       //      inc $11
   0xA5, 0x11,       //      lda $11
   0x8D, 0x02, 0x40, //      sta $4002        pitch
   0x8D, 0x05, 0x20, //      sta $2005        horizontal scroll
   0xA9, 0x00,       //      lda #0
   0x8D, 0x05, 0x20, //      sta $2005
   0x68,             //      pla
   0x40,             // C093 rti
};

fuzz_bytes fuzz_cartridge_image(int board_number)
{
   static_assert(sizeof fuzz_program == 0x94, "the NMI handler moved");
   fuzz_bytes image = {'N', 'E', 'S', 0x1A, 2, 1, (uint8_t)(0x01 | (board_number & 0x0F) << 4),
                       (uint8_t)(board_number & 0xF0), 0, 0, 0, 0, 0, 0, 0, 0};
   fuzz_bytes prg(16384, 0xEA);
   std::memcpy(prg.data(), fuzz_program, sizeof fuzz_program);
   const uint8_t vectors[6] = {0x70, 0xC0, 0x00, 0xC0, 0x93, 0xC0};
   std::memcpy(prg.data() + 0x3FFA, vectors, sizeof vectors);
   for (int bank = 0; bank < 2; bank++)
      image.insert(image.end(), prg.begin(), prg.end());
   for (int i = 0; i < 8192; i++)
      image.push_back((uint8_t)(i * 13 + (i >> 4)));
   return image;
}

int fuzz_board_count(void)
{
   return mmc_mapper_count;
}

int fuzz_board_number(int index)
{
   return mmc_mapper_list[index]->number;
}

// ---------------------------------------------------------------- machine

bool fuzz_start_machine(int board_index)
{
   static int running = -1;
   static bool refused[256];
   board_index = board_index < 0 || board_index >= mmc_mapper_count ? 0 : board_index;
   if (board_index == running)
      return true;
   if (refused[board_index])
      return false;

   static bool started = false;
   if (!started) {
      started = true;
      // The boards' start-up lines and the processor's reports go to the
      // console; the fuzzer's own lines are on standard error.
      if (!std::freopen("/dev/null", "w", stdout))
         std::abort();
      fuzz_start_allegro();
      set_config_string("gui", "save_path", fuzz_folder().c_str());
      set_config_int("audio", "enable_output", 0);
      set_config_string("sound", "alsa_device", "null");
      audio_enable_output = 0;
      if (audio_init() != 0 || papu_init() != 0)
         std::abort();
      papu_reset();

      // The PPU draws into the 256 x 240 window of a 272 x 272 base, as the
      // video output sets it up.
      BITMAP *base = create_bitmap_ex(8, 272, 272);
      if (!base)
         std::abort();
      clear_bitmap(base);
      video_base_buffer = base;
      video_buffer = create_sub_bitmap(base, 8, 16, 256, 240);
      // Without a display there is no screen; the end of each frame presents
      // to this one (with no video output set up, it draws nothing there).
      if (!screen)
         screen = create_bitmap_ex(8, 256, 240);
      if (!video_buffer || !screen)
         std::abort();
   }

   if (rom_is_loaded)
      rom_free(&global_rom);
   rom_is_loaded = 0;
   running = -1;
   const fuzz_bytes image = fuzz_cartridge_image(fuzz_board_number(board_index));
   const std::string path = fuzz_write_file("fuzz.nes", image.data(), image.size());
   if (rom_load(path.c_str(), &global_rom) != 0)
      std::abort();
   rom_is_loaded = 1;
   if (machine_init() != 0) {
      refused[board_index] = true;
      return false;
   }
   running = board_index;
   // Loaded states send the processor anywhere; its console lines would
   // drown the fuzzer's.
   cpu_state.report_unrecognized = 0;
   fuzz_run_frames(2);
   return true;
}

void fuzz_run_frames(int frames)
{
   machine_render_frame = 1;
   for (int i = 0; i < frames; i++)
      machine_emulate_frame();
}

void fuzz_pass_dots(uint32_t dots)
{
   cpu_state.cycle_counter = (int32_t)((uint32_t)cpu_state.cycle_counter + dots);
}

// ---------------------------------------------------------------- sound

// The registers of the six expansion chips, apart from the FDS type's wave.
static const uint16_t fuzz_sound_registers[] = {
   0x9000, 0x9001, 0x9002, 0xA000, 0xA001, 0xA002, 0xB000, 0xB001, 0xB002,    // VRC6
   0x9010, 0x9030,                                                             // VRC7
   0x4080, 0x4081, 0x4082, 0x4083, 0x4084, 0x4085, 0x4086, 0x4087, 0x4088,    // FDS
   0x4089, 0x408A,                                                             //
   0x5000, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007, 0x5010,    // MMC5
   0x5011, 0x5015,                                                             //
   0xF800, 0x4800,                                                             // N106
   0xC000, 0xE000,                                                             // FME7
};
enum { FUZZ_SOUND_REGISTERS = sizeof fuzz_sound_registers / sizeof fuzz_sound_registers[0] };

uint16_t fuzz_sound_address(uint8_t a)
{
   if (a >= 0xC0)
      return (uint16_t)(0x4040 + (a & 0x3F));
   return fuzz_sound_registers[a % FUZZ_SOUND_REGISTERS];
}

uint8_t fuzz_sound_selector(uint16_t address)
{
   if (address >= 0x4040 && address <= 0x407F)
      return (uint8_t)(0xC0 + (address - 0x4040));
   for (int i = 0; i < FUZZ_SOUND_REGISTERS; i++)
      if (fuzz_sound_registers[i] == address)
         return (uint8_t)i;
   return 0;
}
