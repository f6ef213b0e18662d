// A script-driven scene of 200 sprites moving each frame: a script's Frame function moves 200
// script Sprites of 32 × 32 (MovePosition) in a headless 800 × 600 Window, then the Window's tree
// composes the dirty rectangles. The script's time per frame and the compositing time per frame
// are measured apart, beside what a user would write instead: a plain C++ loop moving 200 engine
// sprites of the same scene in a sprite server of the same size, composed the same way. At the
// end: the script's moves over the C++ moves, and each side's compositing time per frame.
#include <cstdio>
#include <string>

#include "app/dravel_compiler.h"
#include "bench/bench_report.h"
#include "foundation/object/obj_array.h"
#include "script/compiler/source_stream.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/server/sprite_server.h"

namespace {

constexpr std::int32_t kWidth = 800, kHeight = 600, kSprites = 200, kSide = 32;

// Both sides place sprite i of frame n here, so they move the same sprites by the same steps.
std::int32_t PlaceX(std::int32_t i, std::int32_t frame) {
    return (i * 37 + frame * 3) % (kWidth - kSide);
}
std::int32_t PlaceY(std::int32_t i, std::int32_t frame) {
    return (i * 53 + frame * 2) % (kHeight - kSide);
}
std::uint32_t SpriteColour(std::int32_t i) {
    return static_cast<std::uint32_t>(i * 73123 % 0x1000000);
}

constexpr char16_t kSceneScript[] =
    uR"(
DeclareType Window
DeclareType Sprite

Structure Rect
  Integer left
  Integer top
  Integer right
  Integer bottom
EndStruct

Variable Window screen
Variable Array sprites
Variable Integer frame := 0

; The sprites: 32 x 32, each filled with its own colour, added to the window.
Function Setup()
  Sprite blank
  Rect whole
  whole.right := 31
  whole.bottom := 31
  For i := 0 To 199
    sprites.Insert(i, blank)
    Reference sprite := sprites[i]
    sprite.CreateSprite(1, 32, 32)
    sprite.SetBackColor(0, 0)
    sprite.FillRect(whole, i * 73123 % 16777216)
    sprite.MovePosition(i * 37 % 768, i * 53 % 568)
    screen.AddSprite(i, sprite)
    sprite.SetVisible(-1)
  Next
EndFunc

; One frame: every sprite moves to its next place.
Function Frame()
  frame += 1
  For sprite | sprites[i]
    sprite.MovePosition((i * 37 + frame * 3) % 768, (i * 53 + frame * 2) % 568)
  Next
EndFunc
)";

// The scene as a script runs it: the image compiled once, its context kept between frames, and
// the Window opened on its sprite tree alone (no window thread), so that only the benchmark
// composes.
class ScriptScene {
public:
    ScriptScene() {
        VQSSourceStream source(kSceneScript);
        VDravelCompiler compiler;
        VString error;
        ok_ = compiler.CompileProgram(&image_, &source, "scene.qs", &error) == nullptr;
        if (!ok_) {
            std::fprintf(stderr, "the scene does not compile: %s\n", error.GetText());
            return;
        }
        VQurelloScript::SetMainContext(&context_);
        ok_ = context_.AttachImage(&image_, true) == nullptr;
        window_ = ok_ ? VQSWindowCast(image_.FindVariable(u"screen")) : nullptr;
        ok_ = window_ != nullptr &&
              window_->OpenDisplayOnInterface(kImageFormatRGB, kWidth, kHeight, 32) == 0 && Call(u"Setup");
        if (ok_) Compose();
    }
    ~ScriptScene() {
        if (window_ != nullptr) window_->CloseDisplayWindow();
        context_.Reset(true);
        VQurelloScript::SetMainContext(nullptr);
    }

    bool IsReady() const { return ok_; }
    bool Move() { return Call(u"Frame"); }
    void Compose() { window_->GetWindowInterface()->Refresh(); }
    const ImageBuffer* GetImage() const { return window_->GetImage(); }

private:
    bool Call(const char16_t* name) {
        const std::int32_t* address = image_.FindFunction(name);
        VObjArray<VQSObject> arguments;
        if (address == nullptr || context_.CallFunction(*address, &arguments) != nullptr) return false;
        delete context_.TakeResult();
        return true;
    }

    VQSExecutionImage image_;
    VQSContext context_;
    VQSWindow* window_ = nullptr;
    bool ok_ = false;
};

// The same scene as a C++ program would hold it: engine sprites in an 800 × 600 sprite server.
class PlainScene {
public:
    PlainScene() {
        server_.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        server_.SetVisible(true);
        for (std::int32_t i = 0; i < kSprites; ++i) {
            auto* sprite = new VImageSprite;
            sprite->CreateImage(kImageFormatRGB, kSide, kSide, 32, 0);
            for (std::int32_t y = 0; y < kSide; ++y)
                for (std::int32_t x = 0; x < kSide; ++x)
                    ImageSetPixel(sprite->GetImage(), x, y, SpriteColour(i));
            sprite->SetPosition(PlaceX(i, 0), PlaceY(i, 0));
            sprite->SetVisible(true);
            server_.AddSprite(i, sprite);
            sprites_[i] = sprite;
        }
        server_.Refresh();
    }

    void Move() {
        ++frame_;
        for (std::int32_t i = 0; i < kSprites; ++i)
            sprites_[i]->SetPosition(PlaceX(i, frame_), PlaceY(i, frame_));
    }
    void Compose() { server_.Refresh(); }
    const ImageBuffer* GetImage() const { return server_.GetImage(); }

private:
    VSpriteServer server_;
    VImageSprite* sprites_[kSprites] = {};
    std::int32_t frame_ = 0;
};

// Whether both sides show the same picture after a few frames: the colours of every pixel.
bool ScenesAgree() {
    ScriptScene script;
    PlainScene plain;
    if (!script.IsReady()) return false;
    for (int frame = 0; frame < 3; ++frame) {
        if (!script.Move()) return false;
        plain.Move();
        script.Compose();
        plain.Compose();
    }
    const ImageBuffer* a = script.GetImage();
    const ImageBuffer* b = plain.GetImage();
    if (a == nullptr || b == nullptr || a->width != b->width || a->height != b->height) return false;
    for (std::int32_t y = 0; y < a->height; ++y) {
        const auto* rowA =
            reinterpret_cast<const std::uint32_t*>(a->pixels + static_cast<std::int64_t>(y) * a->pitch);
        const auto* rowB =
            reinterpret_cast<const std::uint32_t*>(b->pixels + static_cast<std::int64_t>(y) * b->pitch);
        for (std::int32_t x = 0; x < a->width; ++x)
            if (((rowA[x] ^ rowB[x]) & 0xFFFFFFu) != 0) return false;
    }
    return true;
}

bool scenesAgree = false;

void ScriptMoves(benchmark::State& state) {
    ScriptScene scene;
    if (!scene.IsReady()) return state.SkipWithError("the script scene did not start");
    for (auto _ : state) {
        if (!scene.Move()) return state.SkipWithError("the script's frame failed");
        state.PauseTiming();
        scene.Compose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void ScriptComposing(benchmark::State& state) {
    ScriptScene scene;
    if (!scene.IsReady()) return state.SkipWithError("the script scene did not start");
    for (auto _ : state) {
        state.PauseTiming();
        const bool moved = scene.Move();
        state.ResumeTiming();
        if (!moved) return state.SkipWithError("the script's frame failed");
        scene.Compose();
    }
}

void PlainMoves(benchmark::State& state) {
    PlainScene scene;
    for (auto _ : state) {
        scene.Move();
        state.PauseTiming();
        scene.Compose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void PlainComposing(benchmark::State& state) {
    PlainScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Move();
        state.ResumeTiming();
        scene.Compose();
    }
}

void Compare(const BenchMeasures& measures) {
    const auto script = measures.find("ScriptMoves");
    const auto plain = measures.find("PlainMoves");
    const auto scriptComposing = measures.find("ScriptComposing");
    const auto plainComposing = measures.find("PlainComposing");
    if (script == measures.end() || plain == measures.end() || scriptComposing == measures.end() ||
        plainComposing == measures.end())
        return;
    std::printf(
        "per frame of 200 moving sprites (a frame at 60 Hz has 16.7 ms): script %.3f ms + compositing %.3f "
        "ms; "
        "C++ loop %.3f ms + compositing %.3f ms\n",
        script->second.realTime, scriptComposing->second.realTime, plain->second.realTime,
        plainComposing->second.realTime);
    std::printf("both sides compose the same picture: %s\n", scenesAgree ? "yes" : "no");
    if (plain->second.realTime > 0)
        std::printf("the script's moves / the C++ loop's moves: %.1fx\n",
                    script->second.realTime / plain->second.realTime);
}

}  // namespace

BENCHMARK(ScriptMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptComposing)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainComposing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    RegisterResourceClass();
    RegisterSpriteClass();
    RegisterWindowClass();
    VQurelloScript::Initialize(0, nullptr);
    scenesAgree = ScenesAgree();
    const int status = RunBenchmarks(argc, argv, Compare);
    VQurelloScript::Release();
    return status;
}
