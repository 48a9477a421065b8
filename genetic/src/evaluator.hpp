// Fitness of gene sequences.
#pragma once

#include "lineage.hpp"

namespace genetic {}  // namespace genetic
