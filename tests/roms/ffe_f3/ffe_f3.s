; FFE F3xxx board test: every 16 KB bank at $8000 (bits 3-7) with 16 KB
; bank 1 kept at $C000, every 8 KB pattern bank (bits 0-2), mirroring from
; the header (vertical).
PRG_BANKS_8K  = 16
RESET_BANK_8K = 3
CHR_PAGES_1K  = 32

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 8, 4, 8, INES_BATTERY | INES_VERTICAL

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_8K 0, $02
   CHECK_VERTICAL $03

   ; Value i x 8 + (i & 3): 16 KB bank i, pattern bank i & 3.
   lda #0
   sta loop_index
@banks:
   lda loop_index
   asl
   asl
   asl
   sta expected
   lda loop_index
   and #3
   ora expected
   sta $8000
   lda loop_index
   asl
   sta expected
   CHECK_EXPECTED $8000, $04, fail_prg
   inc expected
   CHECK_EXPECTED $A000, $05, fail_prg
   CHECK_BYTE $C000, 2, $06
   CHECK_BYTE $E000, 3, $06
   lda loop_index
   and #3
   asl
   asl
   asl
   sta expected
   CHECK_CHR_8K_EXPECTED $07, $08
   inc loop_index
   lda loop_index
   cmp #8
   bne @banks

   lda #$0B
   sta $8000
   CHECK_PRG 2, 3, 2, 3, $09
   CHECK_CHR_8K 3, $0A
   CHECK_VERTICAL $0B
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
