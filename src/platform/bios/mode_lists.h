#pragma once
// The mode tables of the video BIOSes, one a family of adapters; the adapter table
// (platform/adapter_table.cpp) gives each adapter its rows.
#include "platform/bios/bios_modes.h"

namespace platform::mode_lists {

using K = ModeKind;

// number, kind, width, height, columns, rows, char height, segment, bytes per line, bits per pixel
inline constexpr BiosMode kCgaModes[] = {
    {0x00, K::Text, 320, 200, 40, 25, 8, 0xB800, 80, 4},
    {0x01, K::Text, 320, 200, 40, 25, 8, 0xB800, 80, 4},
    {0x02, K::Text, 640, 200, 80, 25, 8, 0xB800, 160, 4},
    {0x03, K::Text, 640, 200, 80, 25, 8, 0xB800, 160, 4},
    {0x04, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x05, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x06, K::CgaGraphics, 640, 200, 80, 25, 8, 0xB800, 80, 1},
};

inline constexpr BiosMode kHerculesModes[] = {
    {0x07, K::Text, 720, 350, 80, 25, 14, 0xB000, 160, 1},
};

inline constexpr BiosMode kEgaModes[] = {
    {0x00, K::Text, 320, 350, 40, 25, 14, 0xB800, 80, 4},
    {0x01, K::Text, 320, 350, 40, 25, 14, 0xB800, 80, 4},
    {0x02, K::Text, 640, 350, 80, 25, 14, 0xB800, 160, 4},
    {0x03, K::Text, 640, 350, 80, 25, 14, 0xB800, 160, 4},
    {0x04, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x05, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x06, K::CgaGraphics, 640, 200, 80, 25, 8, 0xB800, 80, 1},
    {0x0D, K::Planar, 320, 200, 40, 25, 8, 0xA000, 40, 4},
    {0x0E, K::Planar, 640, 200, 80, 25, 8, 0xA000, 80, 4},
    {0x0F, K::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 2},
    {0x10, K::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 4},
};

inline constexpr BiosMode kVgaModes[] = {
    {0x00, K::Text, 360, 400, 40, 25, 16, 0xB800, 80, 4},
    {0x01, K::Text, 360, 400, 40, 25, 16, 0xB800, 80, 4},
    {0x02, K::Text, 720, 400, 80, 25, 16, 0xB800, 160, 4},
    {0x03, K::Text, 720, 400, 80, 25, 16, 0xB800, 160, 4},
    {0x04, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x05, K::CgaGraphics, 320, 200, 40, 25, 8, 0xB800, 80, 2},
    {0x06, K::CgaGraphics, 640, 200, 80, 25, 8, 0xB800, 80, 1},
    {0x07, K::Text, 720, 400, 80, 25, 16, 0xB000, 160, 1},
    {0x0D, K::Planar, 320, 200, 40, 25, 8, 0xA000, 40, 4},
    {0x0E, K::Planar, 640, 200, 80, 25, 8, 0xA000, 80, 4},
    {0x0F, K::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 2},
    {0x10, K::Planar, 640, 350, 80, 25, 14, 0xA000, 80, 4},
    {0x11, K::Mono2, 640, 480, 80, 30, 16, 0xA000, 80, 1},
    {0x12, K::Planar, 640, 480, 80, 30, 16, 0xA000, 80, 4},
    {0x13, K::Linear256, 320, 200, 40, 25, 8, 0xA000, 320, 8},
};

// The VESA modes of the SVGA BIOS. The 16-colour ones keep 8 pixels a byte per plane, so a line
// is width / 8 bytes in each plane: 100, 128 and 160.
inline constexpr BiosMode kVesaModes[] = {
    {0x100, K::Vesa256, 640, 400, 80, 25, 16, 0xA000, 640, 8},
    {0x101, K::Vesa256, 640, 480, 80, 30, 16, 0xA000, 640, 8},
    {0x102, K::Planar, 800, 600, 100, 37, 16, 0xA000, 100, 4},
    {0x103, K::Vesa256, 800, 600, 100, 37, 16, 0xA000, 800, 8},
    {0x104, K::Planar, 1024, 768, 128, 48, 16, 0xA000, 128, 4},
    {0x105, K::Vesa256, 1024, 768, 128, 48, 16, 0xA000, 1024, 8},
    {0x106, K::Planar, 1280, 1024, 160, 64, 16, 0xA000, 160, 4},
    {0x107, K::Vesa256, 1280, 1024, 160, 64, 16, 0xA000, 1280, 8},
};

}  // namespace platform::mode_lists
