; A steady tone for the sound tests: square 1 at timer $0FD (440.4 Hz),
; 50% duty, constant volume 15, length counter halted; the triangle at
; timer $07E (440.4 Hz) too, with its counters halted. Then it idles.
; NROM-128, no pattern ROM.

.include "sound_start.inc"

.segment "HEADER"
   .byte "NES", $1A
   .byte 1          ; 16 KB of programme ROM
   .byte 0          ; pattern RAM
   .byte $00, $00
   .byte 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
   SOUND_TEST_START

   lda #$05         ; square 1 and the triangle
   sta $4015
   lda #$BF         ; duty 2, halt, constant volume 15
   sta $4000
   lda #$00         ; no sweep
   sta $4001
   lda #$FD
   sta $4002
   lda #$00
   sta $4003

   lda #$FF         ; control set, linear counter 127
   sta $4008
   lda #$7E
   sta $400A
   lda #$00
   sta $400B

idle:
   jmp idle

nmi:
irq:
   rti

.segment "VECTORS"
   .word nmi, reset, irq
