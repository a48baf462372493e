/* The C interface, compiled as C99: every call's answer, its error message, and one mavrok_free
 * for all the library hands out. Exits 0 when all checks hold. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mavrok/mavrok.h"

/* Failed checks are counted instead of ending the run, so one run reports all of them and main
   turns the count into its exit code. */
static int faults = 0;
#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
      ++faults;                                                           \
    }                                                                     \
  } while (0)

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char path[4096];
  snprintf(path, sizeof path, "%s/samples/PLASMA.PCX", argv[1]);
  char* error = NULL;

  mavrok_recognition* r = NULL;
  CHECK(mavrok_recognise_file(path, &r, &error) == MAVROK_OK && error == NULL);
  CHECK(mavrok_recognition_placed(r) && mavrok_recognition_type(r) == 3);
  CHECK(strcmp(mavrok_recognition_mode(r), "19") == 0 && strcmp(mavrok_recognition_adapter(r), "svga") == 0);
  CHECK(strcmp(mavrok_recognition_confidence(r), "high") == 0);
  CHECK(strncmp(mavrok_recognition_description(r), "PCX version 5, 320 x 200", 24) == 0);
  mavrok_free(r);

  const uint8_t text[] = "no picture at all";
  /* Data that is no picture is an answer here, not a failure: the call gives MAVROK_OK and a
     recognition that has to be freed too. sizeof counts the closing zero, so 18 bytes go in. */
  CHECK(mavrok_recognise(text, sizeof text, &r, &error) == MAVROK_OK && !mavrok_recognition_placed(r));
  mavrok_free(r);

  mavrok_picture* p = NULL;
  CHECK(mavrok_render(text, sizeof text, NULL, &p, &error) == MAVROK_NOT_A_PICTURE && p == NULL);
  /* strstr returning error itself means that the message begins with these words. */
  CHECK(error && strstr(error, "none of the picture formats") == error);
  mavrok_free(error);
  /* The missing output pointer makes this call invalid. The old message is already freed, so the
     call must store a new one or NULL, or the next mavrok_free would release it twice. */
  CHECK(mavrok_render_file(path, NULL, NULL, &error) == MAVROK_INVALID);
  mavrok_free(error);
  mavrok_render_options bad = mavrok_render_defaults();
  bad.adapter = "tandy";
  CHECK(mavrok_render_file(path, &bad, &p, NULL) == MAVROK_INVALID);

  mavrok_render_options options = mavrok_render_defaults();
  CHECK(mavrok_render_file(path, &options, &p, &error) == MAVROK_OK);
  size_t pixels = 0, colours = 0;
  CHECK(mavrok_picture_width(p) == 320 && mavrok_picture_height(p) == 200);
  CHECK(mavrok_picture_pixels(p, &pixels) != NULL && pixels == 320 * 200);
  CHECK(mavrok_picture_palette(p, &colours) != NULL && colours == 256);
  int mw = 0, mh = 0;
  mavrok_picture_monitor_size(p, &mw, &mh);
  CHECK(mw == 320 && mh == 240);
  CHECK(strcmp(mavrok_picture_warning(p), "") == 0);
  CHECK(mavrok_picture_own_pixels(p) == 0);
  CHECK(strcmp(mavrok_picture_incomplete(p), "") == 0);

  uint8_t* png = NULL;
  size_t png_size = 0;
  /* The PNG signature is 8 bytes with its letters from the second byte on, so a size above 8 means
     that something follows it. */
  CHECK(mavrok_encode_png(p, &png, &png_size, &error) == MAVROK_OK && png_size > 8 && memcmp(png + 1, "PNG", 3) == 0);

  mavrok_picture* thumb = NULL;
  CHECK(mavrok_thumbnail(p, 32, &thumb, &error) == MAVROK_OK && mavrok_picture_width(thumb) == 32);
  /* colours still holds 256 from the full picture, so the 0 shows that the count is written even
     when there is no palette to give. */
  CHECK(mavrok_picture_palette(thumb, &colours) == NULL && colours == 0);
  mavrok_free(thumb);
  mavrok_free(p);

  mavrok_make_options make = mavrok_make_defaults();
  make.mode = "19";
  make.name = "plasma.png";
  uint8_t* file = NULL;
  size_t file_size = 0;
  char* name = NULL;
  CHECK(mavrok_make(png, png_size, &make, &file, &file_size, &name, &error) == MAVROK_OK);
  /* A PCX header takes 128 bytes and begins with 0x0A, so a larger file holds picture data as
     well. */
  CHECK(name && strcmp(name, "PLASMA.PCX") == 0 && file_size > 128 && file[0] == 0x0A);
  mavrok_free(file);
  mavrok_free(name);
  make.adapter = "cga";
  CHECK(mavrok_make(png, png_size, &make, &file, &file_size, &name, &error) == MAVROK_REFUSED);
  CHECK(error && strstr(error, "sets no graphics mode on the cga adapter") == error);
  mavrok_free(error);
  make.adapter = NULL;
  /* With the adapter cleared, the dither name is the one bad option left. */
  make.dither = "floyd";
  CHECK(mavrok_make(png, png_size, &make, &file, &file_size, &name, NULL) == MAVROK_INVALID);
  mavrok_free(png);
  mavrok_free(NULL);

  /* A DCX of one page, a PCX header whose line of 1 byte is too short: damaged. */
  uint8_t dcx[12 + 128] = {0xB1, 0x68, 0xDE, 0x3A, 12, 0, 0, 0, 0, 0, 0, 0, 0x0A, 5, 1, 8};
  /* Last column 99 makes 100 pixels of 8 bits, which need 100 bytes a line where the header gives
     1. The header starts at offset 12, after the signature, one page offset and the zero that ends
     the list. */
  dcx[12 + 8] = 99, dcx[12 + 10] = 9, dcx[12 + 65] = 1, dcx[12 + 66] = 1;
  int count = 0;
  CHECK(mavrok_page_count(dcx, sizeof dcx, &count, &error) == MAVROK_OK && count == 1);
  uint8_t* page = NULL;
  size_t page_size = 0;
  /* Pages count from 1, and this one runs to the end of the file: 140 - 12 = 128 bytes. */
  CHECK(mavrok_page(dcx, sizeof dcx, 1, &page, &page_size, &error) == MAVROK_OK && page_size == 128 && page[0] == 0x0A);
  CHECK(mavrok_recognise(page, page_size, &r, &error) == MAVROK_OK && !mavrok_recognition_placed(r));
  CHECK(mavrok_recognition_damaged(r) && strstr(mavrok_recognition_description(r), "1 byte a line: damaged"));
  mavrok_free(r);
  mavrok_free(page);
  CHECK(mavrok_page(dcx, sizeof dcx, 2, &page, &page_size, &error) == MAVROK_REFUSED);
  mavrok_free(error);
  CHECK(mavrok_page_count(text, sizeof text, &count, NULL) == MAVROK_NOT_A_PICTURE);

  CHECK(strlen(mavrok_version()) > 0);
  if (faults) fprintf(stderr, "%d check(s) failed\n", faults);
  /* The count itself would not do as exit code: where the system keeps only 8 bits of it, 256
     failures would read as success. */
  return faults ? 1 : 0;
}
