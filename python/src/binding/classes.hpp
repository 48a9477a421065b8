// The object model shared by every class of the module: the instance layout, the type object
// made once per process on first use, and the lookup from a native type to its Python class.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "python/src/binding/borrow.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// Every instance: the interpreter's header, the native value, the borrow flag. The native value
// never refers to a Python object, so instances take no part in garbage collection.
template <class T>
struct Instance {
  PyObject header;
  T value;
  BorrowFlag borrow;
};

template <class T>
Instance<T>& instance_of(PyObject* object) noexcept {
  return *reinterpret_cast<Instance<T>*>(object);
}

class PythonClass {
 public:
  PythonClass(const PythonClass&) = delete;
  PythonClass& operator=(const PythonClass&) = delete;

  const char* name() const noexcept { return name_; }

  // The type object, made with its class attributes on first use and kept for the process.
  // RuntimeError "An error occurred while initializing class {}" when that fails.
  PyTypeObject* type();
  // The same, for code that builds a result and has no way to report an error: the failure goes
  // to the interpreter's unraisable hook and the call ends with a fault.
  PyTypeObject* type_for_result();

  bool is_instance(PyObject* object) { return PyObject_TypeCheck(object, type()) != 0; }

 protected:
  explicit PythonClass(const char* name);
  // Classes live as long as the process: their type objects point into them.
  ~PythonClass() = default;

  virtual Ref create_type() = 0;
  // Kind enumerations store their members here; value classes have no class attributes.
  virtual void add_class_attributes(PyObject* type);

  // A heap type "builtins.<name>" deriving from object only, not subclassable, without instance
  // dictionary or weak references; a class without constructor cannot be instantiated.
  Ref make_type(std::vector<PyType_Slot> slots, std::size_t basicsize, bool instantiable);

 private:
  const char* name_;
  std::string dotted_name_;
  PyTypeObject* type_ = nullptr;
};

// Names the native type T as an argument, so that the function that belongs to T is chosen.
template <class T>
struct Type {};

// The Python class whose instances hold a T, made on the first call and kept for the process.
// It is made by `python_class(Type<T>)`, which T's header declares and T's unit defines with
// `define_class` (binding/define.hpp); argument-dependent lookup finds it beside T, or in this
// namespace for a type of the core.
template <class T>
PythonClass& python_class() {
  static PythonClass& cls = python_class(Type<T>{});
  return cls;
}

namespace detail {

// Puts `value` into `object`, a new instance of T's layout whose value is not yet made.
template <class T>
Ref fill_instance(Ref object, T&& value) noexcept {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  Instance<T>& instance = instance_of<T>(object.get());
  std::construct_at(&instance.value, std::move(value));
  std::construct_at(&instance.borrow);
  return object;
}

}  // namespace detail

// A constructor's new instance of `type` holding `value`; the interpreter's error otherwise.
template <class T>
Ref construct_instance(PyTypeObject* type, T value) {
  return detail::fill_instance<T>(check(PyType_GenericAlloc(type, 0)), std::move(value));
}

// A new instance of T's class as a result object.
template <class T>
Ref new_instance(T value) {
  return detail::fill_instance<T>(
      result(PyType_GenericAlloc(python_class<T>().type_for_result(), 0)), std::move(value));
}

template <class T>
void deallocate_instance(PyObject* object) noexcept {
  Instance<T>& instance = instance_of<T>(object);
  std::destroy_at(&instance.borrow);
  std::destroy_at(&instance.value);
  PyTypeObject* type = Py_TYPE(object);
  auto* free = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free(object);
  Py_DECREF(type);
}

// The TypeError "'{}' object cannot be cast as '{}'" for an object of another type than T's
// class.
template <class T>
PythonError cast_refusal(PyObject* object) {
  return PythonError::make(PyExc_TypeError, cast_error_text(object, python_class<T>().name()));
}

// Reads a copy of the value of an instance of T's class: cast_refusal for another type,
// RuntimeError "Already mutably borrowed" while it is written.
template <class T>
T read_instance(PyObject* object) {
  if (!python_class<T>().is_instance(object)) {
    throw cast_refusal<T>(object);
  }
  Instance<T>& instance = instance_of<T>(object);
  const SharedBorrow borrow(instance.borrow);
  return instance.value;
}

Ref not_implemented();
// `==` and `!=` from whether the operands are equal; every other operator declines.
Ref comparison_result(int op, bool equal);
// The other operand of a comparison is being written.
[[noreturn]] void fail_other_operand_borrowed();

// A shared borrow of `self` for a comparison by `op`. Empty, so that the comparison declines, when
// `self` is not an instance of `cls`, is being written, or `op` is no comparison operator.
template <class T>
SharedBorrow borrow_for_comparison(PythonClass& cls, PyObject* self, int op) {
  if (!cls.is_instance(self)) {
    return SharedBorrow();
  }
  SharedBorrow borrow = SharedBorrow::attempt(instance_of<T>(self).borrow);
  if (!borrow.held() || op < Py_LT || op > Py_GE) {
    return SharedBorrow();
  }
  return borrow;
}

// A shared borrow of `other`, an instance of the class of the comparison: a fault while it is
// written.
template <class T>
SharedBorrow borrow_other_operand(PyObject* other) {
  SharedBorrow borrow = SharedBorrow::attempt(instance_of<T>(other).borrow);
  if (!borrow.held()) {
    fail_other_operand_borrowed();
  }
  return borrow;
}

}  // namespace tessal_mosk::binding
