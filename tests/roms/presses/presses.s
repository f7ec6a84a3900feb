; A battery-backed cartridge (mapper 0) for the tests of the machine states,
; replays and region: each press of A on joypad 1 adds one to $6000, and the
; whole picture shows the count as its backdrop colour (one of 16); at
; power-on it counts loop passes over one whole frame into $6010-$6011, so a
; PAL frame (312 lines) gives a larger count than an NTSC one (262). The
; battery file written at exit holds both. Between presses nothing changes.
.segment "HEADER"
   .byte "NES", $1A
   .byte 1                 ; 16 KB of programme ROM
   .byte 1                 ; 8 KB of character ROM (blank tiles)
   .byte $02               ; battery-backed work RAM, horizontal mirroring
   .byte 0, 0, 0, 0, 0, 0, 0, 0, 0

frames  = $00              ; NMIs taken
held    = $01              ; A was down at the last NMI
presses = $6000
passes  = $6010            ; low byte, then high byte

.segment "CODE"
reset:
   sei
   cld
   ldx #$FF
   txs
   lda #0
   sta $2000
   sta $2001
   sta frames
   sta held
vblank:
   bit $2002
   bpl vblank
   lda #$80
   sta $2000               ; NMI at every vblank

   ; One whole frame, from one NMI to the next: 11 cycles a pass.
   lda frames
wait:
   cmp frames
   beq wait
   lda frames
   ldx #0
   ldy #0
count:
   inx
   bne same
   iny
same:
   cmp frames
   beq count
   stx passes
   sty passes + 1

   lda #$0A
   sta $2001               ; background on: blank tiles over the backdrop
forever:
   jmp forever

nmi:
   pha
   txa
   pha
   inc frames

   lda #1
   sta $4016
   lda #0
   sta $4016
   lda $4016               ; A comes first
   and #1
   tax
   beq store
   lda held
   bne store
   inc presses
store:
   stx held

   lda $2002
   lda #$3F
   sta $2006
   lda #$00
   sta $2006
   lda presses
   and #$0F
   tax
   lda colours, x
   sta $2007
   lda #0
   sta $2006
   sta $2006

   pla
   tax
   pla
interrupt:
   rti

colours:
   .byte $16, $2A, $12, $28, $24, $1C, $30, $06, $0A, $02, $14, $38, $2C, $00, $3A, $27

.segment "VECTORS"
   .word nmi, reset, interrupt

.segment "CHARS"
   .res $2000, 0
