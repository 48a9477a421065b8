// Value classes, declared by a table: a class name, its docstring, its fields (name, attribute
// docstring, conversion kind, member) and its constructor's shape. From the table a class gets
// its constructor, attribute getters and setters, and field-wise `==` and `!=`.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "python/src/binding/arguments.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/entry.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

template <class M>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
  using Owner = C;
  using Value = V;
};
template <auto Member>
using OwnerOf = typename MemberTraits<decltype(Member)>::Owner;
template <auto Member>
using ValueOf = typename MemberTraits<decltype(Member)>::Value;

template <class T>
struct Field {
  const char* name;
  const char* doc;  // null: a constructor parameter without an attribute
  getter get;
  setter set;
  void (*convert)(T& value, PyObject* object);
  bool (*equal)(const T& a, const T& b);
};

// Attribute read: a new Python object built from the field under a shared borrow.
template <class Codec, auto Member>
Ref get_field(PyObject* self, void*) {
  using T = OwnerOf<Member>;
  Instance<T>& instance = instance_of<T>(self);
  const SharedBorrow borrow(instance.borrow);
  return Codec::to_python(instance.value.*Member);
}

// Attribute write: the value is converted before the instance is borrowed, so nothing that the
// conversion runs can see a half-written instance. `name` is the attribute's name.
template <class Codec, auto Member>
void set_field(PyObject* self, PyObject* object, void* name) {
  using T = OwnerOf<Member>;
  if (object == nullptr) {
    raise(PyExc_AttributeError, "can't delete attribute");
  }
  auto value =
      convert_argument(static_cast<const char*>(name), [&] { return Codec::from_python(object); });
  if (!python_class<T>().is_instance(self)) {
    throw cast_refusal<T>(self);
  }
  Instance<T>& instance = instance_of<T>(self);
  const ExclusiveBorrow borrow(instance.borrow);
  instance.value.*Member = std::move(value);
}

template <class Codec, auto Member>
void convert_field(OwnerOf<Member>& value, PyObject* object) {
  value.*Member = Codec::from_python(object);
}

template <auto Member>
bool equal_field(const OwnerOf<Member>& a, const OwnerOf<Member>& b) {
  return a.*Member == b.*Member;
}

// A field that is a constructor parameter and a readable, writable attribute.
template <class Codec, auto Member>
constexpr Field<OwnerOf<Member>> field(const char* name, const char* doc) {
  static_assert(std::is_same_v<typename Codec::Native, ValueOf<Member>>,
                "the conversion kind must produce the field's type");
  return {name,
          doc,
          entry<&get_field<Codec, Member>>,
          entry<&set_field<Codec, Member>>,
          &convert_field<Codec, Member>,
          &equal_field<Member>};
}

// A field without attribute: the constructor sets it, comparison and native code read it.
template <class Codec, auto Member>
constexpr Field<OwnerOf<Member>> hidden_field(const char* name) {
  static_assert(std::is_same_v<typename Codec::Native, ValueOf<Member>>,
                "the conversion kind must produce the field's type");
  return {name, nullptr, nullptr, nullptr, &convert_field<Codec, Member>, &equal_field<Member>};
}

// A static method without arguments.
struct StaticMethod {
  const char* name;
  const char* doc;  // "name()\n--\n\n" and the docstring
  PyCFunction function;
};

template <Ref (*Body)()>
Ref call_without_arguments(PyObject*, PyObject*) {
  return Body();
}

template <Ref (*Body)()>
constexpr StaticMethod static_method(const char* name, const char* doc) {
  return {name, doc, entry<&call_without_arguments<Body>>};
}

// The lists are read while the class is made, which keeps its own copies.
template <class T>
struct ValueClassSpec {
  const char* name;
  const char* doc;
  std::initializer_list<Field<T>> fields;  // in declaration order, which is also comparison order
  std::size_t required;                    // leading constructor parameters that have no default
  // The constructor's parameters by field name, where their order differs from the fields'.
  std::initializer_list<const char*> parameters = {};
  // Refuses converted constructor arguments before an instance is made.
  void (*check)(const T& value) = nullptr;
  std::initializer_list<StaticMethod> static_methods = {};
};

// Resolves a parameter list to field positions; a name that no field has is a declaration
// mistake and faults.
std::vector<std::size_t> parameter_fields(std::span<const char* const> field_names,
                                          std::span<const char* const> parameters);

template <class T>
class ValueClass final : public PythonClass {
 public:
  explicit ValueClass(const ValueClassSpec<T>& spec)
      : PythonClass(spec.name), fields_(spec.fields), check_(spec.check) {
    std::vector<const char*> field_names;
    for (const Field<T>& f : fields_) {
      field_names.push_back(f.name);
    }
    const std::vector<const char*> parameters(spec.parameters);
    order_ = parameter_fields(field_names, parameters.empty() ? field_names : parameters);
    for (const std::size_t at : order_) {
      parameter_names_.push_back(fields_[at].name);
    }
    arguments_ = {spec.name, "__new__", parameter_names_, spec.required};
    doc_ = std::string(spec.name) + arguments_.signature() + "\n--\n\n" + spec.doc;
    for (const Field<T>& f : fields_) {
      if (f.doc != nullptr) {
        getset_.push_back({f.name, f.get, f.set, f.doc, const_cast<char*>(f.name)});
      }
    }
    getset_.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    for (const StaticMethod& m : spec.static_methods) {
      methods_.push_back({m.name, m.function, METH_NOARGS | METH_STATIC, m.doc});
    }
    methods_.push_back({nullptr, nullptr, 0, nullptr});
  }

 private:
  static ValueClass& the() { return static_cast<ValueClass&>(python_class<T>()); }

  // Matches and converts every argument in parameter order before anything is made.
  static Ref construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    const ValueClass& cls = the();
    const ArgumentSlots slots = match_arguments(cls.arguments_, args, kwargs);
    T value{};
    for (std::size_t i = 0; i < cls.order_.size(); ++i) {
      const Field<T>& f = cls.fields_[cls.order_[i]];
      PyObject* object = slots[i] ? slots[i].get() : Py_None;
      convert_argument(f.name, [&] { f.convert(value, object); });
    }
    if (cls.check_ != nullptr) {
      cls.check_(value);
    }
    return construct_instance(type, std::move(value));
  }

  static Ref compare(PyObject* self, PyObject* other, int op) {
    ValueClass& cls = the();
    const SharedBorrow mine = borrow_for_comparison<T>(cls, self, op);
    if (!mine.held() || !cls.is_instance(other)) {
      return not_implemented();
    }
    const SharedBorrow theirs = borrow_other_operand<T>(other);
    const T& a = instance_of<T>(self).value;
    const T& b = instance_of<T>(other).value;
    bool equal = true;
    for (const Field<T>& f : cls.fields_) {
      if (!f.equal(a, b)) {
        equal = false;
        break;
      }
    }
    return comparison_result(op, equal);
  }

  Ref create_type() override {
    std::vector<PyType_Slot> slots = {
        {Py_tp_new, slot_function(entry<&construct>)},
        {Py_tp_dealloc, slot_function(&deallocate_instance<T>)},
        {Py_tp_richcompare, slot_function(entry<&compare>)},
        {Py_tp_doc, const_cast<char*>(doc_.c_str())},
        {Py_tp_getset, getset_.data()},
        {Py_tp_methods, methods_.data()},
    };
    return make_type(std::move(slots), sizeof(Instance<T>), true);
  }

  std::vector<Field<T>> fields_;
  void (*check_)(const T& value);
  std::vector<std::size_t> order_;  // field position of each constructor parameter
  std::vector<const char*> parameter_names_;
  ArgumentSpec arguments_{};
  std::string doc_;
  std::vector<PyGetSetDef> getset_;
  std::vector<PyMethodDef> methods_;
};

}  // namespace tessal_mosk::binding
