// The decoder of the context-tree byte code: literals from the context models, and copies and
// runs from the history after an escape from the root.
#include <cstring>

#include "codec/context/decode_context.h"
#include "codec/context/model_block.h"

std::int32_t JVKOPDecodeContext::PrepareJVKOPCodeDecoding() {
    decode_ = nullptr;
    if (!contextTree_.Prepare() || !models_.Reserve(kArithmeticModels)) return 1;
    // The copy-length, match-kind and run-length models.
    lowByteModel_ = &models_[kLowByteModel];
    highByteModel_ = &models_[kHighByteModel];
    runModel_ = &models_[kRunModel];
    lowByteModel_->Initialize();
    highByteModel_->Initialize();
    runModel_->Initialize();
    pendingLength_ = 0;
    matchPosition_ = 0;
    endFlag_ = false;
    code_ = ReadBits(32);
    range_ = 0xFFFF;
    decode_ = &JVKOPDecodeContext::DecodeJVKOPCodeBytes;
    return 0;
}

std::uint32_t JVKOPDecodeContext::DecodeJVKOPCodeBytes(void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    JVKOPContextTree& tree = contextTree_;
    std::uint32_t produced = 0;
    if (endFlag_) return 0;
    while (produced < count) {
        if (pendingLength_ != 0) {
            const std::uint32_t wanted = count - produced;
            const std::uint32_t t = pendingLength_ < wanted ? pendingLength_ : wanted;
            std::uint8_t* at = out + produced;
            if (matchPosition_ < 0) {
                std::memset(at, tree.GetLastByte(), t);
            } else {
                tree.CopyOut(static_cast<std::uint32_t>(matchPosition_), at, t);
                matchPosition_ = static_cast<std::int32_t>((matchPosition_ + t) & kHistoryMask);
            }
            tree.AppendBytes(at, t);
            produced += t;
            pendingLength_ -= t;
            continue;
        }
        std::int32_t depth;
        JVKOPFrequencyModel* model = tree.FindModel(&depth);
        std::int32_t index = DecodeArithmeticIndex(model);
        if (index < 0) return produced;
        std::int32_t s = model->GetEntry(index).symbol;
        model->IncreaseFrequency(index);
        JVKOPFrequencyModel* root = tree.GetRoot();
        if (s == kEscapeSymbol && model != root) {
            index = DecodeArithmeticIndex(root);
            if (index < 0) return produced;
            s = root->GetEntry(index).symbol;
            root->IncreaseFrequency(index);
            if (s != kEscapeSymbol) {
                // The encoder escapes only for a byte the context lacks: anything else is corrupt
                // input, and listing the byte twice would overrun the model.
                if (model->FindSymbol(s) >= 0) {
                    endFlag_ = true;
                    return produced;
                }
                model->AddSymbol(s);
            }
        }
        if (s != kEscapeSymbol) {
            const auto c = static_cast<std::uint8_t>(s);
            tree.Append(c);
            out[produced++] = c;
            tree.Grow(model, depth, c);
            continue;
        }
        // An escape from the root: a run of the last byte (kind 0), a copy from after an earlier
        // occurrence of it (kinds 1..255), or the end of the stream (-1, also a failure here).
        const std::int32_t kind = DecodeArithmeticSymbol(highByteModel_);
        if (kind < 0) {
            endFlag_ = true;
            return produced;
        }
        const std::int32_t length = DecodeArithmeticSymbol(kind != 0 ? lowByteModel_ : runModel_);
        if (length < 0) return produced;
        pendingLength_ = static_cast<std::uint32_t>(length);
        if (kind == 0) {
            matchPosition_ = -1;
        } else {
            const std::uint32_t occurrence =
                tree.GetOccurrence(tree.GetLastByte(), static_cast<std::uint32_t>(kind));
            matchPosition_ = static_cast<std::int32_t>((occurrence + 1) & kHistoryMask);
        }
    }
    return produced;
}
