/* Recognises a DOS picture and writes it as a PNG, as `mavrok --to-png` would.
 *   cc identify_and_show.c $(pkg-config --cflags --libs mavrok) -o identify_and_show
 *   ./identify_and_show PICTURE.PCX picture.png */
#include <stdio.h>

#include <mavrok/mavrok.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PICTURE OUT.png\n", argv[0]);
    return 2;
  }
  char* error = NULL;
  mavrok_recognition* r = NULL;
  if (mavrok_recognise_file(argv[1], &r, &error) != MAVROK_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], error);
    mavrok_free(error);
    return 1;
  }
  printf("%s: type %d, mode %s, %s: %s\n", argv[1], mavrok_recognition_type(r), mavrok_recognition_mode(r),
         mavrok_recognition_adapter(r), mavrok_recognition_description(r));
  mavrok_free(r);

  mavrok_picture* picture = NULL;
  uint8_t* png = NULL;
  size_t size = 0;
  if (mavrok_render_file(argv[1], NULL, &picture, &error) != MAVROK_OK ||
      mavrok_encode_png(picture, &png, &size, &error) != MAVROK_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], error);
    mavrok_free(error);
    mavrok_free(picture);
    return 1;
  }
  FILE* out = fopen(argv[2], "wb");
  const int written = out && fwrite(png, 1, size, out) == size;
  if (out && fclose(out) != 0) return 1;
  mavrok_free(png);
  mavrok_free(picture);
  return written ? 0 : 1;
}
