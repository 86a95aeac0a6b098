// The level-set module loaded on first use, beside the program (its build folder)
// or where it is installed beside it (../lib/zerb/modules: not a folder of
// libraries, whose packages must run ldconfig).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "mesh_formats/mesh_format.h"
#include "solid/level_set.h"
#include "solid/solid_sink.h"

namespace zerb {

namespace {

constexpr const char* kModuleName = "zerb-level-set.so";

// The folder of the running program, with its final '/'; empty where unknown.
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || size_t(n) >= sizeof path) return "";
  std::string folder(path, size_t(n));
  return folder.substr(0, folder.rfind('/') + 1);
}

const LevelSetCalls* load() {
  const std::string folder = program_folder();
  std::string why = "no program folder";
  for (const std::string& path :
       {folder + kModuleName, folder + "../lib/zerb/modules/" + kModuleName}) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      why = dlerror();
      continue;
    }
    using Entry = const LevelSetCalls* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "zerb_level_set_calls"));
    const LevelSetCalls* calls = entry != nullptr ? entry() : nullptr;
    if (calls != nullptr && calls->version == kLevelSetVersion) return calls;
    why = path + " is of another build of zerb";
  }
  throw MeshTooLarge("cannot load the level-set module, " + std::string(kModuleName) + ": " +
                     why + "; reinstall zerb");
}

}  // namespace

bool solid_built_in() {
#ifdef ZERB_HAVE_OPENVDB
  return true;
#else
  return false;
#endif
}

const LevelSetCalls& level_set_calls() {
  if (!solid_built_in()) throw MeshTooLarge(solid_missing_message("--solid").substr(10));
  // The loader counts the module's uses and loads it once; nothing is kept here.
  return *load();
}

}  // namespace zerb
