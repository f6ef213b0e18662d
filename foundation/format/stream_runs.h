// The text stream's readers of runs of characters, shared by its tokenizer and its pattern
// matcher.
#pragma once
#include <cstdint>

#include "foundation/format/format_scan_memo.h"
#include "foundation/format/stream_wide_string.h"

template <typename Inside>
void VStreamWideString::PassRun(std::int32_t kind, const void* key, char16_t c, Inside inside) {
    const auto length = static_cast<std::uint32_t>(length_);
    std::uint32_t at = position_;
    // Short runs are passed as they are; longer ones keep their end during a replacement, so
    // that a later pass from inside the run goes straight to its end.
    std::int32_t* slots = nullptr;
    if (scanMemo_ != nullptr && at + 1 < length && inside(data_[at]) && inside(data_[at + 1])) {
        slots = scanMemo_->RunSlots(static_cast<VFormatScanMemo::RunKind>(kind), key, c);
    }
    while (at < length && inside(data_[at])) {
        if (slots != nullptr && VFormatScanMemo::IsRunEnd(slots[at])) {
            at = VFormatScanMemo::RunEnd(slots[at]);
            break;
        }
        ++at;
    }
    if (slots != nullptr) {
        for (std::uint32_t p = position_; p < at && !VFormatScanMemo::IsRunEnd(slots[p]); ++p) {
            slots[p] = VFormatScanMemo::FromRunEnd(at);
        }
    }
    position_ = at;
}
