; CNROM board test: 32 KB of programme ROM fixed, every 8 KB pattern bank,
; mirroring from the header (horizontal).
PRG_BANKS_8K  = 4
RESET_BANK_8K = 3
CHR_PAGES_1K  = 32

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 2, 4, 3, INES_BATTERY

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_8K 0, $02
   CHECK_HORIZONTAL $03

   lda #0
   sta loop_index
@chr:
   lda loop_index
   sta $8000
   asl
   asl
   asl
   sta expected
   CHECK_CHR_8K_EXPECTED $04, $05
   CHECK_PRG 0, 1, 2, 3, $06
   inc loop_index
   lda loop_index
   cmp #4
   bne @chr

   lda #2
   sta $C123
   CHECK_CHR_8K 2, $07
   CHECK_HORIZONTAL $08
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
