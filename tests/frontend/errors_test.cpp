#include <gtest/gtest.h>

#include "frontend/errors.h"
#include "frontend/viewer.h"
#include "frontend_run.h"
#include "support/screen.h"

using frontend_test::put_small_pcx;
using frontend_test::run;
using test_support::TestPc;

namespace {

// Mode 1 (40 x 25 text) keeps row 0 readable and differs from the end sequence's mode 3.
TEST(RuntimeErrors, PatternMatchingNothingIsATypeMismatch) {
  TestPc t;
  t.type("x\r");
  const auto r = run(t, {"*.PCX", "3", "1"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "Proz MAVROK Zeile 0, type mismatch\n");
  ASSERT_EQ(t.host.waits.size(), 1u);
  EXPECT_EQ(t.host.waits[0].rows[0], "Proz MAVROK Zeile 0, type mismatch");
  EXPECT_EQ(test_support::bios_mode(*t.pc), 1) << "the display stays in its mode";
  EXPECT_EQ(test_support::text_row(*t.pc, 0), "Proz MAVROK Zeile 0, type mismatch");
  EXPECT_FALSE(t.pc->keyboard().empty()) << "one key ends the program";
}

TEST(RuntimeErrors, NegativeTargetTypeIsASubscriptRange) {
  for (const char* target : {"-1", "-0.5", "-300"}) {
    TestPc t;
    put_small_pcx(t, "BILD.PCX");
    t.type("C");
    const auto r = run(t, {"BILD.PCX", "3", "1", "0", target});
    EXPECT_EQ(r.err, "Proz MAVROK Zeile 0, subscript range\n") << target;
    ASSERT_EQ(t.host.waits.size(), 2u);
    EXPECT_EQ(t.host.waits[1].rows[0], "Proz MAVROK Zeile 0, subscript range");
    EXPECT_EQ(t.host.waits[1].rows[24], "          BILD: BILD.PCX") << "the other rows keep what they show";
    EXPECT_EQ(test_support::bios_mode(*t.pc), 1);
    EXPECT_EQ(test_support::list_dir(t.dir.path()), std::vector<std::string>{"BILD.PCX"});
  }
}

// A C while the first entries have been passed over: no picture has set KONFILE yet.
TEST(RuntimeErrors, ConversionBeforeAnyPictureIsAnUndefinedKonfile) {
  TestPc t;
  frontend::TextOut err;
  frontend::RunState s;
  s.argument_count = 5;
  s.KONMOD = "6";
  s.MY_ARRAY = frontend::type_table();
  s.options.errors = &err;
  platform::Regs r;
  r.ax = 0x0003;
  t.pc->int10(r);
  int code = -1;
  try {
    frontend::convert(*t.pc, s);
  } catch (const platform::ProgramExit& exit) { code = exit.code; }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err.text(), "Proz MAVROK Zeile 0, undefined identifier KONFILE\n");
  ASSERT_EQ(t.host.waits.size(), 1u);
  EXPECT_EQ(t.host.waits[0].rows[0], "Proz MAVROK Zeile 0, undefined identifier KONFILE");
  EXPECT_EQ(test_support::list_dir(t.dir.path()), std::vector<std::string>{});
}

TEST(RuntimeErrors, FractionalTargetsBelow8NameTheirEntry) {
  // 3.5 takes entry 4 (".PCX") but names no writer: nothing is written and no error arises.
  TestPc t;
  put_small_pcx(t, "BILD.OGX");
  t.type("C");
  const auto r = run(t, {"BILD.OGX", "3", "19", "0", "3.5"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test_support::list_dir(t.dir.path()), std::vector<std::string>{"BILD.OGX"});
}

TEST(RuntimeErrors, BatchReportsWithoutWaiting) {
  TestPc t;
  const auto r = run(t, {"*.PCX", "3", "1"}, true);
  EXPECT_EQ(r.err, "Proz MAVROK Zeile 0, type mismatch\n");
  EXPECT_TRUE(t.host.waits.empty());
}

TEST(RuntimeErrors, MessageLineForms) {
  using platform::Value;
  const std::vector<Value> expr{"MAVROK", 0.0, "subscript range", "_1(_2)", "MY_ARRAY", 0.0};
  const std::vector<Value> undef{"MAVROK", 0.0, "undefined identifier", "_1", "KONFILE"};
  const std::vector<Value> misc{"MAVROK", 12.0, "RUN error", "RUN(_1)"};
  EXPECT_EQ(frontend::error_line(expr, false), "Proz MAVROK Zeile 0, subscript range");
  EXPECT_EQ(frontend::error_line(undef, true), "Proz MAVROK Zeile 0, undefined identifier KONFILE");
  EXPECT_EQ(frontend::error_line(misc, false), "Proz MAVROK Zeile 12, RUN error");
}

TEST(RuntimeErrors, TheMessageReplacesAllOfRow0) {
  TestPc t;
  // Fill row 0 of mode 1 before the search fails: the mode set clears it, so write it through
  // a host that fills the row right after the mode set.
  struct Fill : test_support::ScriptHost {
    int calls = 0;
    void routine_returned(platform::Machine& pc) override {
      if (++calls == 4) {  // ERRORSYS, GMODE, ISVESA, then the mode set
        for (int c = 0; c < 40; ++c) pc.memory().write8(0xB800, uint16_t(c * 2), 'Z');
        pc.memory().write8(0xB800, 80, 'K');  // row 1 keeps this
      }
    }
  } fill;
  t.pc->set_host(&fill);
  run(t, {"*.PCX", "3", "1"});
  ASSERT_EQ(fill.waits.size(), 1u);
  EXPECT_EQ(fill.waits[0].rows[0], "Proz MAVROK Zeile 0, type mismatch");
  EXPECT_EQ(fill.waits[0].rows[1], "K");
}

}  // namespace
