// The Python classes Chromosome, Population and HallOfFame, whose values are the core's own, and
// Lineage, whose value is the core's lineage with lists for queues.
#pragma once

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/lineage_conversion.hpp"

namespace tessal_mosk::binding {

PythonClass& python_class(Type<genetic::Chromosome>);
PythonClass& python_class(Type<genetic::Population>);
PythonClass& python_class(Type<genetic::HallOfFame>);

}  // namespace tessal_mosk::binding

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<Lineage>);  // Lineage

}  // namespace tessal_mosk
