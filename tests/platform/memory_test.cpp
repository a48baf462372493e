// The address space and the port bus on their own, and every adapter behind them on a whole
// machine: whatever address or port a caller names, the answer stays inside the model.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/ports.h"

namespace platform {
namespace {

// A device that keeps its bytes and notes every block call it gets.
struct RecordingDevice : MemoryDevice {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(Memory::kSize, 0);
  std::vector<std::pair<uint32_t, size_t>> blocks;
  uint8_t read(uint32_t addr) override { return bytes[addr]; }
  void write(uint32_t addr, uint8_t value) override { bytes[addr] = value; }
  void read_block(uint32_t addr, std::span<uint8_t> dst) override {
    blocks.emplace_back(addr, dst.size());
    MemoryDevice::read_block(addr, dst);
  }
  void write_block(uint32_t addr, std::span<const uint8_t> src) override {
    blocks.emplace_back(addr, src.size());
    MemoryDevice::write_block(addr, src);
  }
};

TEST(Memory, SegmentOffsetWrapsInsideTheSegmentAndAtOneMegabyte) {
  struct Case {
    uint16_t seg, off;
    uint32_t physical;
  };
  for (const Case& c : {Case{0x0000, 0x0000, 0x00000}, Case{0x1234, 0x0010, 0x12350}, Case{0xF000, 0xFA6E, 0xFFA6E},
                        Case{0xFFFF, 0x000F, 0xFFFFF}, Case{0xFFFF, 0x0010, 0x00000}, Case{0xFFFF, 0xFFFF, 0x0FFEF}}) {
    EXPECT_EQ(Memory::physical(c.seg, c.off), c.physical) << std::hex << c.seg << ":" << c.off;
  }
  Memory m;
  m.write8(0xFFFF, 0x0010, 0x5A);  // past the top of the address space: the bottom again
  EXPECT_EQ(m.read8(0x0000, 0x0000), 0x5A);

  // A word or a block that runs past offset FFFF goes on at offset 0 of the same segment.
  m.write16(0x2000, 0xFFFF, 0x1234);
  EXPECT_EQ(m.read8(0x2000, 0xFFFF), 0x34);
  EXPECT_EQ(m.read8(0x2000, 0x0000), 0x12);
  EXPECT_EQ(m.read8(0x3000, 0x0000), 0x00);
  const std::vector<uint8_t> four{1, 2, 3, 4};
  m.write(0x4000, 0xFFFE, four);
  EXPECT_EQ(m.read16(0x4000, 0xFFFE), 0x0201);
  EXPECT_EQ(m.read16(0x4000, 0x0000), 0x0403);
  EXPECT_EQ(m.read8(0x5000, 0x0000), 0x00);
  std::vector<uint8_t> back(4);
  m.read(0x4000, 0xFFFE, back);
  EXPECT_EQ(back, four);
  m.write_far(0x6000, 0xFFFE, {0xABCD, 0x1234});
  EXPECT_EQ(m.read_far(0x6000, 0xFFFE), (FarPtr{0xABCD, 0x1234}));

  // A block longer than a segment wraps round it, never beyond.
  std::vector<uint8_t> long_block(0x10010, 0xEE);
  long_block.back() = 0x77;
  m.write(0x7000, 0x0000, long_block);
  EXPECT_EQ(m.read8(0x7000, 0x000F), 0x77);
  EXPECT_EQ(m.read8(0x8000, 0x0000), 0x00);
  m.fill(0x9000, 0xFFF0, 0x11, 0x20);
  EXPECT_EQ(m.read8(0x9000, 0x000F), 0x11);
  EXPECT_EQ(m.read8(0x9000, 0x0010), 0x00);
}

TEST(Memory, RomDropsWritesAndPlainRamSpansStayInsideRam) {
  Memory m;
  RecordingDevice video;
  m.map(0xA0000, 0xBFFFF, &video);
  m.set_rom(0xF0000, 0xFFFFF);
  const std::vector<uint8_t> pattern{0x18, 0x3C, 0x66};
  m.load_rom(Memory::physical(0xF000, 0xFA6E), pattern);
  m.write8(0xF000, 0xFA6E, 0x00);
  m.write(0xF000, 0xFA6F, std::vector<uint8_t>{0, 0});
  m.fill16(0xF000, 0xFA6E, 0, 2);
  std::vector<uint8_t> back(3);
  m.read(0xF000, 0xFA6E, back);
  EXPECT_EQ(back, pattern);

  EXPECT_EQ(m.ram(0x0800, 0x0000, 16).size(), 16u);
  EXPECT_TRUE(m.ram(0x0800, 0x0000, 0).empty());
  EXPECT_TRUE(m.ram(0x0800, 0xFFF0, 0x20).empty());                             // would wrap its segment
  EXPECT_TRUE(m.ram(0x0800, 0x0000, 0x10001).empty());                          // longer than a segment
  EXPECT_TRUE(m.ram(0x9FFF, 0x0000, 0x20).empty());                             // runs into the video window
  EXPECT_TRUE(m.ram(0xF000, 0xFA6E, 8).empty());                                // ROM
  EXPECT_EQ(m.ram(0xFFFF, 0x0010, 8).data(), m.ram(0x0000, 0x0000, 8).data());  // 1 MB wraps
}

TEST(Memory, BlocksReachDevicesInPiecesThatStayInOnePage) {
  Memory m;
  RecordingDevice video;
  m.map(0xA0000, 0xBFFFF, &video);
  std::vector<uint8_t> block(0x2000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 3 + 1);

  // From the top of conventional memory into the window: the RAM half stays RAM.
  m.write(0x9E00, 0x1000, block);
  EXPECT_EQ(m.read8(0x9E00, 0x1000), block[0]);
  ASSERT_EQ(video.blocks.size(), 1u);
  EXPECT_EQ(video.blocks[0], (std::pair<uint32_t, size_t>{0xA0000, 0x1000}));
  EXPECT_EQ(video.bytes[0xA0FFF], block.back());

  // Across a 32 KB page of the window, and out of the window at the end of B000.
  video.blocks.clear();
  m.write(0xA000, 0x7000, block);
  m.write(0xB000, 0xF000, block);
  const std::vector<std::pair<uint32_t, size_t>> expected{
      {0xA7000, 0x1000}, {0xA8000, 0x1000}, {0xBF000, 0x1000}, {0xB0000, 0x1000}};
  EXPECT_EQ(video.blocks, expected);  // B000:FFFF wraps to B000:0000, not into C000
  EXPECT_EQ(m.read8(0xC000, 0x0000), 0x00);
  EXPECT_EQ(m.device_write_count(), 5u);

  video.blocks.clear();
  std::vector<uint8_t> back(block.size());
  m.read(0xA000, 0x7000, back);
  EXPECT_EQ(back, block);
  EXPECT_EQ(video.blocks.size(), 2u);
}

// Between the end of conventional memory and the system ROM only the adapter answers: what it
// does not decode reads 0xFF and keeps nothing, as on the ISA bus.
TEST(Memory, VideoAddressesNoAdapterDecodesFloat) {
  struct Case {
    Profile profile;
    uint16_t segment;
    bool decoded;
  };
  for (const Case& c :
       {Case{Profile::Cga, 0xA000, false}, Case{Profile::Cga, 0xB000, false}, Case{Profile::Cga, 0xB800, true},
        Case{Profile::Hercules, 0xA000, false}, Case{Profile::Hercules, 0xB000, true},
        Case{Profile::Vga, 0xA000, false}, Case{Profile::Vga, 0xB800, true}}) {
    SCOPED_TRACE(::testing::Message() << profile_name(c.profile) << " " << std::hex << c.segment);
    Machine pc{c.profile};  // in its text mode: the VGA shows B800 only
    pc.memory().write8(c.segment, 0x0100, 0x42);
    const std::vector<uint8_t> block{1, 2, 3};
    pc.memory().write(c.segment, 0x0200, block);
    std::vector<uint8_t> back(3);
    pc.memory().read(c.segment, 0x0200, back);
    EXPECT_EQ(pc.memory().read8(c.segment, 0x0100), c.decoded ? 0x42 : 0xFF);
    EXPECT_EQ(back, c.decoded ? block : std::vector<uint8_t>(3, 0xFF));
  }
  Machine pc{Profile::Cga};
  pc.memory().write8(0x9FFF, 0x000F, 0x24);  // the last byte of conventional memory
  EXPECT_EQ(pc.memory().read8(0x9FFF, 0x000F), 0x24);
}

struct RecordingPorts : PortDevice {
  std::vector<std::pair<uint16_t, uint8_t>> outs;
  uint8_t in(uint16_t port) override { return uint8_t(port); }
  void out(uint16_t port, uint8_t value) override { outs.emplace_back(port, value); }
};

TEST(PortBus, PortsNobodyDecodesReadOpenBusAndSwallowWrites) {
  PortBus bus;
  RecordingPorts card;
  bus.map(0x3C4, 0x3C5, &card);
  bus.map(0x3FF, 0xFFFF, &card);  // only the ISA range below 0x400 can be decoded
  EXPECT_EQ(bus.in(0x3C5), 0xC5);
  for (uint16_t port : {0x0000, 0x0001, 0x03C3, 0x03C6, 0x0400, 0x07C4, 0xFFFF}) {
    EXPECT_EQ(bus.in(port), 0xFF) << std::hex << port;
    bus.out(port, 0x12);
  }
  EXPECT_TRUE(card.outs.empty());
  // A 16-bit OUT: low byte to the port, high byte to the next; at the top the next is 0.
  bus.outw(0x3C4, 0x0F02);
  bus.outw(0x3FF, 0xBEEF);
  bus.outw(0xFFFF, 0xBEEF);
  const std::vector<std::pair<uint16_t, uint8_t>> expected{{0x3C4, 0x02}, {0x3C5, 0x0F}, {0x3FF, 0xEF}};
  EXPECT_EQ(card.outs, expected);
  EXPECT_EQ(bus.inw(0x3C4), 0xC5C4);
  EXPECT_EQ(bus.inw(0x3C5), 0xFFC5);
  EXPECT_EQ(bus.out_count(), 7u + 6u);
}

// Whatever a program writes to any port, a BIOS mode set gives the screen of a machine just
// switched on: the mode set programs every register the picture depends on.
TEST(MachinePorts, AModeSetRecoversFromAnyPortWrites) {
  struct Case {
    Profile profile;
    uint16_t mode;
  };
  const Case cases[] = {{Profile::Svga, 0x03}, {Profile::Svga, 0x101}, {Profile::Svga, 0x106},
                        {Profile::Vga, 0x03},  {Profile::Vga, 0x13},   {Profile::Vga, 0x12},
                        {Profile::Ega, 0x03},  {Profile::Ega, 0x10},   {Profile::Ega, 0x0D},
                        {Profile::Cga, 0x03},  {Profile::Cga, 0x04},   {Profile::Hercules, 0x07}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << profile_name(c.profile) << " mode " << std::hex << c.mode);
    auto show = [&](Machine& pc) {
      Regs r;
      r.ax = c.mode >= 0x100 ? 0x4F02 : c.mode;
      r.bx = c.mode;
      pc.int10(r);
      const uint16_t segment = c.mode == 7 ? 0xB000 : c.mode <= 6 ? 0xB800 : 0xA000;
      const std::vector<uint8_t> bytes{'M', 0x07, 0xDB, 0x1E, 'k', 0x70, 0x0F, 0xF0};
      pc.memory().write(segment, 160, bytes);
      return pc.scanout();
    };
    Machine fresh{c.profile}, abused{c.profile};
    uint32_t seed = 99;
    for (int round = 0; round < 8; ++round) {
      for (uint32_t port = 0; port < 0x400; ++port) {
        seed = seed * 1664525u + 1013904223u;
        abused.out(uint16_t(port), uint8_t(seed >> 24));
        (void)abused.in(uint16_t(port ^ 1));
      }
    }
    EXPECT_TRUE(show(abused) == show(fresh));
  }
}

}  // namespace
}  // namespace platform
