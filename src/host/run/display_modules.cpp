#include "host/run/display_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

bool window_system_reachable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

namespace {

namespace fs = std::filesystem;

// Where the modules are: beside the program in the build tree, in <prefix>/lib/mavrok once
// installed. Only these two places, both found from the program's own file, never from the
// environment: what the program loads is not for a caller to choose.
std::array<fs::path, 2> module_directories() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = program.parent_path();
  return {dir, dir.parent_path() / MAVROK_MODULE_INSTALL_DIR};
}

// The module's opener's answer, or nullptr with the reason in *why (empty when the opener
// itself answered nullptr).
template <class Shown>
std::unique_ptr<Shown> load(const char* file, const char* opener, std::string* why) {
  using Opener = Shown* (*)();
  std::string failure = "not installed";
  for (const fs::path& dir : module_directories()) {
    if (dir.empty()) continue;
    const fs::path path = dir / file;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    // Never closed: the display's code runs until the program ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* error = dlerror();
      failure = error ? error : "cannot be loaded";
      continue;
    }
    auto open = reinterpret_cast<Opener>(dlsym(module, opener));
    if (!open) {
      failure = std::string(file) + " has no " + opener;
      continue;
    }
    return std::unique_ptr<Shown>(open());
  }
  *why = std::string(file) + ": " + failure;
  return nullptr;
}

}  // namespace

std::unique_ptr<Display> load_window_host(std::string* why) {
  return load<Display>("mavrok-window.so", "mavrok_open_window", why);
}

std::unique_ptr<Display> load_terminal_host(std::string* why) {
  return load<Display>("mavrok-terminal.so", "mavrok_open_terminal", why);
}

std::unique_ptr<BrowserScreen> load_browser_window(std::string* why) {
  return load<BrowserScreen>("mavrok-window.so", "mavrok_open_browser_window", why);
}

std::unique_ptr<BrowserScreen> load_browser_terminal(std::string* why) {
  return load<BrowserScreen>("mavrok-terminal.so", "mavrok_open_browser_terminal", why);
}

}  // namespace host
