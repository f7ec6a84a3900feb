; UNROM board test: every 16 KB bank at $8000 with the last one fixed at
; $C000, pattern RAM, mirroring from the header (vertical).
PRG_BANKS_8K  = 16
RESET_BANK_8K = 15
CHR_PAGES_1K  = 0

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 8, 0, 2, INES_BATTERY | INES_VERTICAL

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 14, 15, $01
   CHECK_CHR_RAM $02
   CHECK_VERTICAL $03

   lda #0
   sta loop_index
@prg:
   lda loop_index
   sta $8000
   asl
   sta expected
   CHECK_EXPECTED $8000, $04, fail_prg
   inc expected
   CHECK_EXPECTED $A000, $05, fail_prg
   CHECK_BYTE $C000, 14, $06
   inc loop_index
   lda loop_index
   cmp #8
   bne @prg

   ; Any address of $8000-$FFFF takes the write.
   lda #3
   sta $FFF0
   CHECK_PRG 6, 7, 14, 15, $07
   CHECK_VERTICAL $08
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
