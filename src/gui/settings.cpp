// Commands that change a setting.
#include "gui/settings.h"

#include <cerrno>
#include <cstring>

#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/ppu_memory.h"
#include "gui/gui.h"
#include "gui/menus.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/data.h"
#include "video/video.h"

// Carries out the menu commands that change settings. Small argumentless functions for the menu
// items pass a fixed value to a static setter, which writes it to a variable or setter of the
// sound, video, input or machine code. Most setters then refresh the check marks, run a follow-up
// step such as reopening the sound output, and report the result. The order matters: the value is
// stored first, because the follow-up steps take no arguments. The returned code steers the menus:
// D_O_K keeps them open, D_CLOSE closes them, and D_CLOSE with gui_needs_restart set opens them
// again.
const char *const gui_custom_palette_name = "qelvane.pal";
PALETTE gui_custom_palette;

// ---------------------------------------------------------------- shared steps

static const char *gui_state_text(int on) { return on ? "enabled" : "disabled"; }

// A switch: 1 when it was 0, else 0.
static int gui_flip(int value) { return value ? 0 : 1; }

// Used as the follow-up step for settings that shape the output itself, such as rate, sample size,
// channels and subsystem, and called directly when the region changes.
void gui_restart_audio(void)
{
   // The old output is closed before the new one opens, so the two never hold the device together.
   audio_exit();
   audio_init();
   // Last, because the sound unit is sized for the output that audio_init has just set up.
   papu_reinit();
}

// The lighter follow-up step: the output stays open and the sound unit alone is set up again.
// Anti-aliasing, linear echo and spatial stereo use it.
static void gui_reinit_sound(void) { papu_reinit(); }

// The display has been changed: the menu interface closes and opens again
// at once in the new mode.
static int gui_restart_mode(void)
{
   // D_CLOSE by itself just ends the dialog, as in gui_video_flip_mirroring. This flag is what
   // makes the interface come back, so both are needed.
   gui_needs_restart = 1;
   return D_CLOSE;
}

// A switch of the menus: toggled, the check marks refreshed, then `after`
// (when given), then `message` with "enabled" or "disabled".
static int gui_toggle(int &setting, void (*after)(void), const char *message)
{
   // `setting` is a reference to the owner's own variable, so the new value is already in place
   // when `after` runs. Any nonzero value counts as on and becomes 0.
   setting = gui_flip(setting);
   gui_update_menus();
   if (after)
      after();
   // `message` serves as the format here and must hold exactly one %s, for the state.
   gui_message(message, gui_state_text(setting));
   return D_O_K;
}

// One of several values of a setting: stored, the check marks refreshed,
// then `after` (when given). The caller gives the message.
static void gui_choose(int &setting, int value, void (*after)(void))
{
   // Nothing compares the old value with the new one: choosing 44100 Hz while it is in force
   // stores it again and still runs `after`, so the output is reopened.
   setting = value;
   gui_update_menus();
   if (after)
      after();
}

// Exclusive bit groups: three items own bits 1, 2 and 4 of one list. The
// item whose bit is set clears it; any other leaves only its own bit of the
// group set. Bits outside the group stay.
enum { GUI_EXCLUSIVE_GROUP = 1 | 2 | 4 };

// Computes the new list without storing it; the callers write it back through the owner's setter.
// `bit` must be one bit of the group, or an unrelated choice would clear all three.
static int gui_exclusive_bit(int list, int bit)
{
   // With list 9 (bits 8 and 1), choosing 2 gives (9 & ~7) | 2 = 10, so bit 8 survives and 1 gives
   // way to 2. Choosing 1 instead gives 9 & ~1 = 8, and the group is empty.
   return (list & bit) ? (list & ~bit) : ((list & ~GUI_EXCLUSIVE_GROUP) | bit);
}

// The message of a mode item: "enabled (LABEL)" while its mode is on, else
// "disabled".
static void gui_mode_message(const char *message, bool on, const char *label)
{
   // Room for the labels in use: "enabled (mode 1)" takes 16 characters and the terminator.
   // uszprintf and ustrzcpy cut a longer text to the size given.
   char state[32];
   if (on)
      uszprintf(state, sizeof state, "enabled (%s)", label);
   else
      ustrzcpy(state, sizeof state, "disabled");
   // The state goes in as an argument, so `message` needs one %s and a percent sign in the label
   // is printed as it stands.
   gui_message(message, state);
}

// ---------------------------------------------------------------- Machine

static int gui_set_autosave(int seconds)
{
   // An interval of 0 stands for no autosave, which is why it gets a message of its own below. No
   // follow-up step is run.
   gui_choose(input_autosave_interval, seconds, nullptr);
   if (seconds == 0)
      gui_message("Autosave disabled.");
   else
      gui_message("Autosave interval set to %d seconds.", seconds);
   return D_O_K;
}

int gui_autosave_disabled(void) { return gui_set_autosave(0); }
int gui_autosave_10(void) { return gui_set_autosave(10); }
int gui_autosave_30(void) { return gui_set_autosave(30); }
int gui_autosave_60(void) { return gui_set_autosave(60); }

// The region takes effect at once: the sound follows the new frame rate now,
// the frame timers when the menu interface closes.
static int gui_set_region(int region, const char *name)
{
   // Stored first, since machine_apply_region takes no argument to tell it the choice.
   machine_region_setting = region;
   machine_apply_region();
   // After the region is applied, because the output is sized for the frames of the region in
   // force. In the other order it would be sized for the old one.
   gui_restart_audio();
   gui_update_menus();
   gui_message("System region set to %s.", name);
   return D_O_K;
}

int gui_region_automatic(void) { return gui_set_region(MACHINE_REGION_AUTOMATIC, "automatic"); }
int gui_region_ntsc(void) { return gui_set_region(MACHINE_REGION_NTSC, "NTSC"); }
int gui_region_pal(void) { return gui_set_region(MACHINE_REGION_PAL, "PAL"); }

// ---------------------------------------------------------------- Audio

int gui_audio_toggle_enabled(void)
{
   // The restart runs when the switch goes off as well as on, so output stops or starts without
   // waiting for the menus to close.
   return gui_toggle(audio_enable_output, gui_restart_audio, "Audio rendering and output %s.");
}

static int gui_set_subsystem(int subsystem, const char *name)
{
   // The choice is kept even when no device can be opened, and the message names that choice.
   gui_choose(audio_subsystem, subsystem, gui_restart_audio);
   gui_message("Audio subsystem set to %s.", name);
   return D_O_K;
}

int gui_audio_subsystem_none(void) { return gui_set_subsystem(AUDIO_SUBSYSTEM_NONE, "NONE"); }
int gui_audio_subsystem_allegro(void) { return gui_set_subsystem(AUDIO_SUBSYSTEM_ALLEGRO, "Allegro"); }
int gui_audio_subsystem_openal(void) { return gui_set_subsystem(AUDIO_SUBSYSTEM_OPENAL, "OpenAL"); }

static int gui_set_sample_rate(int rate)
{
   // The rate is in Hz and shapes the output buffers, hence the full restart instead of
   // gui_reinit_sound.
   gui_choose(audio_sample_rate, rate, gui_restart_audio);
   gui_message("Audio mixing frequency set to %d Hz.", rate);
   return D_O_K;
}

int gui_audio_rate_8000(void) { return gui_set_sample_rate(8000); }
int gui_audio_rate_11025(void) { return gui_set_sample_rate(11025); }
int gui_audio_rate_16000(void) { return gui_set_sample_rate(16000); }
int gui_audio_rate_22050(void) { return gui_set_sample_rate(22050); }
int gui_audio_rate_32000(void) { return gui_set_sample_rate(32000); }
int gui_audio_rate_44100(void) { return gui_set_sample_rate(44100); }
int gui_audio_rate_48000(void) { return gui_set_sample_rate(48000); }
int gui_audio_rate_80200(void) { return gui_set_sample_rate(80200); }
int gui_audio_rate_96000(void) { return gui_set_sample_rate(96000); }

static int gui_set_channels(int layout, const char *description)
{
   // The layout decides how many channels the output carries, so the output has to be opened
   // again.
   gui_choose(audio_pseudo_stereo, layout, gui_restart_audio);
   gui_message("Audio channels set to %s.", description);
   return D_O_K;
}

int gui_audio_mono(void) { return gui_set_channels(AUDIO_MONO, "mono"); }
int gui_audio_stereo_mix(void) { return gui_set_channels(AUDIO_STEREO_MIX, "mono with stereo mixing"); }
int gui_audio_pseudo_stereo_1(void) { return gui_set_channels(AUDIO_PSEUDO_STEREO_1, "pseudo stereo (mode 1)"); }
int gui_audio_pseudo_stereo_2(void) { return gui_set_channels(AUDIO_PSEUDO_STEREO_2, "pseudo stereo (mode 2)"); }
int gui_audio_stereo(void) { return gui_set_channels(AUDIO_STEREO, "stereo"); }

int gui_audio_swap_channels(void)
{
   // Swapping needs no follow-up step; the flag alone is changed.
   return gui_toggle(papu_swap_channels, nullptr, "Audio stereo channel swapping %s.");
}

static int gui_set_sample_size(int bits, const char *description)
{
   // `bits` is the width of one sample, 8 or 16, and changing it means reopening the output.
   gui_choose(audio_sample_size, bits, gui_restart_audio);
   gui_message("Audio mixing quality set to %s.", description);
   return D_O_K;
}

int gui_audio_quality_low(void) { return gui_set_sample_size(8, "low (8-bit)"); }
int gui_audio_quality_high(void) { return gui_set_sample_size(16, "high (16-bit)"); }

int gui_audio_interpolation(void)
{
   return gui_toggle(audio_interpolation, gui_restart_audio, "Audio interpolation %s.");
}

int gui_audio_dithering(void) { return gui_toggle(papu_dithering, nullptr, "Audio dithering %s."); }

static int gui_set_anti_alias(int power)
{
   // `power` is an exponent, not the factor shown to the user: 1 to 4 stand for 2X, 4X, 8X and
   // 16X.
   gui_choose(papu_anti_alias, power, gui_reinit_sound);
   if (power == 0)
      gui_message("Audio anti-aliasing disabled.");
   else
      gui_message("Audio anti-aliasing method set to bilinear %dX.", 1 << power);
   return D_O_K;
}

int gui_audio_anti_alias_off(void) { return gui_set_anti_alias(0); }
int gui_audio_anti_alias_2x(void) { return gui_set_anti_alias(1); }
int gui_audio_anti_alias_4x(void) { return gui_set_anti_alias(2); }
int gui_audio_anti_alias_8x(void) { return gui_set_anti_alias(3); }
int gui_audio_anti_alias_16x(void) { return gui_set_anti_alias(4); }

int gui_audio_linear_echo(void)
{
   return gui_toggle(papu_linear_echo, gui_reinit_sound, "Audio linear echo effect %s.");
}

// Choosing another mode replaces the current one; choosing the current one
// turns the effect off.
static int gui_set_spatial_stereo(int mode)
{
   // Indexed by the mode itself, so entry 0 just fills the place of "off". The callers pass 1 to
   // 3; a new mode needs a new entry here.
   static const char *const labels[] = {"", "mode 1", "mode 2", "mode 3"};
   // The comparison is worked out before gui_choose writes the variable, so it sees the old mode.
   // With 2 in force, choosing 2 passes 0 and choosing 3 passes 3.
   gui_choose(papu_spatial_stereo, papu_spatial_stereo == mode ? 0 : mode, gui_reinit_sound);
   // Here the variable holds the new mode, so equality means the effect is now on. After 2 was
   // chosen twice it is 0, which differs from 2, and the message says "disabled".
   gui_mode_message("Audio spatial stereo effect %s.", papu_spatial_stereo == mode, labels[mode]);
   return D_O_K;
}

int gui_audio_spatial_stereo_1(void) { return gui_set_spatial_stereo(1); }
int gui_audio_spatial_stereo_2(void) { return gui_set_spatial_stereo(2); }
int gui_audio_spatial_stereo_3(void) { return gui_set_spatial_stereo(3); }

static int gui_set_low_pass(int bit, const char *label)
{
   // The filter list is reached through a getter and a setter, so gui_toggle, which needs a
   // reference, cannot serve. The high pass and delta-sigma bits lie outside the exclusive group
   // and are carried over.
   const int list = gui_exclusive_bit(papu_get_filter_list(), bit);
   papu_set_filter_list(list);
   gui_update_menus();
   // Tests the new list: the bit is gone when the item just switched itself off.
   gui_mode_message("Low pass audio filter %s.", (list & bit) != 0, label);
   return D_O_K;
}

int gui_audio_low_pass_1(void) { return gui_set_low_pass(APU_FILTER_LOW_PASS_1, "mode 1"); }
int gui_audio_low_pass_2(void) { return gui_set_low_pass(APU_FILTER_LOW_PASS_2, "mode 2"); }
int gui_audio_low_pass_3(void) { return gui_set_low_pass(APU_FILTER_LOW_PASS_3, "mode 3"); }

static int gui_toggle_filter(int bit, const char *message)
{
   // The exclusive-or flips this one filter and leaves the others, the low pass choice included,
   // as they were.
   papu_set_filter_list(papu_get_filter_list() ^ bit);
   gui_update_menus();
   // The text is finished, with no state to fill in, so it is passed as an argument and not as the
   // format.
   gui_message("%s", message);
   return D_O_K;
}

int gui_audio_high_pass(void) { return gui_toggle_filter(APU_FILTER_HIGH_PASS, "Toggled high pass audio filter."); }
int gui_audio_delta_sigma(void)
{
   return gui_toggle_filter(APU_FILTER_DELTA_SIGMA, "Toggled delta-sigma audio filter.");
}

int gui_audio_square_1(void)
{
   // The channel switches share this pattern: the flag is flipped, then papu_update_channels makes
   // the sound unit take it up, with no need to reopen the output.
   return gui_toggle(papu_enable_square_1, papu_update_channels, "Audio square wave channel A %s.");
}
int gui_audio_square_2(void)
{
   return gui_toggle(papu_enable_square_2, papu_update_channels, "Audio square wave channel B %s.");
}
int gui_audio_triangle(void)
{
   return gui_toggle(papu_enable_triangle, papu_update_channels, "Audio triangle wave channel %s.");
}
int gui_audio_noise(void)
{
   return gui_toggle(papu_enable_noise, papu_update_channels, "Audio white noise channel %s.");
}
int gui_audio_dmc(void) { return gui_toggle(papu_enable_dmc, papu_update_channels, "Audio digital channel %s."); }
int gui_audio_exsound(void)
{
   return gui_toggle(papu_enable_exsound, papu_update_channels, "Audio extended channels %s.");
}
int gui_audio_ideal_triangle(void)
{
   // Not a channel switch, but it changes how the triangle channel is produced, so it uses the
   // same follow-up step.
   return gui_toggle(papu_ideal_triangle, papu_update_channels, "Audio ideal triangle emulation %s.");
}
int gui_audio_hard_sync(void) { return gui_toggle(audio_hard_sync, nullptr, "Audio hard synchronization %s."); }

// Record > Start and Stop swap their enabled states while a dump runs.
static void gui_show_recording(bool recording)
{
   // The items are found by their command functions, so the menu entries must keep pointing at
   // these two. One of the pair is enabled and the other disabled after each call.
   menu_set_flag_by_proc(gui_menu_bar, gui_audio_record_start, GUI_MENU_FLAG_ENABLED, !recording);
   menu_set_flag_by_proc(gui_menu_bar, gui_audio_record_stop, GUI_MENU_FLAG_ENABLED, recording);
}

int gui_audio_record_start(void)
{
   // Zero means success. On failure the menu items are left alone, so Start stays available for
   // another try.
   if (papu_start_record() != 0) {
      // errno is read straight after the failed call; another library call put in between could
      // overwrite the reason.
      gui_error("Could not start the audio recording to %s: %s.", papu_record_name, std::strerror(errno));
      return D_O_K;
   }
   gui_show_recording(true);
   gui_message("Audio recording session started.");
   return D_O_K;
}

int gui_audio_record_stop(void)
{
   papu_stop_record();
   // Passing false makes Start available again and disables Stop.
   gui_show_recording(false);
   gui_message("Audio recording session stopped.");
   return D_O_K;
}

// ---------------------------------------------------------------- Video: display modes

// The setters open the display again in the new mode, and fall back to the
// old one when it cannot be had; either way the menu interface reopens.
static int gui_set_driver(int id)
{
   // No check marks are refreshed and no message is given here, since the interface closes at once
   // and is built again in the new mode.
   video_set_driver(id);
   return gui_restart_mode();
}

// 0 is Allegro's GFX_AUTODETECT. The other ids are those of Allegro's Windows drivers, four
// characters packed into one integer with the first in the highest byte: 'D', 'X', 'A', 'C' gives
// 0x44584143.
int gui_video_driver_automatic(void) { return gui_set_driver(0); }
int gui_video_driver_directx(void) { return gui_set_driver(AL_ID('D', 'X', 'A', 'C')); }
int gui_video_driver_directx_window(void) { return gui_set_driver(AL_ID('D', 'X', 'W', 'N')); }
int gui_video_driver_directx_overlay(void) { return gui_set_driver(AL_ID('D', 'X', 'O', 'V')); }
int gui_video_driver_gdi(void) { return gui_set_driver(AL_ID('G', 'D', 'I', 'B')); }

static int gui_set_resolution(int width, int height)
{
   // Width and height are handed over together, so no half-changed size is ever tried.
   video_set_resolution(width, height);
   return gui_restart_mode();
}

// The first ten sizes are whole multiples of 256x224 or 256x240, from 1 to 5 times: 768x672 is 3 x
// 256 by 3 x 224. The rest are ordinary display sizes.
int gui_video_resolution_256x224(void) { return gui_set_resolution(256, 224); }
int gui_video_resolution_256x240(void) { return gui_set_resolution(256, 240); }
int gui_video_resolution_512x448(void) { return gui_set_resolution(512, 448); }
int gui_video_resolution_512x480(void) { return gui_set_resolution(512, 480); }
int gui_video_resolution_768x672(void) { return gui_set_resolution(768, 672); }
int gui_video_resolution_768x720(void) { return gui_set_resolution(768, 720); }
int gui_video_resolution_1024x896(void) { return gui_set_resolution(1024, 896); }
int gui_video_resolution_1024x960(void) { return gui_set_resolution(1024, 960); }
int gui_video_resolution_1280x1120(void) { return gui_set_resolution(1280, 1120); }
int gui_video_resolution_1280x1200(void) { return gui_set_resolution(1280, 1200); }
int gui_video_resolution_320x240(void) { return gui_set_resolution(320, 240); }
int gui_video_resolution_640x480(void) { return gui_set_resolution(640, 480); }
int gui_video_resolution_800x600(void) { return gui_set_resolution(800, 600); }
int gui_video_resolution_1024x768(void) { return gui_set_resolution(1024, 768); }
int gui_video_resolution_1152x864(void) { return gui_set_resolution(1152, 864); }
int gui_video_resolution_1280x1024(void) { return gui_set_resolution(1280, 1024); }
int gui_video_resolution_1600x1200(void) { return gui_set_resolution(1600, 1200); }
int gui_video_resolution_400x300(void) { return gui_set_resolution(400, 300); }
int gui_video_resolution_480x360(void) { return gui_set_resolution(480, 360); }
int gui_video_resolution_512x384(void) { return gui_set_resolution(512, 384); }
int gui_video_resolution_640x400(void) { return gui_set_resolution(640, 400); }
int gui_video_resolution_720x480(void) { return gui_set_resolution(720, 480); }
int gui_video_resolution_720x576(void) { return gui_set_resolution(720, 576); }
int gui_video_resolution_848x480(void) { return gui_set_resolution(848, 480); }
int gui_video_resolution_1280x720(void) { return gui_set_resolution(1280, 720); }
int gui_video_resolution_1280x960(void) { return gui_set_resolution(1280, 960); }
int gui_video_resolution_1360x768(void) { return gui_set_resolution(1360, 768); }

static int gui_set_color_depth(int depth)
{
   // The depth is in bits per pixel, and a change of it needs the display opened again just as a
   // new size does.
   video_set_color_depth(depth);
   return gui_restart_mode();
}

int gui_video_colors_8(void) { return gui_set_color_depth(8); }
int gui_video_colors_15(void) { return gui_set_color_depth(15); }
int gui_video_colors_16(void) { return gui_set_color_depth(16); }
int gui_video_colors_24(void) { return gui_set_color_depth(24); }
int gui_video_colors_32(void) { return gui_set_color_depth(32); }

// A full-screen mode that cannot be set puts the setting back and reopens
// the previous mode (video_reinit does both), so the menu never comes back
// without a screen.
int gui_video_force_fullscreen(void)
{
   // The variable is an unsigned char and cannot bind to the int reference of gui_toggle, so the
   // flip is written out. It must come before video_reinit, which opens the mode the flag asks
   // for.
   video_force_fullscreen = (unsigned char)gui_flip(video_force_fullscreen);
   video_reinit();
   return gui_restart_mode();
}

// ---------------------------------------------------------------- Video: picture

static const char *gui_blitter_name(int id)
{
   // The automatic choice is tested before the table is read, so it is never used as an index. Any
   // other id must be a valid index of video_blitter_names.
   return id == BLITTER_AUTOMATIC ? "automatic" : video_blitter_names[id];
}

// A blitter whose work memory cannot be had is not selected (it warns):
// the message then names the one in force.
static int gui_set_blitter(int id)
{
   video_set_blitter(id);
   gui_update_menus();
   // Draws with the blitter now in force before the message is given.
   gui_redraw();
   // Read back because the request may have been refused. The comparison below decides between a
   // confirmation and an error naming both the wanted blitter and the one kept.
   const int chosen = video_get_blitter();
   if (chosen == id)
      gui_message("Video blitter set to %s.", gui_blitter_name(id));
   else
      gui_error("Video blitter %s could not be set up; it stays %s.", gui_blitter_name(id),
                gui_blitter_name(chosen));
   return D_O_K;
}

int gui_video_blitter_automatic(void) { return gui_set_blitter(BLITTER_AUTOMATIC); }
int gui_video_blitter_normal(void) { return gui_set_blitter(BLITTER_NORMAL); }
int gui_video_blitter_des(void) { return gui_set_blitter(BLITTER_DES); }
int gui_video_blitter_interpolated_2x(void) { return gui_set_blitter(BLITTER_INTERPOLATED_2X); }
int gui_video_blitter_2xscl(void) { return gui_set_blitter(BLITTER_2XSCL); }
int gui_video_blitter_desii(void) { return gui_set_blitter(BLITTER_DESII); }
int gui_video_blitter_super_2xscl(void) { return gui_set_blitter(BLITTER_SUPER_2XSCL); }
int gui_video_blitter_ultra_2xscl(void) { return gui_set_blitter(BLITTER_ULTRA_2XSCL); }
int gui_video_blitter_hq2x(void) { return gui_set_blitter(BLITTER_HQ2X); }
int gui_video_blitter_ntsc(void) { return gui_set_blitter(BLITTER_NTSC); }
int gui_video_blitter_interpolated_3x(void) { return gui_set_blitter(BLITTER_INTERPOLATED_3X); }
int gui_video_blitter_hq3x(void) { return gui_set_blitter(BLITTER_HQ3X); }
int gui_video_blitter_hq4x(void) { return gui_set_blitter(BLITTER_HQ4X); }
int gui_video_blitter_stretched(void) { return gui_set_blitter(BLITTER_STRETCHED); }

static int gui_set_scanlines(int bit, const char *label)
{
   // The same exclusive rule as for the low pass filters, applied to the video list: choosing 50%
   // while 25% is on replaces it, and choosing 50% again removes the scanlines.
   const int list = gui_exclusive_bit(video_get_filter_list(), bit);
   video_set_filter_list(list);
   gui_update_menus();
   gui_redraw();
   // The percent sign of a label such as "25%" is never read as a format, as gui_mode_message
   // passes it on as an argument. The result reads "Scanlines video filter enabled (25%)."
   gui_mode_message("Scanlines video filter %s.", (list & bit) != 0, label);
   return D_O_K;
}

int gui_video_scanlines_25(void) { return gui_set_scanlines(VIDEO_FILTER_SCANLINES_25, "25%"); }
int gui_video_scanlines_50(void) { return gui_set_scanlines(VIDEO_FILTER_SCANLINES_50, "50%"); }
int gui_video_scanlines_100(void) { return gui_set_scanlines(VIDEO_FILTER_SCANLINES_100, "100%"); }

int gui_video_toggle_vsync(void)
{
   // The steps of gui_toggle written out, as this flag too is an unsigned char and does not fit
   // its int reference.
   video_enable_vsync = (unsigned char)gui_flip(video_enable_vsync);
   gui_update_menus();
   gui_message("VSync %s.", gui_state_text(video_enable_vsync));
   return D_O_K;
}

int gui_video_sprites_a(void) { return gui_toggle(ppu_sprites_layer_a, nullptr, "Video sprites layer A %s."); }
int gui_video_sprites_b(void) { return gui_toggle(ppu_sprites_layer_b, nullptr, "Video sprites layer B %s."); }
int gui_video_background(void) { return gui_toggle(ppu_background_layer, nullptr, "Video background layer %s."); }

static int gui_toggle_clipping(int bit, const char *message)
{
   // The two edges are separate bits of one variable, so both can be clipped at once and flipping
   // one keeps the other.
   video_edge_clipping ^= bit;
   gui_update_menus();
   // The mask yields the bit's own value, not necessarily 1; gui_state_text takes any nonzero
   // value as enabled.
   gui_message(message, gui_state_text(video_edge_clipping & bit));
   return D_O_K;
}

int gui_video_hide_horizontal(void)
{
   return gui_toggle_clipping(VIDEO_EDGE_CLIP_HORIZONTAL, "Video horizontal edge clipping %s.");
}
int gui_video_hide_vertical(void)
{
   return gui_toggle_clipping(VIDEO_EDGE_CLIP_VERTICAL, "Video vertical edge clipping %s.");
}

// Back to the game at once, without reopening the menu interface.
int gui_video_flip_mirroring(void)
{
   ppu_toggle_mirroring();
   // gui_needs_restart is left alone, which is the difference from gui_restart_mode.
   return D_CLOSE;
}

// A palette of the embedded data, by its datafile index (also its id).
static int gui_set_palette(int id, const char *name)
{
   // The palette setter keeps this pointer instead of a copy, so the datafile must stay loaded
   // while the palette is in use.
   video_set_palette((const RGB *)datafile[id].dat);
   // The id is set apart from the colours and before the check marks are refreshed, so that they
   // can follow the new choice.
   video_set_palette_id(id);
   gui_update_menus();
   gui_redraw();
   gui_message("Video palette set to %s.", name);
   return D_O_K;
}

int gui_video_palette_ntsc_color(void) { return gui_set_palette(DEFAULT_PALETTE, "NTSC color"); }
int gui_video_palette_ntsc_grayscale(void) { return gui_set_palette(GRAYSCALE_PALETTE, "NTSC grayscale"); }
int gui_video_palette_gnuboy(void) { return gui_set_palette(GNUBOY_PALETTE, "gnuboy"); }
int gui_video_palette_nester(void) { return gui_set_palette(NESTER_PALETTE, "NESter"); }
int gui_video_palette_nesticle(void) { return gui_set_palette(NESTICLE_PALETTE, "NESticle"); }
int gui_video_palette_modern_ntsc(void) { return gui_set_palette(MODERN_NTSC_PALETTE, "modern NTSC"); }
int gui_video_palette_modern_pal(void) { return gui_set_palette(MODERN_PAL_PALETTE, "modern PAL"); }
int gui_video_palette_ega_1(void) { return gui_set_palette(EGA_PALETTE_1, "EGA (mode 1)"); }
int gui_video_palette_ega_2(void) { return gui_set_palette(EGA_PALETTE_2, "EGA (mode 2)"); }

// An 8-bit component of the file as a 6-bit one: c / 4 rounded, so 0 to 255
// give 0 to 64; 64 is kept to 63, the largest the palette holds (a 64 would
// also be saved as 0 in snapshots). A read past the end (-1) gives 0.
static unsigned char gui_palette_component(int c)
{
   // The sum is cut to an integer, so adding 0.5 rounds: 1 gives 0.75 and becomes 0, 2 gives 1.0
   // and becomes 1. From 254 on the result is 64, which the next line lowers to 63.
   const int value = (int)(c * 0.25 + 0.5);
   return (unsigned char)(value > 63 ? 63 : value);
}

int gui_video_palette_custom(void)
{
   // Opened before anything is changed: if the file is missing, the palette in force and its id
   // stay as they are. "r" is Allegro's plain read mode, without unpacking.
   PACKFILE *file = pack_fopen(gui_custom_palette_name, "r");
   if (!file) {
      gui_error("Error opening QELVANE.PAL!");
      return D_O_K;
   }
   // Blackens entry 0 and entries 65 to 255, which the loop does not fill, and removes what an
   // earlier load left.
   std::memset(gui_custom_palette, 0, sizeof gui_custom_palette);
   // Shifted by one: NES colour n goes to entry n + 1. Entry 34 holds colour 0x21 and comes from
   // bytes 99 to 101 of the file, as (34 - 1) x 3 = 99. All 64 entries take 192 bytes; a shorter
   // file leaves the remaining components at 0.
   for (int entry = 1; entry <= 64; entry++) {
      RGB &rgb = gui_custom_palette[entry];
      // Each read moves the file on by one byte, so these three statements must stay in the order
      // red, green, blue.
      rgb.r = gui_palette_component(pack_getc(file));
      rgb.g = gui_palette_component(pack_getc(file));
      rgb.b = gui_palette_component(pack_getc(file));
   }
   pack_fclose(file);

   // Set again on every load, even when this same array is already the palette in force, so that
   // the new contents are taken up.
   video_set_palette(gui_custom_palette);
   // -1 cannot be a datafile index, so the custom palette is not mistaken for an embedded one.
   video_set_palette_id(-1);
   gui_update_menus();
   gui_redraw();
   gui_message("Video palette set to custom.");
   return D_O_K;
}

// ---------------------------------------------------------------- Options

int gui_input_toggle_zapper(void) { return gui_toggle(input_enable_zapper, nullptr, "Zapper emulation %s."); }

static int gui_set_cpu_usage(int usage, const char *name)
{
   // The value is stored with no follow-up step, and the menus stay open.
   gui_choose(machine_cpu_usage, usage, nullptr);
   gui_message("System CPU usage set to %s.", name);
   return D_O_K;
}

int gui_cpu_usage_passive(void) { return gui_set_cpu_usage(MACHINE_CPU_USAGE_PASSIVE, "passive"); }
int gui_cpu_usage_normal(void) { return gui_set_cpu_usage(MACHINE_CPU_USAGE_NORMAL, "normal"); }
int gui_cpu_usage_aggressive(void) { return gui_set_cpu_usage(MACHINE_CPU_USAGE_AGGRESSIVE, "aggressive"); }

// The menu interface reopens in the theme's colours, pointer and palette.
static int gui_apply_theme(int theme)
{
   // The theme must be selected before the interface closes, since the reopening is what brings
   // its look to the screen.
   gui_select_theme(theme);
   return gui_restart_mode();
}

int gui_theme_classic(void) { return gui_apply_theme(GUI_THEME_CLASSIC); }
int gui_theme_stainless_steel(void) { return gui_apply_theme(GUI_THEME_STAINLESS_STEEL); }
int gui_theme_zero_4(void) { return gui_apply_theme(GUI_THEME_ZERO_4); }
int gui_theme_panta(void) { return gui_apply_theme(GUI_THEME_PANTA); }
int gui_theme_xodiac(void) { return gui_apply_theme(GUI_THEME_XODIAC); }
int gui_theme_monochrome(void) { return gui_apply_theme(GUI_THEME_MONOCHROME); }
int gui_theme_essence(void) { return gui_apply_theme(GUI_THEME_ESSENCE); }
int gui_theme_voodoo(void) { return gui_apply_theme(GUI_THEME_VOODOO); }
int gui_theme_hugs_and_kisses(void) { return gui_apply_theme(GUI_THEME_HUGS_AND_KISSES); }
