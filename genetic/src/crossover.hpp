// Crossover of gene sequences and of populations.
#pragma once

#include "lineage.hpp"

namespace genetic {}  // namespace genetic
