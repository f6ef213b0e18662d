// The value operations of a ResourceManager: its type, an empty duplicate, the save record that
// names the skin's path and reloads it, and the dump line.
#include "foundation/text/narrow_string.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/vm/qs_context.h"

const char16_t* VQSResourceManager::GetTypeName() const {
    return u"ResourceManager";
}

VQSObject* VQSResourceManager::Duplicate() {
    return new VQSResourceManager;
}

// An empty path is written like any other, which is how a manager without a skin path is recorded.
TZKError VQSResourceManager::Save(TZKFileObject* file, VQSValueServices*) {
    if (!WriteRecordText(file, path_)) return "オブジェクトの保存に失敗しました。";
    return nullptr;
}

// Reads the length first and the text only when the length is not 0. A record that cannot be read
// gives error code 1 and leaves the present contents alone, since nothing is deleted until the
// path is complete.
TZKError VQSResourceManager::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t length = 0;
    if (!ReadRecordInt32(file, &length)) return MakeErrorCode(1);
    VWideString path;
    if (length != 0 && !ReadRecordUnits(file, length, &path)) return MakeErrorCode(1);
    // No path means there is no skin to reopen, so the manager is just emptied and the load
    // succeeds.
    if (path.IsEmpty()) {
        DeleteAllContents();
        return nullptr;
    }
    // The skin must still be found at the saved path. If it is not, the old contents are already
    // deleted and the result 1 becomes the error code.
    const std::int32_t result = LoadSkinFile(path.GetText(), VQSContext::Of(context));
    return result == 0 ? nullptr : MakeErrorCode(result);
}

std::int32_t VQSResourceManager::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    VString line("skin file = \"");
    line.Append(VString::VStringFromWideText(path_.GetText(), -1));
    line.AppendChar('"');
    VQSDumpLines lines(buffer, depth);
    return lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength())) ? 0 : 1;
}
