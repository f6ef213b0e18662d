// Windows and messages: a presentation of a dirty rectangle against one of a whole 800 × 600
// frame (through SDL when a display exists, else headless), a posted message's trip to its
// handler, and a message sent to another thread with its reply. The message trips run beside a
// queue of std::mutex and std::condition_variable, what a program would write without ours; the
// input filter's key messages through a chain of 16 bindings run beside a std::map followed under
// a std::mutex into a std::deque. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "graphics/input/input_filter.h"
#include "graphics/window/window.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "platform/window_messages.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

std::intptr_t Quiet(const platform::Message& m, void*) {
    return platform::DefWindowProc(m);
}

void Present(benchmark::State& state, platform::Rect dirty) {
    platform::WindowDesc desc;
    desc.caption = "bench";
    desc.style = platform::WS_VISIBLE;
    desc.width = kWidth;
    desc.height = kHeight;
    const platform::WindowHandle window = platform::CreateWindow(desc, &Quiet, nullptr);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth * kHeight), 0xFF336699u);
    platform::Presentation p;
    p.image.topRow = reinterpret_cast<const std::uint8_t*>(frame.data());
    p.image.pitch = kWidth * 4;
    p.image.width = kWidth;
    p.image.height = kHeight;
    p.source = platform::Rect{0, 0, kWidth, kHeight};
    p.destination = p.source;
    p.dirty = p.source;
    platform::Present(window, p);
    p.dirty = dirty;
    std::uint32_t colour = 0;
    for (auto _ : state) {
        frame[static_cast<std::size_t>(dirty.top * kWidth + dirty.left)] = colour++;
        if (!platform::Present(window, p)) state.SkipWithError("presentation failed");
    }
    state.SetLabel(platform::GetWindowBackendName());
    state.SetItemsProcessed(state.iterations());
    platform::DestroyWindow(window);
}

void PresentDirtyRectangle(benchmark::State& state) {
    Present(state, platform::Rect{100, 100, 164, 164});
}
void PresentWholeFrame(benchmark::State& state) {
    Present(state, platform::Rect{0, 0, kWidth, kHeight});
}

std::intptr_t Count(const platform::Message& m, void* user) {
    ++*static_cast<std::uint64_t*>(user);
    return static_cast<std::intptr_t>(m.wParam);
}

// Post to a window of this thread, take the message and run its handler.
void PostToHandler(benchmark::State& state) {
    std::uint64_t handled = 0;
    const std::uintptr_t target = platform::RegisterMessageTarget(&Count, &handled);
    const platform::ThreadId self = platform::CurrentThreadId();
    platform::CreateMessageQueue();
    platform::Message m;
    for (auto _ : state) {
        platform::PostThreadMessage(self, target, platform::WM_USER, 1, 0);
        platform::PeekMessage(&m, {target, 0, 0}, true);
        platform::DispatchMessage(m);
    }
    platform::UnregisterMessageTarget(target);
    if (handled != static_cast<std::uint64_t>(state.iterations())) state.SkipWithError("a message was lost");
    state.SetItemsProcessed(state.iterations());
}

// The same trip through a queue of std::function under a mutex.
void PostToHandler_mutex_queue(benchmark::State& state) {
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    std::uint64_t handled = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.emplace_back([&handled] { ++handled; });
        }
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> guard(lock);
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
    }
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(state.iterations());
}

// Send to a target of another thread and wait for the handler's result.
void SendAcrossThreads(benchmark::State& state) {
    std::uint64_t handled = 0;
    std::uintptr_t target = 0;
    platform::ThreadId owner = 0;
    platform::Event ready(true, false);
    std::thread pump([&] {
        target = platform::RegisterMessageTarget(&Count, &handled);
        owner = platform::CurrentThreadId();
        platform::CreateMessageQueue();
        ready.Set();
        platform::Message m;
        while (platform::GetMessage(&m)) platform::DispatchMessage(m);
    });
    ready.Wait(platform::kInfinite);
    std::intptr_t result = 0;
    for (auto _ : state) {
        platform::SendThreadMessage(owner, target, platform::WM_USER, 7, 0, platform::kInfinite, &result);
    }
    platform::PostThreadMessage(owner, 0, platform::WM_QUIT, 0, 0);
    pump.join();
    if (result != 7) state.SkipWithError("no reply");
    state.SetItemsProcessed(state.iterations());
}

// The same through a mutex, a condition variable and a reply flag.
void SendAcrossThreads_mutex_queue(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable wake, answered;
    bool pending = false, done = false, quit = false;
    std::intptr_t reply = 0;
    std::thread pump([&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return pending || quit; });
            if (quit) return;
            pending = false;
            reply = 7;
            done = true;
            answered.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> guard(lock);
        pending = true;
        done = false;
        wake.notify_one();
        answered.wait(guard, [&] { return done; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_one();
    pump.join();
    benchmark::DoNotOptimize(reply);
    state.SetItemsProcessed(state.iterations());
}

constexpr int kChain = 16;
constexpr std::int32_t kChainStart = 'A', kChainFirst = 1000;

// A key press and its release through the filter of a window, the press mapped along a chain of
// 16 bindings (A -> 1000 -> … -> 1015) and queued, then taken from the queue.
void FilterThroughChain(benchmark::State& state) {
    VWindow window;
    if (window.Create("bench", 0, 0, 0, 0, 64, 64) != nullptr) {
        state.SkipWithError("no window");
        return;
    }
    VInputFilter filter;
    filter.FlushInputQueue(64);
    VInputEvent input, output;
    for (int i = 0; i < kChain; ++i) {
        input.keyCode = i == 0 ? kChainStart : kChainFirst + i - 1;
        output.keyCode = kChainFirst + i;
        filter.AddFilter(input, output);
    }
    filter.AttachWindow(&window);
    VInputEvent taken;
    MSG down{window.GetHandle(), platform::WM_KEYDOWN, kChainStart, 0, 0, {0, 0}};
    MSG up{window.GetHandle(), platform::WM_KEYUP, kChainStart, 0, 0, {0, 0}};
    for (auto _ : state) {
        MSG d = down, u = up;
        filter.FilterMessage(&d);
        filter.GetInputEvent(&taken, 0, false);
        filter.FilterMessage(&u);
    }
    if (taken.keyCode != kChainFirst + kChain - 1) state.SkipWithError("the chain was not followed");
    filter.DetachWindow();
    window.Destroy();
    state.SetItemsProcessed(state.iterations() * 2);
}

// The same through a std::map followed link by link, queued in a std::deque under a std::mutex.
void FilterThroughChain_map_queue(benchmark::State& state) {
    std::map<std::int32_t, std::int32_t> table;
    for (int i = 0; i < kChain; ++i) table[i == 0 ? kChainStart : kChainFirst + i - 1] = kChainFirst + i;
    std::mutex lock;
    std::deque<std::int32_t> queue;
    const auto map = [&](std::int32_t key, bool pressed) {
        std::lock_guard<std::mutex> guard(lock);
        auto it = table.find(key);
        if (it == table.end()) return;
        for (int step = 0; step < kChain; ++step) {
            auto next = table.find(it->second);
            if (next == table.end()) break;
            it = next;
        }
        if (pressed) queue.push_back(it->second);
    };
    std::int32_t taken = 0;
    for (auto _ : state) {
        map(kChainStart, true);
        {
            std::lock_guard<std::mutex> guard(lock);
            taken = queue.front();
            queue.pop_front();
        }
        map(kChainStart, false);
    }
    if (taken != kChainFirst + kChain - 1) state.SkipWithError("the chain was not followed");
    state.SetItemsProcessed(state.iterations() * 2);
}

// Ours against each alternative, and a dirty rectangle against a whole frame.
void Compare(const BenchMeasures& measures) {
    for (const auto& [name, measure] : measures) {
        const std::size_t at = name.find("_mutex_queue");
        if (at == std::string::npos || measure.rate == 0) continue;
        const auto ours = measures.find(name.substr(0, at) + name.substr(at + 12));
        if (ours == measures.end()) continue;
        std::printf("%-28s ours / mutex queue: %.2fx\n", ours->first.c_str(),
                    ours->second.rate / measure.rate);
    }
    const auto filter = measures.find("FilterThroughChain");
    const auto map = measures.find("FilterThroughChain_map_queue");
    if (filter != measures.end() && map != measures.end() && map->second.rate != 0) {
        std::printf("%-28s ours / map and mutex queue: %.2fx (%.1f million messages/s)\n",
                    "FilterThroughChain", filter->second.rate / map->second.rate, filter->second.rate / 1e6);
    }
    const auto dirty = measures.find("PresentDirtyRectangle");
    const auto whole = measures.find("PresentWholeFrame");
    if (dirty != measures.end() && whole != measures.end() && whole->second.rate != 0) {
        std::printf("%-28s dirty 64 x 64 / whole frame: %.2fx\n", "Present",
                    dirty->second.rate / whole->second.rate);
    }
}

}  // namespace

BENCHMARK(PresentDirtyRectangle)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PresentWholeFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PostToHandler);
BENCHMARK(PostToHandler_mutex_queue);
BENCHMARK(SendAcrossThreads)->UseRealTime();
BENCHMARK(SendAcrossThreads_mutex_queue)->UseRealTime();
BENCHMARK(FilterThroughChain);
BENCHMARK(FilterThroughChain_map_queue);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, Compare);
}
