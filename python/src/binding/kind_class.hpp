// Kind enumerations, declared by their member names: each member is one shared instance stored on
// the class, with repr "Class.Member", int() its number, and `==` / `!=` against a member of the
// same class or anything with an integer index conversion.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "genetic/src/fault.hpp"
#include "python/src/binding/arguments.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

struct KindSpec {
  const char* name;
  const char* doc;
  std::span<const char* const> members;  // by member number
  bool constructible;                    // a no-argument constructor that gives member 0
};

template <class E>
PyObject* construct_kind(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept;
template <class E>
PyObject* compare_kinds(PyObject* self, PyObject* other, int op) noexcept;
template <class E>
PyObject* kind_repr(PyObject* self) noexcept;
template <class E>
PyObject* kind_int(PyObject* self) noexcept;

template <class E>
class KindClass final : public PythonClass {
  static_assert(std::is_enum_v<E>);

 public:
  explicit KindClass(const KindSpec& spec)
      : PythonClass(spec.name), spec_(spec), arguments_{spec.name, "__new__", {}, 0} {
    doc_ = spec.constructible
               ? std::string(spec.name) + arguments_.signature() + "\n--\n\n" + spec.doc
               : std::string(spec.doc);
  }

  PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    match_arguments(arguments_, args, kwargs);
    return construct_instance(type, E{});
  }

  Ref compare(PyObject* self, PyObject* other, int op) {
    if (!is_instance(self)) {
      return not_implemented();
    }
    Instance<E>& mine = instance_of<E>(self);
    const SharedBorrow mine_borrow = SharedBorrow::attempt(mine.borrow);
    if (!mine_borrow.held() || op < Py_LT || op > Py_GE) {
      return not_implemented();
    }
    long long theirs = 0;
    if (is_instance(other)) {
      Instance<E>& instance = instance_of<E>(other);
      const SharedBorrow borrow = SharedBorrow::attempt(instance.borrow);
      if (!borrow.held()) {
        fail_other_operand_borrowed();
      }
      theirs = number(instance.value);
    } else {
      const long value = PyLong_AsLong(other);
      if (value == -1 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        return not_implemented();
      }
      theirs = value;
    }
    return comparison_result(op, number(mine.value) == theirs);
  }

  Ref repr(PyObject* self) {
    Instance<E>& instance = instance_of<E>(self);
    const SharedBorrow borrow(instance.borrow);
    return result(PyUnicode_FromFormat("%s.%s", spec_.name, member_name(instance.value)));
  }

  Ref to_int(PyObject* self) {
    Instance<E>& instance = instance_of<E>(self);
    const SharedBorrow borrow(instance.borrow);
    return result(PyLong_FromLong(number(instance.value)));
  }

 private:
  static long number(E value) noexcept { return static_cast<long>(value); }

  const char* member_name(E value) const {
    const auto at = static_cast<std::size_t>(value);
    if (at >= spec_.members.size()) {
      genetic::fail_index();
    }
    return spec_.members[at];
  }

  Ref create_type() override {
    std::vector<PyType_Slot> slots = {
        {Py_tp_dealloc, slot_function(&deallocate_instance<E>)},
        {Py_tp_richcompare, slot_function(&compare_kinds<E>)},
        {Py_tp_repr, slot_function(&kind_repr<E>)},
        {Py_nb_int, slot_function(&kind_int<E>)},
        {Py_tp_doc, const_cast<char*>(doc_.c_str())},
    };
    if (spec_.constructible) {
      slots.push_back({Py_tp_new, slot_function(&construct_kind<E>)});
    }
    return make_type(std::move(slots), sizeof(Instance<E>), spec_.constructible);
  }

  // Every member is made before any is stored, so a failure leaves the class without members.
  void add_class_attributes(PyObject* type) override {
    std::vector<Ref> members;
    for (std::size_t i = 0; i < spec_.members.size(); ++i) {
      PyObject* member =
          allocate_instance(reinterpret_cast<PyTypeObject*>(type), static_cast<E>(i));
      if (member == nullptr) {
        throw runtime_error_caused_by(std::string("An error occurred while initializing `") +
                                          spec_.name + "." + spec_.members[i] + "`",
                                      PythonError::fetch());
      }
      members.push_back(Ref::owned(member));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (PyObject_SetAttrString(type, spec_.members[i], members[i].get()) < 0) {
        throw runtime_error_caused_by(
            std::string("An error occurred while initializing `") + spec_.name + ".__dict__`",
            PythonError::fetch());
      }
    }
  }

  KindSpec spec_;
  ArgumentSpec arguments_;
  std::string doc_;
};

template <class E>
PyObject* construct_kind(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return guarded<PyObject*>(nullptr,
                            [&] { return python_class<E>().construct(type, args, kwargs); });
}

template <class E>
PyObject* compare_kinds(PyObject* self, PyObject* other, int op) noexcept {
  return guarded<PyObject*>(nullptr,
                            [&] { return python_class<E>().compare(self, other, op).release(); });
}

template <class E>
PyObject* kind_repr(PyObject* self) noexcept {
  return guarded<PyObject*>(nullptr, [&] { return python_class<E>().repr(self).release(); });
}

template <class E>
PyObject* kind_int(PyObject* self) noexcept {
  return guarded<PyObject*>(nullptr, [&] { return python_class<E>().to_int(self).release(); });
}

}  // namespace tessal_mosk::binding
