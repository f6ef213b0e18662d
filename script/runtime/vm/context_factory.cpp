// The object factory: values by type code or type name, the built-in script classes, and
// script-defined structures found by their constructor function in the image.
#include <atomic>
#include <cstdint>

#include "foundation/core/text_compare.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/plugin_hooks.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_structure.h"

namespace {

struct TypeNameRow {
    const char16_t* name;
    std::int32_t type;
    // For Integer rows, the bits handed to the new value's SetMask: Int8 has the low 7 bits and
    // bit 63, Uint8 the low 8 bits without bit 63. CreateObject ignores it for the other types.
    std::uint64_t mask;
};

constexpr std::uint64_t kFull = VQSInteger::kFullMask;

// In ascending order under case-insensitive comparison.
constexpr TypeNameRow kTypeNames[] = {
    {u"Array", kQSTypeArray, kFull},
    {u"Hash", kQSTypeHash, kFull},
    {u"Int16", kQSTypeInteger, 0x8000000000007FFFULL},
    {u"Int32", kQSTypeInteger, 0x800000007FFFFFFFULL},
    {u"Int64", kQSTypeInteger, kFull},
    {u"Int8", kQSTypeInteger, 0x800000000000007FULL},
    {u"Integer", kQSTypeInteger, kFull},
    {u"Real", kQSTypeReal, kFull},
    {u"Reference", kQSTypeReference, kFull},
    {u"String", kQSTypeString, kFull},
    {u"Uint16", kQSTypeInteger, 0x000000000000FFFFULL},
    {u"Uint32", kQSTypeInteger, 0x00000000FFFFFFFFULL},
    {u"Uint8", kQSTypeInteger, 0x00000000000000FFULL},
    {u"Var", kQSTypeReference, kFull},
};

struct ClassRow {
    const char16_t* name;
    // Null until RegisterBuiltinClass fills it, and a class in that state counts as not found.
    // Atomic, so that a registration and a look-up on different threads don't race.
    std::atomic<VQSClassConstructor> constructor;
};

// In ascending order under case-insensitive comparison.
ClassRow builtinClasses[] = {
    {u"File", nullptr},           {u"InputFilter", nullptr},     {u"MessageSprite", nullptr},
    {u"ModelJoint", nullptr},     {u"MovieSprite", nullptr},     {u"ParticleModel", nullptr},
    {u"ParticleSprite", nullptr}, {u"PolygonModel", nullptr},    {u"RenderSprite", nullptr},
    {u"Resource", nullptr},       {u"ResourceManager", nullptr}, {u"Setup", nullptr},
    {u"Sprite", nullptr},         {u"SuperSprite", nullptr},     {u"Thread", nullptr},
    {u"ThreadEvent", nullptr},    {u"ThreadMutex", nullptr},     {u"ToneFilter", nullptr},
    {u"Window", nullptr},
};

// Binary search of a table sorted without regard to case; null when the name is not there.
template <typename Row, std::size_t N>
Row* FindRow(Row (&rows)[N], const char16_t* name) {
    // Object requests without a class name reach this point with null, which the comparison must
    // not see.
    if (name == nullptr) return nullptr;
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(N) - 1;
    // Among the 14 type names, "String" is compared with rows 6 (Integer), 10 (Uint16), 8
    // (Reference) and 9, where it matches. A row out of order could make names unreachable.
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int order = CompareWideTextNoCase(rows[mid].name, name);
        if (order == 0) return &rows[mid];
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

}  // namespace

// Fills in a listed class only: an unknown name gives false and adds no row. Registering again
// replaces the earlier constructor.
bool RegisterBuiltinClass(const char16_t* name, VQSClassConstructor constructor) {
    ClassRow* row = FindRow(builtinClasses, name);
    if (row == nullptr) return false;
    row->constructor.store(constructor);
    return true;
}

VQSObject* CreateBuiltinObject(VQSContext* context, const char16_t* name) {
    const ClassRow* row = FindRow(builtinClasses, name);
    // Loaded once, so the pointer tested for null is the one called.
    const VQSClassConstructor constructor = row != nullptr ? row->constructor.load() : nullptr;
    return constructor != nullptr ? constructor(context) : nullptr;
}

// Null means either an unknown name or a failed allocation; the callers choose their message by
// the type they asked for.
VQSObject* VQSContext::CreateObject(std::int32_t type, const char16_t* name, std::int32_t* constructor) {
    // Set before anything can return, since callers take any value other than -1 as script code
    // still to be entered.
    if (constructor != nullptr) *constructor = -1;
    std::uint64_t mask = kFull;
    // Only an Object request is looked up by name: "uint8" becomes an Integer with mask 0xFF,
    // while a direct Integer request keeps the full mask. These names win over classes and
    // structures of the same name.
    if (type == kQSTypeObject) {
        if (const TypeNameRow* row = FindRow(kTypeNames, name)) {
            type = row->type;
            mask = row->mask;
        }
    }
    switch (type) {
        case kQSTypeReference:
        case kQSTypeArray:
        case kQSTypeHash:
        case kQSTypeReal:
        case kQSTypeString:
            return AllocateObject(type);
        case kQSTypeInteger: {
            auto* integer = static_cast<VQSInteger*>(AllocateObject(kQSTypeInteger));
            // The mask goes in first, so that the zero is stored under the width asked for.
            if (integer != nullptr) {
                integer->SetMask(mask);
                integer->SetValue(0);
            }
            return integer;
        }
        default:
            break;
    }
    // Runs before the image is searched, so a built-in or provided class hides a script structure
    // of the same name.
    if (VQSObject* object = CreateExtendedObject(type, name, constructor)) return object;
    if (name == nullptr || image_ == nullptr) return nullptr;
    // A structure: the compiler names its constructor "Name::Name".
    VWideString function(name);
    // For "Point" the look-up is for "Point::Point"; a structure without that function in the
    // image can't be created.
    function.AppendText(u"::");
    function.AppendText(name);
    const std::int32_t* entry = image_->FindFunction(function.GetText());
    if (entry == nullptr) return nullptr;
    // The constructor is only reported here, not run: ExecuteNew and LoadImmediate first put the
    // object in its place, then pass this address to EnterConstructor.
    if (constructor != nullptr) *constructor = *entry;
    return new VQSStructure(name);
}

// The built-in classes first, then what the program or a plug-in library provides.
VQSObject* VQSContext::CreateExtendedObject(std::int32_t, const char16_t* name, std::int32_t*) {
    // The constructor output is left alone on this path, so it stays -1 and no script constructor
    // is entered for these objects.
    if (VQSObject* object = CreateBuiltinObject(this, name)) return object;
    const VQSPluginHooks* plugins = GetPluginHooks();
    return plugins != nullptr ? plugins->createProvidedObject(this, programModule_, name) : nullptr;
}
