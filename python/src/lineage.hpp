// The Python classes Chromosome, Population and HallOfFame, whose values are the core's own.
#pragma once

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"

namespace tessal_mosk::binding {

template <>
ClassOf<genetic::Chromosome>& python_class<genetic::Chromosome>();
template <>
ClassOf<genetic::Population>& python_class<genetic::Population>();
template <>
ClassOf<genetic::HallOfFame>& python_class<genetic::HallOfFame>();

}  // namespace tessal_mosk::binding
