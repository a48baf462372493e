#include "display/mode_table.h"

namespace display {
namespace {

using L = MemoryLayout;

// mode, layout, segment, P (bytes per line and plane), H (lines), width in pixels,
// bits per pixel, planes, shown by readers, saved by writers.
// The VESA 16-colour modes keep each plane as one long linear plane (800 / 8 = 100,
// 1024 / 8 = 128, 1280 / 8 = 160 bytes a line) seen through the 64 KB window.
constexpr ModeGeometry kModes[] = {
    {0x04, L::CgaInterleaved, 0xB800, 80, 200, 320, 2, 1, true, true},
    {0x05, L::CgaInterleaved, 0xB800, 80, 200, 320, 2, 1, true, true},
    {0x06, L::CgaInterleaved, 0xB800, 80, 200, 640, 1, 1, true, true},
    {0x07, L::HerculesBanked, kHerculesSegment, 90, 348, 720, 1, 1, true, true},
    {0x0D, L::Planar, 0xA000, 40, 200, 320, 1, 4, true, true},
    {0x0E, L::Planar, 0xA000, 80, 200, 640, 1, 4, true, true},
    {0x0F, L::Planar, 0xA000, 80, 350, 640, 1, 4, true, true},
    {0x10, L::Planar, 0xA000, 80, 350, 640, 1, 4, true, true},
    {0x11, L::Linear, 0xA000, 80, 480, 640, 1, 1, true, true},
    {0x12, L::Planar, 0xA000, 80, 480, 640, 1, 4, true, true},
    {0x13, L::Linear, 0xA000, 320, 200, 320, 8, 1, true, true},
    {0x100, L::VesaBanked, 0xA000, 640, 400, 640, 8, 1, true, false},
    {0x101, L::VesaBanked, 0xA000, 640, 480, 640, 8, 1, true, false},
    {0x102, L::Planar, 0xA000, 100, 600, 800, 1, 4, true, false},
    {0x103, L::VesaBanked, 0xA000, 800, 600, 800, 8, 1, true, false},
    {0x104, L::Planar, 0xA000, 128, 768, 1024, 1, 4, true, false},
    {0x105, L::VesaBanked, 0xA000, 1024, 768, 1024, 8, 1, true, false},
    {0x106, L::Planar, 0xA000, 160, 1024, 1280, 1, 4, true, false},
    {0x107, L::VesaBanked, 0xA000, 1280, 1024, 1280, 8, 1, true, false},
};

}  // namespace

std::span<const ModeGeometry> mode_table() { return kModes; }

const ModeGeometry* mode_geometry(DisplayMode mode) {
  for (const ModeGeometry& g : kModes)
    if (g.mode == mode) return &g;
  return nullptr;
}

}  // namespace display
