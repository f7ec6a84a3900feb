; MMC2 board test: 8 KB programme banks at $8000 with the third-last bank
; at $A000, and the latch-switched pattern tables.
BOARD_MMC4 = 0
.include "mmc2_body.inc"
