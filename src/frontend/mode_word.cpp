/*
 * Chooses the display routine for a mode: GRAPHMODE for a Hercules word while the current mode is
 * 7, otherwise SVESAMODE or VIMODE by number.
 */
#include "frontend/mode_word.h"

#include "display/modes.h"
#include "frontend/runtime.h"
#include "platform/routine.h"

namespace frontend {

bool asks_for_hercules_graphics(std::string_view word) {
  return word.size() >= 2 && (word[0] == 'H' || word[0] == 'h') && (word[1] == 'G' || word[1] == 'g');
}

void set_mode_number(platform::Machine& pc, double n) {
  const bool vesa = call(pc, display::ISVESA);
  if (n > 255 && n < 263 && vesa) {
    perform(pc, display::SVESAMODE, {n});
  } else {
    perform(pc, display::VIMODE, {n});
  }
}

bool set_mode_word(platform::Machine& pc, std::string_view word) {
  const double n = platform::leading_number(word);
  const int current_mode = call(pc, display::GMODE);
  // Outside mode 7 a word such as "HG" falls through with the number 0, so VIMODE gets 0.
  if (asks_for_hercules_graphics(word) && current_mode == 7) {
    perform(pc, display::GRAPHMODE);
    return true;
  }
  set_mode_number(pc, n);
  return false;
}

}  // namespace frontend
