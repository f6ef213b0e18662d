#include "app/image_services.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "graphics/cursor/icon_file.h"
#include "platform/file.h"
#include "platform/window.h"
#include "script/runtime/environment/environment.h"

namespace {

// Icon files hold at most a few pictures of 256 × 256; anything much larger is no icon.
constexpr std::uint64_t kLargestFile = 16u << 20;

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* bytes) {
    const platform::FileHandle file =
        platform::OpenFile(path, platform::kOpenRead | platform::kOpenShareRead);
    if (file == platform::kInvalidFileHandle) return false;
    std::uint64_t size = 0;
    bool read = platform::GetFileSize(file, &size) && size <= kLargestFile;
    if (read) {
        bytes->resize(static_cast<std::size_t>(size));
        read = platform::ReadFileAt(file, bytes->data(), static_cast<std::uint32_t>(size), 0) == size;
    }
    platform::CloseFile(file);
    return read;
}

// The handle of the file's picture as an icon or a cursor, 0 when it is none. An icon file read
// as a cursor points with its centre.
std::uintptr_t MakeImage(VQSImageKind kind, const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return 0;
    const std::unique_ptr<IconPicture> picture = ReadIconFile(bytes.data(), bytes.size());
    if (picture == nullptr) return 0;
    platform::ImageView view;
    view.topRow = reinterpret_cast<const std::uint8_t*>(picture->pixels.data());
    view.pitch = static_cast<std::ptrdiff_t>(picture->width) * 4;
    view.width = picture->width;
    view.height = picture->height;
    if (kind == VQSImageKind::kIcon) return platform::CreateIcon(view);
    const int hotX = picture->cursor ? picture->hotX : picture->width / 2;
    const int hotY = picture->cursor ? picture->hotY : picture->height / 2;
    return platform::CreateCursor(view, hotX, hotY);
}

void* LoadFileImage(VQSImageKind kind, const char* file) {
    static std::mutex lock;
    static auto* loaded = new std::map<std::pair<VQSImageKind, std::string>, std::uintptr_t>;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(kind, std::string(file));
    auto it = loaded->find(key);
    // Files that did not load are tried again: they may be there next time.
    if (it == loaded->end() || it->second == 0)
        it = loaded->insert_or_assign(key, MakeImage(kind, file)).first;
    return reinterpret_cast<void*>(it->second);
}

void* LoadResourceImage(VQSImageKind, platform::ModuleHandle, const char*) {
    return nullptr;
}

}  // namespace

void InstallImageServices() {
    VQSEnvironmentServices services = VQSEnvironment::GetServices();
    services.loadFileImage = &LoadFileImage;
    services.loadResourceImage = &LoadResourceImage;
    VQSEnvironment::SetServices(services);
}
