; Konami VRC6 (board 24).
.include "vrc6_body.inc"
