; A battery-backed cartridge (mapper 0) that shows what the game reads, for
; the cheat manager and the input configuration. Over and over it reads the
; programme byte at $D000 (which holds $A5) and player 1's joypad, and keeps
; in work RAM, which the battery file written at exit holds:
;   $6000-$6003  "PROB"
;   $6004        the byte last read at $D000
;   $6005        the buttons held at the last read (bit 0 A, 1 B, 2 Select,
;                3 Start, 4 Up, 5 Down, 6 Left, 7 Right)
;   $6006        every button held at any read since power-on
buttons = $10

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
   ldx #0
signature:
   lda text, x
   sta $6000, x
   inx
   cpx #4
   bne signature
   lda #0
   sta $6005
   sta $6006
forever:
   lda probe
   sta $6004
   lda #1
   sta $4016
   lda #0
   sta $4016
   ldx #8
shift:
   lda $4016
   lsr a
   ror buttons
   dex
   bne shift
   lda buttons
   sta $6005
   ora $6006
   sta $6006
   jmp forever

interrupt:
   rti

text:
   .byte "PROB"

.segment "PROBE"
probe:
   .byte $A5

.segment "VECTORS"
   .word interrupt, reset, interrupt

.segment "CHARS"
   .res $2000, 0
