// Native frames at the interpreter's exit. While the interpreter finalizes, a daemon thread that
// asks for the interpreter lock back is ended where it waits, by pthread_exit, whose forced
// unwinding runs through every native frame between there and the thread's call into the module.
// Such a thread holds no lock and never will again, so its destructors must leave Python objects
// alone: leaking them is harmless, as the process is ending. The 3.11 stable ABI cannot tell
// whether a thread holds the lock, so the module notes the start of the exit itself.
#pragma once

#include <atomic>

namespace tessal_mosk::binding {

namespace detail {
extern std::atomic<bool> exit_begun;
bool lock_lost_at_exit() noexcept;
}  // namespace detail

// Whether this thread may be one that the exit has cut off from the interpreter lock: the exit
// has begun and this is not the thread that carries it out. Inline, as every release of a
// reference asks; until the exit begins it is one load.
inline bool lock_may_be_lost() noexcept {
  return detail::exit_begun.load(std::memory_order_relaxed) && detail::lock_lost_at_exit();
}

// Registers the function that notes the start of the exit with the interpreter's atexit module.
// Its functions run on the thread that finalizes, before any daemon thread is ended.
void watch_interpreter_exit();

}  // namespace tessal_mosk::binding
