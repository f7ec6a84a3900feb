; MMC5 board test: the four programme modes, work RAM in the windows and its
; write protection, both pattern sets in 8 KB and 1 KB modes and which one
; the data port reads, the multiplier, ExRAM from the processor and as a
; name table, the fill table, name-table mapping, the line counter's target
; line (measured by polling) and its interrupt.
PRG_BANKS_8K = 32
CHR_PAGES_1K = 256
RESULT_BASE  = $6000

.include "fixed_bank.inc"

   INES_HEADER 16, 32, 5, 0

   FIXED_BANK_BEGIN
fixed_test_start:
   ; Work RAM bank 0 at $6000, writable, for the report.
   lda #2
   sta $5102
   lda #1
   sta $5103
   lda #0
   sta $5113
   jsr report_start

   ; Mode 3 after power-on: bank $7F (31) everywhere.
   EXPECT_PRG 31, 31, 31, 31, 2
   lda #$81
   sta $5114
   lda #$93
   sta $5115
   lda #$85
   sta $5116
   EXPECT_PRG 1, 19, 5, 31, 3
   ; Mode 0: 32 KB from $5117 >> 2.
   lda #0
   sta $5100
   EXPECT_PRG 28, 29, 30, 31, 4
   ; Mode 1: 16 KB from $5115 >> 1, 16 KB from $5117 >> 1.
   lda #$87
   sta $5115
   lda #1
   sta $5100
   EXPECT_PRG 6, 7, 30, 31, 5
   ; Mode 2: 16 KB from $5115, 8 KB from $5116, $E000 from $5117.
   lda #$83
   sta $5115
   lda #$89
   sta $5116
   lda #2
   sta $5100
   EXPECT_PRG 2, 3, 9, 31, 6
   ; Work RAM bank 0 in the $8000 window of mode 3 is the $6000 bank.
   lda #3
   sta $5100
   lda #$00
   sta $5114
   lda #$A5
   sta $8123
   EXPECT_BYTE $6123, $A5, 7
   ; RAM bank 4 has no page on this cartridge: zeros, writes lost.
   lda #$04
   sta $5114
   lda #$5A
   sta $8123
   EXPECT_BYTE $8123, 0, 8
   EXPECT_BYTE $6123, $A5, 8
   ; ROM windows discard writes.
   lda #$81
   sta $5114
   sta $8123
   EXPECT_BYTE $8000, 1, 9
   ; Protection: any other value in $5102 loses the writes.
   lda #0
   sta $5102
   lda #$77
   sta $6124
   lda #2
   sta $5102
   EXPECT_BYTE $6124, 0, 10

   ; Patterns, 1 KB mode: set A then set B; the data port reads the set
   ; written last.
   lda #3
   sta $5101
   ldx #0
@set_a:
   txa
   clc
   adc #10
   sta $5120, x
   inx
   cpx #8
   bne @set_a
   EXPECT_CHR 0, 10, 11
   EXPECT_CHR 5, 15, 11
   EXPECT_CHR 7, 17, 11
   ldx #0
@set_b:
   txa
   clc
   adc #40
   sta $5128, x
   inx
   cpx #4
   bne @set_b
   EXPECT_CHR 1, 41, 12
   EXPECT_CHR 6, 42, 12
   ; 8 KB mode: set B from $512B (43), then set A from $5127.
   lda #0
   sta $5101
   EXPECT_CHR 0, 43, 13
   EXPECT_CHR 7, 50, 13
   lda #8
   sta $5127
   EXPECT_CHR 0, 8, 14
   EXPECT_CHR 7, 15, 14

   ; Multiplier: 200 x 100 = $4E20.
   lda #200
   sta $5205
   lda #100
   sta $5206
   EXPECT_BYTE $5205, $20, 15
   EXPECT_BYTE $5206, $4E, 15

   ; ExRAM from the processor.
   lda #$5A
   sta $5C10
   EXPECT_BYTE $5C10, $5A, 16
   EXPECT_BYTE $5800, $00, 16
   ; $5105 = $E4: slots 0 and 1 the internal pages, 2 ExRAM, 3 the fill table.
   lda #$E4
   sta $5105
   PPU_STORE $2000, $11
   PPU_STORE $2400, $22
   EXPECT_PPU $2000, $11, 17
   EXPECT_PPU $2400, $22, 17
   PPU_STORE $2810, $C3
   EXPECT_BYTE $5C10, $C3, 18
   lda #$21
   sta $5106
   lda #2
   sta $5107
   EXPECT_PPU $2C00, $21, 19
   EXPECT_PPU $2EBF, $21, 19
   EXPECT_PPU $2FC0, $AA, 19
   EXPECT_PPU $2FFF, $AA, 19
   ; The fill table is read only.
   PPU_STORE $2C00, $00
   EXPECT_PPU $2C00, $21, 19
   ; All four on internal page 0.
   lda #$00
   sta $5105
   EXPECT_PPU $2400, $11, 20
   EXPECT_PPU $2C00, $11, 20

   ; Target line by polling (interrupts off): from the start of vblank to
   ; the status flag, 100 lines more for target 120 than for target 20.
   lda #0
   sta $5204
   lda #20
   jsr measure_target
   lda count
   sta count_2
   lda count + 1
   sta count_2 + 1
   lda #120
   jsr measure_target
   sec
   lda count
   sbc count_2
   sta count
   lda count + 1
   sbc count_2 + 1
   sta count + 1
   ; 100 lines of 113.7 cycles at 15 cycles a pass: about 758 ($2F6).
   cmp #2
   beq @range_low
   ldy #21
   jmp fail
@range_low:
   lda count
   cmp #$BC ; 700
   bcs @range_high
   ldy #22
   jmp fail
@range_high:
   cmp #$FF ; below 767 + some
   bcc @target_done
   ldy #23
   jmp fail
@target_done:

   ; The interrupt: one per frame at target 100, status bit 7 set in it.
   lda #100
   sta $5203
   lda #$80
   sta $5204
   lda #$80
   sta $2000
   jsr wait_nmi
   lda #0
   sta irq_count
   bit $5204 ; an interrupt held since before vblank is dropped
   cli
   jsr wait_nmi
   jsr wait_nmi
   jsr wait_nmi
   sei
   lda irq_count
   EXPECT_A 3, 24
   lda last_value
   and #$80
   EXPECT_A $80, 25
   lda #0
   sta $5204
   sta $2000
   FIXED_PASS

; Counts 15-cycle passes from the start of vblank until $5204 shows the
; target line reached; target in A.
measure_target:
   sta $5203
   jsr wait_vblank
   bit $5204
   lda #0
   sta count
   sta count + 1
@loop:
   inc count
   bne @no_carry
   inc count + 1
@no_carry:
   bit $5204
   bpl @loop
   rts

irq_handler:
   pha
   lda $5204
   sta last_value
   inc irq_count
   pla
   rti

   FIXED_BANK_END
