// The one way the module includes the interpreter's headers: always against the 3.11 stable ABI,
// so that a call outside it fails to compile instead of tying the wheel to one interpreter.
#pragma once

#if !defined(Py_LIMITED_API) || Py_LIMITED_API != 0x030B0000
#error "the module is built against the 3.11 stable ABI: define Py_LIMITED_API=0x030B0000"
#endif

#define PY_SSIZE_T_CLEAN
#include <Python.h>
