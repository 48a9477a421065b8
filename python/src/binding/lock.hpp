// Process-wide locks taken while the interpreter lock is held.
#pragma once

#include <mutex>

namespace tessal_mosk::binding {

// Locks `mutex`, giving up the interpreter lock while waiting so that the holder can go on using
// the interpreter; the caller holds the interpreter lock again on return.
std::unique_lock<std::mutex> lock_releasing_interpreter(std::mutex& mutex);

}  // namespace tessal_mosk::binding
