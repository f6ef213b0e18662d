// Binary transfer between a File and a value: strings in the File's encoding, integers of 1 to 8
// little-endian bytes, reals as IEEE single or double, and copies from File to File.
#include <cstring>
#include <memory>

#include "foundation/text/narrow_string.h"
#include "foundation/text/text_encoding.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_types.h"

namespace {

// Moves bytes between the current file and one script value, in a form picked from the value's
// type tag once references are resolved. ReadBinary and WriteBinary mirror each other and return a
// byte count, where 0 can also mean a refusal: wrong open mode, no value or an unsupported type.
// The width helpers serve both directions, so a number is read back at the width it was written
// with. This constant is both the chunk size of a File-to-File copy and the smallest bound
// HoldToFile puts on a read.
constexpr std::uint32_t kCopyStep = 65536;

// Integer widths: 4 bytes below 1, 8 above 8.
std::uint32_t IntegerWidth(std::int32_t length) {
    if (length < 1) return 4;
    return length > 8 ? 8 : static_cast<std::uint32_t>(length);
}

// Real widths: 0 for 1-3 bytes, a single for 4-7, else a double.
std::uint32_t RealWidth(std::int32_t length) {
    // An omitted script length arrives as 0 and so means a double; 5 to 7 still transfer just 4
    // bytes.
    if (length >= 1 && length <= 3) return 0;
    return length >= 4 && length <= 7 ? 4 : 8;
}

// Copies up to length bytes through one scratch area; the count written.
std::uint32_t CopyBetween(TZKFileObject* from, TZKFileObject* to, std::int32_t length) {
    if (length <= 0) return 0;
    const std::unique_ptr<char[]> scratch(new char[kCopyStep]);
    const auto total = static_cast<std::uint32_t>(length);
    std::uint32_t copied = 0;
    while (copied < total) {
        const std::uint32_t want = total - copied < kCopyStep ? total - copied : kCopyStep;
        const std::uint32_t got = from->Read(scratch.get(), want);
        const std::uint32_t put = to->Write(scratch.get(), got);
        copied += put;
        // A short read or write ends the copy; without this, a source at its end would return 0
        // for ever. After a short write the source has already moved past bytes that are not
        // counted.
        if (got < want || put < got) break;
    }
    return copied;
}

// A byte count asked by a script, held to what the file still holds (at least one copy step, for
// streams that know no length), so that a wild count allocates nothing large.
std::uint32_t HoldToFile(TZKFileObject* file, std::int32_t length) {
    const std::uint64_t end = file->GetLargeLength();
    const std::uint64_t position = file->GetLargePosition();
    // A position past the end counts as nothing left instead of wrapping to a huge unsigned
    // number.
    std::uint64_t left = end > position ? end - position : 0;
    if (left < kCopyStep) left = kCopyStep;
    // Needs a positive length, which the caller checks first: a negative one would turn into a
    // huge count here.
    return static_cast<std::uint64_t>(length) < left ? static_cast<std::uint32_t>(length)
                                                     : static_cast<std::uint32_t>(left);
}

}  // namespace

std::uint32_t VQSFile::ReadBinary(VQSObject* target, std::int32_t length) {
    VQSObject* value = GetRealObject(target);
    if (!CanRead() || value == nullptr) return 0;
    switch (value->GetTypeTag()) {
        case kQSTypeString: {
            if (length <= 0) return 0;
            const std::uint32_t count = HoldToFile(current_, length);
            VWideString& text = static_cast<VQSString*>(value)->GetText();
            if (encoding_ == kTextEncodingUTF16) {
                // Rounds up to whole UTF-16 units: a count of 5 reads 6 bytes into 3 units.
                const std::uint32_t bytes = (count + 1) & ~1u;
                char16_t* units = text.ReserveBuffer(bytes / 2);
                if (units == nullptr) return 0;
                const std::uint32_t got = current_->Read(units, bytes);
                text.FixLength(static_cast<std::int32_t>((got + 1) / 2));
                return got;
            }
            const std::unique_ptr<char[]> bytes(new char[count]);
            const std::uint32_t got = current_->Read(bytes.get(), count);
            VWideString decoded;
            // Decodes into a separate string, so a failed decoding leaves the target as it was.
            // The count is still returned, because the file position has moved.
            if (DecodeTextEncoding(decoded,
                                   VString::VStringFromText(bytes.get(), static_cast<std::int32_t>(got)),
                                   encoding_) == nullptr) {
                text = static_cast<VWideString&&>(decoded);
            }
            return got;
        }
        case kQSTypeInteger: {
            // The zeros fill whatever is not read, so narrow integers are not sign-extended: the
            // single byte FF gives 255, not -1.
            std::uint8_t bytes[8] = {};
            const std::uint32_t got = current_->Read(bytes, IntegerWidth(length));
            std::uint64_t word = 0;
            // Goes from the highest byte down, whatever the machine's own order: bytes 01 02 give
            // 2 * 256 + 1 = 513.
            for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
            static_cast<VQSInteger*>(value)->SetValue(static_cast<std::int64_t>(word));
            return got;
        }
        case kQSTypeReal: {
            const std::uint32_t width = RealWidth(length);
            if (width == 0) return 0;
            std::uint8_t bytes[8] = {};
            const std::uint32_t got = current_->Read(bytes, width);
            if (width == 4) {
                float single;
                // Copies the bit pattern in the machine's byte order, unlike the integer case,
                // which assembles its bytes itself.
                std::memcpy(&single, bytes, 4);
                static_cast<VQSReal*>(value)->SetValue(single);
            } else {
                double number;
                std::memcpy(&number, bytes, 8);
                static_cast<VQSReal*>(value)->SetValue(number);
            }
            return got;
        }
        default: {
            VQSFile* other = VQSFileCast(value);
            return other != nullptr && other->CanWrite() ? CopyBetween(current_, other->current_, length) : 0;
        }
    }
}

std::uint32_t VQSFile::WriteBinary(VQSObject* value, std::int32_t length) {
    VQSObject* real = GetRealObject(value);
    if (!CanWrite() || real == nullptr) return 0;
    // The length only caps the size and never pads: for 10 bytes, a length of 4 gives 4, while 20,
    // 0 or a negative length gives 10.
    const auto limit = [length](std::uint32_t size) {
        return length > 0 && static_cast<std::uint32_t>(length) < size ? static_cast<std::uint32_t>(length)
                                                                       : size;
    };
    switch (real->GetTypeTag()) {
        case kQSTypeString: {
            const VWideString& text = static_cast<VQSString*>(real)->GetText();
            if (encoding_ == kTextEncodingUTF16) {
                // The cap counts bytes, not characters: a length of 4 writes two UTF-16 units.
                return current_->Write(text.GetText(),
                                       limit(static_cast<std::uint32_t>(text.GetLength()) * 2));
            }
            VString bytes;
            if (EncodeTextEncoding(bytes, text, encoding_) != nullptr) return 0;
            return current_->Write(bytes.GetText(), limit(static_cast<std::uint32_t>(bytes.GetLength())));
        }
        case kQSTypeInteger: {
            auto word = static_cast<std::uint64_t>(static_cast<VQSInteger*>(real)->GetValue());
            std::uint8_t bytes[8];
            for (auto& byte : bytes) {
                // Lowest byte first, so a narrow width keeps the low part: 300 written in 1 byte
                // becomes 44.
                byte = static_cast<std::uint8_t>(word);
                word >>= 8;
            }
            return current_->Write(bytes, IntegerWidth(length));
        }
        case kQSTypeReal: {
            const std::uint32_t width = RealWidth(length);
            const double number = static_cast<VQSReal*>(real)->GetValue();
            std::uint8_t bytes[8];
            if (width == 4) {
                const auto single = static_cast<float>(number);
                std::memcpy(bytes, &single, 4);
            } else {
                std::memcpy(bytes, &number, 8);
            }
            return width != 0 ? current_->Write(bytes, width) : 0;
        }
        default: {
            VQSFile* other = VQSFileCast(real);
            // The mirror of the read case: here the other File is the source and must be open for
            // reading.
            return other != nullptr && other->CanRead() ? CopyBetween(other->current_, current_, length) : 0;
        }
    }
}
