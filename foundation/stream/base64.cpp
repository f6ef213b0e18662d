/*
 * Turns Base64 text into bytes and bytes into Base64 text, four characters standing for three
 * bytes. Decoding maps characters to 6-bit values, packs four of them into a 24-bit group and
 * gathers the bytes in a fixed buffer that is flushed to the queue when full and at the end.
 * Encoding computes the exact text length first, then fills the string through a callback.
 */
#include "foundation/stream/base64.h"

#include "foundation/text/text_builder.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// One above the largest 6-bit value, so it cannot be mistaken for a decoded character.
constexpr int kPadding = 64;

// The value of an alphabet character, kPadding for "=", -1 for anything else.
int CharValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return kPadding;
    return -1;
}

// Decoded bytes gathered before they go to the queue in one write.
class PendingBytes {
public:
    explicit PendingBytes(VStreamBuffer& queue) : queue_(queue) {}
    bool Put(const std::uint8_t* bytes, std::uint32_t n) {
        if (count_ + n > sizeof buffer_ && !Flush()) return false;
        for (std::uint32_t i = 0; i < n; ++i) buffer_[count_++] = bytes[i];
        return true;
    }
    // The count is cleared before the write, so bytes the queue refuses are dropped and a later
    // flush does not send them again.
    bool Flush() {
        const std::uint32_t n = count_;
        count_ = 0;
        return n == 0 || queue_.Write(buffer_, n) == n;
    }

private:
    VStreamBuffer& queue_;
    std::uint8_t buffer_[3072];
    std::uint32_t count_ = 0;
};

}  // namespace

int DecodeBase64(VStreamBuffer& queue, const char* text) {
    if (text == nullptr) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    PendingBytes pending(queue);
    for (;;) {
        while (*p != 0 && *p <= 32) ++p;
        if (*p == 0) break;
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            // A NUL ends the text inside the group; it is never read past.
            const int v = p[k] != 0 ? CharValue(p[k]) : -1;
            if (v < 0) {
                // Groups decoded earlier may still be waiting in the buffer; they go to the queue
                // even though the result is 1.
                pending.Flush();
                return 1;
            }
            // Counts the run of "=" that ends the group. "TWE=" gives the values 19, 22, 4, 0 and
            // padding 1, so the group is 0x4D6100 and the two bytes 4D 61 are kept.
            padding = v == kPadding ? padding + 1 : 0;
            values[k] = v == kPadding ? 0 : v;
        }
        p += 4;
        const std::uint32_t group =
            static_cast<std::uint32_t>(values[0]) << 18 | values[1] << 12 | values[2] << 6 | values[3];
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(group >> 16),
                                       static_cast<std::uint8_t>(group >> 8),
                                       static_cast<std::uint8_t>(group)};
        const std::uint32_t n = padding == 0 ? 3 : padding == 1 ? 2 : 1;
        if (!pending.Put(bytes, n)) return 1;
        if (padding != 0) break;
    }
    return pending.Flush() ? 0 : 1;
}

TZKError EncodeBase64(VString& out, const void* bytes, std::uint32_t count) {
    if (bytes == nullptr && count != 0) return MakeErrorCode(kErrorCodeInvalidParameter);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters. The 64-bit sum keeps a
    // count near 4 GB from wrapping.
    const std::uint64_t length = (static_cast<std::uint64_t>(count) + 2) / 3 * 4;
    return StoreBuiltText(out, length, [&](char* p) {
        std::uint32_t i = 0;
        for (; i + 3 <= count; i += 3) {
            const std::uint32_t group = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
            *p++ = kAlphabet[group >> 18];
            *p++ = kAlphabet[(group >> 12) & 0x3F];
            *p++ = kAlphabet[(group >> 6) & 0x3F];
            *p++ = kAlphabet[group & 0x3F];
        }
        // One or two bytes are left, and the missing ones count as zero bits. The single byte 4D
        // gives the group 0x4D0000 and the text "TQ==".
        if (i < count) {
            const std::uint32_t group = b[i] << 16 | (i + 1 < count ? b[i + 1] << 8 : 0);
            *p++ = kAlphabet[group >> 18];
            *p++ = kAlphabet[(group >> 12) & 0x3F];
            *p++ = i + 1 < count ? kAlphabet[(group >> 6) & 0x3F] : '=';
            *p++ = '=';
        }
    });
}
