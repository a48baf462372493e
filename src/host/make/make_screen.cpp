/*
 * Finds the colours a display mode can show for a picture, loads them into a modelled PC and draws
 * pixel values into its video memory. Where the palette is free, it is computed from the picture's
 * histogram; the CGA sets are tried one after another, and fixed modes keep what the mode set
 * leaves. Either way the colours reported are read back from a separate machine that goes through
 * mode set, palette load, drawing and scan-out. That order is needed: the geometry follows from
 * the mode set, and the palette and the pixels go into the mode then in force.
 */
#include "host/make/make_screen.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "display/bios_calls.h"
#include "display/graphics_registers.h"
#include "display/mode_detection.h"
#include "display/modes.h"
#include "display/scanlines.h"
#include "display/vesa_window.h"
#include "frontend/mode_word.h"

namespace host {

namespace {

using display::MemoryLayout;
using display::ModeGeometry;

// Bits and planes both add to a pixel value's width: 4 planes of 1 bit give 16 colours, 1 plane of
// 2 bits gives 4.
int colour_count(const ModeGeometry& geometry) { return 1 << (geometry.bits_per_pixel * geometry.planes); }

// One screen line of pixel values in the mode's own bytes: plane by plane for the planar modes,
// pixels packed from the top bit down.
void pack_line(const ModeGeometry& geometry, std::span<const uint8_t> pixels, std::span<uint8_t> line) {
  // The pixels are ORed in below and draw_picture reuses one buffer, so the last line's bits must
  // go first.
  std::fill(line.begin(), line.end(), 0);
  const int bits = geometry.bits_per_pixel;
  const int per_byte = 8 / bits;
  const size_t plane_bytes = geometry.bytes_per_line;
  for (size_t x = 0; x < pixels.size(); ++x) {
    // With 2 bits a pixel, x = 5 is the second pixel of byte 1: the shift is 8 - 2 * 2 = 4, which
    // puts it in bits 5 and 4.
    const int shift = 8 - bits * (int(x % size_t(per_byte)) + 1);
    for (int p = 0; p < geometry.planes; ++p) {
      // In a planar mode plane p takes bit p of the value, so value 5 sets a bit in planes 0 and
      // 2. The planes follow one another in the buffer, bytes_per_line apart.
      const uint8_t value = geometry.planes > 1 ? (pixels[x] >> p) & 1 : pixels[x];
      uint8_t& byte = line[size_t(p) * plane_bytes + x / size_t(per_byte)];
      byte = uint8_t(byte | ((value & ((1 << bits) - 1)) << shift));
    }
  }
}

// All 2 x 2 x 16 = 64 set-ups. Their order decides ties, as best_cga_colours keeps the earliest of
// equal ones.
std::vector<PaletteSetup> cga_candidates() {
  std::vector<PaletteSetup> all;
  for (uint8_t palette = 0; palette < 2; ++palette) {
    for (bool intensity : {false, true}) {
      for (uint8_t background = 0; background < 16; ++background) {
        PaletteSetup s;
        s.kind = PaletteSetup::Kind::Cga;
        s.cga_palette = palette;
        s.cga_intensity = intensity;
        s.cga_background = background;
        all.push_back(s);
      }
    }
  }
  return all;
}

ScreenColours best_cga_colours(platform::Profile profile, const std::string& mode_word, const LinearPicture& screen,
                               bool diffusion) {
  const std::vector<ColourBin> bins = diffusion ? std::vector<ColourBin>{} : colour_histogram(screen);
  // Built once before the loop, because its constructor blurs the whole picture and each candidate
  // is compared with that same result.
  const std::optional<DitherJudge> judge = diffusion ? std::optional<DitherJudge>(screen) : std::nullopt;
  ScreenColours best;
  double best_error = std::numeric_limits<double>::max();
  // Mode 5 shows one palette whatever the selection: equal colour sets are measured once.
  std::vector<std::vector<platform::Rgb>> seen;
  for (const PaletteSetup& setup : cga_candidates()) {
    std::vector<platform::Rgb> shown = shown_colours(profile, mode_word, setup);
    if (std::find(seen.begin(), seen.end(), shown) != seen.end()) continue;
    seen.push_back(shown);
    const double error = judge ? judge->error(shown) : palette_error(bins, shown);
    if (error < best_error) best_error = error, best = ScreenColours{setup, std::move(shown)};
  }
  return best;
}

}  // namespace

// Each channel joins a high and a low bit into a level 0 to 3. Value 20 (bits 4 and 2) has red
// level 2 and green level 1, which is AA 55 00, brown.
std::array<platform::Rgb, 64> ega_colours() {
  std::array<platform::Rgb, 64> colours{};
  for (int v = 0; v < 64; ++v) {
    // Bit 5 red low, 4 green low, 3 blue low, 2 red high, 1 green high, 0 blue high.
    const auto level = [v](int high, int low) {
      return platform::level2_to_8bit(uint8_t(((v >> high) & 1) * 2 + ((v >> low) & 1)));
    };
    colours[size_t(v)] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return colours;
}

const ModeGeometry* set_picture_mode(platform::Machine& pc, const std::string& mode_word) {
  frontend::set_mode_word(pc, mode_word);
  // The mode is read back from the machine, not derived from the word, so the geometry fits what
  // the mode set really did.
  const std::optional<display::DisplayMode> mode = display::detect_display_mode(pc);
  if (!mode) return nullptr;
  // The surface takes BIOS mode 7 for Hercules graphics; only the light pen knows the text mode.
  if (*mode == 0x07 && !display::ISHGMODE(pc, {})) return nullptr;
  return display::mode_geometry(*mode);
}

ColourGroup colour_group(const ModeGeometry& geometry) {
  if (geometry.bits_per_pixel == 8) return ColourGroup::Dac256;
  // Mode 0Fh is the monochrome 350-line mode and stays Fixed, as do the planar modes of fewer than
  // 350 lines.
  if (geometry.planes == 4 && geometry.lines >= 350 && geometry.mode != 0x0F) return ColourGroup::EgaOf64;
  if (geometry.layout == MemoryLayout::CgaInterleaved && geometry.bits_per_pixel == 2) return ColourGroup::CgaPalette;
  return ColourGroup::Fixed;
}

// Call it after the mode set, since the BIOS loads its default colours when it sets a mode.
void load_palette(platform::Machine& pc, const PaletteSetup& setup) {
  switch (setup.kind) {
    case PaletteSetup::Kind::Default: return;
    case PaletteSetup::Kind::Dac: {
      platform::Scratch block(pc.data(), display::kDacPaletteSize);
      std::copy(setup.dac.begin(), setup.dac.end(), block.bytes().begin());
      display::load_dac_palette(pc, block.ptr());
      return;
    }
    case PaletteSetup::Kind::Ega: display::load_ega_palette(pc, setup.ega); return;
    case PaletteSetup::Kind::Cga:
      // The background takes bits 0 to 3 and the intensity bit 4: background 9 with intensity is
      // 19h.
      display::bios::set_cga_colours(pc, 0, uint8_t(setup.cga_background | (setup.cga_intensity ? 0x10 : 0)));
      display::bios::set_cga_colours(pc, 1, setup.cga_palette);
      return;
  }
}

void draw_picture(platform::Machine& pc, const ModeGeometry& geometry, std::span<const uint8_t> pixels) {
  const size_t width = geometry.width;
  std::vector<uint8_t> line(size_t(geometry.planes) * geometry.bytes_per_line);
  display::VesaWindowState window;
  if (geometry.layout == MemoryLayout::VesaBanked) display::set_vesa_window(pc, 0, window);
  // Only lines that the pixels fill completely are drawn, so shown_colours can pass a single line
  // and leave the rest of the screen alone.
  for (int32_t y = 0; y < geometry.lines && size_t(y + 1) * width <= pixels.size(); ++y) {
    pack_line(geometry, pixels.subspan(size_t(y) * width, width), line);
    const display::ScreenPlacement placement{y, 0, geometry.bytes_per_line, 1};
    display::write_scanline(pc, geometry, line, geometry.bytes_per_line, placement, 0, window);
  }
  // CGA and Hercules cards have no graphics controller to put back.
  if (geometry.layout != MemoryLayout::CgaInterleaved && geometry.layout != MemoryLayout::HerculesBanked) {
    display::reset_graphics_controller(pc);
  }
}

std::vector<platform::Rgb> shown_colours(platform::Profile profile, const std::string& mode_word,
                                         const PaletteSetup& setup) {
  platform::Machine pc(profile);
  const ModeGeometry* geometry = set_picture_mode(pc, mode_word);
  // An empty answer means that the word leads to no picture mode.
  if (!geometry) return {};
  load_palette(pc, setup);
  const int n = colour_count(*geometry);
  // Pixel value v at column v of line 0.
  std::vector<uint8_t> pixels(geometry->width);
  for (int v = 0; v < n && v < int(pixels.size()); ++v) pixels[size_t(v)] = uint8_t(v);
  draw_picture(pc, *geometry, pixels);
  const platform::Frame frame = pc.scanout();
  std::vector<platform::Rgb> shown;
  for (int v = 0; v < n; ++v) shown.push_back(frame.at(v, 0));
  return shown;
}

ScreenColours choose_colours(ColourGroup group, platform::Profile profile, const std::string& mode_word,
                             const LinearPicture& screen, bool diffusion) {
  ScreenColours colours;
  // A function, so that the histogram is counted only for the groups that use it.
  const auto bins = [&] { return colour_histogram(screen); };
  switch (group) {
    case ColourGroup::Dac256: {
      std::vector<platform::Rgb> palette = choose_palette(bins(), 256, snap_to_dac_level);
      colours.setup.kind = PaletteSetup::Kind::Dac;
      for (size_t i = 0; i < palette.size(); ++i) {
        const platform::Rgb c = palette[i];
        // The channel is already on a DAC level, and its top six bits are what the DAC takes: 255
        // becomes 63. Entries past the end of a shorter palette stay black.
        colours.setup.dac[3 * i] = uint8_t(c.r >> 2);
        colours.setup.dac[3 * i + 1] = uint8_t(c.g >> 2);
        colours.setup.dac[3 * i + 2] = uint8_t(c.b >> 2);
      }
      break;
    }
    case ColourGroup::EgaOf64: {
      const std::array<platform::Rgb, 64> ega = ega_colours();
      const std::vector<int> chosen = choose_subset(bins(), ega, 16);
      colours.setup.kind = PaletteSetup::Kind::Ega;
      for (size_t i = 0; i < 16; ++i) {
        // The choice is shorter than 16 only when the histogram is empty; the registers then all
        // get colour 0, black.
        const platform::Rgb c = ega[size_t(i < chosen.size() ? chosen[i] : 0)];
        colours.setup.ega[3 * i] = c.r;
        colours.setup.ega[3 * i + 1] = c.g;
        colours.setup.ega[3 * i + 2] = c.b;
      }
      break;
    }
    case ColourGroup::CgaPalette: return best_cga_colours(profile, mode_word, screen, diffusion);
    case ColourGroup::Fixed: break;
  }
  colours.shown = shown_colours(profile, mode_word, colours.setup);
  return colours;
}

}  // namespace host
