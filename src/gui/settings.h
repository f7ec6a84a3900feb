// Commands that change a setting: the autosave interval, the region, the
// sound, video, input and processor-usage options, the custom palette and
// the themes. Each stores the setting in its owner's variable, which the
// owner writes to the configuration when it stops, restarts the owner where
// the setting needs it, refreshes the check marks and reports the change.
#pragma once

#include <allegro.h>

// The custom palette file, in the current directory: 64 triplets of 8-bit
// red, green and blue for the NES colours 0x00 to 0x3F.
extern const char *const gui_custom_palette_name;
// The palette Video > Palette > Custom loads it into; entries 1 to 64 hold
// the NES colours, the rest is black. It lives for the whole run, since the
// palette setter keeps a pointer to it.
extern PALETTE gui_custom_palette;

// The sound output closed and opened again with the settings in force (the
// region and slow mode among them: they set the frames it is sized for), and
// the sound unit sized for it. Without a sound device the output stays off;
// the settings keep their values.
void gui_restart_audio(void);

// ---------------------------------------------------------------- Machine
int gui_autosave_disabled(void);
int gui_autosave_10(void);
int gui_autosave_30(void);
int gui_autosave_60(void);
int gui_region_automatic(void);
int gui_region_ntsc(void);
int gui_region_pal(void);

// ---------------------------------------------------------------- Audio
int gui_audio_toggle_enabled(void);
int gui_audio_subsystem_none(void);
int gui_audio_subsystem_allegro(void);
int gui_audio_subsystem_openal(void);
int gui_audio_rate_8000(void);
int gui_audio_rate_11025(void);
int gui_audio_rate_16000(void);
int gui_audio_rate_22050(void);
int gui_audio_rate_32000(void);
int gui_audio_rate_44100(void);
int gui_audio_rate_48000(void);
int gui_audio_rate_80200(void);
int gui_audio_rate_96000(void);
int gui_audio_mono(void);
int gui_audio_stereo_mix(void);
int gui_audio_pseudo_stereo_1(void);
int gui_audio_pseudo_stereo_2(void);
int gui_audio_stereo(void);
int gui_audio_swap_channels(void);
int gui_audio_quality_low(void);
int gui_audio_quality_high(void);
int gui_audio_interpolation(void);
int gui_audio_dithering(void);
int gui_audio_anti_alias_off(void);
int gui_audio_anti_alias_2x(void);
int gui_audio_anti_alias_4x(void);
int gui_audio_anti_alias_8x(void);
int gui_audio_anti_alias_16x(void);
int gui_audio_linear_echo(void);
int gui_audio_spatial_stereo_1(void);
int gui_audio_spatial_stereo_2(void);
int gui_audio_spatial_stereo_3(void);
int gui_audio_low_pass_1(void);
int gui_audio_low_pass_2(void);
int gui_audio_low_pass_3(void);
int gui_audio_high_pass(void);
int gui_audio_delta_sigma(void);
int gui_audio_square_1(void);
int gui_audio_square_2(void);
int gui_audio_triangle(void);
int gui_audio_noise(void);
int gui_audio_dmc(void);
int gui_audio_exsound(void);
int gui_audio_ideal_triangle(void);
int gui_audio_hard_sync(void);
int gui_audio_record_start(void);
int gui_audio_record_stop(void);

// ---------------------------------------------------------------- Video
int gui_video_driver_automatic(void);
int gui_video_driver_directx(void);
int gui_video_driver_directx_window(void);
int gui_video_driver_directx_overlay(void);
int gui_video_driver_gdi(void);
int gui_video_resolution_256x224(void);
int gui_video_resolution_256x240(void);
int gui_video_resolution_512x448(void);
int gui_video_resolution_512x480(void);
int gui_video_resolution_768x672(void);
int gui_video_resolution_768x720(void);
int gui_video_resolution_1024x896(void);
int gui_video_resolution_1024x960(void);
int gui_video_resolution_1280x1120(void);
int gui_video_resolution_1280x1200(void);
int gui_video_resolution_320x240(void);
int gui_video_resolution_640x480(void);
int gui_video_resolution_800x600(void);
int gui_video_resolution_1024x768(void);
int gui_video_resolution_1152x864(void);
int gui_video_resolution_1280x1024(void);
int gui_video_resolution_1600x1200(void);
int gui_video_resolution_400x300(void);
int gui_video_resolution_480x360(void);
int gui_video_resolution_512x384(void);
int gui_video_resolution_640x400(void);
int gui_video_resolution_720x480(void);
int gui_video_resolution_720x576(void);
int gui_video_resolution_848x480(void);
int gui_video_resolution_1280x720(void);
int gui_video_resolution_1280x960(void);
int gui_video_resolution_1360x768(void);
int gui_video_colors_8(void);
int gui_video_colors_15(void);
int gui_video_colors_16(void);
int gui_video_colors_24(void);
int gui_video_colors_32(void);
int gui_video_blitter_automatic(void);
int gui_video_blitter_normal(void);
int gui_video_blitter_des(void);
int gui_video_blitter_interpolated_2x(void);
int gui_video_blitter_2xscl(void);
int gui_video_blitter_desii(void);
int gui_video_blitter_super_2xscl(void);
int gui_video_blitter_ultra_2xscl(void);
int gui_video_blitter_hq2x(void);
int gui_video_blitter_ntsc(void);
int gui_video_blitter_interpolated_3x(void);
int gui_video_blitter_hq3x(void);
int gui_video_blitter_hq4x(void);
int gui_video_blitter_stretched(void);
int gui_video_scanlines_25(void);
int gui_video_scanlines_50(void);
int gui_video_scanlines_100(void);
int gui_video_toggle_vsync(void);
int gui_video_sprites_a(void);
int gui_video_sprites_b(void);
int gui_video_background(void);
int gui_video_hide_horizontal(void);
int gui_video_hide_vertical(void);
int gui_video_flip_mirroring(void);
int gui_video_palette_ntsc_color(void);
int gui_video_palette_ntsc_grayscale(void);
int gui_video_palette_gnuboy(void);
int gui_video_palette_nester(void);
int gui_video_palette_nesticle(void);
int gui_video_palette_modern_ntsc(void);
int gui_video_palette_modern_pal(void);
int gui_video_palette_ega_1(void);
int gui_video_palette_ega_2(void);
int gui_video_palette_custom(void);
int gui_video_force_fullscreen(void);

// ---------------------------------------------------------------- Options
int gui_input_toggle_zapper(void);
int gui_cpu_usage_passive(void);
int gui_cpu_usage_normal(void);
int gui_cpu_usage_aggressive(void);
int gui_theme_classic(void);
int gui_theme_stainless_steel(void);
int gui_theme_zero_4(void);
int gui_theme_panta(void);
int gui_theme_xodiac(void);
int gui_theme_monochrome(void);
int gui_theme_essence(void);
int gui_theme_voodoo(void);
int gui_theme_hugs_and_kisses(void);
