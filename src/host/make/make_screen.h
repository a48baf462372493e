#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/mode_table.h"
#include "display/palettes.h"
#include "host/make/quantise.h"
#include "platform/machine.h"

// The picture maker's side of the modelled PC: setting the mode as the DOS program does, the
// colours a mode can show, loading them through the video BIOS, and drawing pixel values into
// video memory through the display surface.
namespace host {

// How a mode's colours are chosen.
enum class ColourGroup {
  Dac256,      // 256 colours of the 6-bit DAC
  EgaOf64,     // 16 of the 64 EGA colours in the palette registers
  CgaPalette,  // one of the CGA palettes with one of 16 background colours
  Fixed,       // the colours the mode shows after its mode set
};

// What is loaded into the adapter before the picture is drawn.
struct PaletteSetup {
  enum class Kind { Default, Dac, Ega, Cga };
  Kind kind = Kind::Default;
  std::array<uint8_t, display::kDacPaletteSize> dac{};  // 6-bit levels
  std::array<uint8_t, 48> ega{};                        // 16 triples of 0x00, 0x55, 0xAA or 0xFF
  uint8_t cga_background = 0;                           // colour 0-15
  uint8_t cga_palette = 0;                              // 0 or 1
  bool cga_intensity = false;
};

// A palette set-up and the colours the monitor then shows for each pixel value.
struct ScreenColours {
  PaletteSetup setup;
  std::vector<platform::Rgb> shown;
};

// Sets the display mode a mode word asks for, as the DOS program's mode selection does, and
// answers the picture mode the screen is then in (nullptr: none, or Hercules text).
const display::ModeGeometry* set_picture_mode(platform::Machine& pc, const std::string& mode_word);

// The group of a mode; a file that does not keep a chosen palette makes it Fixed.
ColourGroup colour_group(const display::ModeGeometry& geometry);

// Through the video BIOS: the DAC block (1012h), the palette registers (1000h) or the CGA
// background and palette (0Bh).
void load_palette(platform::Machine& pc, const PaletteSetup& setup);

// Pixel values 0 .. n-1 of the mode (n = 2, 4, 16 or 256) drawn into video memory.
void draw_picture(platform::Machine& pc, const display::ModeGeometry& geometry, std::span<const uint8_t> pixels);

// The colours the monitor shows for each pixel value of the mode after the set-up, found on a
// PC of its own.
std::vector<platform::Rgb> shown_colours(platform::Profile profile, const std::string& mode_word,
                                         const PaletteSetup& setup);

// The best colours of the group for the screen's picture: those nearest its colours, and for
// the CGA's few palettes, when dithered, those whose dithering looks most like the picture.
ScreenColours choose_colours(ColourGroup group, platform::Profile profile, const std::string& mode_word,
                             const LinearPicture& screen, bool diffusion);

// The 64 colours of the EGA's palette register values (rgbRGB), by value.
std::array<platform::Rgb, 64> ega_colours();

}  // namespace host
