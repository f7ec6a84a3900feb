; A tune that changes its note every frame, for the sound tests: square 1
; (50% duty, constant volume 15, length counter halted, no sweep) steps
; through five notes, timer $0FD, $0E1, $0C9, $0B3 and $09F (440.4, 494.9,
; 553.8, 621.4 and 699.1 Hz), one a frame from the NMI, and starts over.
; Only the period's low byte changes, so the waveform runs on without a
; restart of its phase. NROM-128, no pattern ROM.

.include "ines.inc"
.include "sound_start.inc"

   INES_HEADER 1, 0, 0, 0

NOTE = $00          ; index of the note playing

.segment "CODE"
reset:
   SOUND_TEST_START
   sta NOTE

   lda #$01         ; square 1
   sta $4015
   lda #$BF         ; duty 2, halt, constant volume 15
   sta $4000
   lda #$00         ; no sweep
   sta $4001
   lda notes
   sta $4002
   lda #$00
   sta $4003

   lda #$80         ; the NMI at each vertical blank
   sta $2000
idle:
   jmp idle

nmi:
   pha
   txa
   pha
   ldx NOTE
   inx
   cpx #5
   bne :+
   ldx #0
:  stx NOTE
   lda notes, x
   sta $4002
   pla
   tax
   pla
irq:
   rti

notes:
   .byte $FD, $E1, $C9, $B3, $9F

.segment "VECTORS"
   .word nmi, reset, irq
