// Compile-time loops: "@For" records the lines up to its "@Next", which replays them once per pass
// with the counter and the reference variable bound in the directive blocks. A counted loop with a
// limit ends at the limit or once its counter steps beyond it; all loops of a compilation share
// one budget of passes.
#include <memory>

#include "script/compiler/compiler.h"
#include "script/compiler/expression_text.h"
#include "script/runtime/values/condition_test.h"

namespace {

// Captures of the "@For" pattern.
enum ForCapture {
    kForReference,
    kForArray,
    kForCounter,
    kForInitial,
    kForLimit,
    kForCondition,
    kForStep,
    kForUpdate,
    kForCaptureCount,
};

// FindStepDirection's answer for a loop whose counter is never beyond its limit.
constexpr std::int32_t kNoDirection = -1;

bool IsNumber(const VQSObject* value) {
    return value != nullptr && (value->GetTypeTag() == kQSTypeInteger || value->GetTypeTag() == kQSTypeReal);
}

}  // namespace

TZKError VQSCompiler::DirectiveFor(VQSSourceStream* statement) {
    VQSSourceStream pattern(
        u" [(%t) | (%x)] [&!as& (%t) [:= (%x)]] [{&!to& (%x)|&!while& (%x)}] [{&!step& (%x)|&!by& (%x)}]\\");
    VString matchError;
    VCaptureArray captures;
    if (statement->MatchFormat(&pattern, &matchError, &captures) != nullptr ||
        captures.GetCount() != kForCaptureCount) {
        return "@For 構文が不正です。";
    }
    const auto capture = [&captures](ForCapture index) -> const VWideString& {
        return *captures.GetAt(index);
    };
    if (capture(kForReference).IsEmpty() && !capture(kForArray).IsEmpty()) {
        return "配列参照変数名が指定されていません。";
    }
    if (!capture(kForReference).IsEmpty() && capture(kForArray).IsEmpty()) {
        return "配列式が指定されていません。";
    }

    std::unique_ptr<DirectiveBlock> loop(new DirectiveBlock(kDirectiveFor, currentLine_));
    if (loop == nullptr) return kNoMemoryMessage;
    bool anyClause = false;
    for (std::int32_t i = 0; i < kForCaptureCount; ++i) {
        if (!captures.GetAt(i)->IsEmpty()) anyClause = true;
    }

    loop->referenceName = capture(kForReference);
    loop->arrayExpression = capture(kForArray);
    if (!capture(kForCounter).IsEmpty()) {
        loop->counterName = capture(kForCounter);
    } else if (anyClause) {
        loop->counterName.AssignText(u"@I");
    }
    if (!capture(kForInitial).IsEmpty()) {
        loop->initialValue = capture(kForInitial);
    } else {
        loop->initialValue.AssignText(u"0");
    }
    loop->limit = capture(kForLimit);
    loop->condition = capture(kForCondition);
    if (loop->limit.IsEmpty() && loop->condition.IsEmpty() && !loop->arrayExpression.IsEmpty()) {
        loop->condition =
            loop->counterName.ConcatText(u" < (").Concat(loop->arrayExpression).ConcatText(u").GetLength()");
    }
    if (!capture(kForStep).IsEmpty()) {
        loop->step = capture(kForStep);
        loop->update = loop->counterName.ConcatText(u" += ").Concat(loop->step);
    } else if (!capture(kForUpdate).IsEmpty()) {
        loop->update = capture(kForUpdate);
    } else if (!loop->counterName.IsEmpty()) {
        loop->step.AssignText(u"1");
        loop->update = loop->counterName.ConcatText(u" += 1");
    }

    if (directiveBlocks_.Add(loop.get()) < 0) return kNoMemoryMessage;
    loop.release();
    return nullptr;
}

TZKError VQSCompiler::DirectiveNext(VQSSourceStream* statement) {
    DirectiveBlock* loop = GetInnermostDirectiveBlock();
    if (loop == nullptr || loop->kind != kDirectiveFor) return "@Next に対応する @For 文がありません。";
    const std::int32_t index = directiveBlocks_.GetCount() - 1;
    const std::int32_t line = loop->line;
    loopFailureLine_ = 0;
    bool inBody = false;
    const TZKError error = RunForLoop(loop, &inBody);
    // Blocks a failing body line left open go with the loop.
    DeleteDirectiveBlocksFrom(index);
    // A failing body line is reported at the "@Next" with its prefix; a failure of the loop's own
    // clauses, also of a loop replayed in its body, belongs to this "@For" line.
    if (error != nullptr && (!inBody || loopFailureLine_ != 0)) loopFailureLine_ = line;
    return error;
}

TZKError VQSCompiler::RunForLoop(DirectiveBlock* loop, bool* inBody) {
    *inBody = false;
    const bool counted = !loop->counterName.IsEmpty();
    if (counted) {
        VQSObject* initial = nullptr;
        const TZKError error = EvaluateText(&initial, loop->initialValue, true);
        if (error != nullptr) {
            delete initial;
            return error;
        }
        if (InsertNamedEntry(&loop->variables, loop->counterName.GetText(), initial) < 0)
            return kNoMemoryMessage;
    }
    const bool limited = counted && !loop->limit.IsEmpty();
    std::int32_t beyond = kNoDirection;
    if (limited) {
        if (TZKError stepError = FindStepDirection(*loop, &beyond)) return stepError;
    }

    for (;;) {
        if (!loop->condition.IsEmpty()) {
            VQSObject* evaluated = nullptr;
            const TZKError error = EvaluateText(&evaluated, loop->condition, true);
            const std::unique_ptr<VQSObject> value(evaluated);
            if (error != nullptr) return error;
            if (TestConditionValue(value.get()) != kConditionTrue) return nullptr;
        }
        if (forPasses_ >= kMaxForPasses) return "@For 文の繰り返し回数が上限を超えました。";
        ++forPasses_;

        const std::int32_t depth = directiveBlocks_.GetCount();
        TZKError error = OpenForPass(*loop);
        bool exited = false;
        if (error == nullptr) {
            error = ReplayForBody(*loop, depth, &exited);
            *inBody = error != nullptr;
        }
        DeleteDirectiveBlocksFrom(depth);
        if (error != nullptr || exited) return error;

        // The first pass runs whatever the limit; the pass with the counter at the limit is the last,
        // and none runs with the counter beyond it.
        std::unique_ptr<VQSObject> limit;
        if (limited) {
            if (TZKError limitError = EvaluateForLimit(*loop, &limit)) return limitError;
            bool reached = false;
            if (TZKError compareError = CompareCounter(*loop, kQSCompareEqual, limit.get(), &reached))
                return compareError;
            if (reached) return nullptr;
        }
        if (!loop->update.IsEmpty()) {
            VQSObject* evaluated = nullptr;
            const TZKError updateError = EvaluateText(&evaluated, loop->update, false);
            delete evaluated;
            if (updateError != nullptr) return updateError;
        }
        if (beyond != kNoDirection) {
            bool passed = false;
            if (TZKError compareError = CompareCounter(*loop, beyond, limit.get(), &passed))
                return compareError;
            if (passed) return nullptr;
        }
    }
}

TZKError VQSCompiler::FindStepDirection(const DirectiveBlock& loop, std::int32_t* beyond) {
    *beyond = kNoDirection;
    // A "by" update has no step amount: only reaching the limit ends its loop.
    if (loop.step.IsEmpty()) return nullptr;
    VQSObject* evaluated = nullptr;
    const TZKError error = EvaluateText(&evaluated, loop.step, true);
    const std::unique_ptr<VQSObject> amount(evaluated);
    if (error != nullptr) return error;
    if (!IsNumber(amount.get())) return nullptr;
    VQSInteger zero(0);
    std::int32_t upward = 0;
    std::int32_t downward = 0;
    if (TZKError compareError = amount->Compare(operationContext_, &upward, kQSCompareGreater, &zero))
        return compareError;
    if (TZKError compareError = amount->Compare(operationContext_, &downward, kQSCompareLess, &zero))
        return compareError;
    if (upward != 0) *beyond = kQSCompareGreater;
    if (downward != 0) *beyond = kQSCompareLess;
    return nullptr;
}

TZKError VQSCompiler::EvaluateForLimit(const DirectiveBlock& loop, std::unique_ptr<VQSObject>* limit) {
    VQSObject* evaluated = nullptr;
    const TZKError error = EvaluateText(&evaluated, loop.limit, true);
    limit->reset(evaluated);
    if (error != nullptr) return error;
    if (!IsNumber(limit->get())) return "@For 文の to に数値が指定されていません。";
    return nullptr;
}

TZKError VQSCompiler::CompareCounter(const DirectiveBlock& loop, std::int32_t code, VQSObject* limit,
                                     bool* holds) {
    *holds = false;
    // The counter lives in the loop's own variable table, where the body's assignments reach it.
    auto* counter = static_cast<VQSObject*>(loop.variables.FindValue(loop.counterName.GetText()));
    // Only a number lies beyond a number; any counter may equal the limit.
    if (counter == nullptr || (code != kQSCompareEqual && !IsNumber(counter))) return nullptr;
    std::int32_t result = 0;
    if (TZKError error = counter->Compare(operationContext_, &result, code, limit)) return error;
    *holds = result != 0;
    return nullptr;
}

TZKError VQSCompiler::OpenForPass(const DirectiveBlock& loop) {
    auto* frame = new DirectiveBlock(kDirectiveFrame, currentLine_);
    if (frame == nullptr) return kNoMemoryMessage;
    if (directiveBlocks_.Add(frame) < 0) {
        delete frame;
        return kNoMemoryMessage;
    }
    if (loop.arrayExpression.IsEmpty()) return nullptr;

    const VWideString element = ConcatWideTextAndString(u"(", loop.arrayExpression)
                                    .ConcatText(u")[")
                                    .Concat(loop.counterName)
                                    .ConcatText(u"]");
    VQSObject* value = nullptr;
    const TZKError error = EvaluateText(&value, element, true);
    if (error != nullptr) {
        delete value;
        return error;
    }
    if (InsertNamedEntry(&frame->variables, loop.referenceName.GetText(), value) < 0) return kNoMemoryMessage;
    return nullptr;
}

TZKError VQSCompiler::ReplayForBody(const DirectiveBlock& loop, std::int32_t depth, bool* exited) {
    for (std::int32_t i = 0; i < loop.lines.GetCount(); ++i) {
        // Each pass compiles a fresh copy: text macros rewrite the statement they expand.
        VQSSourceStream line(*loop.lines.GetAt(i));
        line.SetPosition(0);
        const TZKError error = CompileStatement(&line, currentLine_, nullptr, false);
        if (error != nullptr) {
            VString message("@For(");
            message.Append(VString::VStringFromInteger(i + 1, 0));
            message.AppendText("): ");
            message.AppendText(GetErrorMessage(error));
            return ComposeMessage(message);
        }
        // "@ExitMacro" closed the pass: the loop ends here.
        if (directiveBlocks_.GetCount() <= depth) {
            *exited = true;
            return nullptr;
        }
    }
    return nullptr;
}
