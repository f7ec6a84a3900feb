; Sunsoft mapper #4 board test: the programme bank, the four 2 KB pattern
; banks, and the name-table control table: character-ROM banks NT0 | $80
; and NT1 | $80 in the four arrangements, read-only, an unchanged control
; ignored, and the internal RAM again in vertical, horizontal and one-screen.
PRG_BANKS_8K = 16
CHR_PAGES_1K = 256
RESULT_BASE  = $6000

.include "fixed_bank.inc"

   INES_HEADER 8, 32, 68, INES_VERTICAL

.macro CONTROL value
   lda #value
   sta $E000
.endmacro

.macro EXPECT_ROM_TABLES p0, p1, p2, p3, code
   EXPECT_PPU $2000, p0, code
   EXPECT_PPU $2400, p1, code
   EXPECT_PPU $2800, p2, code
   EXPECT_PPU $2C00, p3, code
.endmacro

   FIXED_BANK_BEGIN
fixed_test_start:
   jsr report_start
   EXPECT_PRG 0, 1, 14, 15, 2
   lda #5
   sta $F000
   EXPECT_PRG 10, 11, 14, 15, 3
   lda #2
   sta $F123
   EXPECT_PRG 4, 5, 14, 15, 3

   EXPECT_CHR 0, 0, 4
   EXPECT_CHR 7, 7, 4
   lda #7
   sta $8000
   lda #3
   sta $9000
   lda #100
   sta $A000
   lda #127
   sta $BFFF
   EXPECT_CHR 0, 14, 5
   EXPECT_CHR 1, 15, 5
   EXPECT_CHR 2, 6, 5
   EXPECT_CHR 3, 7, 5
   EXPECT_CHR 4, 200, 5
   EXPECT_CHR 5, 201, 5
   EXPECT_CHR 6, 254, 5
   EXPECT_CHR 7, 255, 5

   ; The loader's vertical mirroring until the game chooses.
   EXPECT_NAME_TABLES $11, $22, $11, $22, 6

   lda #5
   sta $C000
   lda #6
   sta $D000
   CONTROL $10
   EXPECT_ROM_TABLES 133, 134, 133, 134, 7
   CONTROL $11
   EXPECT_ROM_TABLES 133, 133, 134, 134, 8
   CONTROL $12
   EXPECT_ROM_TABLES 133, 133, 133, 133, 9
   CONTROL $13
   EXPECT_ROM_TABLES 134, 134, 134, 134, 10
   ; Writes to ROM name tables are lost.
   PPU_STORE $2000, $55
   EXPECT_PPU $2000, 134, 11
   ; The same bits 0, 1 and 4 again: nothing changes.
   CONTROL $F3
   EXPECT_ROM_TABLES 134, 134, 134, 134, 12
   ; A new NT1 applies at once.
   lda #9
   sta $D000
   EXPECT_ROM_TABLES 137, 137, 137, 137, 13

   ; Internal RAM: vertical, horizontal, then one-screen A and B.
   CONTROL $00
   EXPECT_NAME_TABLES $11, $22, $11, $22, 14
   CONTROL $01
   EXPECT_NAME_TABLES $22, $22, $00, $00, 15
   CONTROL $02
   PPU_STORE $2000, $AA
   CONTROL $03
   PPU_STORE $2000, $BB
   EXPECT_PPU $2C00, $BB, 16
   CONTROL $02
   EXPECT_PPU $2400, $AA, 17
   FIXED_PASS
   FIXED_BANK_END
