// render_timer: the library's render() of each file, timed in the process, as the web page's
// engine times its own in the browser: per file the median and the quartiles (ms) of RUNS calls.
//   render_timer RUNS FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "mavrok/mavrok.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_timer RUNS FILE...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const mavrok::Result<mavrok::Picture> picture = mavrok::render(bytes);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!picture) {
        std::fprintf(stderr, "%s: %s\n", argv[i], picture.error().message.c_str());
        return 1;
      }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s\t%.3f\t%.3f\t%.3f\n", argv[i], ms[ms.size() / 2], ms[ms.size() / 4], ms[ms.size() * 3 / 4]);
  }
  return 0;
}
