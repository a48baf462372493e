#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.h"
#include "platform/dos/temporary_files.h"
#include "platform/regs.h"

namespace platform {

class Machine;

// DOS services (INT 21h) over the host directory of MachineOptions::dos_root, which is DOS's
// current directory on drive C:. Register conventions are DOS's: on failure carry is set and
// AX holds the error code, which function 59h answers again later.
//
// Files: handles 0-4 are the standard devices (reads give 0 bytes, writes are swallowed); files
// get 5 to 19. A created file is written to a temporary file beside it, which close renames to
// the file's name only when its contents are complete (no failed or short write) and not empty;
// otherwise it is removed, so that a save leaves the whole new file or nothing new: an existing
// file stays as it was, a new one does not appear. DOS answers as for any file meanwhile; only
// its directory search does not show a file being created. An open by name of a file being
// created reaches the new contents. New files get their DOS name in capitals, or, where the name
// is the alias of a long host name with another extension, that long name's base with the new
// extension (see HostDirectories::new_host_name). A create over a
// name that stands for a symbolic link (found case-insensitively as any name) replaces the link,
// never the file it points to. Temporary files left by a killed writer are removed at the first
// create in their directory (see remove_leftover_temporaries).
//
// Memory: the arena from segment 0x1800 to the top of conventional memory (0xA000), kept as a
// host-side list of blocks, each after a paragraph for its (unwritten) control block, allocated
// first fit as DOS does.
class Dos {
 public:
  static constexpr uint16_t kPspSegment = 0x07F0;  // the program's PSP, just below its data
  static constexpr uint16_t kArenaStart = 0x1800;
  static constexpr uint16_t kMemoryTop = 0xA000;
  static constexpr uint16_t kHandles = 20;
  static constexpr uint16_t kFirstFileHandle = 5;

  explicit Dos(Machine& pc);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  void int21(Regs& r);

  // Test hooks. Conventional memory ends at this segment (free memory shrinks or grows at the
  // top of the arena).
  void set_memory_top(uint16_t segment);
  // Writes beyond this many more bytes come back short, as on a full disk; nullopt: no limit.
  void set_disk_free_bytes(std::optional<uint64_t> bytes) { disk_free_bytes_ = bytes; }
  // The next write fails with carry set (write fault), as on a host I/O error.
  void fail_next_write() { fail_next_write_ = true; }
  // Number of file handles open (devices not counted).
  int open_files() const;

  // What became of the file that a create (3Ch) made, once its handle was closed: Written, the
  // new contents are in place; Empty, nothing was written (a writer that refused) and nothing
  // was left; Failed, a write failed or came back short, or the new contents could not be put in
  // place, and nothing was left either. target is the host file it was meant for; error the
  // host's errno when the complete contents could not be put in place (a name that another user's
  // file takes in a shared folder, a full disk at the close), else 0.
  enum class SaveOutcome { Written, Empty, Failed };
  struct Save {
    std::filesystem::path target;
    SaveOutcome outcome = SaveOutcome::Written;
    int error = 0;
  };
  const std::optional<Save>& last_save() const { return last_save_; }
  // The DOS view of the host directories, for the host to ask which file a DOS name stands for.
  dos::HostDirectories& directories() { return directories_; }
  void forget_last_save() { last_save_.reset(); }

 private:
  struct OpenFile {
    int fd = -1;
    uint8_t access = 0;
    uint32_t position = 0;
    std::filesystem::path target;  // the host file this handle stands for
    // While a create is in progress: the file written (its fd is `fd`), renamed to target at close.
    std::optional<dos::TemporaryFile> temporary;
    bool failed = false;                  // a write failed or came back short
    bool read_only_at_close = false;      // created with the read-only attribute
    std::optional<mode_t> replaced_mode;  // the target is an existing file, of this mode
  };
  struct Handle {
    enum class Kind { Closed, Device, File } kind = Kind::Closed;
    OpenFile file;
  };
  struct Block {
    uint16_t segment = 0;  // first paragraph of the block (its control block is just below)
    uint16_t paragraphs = 0;
    bool used = false;
  };
  struct Search {
    uint32_t tag = 0;
    std::filesystem::path directory;
    std::vector<dos::NamedEntry> found;
  };

  bool fail(Regs& r, uint16_t code);
  void write_psp();
  std::string read_path(uint16_t seg, uint16_t off, bool& too_long);
  Handle* handle_of(Regs& r);

  // Files.
  void create(Regs& r);
  void open(Regs& r);
  void close(Regs& r);
  void read(Regs& r);
  void write(Regs& r);
  void seek(Regs& r);
  std::optional<uint16_t> free_handle();
  bool create_replacement(Regs& r, const std::filesystem::path& target, OpenFile& f);
  bool create_new(Regs& r, const std::filesystem::path& directory, const std::optional<std::string>& host_name,
                  OpenFile& f);
  bool open_temporary(const std::filesystem::path& directory, OpenFile& f);
  void remove_leftovers(const std::filesystem::path& directory);
  const OpenFile* create_in_progress(const std::filesystem::path& target) const;
  bool finish(OpenFile& f);
  bool put_in_place(OpenFile& f);
  void close_all();
  std::optional<uint16_t> write_to_host(OpenFile& f, const uint8_t* data, uint16_t count);

  // Directory search.
  void find_first(Regs& r);
  void find_next(Regs& r);
  bool yield_next(Regs& r, Search& s, uint32_t index, uint8_t attributes);

  // Memory.
  void allocate(Regs& r);
  void release(Regs& r);
  void resize(Regs& r);
  Block* block_in_use(Regs& r);
  uint16_t largest_free() const;
  void merge_free_blocks();

  // Console, clock.
  void direct_console(Regs& r);
  void time_of_day(Regs& r);

  Machine& pc_;
  dos::HostDirectories directories_;
  std::array<Handle, kHandles> handles_{};
  std::vector<Block> arena_;
  std::vector<Search> searches_;
  uint32_t next_search_tag_ = 1;
  FarPtr dta_{kPspSegment, 0x80};
  uint16_t last_error_ = 0;
  std::optional<uint64_t> disk_free_bytes_;
  bool fail_next_write_ = false;
  std::optional<Save> last_save_;
  std::set<std::filesystem::path> swept_;  // directories whose leftovers have been removed
  uint64_t next_temporary_ = 0;
};

}  // namespace platform
