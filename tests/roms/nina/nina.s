; NINA-001 board test: the 32 KB programme bank through $7FFD and through
; $8000-$FFFF, every 4 KB pattern bank in both tables through $7FFE and
; $7FFF, and the work RAM behind $7800-$7FFF no longer taking writes.
PRG_BANKS_8K  = 8
RESET_BANK_8K = 3
CHR_PAGES_1K  = 32

.include "testcart.inc"
.include "loops.inc"

INES_HEADER 4, 4, 34, INES_BATTERY

PRG_LEADING_BANKS
TEST_BEGIN
   CHECK_PRG 0, 1, 2, 3, $01
   CHECK_CHR_4K 0, 0, $02
   CHECK_CHR_4K 1, 1, $02
   CHECK_HORIZONTAL $03

   lda #1
   sta $7FFD
   CHECK_PRG 4, 5, 6, 7, $04
   lda #0
   sta $7FFD
   CHECK_PRG 0, 1, 2, 3, $05
   lda #1
   sta $8000
   CHECK_PRG 4, 5, 6, 7, $06
   lda #0
   sta $FFFF
   CHECK_PRG 0, 1, 2, 3, $07

   lda #0
   sta loop_index
@chr:
   lda loop_index
   sta $7FFE
   eor #7
   sta $7FFF
   lda loop_index
   asl
   asl
   sta expected
   CHECK_CHR_EXPECTED 0, $08
   lda loop_index
   eor #7
   asl
   asl
   sta expected
   CHECK_CHR_EXPECTED 4, $09
   inc loop_index
   lda loop_index
   cmp #8
   bne @chr

   lda #5
   sta $7FFE
   lda #2
   sta $7FFF
   CHECK_CHR_4K 0, 5, $0A
   CHECK_CHR_4K 1, 2, $0A

   ; $7FFC and the rest of $7800-$7FFF: no register, no work RAM write.
   lda $7FFC
   sta expected
   eor #$FF
   sta $7FFC
   CHECK_EXPECTED $7FFC, $0B, fail_value
   lda $7800
   sta expected
   eor #$FF
   sta $7800
   CHECK_EXPECTED $7800, $0C, fail_value
   CHECK_PRG 0, 1, 2, 3, $0D
   CHECK_CHR_4K 0, 5, $0D
   ; Work RAM below $7800 still takes writes.
   lda #$3C
   sta $77FF
   CHECK_BYTE $77FF, $3C, $0E
   REPORT_PASS
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
