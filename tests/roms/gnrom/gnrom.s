; GNROM board test: every 32 KB programme bank (high nibble) and every
; 8 KB pattern bank (low nibble), mirroring from the header (vertical).
PRG_BANKS_8K  = 16
RESET_BANK_8K = 3
CHR_PAGES_1K  = 32

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 8, 4, 66, INES_BATTERY | INES_VERTICAL

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_8K 0, $02
   CHECK_VERTICAL $03

   ; Value i x 16 + (3 - i): programme bank i, pattern bank 3 - i.
   lda #0
   sta loop_index
@banks:
   lda loop_index
   asl
   asl
   asl
   asl
   sta expected
   lda #3
   sec
   sbc loop_index
   ora expected
   sta $8000
   lda loop_index
   asl
   asl
   sta expected
   CHECK_EXPECTED $8000, $04, fail_prg
   lda expected
   ora #3
   sta expected
   CHECK_EXPECTED $E000, $05, fail_prg
   lda #3
   sec
   sbc loop_index
   asl
   asl
   asl
   sta expected
   CHECK_CHR_8K_EXPECTED $06, $07
   inc loop_index
   lda loop_index
   cmp #4
   bne @banks

   lda #$21
   sta $8000
   CHECK_PRG 8, 9, 10, 11, $08
   CHECK_CHR_8K 1, $09
   CHECK_VERTICAL $0A
   lda #$00
   sta $8000
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
