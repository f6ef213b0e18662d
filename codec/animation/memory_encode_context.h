// An encode context that collects what it codes in a byte queue, so that a frame can be coded in
// two versions and only the smaller one written.
#pragma once
#include <cstdint>

#include "codec/context/encode_context.h"
#include "foundation/stream/stream_buffer.h"

class JVKOPMemoryEncodeContext : public JVKOPEncodeContext {
    TZK_DECLARE_CLASS(JVKOPMemoryEncodeContext, JVKOPEncodeContext)
public:
    explicit JVKOPMemoryEncodeContext(std::uint32_t bufferSize) : JVKOPEncodeContext(bufferSize) {}

    std::uint32_t WriteNextData(const void* bytes, std::uint32_t count) override {
        return data_.Write(bytes, count);
    }
    VStreamBuffer& GetData() { return data_; }
    std::uint32_t GetLength() const { return data_.GetLength(); }
    void Empty() { data_.RemoveAll(); }

private:
    VStreamBuffer data_;
};
