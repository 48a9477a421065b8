/*
 * Moves errors across the boundary in both directions: an interpreter error is taken out of the
 * thread's error indicator into an owned `PythonError`, and a caught C++ exception is put back
 * there as a Python one. Failed calls throw through `raise_pending` for ordinary errors or
 * `fail_result` for result objects, and `set_error_from_current_exception` later picks the Python
 * exception by the C++ type. Native faults go through `raise_fault`, which reports to stderr
 * before it sets the fault exception. Code that touches the indicator needs the calling thread to
 * hold the interpreter lock.
 */
#include "python/src/binding/error.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <source_location>
#include <stdexcept>
#include <utility>

#include "genetic/src/fault.hpp"
#include "python/src/binding/lock.hpp"

namespace tessal_mosk::binding {

namespace {

constexpr char kNoExceptionSet[] = "attempted to fetch exception but none was set";
constexpr std::string_view kApiCallFailed = "Python API call failed";
constexpr std::string_view kUnknownTypeName = "<failed to extract type name>";
constexpr std::string_view kStrFailed = "<exception str() failed>";
constexpr std::string_view kFaultWithoutText =
    "a fault without a description came from native code";
// The part before the last dot becomes the class's `__module__`; PyErr_NewExceptionWithDoc refuses
// a name without a dot.
constexpr char kFaultExceptionName[] = "fault_runtime.FaultException";
constexpr char kFaultExceptionDoc[] =
    "Raised when native code called from Python fails. Like SystemExit, it derives from "
    "BaseException rather than Exception, so that it usually travels all the way up the stack "
    "and ends the interpreter.";

// The source position relative to the repository, so that reports do not show build paths.
std::string_view short_path(std::string_view path) {
  // The last match counts, so a build directory that itself contains such a name does no harm:
  // "/a/python/src/b/python/src/x.cpp" gives "python/src/x.cpp". The result is a view into `path`
  // and owns nothing.
  for (const std::string_view root : {"/python/src/", "/genetic/src/"}) {
    const auto at = path.rfind(root);
    if (at != std::string_view::npos) {
      return path.substr(at + 1);
    }
  }
  return path;
}

void report_fault(std::string_view text, const std::source_location* where) {
  char thread[64] = "<unnamed>";
  // A failed call may leave the buffer in any state, so the placeholder is written again rather
  // than relied on.
  if (pthread_getname_np(pthread_self(), thread, sizeof thread) != 0 || thread[0] == '\0') {
    std::snprintf(thread, sizeof thread, "<unnamed>");
  }
  if (where != nullptr) {
    const std::string_view file = short_path(where->file_name());
    std::fprintf(stderr, "tessal_mosk: thread '%s' faulted at %.*s:%u:%u: %.*s\n", thread,
                 static_cast<int>(file.size()), file.data(), where->line(), where->column(),
                 static_cast<int>(text.size()), text.data());
  } else {
    std::fprintf(stderr, "tessal_mosk: thread '%s' faulted: %.*s\n", thread,
                 static_cast<int>(text.size()), text.data());
  }
}

[[noreturn]] void abort_uncaught(std::string_view text) noexcept {
  std::fprintf(stderr,
               "tessal_mosk: uncaught fault at the boundary between Python and native code, "
               "aborting: %.*s\n",
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// Made on the first fault of the process and kept.
PyObject* fault_exception_type() {
  static std::mutex creating;
  static std::atomic<PyObject*> type{nullptr};
  if (PyObject* made = type.load(std::memory_order_acquire)) {
    return made;
  }
  const auto lock = lock_releasing_interpreter(creating);
  // Another thread may have made the type while this one waited for the mutex; without this second
  // look two distinct classes could exist, and an `except` for one would miss the other.
  if (PyObject* made = type.load(std::memory_order_acquire)) {
    return made;
  }
  PyObject* made = PyErr_NewExceptionWithDoc(kFaultExceptionName, kFaultExceptionDoc,
                                             PyExc_BaseException, nullptr);
  if (made == nullptr) {
    PyErr_Print();
    genetic::fail("Failed to initialize new exception type.");
  }
  type.store(made, std::memory_order_release);
  return made;
}

void raise_fault(std::string_view text, const std::source_location* where) {
  if (text.empty()) {
    text = kFaultWithoutText;
  }
  // Reported before any Python object is made, so the text reaches stderr even if building the
  // exception fails below.
  report_fault(text, where);
  PyObject* type = fault_exception_type();
  // With "replace", bytes that are not valid UTF-8 become U+FFFD instead of failing the decoding,
  // which leaves exhausted memory as the likely failure.
  const Ref message = Ref::owned(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (!message) {
    PyErr_Print();
    genetic::fail(kApiCallFailed);
  }
  PyErr_SetObject(type, message.get());
}

std::string str_of(PyObject* object) {
  const Ref str = Ref::owned(PyObject_Str(object));
  if (!str) {
    PyErr_Clear();
    return std::string(kStrFailed);
  }
  return utf8(str.get());
}

}  // namespace

PythonError::PythonError(Ref type, Ref value, Ref traceback) noexcept
    : type_(std::move(type)), value_(std::move(value)), traceback_(std::move(traceback)) {}

PythonError PythonError::fetch() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Callers rely on a non-null value, so an empty indicator is filled with a SystemError and
  // fetched again.
  if (type == nullptr) {
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_SetString(PyExc_SystemError, kNoExceptionSet);
    PyErr_Fetch(&type, &value, &traceback);
  }
  // Until normalised, the value may be null, a bare message or an argument tuple. `cause`,
  // `set_cause` and `text` need a real exception instance.
  PyErr_NormalizeException(&type, &value, &traceback);
  // Normalising does not attach the traceback to the instance. Without this step it would be lost
  // wherever only the value is passed on, as in `runtime_error_caused_by`.
  if (traceback != nullptr && value != nullptr) {
    PyException_SetTraceback(value, traceback);
  }
  return PythonError(Ref::owned(type), Ref::owned(value), Ref::owned(traceback));
}

PythonError PythonError::make(PyObject* type, std::string_view message) {
  const Ref text = Ref::owned(
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  // The caller then gets the decoding's own error, such as MemoryError, and not one of the
  // requested `type`.
  if (!text) {
    return fetch();
  }
  return make(type, text.get());
}

PythonError PythonError::make(PyObject* type, PyObject* message) {
  // The exception is built by way of the indicator, so an error already pending is replaced;
  // `fetch` leaves the indicator clear again.
  PyErr_SetObject(type, message);
  return fetch();
}

Ref PythonError::text() const {
  Ref str = Ref::owned(PyObject_Str(value_.get()));
  if (!str) {
    PyErr_Clear();
    str = result(
        PyUnicode_FromStringAndSize(kStrFailed.data(), static_cast<Py_ssize_t>(kStrFailed.size())));
  }
  return str;
}

std::string PythonError::describe() const {
  return describe_exception(value_.get());
}

Ref PythonError::cause() const {
  return Ref::owned(PyException_GetCause(value_.get()));
}

void PythonError::set_cause(Ref cause) {
  // PyException_SetCause steals the reference, hence `release`; dropping it here as well would
  // free the cause too early.
  PyException_SetCause(value_.get(), cause.release());
}

void PythonError::restore() && {
  // PyErr_Restore steals all three references and leaves this object empty, which is why the
  // method takes an rvalue only.
  PyErr_Restore(type_.release(), value_.release(), traceback_.release());
}

void raise(PyObject* type, std::string_view message) {
  throw PythonError::make(type, message);
}

void raise_pending() {
  throw PythonError::fetch();
}

Ref check(PyObject* new_reference) {
  // The error is read from the indicator, so no other interpreter call may come between the failed
  // call and this test.
  if (new_reference == nullptr) {
    raise_pending();
  }
  return Ref::owned(new_reference);
}

void fail_result(std::source_location where) {
  throw ResultFailure(PythonError::fetch(), where);
}

void ResultFailure::raise_fault() && {
  // PyErr_Print reads the indicator and clears it, so the error goes back first and the fault is
  // set last. The `binding::` is needed because the member of the same name hides the free
  // function.
  std::move(error_).restore();
  PyErr_Print();
  binding::raise_fault(kApiCallFailed, &where_);
}

std::string type_name(PyObject* object) {
  const Ref name = Ref::owned(PyType_GetQualName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    return std::string(kUnknownTypeName);
  }
  Py_ssize_t size = 0;
  // The text lies inside `name`, so it is copied into the returned string before that reference is
  // dropped.
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return std::string(kUnknownTypeName);
  }
  return std::string(text, static_cast<std::size_t>(size));
}

std::string describe_exception(PyObject* exception) {
  return type_name(exception) + ": " + str_of(exception);
}

std::string cast_error_text(PyObject* object, std::string_view target) {
  std::string text = "'";
  text += type_name(object);
  text += "' object cannot be cast as '";
  text += target;
  text += "'";
  return text;
}

std::string utf8(PyObject* str) {
  Py_ssize_t size = 0;
  if (const char* text = PyUnicode_AsUTF8AndSize(str, &size)) {
    return std::string(text, static_cast<std::size_t>(size));
  }
  // Lone surrogates have no UTF-8 form.
  PyErr_Clear();
  const Ref bytes = Ref::owned(PyUnicode_AsEncodedString(str, "utf-8", "backslashreplace"));
  char* data = nullptr;
  if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) {
    PyErr_Clear();
    return std::string(kStrFailed);
  }
  return std::string(data, static_cast<std::size_t>(size));
}

PythonError runtime_error_caused_by(std::string_view message, PythonError cause) {
  PythonError error = PythonError::make(PyExc_RuntimeError, message);
  // `set_cause` gives its reference away while `cause` still drops its own on return, so a
  // separate one is passed.
  error.set_cause(Ref::borrowed(cause.value()));
  return error;
}

[[gnu::no_sanitize("null", "address")]] void set_error_from_current_exception() {
  try {
    try {
      // Rethrows to sort by type, so this function may only be called while an exception is being
      // handled; otherwise `throw;` terminates the process.
      throw;
    } catch (PythonError& error) {
      std::move(error).restore();
    } catch (ResultFailure& failure) {
      std::move(failure).raise_fault();
    } catch (const genetic::Fault& fault) {
      raise_fault(fault.text(), &fault.where());
    } catch (const std::bad_alloc&) {
      // This and the length_error clause must stay ahead of std::exception, their base, or
      // exhausted memory would be reported as a fault. A container asked for more than its maximum
      // size counts as exhausted memory too.
      PyErr_NoMemory();
    } catch (const std::length_error&) {
      PyErr_NoMemory();
    } catch (const std::exception& error) {
      raise_fault(error.what(), nullptr);
    } catch (...) {
      raise_fault({}, nullptr);
    }
  } catch (abi::__forced_unwind&) {
    // The outer handlers receive what the inner ones throw, since a handler is not covered by its
    // sibling clauses. Forced unwinding must be rethrown, because the C library aborts the process
    // if it is swallowed.
    throw;
  } catch (const genetic::Fault& fault) {
    abort_uncaught(fault.text());
  } catch (const std::exception& error) {
    abort_uncaught(error.what());
  } catch (...) {
    abort_uncaught(kFaultWithoutText);
  }
}

}  // namespace tessal_mosk::binding
