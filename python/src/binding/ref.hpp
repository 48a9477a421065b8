// An owning reference to a Python object.
#pragma once

#include <utility>

#include "python/src/binding/exit.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk::binding {

class Ref {
 public:
  Ref() noexcept = default;

  // Takes over a new reference (which may be null).
  static Ref owned(PyObject* object) noexcept { return Ref(object); }
  // Adds a reference of its own to a borrowed object (which may be null).
  static Ref borrowed(PyObject* object) noexcept {
    Py_XINCREF(object);
    return Ref(object);
  }

  Ref(const Ref& other) noexcept : object_(other.object_) { Py_XINCREF(object_); }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  // A thread cut off from the interpreter lock at exit leaks its reference (binding/exit.hpp).
  ~Ref() {
    if (object_ != nullptr && !lock_may_be_lost()) [[likely]] {
      Py_DECREF(object_);
    }
  }

  PyObject* get() const noexcept { return object_; }
  // Hands the reference to the caller.
  PyObject* release() noexcept { return std::exchange(object_, nullptr); }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) noexcept : object_(object) {}

  PyObject* object_ = nullptr;
};

}  // namespace tessal_mosk::binding
