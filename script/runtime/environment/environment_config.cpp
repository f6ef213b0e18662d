// Reading the configuration description: the top-level "script" element and its children, applied
// in document order.
#include "foundation/format/stream_wide_string.h"
#include "foundation/core/text_compare.h"
#include "script/runtime/environment/environment.h"

namespace {

// The Windows version that "save_dir" elements are tested against: this system presents itself as
// version 6.1 of the NT platform.
constexpr std::int32_t kVersionMajor = 6;
constexpr std::int32_t kVersionMinor = 1;
constexpr std::int32_t kPlatformId = 2;

bool TagIs(const VDescription& node, const char16_t* tag) {
    return CompareWideText(node.GetTag().GetText(), tag) == 0;
}

bool HasAttribute(const VDescription& node, const char16_t* name) {
    return node.FindAttribute(name) >= 0;
}

VWideString GetText(const VDescription& node, const char16_t* name, const char16_t* defaultText) {
    VWideString text;
    node.GetString(text, name, defaultText);
    return text;
}

VString Narrow(const VWideString& text) {
    return VString::VStringFromWideText(text.GetText(), -1);
}

// A version number as the condition reads it: blanks skipped, one sign before the first digit,
// then digits up to any other character. False when there is no digit.
bool ReadVersionNumber(const VWideString& text, std::int32_t* number) {
    const char16_t* p = text.GetText();
    while (*p != 0 && *p <= 0x20) ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    std::uint32_t value = 0;
    bool digits = false;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<std::uint32_t>(*p - u'0');  // wraps like the engine's readers
        digits = true;
    }
    *number = static_cast<std::int32_t>(negative ? 0u - value : value);
    return digits;
}

// The "version" condition: a text of the form major[.minor] must name the running version. A text
// that does not have that form, or whose major part holds no number ("abc"), sets no condition; a
// minor part without a number names no version.
bool VersionMatches(const VWideString& version) {
    VStreamWideString text(version);
    VStreamWideString pattern(u"(%s)[.(%s)]\\");
    VString error;
    VCaptureArray captures;
    if (text.MatchFormat(&pattern, &error, &captures) != nullptr) return true;
    const VWideString* major = captures.GetAt(0);
    const VWideString* minor = captures.GetAt(1);
    std::int32_t number = 0;
    if (major == nullptr || !ReadVersionNumber(*major, &number)) return true;
    if (number != kVersionMajor) return false;
    if (minor == nullptr || minor->IsEmpty()) return true;
    return ReadVersionNumber(*minor, &number) && number == kVersionMinor;
}

struct CooperationName {
    const char16_t* name;
    std::int32_t level;
};

constexpr CooperationName kCooperationNames[] = {
    {u"window", VQSEnvironment::kCooperateWindow},
    {u"normal", VQSEnvironment::kCooperateNormal},
    {u"fullscreen", VQSEnvironment::kCooperateFullscreen},
    {u"exclusive", VQSEnvironment::kCooperateExclusive},
};

constexpr const char* kRegistryRoots[kRegistryRootCount] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

}  // namespace

std::int32_t VQSEnvironment::Load(TZKFileObject* file, platform::ModuleHandle module) {
    module_ = module;
    VStreamWideString text;
    if (file == nullptr || text.LoadFromFile(file, nullptr) != 0) return 1;
    // Each load appends its elements to the tree; its own first "script" element is applied.
    const std::int32_t first = GetChildCount();
    ParseDescription(text, 0);
    for (std::int32_t i = first; i < GetChildCount(); ++i) {
        const VDescription* child = GetChildAt(i);
        if (TagIs(*child, u"script")) {
            ApplyScript(*child);
            return 0;
        }
    }
    return 1;
}

void VQSEnvironment::ApplyScript(const VDescription& script) {
    scriptSource_ = Narrow(GetText(script, u"src", u""));
    // A depth below one would let no function run: such a setting is not taken.
    const std::int32_t depth = script.GetInteger(u"call_depth", callDepthLimit_);
    if (depth >= 1) callDepthLimit_ = depth;
    bool display = false;
    for (std::int32_t i = 0; i < script.GetChildCount(); ++i) {
        const VDescription& element = *script.GetChildAt(i);
        if (TagIs(element, u"save_dir")) {
            ApplySaveDirectory(element);
        } else if (TagIs(element, u"icon")) {
            SetIcon(Narrow(GetText(element, u"id", u"")).GetText(),
                    GetExpandedString(element, u"src").GetText());
        } else if (TagIs(element, u"cursor")) {
            AddCursor(Narrow(GetText(element, u"id", u"")).GetText(),
                      GetExpandedString(element, u"src").GetText());
        } else if (TagIs(element, u"file")) {
            AddSearchDirectory(GetText(element, u"path", u"").GetText());
        } else if (TagIs(element, u"archive")) {
            const VString key = Narrow(GetText(element, u"key", u""));
            AddArchive(GetText(element, u"path", u"").GetText(), key.GetText());
        } else if (TagIs(element, u"display")) {
            ApplyDisplay(element);
            display = true;
        } else if (TagIs(element, u"envvar")) {
            ApplyPathVariable(element);
        } else if (TagIs(element, u"module")) {
            LoadModule(GetText(element, u"file", u"").GetText(), nullptr);
        }
    }
    // A configuration without a display element still names the program: the defaults of an
    // empty one apply until a caption is set.
    if (!display && caption_.IsEmpty()) ApplyDisplay(VDescription());
}

void VQSEnvironment::ApplySaveDirectory(const VDescription& element) {
    const VWideString version = GetText(element, u"version", u"");
    if (!version.IsEmpty() && !VersionMatches(version)) return;
    if (element.GetInteger(u"platform", kPlatformId) != kPlatformId) return;
    SetSaveDirectory(GetExpandedString(element, u"path").GetText());
    acceptOtherDirectory_ = GetText(element, u"accept_other_dir", u"false").Compare(u"true") == 0;
}

void VQSEnvironment::ApplyDisplay(const VDescription& element) {
    const VWideString caption = GetText(element, u"caption", u"Qurello");
    caption_ = Narrow(caption);
    bootName_ = Narrow(GetText(element, u"boot_name", caption.GetText()));
    displayWidth_ = element.GetInteger(u"width", 640);
    displayHeight_ = element.GetInteger(u"height", 480);
    displayDepth_ = element.GetInteger(u"depth", 0);
    displayFrequency_ = element.GetInteger(u"frequency", 0);
    const VWideString level = GetText(element, u"CooperationLevel", u"normal");
    for (const CooperationName& known : kCooperationNames) {
        if (level.Compare(known.name) == 0) cooperationLevel_ = known.level;
    }
    // Without change_mode the keep-mode flag stays as it is.
    keepDisplayMode_ =
        GetText(element, u"change_mode", keepDisplayMode_ ? u"false" : u"true").Compare(u"true") != 0;
}

void VQSEnvironment::ApplyPathVariable(const VDescription& element) {
    VWideString value = GetText(element, u"def", u"");
    const VWideString name = GetText(element, u"name", u"");
    const VString source = Narrow(GetText(element, u"reg", u""));
    const std::int32_t separator = source.FindChar('\\');
    const auto read = GetServices().readRegistryString;
    if (HasAttribute(element, u"reg") && separator >= 0 && read != nullptr) {
        const VString rootName = source.Left(separator);
        for (std::int32_t root = 0; root < kRegistryRootCount; ++root) {
            if (CompareTextNoCase(rootName.GetText(), kRegistryRoots[root]) != 0) continue;
            const VString subKey = source.Middle(separator + 1);
            const VString valueName = Narrow(GetText(element, u"key", u""));
            const VString defaultText = Narrow(value);
            VString out;
            if (read(root, subKey.GetText(), HasAttribute(element, u"key") ? valueName.GetText() : nullptr,
                     defaultText.GetText(), &out)) {
                value = VWideString::VWideStringFromNarrowText(out.GetText(), -1);
            }
            break;
        }
    }
    SetPathVariable(name.GetText(), value.GetText());
}

VString VQSEnvironment::GetExpandedString(const VDescription& element, const char16_t* name) const {
    return Narrow(ExpandPath(GetText(element, name, u"").GetText()));
}
