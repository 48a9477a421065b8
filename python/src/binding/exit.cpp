/*
 * Records that the interpreter is exiting and on which thread. The function registered with atexit
 * stores the thread, then the flag; lock_lost_at_exit reads the flag first and compares threads
 * only once it is set.
 */
#include "python/src/binding/exit.hpp"

#include <pthread.h>

#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

namespace detail {

std::atomic<bool> exit_begun{false};

namespace {
std::atomic<pthread_t> finalizing_thread{};
}  // namespace

bool lock_lost_at_exit() noexcept {
  if (!exit_begun.load(std::memory_order_acquire)) {
    return false;
  }
  // Relaxed is enough, as the acquire load above saw the flag that was released after the thread
  // was stored.
  return pthread_equal(pthread_self(), finalizing_thread.load(std::memory_order_relaxed)) == 0;
}

}  // namespace detail

namespace {

PyObject* note_exit(PyObject*, PyObject*) {
  detail::finalizing_thread.store(pthread_self(), std::memory_order_relaxed);
  detail::exit_begun.store(true, std::memory_order_release);
  return Ref::borrowed(Py_None).release();
}

PyMethodDef note_exit_def = {"_note_interpreter_exit", &note_exit, METH_NOARGS, nullptr};

}  // namespace

void watch_interpreter_exit() {
  const Ref atexit = check(PyImport_ImportModule("atexit"));
  const Ref function = check(PyCFunction_NewEx(&note_exit_def, nullptr, nullptr));
  check(PyObject_CallMethod(atexit.get(), "register", "O", function.get()));
}

}  // namespace tessal_mosk::binding
