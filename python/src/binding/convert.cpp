/*
 * Implements the scalar conversions and the sequence steps that SequenceOf combines. Failures of
 * the interpreter's calls are rethrown as the pending Python error, except in size_hint, where the
 * length is only a hint.
 */
#include "python/src/binding/convert.hpp"

namespace tessal_mosk::binding {

std::uint64_t U64::from_python(PyObject* object) {
  Ref index;
  if (!PyLong_Check(object)) {
    // The reference is declared outside the block because object points to the new int until the
    // function ends.
    index = check(PyNumber_Index(object));
    object = index.get();
  }
  const unsigned long long value = PyLong_AsUnsignedLongLong(object);
  // The error value is also a valid result: 2**64 - 1 converts to the same bits, so only a pending
  // exception marks failure.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
    raise_pending();
  }
  return value;
}

std::uint8_t Byte::from_python(PyObject* object) {
  const long long value = PyLong_AsLongLong(object);
  if (value == -1 && PyErr_Occurred() != nullptr) {
    raise_pending();
  }
  // 256 is refused here, whereas an int too large for 64 bits has already failed above with the
  // interpreter's own error.
  if (value < 0 || value > 255) {
    raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  }
  return static_cast<std::uint8_t>(value);
}

Ref Byte::to_python(std::uint8_t value) {
  return result(PyLong_FromLong(value));
}

double Float::from_python(PyObject* object) {
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred() != nullptr) {
    raise_pending();
  }
  return value;
}

Ref Float::to_python(double value) {
  return result(PyFloat_FromDouble(value));
}

namespace sequence {

void require(PyObject* object) {
  // A str passes the sequence check below, so it has to be refused first.
  if (PyUnicode_Check(object)) {
    raise(PyExc_TypeError, "a str is not accepted where a list is expected");
  }
  if (PySequence_Check(object) == 0) {
    raise(PyExc_TypeError, cast_error_text(object, "Sequence"));
  }
}

std::size_t size_hint(PyObject* object) {
  const Py_ssize_t size = PySequence_Size(object);
  if (size < 0) {
    // The exception must not stay pending, or later calls could mistake it for their own failure.
    PyErr_Clear();
    return 0;
  }
  return static_cast<std::size_t>(size);
}

Ref iterate(PyObject* object) {
  return check(PyObject_GetIter(object));
}

Ref next(PyObject* iterator) {
  PyObject* item = PyIter_Next(iterator);
  // Null means either the end or a failed iterator; only the pending exception tells them apart.
  if (item == nullptr && PyErr_Occurred() != nullptr) {
    raise_pending();
  }
  return Ref::owned(item);
}

Ref new_list(std::size_t size) {
  return result(PyList_New(static_cast<Py_ssize_t>(size)));
}

}  // namespace sequence

// Instantiated here so that every kind compiles, also those no class uses yet.
template struct SequenceOf<U64>;
template struct SequenceOf<Float>;

}  // namespace tessal_mosk::binding
