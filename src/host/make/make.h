#pragma once
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/routines.h"
#include "host/common/display_host.h"
#include "host/make/fit.h"
#include "host/make/make_screen.h"
#include "host/common/messages.h"
#include "platform/machine.h"

// The picture maker (--make): modern pictures made into DOS pictures on the modelled PC, fitted
// to a mode's screen, in colours the mode can show, and saved by the program's own writers.
namespace host {

struct MakeRequest {
  int type = 3;           // the picture type whose writer saves the screen
  std::string mode_word;  // as the DOS program takes it: "19", "257", "HG"
  platform::Profile adapter = platform::Profile::Svga;
  std::filesystem::path out_dir;  // empty: the current directory
  FitKind fit = FitKind::Scale;
  bool diffusion = true;      // error diffusion, else the nearest colour
  std::vector<uint8_t> keys;  // typed, in order, at the waits after the pictures
};

// What a writer keeps of a screen in a mode: its pixels, and a palette other than the mode's
// own (found by saving a test screen in a scratch directory and reading it back on a second PC).
struct WriterAbility {
  bool probed = false;  // the mode is a graphics mode and the scratch directory could be made
  bool pixels = false;
  bool palette = false;
};
WriterAbility probe_writer(int type, const std::string& mode_word, platform::Profile adapter);
// The routine that saves the maker's screens of a type in a mode: the format's own writer, and
// for PCX in the VESA modes, which that writer does not save, the maker's (save_vesa_pcx).
frontend::PictureRoutine maker_writer(int type, const display::ModeGeometry& geometry);

// The DOS name of a picture's file with another extension: its name as the DOS layer shows it
// in its directory (8.3 in capitals, or a NAME~1 alias), "holiday photo.png" -> "HOLIDA~1.PCX".
std::string made_dos_name(const std::filesystem::path& image, std::string_view extension);

// The file a picture is made into: a DOS name, or a host name that DOS makes under its alias.
struct MadeFile {
  std::string dos_name;
  std::string host_name;  // empty: the file is named as DOS names it
};
// The file made of a picture's file: an 8.3 name's DOS name with the type's extension, as
// made_dos_name; a long name's own base with the extension, in small letters when the name has no
// capitals ("holiday photo.png" -> "holiday photo.pcx").
MadeFile made_file(const std::filesystem::path& image, std::string_view extension);

// What the checks before any picture found: the mode's screen, how its colours are chosen, the
// writer.
struct MakePlan {
  MakeRequest request;
  const display::ModeGeometry* geometry = nullptr;
  ColourGroup group = ColourGroup::Fixed;
  std::optional<ScreenColours> fixed;  // the colours of a Fixed group, the same for every picture
  frontend::PictureRoutine writer = nullptr;
};

// The checks made before anything is done: a picture type with a writer (else a refusal), a
// mode word that sets a graphics mode on the adapter (else a refusal), a writer that can save
// the mode (else a failure: the conversion is refused). nullopt after the message.
std::optional<MakePlan> plan_pictures(const MakeRequest& request, Messages& messages);

// One run of the picture maker: its plan, where the made screens are shown, the keys typed.
struct MakeSession {
  const MakePlan& plan;
  Display* display;
  bool wait_for_keys;
  Messages& messages;
  std::deque<uint8_t> keys;  // the typed keys not yet taken
};

// Makes one picture of a screen's pixels, fitted already, into the file; `name` names the picture
// in the messages. Answers whether the file was written.
bool make_picture(MakeSession& session, LinearPicture screen, const std::string& name, const MadeFile& file);

// Makes every image; display (may be nullptr) shows each made screen, and waits for a key after
// each when wait_for_keys (Esc there: the rest are made without waiting). A picture not made is
// a failure; the others are still made.
void make_pictures(const MakePlan& plan, std::span<const std::filesystem::path> images, Display* display,
                   bool wait_for_keys, Messages& messages);

}  // namespace host
