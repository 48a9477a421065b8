// How errors travel between the interpreter and native code. A Python exception is carried as a
// `PythonError` up to the entry guard of the entry point, which hands it to the interpreter; a
// `genetic::Fault` becomes the module's internal-error exception there.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// A normalised Python exception that is not, for the moment, the interpreter's current one.
class PythonError {
 public:
  // Takes the interpreter's pending exception; SystemError when a call failed without one.
  static PythonError fetch();
  // A new exception of `type` whose one argument is `message`.
  static PythonError make(PyObject* type, std::string_view message);
  // A new exception of `type` whose one argument is the str `message`.
  static PythonError make(PyObject* type, PyObject* message);

  PyObject* type() const noexcept { return type_.get(); }
  PyObject* value() const noexcept { return value_.get(); }
  // str() of the exception, as a str; a fixed stand-in when str() fails.
  Ref text() const;
  // The qualified type name, ": " and the text, as a traceback's last line shows it.
  std::string describe() const;
  // The exception's __cause__, or a null reference.
  Ref cause() const;
  // Sets __cause__ (a null reference clears it).
  void set_cause(Ref cause);

  // Makes this the interpreter's current exception.
  void restore() &&;

 private:
  PythonError(Ref type, Ref value, Ref traceback) noexcept;

  Ref type_;
  Ref value_;
  Ref traceback_;
};

// Throws a new exception of `type` with `message`.
[[noreturn]] void raise(PyObject* type, std::string_view message);
// Throws the interpreter's pending exception (SystemError when there is none).
[[noreturn]] void raise_pending();

// An input that a native check refused: the text of the ValueError that its entry raises. A plain
// value, so that a check refuses without touching the interpreter.
struct Refusal {
  std::string message;
};

// What a native check gives: its result, or its refusal.
template <class T>
using Checked = std::variant<T, Refusal>;

// The result of a check; a refusal is raised as ValueError.
template <class T>
T accept(Checked<T> checked) {
  if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
    raise(PyExc_ValueError, refusal->message);
  }
  return std::get<T>(std::move(checked));
}

// A new reference from an interpreter call whose failure is an ordinary error of the entry.
Ref check(PyObject* new_reference);

// An interpreter call that builds a result object failed. Its error travels up to the entry
// guard, which prints it and raises the fault "Python API call failed" in its place: printing
// gives the interpreter lock up, and by then the unwinding has released all that the conversion
// had built (exhausted memory is the usual cause, and other threads need it back).
class ResultFailure {
 public:
  ResultFailure(PythonError error, std::source_location where) noexcept
      : error_(std::move(error)), where_(where) {}

  // Restores the error, prints it, and raises the fault in its place.
  void raise_fault() &&;

 private:
  PythonError error_;
  std::source_location where_;
};

// Throws the pending error of a call that builds a result object, made at `where`, as a
// ResultFailure.
[[noreturn]] void fail_result(std::source_location where);
// A new reference from an interpreter call that builds a result object, treated as fail_result
// says when the call failed. Inline, so that a result built of many items pays one test for each.
inline Ref result(PyObject* new_reference,
                  std::source_location where = std::source_location::current()) {
  if (new_reference == nullptr) [[unlikely]] {
    fail_result(where);
  }
  return Ref::owned(new_reference);
}
// The status of an interpreter call that fills a result object, treated as `result` does.
inline void result_status(int status,
                          std::source_location where = std::source_location::current()) {
  if (status < 0) [[unlikely]] {
    fail_result(where);
  }
}

// The qualified type name of an exception, ": " and its text.
std::string describe_exception(PyObject* exception);

// The qualified name of the object's type, or a fixed stand-in when the interpreter cannot tell.
std::string type_name(PyObject* object);
// "'{type}' object cannot be cast as '{target}'".
std::string cast_error_text(PyObject* object, std::string_view target);
// The UTF-8 text of a str; characters UTF-8 cannot hold are escaped.
std::string utf8(PyObject* str);

// A RuntimeError with `message` whose __cause__ is `cause`.
PythonError runtime_error_caused_by(std::string_view message, PythonError cause);

// Turns the exception being handled into the interpreter's current exception: a PythonError as
// it is, a fault as FaultException, exhausted memory as MemoryError. A fault while doing so ends
// the process; the forced unwinding of a thread that the interpreter ends at exit goes on (its
// handler is left to the sanitizers as guarded's is).
[[gnu::no_sanitize("null", "address")]] void set_error_from_current_exception();

// The entry guard: runs `body` and gives its result, or sets the error and gives `failure`. A
// Python exception, the usual way out, is handed over where it is caught: sorting it out in
// set_error_from_current_exception would throw it once more.
//
// Two things reach past it. The forced unwinding of a daemon thread that the interpreter ends at
// exit (binding/exit.hpp) must go on to the thread's end, so it is let through, and nothing on
// the way is noexcept. And the C++ runtime's per-thread exception state is claimed before the
// body runs: it is made on the thread's first throw, and if that throw reports exhausted memory,
// there would be no memory left to make it in.
//
// The sanitizers do not know forced unwinding. Its handler's reference is bound to no object, as
// it carries no C++ object, which the null check would report; and AddressSanitizer, which
// clears the stack's poison before each throw it sees, does not see it pop the frames below, so
// the clearing before the rethrow here would meet their poison and report it.
template <class R, class Body>
[[gnu::no_sanitize("null", "address")]] R guarded(R failure, Body&& body) {
  // The call is pure: only a store that must happen keeps it.
  [[maybe_unused]] const volatile int in_flight = std::uncaught_exceptions();
  try {
    return body();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (PythonError& error) {
    std::move(error).restore();
  } catch (...) {
    set_error_from_current_exception();
  }
  return failure;
}

}  // namespace tessal_mosk::binding
