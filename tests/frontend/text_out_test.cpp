/*
 * Checks that TextOut collects text and numbers in its own buffer, and that one built on a file
 * descriptor passes everything on and keeps nothing.
 */
#include "frontend/text_out.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

TEST(TextOut, CollectsTextAndNumbersAsWritten) {
  frontend::TextOut out;
  out << "Bild " << 3 << '/' << size_t{200} << ": " << std::string("A.PCX") << std::string_view(", ") << int64_t{-7}
      << ' ' << uint8_t{65};
  EXPECT_EQ(out.text(), "Bild 3/200: A.PCX, -7 65") << "a byte-sized number is a number, a char a character";
  out.clear();
  EXPECT_EQ(out.text(), "");
}

TEST(TextOut, WritesAFileDescriptorWhole) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string line(5000, 'x');
  {
    // The block destroys out before the write end is closed; that close makes the last read return
    // 0 and so ends the loop.
    frontend::TextOut out(ends[1]);
    out << line << '\n';
    EXPECT_EQ(out.text(), "") << "a descriptor's text is not kept";
  }
  ::close(ends[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
  ::close(ends[0]);
  EXPECT_EQ(got, line + '\n');
}

}  // namespace
