#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/show/cp437.h"
#include "host/show/dos_key.h"

namespace host {

// Turns the bytes a terminal sends in raw mode into the keys DOS console input delivers.
// Ordinary characters pass as their code (UTF-8 as code page 437), DEL as Backspace (8), and the
// escape sequences of the cursor block and the function keys, in their common variants, become
// extended keys. ESC alone is the Esc key only when no further byte follows soon: the caller
// waits kLoneEscMs after the last byte while pending() and then calls flush().
class TerminalKeyParser {
 public:
  static constexpr int kLoneEscMs = 50;

  void feed(uint8_t byte, std::vector<DosKey>& out);
  void feed(const std::string& bytes, std::vector<DosKey>& out) {
    for (char c : bytes) feed(uint8_t(c), out);
  }
  bool pending() const { return state_ != State::Ground; }
  void flush(std::vector<DosKey>& out);

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction };

  void ground(uint8_t byte, std::vector<DosKey>& out);
  void escape(uint8_t byte, std::vector<DosKey>& out);
  void csi(uint8_t byte, std::vector<DosKey>& out);
  void ss3(uint8_t byte, std::vector<DosKey>& out);
  void finish_csi(uint8_t final_byte, std::vector<DosKey>& out);

  State state_ = State::Ground;
  std::string parameters_;  // of the control sequence being read
  bool overlong_ = false;
  cp437::Utf8Decoder utf8_;
};

}  // namespace host
