; MMC4 board test: 16 KB programme banks at $8000, and the latch-switched
; pattern tables.
BOARD_MMC4 = 1
.include "mmc2_body.inc"
