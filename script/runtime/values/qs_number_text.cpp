#include "foundation/format/stream_wide_string.h"
#include "script/runtime/values/qs_number_support.h"

// Script source reads its numbers with the text stream's readers, radix detected from a suffix.

std::int64_t ReadIntegerText(const VWideString& text) {
    VStreamWideString stream(text.GetData(), text.GetLength());
    return stream.GetInteger64(0);
}

double ReadRealText(const VWideString& text) {
    VStreamWideString stream(text.GetData(), text.GetLength());
    return stream.GetRealNumber(0);
}
