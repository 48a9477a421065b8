/*
 * Makes the Python type object of a class on first use and caches it, and supplies the shared
 * results of comparisons. type() drives the hooks create_type and add_class_attributes, and
 * type_for_result() turns its exception into a fault.
 */
#include "python/src/binding/classes.hpp"

#include "genetic/src/fault.hpp"

namespace tessal_mosk::binding {

PythonClass::PythonClass(const char* name) : name_(name), dotted_name_("builtins.") {
  dotted_name_ += name;
}

void PythonClass::add_class_attributes(PyObject*) {}

PyTypeObject* PythonClass::type() {
  if (type_ != nullptr) {
    return type_;
  }
  Ref made;
  try {
    // The type stays in a local reference until its attributes are set, so a failure leaves type_
    // null and the next call starts afresh.
    made = create_type();
    add_class_attributes(made.get());
  } catch (PythonError& error) {
    throw runtime_error_caused_by(
        std::string("An error occurred while initializing class ") + name_, std::move(error));
  }
  // The interpreter lock may have been given up while the type was made; the first one stored
  // wins.
  if (type_ == nullptr) {
    type_ = reinterpret_cast<PyTypeObject*>(made.release());
  }
  return type_;
}

PyTypeObject* PythonClass::type_for_result() {
  try {
    return type();
  } catch (PythonError& error) {
    // The error must be pending again before the next call, which reports the pending exception
    // and clears it.
    std::move(error).restore();
    PyErr_WriteUnraisable(nullptr);
    genetic::fail(std::string("failed to create type object for `") + name_ + "`");
  }
}

Ref PythonClass::make_type(std::vector<PyType_Slot> slots, std::size_t basicsize,
                           bool instantiable) {
  // The interpreter reads slots up to a zero entry; it is added here, so callers pass their slots
  // without one.
  slots.push_back({0, nullptr});
  unsigned int flags = Py_TPFLAGS_DEFAULT;
  if (!instantiable) {
    flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  }
  PyType_Spec spec = {
      .name = dotted_name_.c_str(),
      .basicsize = static_cast<int>(basicsize),
      .itemsize = 0,
      .flags = flags,
      .slots = slots.data(),
  };
  return check(PyType_FromSpecWithBases(&spec, reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
}

Ref not_implemented() {
  return Ref::borrowed(Py_NotImplemented);
}

// With equal false, Py_EQ gives False and Py_NE gives True, while Py_LT gives NotImplemented.
Ref comparison_result(int op, bool equal) {
  switch (op) {
    case Py_EQ:
      return Ref::borrowed(equal ? Py_True : Py_False);
    case Py_NE:
      return Ref::borrowed(equal ? Py_False : Py_True);
    default:
      return not_implemented();
  }
}

void fail_other_operand_borrowed() {
  genetic::fail(std::string("Already mutably borrowed: ") + kBorrowErrorName);
}

}  // namespace tessal_mosk::binding
