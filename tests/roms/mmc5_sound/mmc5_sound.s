; A steady tone from the MMC5 board's first expansion square: period $0FD
; (440.4 Hz), half duty, constant volume 15, length counter halted. The
; console's own channels stay off. Then it idles.

.include "ines.inc"
.include "sound_start.inc"

   INES_HEADER 1, 1, 5, 0

.segment "LOW"
   .byte 0

.segment "CODE"
reset:
   SOUND_TEST_START
   sta $4015        ; the console's channels off

   lda #$01         ; expansion square 1 on
   sta $5015
   lda #$BF         ; duty 2, halt, constant volume 15
   sta $5000
   lda #$FD
   sta $5002
   lda #$00
   sta $5003

idle:
   jmp idle

nmi:
irq:
   rti

.segment "VECTORS"
   .word nmi, reset, irq

.segment "CHR"
   .byte 0
