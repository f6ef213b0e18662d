// Text lines of a File: read up to a line feed in the File's encoding into a String, Integer or
// Real, and the text of such a value written with a CR LF line end.
#include <string>

#include "foundation/format/stream_wide_string.h"
#include "foundation/text/narrow_string.h"
#include "foundation/text/text_encoding.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/system/file/real_line_text.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_number_support.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_types.h"

namespace {

// Lines are read in small steps and the file is positioned just after the line feed, so that
// the file is never consumed beyond the line.
constexpr std::uint32_t kLineStep = 64;

// The bytes of the next line without its line end. UTF-16 lines end at a line-feed unit on a
// 16-bit boundary of the line, so that a byte 0x0A inside another character is no line end.
std::string ReadLineBytes(TZKFileObject* file, std::uint32_t unit) {
    std::string line;
    char step[kLineStep];
    for (;;) {
        const std::uint32_t n = file->Read(step, kLineStep);
        for (std::uint32_t i = 0; i + unit <= n; i += unit) {
            const bool feed = step[i] == '\n' && (unit == 1 || step[i + 1] == '\0');
            if (!feed) continue;
            line.append(step, i);
            const bool cr = line.size() >= unit && line[line.size() - unit] == '\r' &&
                            (unit == 1 || line[line.size() - 1] == '\0');
            if (cr) line.resize(line.size() - unit);
            file->Seek(static_cast<std::int32_t>(i + unit) - static_cast<std::int32_t>(n), kSeekCurrent);
            return line;
        }
        line.append(step, n);
        if (n < kLineStep) return line;
    }
}

VWideString ValueText(VQSObject* value) {
    switch (value->GetTypeTag()) {
        case kQSTypeString:
            return static_cast<VQSString*>(value)->GetText();
        case kQSTypeInteger:
            return IntegerText(static_cast<VQSInteger*>(value)->GetValue());
        case kQSTypeReal:
            return RealLineText(static_cast<VQSReal*>(value)->GetValue());
        default:
            return VWideString();
    }
}

}  // namespace

TZKError VQSFile::ReadTextLine(VQSObject* target) {
    if (!CanRead()) return MakeErrorCode(kErrorCodeGeneral);
    const std::string bytes = ReadLineBytes(current_, encoding_ == kTextEncodingUTF16 ? 2 : 1);
    VWideString text;
    if (!bytes.empty()) {
        const VString raw = VString::VStringFromText(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        if (TZKError error = DecodeTextEncoding(text, raw, encoding_)) return error;
    }
    VQSObject* value = GetRealObject(target);
    const std::int32_t type = value != nullptr ? value->GetTypeTag() : kQSTypeDestroyed;
    if (type == kQSTypeString) {
        static_cast<VQSString*>(value)->GetText() = static_cast<VWideString&&>(text);
    } else if (type == kQSTypeInteger) {
        VStreamWideString stream(text.GetData(), text.GetLength());
        static_cast<VQSInteger*>(value)->SetValue(stream.GetInteger(0));
    } else if (type == kQSTypeReal) {
        VStreamWideString stream(text.GetData(), text.GetLength());
        static_cast<VQSReal*>(value)->SetValue(stream.GetRealNumber(0));
    } else {
        return "不正な型変換です。";
    }
    return nullptr;
}

std::uint32_t VQSFile::WriteTextLine(VQSObject* value) {
    VQSObject* real = GetRealObject(value);
    if (!CanWrite() || real == nullptr) return 0;
    const std::int32_t type = real->GetTypeTag();
    if (type != kQSTypeString && type != kQSTypeInteger && type != kQSTypeReal) return 0;
    VWideString text = ValueText(real);
    VString bytes;
    if (!text.AppendText(u"\r\n") || EncodeTextEncoding(bytes, text, encoding_) != nullptr) return 0;
    return current_->Write(bytes.GetData(), static_cast<std::uint32_t>(bytes.GetLength()));
}
