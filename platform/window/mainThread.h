// Running work on the main thread, the one thread allowed to touch SDL video,
// GL, message boxes and the widget trees.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace plat {

// True on the thread that started the process.
bool isMainThread();

// Runs fn on the main thread: at once when called there; from any other
// thread it is queued, the main thread is woken and the caller waits. What
// fn throws reaches the caller, on its own thread, as it would when called
// on the main thread; the main thread goes on. Never call it from a worker
// while holding a lock the main thread takes.
void runOnMainThreadVoid(std::function<void()> fn);

template <class F> auto runOnMainThread(F&& fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        runOnMainThreadVoid(std::function<void()>(std::forward<F>(fn)));
    } else {
        std::optional<R> result;
        runOnMainThreadVoid([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

// Runs every queued call; the main thread's pump does this, and tests
// without SDL call it themselves. Returns how many ran.
int drainMainThreadCalls();

// Whether calls are waiting (the pump's wake-up test).
bool mainThreadCallsPending();

} // namespace plat
