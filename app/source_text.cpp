/*
 * Loads the rest of a source file into a queue, scans those bytes, and builds a UTF-16 memory file
 * when the scan accepts them. The scan covers the whole remainder before anything is decoded, so
 * empty input, plain ASCII or one malformed sequence leads to the fallback: null, with the file's
 * position put back. Failed decoding, encoding or writing ends the same way, so a caller has one
 * fallback to handle.
 */
#include "app/source_text.h"

#include "foundation/file/memory_file.h"
#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/text_encoding.h"
#include "foundation/text/wide_string.h"

bool IsUtf8Text(const std::uint8_t* bytes, std::size_t count) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < count;) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The continuation bytes and the range of the first one, which rules out overlong forms,
        // surrogates and values past U+10FFFF.
        std::size_t more;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // With the default range, E0 9F BF would pass as an overlong U+07FF and ED A0 80 as
            // the surrogate U+D800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // count - i includes the lead byte, so a whole sequence needs more than `more` bytes. For
        // E3 81 at the end, 2 <= 2 rejects it before a third byte is read.
        if (count - i <= more || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k <= more; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        }
        beyondAscii = true;
        i += more + 1;
    }
    return beyondAscii;
}

TZKFileObject* ReadUtf8Source(TZKFileObject* file) {
    const std::uint64_t start = file->GetLargePosition();
    VStreamBuffer queue;
    queue.AppendFromFile(file);
    const VByteBlock bytes = queue.GetReadBuffer(0);
    VWideString text;
    // The length limit keeps the cast to a signed 32-bit length from turning negative.
    if (bytes.data != nullptr && bytes.length < 0x7FFFFFFFu && IsUtf8Text(bytes.data, bytes.length) &&
        DecodeTextEncoding(text,
                           VString::VStringFromText(reinterpret_cast<const char*>(bytes.data),
                                                    static_cast<std::int32_t>(bytes.length)),
                           kTextEncodingUTF8) == nullptr) {
        // A byte-order mark of the UTF-8 text is not part of it.
        if (text.CharAt(0) == u'\uFEFF') text = text.Middle(1);
        VString units;
        auto* wide = new VMemoryFile();
        static const std::uint8_t kByteOrderMark[] = {0xFF, 0xFE};
        // The conditions run in order: the encoded length must be known before Create can size the
        // file, with 2 bytes added for the mark.
        if (wide != nullptr && EncodeTextEncoding(units, text, kTextEncodingUTF16) == nullptr &&
            wide->Create(static_cast<std::uint32_t>(units.GetLength()) + 2) == 0 &&
            wide->Write(kByteOrderMark, 2) == 2 &&
            wide->Write(units.GetText(), static_cast<std::uint32_t>(units.GetLength())) ==
                static_cast<std::uint32_t>(units.GetLength())) {
            // Writing left the position at the end; the caller reads from the mark.
            wide->Seek(0, kSeekBegin);
            return wide;
        }
        delete wide;
    }
    file->SeekLarge(static_cast<std::int64_t>(start), kSeekBegin);
    return nullptr;
}
