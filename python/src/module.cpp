// The extension module tessal_mosk: its init entry, the one module object of the process and the
// registration of its classes.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "genetic/src/fault.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/exit.hpp"
#include "python/src/binding/function.hpp"
#include "python/src/binding/lock.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"
#include "python/src/convergence.hpp"
#include "python/src/crossover.hpp"
#include "python/src/evaluator.hpp"
#include "python/src/generator.hpp"
#include "python/src/lineage.hpp"
#include "python/src/mutator.hpp"
#include "python/src/recorder.hpp"
#include "python/src/selector.hpp"
#include "python/src/sequencing.hpp"

namespace tessal_mosk {

namespace {

using binding::Ref;

// Must have static storage, because the module object keeps a pointer to it. With a size of 0,
// CPython may call the init function again on a repeated import, which `init_module` answers with
// the existing module.
PyModuleDef module_def = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "tessal_mosk",
    .m_doc =
        "A Python module implemented natively in C++ that searches for the best order of a "
        "set of elements with a simple genetic algorithm.",
    .m_size = 0,
    // The function is added with the classes, and the module is initialised in a single phase.
    .m_methods = nullptr,
    .m_slots = nullptr,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

// The interpreter that imported the module first; the module object belongs to it.
std::atomic<std::int64_t> owner{-1};
// Stays null until the module is completely populated, so a non-null value can be handed out
// without further checks.
std::atomic<PyObject*> module_cell{nullptr};
// Held while the module is built, so that two importing threads cannot both create one.
std::mutex building;

// Lists `name` in the module's __all__ and binds it to `object`.
void add_name(PyObject* module, const char* name, PyObject* object) {
  // The first name added finds no `__all__` and creates the list; later names append to that same
  // list.
  Ref all = Ref::owned(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    // Just a missing attribute means that the list is still to be made; other errors are passed
    // on.
    if (PyErr_ExceptionMatches(PyExc_AttributeError) == 0) {
      binding::raise_pending();
    }
    // The AttributeError has been dealt with and must be cleared, since Python API calls should
    // not start with an exception pending.
    PyErr_Clear();
    all = binding::check(PyList_New(0));
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) {
      binding::raise_pending();
    }
  } else if (!PyList_Check(all.get())) {
    binding::raise(PyExc_TypeError, binding::cast_error_text(all.get(), "list"));
  }
  const Ref text = binding::check(PyUnicode_FromString(name));
  if (PyList_Append(all.get(), text.get()) < 0) {
    genetic::fail("could not append __name__ to __all__: " +
                  binding::PythonError::fetch().describe());
  }
  if (PyObject_SetAttr(module, text.get(), object) < 0) {
    binding::raise_pending();
  }
}

// The exported name is the one in the class definition, not the C++ type's: `CrossoverKind`
// appears as `CrossoverKinds`.
template <class T>
void add_class(PyObject* module) {
  binding::PythonClass& cls = binding::python_class<T>();
  add_name(module, cls.name(), reinterpret_cast<PyObject*>(cls.type()));
}

// The specification is a template argument, so each instance has the same plain signature as
// `add_class` and fits the table below.
template <const binding::FunctionSpec& F>
void add_function(PyObject* module) {
  const Ref function = binding::make_function(binding::method_def<F>(), module);
  add_name(module, F.arguments.function_name, function.get());
}

// The module's contents in the order of its __all__.
using Registration = void (*)(PyObject* module);
constexpr Registration registrations[] = {
    &add_class<genetic::Chromosome>,
    &add_class<genetic::Population>,
    &add_class<genetic::FitnessStatistics>,
    &add_class<genetic::HallOfFame>,
    &add_class<Lineage>,
    &add_class<ConvergenceKind>,
    &add_class<CrossoverKind>,
    &add_class<CrossoverBlend>,
    &add_class<CrossoverSimulatedBinary>,
    &add_class<EvaluatorKind>,
    &add_class<EvaluatorMatrix>,
    &add_class<EvaluatorValue>,
    &add_class<GeneratorKind>,
    &add_class<MutatorKind>,
    &add_class<MutatorSwap>,
    &add_class<RecorderKind>,
    &add_class<RecorderHdrHistogram>,
    &add_class<SelectorKind>,
    &add_class<SequencingSettings>,
    &add_function<sequence_sga>,
};

void populate_module(PyObject* module) {
  for (const Registration add : registrations) {
    add(module);
  }
}

// Returns a new reference to the process's one module, building it on the first successful import.
// If a step throws, the cell is still null and the local reference drops the unfinished module, so
// a later import starts again.
Ref init_module() {
  const std::int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
  // -1 is the API's error result and also the mark of an unclaimed `owner`, so it must not reach
  // the exchange below.
  if (interpreter == -1) {
    binding::raise_pending();
  }
  std::int64_t expected = -1;
  // With `owner` at -1, interpreter 0 claims it. When 0 imports again the exchange fails but loads
  // 0 into `expected`, which matches; interpreter 1 also finds 0 there and gets the ImportError.
  if (!owner.compare_exchange_strong(expected, interpreter) && expected != interpreter) {
    binding::raise(PyExc_ImportError, "The tessal_mosk module does not support sub-interpreters.");
  }
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees the populated module.
  if (PyObject* module = module_cell.load(std::memory_order_acquire)) {
    return Ref::borrowed(module);
  }
  // Building needs the interpreter, so a thread that waited for this mutex while holding the
  // interpreter could block the builder for good.
  const auto lock = binding::lock_releasing_interpreter(building);
  // Another thread may have finished the module while this one waited for the lock.
  if (PyObject* module = module_cell.load(std::memory_order_acquire)) {
    return Ref::borrowed(module);
  }
  Ref module = binding::check(PyModule_Create2(&module_def, PYTHON_ABI_VERSION));
  populate_module(module.get());
  binding::watch_interpreter_exit();
  // The cell keeps its own reference for the life of the process.
  module_cell.store(Ref(module).release(), std::memory_order_release);
  return module;
}

}  // namespace

}  // namespace tessal_mosk

// The import system finds this symbol by the module's name and expects a new reference, or null
// with an exception set. `release()` therefore hands the reference over instead of dropping it.
PyMODINIT_FUNC PyInit_tessal_mosk() {
  return tessal_mosk::binding::guarded<PyObject*>(
      nullptr, [] { return tessal_mosk::init_module().release(); });
}
