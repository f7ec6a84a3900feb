; AOROM board test: every 32 KB bank, one-screen pages A and B told apart,
; pattern RAM.
PRG_BANKS_8K  = 16
RESET_BANK_8K = 3
CHR_PAGES_1K  = 0

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 8, 0, 7, INES_BATTERY

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_RAM $02
   CHECK_ONE_SCREEN $03

   lda #0
   sta loop_index
@prg:
   lda loop_index
   sta $8000
   asl
   asl
   sta expected
   CHECK_EXPECTED $8000, $04, fail_prg
   lda expected
   ora #3
   sta expected
   CHECK_EXPECTED $E000, $05, fail_prg
   inc loop_index
   lda loop_index
   cmp #4
   bne @prg

   ; Bit 4 picks the page all four name tables show.
   lda #$00
   sta $8000
   NAME_TABLE_WRITE $A1
   lda #$10
   sta $8000
   CHECK_ONE_SCREEN $06
   NAME_TABLE_WRITE $B2
   lda #$00
   sta $8000
   CHECK_NAME_TABLE_BYTE $A1, $07
   lda #$12
   sta $8000
   CHECK_NAME_TABLE_BYTE $B2, $08
   CHECK_PRG 8, 9, 10, 11, $09
   lda #$00
   sta $8000
   CHECK_PRG 0, 1, 2, 3, $0A
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
