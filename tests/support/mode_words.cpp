/*
 * Turns an adapter's BIOS mode list into decimal mode words, leaving out numbers above 262 and
 * appending HG for Hercules.
 */
#include "support/mode_words.h"

#include "platform/bios/bios_modes.h"

namespace test_support {

std::vector<std::string> adapter_mode_words(platform::Profile profile) {
  std::vector<std::string> words;
  for (const platform::BiosMode& mode : platform::bios_modes(profile)) {
    if (mode.number <= 262) words.push_back(std::to_string(mode.number));
  }
  if (profile == platform::Profile::Hercules) words.push_back("HG");
  return words;
}

}  // namespace test_support
