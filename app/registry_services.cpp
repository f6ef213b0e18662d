#include "app/registry_services.h"

#include "graphics/registry/registry_key.h"
#include "script/runtime/environment/environment.h"

namespace {

// The store's roots in the order of the configuration's root names; the performance-data and
// dynamic-data roots hold no keys here.
constexpr HKEY kRoots[kRegistryRootCount] = {
    platform::kRegistryClassesRoot,
    platform::kRegistryCurrentUser,
    platform::kRegistryLocalMachine,
    platform::kRegistryUsers,
    0,
    platform::kRegistryCurrentConfig,
    0,
};

bool ReadRegistryString(std::int32_t root, const char* subKey, const char* valueName, const char* defaultText,
                        VString* out) {
    if (root < 0 || root >= kRegistryRootCount || kRoots[root] == 0) return false;
    VRegistryKey key;
    if (key.OpenKey(kRoots[root], subKey, 0) != 0) return false;
    const std::unique_ptr<VString> text = key.GetString(valueName, defaultText);
    return text != nullptr && out->Assign(*text);
}

}  // namespace

void InstallRegistryServices() {
    VQSEnvironmentServices services = VQSEnvironment::GetServices();
    services.readRegistryString = &ReadRegistryString;
    VQSEnvironment::SetServices(services);
}
