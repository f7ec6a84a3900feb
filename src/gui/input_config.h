// Input configuration: devices, button mapping and joystick calibration.
#pragma once

// Options > Input > Configure...
int gui_input_configure(void);
