; Konami VRC6V (board 26): A0 and A1 exchanged.
VRC6V = 1
.include "vrc6_body.inc"
