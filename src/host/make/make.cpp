/*
 * Turns a fitted picture into a DOS picture file by drawing it on a modelled PC and letting a DOS
 * picture routine save that screen. plan_pictures comes first: it checks type, mode and writer,
 * and settles the writer and how colours are chosen. make_picture then works from that plan for
 * each picture, with a fresh PC each time. What a writer can hold is found by trial: a probe
 * screen is saved on one PC, read back on another and the two screens are compared. Between
 * pictures the session carries the keys not yet taken and whether to go on waiting for them.
 */
#include "host/make/make.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "formats/format_table.h"
#include "frontend/mavrok.h"
#include "frontend/routines.h"
#include "frontend/runtime.h"
#include "host/common/format_words.h"
#include "host/common/scratch_directory.h"
#include "host/make/make_screen.h"
#include "host/make/vesa_pcx.h"
#include "host/recognition/mode_words.h"
#include "host/verdict/picture_verdict.h"
#include "platform/adapter_table.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace host {

namespace {

namespace fs = std::filesystem;
using display::ModeGeometry;

// Blocks of 16 x 16 pixels whose values differ from their neighbours', over the whole screen.
std::vector<uint8_t> probe_pixels(const ModeGeometry& g) {
  // The number of values a pixel can hold: 4 planes of 1 bit give 1 << 4 = 16. A step to the right
  // adds 1 and a step down adds 3, neither a multiple of 2, 4, 16 or 256, so adjoining blocks stay
  // different after the modulo. The top left block is 1, not the 0 of a cleared screen.
  const int n = 1 << (g.bits_per_pixel * g.planes);
  std::vector<uint8_t> pixels(size_t(g.width) * g.lines);
  for (int y = 0; y < g.lines; ++y) {
    for (int x = 0; x < g.width; ++x)
      pixels[size_t(y) * g.width + size_t(x)] = uint8_t((x / 16 + 3 * (y / 16) + 1) % n);
  }
  return pixels;
}

// A set-up no mode set makes, for the colour group of the mode.
PaletteSetup probe_setup(ColourGroup group) {
  PaletteSetup s;
  switch (group) {
    case ColourGroup::Dac256:
      s.kind = PaletteSetup::Kind::Dac;
      // The modulo keeps each component within the 0 to 63 of a 6-bit DAC: i = 10 gives 70 + 3 =
      // 73, stored as 9.
      for (size_t i = 0; i < s.dac.size(); ++i) s.dac[i] = uint8_t((i * 7 + i / 3) % 64);
      break;
    case ColourGroup::EgaOf64: {
      s.kind = PaletteSetup::Kind::Ega;
      const std::array<platform::Rgb, 64> ega = ega_colours();
      for (size_t i = 0; i < 16; ++i) {
        // Since 5 shares no factor with 64, the sixteen picks are all different: entry 0 takes
        // colour 9, entry 11 wraps to colour 0, entry 15 takes colour 20.
        const platform::Rgb c = ega[(i * 5 + 9) % 64];
        s.ega[3 * i] = c.r, s.ega[3 * i + 1] = c.g, s.ega[3 * i + 2] = c.b;
      }
      break;
    }
    case ColourGroup::CgaPalette:
      s.kind = PaletteSetup::Kind::Cga;
      s.cga_background = 1;
      s.cga_intensity = true;
      break;
    // Nothing to load here: probe_writer does not ask for a palette test in this group.
    case ColourGroup::Fixed: break;
  }
  return s;
}

// A fresh PC whose DOS works in the directory (empty: the current one).
platform::MachineOptions machine_in(platform::Profile adapter, const fs::path& dir) {
  platform::MachineOptions o = platform::Machine::options_for(adapter);
  o.dos_root = dir.empty() ? fs::current_path() : dir;
  return o;
}

// Saves a probe screen with the set-up in the scratch directory by the writer and reads it back
// on a second PC: the same screen?
bool survives(int type, frontend::PictureRoutine writer, const std::string& mode_word, platform::Profile adapter,
              const PaletteSetup& setup, const ScratchDirectory& dir) {
  const std::optional<frontend::PictureRoutines> routines = frontend::routines_for(type);
  // This check has to precede the table lookup below, which takes the type as an index.
  if (!routines || !writer || !routines->reader) return false;
  const std::string name = "PROBE" + frontend::type_table()[size_t(type)];
  platform::Machine saving(machine_in(adapter, dir.path()));
  const ModeGeometry* g = set_picture_mode(saving, mode_word);
  if (!g) return false;
  load_palette(saving, setup);
  draw_picture(saving, *g, probe_pixels(*g));
  if (!frontend::call(saving, writer, {name})) return false;
  // The second PC gets the mode but not the set-up, so a palette other than the mode's own can
  // reach it only through the file. That is what makes the comparison a test of the palette as
  // well as of the pixels.
  platform::Machine showing(machine_in(adapter, dir.path()));
  if (!set_picture_mode(showing, mode_word)) return false;
  // The reader's answer is not used; the comparison of the two screens decides.
  frontend::call(showing, routines->reader, {name});
  return showing.scanout() == saving.scanout();
}

// "; on the svga adapter they hold modes 4-6 and 13-16": the graphics modes whose screens the
// type's files give back, among those the format table says its writer saves.
std::string modes_held(int type, platform::Profile adapter) {
  const ScratchDirectory dir("mavrok-make");
  const formats::FormatRow* format = formats::format_of_type(type);
  // Without a scratch directory or a format row nothing can be tried, so the refusal in
  // plan_pictures goes out without this addition.
  if (dir.path().empty() || !format) return "";
  std::vector<std::string> held;
  for (std::string_view saved : format->modes) {
    const std::string word(saved);
    // The adapter is asked first, which spares two machines for a mode it lacks. The default
    // set-up is used, so a mode counts as held even when its files lose a changed palette.
    if (adapter_has_mode(adapter, word) && survives(type, format->writer, word, adapter, PaletteSetup{}, dir))
      held.push_back(word);
  }
  const std::string on = "; on the " + std::string(platform::profile_name(adapter)) + " adapter they hold ";
  if (held.empty()) return on + "no graphics mode";
  return on + (held.size() > 1 ? "modes " : "mode ") + mode_list(held);
}

// "; --adapter=hercules has it": the first adapter on which the mode word sets a graphics mode.
std::string adapter_with_mode(const std::string& mode_word) {
  for (const platform::AdapterRow& adapter : platform::adapter_table()) {
    // A new PC for each adapter, as the profile is fixed when the machine is made.
    platform::Machine pc(adapter.profile);
    if (set_picture_mode(pc, mode_word)) return "; --adapter=" + std::string(adapter.name) + " has it";
  }
  return "";
}

// The names DOS would see in the directory, in whatever order the host gives them. An error ends
// the walk without a throw, and the names gathered so far are returned, possibly none.
std::vector<std::string> names_in(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!platform::dos::is_hidden_from_dos(name)) names.push_back(std::move(name));
  }
  return names;
}

using Job = MakeSession;

// Waits for a key on the PC that shows the made picture, the typed keys first.
void wait_for_key(Job& job, platform::Machine& pc) {
  for (uint8_t key : job.keys) pc.keyboard().push_char(key);
  // Emptied before the wait, because the keys left in the PC's buffer are put back afterwards;
  // otherwise they would be held twice. The PC is dropped after each picture, so the session has
  // to carry them to the next one.
  job.keys.clear();
  if (frontend::key_wait(pc, std::nullopt) == frontend::key::kEsc) job.wait_for_keys = false;
  while (std::optional<uint8_t> left = pc.keyboard().pop()) job.keys.push_back(*left);
}

// Draws the pixel values into the screen and saves it with the writer; answers whether DOS put
// the whole file in place (a writer does not tell when only its close failed).
bool draw_and_write(Job& job, platform::Machine& pc, const std::vector<uint8_t>& pixels, const std::string& dos_name) {
  draw_picture(pc, *job.plan.geometry, pixels);
  pc.routine_returned();
  // Clears the record of an earlier save, so that on a second attempt the outcome read below
  // cannot be that of the first.
  pc.dos().forget_last_save();
  const bool answer = frontend::call(pc, job.plan.writer, {dos_name});
  const std::optional<platform::Dos::Save>& save = pc.dos().last_save();
  return answer && save && save->outcome == platform::Dos::SaveOutcome::Written;
}

}  // namespace

bool make_picture(MakeSession& job, LinearPicture screen, const std::string& name, const MadeFile& file) {
  const MakeRequest& request = job.plan.request;
  // A plan with fixed colours had them worked out once in plan_pictures; otherwise they are chosen
  // from this picture's own pixels.
  const ScreenColours colours =
      job.plan.fixed ? *job.plan.fixed
                     : choose_colours(job.plan.group, request.adapter, request.mode_word, screen, request.diffusion);
  if (colours.shown.size() == 2) screen = in_two_colours(screen, colours.shown[0], colours.shown[1]);
  platform::Machine pc(machine_in(request.adapter, request.out_dir));
  pc.set_host(job.display);
  platform::dos::HostDirectories& directories = pc.dos().directories();
  // The long name has to be announced before the writer runs: the writer is handed only the DOS
  // name answered here, while the file on the host bears the long one.
  const std::string dos_name = file.host_name.empty()
                                   ? file.dos_name
                                   : directories.expect_long_name(directories.current_directory(), file.host_name);
  const std::string& made = file.host_name.empty() ? dos_name : file.host_name;
  set_picture_mode(pc, request.mode_word);
  load_palette(pc, colours.setup);
  bool written = draw_and_write(job, pc, map_to_palette(screen, colours.shown, request.diffusion), dos_name);
  // A dithered screen may pack too large for its format (a GX file holds 64 KB); flat colours
  // pack smaller. A name the file could not take stays so.
  const auto name_refused = [&] { return pc.dos().last_save() && pc.dos().last_save()->error != 0; };
  // The second try uses the same PC, with mode and palette still set, and redraws the whole
  // screen. It is skipped when dithering was off, as the pixels would be the same, and when the
  // save recorded an error, as flatter colours cannot cure a refused name.
  if (!written && request.diffusion && !name_refused()) {
    written = draw_and_write(job, pc, map_to_palette(screen, colours.shown, false), dos_name);
    if (written) {
      job.messages.warning(name, "dithered, the screen is too detailed for a " + format_tag(request.type) +
                                               " file: made without dithering");
    }
  }
  if (!written) {
    // Tells of the last attempt made. A recorded error number gives the precise reason; without
    // one only the likely causes can be named.
    const std::optional<platform::Dos::Save>& save = pc.dos().last_save();
    std::string why = "the " + format_tag(request.type) + " writer could not write " + made +
                      " (a screen too detailed for the format, or a full disk)";
    if (save && save->error != 0) why = made + " could not take its name: " + std::strerror(save->error);
    job.messages.failure(name, "not made: " + why);
    return false;
  }
  job.messages.done(name, "made " + made + " in " + mode_text(request.mode_word));
  if (job.display) job.display->picture_shown(pc, made, dos_name);
  // Comes after the display has been told, so the picture is up while the key is awaited. This PC
  // still holds the made screen.
  if (job.wait_for_keys) wait_for_key(job, pc);
  return true;
}

frontend::PictureRoutine maker_writer(int type, const ModeGeometry& geometry) {
  const std::optional<frontend::PictureRoutines> routines = frontend::routines_for(type);
  if (!routines) return nullptr;
  // An unknown type has already answered nullptr. Only PCX is diverted, and only for the
  // geometries makes_own_pcx names; other types keep their own writer in every mode.
  const formats::FormatRow* format = formats::format_of_type(type);
  if (format && format->id == formats::FormatId::Pcx && makes_own_pcx(geometry)) return save_vesa_pcx;
  return routines->writer;
}

WriterAbility probe_writer(int type, const std::string& mode_word, platform::Profile adapter) {
  platform::Machine pc(adapter);
  const ModeGeometry* g = set_picture_mode(pc, mode_word);
  const ScratchDirectory dir("mavrok-make");
  // The default answer has probed false, which sets "could not try" apart from "tried and lost the
  // pixels".
  if (!g || dir.path().empty()) return {};
  const frontend::PictureRoutine writer = maker_writer(type, *g);
  WriterAbility ability;
  ability.probed = true;
  ability.pixels = survives(type, writer, mode_word, adapter, PaletteSetup{}, dir);
  const ColourGroup group = colour_group(*g);
  // The palette is tried only once the pixels have survived: the comparison covers the whole
  // screen, so lost pixels would fail it whatever became of the palette.
  ability.palette = ability.pixels && group != ColourGroup::Fixed &&
                    survives(type, writer, mode_word, adapter, probe_setup(group), dir);
  return ability;
}

std::string made_dos_name(const fs::path& image, std::string_view extension) {
  const std::string file = image.filename().string();
  // All the neighbours are needed, not just this file, because the number in an alias such as
  // HOLIDA~1 depends on the other names in the directory.
  std::vector<std::string> names = names_in(image.parent_path());
  // A file not in the list, because it is hidden from DOS or the directory cannot be read, is
  // named as if it were alone.
  if (std::find(names.begin(), names.end(), file) == names.end()) names = {file};
  std::string dos = "PICTURE";
  for (const platform::dos::NamedEntry& entry : platform::dos::assign_dos_names(names)) {
    if (entry.host_name == file) dos = entry.dos_name.to_string();
  }
  // Cuts at the first dot: "HOLIDA~1.PNG" with ".PCX" becomes "HOLIDA~1.PCX". With no dot, find
  // answers npos and the whole name is kept.
  return dos.substr(0, dos.find('.')) + std::string(extension);
}

MadeFile made_file(const fs::path& image, std::string_view extension) {
  const std::string file = image.filename().string();
  if (platform::dos::exact_dos_name(file)) return {made_dos_name(image, extension), ""};
  std::string ext(extension);
  const auto has = [&](char from, char to) {
    return std::any_of(file.begin(), file.end(), [&](char c) { return c >= from && c <= to; });
  };
  // The whole file name is looked at, its old extension included: "2024-01-01.png" has small
  // letters only there, and still turns ".PCX" into ".pcx". One capital anywhere leaves the
  // extension as given.
  if (!has('A', 'Z') && has('a', 'z')) {
    // The cast is needed because tolower is undefined for negative values, which a plain char may
    // hold in a name beyond ASCII.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  std::string base(platform::dos::long_base(file));
  // An empty base would leave a name that is nothing but the extension, which Unix treats as
  // hidden; it becomes "_" instead, and ".." becomes "_..".
  if (base.empty() || base == "." || base == "..") base = "_" + base;
  return {"", base + ext};
}

std::optional<MakePlan> plan_pictures(const MakeRequest& request, Messages& messages) {
  const std::string make_option = "--make=" + std::to_string(request.type);
  const std::optional<frontend::PictureRoutines> routines = frontend::routines_for(request.type);
  if (!routines || !routines->writer) {
    messages.refusal(make_option, "no picture type of that number (" + type_numbers() + ")");
    return std::nullopt;
  }
  platform::Machine pc(request.adapter);
  // The plan keeps this pointer after the local PC is gone, so what it points to must not belong
  // to the machine.
  const ModeGeometry* geometry = set_picture_mode(pc, request.mode_word);
  if (!geometry) {
    messages.refusal("--mode=" + request.mode_word, "sets no graphics mode on the " +
                                                        std::string(platform::profile_name(request.adapter)) +
                                                        " adapter" + adapter_with_mode(request.mode_word));
    return std::nullopt;
  }
  const WriterAbility ability = probe_writer(request.type, request.mode_word, request.adapter);
  // The mode was already set on this adapter above, so an unprobed answer here means the scratch
  // directory, and the message says so.
  if (!ability.probed) {
    messages.failure(temporary_directory().string(), "no scratch directory can be made here (TMPDIR); nothing made");
    return std::nullopt;
  }
  if (!ability.pixels) {
    messages.failure(make_option, "conversion refused: " + format_tag(request.type) + " files cannot hold " +
                                      mode_text(request.mode_word) + modes_held(request.type, request.adapter) +
                                      "; nothing made");
    return std::nullopt;
  }
  MakePlan plan{request, geometry, colour_group(*geometry), std::nullopt, maker_writer(request.type, *geometry)};
  // A writer that loses a changed palette is treated like a mode whose colours cannot be changed,
  // so pictures are matched to colours the file will show again. This has to come before the next
  // test, which then fills in the fixed colours for this case too.
  if (!ability.palette) plan.group = ColourGroup::Fixed;
  if (plan.group == ColourGroup::Fixed)
    plan.fixed = choose_colours(plan.group, request.adapter, request.mode_word, {}, false);
  return plan;
}


}  // namespace host
