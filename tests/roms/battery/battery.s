; A battery-backed cartridge (mapper 0) that counts its starts: every power-on
; adds one to $6000 and leaves "SAVE" at $6001-$6004, so the battery file
; written at exit shows how often it ran.
.segment "HEADER"
   .byte "NES", $1A
   .byte 1                 ; 16 KB of programme ROM
   .byte 1                 ; 8 KB of character ROM
   .byte $02               ; battery-backed work RAM, horizontal mirroring
   .byte 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
   sei
   cld
   ldx #$FF
   txs
   inc $6000
   ldx #0
marker:
   lda text, x
   sta $6001, x
   inx
   cpx #4
   bne marker
forever:
   jmp forever

interrupt:
   rti

text:
   .byte "SAVE"

.segment "VECTORS"
   .word interrupt, reset, interrupt

.segment "CHARS"
   .res $2000, 0
