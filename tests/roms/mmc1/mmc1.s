; MMC1 board test: 128 KB of programme ROM in 16 KB and 32 KB modes, 32 KB of
; character ROM in 8 KB and 4 KB modes, all four mirroring settings, the
; reset bit and the serial port.
PRG_BANKS_8K  = 16
RESET_BANK_8K = 15
CHR_PAGES_1K  = 32

.include "testcart.inc"

INES_HEADER 8, 4, 1, INES_BATTERY

; Serial write of A to the register whose window holds address.
.macro MMC1_SERIAL_ROUTINE address
   .repeat 4
      sta address
      lsr
   .endrep
   sta address
   rts
.endmacro

bank       = $D0
expected   = $D1

PRG_LEADING_BANKS
TEST_BEGIN
   ; Power-on: 16 KB mode, bank 0 at $8000, the last bank at $C000,
   ; one-screen page A, 8 KB pattern banks 0.
   CHECK_PRG 0, 1, 14, 15, $01
   CHECK_CHR_8K 0, $02
   CHECK_ONE_SCREEN $03

   ; Every 16 KB bank at $8000, with $C000 fixed.
   lda #0
   sta bank
@prg_16k:
   lda bank
   jsr write_prg
   lda bank
   asl
   cmp $8000
   beq :+
   ldy #$04
   jmp fail_prg
:  lda $C000
   cmp #14
   beq :+
   ldy #$05
   jmp fail_prg
:  inc bank
   lda bank
   cmp #8
   bne @prg_16k

   ; $8000 fixed to bank 0 and $C000 switched.
   jsr write_control_08
   lda #5
   jsr write_prg
   CHECK_PRG 0, 1, 10, 11, $06

   ; 32 KB mode: PRG & $0E and the bank after it.
   jsr write_control_00
   CHECK_PRG 8, 9, 10, 11, $07
   lda #2
   jsr write_prg
   CHECK_PRG 4, 5, 6, 7, $08
   lda #7
   jsr write_prg
   CHECK_PRG 12, 13, 14, 15, $09

   ; The reset bit restores 16 KB mode with $C000 fixed.
   lda #$80
   sta $8000
   CHECK_PRG 14, 15, 14, 15, $0A ; PRG 7 at $8000, the last bank at $C000
   lda #3
   jsr write_prg
   CHECK_PRG 6, 7, 14, 15, $0B

   ; A write to another register drops the bits collected so far.
   lda #1
   sta $E000
   sta $E000
   sta $E000
   lda #$0E
   jsr mmc1_serial_8000 ; control $0E: vertical, 16 KB, $C000 fixed
   CHECK_PRG 6, 7, 14, 15, $0C
   CHECK_VERTICAL $0D

   ; Mirroring: horizontal, then the two one-screen pages told apart.
   lda #$0F
   jsr mmc1_serial_8000
   CHECK_HORIZONTAL $0E
   lda #$0C
   jsr mmc1_serial_8000
   CHECK_ONE_SCREEN $0F
   NAME_TABLE_WRITE $A1
   lda #$0D
   jsr mmc1_serial_8000
   CHECK_ONE_SCREEN $10
   NAME_TABLE_WRITE $B2
   lda #$0C
   jsr mmc1_serial_8000
   CHECK_NAME_TABLE_BYTE $A1, $11
   lda #$0D
   jsr mmc1_serial_8000
   CHECK_NAME_TABLE_BYTE $B2, $12
   lda #$0E
   jsr mmc1_serial_8000
   CHECK_NAME_TABLE_BYTE $A1, $13 ; vertical: $2000 shows page A

   ; 8 KB pattern mode: CHR0 & $FE; CHR1 has no effect.
   lda #3
   jsr mmc1_serial_a000
   CHECK_CHR_8K 1, $14
   lda #2
   jsr mmc1_serial_c000
   CHECK_CHR_8K 1, $15

   ; 4 KB pattern mode: every 4 KB bank in each table.
   lda #$1E
   jsr mmc1_serial_8000
   lda #0
   sta bank
@chr_4k:
   lda bank
   jsr mmc1_serial_a000
   lda #7
   sec
   sbc bank
   jsr mmc1_serial_c000
   lda bank
   asl
   asl
   sta expected
   lda #$00
   ldx #$00
   jsr ppu_read_byte
   cmp expected
   beq :+
   ldy #$16
   jmp fail_chr
:  lda #7
   sec
   sbc bank
   asl
   asl
   sta expected
   lda #$10
   ldx #$00
   jsr ppu_read_byte
   cmp expected
   beq :+
   ldy #$17
   jmp fail_chr
:  inc bank
   lda bank
   cmp #8
   bne @chr_4k
   lda #5
   jsr mmc1_serial_a000
   lda #2
   jsr mmc1_serial_c000
   CHECK_CHR_4K 0, 5, $18
   CHECK_CHR_4K 1, 2, $19

   REPORT_PASS

write_prg:
   jmp mmc1_serial_e000
write_control_08:
   lda #$08
   jmp mmc1_serial_8000
write_control_00:
   lda #$00
   jmp mmc1_serial_8000

mmc1_serial_8000: MMC1_SERIAL_ROUTINE $8000
mmc1_serial_a000: MMC1_SERIAL_ROUTINE $A000
mmc1_serial_c000: MMC1_SERIAL_ROUTINE $C000
mmc1_serial_e000: MMC1_SERIAL_ROUTINE $E000
TEST_END
PRG_TRAILING_BANKS
CHR_PAGES
