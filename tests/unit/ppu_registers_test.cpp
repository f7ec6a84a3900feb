// The PPU's registers, as the processor sees them, driven by short scripts
// of register accesses and frame-loop steps.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "ppu_fixture.h"

namespace {

// Each kind has its case in the switch of the Scripts test. A new kind needs one there too, or its
// steps would pass without doing anything.
enum step_kind {
   WRITE,        // ppu_write(address, value)
   READ,         // ppu_read(address) & mask == value
   START_VBLANK, // the frame loop's line-240 step (skipped frame)
   END_VBLANK,
   END_LINE,
   START_LINE,
   ADDRESS,      // ppu_address == value
   SET_ADDRESS,  // ppu_address = value
   TOGGLE,       // ppu_write_toggle == value
   LINE,         // current_scanline = value
};

// One action or check. A field its kind does not use is 0, and mask matters to READ alone.
struct step {
   step_kind kind;
   int address;
   int value;
   int mask;
};

step write(int address, int value) { return {WRITE, address, value, 0}; }
// With mask 0 and value 0 the comparison cannot fail, so the read is made just for its side
// effect, such as resetting the toggle.
step read(int address, int value, int mask = 0xFF) { return {READ, address, value, mask}; }
step check_address(int value) { return {ADDRESS, 0, value, 0}; }
// Makes a step and touches nothing yet. Inside the fixture's tests the same name means the
// inherited function that writes $2006; the table below stands outside the class and gets this
// one.
step set_address(int value) { return {SET_ADDRESS, 0, value, 0}; }
step toggle(int value) { return {TOGGLE, 0, value, 0}; }
step line(int value) { return {LINE, 0, value, 0}; }
step bare(step_kind kind) { return {kind, 0, 0, 0}; }

// A named run of steps, carried out in order on a freshly reset PPU.
struct script {
   const char *name;
   std::vector<step> steps;
};

const script register_scripts[] = {
   {"status read twice in vblank shows the flag only once",
    {write(0x2000, 0), bare(START_VBLANK), read(0x2002, 0x80, 0x80), read(0x2002, 0x00, 0x80),
     bare(START_VBLANK), read(0x200A, 0x80, 0x80), read(0x3FFA, 0x00, 0x80)}},
   {"status low bits are the last value written",
    {write(0x2003, 0xB7), read(0x2002, 0x17, 0x1F), read(0x2000, 0xB7), read(0x2005, 0xB7)}},
   {"the end of vblank clears the flag",
    {bare(START_VBLANK), bare(END_VBLANK), read(0x2002, 0x00, 0xC0)}},
   {"$2005 then $2006 share the toggle",
    {write(0x2005, 0x7D), toggle(1), write(0x2006, 0x20), toggle(0), check_address(0x0020)}},
   {"$2006 then $2005 share the toggle",
    {write(0x2006, 0x23), write(0x2005, 0x00), toggle(0), write(0x2006, 0x3F), write(0x2006, 0x11),
     check_address(0x3F11)}},
   {"a status read resets the toggle",
    {write(0x2006, 0x3F), read(0x2002, 0, 0), write(0x2006, 0x21), write(0x2006, 0x05),
     check_address(0x2105)}},
   {"$2006 first write clears bit 14 and keeps 6 bits",
    {write(0x2006, 0xFF), write(0x2006, 0x00), check_address(0x3F00)}},
   {"$3F10 mirrors $3F00 both ways",
    {write(0x2006, 0x3F), write(0x2006, 0x10), write(0x2007, 0x2A),
     write(0x2006, 0x3F), write(0x2006, 0x00), read(0x2007, 0x2A),
     write(0x2006, 0x3F), write(0x2006, 0x00), write(0x2007, 0x15),
     write(0x2006, 0x3F), write(0x2006, 0x10), read(0x2007, 0x15)}},
   {"$3F14 and $3F04 read entry 0",
    {write(0x2006, 0x3F), write(0x2006, 0x00), write(0x2007, 0x05),
     write(0x2006, 0x3F), write(0x2006, 0x14), write(0x2007, 0x33),
     write(0x2006, 0x3F), write(0x2006, 0x14), read(0x2007, 0x05),
     write(0x2006, 0x3F), write(0x2006, 0x04), read(0x2007, 0x05)}},
   {"palette is mirrored up to $3FFF",
    {write(0x2006, 0x3F), write(0x2006, 0x01), write(0x2007, 0x21),
     write(0x2006, 0x3F), write(0x2006, 0xE1), read(0x2007, 0x21)}},
   {"name-table reads are buffered",
    {write(0x2006, 0x24), write(0x2006, 0x00), write(0x2007, 0x11), write(0x2007, 0x22),
     write(0x2006, 0x24), write(0x2006, 0x00), read(0x2007, 0x00), read(0x2007, 0x11),
     read(0x2007, 0x22)}},
   {"pattern reads are buffered",
    {write(0x2006, 0x00), write(0x2006, 0x10), write(0x2007, 0xAB),
     write(0x2006, 0x00), write(0x2006, 0x10), read(0x2007, 0x00), read(0x2007, 0xAB)}},
   {"palette reads are immediate and leave the buffer",
    {write(0x2006, 0x24), write(0x2006, 0x00), write(0x2007, 0x11),
     write(0x2006, 0x3F), write(0x2006, 0x01), write(0x2007, 0x19),
     write(0x2006, 0x24), write(0x2006, 0x00), read(0x2007, 0, 0),
     write(0x2006, 0x3F), write(0x2006, 0x01), read(0x2007, 0x19),
     write(0x2006, 0x24), write(0x2006, 0x01), read(0x2007, 0x11)}},
   {"increment 32 walks down a column",
    {write(0x2000, 0x04), write(0x2006, 0x20), write(0x2006, 0x00), write(0x2007, 1),
     check_address(0x2020), write(0x2007, 2), check_address(0x2040)}},
   {"greyscale masks palette reads only from the next drawn line",
    {write(0x2006, 0x3F), write(0x2006, 0x01), write(0x2007, 0x2C), write(0x2001, 0x1F),
     write(0x2006, 0x3F), write(0x2006, 0x01), read(0x2007, 0x2C)}},
   {"$2004 reads do not advance, writes do",
    {write(0x2003, 0x40), write(0x2004, 0x12), write(0x2004, 0x34), write(0x2003, 0x41),
     read(0x2004, 0x34), read(0x2004, 0x34), write(0x2003, 0x40), read(0x2004, 0x12)}},
   {"coarse y wraps at 29 into the other name table",
    {set_address(0x73A0 | 5), bare(END_LINE), check_address(0x0800 | 5)}},
   {"coarse y 31 wraps without switching name tables",
    {set_address(0x7BE0), bare(END_LINE), check_address(0x0800)}},
   {"fine y counts up below 7",
    {set_address(0x23A0), bare(END_LINE), check_address(0x33A0)}},
   {"coarse y counts up from fine y 7",
    {set_address(0x7020), bare(END_LINE), check_address(0x0040)}},
   {"with rendering off the line steps leave the address alone",
    {write(0x2001, 0x00), set_address(0x73A5), write(0x2005, 0x08), bare(END_LINE),
     bare(START_LINE), check_address(0x73A5)}},
   {"the line start copies the horizontal scroll",
    {set_address(0x7BFF), write(0x2000, 0x00), write(0x2005, 0x08), write(0x2005, 0x00),
     bare(START_LINE), check_address(0x7BE1)}},
   {"overflow shows on a line with nine sprites, only while sprites are on",
    {write(0x2003, 0), write(0x2004, 9), write(0x2003, 4), write(0x2004, 9), write(0x2003, 8),
     write(0x2004, 9), write(0x2003, 12), write(0x2004, 9), write(0x2003, 16), write(0x2004, 9),
     write(0x2003, 20), write(0x2004, 9), write(0x2003, 24), write(0x2004, 9), write(0x2003, 28),
     write(0x2004, 9), write(0x2003, 32), write(0x2004, 9), line(10), read(0x2002, 0x20, 0x20),
     line(18), read(0x2002, 0x00, 0x20), line(10), write(0x2001, 0x08), read(0x2002, 0x00, 0x20),
     line(241), write(0x2001, 0x18), read(0x2002, 0x00, 0x20)}},
};

// Text for the failure trace. The kind is printed as its position in step_kind, counted from 0,
// and snprintf cuts the text to the buffer.
std::string describe(const step &s)
{
   char text[64];
   std::snprintf(text, sizeof text, "step kind %d address $%04X value $%02X", s.kind, s.address, s.value);
   return text;
}

} // namespace

// Adds nothing to the fixture but a suite name for the tests below.
class PpuRegisters : public PpuFixture {};

TEST_F(PpuRegisters, Scripts)
{
   for (const script &case_ : register_scripts) {
      SCOPED_TRACE(case_.name);
      // Reset returns the registers and the toggle to a common start, but the palette survives it.
      // A script that checks a colour therefore writes it first.
      ppu_reset();
      // A y of $F0 (240) puts all sprites below the picture, so no script sees sprites set up by
      // another one.
      std::memset(ppu_oam, 0xF0, sizeof ppu_oam);
      // The memset does not pass through $2004, which would notice the change, so the lists must
      // be marked stale by hand.
      ppu_sprite_lists_dirty = 1;
      current_scanline = 0;
      int index = 0;
      for (const step &s : case_.steps) {
         // The trace names the step at fault, since all scripts share the same few expectation
         // lines.
         SCOPED_TRACE("step " + std::to_string(index++) + ": " + describe(s));
         switch (s.kind) {
         case WRITE: ppu_write(s.address, s.value); break;
         case READ: EXPECT_EQ(ppu_read(s.address) & s.mask, s.value); break;
         case START_VBLANK: ppu_start_skipped_vblank(); break;
         case END_VBLANK: ppu_end_vblank(); break;
         case END_LINE: ppu_end_line(); break;
         case START_LINE: ppu_start_line(); break;
         // Compares the 15 bits the address register has.
         case ADDRESS: EXPECT_EQ(ppu_address & 0x7FFF, s.value); break;
         case SET_ADDRESS: ppu_address = s.value; break;
         case TOGGLE: EXPECT_EQ(ppu_write_toggle, s.value); break;
         case LINE: current_scanline = s.value; break;
         }
      }
   }
   current_scanline = 0;
}

TEST_F(PpuRegisters, ResetLeavesMaskAsOpenBus)
{
   // NMI is switched on and the toggle left at 1 (one $2005 write), so that the reset has
   // something to undo.
   ppu_write(0x2000, 0x80);
   ppu_write(0x2005, 0x44);
   ppu_reset();
   // Reset leaves rendering on. The mask is also the value left on the bus, which is why the
   // registers below, which cannot be read, all return $1E.
   EXPECT_EQ(ppu_mask, 0x1E);
   EXPECT_EQ(ppu_nmi_enabled, 0);
   for (int reg : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006})
      EXPECT_EQ(ppu_read(reg), 0x1E) << std::hex << reg;
   EXPECT_EQ(ppu_write_toggle, 0);
}

TEST_F(PpuRegisters, PaletteSurvivesReset)
{
   // $3F05 is palette entry 5.
   poke(0x3F05, 0x27);
   ppu_reset();
   EXPECT_EQ(ppu_palette[5], 0x27);
}

TEST_F(PpuRegisters, SameOamValueKeepsListsClean)
{
   ppu_write(0x2003, 7);
   ppu_write(0x2004, 0x55);
   // Building the lists clears the dirty flag, which gives the next writes a clean start.
   ppu_build_sprite_lists();
   // The first $2004 write moved the OAM address on to 8, so it has to be set back to 7 to reach
   // the same byte.
   ppu_write(0x2003, 7);
   ppu_write(0x2004, 0x55);
   EXPECT_EQ(ppu_sprite_lists_dirty, 0);
   ppu_write(0x2003, 7);
   ppu_write(0x2004, 0x56);
   EXPECT_EQ(ppu_sprite_lists_dirty, 1);

   // The sprite height counts too, but only when it changes.
   ppu_build_sprite_lists();
   // The height is 8 already, so writing the register alone is no reason to rebuild.
   ppu_write(0x2000, 0x00);
   EXPECT_EQ(ppu_sprite_lists_dirty, 0);
   // Bit 5 selects sprites 16 lines high, which changes the lines each sprite covers and so the
   // lists.
   ppu_write(0x2000, 0x20);
   EXPECT_EQ(ppu_sprite_lists_dirty, 1);
   EXPECT_EQ(ppu_sprite_height, 16);
}

TEST_F(PpuRegisters, PatternWritesToRomAreIgnored)
{
   static uint8_t rom_page[1024];
   // The slot is set up by hand like one on ROM: a page to read from, the discard page for writes,
   // and a page number in the ROM range.
   ppu_pattern_read[1] = rom_page;
   ppu_pattern_write[1] = ppu_discard_page;
   ppu_pattern_page[1] = PPU_PATTERN_PAGE_ROM + 3;
   // $0410 is offset $10 in slot 1. The byte must reach neither the ROM page nor the pattern RAM
   // at the same address.
   poke(0x0410, 0x99);
   EXPECT_EQ(rom_page[0x10], 0);
   EXPECT_EQ(ppu_pattern_ram[0x0410], 0);
   // Takes the slot off the test's own page again.
   ppu_set_chr_ram();
}

// The address register has 15 bits: data-port accesses that step past $7FFF
// come back to the bottom, as reads and as writes, with either increment.
TEST_F(PpuRegisters, DataPortAddressWrapsAtFifteenBits)
{
   // control picks the step: bit 2 clear adds 1, set adds 32.
   struct wrap_case { int control; int start; bool write; int expect; };
   // $7FF0 + $20 is $8010, and dropping bit 15 leaves $0010. $3FF0 shows that the register does
   // not wrap at the end of the PPU's memory, though accesses ignore the top bit.
   const wrap_case cases[] = {
      {0x00, 0x7FFF, false, 0x0000},
      {0x00, 0x7FFF, true, 0x0000},
      {0x04, 0x7FF0, false, 0x0010},
      {0x04, 0x7FE0, true, 0x0000},
      {0x04, 0x3FF0, false, 0x4010},  // into fine y bit 2, as the register does
   };
   for (const wrap_case &c : cases) {
      SCOPED_TRACE(c.start);
      ppu_write(0x2000, c.control);
      // Set directly, because the first $2006 write clears bit 14 and could not reach $7FFF.
      ppu_address = c.start;
      if (c.write)
         ppu_write(0x2007, 0x3C);
      else
         ppu_read(0x2007);
      EXPECT_EQ(ppu_address, c.expect);
   }
   ppu_write(0x2000, 0x00);
}

// Sprite DMA reads processor memory through the memory map, with cheat
// deltas, starting at the current OAM address and wrapping.
TEST_F(PpuRegisters, SpriteDmaWrapsAndCosts1542Dots)
{
   // The memory map is global, so its first four pages are kept here and put back at the end.
   uint8_t *saved_pages[4];
   for (int page = 0; page < 4; page++) {
      saved_pages[page] = cpu_read_pages[page];
      cpu_read_pages[page] = cpu_memory;
   }
   // The XOR gives 256 different values, so a copy shifted by even one byte would be noticed.
   for (int i = 0; i < 256; i++)
      cpu_memory[0x0300 + i] = (uint8_t)(i ^ 0x5A);
   // The cheat delta is added on reading: source byte $20 is $20 ^ $5A = $7A and should arrive as
   // $7D.
   cpu_patch_delta[0x0300 + 0x20] = 3;

   ppu_write(0x2003, 0x10);
   // Besides the control bits this puts 0 on the open bus, so the check below can tell whether the
   // $03 written to $4014 was left there.
   ppu_write(0x2000, 0x00);
   int32_t before = cpu_state.cycle_counter;
   ppu_write(0x4014, 0x03);
   // 514 processor cycles of 3 dots each.
   EXPECT_EQ((int32_t)(cpu_state.cycle_counter - before), 1542);
   // After 256 steps the OAM address is back where it began. Starting at $10, source byte $F0 is
   // the first to wrap round to entry 0.
   EXPECT_EQ(ppu_oam_address, 0x10);
   for (int i = 0; i < 256; i++) {
      uint8_t expected = (uint8_t)((i ^ 0x5A) + (i == 0x20 ? 3 : 0));
      ASSERT_EQ(ppu_oam[(0x10 + i) & 0xFF], expected) << i;
   }
   EXPECT_EQ(ppu_open_bus, 0x00) << "DMA leaves the open bus alone";
   EXPECT_EQ(ppu_read(0x4014), 0);

   // The same bytes again change nothing.
   ppu_build_sprite_lists();
   // The OAM address is $10 again and the delta is still in place, so each byte meets its equal
   // and the lists stay clean.
   ppu_write(0x4014, 0x03);
   EXPECT_EQ(ppu_sprite_lists_dirty, 0);

   // The delta is global too and would alter reads of $0320 in later tests.
   cpu_patch_delta[0x0320] = 0;
   for (int page = 0; page < 4; page++)
      cpu_read_pages[page] = saved_pages[page];
}

// The sprite-0 hit found while drawing a line shows in $2002 once the
// processor has run past the pixel, and is certain from the next line on.
TEST_F(PpuRegisters, SpriteZeroHitTiming)
{
   ppu_sprite_0_pending = 21; // pixel 20: shows after more than 6 cycles
   // The status read measures how far the line has got from this mark, in dots.
   cpu_line_mark = cpu_state.cycle_counter;
   EXPECT_EQ(ppu_read(0x2002) & 0x40, 0);
   // 18 dots have not passed pixel 20 yet; the 3 added next make 21, which have.
   cpu_state.cycle_counter += 3 * 6;
   EXPECT_EQ(ppu_read(0x2002) & 0x40, 0);
   cpu_state.cycle_counter += 3;
   EXPECT_EQ(ppu_read(0x2002) & 0x40, 0x40);

   // Clears the flag, so that the next case starts without a hit.
   ppu_end_vblank();
   // No time passes here and pixel 199 is not reached by the clock. The start of the next line
   // must turn the pending hit into the flag all the same, and empty the pending value.
   ppu_sprite_0_pending = 200;
   ppu_start_line();
   EXPECT_EQ(ppu_sprite_0_hit, 0x40);
   EXPECT_EQ(ppu_sprite_0_pending, 0);
   ppu_end_vblank();
   EXPECT_EQ(ppu_read(0x2002) & 0x40, 0);

   // Rendering off: a pending hit still becomes the flag at the line start.
   ppu_write(0x2001, 0);
   ppu_sprite_0_pending = 5;
   ppu_start_line();
   EXPECT_EQ(ppu_sprite_0_hit, 0x40);
}

// The NMI goes out on line 241 only when it was enabled before.
TEST_F(PpuRegisters, NmiOnlyWhenEnabledAtLine241)
{
   for (int enable_before : {0, 1}) {
      SCOPED_TRACE(enable_before ? "enabled before line 241" : "enabled after line 241");
      // Each round starts with NMI disabled, whatever the round before wrote.
      ppu_reset();
      cpu_state.halted = 0;
      // With the stack pointer at the top, the number of bytes pushed can be read from it. No
      // interrupt lines are up, so an IRQ cannot push anything either.
      cpu_state.s = 0xFF;
      cpu_state.irq_lines = 0;
      ppu_write(0x2000, enable_before ? 0x80 : 0x00);
      ppu_start_skipped_vblank();
      ppu_raise_nmi();
      // The vblank flag is set by now, and enabling NMI must not send one late. In the other round
      // it was on already and a second NMI would leave the pointer at $F9; three bytes from $FF
      // make $FC.
      ppu_write(0x2000, 0x80);
      // NMI entry pushes PC and P.
      EXPECT_EQ(cpu_state.s, enable_before ? 0xFC : 0xFF);
   }
}

namespace {

// The process id keeps test programs running at the same time apart, and the tag keeps the tests
// of one run apart.
std::string temp_state_path(const char *tag)
{
   return std::string("/tmp/qelvane_ppu_") + tag + "_" + std::to_string(getpid()) + ".bin";
}

} // namespace

TEST_F(PpuRegisters, StateRoundTrip)
{
   poke(0x3F01, 0x21);
   // A PPU address, not the register: it falls in name-table page 0. With vertical mirroring $2C05
   // in the next line falls in page 1, so both pages hold something to lose.
   poke(0x2005, 0x77);
   poke(0x2C05, 0x66);
   poke(0x0123, 0x5C);
   ppu_write(0x2003, 0x22);
   ppu_write(0x2004, 0x99);
   // $A9 sets bit 7 (NMI), bit 5 (tall sprites) and bit 3 (sprite patterns at $1000), and leaves
   // the increment at 1 and the background at $0000. The values derived from it are checked after
   // loading.
   ppu_write(0x2000, 0xA9);
   ppu_write(0x2001, 0x1F);
   // Resets the toggle, so the next two writes are taken as x and then y.
   ppu_read(0x2002);
   ppu_write(0x2005, 0x6B);
   ppu_write(0x2005, 0x3A);
   // These fields are set directly to values that stand out from what a reset leaves.
   ppu_address = 0x2ABC;
   ppu_read_buffer = 0x42;
   ppu_vblank = 1;
   ppu_sprite_0_hit = 0x40;
   ppu_sprite_0_pending = 77;
   // This also replaces the fine x of the earlier write: $6B gave 3, $01 gives 1. The values to
   // compare are therefore taken after it.
   ppu_write(0x2005, 0x01); // toggle 1

   const int control = ppu_control, mask = ppu_mask, temp = ppu_temp_address, fine = ppu_fine_x;
   uint8_t palette[32], oam[256], names[4096], pattern[8192];
   std::memcpy(palette, ppu_palette, 32);
   std::memcpy(oam, ppu_oam, 256);
   std::memcpy(names, ppu_name_table_ram, 4096);
   std::memcpy(pattern, ppu_pattern_ram, 8192);
   const int oam_address = ppu_oam_address;
   const int address = ppu_address;
   const int temp_after = ppu_temp_address;

   std::string path = temp_state_path("round");
   PACKFILE *file = pack_fopen(path.c_str(), F_WRITE);
   ASSERT_NE(file, nullptr);
   EXPECT_TRUE(ppu_save_state(file, 0x100));
   pack_fclose(file);

   // Everything is disturbed before loading, so that a field the loader misses shows up. The
   // palette is cleared separately because the reset keeps it.
   ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
   ppu_reset();
   std::memset(ppu_palette, 0, 32);

   file = pack_fopen(path.c_str(), F_READ);
   ASSERT_NE(file, nullptr);
   EXPECT_TRUE(ppu_load_state(file, 0x100));
   pack_fclose(file);
   std::remove(path.c_str());

   EXPECT_EQ(ppu_control, control);
   EXPECT_EQ(ppu_mask, mask);
   // The bus is not restored to the $01 written last; loading leaves the mask on it, as a reset
   // does.
   EXPECT_EQ(ppu_open_bus, mask);
   EXPECT_EQ(ppu_nmi_enabled, 0x80);
   EXPECT_EQ(ppu_address_increment, 1);
   EXPECT_EQ(ppu_background_base, 0x0000);
   EXPECT_EQ(ppu_sprite_base, 0x1000);
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_VERTICAL);
   EXPECT_EQ(ppu_oam_address, oam_address);
   EXPECT_EQ(ppu_address, address);
   EXPECT_EQ(ppu_read_buffer, 0x42);
   EXPECT_EQ(ppu_write_toggle, 1);
   EXPECT_EQ(ppu_temp_address, temp_after);
   (void)temp;
   EXPECT_EQ(ppu_fine_x, fine);
   EXPECT_EQ(ppu_vblank, 1);
   EXPECT_EQ(ppu_sprite_0_hit, 0x40);
   EXPECT_EQ(ppu_sprite_0_pending, 77);
   // The sprite lists are derived from OAM, so they must be marked for rebuilding once it has been
   // replaced.
   EXPECT_EQ(ppu_sprite_lists_dirty, 1);
   EXPECT_EQ(0, std::memcmp(palette, ppu_palette, 32));
   EXPECT_EQ(0, std::memcmp(oam, ppu_oam, 256));
   // The number of name-table pages to compare comes from the mapper, and pattern memory is
   // compared only where it is RAM.
   int pages = mmc_get_name_table_count();
   EXPECT_EQ(0, std::memcmp(names, ppu_name_table_ram, (size_t)pages * 1024));
   if (mmc_uses_chr_ram()) {
      EXPECT_EQ(0, std::memcmp(pattern, ppu_pattern_ram, 8192));
      // Pattern RAM is decoded again: tile $12 row 3 has plane 0 = $5C.
      EXPECT_EQ(ppu_pattern_ram_opacity[0x12 * 8 + 3], 0x5C);
   }
}

// A hostile state: eight name-table pages (only four exist) and fields far
// beyond their widths. The pages past the fourth are skipped, so the fields
// after them still line up; the rest is cut to its width.
TEST_F(PpuRegisters, HostileStateIsContained)
{
   std::string path = temp_state_path("hostile");
   PACKFILE *file = pack_fopen(path.c_str(), F_WRITE);
   ASSERT_NE(file, nullptr);
   // The chunk carries its own length, which is written when it is closed. FALSE stores it without
   // packing.
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   pack_putc(0x00, chunk);      // control
   pack_putc(0x1E, chunk);      // mask
   pack_putc(PPU_MIRRORING_FOUR_SCREEN, chunk);
   pack_putc(0x00, chunk);      // OAM address
   pack_iputw(0xFFFF, chunk);   // address
   pack_putc(0x00, chunk);      // read buffer
   pack_putc(0xFF, chunk);      // toggle
   pack_iputw(0xFFFF, chunk);   // temporary address
   pack_putc(0xFF, chunk);      // fine x
   pack_putc(0xFF, chunk);      // vblank
   pack_putc(0xFF, chunk);      // sprite-0 hit
   pack_iputl(0, chunk);        // pending
   pack_putc(8, chunk);         // name-table pages
   pack_putc(1, chunk);         // pattern RAM follows
   for (int i = 0; i < 32; i++)
      pack_putc(i, chunk);
   for (int i = 0; i < 256; i++)
      pack_putc(0xF0, chunk);
   // The four pages that exist hold $11 and the surplus ones $EE, so a surplus page in the wrong
   // place would be recognised, as would pattern RAM read from the wrong offset.
   for (int i = 0; i < 8 * 1024; i++)
      pack_putc(i < 4096 ? 0x11 : 0xEE, chunk);
   for (int i = 0; i < 8192; i++)
      pack_putc(0x77, chunk);
   pack_fclose_chunk(chunk);
   // A marker right behind the chunk, standing for whatever follows the PPU in a full state file.
   pack_fputs("NEXT", file);
   pack_fclose(file);

   file = pack_fopen(path.c_str(), F_READ);
   ASSERT_NE(file, nullptr);
   EXPECT_TRUE(ppu_load_state(file, 0x100));
   char next[5] = {0};
   pack_fread(next, 4, file);
   pack_fclose(file);
   std::remove(path.c_str());

   EXPECT_STREQ(next, "NEXT") << "the chunk was not read to its end";
   EXPECT_EQ(ppu_name_table_ram[0], 0x11);
   // The last byte of the fourth page, the end of name-table memory.
   EXPECT_EQ(ppu_name_table_ram[4095], 0x11);
   EXPECT_EQ(ppu_pattern_ram[0], 0x77);
   EXPECT_EQ(ppu_pattern_ram[8191], 0x77);
   // Three bits are kept of $FF. In the same way the addresses keep 15 bits, the toggle and vblank
   // become 1, and the hit keeps just its own bit, $40.
   EXPECT_EQ(ppu_fine_x, 7);
   EXPECT_EQ(ppu_address, 0x7FFF);
   EXPECT_EQ(ppu_temp_address, 0x7FFF);
   EXPECT_EQ(ppu_write_toggle, 1);
   EXPECT_EQ(ppu_vblank, 1);
   EXPECT_EQ(ppu_sprite_0_hit, 0x40);

   // Drawing a line after such a load (every tile opaque) stays inside the
   // row: nothing lands in the margin rows above the picture.
   ppu_set_chr_ram();
   ppu_render_line(0);
   for (int x = 0; x < 272; x++)
      ASSERT_EQ(base->line[15][x], 0) << x;
   EXPECT_NE(base->line[16][8], 0);
}

namespace {

// Writes a PPU chunk of neutral fields with the given sprite-0 pending value
// and no name-table or pattern pages.
void write_state_with_pending(const std::string &path, uint32_t pending)
{
   PACKFILE *file = pack_fopen(path.c_str(), F_WRITE);
   // A failure here returns from this function alone; the caller goes on and opens the file
   // itself.
   ASSERT_NE(file, nullptr);
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   // Thirteen bytes, because the two address fields take two each. Index 1 is the mask, which gets
   // its reset value.
   for (int i = 0; i < 13; i++) // control to sprite-0 hit
      pack_putc(i == 1 ? 0x1E : 0, chunk);
   // Going through int32_t keeps the bit pattern for values above $7FFFFFFF, of which four bytes
   // are stored, lowest first.
   pack_iputl((long)(int32_t)pending, chunk);
   pack_putc(0, chunk); // name-table pages
   pack_putc(0, chunk); // no pattern RAM
   // The palette and OAM, which follow the page counts directly when no pages are stored.
   for (int i = 0; i < 32 + 256; i++)
      pack_putc(0, chunk);
   pack_fclose_chunk(chunk);
   pack_fclose(file);
}

} // namespace

// The pending sprite-0 hit is a screen x + 1 (1 to 256) or 0. A value from a
// damaged file outside that range is dropped rather than fed to the status
// read's timing arithmetic, where the lowest int would overflow.
TEST_F(PpuRegisters, StatePendingHitOutsideTheLineIsDropped)
{
   struct pending_case { uint32_t stored; int loaded; };
   // 256 stands for the last pixel, x 255, and is the highest value kept. $80000000 is the lowest
   // int and $FFFFFFFF is -1.
   const pending_case cases[] = {
      {0, 0}, {1, 1}, {256, 256}, {257, 0}, {0x7FFFFFFF, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 0},
   };
   std::string path = temp_state_path("pending");
   for (const pending_case &c : cases) {
      SCOPED_TRACE(c.stored);
      write_state_with_pending(path, c.stored);
      PACKFILE *file = pack_fopen(path.c_str(), F_READ);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(ppu_load_state(file, 0x100));
      pack_fclose(file);
      EXPECT_EQ(ppu_sprite_0_pending, c.loaded);
      // Makes the time since the line's start zero, so the status read works with the loaded value
      // alone. Its result does not matter; the read is there to run the arithmetic.
      cpu_line_mark = cpu_state.cycle_counter;
      ppu_read(0x2002);
   }
   std::remove(path.c_str());
   // Leaves no pending hit for later tests.
   ppu_sprite_0_pending = 0;
}

// A chunk that ends early is reported, not taken as a whole state.
TEST_F(PpuRegisters, TruncatedStateIsReported)
{
   std::string path = temp_state_path("short");
   PACKFILE *file = pack_fopen(path.c_str(), F_WRITE);
   ASSERT_NE(file, nullptr);
   PACKFILE *chunk = pack_fopen_chunk(file, FALSE);
   // The fields up to the pattern RAM flag take 19 bytes and announce no pages, so the chunk ends
   // after 21 of the 32 palette bytes.
   for (int i = 0; i < 40; i++)
      pack_putc(0, chunk);
   pack_fclose_chunk(chunk);
   pack_fclose(file);

   file = pack_fopen(path.c_str(), F_READ);
   ASSERT_NE(file, nullptr);
   // The file itself is well formed and the chunk closes properly, so the loader has to notice the
   // shortage from its own reads.
   EXPECT_FALSE(ppu_load_state(file, 0x100));
   pack_fclose(file);
   std::remove(path.c_str());
}
