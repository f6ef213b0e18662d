// Helpers of the plug-in tests: tables asked for by name as a library asks for them, and a stream
// of a library's own, in memory.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/runtime/plugin/plugin_interface.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_object.h"

namespace plugin_test {

inline VQS_OBJECT* ObjectTable(VQSObject* object) {
    return static_cast<VQS_OBJECT*>(object->GetInterface(u"VQS_OBJECT"));
}

template <typename Table>
Table* Interface(VQSObject* object, const char16_t* name) {
    return static_cast<Table*>(object->GetInterface(name));
}

// The object behind a table, as a library finds it.
inline VQSObject* OwnerOf(VQS_OBJECT* table) {
    return table != nullptr ? static_cast<VQSObject*>(table->GetInterface(table, u"VQSObject")) : nullptr;
}

inline VQS_CONTEXT_INTERFACE* Callbacks(VQSContext& context) {
    return static_cast<VQS_CONTEXT_INTERFACE*>(context.GetCallbackTable());
}

// A library's stream over a fixed block of memory; it provides the entries the engine calls.
struct MemoryStream {
    MemoryStream() {
        table.Read = &Read;
        table.Write = &Write;
        table.GetLength = &GetLength;
        table.Seek = &Seek;
        table.GetPosition = &GetPosition;
        table.SetEndOfFile = &SetEndOfFile;
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    static MemoryStream* Of(VQS_STREAM_INTERFACE* self) { return reinterpret_cast<MemoryStream*>(self); }
    static std::uint32_t Read(VQS_STREAM_INTERFACE* self, void* buffer, std::uint32_t count) {
        MemoryStream* s = Of(self);
        const std::uint32_t n = std::min(count, s->length - std::min(s->position, s->length));
        std::memcpy(buffer, s->bytes + s->position, n);
        s->position += n;
        return n;
    }
    static std::uint32_t Write(VQS_STREAM_INTERFACE* self, const void* buffer, std::uint32_t count) {
        MemoryStream* s = Of(self);
        ++s->writes;
        const std::uint32_t n = std::min<std::uint32_t>(count, sizeof s->bytes - s->position);
        std::memcpy(s->bytes + s->position, buffer, n);
        s->position += n;
        s->length = std::max(s->length, s->position);
        return n;
    }
    static std::uint32_t GetLength(VQS_STREAM_INTERFACE* self) { return Of(self)->length; }
    static std::uint32_t Seek(VQS_STREAM_INTERFACE* self, std::int32_t offset, std::int32_t origin) {
        MemoryStream* s = Of(self);
        const std::int64_t base = origin == VQS_SEEK_BEGIN     ? 0
                                  : origin == VQS_SEEK_CURRENT ? s->position
                                                               : s->length;
        s->position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(base + offset, 0, sizeof s->bytes));
        return s->position;
    }
    static std::uint32_t GetPosition(VQS_STREAM_INTERFACE* self) { return Of(self)->position; }
    static std::int32_t SetEndOfFile(VQS_STREAM_INTERFACE* self) {
        Of(self)->length = Of(self)->position;
        return 0;
    }

    VQS_STREAM_INTERFACE table{};  // first: the table's address is the stream's
    std::uint8_t bytes[4096] = {};
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    int writes = 0;
};

}  // namespace plugin_test
