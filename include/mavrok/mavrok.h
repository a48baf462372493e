#ifndef MAVROK_MAVROK_H
#define MAVROK_MAVROK_H
/* libmavrok's C interface: DOS-era screen pictures recognised, shown on a modelled PC of their
 * own and made from modern pictures. C99; every object the library hands out is freed with
 * mavrok_free. Each call answers a status; where it fails and `error` is not NULL, *error is a
 * message for the user (free it with mavrok_free). Calls are safe from many threads at once;
 * nothing is thrown and nothing exits. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAVROK_C_API __attribute__((visibility("default")))

typedef enum mavrok_status {
  MAVROK_OK = 0,
  MAVROK_NOT_A_PICTURE = 1, /* none of the six formats, and no type and mode given */
  MAVROK_UNREADABLE = 2,    /* the file cannot be opened or read */
  MAVROK_REFUSED = 3,       /* a request that cannot be done (a mode the adapter lacks ...) */
  MAVROK_FAILED = 4,        /* the reader or writer refused the picture */
  MAVROK_INVALID = 5,       /* a NULL or out-of-range argument */
  MAVROK_INTERNAL = 6       /* a fault of the library itself */
} mavrok_status;

typedef struct mavrok_recognition mavrok_recognition;
typedef struct mavrok_picture mavrok_picture;

MAVROK_C_API const char* mavrok_version(void);
/* Frees anything the library handed out: a recognition, a picture, a byte block, a string. */
MAVROK_C_API void mavrok_free(void* object);

/* Recognition: *out is set even for a file that is no picture (placed is then 0). */
MAVROK_C_API mavrok_status mavrok_recognise(const uint8_t* bytes, size_t size, mavrok_recognition** out,
                                            char** error);
MAVROK_C_API mavrok_status mavrok_recognise_file(const char* path, mavrok_recognition** out, char** error);
MAVROK_C_API int mavrok_recognition_placed(const mavrok_recognition* r);
MAVROK_C_API int mavrok_recognition_type(const mavrok_recognition* r);          /* -1: not placed */
MAVROK_C_API const char* mavrok_recognition_mode(const mavrok_recognition* r);  /* "" when not placed */
MAVROK_C_API const char* mavrok_recognition_adapter(const mavrok_recognition* r);
MAVROK_C_API const char* mavrok_recognition_confidence(const mavrok_recognition* r); /* "none" ... "high" */
MAVROK_C_API const char* mavrok_recognition_description(const mavrok_recognition* r);
/* 1: a header of one of the formats (or a DCX table), damaged; the description says how. */
MAVROK_C_API int mavrok_recognition_damaged(const mavrok_recognition* r);

/* What to show a picture with: type -1, mode NULL, adapter NULL take what recognition found. */
typedef struct mavrok_render_options {
  int type;
  const char* mode;
  const char* adapter;
  int whole_screen; /* the whole screen, not only the picture's own area */
} mavrok_render_options;
MAVROK_C_API mavrok_render_options mavrok_render_defaults(void);

MAVROK_C_API mavrok_status mavrok_render(const uint8_t* bytes, size_t size, const mavrok_render_options* options,
                                         mavrok_picture** out, char** error);
MAVROK_C_API mavrok_status mavrok_render_file(const char* path, const mavrok_render_options* options,
                                              mavrok_picture** out, char** error);
MAVROK_C_API int mavrok_picture_width(const mavrok_picture* p);
MAVROK_C_API int mavrok_picture_height(const mavrok_picture* p);
/* With a palette: a byte a pixel, an index into the palette; without: RGB, three bytes a pixel. */
MAVROK_C_API const uint8_t* mavrok_picture_pixels(const mavrok_picture* p, size_t* size);
/* RGB triples; *colours 0 (and NULL) for an RGB picture. */
MAVROK_C_API const uint8_t* mavrok_picture_palette(const mavrok_picture* p, size_t* colours);
MAVROK_C_API int mavrok_picture_type(const mavrok_picture* p);
MAVROK_C_API const char* mavrok_picture_mode(const mavrok_picture* p);
MAVROK_C_API const char* mavrok_picture_adapter(const mavrok_picture* p);
MAVROK_C_API const char* mavrok_picture_warning(const mavrok_picture* p); /* "" when fine */
/* 1: no mode shows the file whole, the pixels are its own, decoded on the host side (mode ""). */
MAVROK_C_API int mavrok_picture_own_pixels(const mavrok_picture* p);
/* Why only a part was shown or decoded ("the file ends early, ..."); "" when whole. */
MAVROK_C_API const char* mavrok_picture_incomplete(const mavrok_picture* p);
/* The mode's screen as the 4:3 monitor shows it. */
MAVROK_C_API void mavrok_picture_monitor_size(const mavrok_picture* p, int* width, int* height);

MAVROK_C_API mavrok_status mavrok_encode_png(const mavrok_picture* p, uint8_t** png, size_t* size, char** error);
MAVROK_C_API mavrok_status mavrok_thumbnail(const mavrok_picture* p, int size, mavrok_picture** out, char** error);
MAVROK_C_API mavrok_status mavrok_as_monitor_shows(const mavrok_picture* p, mavrok_picture** out, char** error);

/* DCX files, containers of PCX pages: the pages of the table (NOT_A_PICTURE: no DCX; FAILED: a
 * damaged table), and page n (from 1) as a PCX file's bytes for mavrok_recognise and mavrok_render
 * (REFUSED: no such page; FAILED: its offset lies outside the file). */
MAVROK_C_API mavrok_status mavrok_page_count(const uint8_t* bytes, size_t size, int* count, char** error);
MAVROK_C_API mavrok_status mavrok_page(const uint8_t* bytes, size_t size, int n, uint8_t** page, size_t* page_size,
                                       char** error);

typedef struct mavrok_make_options {
  int type;            /* picture type whose writer saves the screen (3: PCX) */
  const char* mode;    /* the mode word; needed */
  const char* adapter; /* NULL: "svga" */
  const char* fit;     /* NULL: "scale"; "none", "stretch" */
  const char* dither;  /* NULL: "diffusion"; "none": the nearest colour */
  const char* name;    /* the image's file name; NULL: "picture" */
} mavrok_make_options;
MAVROK_C_API mavrok_make_options mavrok_make_defaults(void);

/* A PNG, JPEG, GIF or BMP made into a DOS picture: *file the file's bytes, *name its DOS name. */
MAVROK_C_API mavrok_status mavrok_make(const uint8_t* image, size_t size, const mavrok_make_options* options,
                                       uint8_t** file, size_t* file_size, char** name, char** error);

#ifdef __cplusplus
}
#endif
#endif
