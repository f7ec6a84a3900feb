; MMC3 board test: every 8 KB programme bank through R6 and R7 in both
; layouts, every 1 KB pattern page, the 2 KB banks and the inversion,
; mirroring, and the line counter: a latch of 20 with rendering on gives
; eleven interrupts in one frame, none while disabled, and each is released
; by $E000.
PRG_BANKS_8K  = 16
RESET_BANK_8K = 15
CHR_PAGES_1K  = 128

.include "testcart.inc"

INES_HEADER 8, 16, 4, INES_BATTERY

bank       = $D0
irq_count  = $D1

.macro SET_BANK index, value
   lda #index
   sta $8000
   lda #value
   sta $8001
.endmacro

PRG_LEADING_BANKS
TEST_BEGIN
   ; Power-on: R6 = 0 at $8000, R7 = 1, the last two banks fixed; the
   ; pattern registers 0, 2, 4, 5, 6, 7.
   CHECK_PRG 0, 1, 14, 15, $01
   CHECK_CHR_8K 0, $02

   ; Every bank through R6 at $8000 and through R7 at $A000.
   lda #0
   sta bank
@prg:
   lda #6
   sta $8000
   lda bank
   sta $8001
   lda #7
   sta $8000
   lda #15
   sec
   sbc bank
   sta $8001
   lda $8000
   cmp bank
   beq :+
   ldy #$03
   jmp fail_prg
:  lda #15
   sec
   sbc bank
   cmp $A000
   beq :+
   ldy #$04
   jmp fail_prg
:  inc bank
   lda bank
   cmp #16
   bne @prg

   ; Bit 6: R6 moves to $C000, the second-last bank to $8000.
   SET_BANK 6, 3
   SET_BANK 7, 5
   CHECK_PRG 3, 5, 14, 15, $05
   lda #$40
   sta $8000
   CHECK_PRG 14, 5, 3, 15, $06
   SET_BANK $46, 9
   CHECK_PRG 14, 5, 9, 15, $07
   lda #$00
   sta $8000
   CHECK_PRG 9, 5, 14, 15, $08

   ; Every 1 KB page through R2 (slot 4).
   lda #0
   sta bank
@chr:
   lda #2
   sta $8000
   lda bank
   sta $8001
   lda #$10
   ldx #$00
   jsr ppu_read_byte
   cmp bank
   beq :+
   ldy #$09
   jmp fail_chr
:  inc bank
   bpl @chr

   ; 2 KB banks ignore their low bit; bit 7 swaps the two halves.
   SET_BANK 0, 9
   SET_BANK 1, 20
   SET_BANK 2, 40
   SET_BANK 3, 41
   SET_BANK 4, 42
   SET_BANK 5, 43
   CHECK_CHR 0, 8, $0A
   CHECK_CHR 1, 9, $0A
   CHECK_CHR 2, 20, $0A
   CHECK_CHR 3, 21, $0A
   CHECK_CHR_4K 1, 10, $0B
   lda #$80
   sta $8000
   CHECK_CHR_4K 0, 10, $0C
   CHECK_CHR 4, 8, $0D
   CHECK_CHR 5, 9, $0D
   CHECK_CHR 6, 20, $0D
   CHECK_CHR 7, 21, $0D
   SET_BANK $82, 100
   CHECK_CHR 0, 100, $0E
   lda #$00
   sta $8000
   CHECK_CHR 4, 100, $0F

   ; Mirroring.
   lda #0
   sta $A000
   CHECK_VERTICAL $10
   lda #1
   sta $A000
   CHECK_HORIZONTAL $11

   ; The line counter. Palette and name tables do not matter: the
   ; counter runs while the background is shown.
   lda #0
   sta irq_count
   jsr wait_vblank
   lda #20
   sta $C000
   sta $C001
   sta $E001
   lda #$08
   sta $2001
   cli
   jsr wait_vblank
   sei
   lda #0
   sta $2001
   lda irq_count
   cmp #11
   beq :+
   ldy #$12
   jmp fail_value
:
   ; Disabled: the counter still runs but raises nothing.
   lda #0
   sta irq_count
   jsr wait_vblank
   sta $E000
   sta $C001
   lda #$08
   sta $2001
   cli
   jsr wait_vblank
   sei
   lda #0
   sta $2001
   lda irq_count
   beq :+
   ldy #$13
   jmp fail_value
:
   ; Rendering off: no clock, no interrupt.
   sta $C001
   sta $E001
   cli
   jsr wait_vblank
   jsr wait_vblank
   sei
   sta $E000
   lda irq_count
   beq :+
   ldy #$14
   jmp fail_value
:
   REPORT_PASS

; Waits for the start of the next vertical blank.
wait_vblank:
   bit $2002
@wait:
   bit $2002
   bpl @wait
   rts

; Releases the line at once and enables the next interrupt; a line left
; pending would bring the processor straight back here.
irq_handler:
   pha
   sta $E000
   inc irq_count
   lda irq_count
   cmp #200
   bcs :+ ; runaway interrupts: leave the counter disabled
   sta $E001
:  pla
   rti
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
