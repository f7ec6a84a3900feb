; A sprite-0 hit on the last visible line holds through vblank: sprite 0
; sits with its top row on line 239 over an opaque background, found there
; at x = 200. In each of 18 frames the test waits for the NMI (line 241) and
; then for a different delay, from a few cycles to about 17 lines, so that
; its one $2002 read of the frame falls at a different point of a vblank
; line; every read must see bit 6 set. The delays are the only thing that
; differs between the frames, and nothing reads $2002 while line 239 runs.
; On a failure the text lists bit 6 of every read ("40" or "00").
; NROM-128 with pattern RAM, battery-backed so that the $6000 report
; reaches the battery file at exit.
PRG_BANKS_8K = 2
CHR_PAGES_1K = 0
RESULT_BASE  = $6000

.include "fixed_bank.inc"

   INES_HEADER 1, 0, 0, INES_BATTERY

READINGS    = 18
index       = $00
inner       = $01
outer_count = $02
readings    = $0300 ; READINGS bytes
text_buffer = $0320
oam_page    = $0200

   FIXED_BANK_BEGIN
fixed_test_start:
   jsr report_start

   ; Tile 1: colour 1 on every pixel.
   lda #$00
   ldx #$10
   jsr ppu_address
   ldy #8
   lda #$FF
@plane_0:
   sta $2007
   dey
   bne @plane_0
   ldy #8
   lda #$00
@plane_1:
   sta $2007
   dey
   bne @plane_1

   ; The first name table all tile 1, attributes 0.
   lda #$20
   ldx #$00
   jsr ppu_address
   ldx #4
   ldy #0
@tiles:
   lda #1
   cpx #1
   bne @store ; the last 64 bytes of the last page are the attributes
   cpy #$C0
   bcc @store
   lda #0
@store:
   sta $2007
   iny
   bne @tiles
   dex
   bne @tiles

   PPU_STORE $3F00, $0F
   PPU_STORE $3F01, $30
   PPU_STORE $3F11, $16

   ; Sprite 0 at Y = 238 (top row on line 239), X = 200; the rest hidden.
   ldx #0
   lda #$FF
@hide:
   sta oam_page, x
   inx
   bne @hide
   lda #238
   sta oam_page
   lda #1
   sta oam_page + 1
   lda #0
   sta oam_page + 2
   lda #200
   sta oam_page + 3
   lda #0
   sta $2003
   lda #>oam_page
   sta $4014

   ; NMIs on; rendering starts within vblank, so the next frame is whole.
   lda #$80
   sta $2000
   jsr wait_nmi
   lda #0
   sta $2005
   sta $2005
   lda #$1E
   sta $2001

   lda #0
   sta index
@frame:
   jsr wait_nmi
   ldy index
   lda inner_delays, y
   sta inner
   ldx outer_delays, y
   jsr delay
   lda $2002
   and #$40
   ldy index
   sta readings, y
   iny
   sty index
   cpy #READINGS
   bne @frame

   ldy #0
@check:
   lda readings, y
   cmp #$40
   bne @differ
   iny
   cpy #READINGS
   bne @check
   jmp pass
@differ:
   jmp report_readings

; Waits X x 897 + inner x 5 cycles and a few more.
delay:
   cpx #0
   beq @short
@long:
   lda #112
   sta outer_count
@long_step:
   dec outer_count
   bne @long_step
   dex
   bne @long
@short:
   ldy inner
@short_step:
   dey
   bne @short_step
   rts

; Fails with code 2 and the text "Hit bit by delay:" and a hex pair per read.
report_readings:
   ldx #0
@title:
   lda readings_title, x
   beq @pairs
   sta text_buffer, x
   inx
   bne @title
@pairs:
   ldy #0
@pair:
   lda #' '
   sta text_buffer, x
   inx
   lda readings, y
   lsr
   lsr
   lsr
   lsr
   jsr hex_digit
   lda readings, y
   and #$0F
   jsr hex_digit
   iny
   cpy #READINGS
   bne @pair
   lda #10
   sta text_buffer, x
   lda #0
   sta text_buffer + 1, x
   lda #2
   sta fail_code
   lda #<text_buffer
   ldx #>text_buffer
   jmp report_end

; Stores the hex digit of A (0-15) at text_buffer + X and advances X.
hex_digit:
   cmp #10
   bcc @digit
   adc #'A' - '0' - 10 - 1 ; carry is set
@digit:
   adc #'0'
   sta text_buffer, x
   inx
   rts

readings_title: .byte "Hit bit by delay:", 0

; Three groups of six: the reads of a group lie about 20 cycles apart, so
; they cover a whole line; each group lies about 8 lines after the last.
outer_delays: .byte 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2
inner_delays: .byte 1, 5, 9, 13, 17, 21, 1, 5, 9, 13, 17, 21, 1, 5, 9, 13, 17, 21

   FIXED_BANK_END
