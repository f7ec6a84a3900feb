// The setting commands run through the items of the real menu tree: the
// setting each changes, its message, its check mark, the key it is written
// under and that the value written reads back unchanged; the region rule,
// the themes, Flip Mirroring, the raw sound dump and the custom palette; and
// the tree itself with its texts and keys.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/input.h"
#include "core/machine.h"
#include "core/ppu.h"
#include "core/ppu_memory.h"
#include "core/rom.h"
#include "gui/commands.h"
#include "gui/settings.h"
#include "gui_support.h"
#include "malloc_failure.h"
#include "sound/apu.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "test_support.h"
#include "settings_support.h"

namespace {

// Every setting a command of this menu changes, in one list.
std::vector<int> all_settings(void)
{
   // The vectors are compared element by element, so a setting missing here is not covered by the
   // read-back check in the table test. The layer switches and the palette number are left out
   // because their rows have no key and are not expected to survive a save and load.
   return {input_autosave_interval, machine_region_setting, machine_cpu_usage, input_enable_zapper,
           audio_enable_output, audio_subsystem, audio_sample_rate, audio_sample_size, audio_pseudo_stereo,
           audio_interpolation, audio_hard_sync, papu_filter_list, papu_swap_channels, papu_anti_alias,
           papu_spatial_stereo, papu_dithering, papu_enable_square_1, papu_enable_square_2,
           papu_enable_triangle, papu_enable_noise, papu_enable_dmc, papu_enable_exsound, papu_ideal_triangle,
           papu_linear_echo, video_blitter_id, video_filter_list, video_enable_vsync, video_edge_clipping};
}

// The item of the command in the menu tree is chosen: its callback runs.
int choose(int (*proc)(void))
{
   // The item is looked up by its callback, so a command that is in no menu gives -1 here. That
   // differs from both D_O_K (0) and D_CLOSE (1), and a caller that checks the result fails
   // cleanly instead of calling through a null pointer.
   MENU *m = gui_test_item(proc);
   if (!m || !m->proc)
      return -1;
   // As Allegro runs it.
   active_menu = m;
   // The callback's own result is passed on: D_O_K keeps the menu open, D_CLOSE closes it. Callers
   // that ignore it rely on the state they check afterwards to notice a command that did not run.
   return m->proc();
}

// The menus built, the settings at their start values (no sound is
// installed: the subsystem is "none"), and everything put back afterwards.
class SettingCommands : public testing::Test {
 protected:
   // Runs after the screen and session members are constructed. The order inside matters: the
   // caller's configuration is pushed first, then config data of length 0 takes its place so that
   // load_all finds no stored keys, and only then are single values set by hand, since load_all
   // would overwrite audio_subsystem if it came later.
   void SetUp() override
   {
      push_config_state();
      set_config_data("", 0);
      load_all();
      audio_subsystem = AUDIO_SUBSYSTEM_NONE;
      // The layers have no config key in the tables below, so they are set by hand, both here and
      // in TearDown, and one test's switch does not leak into the next.
      ppu_sprites_layer_a = ppu_sprites_layer_b = ppu_background_layer = 1;
      machine_type = MACHINE_TYPE_NTSC;
      rom_is_loaded = 0;
      gui_needs_restart = 0;
      gui_message_text[0] = 0;
      // A fatal failure in SetUp makes GoogleTest skip the test body, so no command runs without a
      // screen; TearDown is still called.
      ASSERT_TRUE(screen.ok());
   }
   // Works on the same replaced configuration as SetUp: it is emptied and loaded once more to
   // bring the settings back to their start values, and only then is the caller's configuration
   // popped. Popping first would make load_all read the caller's keys instead. The file name is
   // cleared because the region tests write it, and the recording is stopped in case a test ended
   // before doing so itself.
   void TearDown() override
   {
      set_config_data("", 0);
      load_all();
      pop_config_state();
      ppu_sprites_layer_a = ppu_sprites_layer_b = ppu_background_layer = 1;
      machine_type = MACHINE_TYPE_NTSC;
      std::memset(global_rom.file_name, 0, sizeof global_rom.file_name);
      papu_stop_record();
   }

   // Members are built in this order and destroyed in reverse, so the screen exists before the
   // session and outlives it. Both are still alive while TearDown runs.
   GuiScreen screen{32, 320, 240};
   GuiSession session;
};

// ---------------------------------------------------------------- the table

struct CommandCase {
   // Also becomes the last part of the test's name through case_name, so it must be unique within
   // its table and made of letters and digits only.
   const char *name;
   int (*proc)(void);
   void (*before)(void);  // the state before the command (after the start values), or null
   int (*setting)(void);  // the setting afterwards
   int value;             // ... is this
   // Compared as a whole string, so a change to the wording or punctuation of a message needs a
   // change in its row.
   const char *message;
   const char *section;   // where it is stored, or null: it lasts for the run only
   // Null together with section; the test looks only at section before it uses both.
   const char *key;
   bool marked;           // the item's check mark afterwards
};

// The parameter comes in through WithParamInterface rather than TestWithParam because
// SettingCommands is already a testing::Test and also serves the plain TEST_F tests further down.
class SettingCommand : public SettingCommands, public testing::WithParamInterface<CommandCase> {};

// One row is one run: bring about the state before, choose the item, check the setting, message
// and mark, then save to an emptied configuration and load from it. The second half runs for rows
// without a key too, where it shows that saving and loading leaves the listed settings alone.
TEST_P(SettingCommand, ChangesItsSettingReportsMarksAndStoresIt)
{
   const CommandCase &c = GetParam();
   // Runs after SetUp, so a row without this function starts from what load_all gave plus the
   // values SetUp sets by hand.
   if (c.before)
      c.before();
   EXPECT_EQ(choose(c.proc), D_O_K);
   EXPECT_EQ(c.setting(), c.value);
   EXPECT_STREQ(gui_message_text, c.message);
   EXPECT_EQ(gui_test_checked(c.proc), c.marked);
   EXPECT_FALSE(gui_needs_restart) << "only display modes and themes reopen the menu";

   // Written at shut-down under its key, and read back unchanged at the next
   // start: the value is one its module's checked reader accepts as it is.
   const std::vector<int> in_force = all_settings();
   // Emptied again so that a key found below can only come from this save_all. The settings in
   // force must be copied before this point, because load_all later writes to the same variables.
   set_config_data("", 0);
   save_all();
   if (c.section) {
      // The default text cannot equal a number, so a key that was not written shows up as
      // "(missing)" in the failure. Values are stored in decimal: filter mask 0xA is expected as
      // "10".
      EXPECT_STREQ(get_config_string(c.section, c.key, "(missing)"), std::to_string(c.value).c_str());
   }
   load_all();
   EXPECT_EQ(all_settings(), in_force) << "a value changed on reading it back";
}

// These small readers let a table row name a setting as a plain function pointer, whether it is a
// variable or sits behind a getter such as video_get_blitter. They also delay the read until the
// command has run; a value placed in the table would be fixed when the table is built.
int autosave(void) { return input_autosave_interval; }
int region(void) { return machine_region_setting; }
int output(void) { return audio_enable_output; }
int subsystem(void) { return audio_subsystem; }
int rate(void) { return audio_sample_rate; }
int channels(void) { return audio_pseudo_stereo; }
int swap(void) { return papu_swap_channels; }
int sample_size(void) { return audio_sample_size; }
int interpolation(void) { return audio_interpolation; }
int dithering(void) { return papu_dithering; }
int anti_alias(void) { return papu_anti_alias; }
int echo(void) { return papu_linear_echo; }
int spatial(void) { return papu_spatial_stereo; }
int filters(void) { return papu_get_filter_list(); }
int square_1(void) { return papu_enable_square_1; }
int square_2(void) { return papu_enable_square_2; }
int triangle(void) { return papu_enable_triangle; }
int noise(void) { return papu_enable_noise; }
int dmc(void) { return papu_enable_dmc; }
int exsound(void) { return papu_enable_exsound; }
int ideal_triangle(void) { return papu_ideal_triangle; }
int hard_sync(void) { return audio_hard_sync; }
int blitter(void) { return video_get_blitter(); }
int scanlines(void) { return video_get_filter_list(); }
int vsync(void) { return video_enable_vsync; }
int sprites_a(void) { return ppu_sprites_layer_a; }
int sprites_b(void) { return ppu_sprites_layer_b; }
int background(void) { return ppu_background_layer; }
int clipping(void) { return video_edge_clipping; }
int palette(void) { return video_get_palette_id(); }
int zapper(void) { return input_enable_zapper; }
int cpu_usage(void) { return machine_cpu_usage; }

// Output on (nothing is installed with the subsystem "none"), or off so that
// choosing the Allegro subsystem installs nothing either.
void output_on(void) { audio_enable_output = 1; }
void output_off(void) { audio_enable_output = 0; }
// The start state for channel swapping and the spatial modes. The row SpatialMode2InMono shows why
// it matters: with one channel, choosing a spatial mode leaves the effect at 0.
void stereo(void) { audio_pseudo_stereo = AUDIO_STEREO; }

// Rows that choose a value the setting may already have move it away first: AutosaveDisabled
// begins at 30 so that the expected 0 is a real change, and RegionAutomatic begins at PAL. The
// lambdas capture nothing, which is what lets them convert to the plain function pointer in
// CommandCase.
CommandCase machine_cases[] = {
   {"AutosaveDisabled", gui_autosave_disabled, [] { input_autosave_interval = 30; }, autosave, 0,
    "Autosave disabled.", "timing", "autosave_interval", true},
   {"Autosave10", gui_autosave_10, nullptr, autosave, 10, "Autosave interval set to 10 seconds.", "timing",
    "autosave_interval", true},
   {"Autosave30", gui_autosave_30, nullptr, autosave, 30, "Autosave interval set to 30 seconds.", "timing",
    "autosave_interval", true},
   {"Autosave60", gui_autosave_60, nullptr, autosave, 60, "Autosave interval set to 60 seconds.", "timing",
    "autosave_interval", true},
   {"RegionAutomatic", gui_region_automatic, [] { machine_region_setting = MACHINE_REGION_PAL; }, region,
    MACHINE_REGION_AUTOMATIC, "System region set to automatic.", "timing", "machine_region", true},
   {"RegionNtsc", gui_region_ntsc, nullptr, region, MACHINE_REGION_NTSC, "System region set to NTSC.", "timing",
    "machine_region", true},
   {"RegionPal", gui_region_pal, nullptr, region, MACHINE_REGION_PAL, "System region set to PAL.", "timing",
    "machine_region", true},
};

// The filter rows trace one bit mask. From 0x9 (mode 1 plus high pass), choosing mode 2 clears bit
// 0x1, sets 0x2 and keeps 0x8, giving 0xA; choosing it again gives 0x8. Switching a mode off
// clears its own bit alone: 0x7 becomes 0x6. The section and key do not follow from the variable's
// name: papu_swap_channels is stored under "audio", and papu_anti_alias under "interpolate", which
// is a different key from the "interpolation" of audio_interpolation.
CommandCase audio_cases[] = {
   {"Enabled", gui_audio_toggle_enabled, output_on, output, 0, "Audio rendering and output disabled.", "audio",
    "enable_output", false},
   {"SubsystemNone", gui_audio_subsystem_none, [] { audio_subsystem = AUDIO_SUBSYSTEM_ALLEGRO; }, subsystem,
    AUDIO_SUBSYSTEM_NONE, "Audio subsystem set to NONE.", "audio", "subsystem", true},
   {"SubsystemAllegro", gui_audio_subsystem_allegro, output_off, subsystem, AUDIO_SUBSYSTEM_ALLEGRO,
    "Audio subsystem set to Allegro.", "audio", "subsystem", true},
   {"SubsystemOpenAl", gui_audio_subsystem_openal, nullptr, subsystem, AUDIO_SUBSYSTEM_OPENAL,
    "Audio subsystem set to OpenAL.", "audio", "subsystem", true},
   {"Rate8000", gui_audio_rate_8000, output_on, rate, 8000, "Audio mixing frequency set to 8000 Hz.", "audio",
    "sample_rate", true},
   {"Rate11025", gui_audio_rate_11025, output_on, rate, 11025, "Audio mixing frequency set to 11025 Hz.", "audio",
    "sample_rate", true},
   {"Rate16000", gui_audio_rate_16000, output_on, rate, 16000, "Audio mixing frequency set to 16000 Hz.", "audio",
    "sample_rate", true},
   {"Rate22050", gui_audio_rate_22050, output_on, rate, 22050, "Audio mixing frequency set to 22050 Hz.", "audio",
    "sample_rate", true},
   {"Rate32000", gui_audio_rate_32000, output_on, rate, 32000, "Audio mixing frequency set to 32000 Hz.", "audio",
    "sample_rate", true},
   {"Rate44100", gui_audio_rate_44100, output_on, rate, 44100, "Audio mixing frequency set to 44100 Hz.", "audio",
    "sample_rate", true},
   {"Rate48000", gui_audio_rate_48000, [] { audio_sample_rate = 8000; }, rate, 48000,
    "Audio mixing frequency set to 48000 Hz.", "audio", "sample_rate", true},
   {"Rate80200", gui_audio_rate_80200, output_on, rate, 80200, "Audio mixing frequency set to 80200 Hz.", "audio",
    "sample_rate", true},
   {"Rate96000", gui_audio_rate_96000, output_on, rate, 96000, "Audio mixing frequency set to 96000 Hz.", "audio",
    "sample_rate", true},
   {"Mono", gui_audio_mono, nullptr, channels, AUDIO_MONO, "Audio channels set to mono.", "audio", "pseudo_stereo",
    true},
   {"StereoMix", gui_audio_stereo_mix, nullptr, channels, AUDIO_STEREO_MIX,
    "Audio channels set to mono with stereo mixing.", "audio", "pseudo_stereo", true},
   {"PseudoStereo1", gui_audio_pseudo_stereo_1, nullptr, channels, AUDIO_PSEUDO_STEREO_1,
    "Audio channels set to pseudo stereo (mode 1).", "audio", "pseudo_stereo", true},
   {"PseudoStereo2", gui_audio_pseudo_stereo_2, nullptr, channels, AUDIO_PSEUDO_STEREO_2,
    "Audio channels set to pseudo stereo (mode 2).", "audio", "pseudo_stereo", true},
   {"Stereo", gui_audio_stereo, [] { audio_pseudo_stereo = AUDIO_MONO; }, channels, AUDIO_STEREO,
    "Audio channels set to stereo.", "audio", "pseudo_stereo", true},
   {"SwapChannels", gui_audio_swap_channels, stereo, swap, 1, "Audio stereo channel swapping enabled.", "audio",
    "swap_channels", true},
   {"QualityLow", gui_audio_quality_low, nullptr, sample_size, 8, "Audio mixing quality set to low (8-bit).",
    "audio", "sample_size", true},
   {"QualityHigh", gui_audio_quality_high, [] { audio_sample_size = 8; }, sample_size, 16,
    "Audio mixing quality set to high (16-bit).", "audio", "sample_size", true},
   {"Interpolation", gui_audio_interpolation, nullptr, interpolation, 0, "Audio interpolation disabled.", "audio",
    "interpolation", false},
   {"Dithering", gui_audio_dithering, nullptr, dithering, 1, "Audio dithering enabled.", "audio", "dithering",
    true},
   {"AntiAliasOff", gui_audio_anti_alias_off, [] { papu_anti_alias = 3; }, anti_alias, 0,
    "Audio anti-aliasing disabled.", "audio", "interpolate", true},
   {"AntiAlias2x", gui_audio_anti_alias_2x, output_on, anti_alias, 1,
    "Audio anti-aliasing method set to bilinear 2X.", "audio", "interpolate", true},
   {"AntiAlias4x", gui_audio_anti_alias_4x, output_on, anti_alias, 2,
    "Audio anti-aliasing method set to bilinear 4X.", "audio", "interpolate", true},
   {"AntiAlias8x", gui_audio_anti_alias_8x, output_on, anti_alias, 3,
    "Audio anti-aliasing method set to bilinear 8X.", "audio", "interpolate", true},
   {"AntiAlias16x", gui_audio_anti_alias_16x, output_on, anti_alias, 4,
    "Audio anti-aliasing method set to bilinear 16X.", "audio", "interpolate", true},
   {"LinearEcho", gui_audio_linear_echo, output_on, echo, 1, "Audio linear echo effect enabled.", "papu",
    "linear_echo", true},
   // Another mode replaces the one on; the one on turns the effect off.
   {"SpatialMode1", gui_audio_spatial_stereo_1, stereo, spatial, 1,
    "Audio spatial stereo effect enabled (mode 1).", "audio", "spatial_stereo", true},
   {"SpatialMode3OverMode1", gui_audio_spatial_stereo_3, [] { stereo(), papu_spatial_stereo = 1; }, spatial, 3,
    "Audio spatial stereo effect enabled (mode 3).", "audio", "spatial_stereo", true},
   {"SpatialMode3Again", gui_audio_spatial_stereo_3, [] { stereo(), papu_spatial_stereo = 3; }, spatial, 0,
    "Audio spatial stereo effect disabled.", "audio", "spatial_stereo", false},
   {"SpatialMode2InMono", gui_audio_spatial_stereo_2, [] { audio_pseudo_stereo = AUDIO_MONO; }, spatial, 0,
    "Audio spatial stereo effect disabled.", "audio", "spatial_stereo", false},
   // The low-pass modes are one exclusive group; high pass (8) and
   // delta-sigma (0x10) stay as they are.
   {"LowPass2OverMode1", gui_audio_low_pass_2, [] { papu_set_filter_list(0x9); }, filters, 0xA,
    "Low pass audio filter enabled (mode 2).", "audio", "filter_list", true},
   {"LowPass2Again", gui_audio_low_pass_2, [] { papu_set_filter_list(0xA); }, filters, 0x8,
    "Low pass audio filter disabled.", "audio", "filter_list", false},
   {"LowPass3BesideDeltaSigma", gui_audio_low_pass_3, [] { papu_set_filter_list(0x10); }, filters, 0x14,
    "Low pass audio filter enabled (mode 3).", "audio", "filter_list", true},
   {"LowPass1OffOfThree", gui_audio_low_pass_1, [] { papu_set_filter_list(0x7); }, filters, 0x6,
    "Low pass audio filter disabled.", "audio", "filter_list", false},
   {"HighPass", gui_audio_high_pass, [] { papu_set_filter_list(0x1); }, filters, 0x9,
    "Toggled high pass audio filter.", "audio", "filter_list", true},
   {"DeltaSigmaOff", gui_audio_delta_sigma, [] { papu_set_filter_list(0x19); }, filters, 0x9,
    "Toggled delta-sigma audio filter.", "audio", "filter_list", false},
   {"SquareWaveA", gui_audio_square_1, nullptr, square_1, 0, "Audio square wave channel A disabled.", "papu",
    "enable_square_1", false},
   {"SquareWaveB", gui_audio_square_2, nullptr, square_2, 0, "Audio square wave channel B disabled.", "papu",
    "enable_square_2", false},
   {"TriangleWave", gui_audio_triangle, [] { papu_enable_triangle = 0; }, triangle, 1,
    "Audio triangle wave channel enabled.", "papu", "enable_triangle", true},
   {"WhiteNoise", gui_audio_noise, nullptr, noise, 0, "Audio white noise channel disabled.", "papu",
    "enable_noise", false},
   {"Digital", gui_audio_dmc, nullptr, dmc, 0, "Audio digital channel disabled.", "papu", "enable_dmc", false},
   {"Extended", gui_audio_exsound, nullptr, exsound, 0, "Audio extended channels disabled.", "papu",
    "enable_exsound", false},
   {"IdealTriangle", gui_audio_ideal_triangle, nullptr, ideal_triangle, 0,
    "Audio ideal triangle emulation disabled.", "papu", "ideal_triangle", false},
   {"HardSync", gui_audio_hard_sync, nullptr, hard_sync, 1, "Audio hard synchronization enabled.", "audio",
    "hard_sync", true},
};

// Scanline strengths are the values 1, 2 and 4, and choosing one replaces another: 1 becomes 2.
// Choosing the one already on clears only its bit, so 5 becomes 1. Edge clipping is two
// independent bits instead, horizontal 1 and vertical 2, so vertical on top of horizontal gives 3
// and switching it off returns to 1. Palette numbers are not in menu order, and PaletteModernNtsc
// starts from -1, the number the custom palette uses, to show that a built-in palette replaces a
// custom one.
CommandCase video_cases[] = {
   {"BlitterAutomatic", gui_video_blitter_automatic, nullptr, blitter, BLITTER_AUTOMATIC,
    "Video blitter set to automatic.", "video", "blitter", true},
   {"BlitterNormal", gui_video_blitter_normal, nullptr, blitter, 0, "Video blitter set to normal.", "video",
    "blitter", true},
   {"BlitterDes", gui_video_blitter_des, nullptr, blitter, 1, "Video blitter set to des engine.", "video",
    "blitter", true},
   {"BlitterInterpolated2x", gui_video_blitter_interpolated_2x, nullptr, blitter, 2,
    "Video blitter set to interpolated (2x).", "video", "blitter", true},
   {"Blitter2xscl", gui_video_blitter_2xscl, nullptr, blitter, 3, "Video blitter set to 2xSCL engine.", "video",
    "blitter", true},
   {"BlitterDesii", gui_video_blitter_desii, nullptr, blitter, 4, "Video blitter set to des 2 engine.", "video",
    "blitter", true},
   {"BlitterSuper2xscl", gui_video_blitter_super_2xscl, nullptr, blitter, 5,
    "Video blitter set to super 2xSCL engine.", "video", "blitter", true},
   {"BlitterUltra2xscl", gui_video_blitter_ultra_2xscl, nullptr, blitter, 6,
    "Video blitter set to ultra 2xSCL engine.", "video", "blitter", true},
   {"BlitterHq2x", gui_video_blitter_hq2x, nullptr, blitter, 7, "Video blitter set to hq2x filter.", "video",
    "blitter", true},
   {"BlitterNtsc", gui_video_blitter_ntsc, nullptr, blitter, 8, "Video blitter set to ntsc engine.", "video",
    "blitter", true},
   {"BlitterInterpolated3x", gui_video_blitter_interpolated_3x, nullptr, blitter, 9,
    "Video blitter set to interpolated (3x).", "video", "blitter", true},
   {"BlitterHq3x", gui_video_blitter_hq3x, nullptr, blitter, 10, "Video blitter set to hq3x filter.", "video",
    "blitter", true},
   {"BlitterHq4x", gui_video_blitter_hq4x, nullptr, blitter, 11, "Video blitter set to hq4x filter.", "video",
    "blitter", true},
   {"BlitterStretched", gui_video_blitter_stretched, [] { video_set_blitter(BLITTER_NORMAL); }, blitter, 12,
    "Video blitter set to stretched.", "video", "blitter", true},
   {"Scanlines25", gui_video_scanlines_25, nullptr, scanlines, 1, "Scanlines video filter enabled (25%).",
    "video", "filter_list", true},
   {"Scanlines50Over25", gui_video_scanlines_50, [] { video_set_filter_list(1); }, scanlines, 2,
    "Scanlines video filter enabled (50%).", "video", "filter_list", true},
   {"Scanlines50Again", gui_video_scanlines_50, [] { video_set_filter_list(2); }, scanlines, 0,
    "Scanlines video filter disabled.", "video", "filter_list", false},
   {"Scanlines100OffOfTwo", gui_video_scanlines_100, [] { video_set_filter_list(5); }, scanlines, 1,
    "Scanlines video filter disabled.", "video", "filter_list", false},
   {"VSync", gui_video_toggle_vsync, nullptr, vsync, 1, "VSync enabled.", "video", "enable_vsync", true},
   {"SpritesA", gui_video_sprites_a, nullptr, sprites_a, 0, "Video sprites layer A disabled.", nullptr, nullptr,
    false},
   {"SpritesB", gui_video_sprites_b, [] { ppu_sprites_layer_b = 0; }, sprites_b, 1,
    "Video sprites layer B enabled.", nullptr, nullptr, true},
   {"Background", gui_video_background, nullptr, background, 0, "Video background layer disabled.", nullptr,
    nullptr, false},
   {"HideHorizontal", gui_video_hide_horizontal, nullptr, clipping, 1, "Video horizontal edge clipping enabled.",
    "video", "edge_clipping", true},
   {"HideVerticalBesideHorizontal", gui_video_hide_vertical, [] { video_edge_clipping = 1; }, clipping, 3,
    "Video vertical edge clipping enabled.", "video", "edge_clipping", true},
   {"HideVerticalOff", gui_video_hide_vertical, [] { video_edge_clipping = 3; }, clipping, 1,
    "Video vertical edge clipping disabled.", "video", "edge_clipping", false},
   // The palette choice lasts for the run only.
   {"PaletteNtscColor", gui_video_palette_ntsc_color, nullptr, palette, 0, "Video palette set to NTSC color.",
    nullptr, nullptr, true},
   {"PaletteNtscGrayscale", gui_video_palette_ntsc_grayscale, nullptr, palette, 4,
    "Video palette set to NTSC grayscale.", nullptr, nullptr, true},
   {"PaletteGnuboy", gui_video_palette_gnuboy, nullptr, palette, 3, "Video palette set to gnuboy.", nullptr,
    nullptr, true},
   {"PaletteNester", gui_video_palette_nester, nullptr, palette, 22, "Video palette set to NESter.", nullptr,
    nullptr, true},
   {"PaletteNesticle", gui_video_palette_nesticle, nullptr, palette, 23, "Video palette set to NESticle.", nullptr,
    nullptr, true},
   {"PaletteModernNtsc", gui_video_palette_modern_ntsc, [] { video_set_palette_id(-1); }, palette, 20,
    "Video palette set to modern NTSC.", nullptr, nullptr, true},
   {"PaletteModernPal", gui_video_palette_modern_pal, nullptr, palette, 21, "Video palette set to modern PAL.",
    nullptr, nullptr, true},
   {"PaletteEga1", gui_video_palette_ega_1, nullptr, palette, 1, "Video palette set to EGA (mode 1).", nullptr,
    nullptr, true},
   {"PaletteEga2", gui_video_palette_ega_2, nullptr, palette, 2, "Video palette set to EGA (mode 2).", nullptr,
    nullptr, true},
};

// CpuUsageNormal starts from 2 so that the expected 1 is a change whatever the start value is.
CommandCase options_cases[] = {
   {"Zapper", gui_input_toggle_zapper, nullptr, zapper, 1, "Zapper emulation enabled.", "input", "enable_zapper",
    true},
   {"CpuUsagePassive", gui_cpu_usage_passive, nullptr, cpu_usage, 0, "System CPU usage set to passive.", "timing",
    "cpu_usage", true},
   {"CpuUsageNormal", gui_cpu_usage_normal, [] { machine_cpu_usage = 2; }, cpu_usage, 1,
    "System CPU usage set to normal.", "timing", "cpu_usage", true},
   {"CpuUsageAggressive", gui_cpu_usage_aggressive, nullptr, cpu_usage, 2, "System CPU usage set to aggressive.",
    "timing", "cpu_usage", true},
};

// GoogleTest would otherwise number the cases. With this, a failing row can be found by name, as
// in Machine/SettingCommand.ChangesItsSettingReportsMarksAndStoresIt/Autosave10.
std::string case_name(const testing::TestParamInfo<CommandCase> &info) { return info.param.name; }

// The prefix keeps the four tables apart, so a case name has to be unique only within its own
// table. ValuesIn takes the whole array, so a new row needs no change here.
INSTANTIATE_TEST_SUITE_P(Machine, SettingCommand, testing::ValuesIn(machine_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Audio, SettingCommand, testing::ValuesIn(audio_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Video, SettingCommand, testing::ValuesIn(video_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Options, SettingCommand, testing::ValuesIn(options_cases), case_name);

} // namespace

// ---------------------------------------------------------------- single commands

TEST_F(SettingCommands, ARestartedOutputFollowsTheNewSettings)
{
   // The steps build on each other: each expected number depends on the rate, anti-aliasing,
   // channels, sample size and region chosen before it, so they cannot be reordered without
   // working the numbers out again.
   audio_enable_output = 1;
   EXPECT_EQ(choose(gui_audio_rate_22050), D_O_K);
   // Integer division: 22050 / 60 is 367.5 and gives 367 samples a frame at the NTSC rate that
   // SetUp starts with.
   EXPECT_EQ(papu_samples_per_frame, 22050 / 60);
   choose(gui_audio_anti_alias_4x);
   // The multiplication comes before the division, so the result is 88200 / 60 = 1470 and not 367
   // * 4 = 1468.
   EXPECT_EQ(papu_samples_per_frame, 22050 * 4 / 60) << "the sound unit renders four times over";
   choose(gui_audio_mono);
   choose(gui_audio_quality_low);
   // With one channel of 8-bit samples the byte count equals the sample count, 1470. More channels
   // or 16-bit samples would make the two differ.
   EXPECT_EQ(papu_frame_bytes, 22050 * 4 / 60) << "one byte a sample, one channel";
   choose(gui_region_pal);
   // The region command has to reach the sound side as well: the same 88200 samples a second
   // spread over 50 frames give 1764 a frame.
   EXPECT_EQ(papu_samples_per_frame, 22050 * 4 / 50) << "50 frames a second";
}

TEST_F(SettingCommands, ABlitterWithoutItsMemoryIsNotReportedAsSet)
{
   // Gives the command a known blitter to fall back to, which the message and the check mark below
   // both name.
   video_set_blitter(BLITTER_NORMAL);
   ::testing::internal::CaptureStdout();
   // Armed after the output capture has started and released before the captured text is fetched,
   // because both of those may allocate memory themselves. The captured text is thrown away, not
   // checked.
   test_fail_malloc_after(0);
   // The command returns D_O_K even when it fails, so only the message, the blitter in force and
   // the marks tell the two outcomes apart.
   EXPECT_EQ(choose(gui_video_blitter_hq2x), D_O_K);
   test_malloc_normal();
   ::testing::internal::GetCapturedStdout();
   EXPECT_EQ(video_get_blitter(), BLITTER_NORMAL);
   EXPECT_STREQ(gui_message_text, "Video blitter hq2x filter could not be set up; it stays normal.");
   EXPECT_TRUE(gui_test_checked(gui_video_blitter_normal));
   EXPECT_FALSE(gui_test_checked(gui_video_blitter_hq2x));
}

// One combination of region command, cartridge state and file name, with the machine type it must
// lead to. No cartridge is really loaded; the rule is driven by the flag and the name alone.
struct RegionCase {
   const char *name;
   int (*proc)(void);
   bool loaded;
   const char *file_name;
   int type;
};

class RegionRule : public SettingCommands, public testing::WithParamInterface<RegionCase> {};

// Checks that machine_type itself follows when the command is chosen, without a restart or reload
// in between. The table test above covers only the stored setting.
TEST_P(RegionRule, SetsTheMachineTypeAtOnce)
{
   const RegionCase &c = GetParam();
   rom_is_loaded = c.loaded;
   // Allegro's bounded copy takes the size of the destination in bytes and terminates the string
   // within it. TearDown zeroes the whole field again.
   ustrzcpy(global_rom.file_name, sizeof global_rom.file_name, c.file_name);
   // Starts from the opposite of the expected type, so a command that leaves machine_type alone
   // fails: a case expecting NTSC begins as PAL.
   machine_type = c.type == MACHINE_TYPE_PAL ? MACHINE_TYPE_NTSC : MACHINE_TYPE_PAL;
   choose(c.proc);
   EXPECT_EQ(machine_type, c.type);
   // Cleared before TearDown runs, since there is no real cartridge behind the flag. EXPECT_EQ
   // does not end the test on a failure, so this line is reached either way.
   rom_is_loaded = 0;
}

// Taken together the rows give the rule. Automatic chooses PAL only when a cartridge is loaded and
// its name has "(E)" with a capital letter; the same name without a cartridge, or with "(e)",
// gives NTSC. An explicit NTSC or PAL wins over the name and needs no cartridge.
INSTANTIATE_TEST_SUITE_P(
   Regions, RegionRule,
   testing::Values(RegionCase{"AutomaticWithoutCartridge", gui_region_automatic, false, "Game (E).nes",
                              MACHINE_TYPE_NTSC},
                   RegionCase{"AutomaticEurope", gui_region_automatic, true, "Game (E).nes", MACHINE_TYPE_PAL},
                   RegionCase{"AutomaticLowerCaseE", gui_region_automatic, true, "Game (e).nes", MACHINE_TYPE_NTSC},
                   RegionCase{"AutomaticUsa", gui_region_automatic, true, "Game (U).nes", MACHINE_TYPE_NTSC},
                   RegionCase{"NtscForAEuropeanCartridge", gui_region_ntsc, true, "Game (E).nes",
                              MACHINE_TYPE_NTSC},
                   RegionCase{"PalWithoutCartridge", gui_region_pal, false, "", MACHINE_TYPE_PAL}),
   [](const testing::TestParamInfo<RegionCase> &info) { return std::string(info.param.name); });

TEST_F(SettingCommands, ThemesReopenTheMenuInTheirColoursAndAreWrittenBack)
{
   // Each position must match the theme's index, because the loop compares gui_theme_index and
   // gui_themes with t. If GUI_THEME_COUNT grows without a new entry here, the array still
   // compiles and its last elements are null.
   int (*const themes[GUI_THEME_COUNT])(void) = {
      gui_theme_classic, gui_theme_stainless_steel, gui_theme_zero_4,  gui_theme_panta,          gui_theme_xodiac,
      gui_theme_monochrome, gui_theme_essence,    gui_theme_voodoo, gui_theme_hugs_and_kisses};
   for (int t = 0; t < GUI_THEME_COUNT; t++) {
      // Lowered before each choice so that the check below sees the flag raised by this theme and
      // not by the one before.
      gui_needs_restart = 0;
      EXPECT_EQ(choose(themes[t]), D_CLOSE) << t;
      EXPECT_TRUE(gui_needs_restart) << t;
      EXPECT_EQ(gui_theme_index, t);
      EXPECT_EQ(gui_selected_theme, &gui_themes[t]);
      // The marks are brought up to date by hand here before they are read, whereas the table test
      // reads them straight after the callback. The inner loop then requires exactly one marked
      // theme.
      gui_update_menus();
      for (int other = 0; other < GUI_THEME_COUNT; other++)
         EXPECT_EQ(gui_test_checked(themes[other]), other == t) << t << " " << other;
   }
   // These checks look at the theme chosen last in the loop, which uses the generic mouse sprite
   // and palette. The Zero 4 theme is chosen afterwards as a contrast, since it does have an
   // image.
   EXPECT_EQ(gui_background_image, nullptr) << "the colour themes have no desktop image";
   EXPECT_EQ(gui_mouse_sprite, datafile[GUI_GENERIC_THEME_MOUSE_SPRITE].dat);
   EXPECT_EQ(gui_theme_palette, datafile[GUI_GENERIC_THEME_PALETTE].dat);
   gui_needs_restart = 0;

   choose(gui_theme_zero_4);
   EXPECT_EQ(gui_background_image, datafile[GUI_ZERO_4_THEME_BACKGROUND_IMAGE].dat);
   // gui_exit is what stores the theme, and gui_init reads it again, so the pair plays a shut-down
   // and the next start. It also leaves the GUI initialised for the rest of the fixture.
   gui_exit();
   EXPECT_EQ(get_config_int("gui", "theme", -1), GUI_THEME_ZERO_4);
   gui_init();
   EXPECT_EQ(gui_selected_theme, &gui_themes[GUI_THEME_ZERO_4]) << "in effect at the next start";
   gui_needs_restart = 0;
}

TEST_F(SettingCommands, FlipMirroringSwapsAndGoesBackToTheGame)
{
   ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
   gui_needs_restart = 0;
   // The callback is called directly because its result is the point: D_CLOSE without
   // gui_needs_restart ends the menu for good, while a theme returns the same D_CLOSE but raises
   // the flag to have the menu opened again.
   EXPECT_EQ(gui_video_flip_mirroring(), D_CLOSE);
   EXPECT_FALSE(gui_needs_restart) << "the game resumes, the menu does not reopen";
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_VERTICAL);
   gui_video_flip_mirroring();
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_HORIZONTAL);
   ppu_set_mirroring(PPU_MIRRORING_FOUR_SCREEN);
   gui_video_flip_mirroring();
   // Four-screen mirroring has no opposite to swap with, so the command must leave it as it is.
   EXPECT_EQ(ppu_get_mirroring(), PPU_MIRRORING_FOUR_SCREEN);
   EXPECT_FALSE(gui_test_checked(gui_video_flip_mirroring));
   // TearDown does not touch the mirroring, so the test puts it back itself.
   ppu_set_mirroring(PPU_MIRRORING_HORIZONTAL);
}

// ---------------------------------------------------------------- the raw sound dump

namespace {

bool file_exists(const char *path)
{
   struct stat info;
   // True for whatever exists under the name, a folder included; a failure of stat for another
   // reason also counts as not there.
   return stat(path, &info) == 0;
}

} // namespace

TEST_F(SettingCommands, RecordStartAndStopSwapTheirItems)
{
   // A dump left by an earlier run would let the existence check below pass without the command
   // having created anything.
   std::remove(papu_record_name);
   EXPECT_EQ(choose(gui_audio_record_start), D_O_K);
   EXPECT_STREQ(gui_message_text, "Audio recording session started.");
   EXPECT_TRUE(papu_recording);
   EXPECT_TRUE(file_exists(papu_record_name));
   // Exactly one of the two items can be chosen at a time, and the checks after the stop show the
   // pair reversed. This keeps a second start from being chosen while a recording runs.
   EXPECT_TRUE(gui_test_disabled(gui_audio_record_start));
   EXPECT_FALSE(gui_test_disabled(gui_audio_record_stop));

   EXPECT_EQ(choose(gui_audio_record_stop), D_O_K);
   EXPECT_STREQ(gui_message_text, "Audio recording session stopped.");
   EXPECT_FALSE(papu_recording);
   EXPECT_FALSE(gui_test_disabled(gui_audio_record_start));
   EXPECT_TRUE(gui_test_disabled(gui_audio_record_stop));
   for (int (*proc)(void) : {gui_audio_record_start, gui_audio_record_stop})
      EXPECT_FALSE(gui_test_checked(proc)) << "never marked";
   std::remove(papu_record_name);
}

TEST_F(SettingCommands, ARecordThatCannotStartSaysWhyAndChangesNothing)
{
   // On POSIX systems remove also deletes an empty folder, so this clears a leftover of either
   // kind; mkdir would fail if the name were still taken.
   std::remove(papu_record_name);
   // Opening a folder for writing fails whatever the user's rights are, which makes this a
   // dependable way to block the dump. The reason at the end of the expected message is the
   // system's text for that error.
   ASSERT_EQ(mkdir(papu_record_name, 0700), 0) << "a folder where the dump should go";
   EXPECT_EQ(choose(gui_audio_record_start), D_O_K);
   EXPECT_FALSE(papu_recording);
   EXPECT_STREQ(gui_message_text, "Could not start the audio recording to apudump.raw: Is a directory.");
   EXPECT_FALSE(gui_test_disabled(gui_audio_record_start)) << "both items as they were";
   EXPECT_TRUE(gui_test_disabled(gui_audio_record_stop));
   // The folder must go, or later recordings under the same name could not create their file.
   rmdir(papu_record_name);
}

// ---------------------------------------------------------------- the custom palette

namespace {

// ASSERT_NE needs a function returning void, and on a failure it leaves only this helper: the
// calling test goes on and fails at its own checks. Mode "wb" truncates, so the file holds exactly
// the given bytes.
void write_palette_file(const std::vector<unsigned char> &bytes)
{
   FILE *file = std::fopen(gui_custom_palette_name, "wb");
   ASSERT_NE(file, nullptr);
   std::fwrite(bytes.data(), 1, bytes.size(), file);
   std::fclose(file);
}

// A component of the file as the palette holds it.
int expected_component(int byte)
{
   // Scales 0..255 down to the 0..63 of an Allegro palette, adding a half before truncation. Byte
   // 1 gives 0.75 and so 0, byte 2 gives 1.0 and so 1, while 254 gives 64.0 and 255 gives 64.25,
   // both 64 and one too many, hence the limit.
   const int value = (int)(byte * 0.25 + 0.5);
   return value > 63 ? 63 : value;
}

} // namespace

TEST_F(SettingCommands, CustomPaletteWithoutItsFileIsAnError)
{
   std::remove(gui_custom_palette_name);
   // Both the palette pointer and the number are remembered, because a failed load must leave the
   // palette in force untouched and not merely keep its number.
   const RGB *before = last_palette;
   const int id = video_get_palette_id();
   EXPECT_EQ(choose(gui_video_palette_custom), D_O_K);
   EXPECT_STREQ(gui_message_text, "Error opening QELVANE.PAL!");
   EXPECT_EQ(last_palette, before);
   EXPECT_EQ(video_get_palette_id(), id);
   EXPECT_FALSE(gui_test_checked(gui_video_palette_custom));
}

TEST_F(SettingCommands, CustomPaletteErrorIsShownInTheErrorColour)
{
   std::remove(gui_custom_palette_name);
   // Needed for the message to be drawn on the screen bitmap, which this test reads, rather than
   // just kept in gui_message_text. TearDown does not reset the flag, so it is cleared at the end.
   gui_active = 1;
   choose(gui_video_palette_custom);
   const int error = gui_test_pixel(GUI_COLOR_ERROR);
   int count = 0;
   // Counts the matching pixels in the bottom 40 rows, where the message appears. The limit of 20
   // is loose on purpose of the check: it does not depend on exact letter shapes, yet a few stray
   // pixels do not satisfy it.
   for (int y = screen.bitmap->h - 40; y < screen.bitmap->h; y++)
      for (int x = 0; x < screen.bitmap->w; x++)
         count += getpixel(screen.bitmap, x, y) == error;
   EXPECT_GT(count, 20) << "the message in the theme's error colour";
   gui_active = 0;
}

TEST_F(SettingCommands, CustomPaletteTakesSixtyFourTripletsKeptWithinSixtyThree)
{
   // The first three triplets hold the edge values of the rounding, and the loop fills the rest
   // with varied bytes, starting with 9 * 37 % 256 = 77, so that swapped components or shifted
   // entries show up. 192 bytes are 64 colours of three components.
   std::vector<unsigned char> bytes = {0, 128, 255, 254, 253, 252, 1, 2, 3};
   while (bytes.size() < 192)
      bytes.push_back((unsigned char)(bytes.size() * 37 % 256));
   bytes.push_back(255); // beyond the 64 colours: not read
   write_palette_file(bytes);

   EXPECT_EQ(choose(gui_video_palette_custom), D_O_K);
   EXPECT_STREQ(gui_message_text, "Video palette set to custom.");
   EXPECT_EQ(video_get_palette_id(), -1);
   // A pointer comparison: the palette in force is the module's array itself, so that array has to
   // stay valid and a later load changes what last_palette points to.
   EXPECT_EQ(last_palette, gui_custom_palette) << "the setter keeps the module's own palette";
   EXPECT_TRUE(gui_test_checked(gui_video_palette_custom));
   EXPECT_FALSE(gui_test_checked(gui_video_palette_modern_ntsc));

   // Colours from the file start at entry 1, not 0. The first triplet 0, 128, 255 becomes 0, 32,
   // 63, where 128 gives 32.5 and is truncated.
   EXPECT_EQ(gui_custom_palette[1].r, 0);
   EXPECT_EQ(gui_custom_palette[1].g, 32);
   EXPECT_EQ(gui_custom_palette[1].b, 63) << "255 gives 64, kept to 63";
   EXPECT_EQ(gui_custom_palette[2].r, 63) << "254 too";
   EXPECT_EQ(gui_custom_palette[2].g, 63) << "253 gives 63.75, truncated";
   EXPECT_EQ(gui_custom_palette[2].b, 63);
   EXPECT_EQ(gui_custom_palette[3].r, 0) << "1 gives 0.75, truncated";
   EXPECT_EQ(gui_custom_palette[3].g, 1);
   EXPECT_EQ(gui_custom_palette[3].b, 1);
   for (int entry = 1; entry <= 64; entry++) {
      const RGB &c = gui_custom_palette[entry];
      // Entry 1 reads bytes 0 to 2 and entry 64 reads bytes 189 to 191, the last ones before the
      // extra byte.
      const int at = (entry - 1) * 3;
      EXPECT_EQ(c.r, expected_component(bytes[at])) << entry;
      EXPECT_EQ(c.g, expected_component(bytes[at + 1])) << entry;
      EXPECT_EQ(c.b, expected_component(bytes[at + 2])) << entry;
      EXPECT_LE(std::max({c.r, c.g, c.b}), 63) << entry;
      EXPECT_EQ(video_palette[entry].b, c.b) << "on screen as loaded (brightness 0)";
   }
   // Entries outside 1 to 64 must stay black. Entry 65 is where the extra 255 would show, as a red
   // of 63, if the loader read too far.
   for (int entry : {0, 65, 100, 255})
      EXPECT_TRUE(gui_custom_palette[entry].r == 0 && gui_custom_palette[entry].g == 0 &&
                  gui_custom_palette[entry].b == 0)
         << entry;
   std::remove(gui_custom_palette_name);
}

TEST_F(SettingCommands, ShortCustomPaletteFillsTheRestWithBlack)
{
   // One colour only: 40, 80 and 120 give 10.5, 20.5 and 30.5, truncated to 10, 20 and 30.
   write_palette_file({40, 80, 120});
   choose(gui_video_palette_custom);
   EXPECT_EQ(gui_custom_palette[1].r, 10);
   EXPECT_EQ(gui_custom_palette[1].g, 20);
   EXPECT_EQ(gui_custom_palette[1].b, 30);
   // The array may still hold colours from an earlier load, so the loader has to write black here
   // and not just stop at the end of the file.
   for (int entry = 2; entry <= 64; entry++)
      EXPECT_TRUE(gui_custom_palette[entry].r == 0 && gui_custom_palette[entry].g == 0 &&
                  gui_custom_palette[entry].b == 0)
         << entry;
   std::remove(gui_custom_palette_name);
}

TEST_F(SettingCommands, CustomPaletteWhiteSurvivesASnapshot)
{
   // A component of 64 would come back from a PCX file as 0.
   std::vector<unsigned char> bytes(192, 255);
   write_palette_file(bytes);
   choose(gui_video_palette_custom);
   // Eight bits a pixel, because a 256-colour PCX file carries the palette, which is what this
   // test follows through the file. The size and content of the picture do not matter.
   BITMAP *picture = create_bitmap_ex(8, 4, 4);
   ASSERT_NE(picture, nullptr);
   clear_to_color(picture, 1);
   ASSERT_EQ(save_pcx("custom.pcx", picture, gui_custom_palette), 0);
   destroy_bitmap(picture);
   PALETTE loaded;
   BITMAP *back = load_pcx("custom.pcx", loaded);
   ASSERT_NE(back, nullptr);
   // Only the palette that load_pcx filled in is of interest, so the picture is freed as soon as
   // it is known to have loaded.
   destroy_bitmap(back);
   // Byte 255 was limited from 64 to 63 on loading, the highest value that fits six bits, and
   // therefore returns from the file unchanged.
   EXPECT_EQ(loaded[1].r, 63);
   EXPECT_EQ(loaded[1].g, 63);
   EXPECT_EQ(loaded[1].b, 63);
   std::remove("custom.pcx");
   std::remove(gui_custom_palette_name);
}
