// Commands that change a setting.
#include "gui/settings.h"

#include <allegro.h>

// ---------------------------------------------------------------- not yet available
// The setting commands are not built yet: each does nothing and leaves the
// menu interface open.

// Machine
int gui_autosave_disabled(void) { return D_O_K; }
int gui_autosave_10(void) { return D_O_K; }
int gui_autosave_30(void) { return D_O_K; }
int gui_autosave_60(void) { return D_O_K; }
int gui_region_automatic(void) { return D_O_K; }
int gui_region_ntsc(void) { return D_O_K; }
int gui_region_pal(void) { return D_O_K; }

// Audio
int gui_audio_toggle_enabled(void) { return D_O_K; }
int gui_audio_subsystem_none(void) { return D_O_K; }
int gui_audio_subsystem_allegro(void) { return D_O_K; }
int gui_audio_subsystem_openal(void) { return D_O_K; }
int gui_audio_rate_8000(void) { return D_O_K; }
int gui_audio_rate_11025(void) { return D_O_K; }
int gui_audio_rate_16000(void) { return D_O_K; }
int gui_audio_rate_22050(void) { return D_O_K; }
int gui_audio_rate_32000(void) { return D_O_K; }
int gui_audio_rate_44100(void) { return D_O_K; }
int gui_audio_rate_48000(void) { return D_O_K; }
int gui_audio_rate_80200(void) { return D_O_K; }
int gui_audio_rate_96000(void) { return D_O_K; }
int gui_audio_mono(void) { return D_O_K; }
int gui_audio_stereo_mix(void) { return D_O_K; }
int gui_audio_pseudo_stereo_1(void) { return D_O_K; }
int gui_audio_pseudo_stereo_2(void) { return D_O_K; }
int gui_audio_stereo(void) { return D_O_K; }
int gui_audio_swap_channels(void) { return D_O_K; }
int gui_audio_quality_low(void) { return D_O_K; }
int gui_audio_quality_high(void) { return D_O_K; }
int gui_audio_interpolation(void) { return D_O_K; }
int gui_audio_dithering(void) { return D_O_K; }
int gui_audio_anti_alias_off(void) { return D_O_K; }
int gui_audio_anti_alias_2x(void) { return D_O_K; }
int gui_audio_anti_alias_4x(void) { return D_O_K; }
int gui_audio_anti_alias_8x(void) { return D_O_K; }
int gui_audio_anti_alias_16x(void) { return D_O_K; }
int gui_audio_linear_echo(void) { return D_O_K; }
int gui_audio_spatial_stereo_1(void) { return D_O_K; }
int gui_audio_spatial_stereo_2(void) { return D_O_K; }
int gui_audio_spatial_stereo_3(void) { return D_O_K; }
int gui_audio_low_pass_1(void) { return D_O_K; }
int gui_audio_low_pass_2(void) { return D_O_K; }
int gui_audio_low_pass_3(void) { return D_O_K; }
int gui_audio_high_pass(void) { return D_O_K; }
int gui_audio_delta_sigma(void) { return D_O_K; }
int gui_audio_square_1(void) { return D_O_K; }
int gui_audio_square_2(void) { return D_O_K; }
int gui_audio_triangle(void) { return D_O_K; }
int gui_audio_noise(void) { return D_O_K; }
int gui_audio_dmc(void) { return D_O_K; }
int gui_audio_exsound(void) { return D_O_K; }
int gui_audio_ideal_triangle(void) { return D_O_K; }
int gui_audio_hard_sync(void) { return D_O_K; }
int gui_audio_record_start(void) { return D_O_K; }
int gui_audio_record_stop(void) { return D_O_K; }

// Video
int gui_video_driver_automatic(void) { return D_O_K; }
int gui_video_driver_directx(void) { return D_O_K; }
int gui_video_driver_directx_window(void) { return D_O_K; }
int gui_video_driver_directx_overlay(void) { return D_O_K; }
int gui_video_driver_gdi(void) { return D_O_K; }
int gui_video_resolution_256x224(void) { return D_O_K; }
int gui_video_resolution_256x240(void) { return D_O_K; }
int gui_video_resolution_512x448(void) { return D_O_K; }
int gui_video_resolution_512x480(void) { return D_O_K; }
int gui_video_resolution_768x672(void) { return D_O_K; }
int gui_video_resolution_768x720(void) { return D_O_K; }
int gui_video_resolution_1024x896(void) { return D_O_K; }
int gui_video_resolution_1024x960(void) { return D_O_K; }
int gui_video_resolution_1280x1120(void) { return D_O_K; }
int gui_video_resolution_1280x1200(void) { return D_O_K; }
int gui_video_resolution_320x240(void) { return D_O_K; }
int gui_video_resolution_640x480(void) { return D_O_K; }
int gui_video_resolution_800x600(void) { return D_O_K; }
int gui_video_resolution_1024x768(void) { return D_O_K; }
int gui_video_resolution_1152x864(void) { return D_O_K; }
int gui_video_resolution_1280x1024(void) { return D_O_K; }
int gui_video_resolution_1600x1200(void) { return D_O_K; }
int gui_video_resolution_400x300(void) { return D_O_K; }
int gui_video_resolution_480x360(void) { return D_O_K; }
int gui_video_resolution_512x384(void) { return D_O_K; }
int gui_video_resolution_640x400(void) { return D_O_K; }
int gui_video_resolution_720x480(void) { return D_O_K; }
int gui_video_resolution_720x576(void) { return D_O_K; }
int gui_video_resolution_848x480(void) { return D_O_K; }
int gui_video_resolution_1280x720(void) { return D_O_K; }
int gui_video_resolution_1280x960(void) { return D_O_K; }
int gui_video_resolution_1360x768(void) { return D_O_K; }
int gui_video_colors_8(void) { return D_O_K; }
int gui_video_colors_15(void) { return D_O_K; }
int gui_video_colors_16(void) { return D_O_K; }
int gui_video_colors_24(void) { return D_O_K; }
int gui_video_colors_32(void) { return D_O_K; }
int gui_video_blitter_automatic(void) { return D_O_K; }
int gui_video_blitter_normal(void) { return D_O_K; }
int gui_video_blitter_des(void) { return D_O_K; }
int gui_video_blitter_interpolated_2x(void) { return D_O_K; }
int gui_video_blitter_2xscl(void) { return D_O_K; }
int gui_video_blitter_desii(void) { return D_O_K; }
int gui_video_blitter_super_2xscl(void) { return D_O_K; }
int gui_video_blitter_ultra_2xscl(void) { return D_O_K; }
int gui_video_blitter_hq2x(void) { return D_O_K; }
int gui_video_blitter_ntsc(void) { return D_O_K; }
int gui_video_blitter_interpolated_3x(void) { return D_O_K; }
int gui_video_blitter_hq3x(void) { return D_O_K; }
int gui_video_blitter_hq4x(void) { return D_O_K; }
int gui_video_blitter_stretched(void) { return D_O_K; }
int gui_video_scanlines_25(void) { return D_O_K; }
int gui_video_scanlines_50(void) { return D_O_K; }
int gui_video_scanlines_100(void) { return D_O_K; }
int gui_video_toggle_vsync(void) { return D_O_K; }
int gui_video_sprites_a(void) { return D_O_K; }
int gui_video_sprites_b(void) { return D_O_K; }
int gui_video_background(void) { return D_O_K; }
int gui_video_hide_horizontal(void) { return D_O_K; }
int gui_video_hide_vertical(void) { return D_O_K; }
int gui_video_flip_mirroring(void) { return D_O_K; }
int gui_video_palette_ntsc_color(void) { return D_O_K; }
int gui_video_palette_ntsc_grayscale(void) { return D_O_K; }
int gui_video_palette_gnuboy(void) { return D_O_K; }
int gui_video_palette_nester(void) { return D_O_K; }
int gui_video_palette_nesticle(void) { return D_O_K; }
int gui_video_palette_modern_ntsc(void) { return D_O_K; }
int gui_video_palette_modern_pal(void) { return D_O_K; }
int gui_video_palette_ega_1(void) { return D_O_K; }
int gui_video_palette_ega_2(void) { return D_O_K; }
int gui_video_palette_custom(void) { return D_O_K; }
int gui_video_force_fullscreen(void) { return D_O_K; }

// Options
int gui_input_toggle_zapper(void) { return D_O_K; }
int gui_cpu_usage_passive(void) { return D_O_K; }
int gui_cpu_usage_normal(void) { return D_O_K; }
int gui_cpu_usage_aggressive(void) { return D_O_K; }
int gui_theme_classic(void) { return D_O_K; }
int gui_theme_stainless_steel(void) { return D_O_K; }
int gui_theme_zero_4(void) { return D_O_K; }
int gui_theme_panta(void) { return D_O_K; }
int gui_theme_xodiac(void) { return D_O_K; }
int gui_theme_monochrome(void) { return D_O_K; }
int gui_theme_essence(void) { return D_O_K; }
int gui_theme_voodoo(void) { return D_O_K; }
int gui_theme_hugs_and_kisses(void) { return D_O_K; }
