// Fixtures of the tests of script objects, references, pools and value records: an object of a
// script class that reports its deletion, record bytes in and out of memory files, dump texts
// and member calls as the call instruction makes them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_reference.h"

namespace core_test {

// An object of a script class (type tag 0) that counts its deletions.
class Probe : public VQSObject {
public:
    explicit Probe(int* deletions = nullptr) : deletions_(deletions) {}
    ~Probe() override {
        if (deletions_ != nullptr) ++*deletions_;
    }
    const char16_t* GetTypeName() const override { return u"Probe"; }
    VQSObject* Duplicate() override { return new Probe(deletions_); }
    TZKError Assign(VQSValueServices*, VQSObject*) override { return nullptr; }
    TZKError UnaryOperate(VQSValueServices*, std::int32_t) override { return nullptr; }
    TZKError BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) override { return nullptr; }
    TZKError Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) override { return nullptr; }

private:
    int* deletions_;
};

// The bytes written into a memory file.
inline std::string Bytes(VMemoryFile& file) {
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

// A record with 32-bit little-endian fields.
inline std::string Int32Bytes(std::initializer_list<std::int32_t> values) {
    std::string bytes;
    for (std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(u >> shift & 0xFF));
    }
    return bytes;
}

// A memory file holding a copy of the bytes, positioned at its start.
inline std::unique_ptr<VMemoryFile> ReadFile(const std::string& bytes) {
    auto file = std::make_unique<VMemoryFile>();
    file->Create(static_cast<std::uint32_t>(bytes.size()));
    file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file->Seek(0, kSeekBegin);
    return file;
}

inline std::string Dump(VQSObject& object, VQSContext* context) {
    VStreamBuffer buffer;
    object.DumpObject(&buffer, 0, context);
    std::string text(buffer.GetLength(), '\0');
    buffer.Read(text.data(), buffer.GetLength());
    return text;
}

inline std::int64_t IntegerValue(const VQSObject* object) {
    return object != nullptr && object->GetTypeTag() == kQSTypeInteger
               ? static_cast<const VQSInteger*>(object)->GetValue()
               : INT64_MIN;
}

// A member call as the call instruction makes it: element 0 is a reference to the object, the
// given objects follow (owned by the call). The result pushed by the handler is handed out.
struct MemberCall {
    TZKError error = nullptr;
    std::int32_t number = -1;
    std::unique_ptr<VQSObject> result;
};

inline MemberCall CallMember(VQSContext& context, VQSObject& object, const char16_t* name,
                             std::initializer_list<VQSObject*> arguments = {}) {
    MemberCall call;
    VQSElementArray elements;
    auto* self = new VQSReference;
    self->LinkTarget(&object, nullptr);
    elements.Add(self);
    for (VQSObject* argument : arguments) elements.Add(argument);
    call.error = object.GetMemberFunctionIndex(&context, &call.number, name);
    if (call.error != nullptr) return call;
    const std::int32_t height = context.GetStack().GetHeight();
    call.error = object.CallMemberFunction(&context, call.number, &elements);
    if (context.GetStack().GetHeight() > height) call.result.reset(context.PopObject());
    return call;
}

}  // namespace core_test
