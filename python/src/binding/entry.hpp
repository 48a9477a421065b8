// The one trampoline from the interpreter into native code. `entry<Body>` takes Body's parameters,
// runs Body under the entry guard and answers as the interpreter expects of a slot, a descriptor
// or a method: a body's Ref as a new reference (null on failure), a body without result as 0 (-1
// on failure).
#pragma once

#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

template <auto Body>
struct Entry;

template <class... Args, Ref (*Body)(Args...)>
struct Entry<Body> {
  static PyObject* call(Args... args) {
    return guarded<PyObject*>(nullptr, [&] { return Body(args...).release(); });
  }
};

template <class... Args, void (*Body)(Args...)>
struct Entry<Body> {
  static int call(Args... args) {
    return guarded<int>(-1, [&] {
      Body(args...);
      return 0;
    });
  }
};

template <auto Body>
inline constexpr auto entry = &Entry<Body>::call;

// A slot's function as the interpreter's slot table holds it.
template <class F>
void* slot_function(F* function) noexcept {
  return reinterpret_cast<void*>(function);
}

}  // namespace tessal_mosk::binding
