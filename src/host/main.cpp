/*
 * Parses the arguments and returns host::run's result as the exit status; a parse error returns 2
 * before help or version is considered.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/program.h"

#ifndef MAVROK_VERSION
#define MAVROK_VERSION "0"
#endif

int main(int argc, char** argv) {
  // With argc 0 both iterators equal argv, giving an empty list.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const host::ParsedOptions parsed = host::parse_options(arguments);
  if (!parsed.error.empty()) {
    std::cerr << "mavrok: " << parsed.error << std::endl;
    return 2;
  }
  if (parsed.options.help) {
    std::cout << host::help_text();
    return 0;
  }
  if (parsed.options.version) {
    std::cout << "mavrok " << MAVROK_VERSION << std::endl;
    return 0;
  }
  return host::run(parsed.options, std::cout, std::cerr);
}
