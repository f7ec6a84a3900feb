// The cheat manager and its Game Genie codes.
#pragma once

// Machine > Cheat Manager...
int gui_cheat_manager(void);
