// Every key the README lists, read from a settings file holding a bad value:
// what is in force afterwards and what is written back.
#include <gtest/gtest.h>

#include <allegro.h>
#include <string>

#include "core/input.h"
#include "core/machine.h"
#include "sound/audio.h"
#include "sound/papu.h"
#include "video/video.h"
#include "settings_support.h"

namespace {

// One row of the table below, giving its values by position. The fields share one type, so a row
// with text and expected swapped would still compile and would test the wrong thing. The rows fill
// the pointers with string literals, so nothing here has to be freed.
struct setting_case {
   // Becomes the last part of the test's name through the lambda at the end of the table.
   // GoogleTest accepts only letters, digits and underscores here, and each name must be unique.
   // Since filter_list exists under both video and audio, the audio rows say filter_list_audio.
   const char *name;
   // Needed along with the key because a key alone can be ambiguous: filter_list takes 8 as an
   // unknown bit under video, while under audio 31 is kept and 32 is refused.
   const char *section;
   const char *key;
   // Kept as text so that a row can hold what no number could: a word such as "two", a number with
   // a tail such as "3x", or a list that is too short such as "1 2".
   const char *text;     // the value in the file
   // Compared as text, so it must match the written form exactly, including the single spaces in
   // key lists. Some bad values move to the nearest limit (brightness 500 becomes 100), others
   // fall back to a fixed value (blitter 99 becomes 12). Rows named "kept" repeat the text,
   // showing that a good value passes unchanged. "(missing)" means that saving writes no such key.
   const char *expected; // in force and written back
};

// GoogleTest builds a new fixture object for each row, but the state under test is not in that
// object: it sits in Allegro's current configuration and in the modules' own variables. Both
// outlive a test, so SetUp and TearDown have to put them back.
class Settings : public testing::TestWithParam<setting_case> {
protected:
   // Sets the current configuration aside, so the set_config_data calls in the test replace a
   // temporary one. It must be matched by the pop in TearDown.
   void SetUp() override { push_config_state(); }
   void TearDown() override
   {
      // The start values again, for the tests that follow.
      set_config_data("", 0);
      // Has to run before the pop: with the configuration still empty the modules find no keys and
      // take their start values, whereas after the pop they would read the restored configuration.
      // The pop alone would not do, as it leaves the modules' variables untouched.
      load_all();
      pop_config_state();
   }
};

// Runs two rounds of load, clear and save for one row. The first starts from the bad value and the
// second from the corrected one, which shows that a correction is stable. For example,
// screen_height 10 must be saved as 224, and 224 must then be saved as 224 again.
TEST_P(Settings, BadValueIsReplacedAndWrittenBackSo)
{
   const setting_case &c = GetParam();
   // Builds a file with a single key; the frame_skip_min_huge row gives "[timing]", then
   // "frame_skip_min = 100000". The other keys are absent while the modules load.
   const std::string text = std::string("[") + c.section + "]\n" + c.key + " = " + c.text + "\n";
   set_config_data(text.c_str(), (int)text.size());
   load_all();
   // Empties the configuration between load and save, so that whatever is found afterwards was put
   // there by save_all. Without this the bad text would still be present, and a key that is never
   // saved, such as font, would read back as "no such font.pcx" instead of "(missing)".
   set_config_data("", 0);
   save_all();
   // The fallback string must stay the same as the one in the table, since the rows for unsaved
   // keys expect it. For other rows it makes a key that was not saved fail the comparison. EXPECT
   // rather than ASSERT lets the second round run even after a mismatch, and the file text is
   // printed with the failure.
   EXPECT_STREQ(get_config_string(c.section, c.key, "(missing)"), c.expected) << text;

   // What was written back reads back as itself.
   const std::string again = std::string("[") + c.section + "]\n" + c.key + " = " + c.expected + "\n";
   // Replaces everything the first save wrote, leaving only the expected value to be loaded. In
   // the "(missing)" rows that word itself becomes the setting's text, which does no harm because
   // the key is still not saved.
   set_config_data(again.c_str(), (int)again.size());
   load_all();
   // Cleared again for the same reason as in the first round: otherwise the comparison below would
   // merely find the text just supplied.
   set_config_data("", 0);
   save_all();
   EXPECT_STREQ(get_config_string(c.section, c.key, "(missing)"), c.expected);
}

// Without a desktop (as here) screen and picture sizes stop at
// VIDEO_SIZE_LIMIT, 4096.
INSTANTIATE_TEST_SUITE_P(
   Keys, Settings,
   testing::Values(
      // [timing]
      setting_case{"frame_skip_min_negative", "timing", "frame_skip_min", "-5", "0"},
      setting_case{"frame_skip_min_huge", "timing", "frame_skip_min", "100000", "60"},
      setting_case{"frame_skip_min_garbled", "timing", "frame_skip_min", "two", "0"},
      setting_case{"frame_skip_max_negative", "timing", "frame_skip_max", "-1", "0"},
      setting_case{"frame_skip_max_huge", "timing", "frame_skip_max", "99", "60"},
      setting_case{"frame_skip_max_trailing_text", "timing", "frame_skip_max", "3x", "3"},
      setting_case{"machine_region_unknown", "timing", "machine_region", "3", "0"},
      setting_case{"machine_region_negative", "timing", "machine_region", "-1", "0"},
      setting_case{"machine_region_pal_kept", "timing", "machine_region", "2", "2"},
      setting_case{"enable_resync_not_a_flag", "timing", "enable_resync", "2", "1"},
      setting_case{"enable_resync_off_kept", "timing", "enable_resync", "0", "0"},
      setting_case{"resync_grace_frames_negative", "timing", "resync_grace_frames", "-3", "0"},
      setting_case{"resync_grace_frames_huge", "timing", "resync_grace_frames", "500", "60"},
      setting_case{"cpu_usage_above", "timing", "cpu_usage", "3", "2"},
      setting_case{"cpu_usage_negative", "timing", "cpu_usage", "-4", "0"},
      setting_case{"cpu_usage_garbled", "timing", "cpu_usage", "fast", "1"},
      setting_case{"autosave_interval_negative", "timing", "autosave_interval", "-10", "0"},
      setting_case{"autosave_interval_garbled", "timing", "autosave_interval", "soon", "0"},
      setting_case{"autosave_interval_kept", "timing", "autosave_interval", "300", "300"},
      // [gui]
      setting_case{"disable_gui_not_a_flag", "gui", "disable_gui", "5", "0"},
      setting_case{"disable_gui_kept", "gui", "disable_gui", "1", "1"},
      setting_case{"first_run_not_a_flag", "gui", "first_run", "-1", "1"},
      // [video]
      setting_case{"driver_unknown", "video", "driver", "ABCD", "0"},
      setting_case{"driver_text_mode", "video", "driver", "-1", "0"},
      setting_case{"driver_automatic_window_kept", "video", "driver", "2", "2"},
      setting_case{"screen_width_beyond_the_display", "video", "screen_width", "100000", "4096"},
      setting_case{"screen_width_negative", "video", "screen_width", "-5", "640"},
      setting_case{"screen_width_garbled", "video", "screen_width", "wide", "640"},
      setting_case{"screen_width_too_small", "video", "screen_width", "100", "256"},
      setting_case{"screen_height_zero", "video", "screen_height", "0", "480"},
      setting_case{"screen_height_beyond_the_display", "video", "screen_height", "99999", "4096"},
      setting_case{"screen_height_too_small", "video", "screen_height", "10", "224"},
      setting_case{"screen_height_kept", "video", "screen_height", "600", "600"},
      setting_case{"color_depth_unknown", "video", "color_depth", "12", "-1"},
      setting_case{"color_depth_garbled", "video", "color_depth", "deep", "-1"},
      setting_case{"color_depth_kept", "video", "color_depth", "16", "16"},
      setting_case{"force_fullscreen_negative", "video", "force_fullscreen", "-3", "0"},
      setting_case{"force_fullscreen_wraps_to_zero", "video", "force_fullscreen", "256", "0"},
      setting_case{"blitter_unknown", "video", "blitter", "99", "12"},
      setting_case{"blitter_negative", "video", "blitter", "-5", "12"},
      setting_case{"blitter_automatic_kept", "video", "blitter", "-1", "-1"},
      setting_case{"blitter_hq4x_kept", "video", "blitter", "11", "11"},
      setting_case{"filter_list_unknown_bit", "video", "filter_list", "8", "0"},
      setting_case{"filter_list_negative", "video", "filter_list", "-1", "0"},
      setting_case{"stretch_width_zero", "video", "stretch_width", "0", "512"},
      setting_case{"stretch_width_negative", "video", "stretch_width", "-7", "512"},
      setting_case{"stretch_width_huge", "video", "stretch_width", "100000", "4096"},
      setting_case{"stretch_height_garbled", "video", "stretch_height", "tall", "480"},
      setting_case{"stretch_height_huge", "video", "stretch_height", "100000", "4096"},
      setting_case{"stretch_height_one_kept", "video", "stretch_height", "1", "1"},
      setting_case{"brightness_above", "video", "brightness", "500", "100"},
      setting_case{"brightness_below", "video", "brightness", "-101", "-100"},
      setting_case{"brightness_garbled", "video", "brightness", "bright", "0"},
      setting_case{"display_status_not_a_flag", "video", "display_status", "2", "0"},
      setting_case{"enable_vsync_not_a_flag", "video", "enable_vsync", "-1", "0"},
      setting_case{"edge_clipping_unknown_bit", "video", "edge_clipping", "4", "0"},
      setting_case{"edge_clipping_both_kept", "video", "edge_clipping", "3", "3"},
      // Text settings are read where they are used and never written back.
      setting_case{"font_not_written_back", "gui", "font", "no such font.pcx", "(missing)"},
      setting_case{"save_path_not_written_back", "gui", "save_path", "/no/such/folder", "(missing)"},
      // [audio]
      setting_case{"enable_output_not_a_flag", "audio", "enable_output", "2", "1"},
      setting_case{"subsystem_unknown", "audio", "subsystem", "3", "1"},
      setting_case{"sample_rate_too_low", "audio", "sample_rate", "10", "8000"},
      setting_case{"sample_rate_too_high", "audio", "sample_rate", "1000000", "96000"},
      setting_case{"sample_rate_garbled", "audio", "sample_rate", "fast", "48000"},
      setting_case{"sample_size_between", "audio", "sample_size", "12", "16"},
      setting_case{"sample_size_small", "audio", "sample_size", "4", "8"},
      setting_case{"pseudo_stereo_unknown", "audio", "pseudo_stereo", "5", "3"},
      setting_case{"pseudo_stereo_negative", "audio", "pseudo_stereo", "-1", "3"},
      setting_case{"interpolation_not_a_flag", "audio", "interpolation", "7", "1"},
      setting_case{"hard_sync_not_a_flag", "audio", "hard_sync", "2", "0"},
      setting_case{"filter_list_audio_unknown_bit", "audio", "filter_list", "32", "0"},
      setting_case{"filter_list_audio_all_kept", "audio", "filter_list", "31", "31"},
      setting_case{"swap_channels_not_a_flag", "audio", "swap_channels", "-1", "0"},
      setting_case{"interpolate_above", "audio", "interpolate", "9", "4"},
      setting_case{"interpolate_negative", "audio", "interpolate", "-2", "0"},
      setting_case{"spatial_stereo_above", "audio", "spatial_stereo", "7", "3"},
      setting_case{"dithering_not_a_flag", "audio", "dithering", "2", "0"},
      // [papu]
      setting_case{"enable_square_1_not_a_flag", "papu", "enable_square_1", "2", "1"},
      setting_case{"enable_square_2_not_a_flag", "papu", "enable_square_2", "-1", "1"},
      setting_case{"enable_triangle_not_a_flag", "papu", "enable_triangle", "9", "1"},
      setting_case{"enable_noise_garbled", "papu", "enable_noise", "on", "1"},
      setting_case{"enable_dmc_off_kept", "papu", "enable_dmc", "0", "0"},
      setting_case{"enable_exsound_not_a_flag", "papu", "enable_exsound", "3", "1"},
      setting_case{"ideal_triangle_not_a_flag", "papu", "ideal_triangle", "5", "1"},
      setting_case{"linear_echo_not_a_flag", "papu", "linear_echo", "3", "0"},
      // [input]
      setting_case{"player_1_device_unknown", "input", "player_1_device", "6", "1"},
      setting_case{"player_2_device_negative", "input", "player_2_device", "-1", "2"},
      setting_case{"player_3_device_garbled", "input", "player_3_device", "pad", "0"},
      setting_case{"player_4_device_mouse_kept", "input", "player_4_device", "5", "5"},
      setting_case{"enable_zapper_not_a_flag", "input", "enable_zapper", "2", "0"},
      setting_case{"key1_scancodes_too_few", "input", "key1_scancodes", "1 2", "24 26 64 67 84 85 82 83"},
      setting_case{"key2_scancodes_out_of_range", "input", "key2_scancodes", "1 2 200 -4 5 6 7 8",
                   "1 2 44 46 5 6 7 8"},
      setting_case{"joy1_buttons_out_of_range", "input", "joy1_buttons", "1 0 2 99", "1 0 2 3"},
      setting_case{"joy2_buttons_garbled", "input", "joy2_buttons", "x", "1 0 2 3"}),
   [](const testing::TestParamInfo<setting_case> &info) { return std::string(info.param.name); });

} // namespace
