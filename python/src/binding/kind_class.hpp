// Kind enumerations, declared by their member names: each member is one shared instance stored on
// the class, with repr "Class.Member", int() its number, and `==` / `!=` against a member of the
// same class or anything with an integer index conversion.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "genetic/src/fault.hpp"
#include "python/src/binding/arguments.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/entry.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// The list is read while the class is made, which keeps its own copy.
struct KindSpec {
  const char* name;
  const char* doc;
  std::initializer_list<const char*> members;  // by member number
  bool constructible;                          // a no-argument constructor that gives member 0
};

// The Python class for the enumeration E. A member's number is its index in the list of names, so
// E's values must run 0, 1, 2 and so on in that order.
template <class E>
class KindClass final : public PythonClass {
  static_assert(std::is_enum_v<E>);

 public:
  explicit KindClass(const KindSpec& spec)
      : PythonClass(spec.name),
        members_(spec.members),
        constructible_(spec.constructible),
        arguments_{spec.name, "__new__", {}, 0} {
    // The signature followed by "--" is the form from which the interpreter takes the class's text
    // signature; a class without a constructor has none to show.
    doc_ = constructible_ ? std::string(spec.name) + arguments_.signature() + "\n--\n\n" + spec.doc
                          : std::string(spec.doc);
  }

 private:
  // The cast holds only while python_class<E>() gives a KindClass<E>.
  static KindClass& the() { return static_cast<KindClass&>(python_class<E>()); }

  static Ref construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // There are no parameters, so the matched slots are dropped; the call is there to refuse
    // arguments.
    match_arguments(the().arguments_, args, kwargs);
    return construct_instance(type, E{});
  }

  static Ref compare(PyObject* self, PyObject* other, int op) {
    KindClass& cls = the();
    const SharedBorrow mine = borrow_for_comparison<E>(cls, self, op);
    // NotImplemented is an answer, not an error: the interpreter goes on to try the other operand.
    if (!mine.held()) {
      return not_implemented();
    }
    long long theirs = 0;
    // Members are tested for first because they define int() but no index conversion, so
    // PyLong_AsLong would refuse them.
    if (cls.is_instance(other)) {
      const SharedBorrow borrow = borrow_other_operand<E>(other);
      theirs = number(instance_of<E>(other).value);
    } else {
      const long value = PyLong_AsLong(other);
      // -1 is both a valid number and the failure mark, so only a pending error tells them apart.
      // Comparing with the integer -1 goes on, while a str, or an integer too large for a long,
      // clears the error and gives NotImplemented.
      if (value == -1 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        return not_implemented();
      }
      theirs = value;
    }
    return comparison_result(op, number(instance_of<E>(self).value) == theirs);
  }

  static Ref repr(PyObject* self) {
    const KindClass& cls = the();
    Instance<E>& instance = instance_of<E>(self);
    const SharedBorrow borrow(instance.borrow);
    return result(PyUnicode_FromFormat("%s.%s", cls.name(), cls.member_name(instance.value)));
  }

  static Ref to_int(PyObject* self) {
    Instance<E>& instance = instance_of<E>(self);
    const SharedBorrow borrow(instance.borrow);
    return result(PyLong_FromLong(number(instance.value)));
  }

  static long number(E value) noexcept { return static_cast<long>(value); }

  const char* member_name(E value) const {
    // A negative value becomes a huge index here, so the one test below catches both ends of the
    // range.
    const auto at = static_cast<std::size_t>(value);
    if (at >= members_.size()) {
      genetic::fail_index();
    }
    return members_[at];
  }

  Ref create_type() override {
    // The deallocator goes in without `entry`, whose trampolines answer with an object or a
    // status, while this slot gives nothing back.
    std::vector<PyType_Slot> slots = {
        {Py_tp_dealloc, slot_function(&deallocate_instance<E>)},
        {Py_tp_richcompare, slot_function(entry<&compare>)},
        {Py_tp_repr, slot_function(entry<&repr>)},
        {Py_nb_int, slot_function(entry<&to_int>)},
        {Py_tp_doc, const_cast<char*>(doc_.c_str())},
    };
    if (constructible_) {
      slots.push_back({Py_tp_new, slot_function(entry<&construct>)});
    }
    return make_type(std::move(slots), sizeof(Instance<E>), constructible_);
  }

  // Every member is made before any is stored, so a failure leaves the class without members.
  void add_class_attributes(PyObject* type) override {
    std::vector<Ref> members;
    for (std::size_t i = 0; i < members_.size(); ++i) {
      try {
        members.push_back(
            construct_instance(reinterpret_cast<PyTypeObject*>(type), static_cast<E>(i)));
      } catch (PythonError& error) {
        throw runtime_error_caused_by(std::string("An error occurred while initializing `") +
                                          name() + "." + members_[i] + "`",
                                      std::move(error));
      }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      // The type takes its own reference to each member; those in the vector are dropped when it
      // goes.
      if (PyObject_SetAttrString(type, members_[i], members[i].get()) < 0) {
        throw runtime_error_caused_by(
            std::string("An error occurred while initializing `") + name() + ".__dict__`",
            PythonError::fetch());
      }
    }
  }

  // Only the pointers are copied, so the names themselves must outlive the class.
  std::vector<const char*> members_;
  bool constructible_;
  ArgumentSpec arguments_;
  std::string doc_;
};

}  // namespace tessal_mosk::binding
