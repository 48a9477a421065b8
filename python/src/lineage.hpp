// The Python classes Chromosome, Population and HallOfFame, whose values are the core's own.
#pragma once

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"

namespace tessal_mosk::binding {

PythonClass& python_class(Type<genetic::Chromosome>);
PythonClass& python_class(Type<genetic::Population>);
PythonClass& python_class(Type<genetic::HallOfFame>);

}  // namespace tessal_mosk::binding
