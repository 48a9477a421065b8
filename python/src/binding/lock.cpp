/*
 * Takes a free mutex at once, and otherwise waits for it without the interpreter lock.
 */
#include "python/src/binding/lock.hpp"

#include "python/src/binding/python.hpp"

namespace tessal_mosk::binding {

std::unique_lock<std::mutex> lock_releasing_interpreter(std::mutex& mutex) {
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    return lock;
  }
  PyThreadState* state = PyEval_SaveThread();
  try {
    lock.lock();
  } catch (...) {
    // Handlers further up may use the interpreter, so its lock is taken back before the rethrow.
    PyEval_RestoreThread(state);
    throw;
  }
  PyEval_RestoreThread(state);
  return lock;
}

}  // namespace tessal_mosk::binding
