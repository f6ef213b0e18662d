// Compile-time loops: "@For" records the lines up to its "@Next", which replays them once per pass
// with the counter and the reference variable bound in the directive blocks.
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
        loop->update = loop->counterName.ConcatText(u" += ").Concat(capture(kForStep));
    } else if (!capture(kForUpdate).IsEmpty()) {
        loop->update = capture(kForUpdate);
    } else if (!loop->counterName.IsEmpty()) {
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
    const TZKError error = RunForLoop(loop);
    // Blocks a failing body line left open go with the loop.
    DeleteDirectiveBlocksFrom(index);
    return error;
}

TZKError VQSCompiler::RunForLoop(DirectiveBlock* loop) {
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
    const VWideString limitTest = loop->counterName.ConcatText(u" == (").Concat(loop->limit).ConcatText(u")");

    for (std::int32_t pass = 0;; ++pass) {
        if (!loop->condition.IsEmpty()) {
            VQSObject* evaluated = nullptr;
            const TZKError error = EvaluateText(&evaluated, loop->condition, true);
            const std::unique_ptr<VQSObject> value(evaluated);
            if (error != nullptr) return error;
            if (TestConditionValue(value.get()) != kConditionTrue) return nullptr;
        }
        if (pass == kMaxForPasses) return "@For 文の繰り返し回数が上限を超えました。";

        bool exited = false;
        const std::int32_t depth = directiveBlocks_.GetCount();
        const TZKError error = RunForPass(loop, &exited);
        DeleteDirectiveBlocksFrom(depth);
        if (error != nullptr || exited) return error;

        if (counted && !loop->limit.IsEmpty()) {
            VQSObject* evaluated = nullptr;
            const TZKError limitError = EvaluateText(&evaluated, limitTest, true);
            const std::unique_ptr<VQSObject> reached(evaluated);
            if (limitError != nullptr) return limitError;
            if (TestConditionValue(reached.get()) == kConditionTrue) return nullptr;
        }
        if (!loop->update.IsEmpty()) {
            VQSObject* evaluated = nullptr;
            const TZKError updateError = EvaluateText(&evaluated, loop->update, false);
            delete evaluated;
            if (updateError != nullptr) return updateError;
        }
    }
}

TZKError VQSCompiler::RunForPass(DirectiveBlock* loop, bool* exited) {
    const std::int32_t depth = directiveBlocks_.GetCount();
    auto* frame = new DirectiveBlock(kDirectiveFrame, currentLine_);
    if (frame == nullptr) return kNoMemoryMessage;
    if (directiveBlocks_.Add(frame) < 0) {
        delete frame;
        return kNoMemoryMessage;
    }

    if (!loop->arrayExpression.IsEmpty()) {
        const VWideString element = ConcatWideTextAndString(u"(", loop->arrayExpression)
                                        .ConcatText(u")[")
                                        .Concat(loop->counterName)
                                        .ConcatText(u"]");
        VQSObject* value = nullptr;
        const TZKError error = EvaluateText(&value, element, true);
        if (error != nullptr) {
            delete value;
            return error;
        }
        if (InsertNamedEntry(&frame->variables, loop->referenceName.GetText(), value) < 0)
            return kNoMemoryMessage;
    }

    for (std::int32_t i = 0; i < loop->lines.GetCount(); ++i) {
        // Each pass compiles a fresh copy: text macros rewrite the statement they expand.
        VQSSourceStream line(*loop->lines.GetAt(i));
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
