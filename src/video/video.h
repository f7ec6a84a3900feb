// Video output: display set-up, the frame buffer, palettes, blitters,
// presentation and the on-screen messages.
#pragma once

#include <allegro.h>
#include <cstdint>

// ---------------------------------------------------------------- settings ("video")
extern int video_driver;
extern int video_screen_width;
extern int video_screen_height;
extern int video_color_depth;
extern unsigned char video_force_fullscreen;
extern int video_blitter_id;
extern int video_filter_list;
extern int video_stretch_width;
extern int video_stretch_height;
extern int video_brightness;
extern unsigned char video_display_status;
extern unsigned char video_enable_vsync;
extern int video_edge_clipping;

// Start values and ranges of the settings. A screen is at least the
// minimum and at most the desktop's size (VIDEO_SIZE_LIMIT where no desktop
// size is known); so is a stretched picture, of at least one pixel.
enum {
   VIDEO_DEFAULT_DRIVER = 0,
   VIDEO_DEFAULT_WIDTH = 640,
   VIDEO_DEFAULT_HEIGHT = 480,
   VIDEO_DEFAULT_DEPTH = -1,
   VIDEO_DEFAULT_STRETCH_WIDTH = 512,
   VIDEO_DEFAULT_STRETCH_HEIGHT = 480,
   VIDEO_MIN_WIDTH = 256,
   VIDEO_MIN_HEIGHT = 224,
   VIDEO_SIZE_LIMIT = 4096,
   VIDEO_MIN_BRIGHTNESS = -100,
   VIDEO_MAX_BRIGHTNESS = 100
};

// Reads the "video" settings into the variables above, each checked: a
// driver id that no driver has, a depth that is not one of -1, 8, 15, 16,
// 24 and 32, a blitter id outside -1 to 12, a flag other than 0 or 1, scan
// line or clipping bits that do not exist, and text that holds no number
// give the start value; a size of 0 or less gives the start value, any
// other is brought into its range, as is the brightness. video_init reads
// them at its first start; the mode changes keep what they set.
void video_load_settings(void);
void video_save_settings(void);
// Whether set_gfx_mode knows the driver id (0 and the other automatic
// choices included).
bool video_driver_known(int id);
// Whether a screen of that size is within the range above.
bool video_size_fits(int width, int height);

enum {
   VIDEO_FILTER_SCANLINES_25 = 1,
   VIDEO_FILTER_SCANLINES_50 = 2,
   VIDEO_FILTER_SCANLINES_100 = 4,
   VIDEO_FILTER_ALL = 7
};
enum { VIDEO_EDGE_CLIP_HORIZONTAL = 1, VIDEO_EDGE_CLIP_VERTICAL = 2 };

// Error codes of video_init.
enum {
   VIDEO_ERROR_DEPTH = 1,
   VIDEO_ERROR_MODE = 2,
   VIDEO_ERROR_SCREEN_BUFFER = 3,
   VIDEO_ERROR_STATUS_BUFFER = 4,
   VIDEO_ERROR_VIDEO_BUFFER = 5,
   VIDEO_ERROR_CROSSHAIR_STORE = 6
};

// ---------------------------------------------------------------- bitmaps and fonts
// The frame buffer: 256 x 240, one byte per pixel holding the NES colour
// index plus one (0 is blank). A view into the 272 x 272 base at (8, 16).
extern BITMAP *video_buffer;
extern BITMAP *video_base_buffer;
extern BITMAP *video_screen_buffer;
extern BITMAP *video_page;
extern BITMAP *video_status_buffer;
extern BITMAP *video_crosshair_store;
extern FONT *video_small_font;
extern unsigned char video_font_loaded;

extern unsigned char video_keep_palette;
extern unsigned char video_keep_buffer;

int video_init(void);
void video_exit(void);
int video_reinit(void);
void video_set_resolution(int width, int height);
void video_set_color_depth(int depth);
void video_set_driver(int driver);
int video_get_color_depth(void);
void video_switch_out(void);
void video_switch_in(void);

// The bitmaps that every frame passes through, for a screen of the given
// size at the depth in effect (steps of video_init; used alone by the tests).
int video_create_buffers(int width, int height);
void video_destroy_buffers(void);

// ---------------------------------------------------------------- palettes
extern PALETTE video_palette;
extern const RGB *last_palette;
extern uint16_t rgb_table[64 * 64 * 64];
extern COLOR_MAP video_trans_map;
extern int video_palette_id;

void video_set_palette(const RGB *palette);
// The fade to black at start-up and at exit: Allegro's palette fade where
// the screen shows palette indices (an 8-bit mode is set). Elsewhere a fade
// cannot be seen (no mode is set yet, or the pixels hold their colours), and
// the palette is set at once to where the fade ends.
void video_fade_out(int speed);
void video_handle_key(int key);
void video_set_palette_id(int id);
int video_get_palette_id(void);
int video_create_color(int red, int green, int blue);
int video_create_dithered_color(int red, int green, int blue, int x, int y);
int video_create_gradient(int from, int to, int steps, int x, int y);

// ---------------------------------------------------------------- presentation
enum { VIDEO_MESSAGE_LINES = 10, VIDEO_MESSAGE_SIZE = 1024 };

extern char video_message_history[VIDEO_MESSAGE_LINES][VIDEO_MESSAGE_SIZE];
// Milliseconds the history stays on screen; the message timer lowers it once
// a second from Allegro's timer thread (through atomic operations).
extern int video_message_time;
// How long a notice of the program itself (a fallback, a file that could
// not be saved) stays on screen.
enum { VIDEO_NOTICE_TIME = 5000 };
// Sets the message time from the main thread; the timer thread counts it down.
void video_set_message_time(int milliseconds);

void video_blit(BITMAP *target);
// Columns [from, to) of a row of the frame; empty when from >= to.
struct video_span {
   int from, to;
};
// While video_blit runs the blitter: for each row of the frame, the columns
// whose picture the blitter must draw (they changed, or something else drew
// over their picture); the rest of the picture holds what the blitter drew
// from the same pixels before. Null when the blitter is run otherwise: it
// draws the whole frame.
extern const video_span *video_columns_to_draw;
// The next video_blit presents the whole screen buffer, not only what the
// frame changed: for whatever changes the buffer or the target outside the
// frame's own drawing (a clear, a display switched back in).
void video_present_whole_buffer(void);
void video_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void video_message_timer(void);
void video_apply_filters(void);
void video_set_filter_list(int flags);
int video_get_filter_list(void);
// The top row of the message area for a screen of the given size.
int video_message_area_top(int width, int height);

// ---------------------------------------------------------------- blitters
// init places the picture (video_blit_x, video_blit_y) and allocates the
// blitter's work buffers; it returns false when they could not be had, and
// the blitter is then not selected. exit, when present, frees them.
struct video_blitter {
   bool (*init)(BITMAP *src, BITMAP *dest);
   void (*exit)(void);
   void (*blit)(BITMAP *src, BITMAP *dest, int x, int y);
};

enum {
   BLITTER_AUTOMATIC = -1,
   BLITTER_NORMAL = 0,
   BLITTER_DES = 1,
   BLITTER_INTERPOLATED_2X = 2,
   BLITTER_2XSCL = 3,
   BLITTER_DESII = 4,
   BLITTER_SUPER_2XSCL = 5,
   BLITTER_ULTRA_2XSCL = 6,
   BLITTER_HQ2X = 7,
   BLITTER_NTSC = 8,
   BLITTER_INTERPOLATED_3X = 9,
   BLITTER_HQ3X = 10,
   BLITTER_HQ4X = 11,
   BLITTER_STRETCHED = 12,
   BLITTER_COUNT = 13
};

// By id.
extern const video_blitter *const video_blitters[BLITTER_COUNT];
extern const char *const video_blitter_names[BLITTER_COUNT];
extern const video_blitter *video_current_blitter;
// Where the selected blitter draws its picture in the screen buffer: the
// top-left corner and the size (the corner may lie outside the buffer), and
// how far from a pixel of the frame, in rows and columns of the frame, the
// picture drawn from it may reach (the neighbourhood filters look at the
// pixels around).
extern int video_blit_x;
extern int video_blit_y;
extern int video_blit_width;
extern int video_blit_height;
extern int video_blit_reach;

// Centres a picture of the given size in dest (each half taken with
// truncating division) and records where it lies and how far it reaches;
// for the blitters' init.
void video_place_picture(BITMAP *dest, int width, int height, int reach);
void video_set_blitter(int id);
int video_get_blitter(void);
// The automatic choice for a screen of the given size.
int video_automatic_blitter(int width, int height);
// The size test of the enlarging blitters: true when dest is large enough;
// otherwise draws the notice into dest and returns false.
bool video_blitter_size_ok(BITMAP *dest, int min_width, int min_height);
