// The format table: every row complete, and every writer as its row says: it saves the screens of
// the modes its row names and no other, and a write that fails or comes back short leaves the
// file of the name as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "formats/format_table.h"
#include "formats/memory_image_fixture.h"
#include "frontend/mode_word.h"
#include "support/mode_words.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;

bool names(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

TEST(FormatTable, EveryRowIsComplete) {
  std::set<FormatId> ids;
  std::set<int> types;
  std::set<std::string_view> tags, extensions, mime_types;
  bool headerless_before = false;
  for (const FormatRow& f : format_table()) {
    SCOPED_TRACE(f.tag);
    EXPECT_TRUE(ids.insert(f.id).second);
    EXPECT_TRUE(types.insert(f.type).second);
    EXPECT_TRUE(f.type >= 0 && f.type < 8) << "the program's extension table has entries 1 to 8";
    EXPECT_EQ(format_of_type(f.type), &f);
    EXPECT_EQ(&format_row(f.id), &f);
    EXPECT_FALSE(f.tag.empty());
    EXPECT_TRUE(tags.insert(f.tag).second);
    EXPECT_FALSE(f.name.empty());
    const bool dos_extension = f.extension.size() >= 2 && f.extension.size() <= 4 && f.extension[0] == '.' &&
                               std::all_of(f.extension.begin() + 1, f.extension.end(), [](char c) {
                                 return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c);
                               });
    EXPECT_TRUE(dos_extension) << f.extension;
    EXPECT_TRUE(extensions.insert(f.extension).second);
    EXPECT_NE(f.reader, nullptr);
    EXPECT_NE(f.writer, nullptr);
    EXPECT_FALSE(f.modes.empty());

    EXPECT_TRUE(f.mime.type.starts_with("image/")) << f.mime.type;
    EXPECT_TRUE(mime_types.insert(f.mime.type).second);
    for (std::string_view alias : f.mime.aliases) EXPECT_TRUE(mime_types.insert(alias).second) << alias;
    EXPECT_FALSE(f.mime.comment.empty());
    const std::string own_pattern = std::string("*").append(lower(f.extension));
    const bool own_glob = std::any_of(f.mime.globs.begin(), f.mime.globs.end(),
                                      [&](const MimeGlob& g) { return g.pattern == own_pattern; });
    EXPECT_TRUE(own_glob) << "the converter's files are known by their name";
    EXPECT_EQ(f.mime.magic.empty(), f.headerless) << "the magic reads the header";
    if (!f.mime.magic.empty()) { EXPECT_GT(f.mime.magic_priority, 0); }
    if (!f.headerless) { EXPECT_FALSE(headerless_before) << "a headerless format comes after every other"; }
    headerless_before = headerless_before || f.headerless;
  }
  EXPECT_EQ(format_of_type(4), nullptr);
  EXPECT_EQ(format_of_type(3.5), nullptr);
}

class FormatWriters : public testing::MemoryImageTest {
 protected:
  bool save(const FormatRow& f, const std::string& base) { return call(f.writer, base + std::string(f.extension)); }
  Bytes file(const FormatRow& f, const std::string& base) { return read_file(base + std::string(f.extension)); }
};

// Every mode word of every adapter, on a fresh PC: a file where the row names the mode, else none,
// and a file of the name that was there keeps its bytes.
TEST_F(FormatWriters, SaveTheModesOfTheirRowAndNoOther) {
  const Bytes old(300, 0x5A);
  for (const FormatRow& f : format_table()) {
    for (Profile profile : test_support::kProfiles) {
      for (const std::string& word : test_support::adapter_mode_words(profile)) {
        SCOPED_TRACE(std::string(f.tag) + " on " + std::string(platform::profile_name(profile)) + " in mode " + word);
        boot(profile);
        frontend::set_mode_word(pc(), word);
        std::filesystem::remove(dir() / ("BILD" + std::string(f.extension)));
        save(f, "BILD");
        const bool saves = names(f.modes, word);
        EXPECT_EQ(!file(f, "BILD").empty(), saves);
        if (!saves) {
          EXPECT_FALSE(exists("BILD" + std::string(f.extension)));
          write_file("ALT" + std::string(f.extension), old);
          save(f, "ALT");
          EXPECT_EQ(file(f, "ALT"), old);
        }
        EXPECT_EQ(pc().dos().open_files(), 0);
      }
    }
  }
}

// A write that DOS fails or completes short (a full disk) is no success, and an existing file of
// the name keeps its contents; a disk that holds the file exactly is no failure.
TEST_F(FormatWriters, AFailedOrShortWriteAnswersFalseAndKeepsTheOldFile) {
  const Bytes old = testing::random_bytes(3000, 71);
  for (const FormatRow& f : format_table()) {
    int screens = 0;
    for (const char* word : {"19", "18", "6", "3", "257", "260"}) {
      if (!names(f.modes, word)) continue;
      SCOPED_TRACE(std::string(f.tag) + " in mode " + word);
      boot(Profile::Svga);
      frontend::set_mode_word(pc(), word);
      if (std::string_view(word) == "3") {
        pc().memory().write(0xB800, 0, testing::random_bytes(4000, 72));
      } else {
        calm_screen(73);
      }
      ASSERT_TRUE(save(f, "NEU"));
      ++screens;
      const Bytes whole = file(f, "NEU");
      ASSERT_GT(whole.size(), 2u);
      const std::optional<uint64_t> free_bytes[] = {std::nullopt, 0, 2, whole.size() / 2, whole.size() - 1};
      for (const std::optional<uint64_t>& free : free_bytes) {
        SCOPED_TRACE(free ? std::to_string(*free) + " bytes free" : "a write fault");
        write_file("ALT" + std::string(f.extension), old);
        if (free) pc().dos().set_disk_free_bytes(*free);
        else pc().dos().fail_next_write();
        EXPECT_FALSE(save(f, "ALT"));
        pc().dos().set_disk_free_bytes(std::nullopt);
        EXPECT_EQ(file(f, "ALT"), old);
        EXPECT_EQ(pc().dos().open_files(), 0);
      }
      pc().dos().set_disk_free_bytes(whole.size());
      EXPECT_TRUE(save(f, "GENAU"));
      EXPECT_EQ(file(f, "GENAU"), whole);
      pc().dos().set_disk_free_bytes(std::nullopt);
      EXPECT_FALSE(save(f, "FEHLT\\NEU")) << "a file that cannot be created";
    }
    EXPECT_GT(screens, 0) << f.tag;
  }
}

}  // namespace
}  // namespace formats
