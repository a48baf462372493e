// Writes the reader seed corpus (fuzz/seed_corpus.h) into a directory, one file a seed named
// after its reader. Usage: make_seed_corpus <directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "seed_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::filesystem::path work = out / "work";
  std::filesystem::create_directories(work);
  const std::vector<fuzzing::Bytes> seeds = fuzzing::seed_inputs(work);
  std::filesystem::remove_all(work);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string_view reader = fuzzing::kReaders[seeds[i].back() % std::size(fuzzing::kReaders)].name;
    fuzzing::write_host_file(out / ("seed-" + std::string(reader) + "-" + std::to_string(i)), seeds[i]);
  }
  std::printf("%zu seeds in %s\n", seeds.size(), out.c_str());
  return 0;
}
