// The conversion kinds: each turns a Python value into a native value (`from_python`, which
// throws the conversion's PythonError) and a native value into a new Python object
// (`to_python`). A class table names one of them for every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// Unsigned 64-bit integer: an int directly, anything else through its index conversion.
struct U64 {
  using Native = std::uint64_t;
  static Native from_python(PyObject* object);
  // Inline, as every gene of a list read back takes this path.
  static Ref to_python(Native value) { return result(PyLong_FromUnsignedLongLong(value)); }
};

// One byte, 0 to 255, through the interpreter's signed 64-bit conversion.
struct Byte {
  using Native = std::uint8_t;
  static Native from_python(PyObject* object);
  static Ref to_python(Native value);
};

// 64-bit float, through the interpreter's float conversion.
struct Float {
  using Native = double;
  static Native from_python(PyObject* object);
  static Ref to_python(Native value);
};

// None (or a parameter not given) is absent; anything else is converted as K.
template <class K>
struct Optional {
  using Native = std::optional<typename K::Native>;
  static Native from_python(PyObject* object) {
    if (object == Py_None) {
      return std::nullopt;
    }
    return K::from_python(object);
  }
  static Ref to_python(const Native& value) {
    if (!value) {
      return Ref::borrowed(Py_None);
    }
    return K::to_python(*value);
  }
};

// The steps shared by every sequence conversion.
namespace sequence {
// Refuses a str and anything that is not a sequence.
void require(PyObject* object);
// The length, to size the result; 0 when the object cannot tell.
std::size_t size_hint(PyObject* object);
// Sizes `values` for `size` elements. A sequence may claim more than memory can hold and still
// yield a few: then the result just grows as it is read.
template <class V>
void reserve(V& values, std::size_t size) noexcept {
  try {
    values.reserve(size);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}
Ref iterate(PyObject* object);
// The next item, or a null reference at the end.
Ref next(PyObject* iterator);
// A new list of `size` items, to be filled with `put`.
Ref new_list(std::size_t size);
inline void put(PyObject* list, std::size_t index, Ref item) {
  result_status(PyList_SetItem(list, static_cast<Py_ssize_t>(index), item.release()));
}
}  // namespace sequence

// Any sequence but a str, its elements read in iteration order as Elem; read back as a list.
template <class Elem>
struct SequenceOf {
  using Native = std::vector<typename Elem::Native>;
  static Native from_python(PyObject* object) {
    sequence::require(object);
    Native values;
    sequence::reserve(values, sequence::size_hint(object));
    const Ref iterator = sequence::iterate(object);
    while (const Ref item = sequence::next(iterator.get())) {
      values.push_back(Elem::from_python(item.get()));
    }
    return values;
  }
  static Ref to_python(const Native& values) {
    Ref list = sequence::new_list(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      sequence::put(list.get(), i, Elem::to_python(values[i]));
    }
    return list;
  }
};

// An instance of T's class, whose value is copied under a shared borrow; read back as a new
// instance. For a kind enumeration this is the member number.
template <class T>
struct ObjectOf {
  using Native = T;
  static Native from_python(PyObject* object) { return read_instance<T>(object); }
  static Ref to_python(const Native& value) { return new_instance<T>(value); }
};

using Genes = SequenceOf<U64>;
using Floats = SequenceOf<Float>;
template <class T>
using ListOf = SequenceOf<ObjectOf<T>>;

}  // namespace tessal_mosk::binding
