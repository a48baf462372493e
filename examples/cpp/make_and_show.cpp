// Makes a DOS picture from a modern one and shows what the PC shows of it:
//   make_and_show IMAGE.png MODE TYPE   (for example: make_and_show photo.png 19 3)
// writes the DOS file (PHOTO.PCX) and a PNG of the screen it gives (PHOTO.PCX.png).
#include <mavrok/mavrok.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE MODE TYPE\n", argv[0]);
    return 2;
  }
  mavrok::MakeOptions options;
  options.mode = argv[2];
  options.type = std::stoi(argv[3]);
  const mavrok::Result<mavrok::Made> made = mavrok::make_file(argv[1], options);
  if (!made) {
    std::fprintf(stderr, "%s: %s\n", argv[1], made.error().message.c_str());
    return 1;
  }
  if (!write(made->name, made->bytes)) return 1;

  const mavrok::Result<mavrok::Picture> shown = mavrok::render(made->bytes);
  if (!shown) {
    std::fprintf(stderr, "%s: %s\n", made->name.c_str(), shown.error().message.c_str());
    return 1;
  }
  const mavrok::Recognition r = mavrok::recognise(made->bytes);
  std::printf("%s: %s; shown %d x %d in mode %s\n", made->name.c_str(), r.description.c_str(), shown->width,
              shown->height, shown->mode.c_str());
  return write(made->name + ".png", mavrok::encode_png(*shown)) ? 0 : 1;
}
