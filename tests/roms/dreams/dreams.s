; Color Dreams board test: every 32 KB programme bank (low nibble) and
; every 8 KB pattern bank (bits 4-6), mirroring from the header
; (horizontal).
PRG_BANKS_8K  = 16
RESET_BANK_8K = 3
CHR_PAGES_1K  = 64

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 8, 8, 11, INES_BATTERY

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_8K 0, $02
   CHECK_HORIZONTAL $03

   ; Value i x 16 + (i & 3): pattern bank i, programme bank i & 3.
   lda #0
   sta loop_index
@banks:
   lda loop_index
   asl
   asl
   asl
   asl
   sta expected
   lda loop_index
   and #3
   ora expected
   sta $8000
   lda loop_index
   and #3
   asl
   asl
   sta expected
   CHECK_EXPECTED $8000, $04, fail_prg
   lda expected
   ora #3
   sta expected
   CHECK_EXPECTED $E000, $05, fail_prg
   lda loop_index
   asl
   asl
   asl
   sta expected
   CHECK_CHR_8K_EXPECTED $06, $07
   inc loop_index
   lda loop_index
   cmp #8
   bne @banks

   lda #$52
   sta $8000
   CHECK_PRG 8, 9, 10, 11, $08
   CHECK_CHR_8K 5, $09
   CHECK_HORIZONTAL $0A
   lda #$00
   sta $8000
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
