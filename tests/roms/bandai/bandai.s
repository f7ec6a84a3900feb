; Bandai board test: the 16 KB programme bank (also through $6000-$7FFF,
; where writes no longer reach work RAM), the eight pattern banks, the
; mirroring, and the cycle counter: latch 114 interrupts at the end of the
; line it was started on, latch 1140 ten line ends later, and it fires once.
; The board takes every write to $6000-$7FFF, so the report goes to console
; RAM at $0600 in the $6000 protocol's layout.
PRG_BANKS_8K = 32
CHR_PAGES_1K = 256
RESULT_BASE  = $0600

.include "fixed_bank.inc"

   INES_HEADER 16, 32, 16, 0

.macro MIRROR value, n0, n1, n2, n3, code
   lda #value
   sta $8009
   EXPECT_NAME_TABLES n0, n1, n2, n3, code
.endmacro

   FIXED_BANK_BEGIN
fixed_test_start:
   jsr report_start
   EXPECT_PRG 0, 1, 30, 31, 2
   lda #5
   sta $8008
   EXPECT_PRG 10, 11, 30, 31, 3
   ; $6008 is the same register; work RAM keeps its byte.
   lda $6008
   sta scratch
   lda #7
   sta $6008
   EXPECT_PRG 14, 15, 30, 31, 4
   lda $6008
   cmp scratch
   beq @ram_kept
   ldy #5
   jmp fail
@ram_kept:
   ldx #0
@chr:
   txa
   clc
   adc #100
   sta $8000, x
   inx
   cpx #8
   bne @chr
   lda #200
   sta $7FF3
   EXPECT_CHR 0, 100, 6
   EXPECT_CHR 3, 200, 6
   EXPECT_CHR 7, 107, 6
   ; Registers 13-15 do nothing.
   sta $800D
   sta $800E
   sta $800F
   EXPECT_CHR 7, 107, 7
   EXPECT_PRG 14, 15, 30, 31, 7

   MIRROR 0, $11, $22, $11, $22, 8
   MIRROR 1, $22, $22, $00, $00, 9
   lda #2
   sta $8009
   PPU_STORE $2000, $AA
   lda #3
   sta $8009
   PPU_STORE $2000, $BB
   EXPECT_PPU $2C00, $BB, 10
   lda #2
   sta $8009
   EXPECT_PPU $2400, $AA, 10

   ; Latch 114: within the line (at most 114 cycles, 11-cycle passes).
   lda #114
   ldx #0
   jsr measure
   lda count + 1
   bne @short_bad
   lda count
   cmp #12
   bcc @short_ok
@short_bad:
   ldy #11
   jmp fail
@short_ok:
   ; Latch 1140: the tenth line end, 1026 to 1140 cycles on.
   lda #<1140
   ldx #>1140
   jsr measure
   lda count + 1
   bne @long_bad
   lda count
   cmp #88
   bcc @long_bad
   cmp #108
   bcc @long_ok
@long_bad:
   ldy #12
   jmp fail
@long_ok:
   ; Once only: nothing in the next two frames.
   lda #$80
   sta $2000
   cli
   jsr wait_nmi
   jsr wait_nmi
   sei
   lda #0
   sta $2000
   lda irq_count
   EXPECT_A 0, 13
   FIXED_PASS

; Starts the counter from latch A (low), X (high) and counts 11-cycle passes
; until its interrupt; irq_count is left at 0.
measure:
   sta $800B
   stx $800C
   lda #0
   sta irq_count
   sta count
   sta count + 1
   lda #1
   sta $800A
   cli
@loop:
   inc count
   lda irq_count
   beq @loop
   sei
   lda #0
   sta irq_count
   rts

irq_handler:
   pha
   lda #0
   sta $800A ; releases the line and stops the counter
   inc irq_count
   pla
   rti

   FIXED_BANK_END
