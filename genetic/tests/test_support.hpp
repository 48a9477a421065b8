// Small builders and fault matchers shared by the core's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "genetic/src/fault.hpp"
#include "genetic/src/lineage.hpp"

namespace genetic::testing {

inline Chromosome chromosome(GeneSequence genes, std::optional<double> fitness = std::nullopt) {
  return Chromosome{std::move(genes), fitness};
}

// Chromosomes with distinct one-gene sequences {0}, {1}, ... and the given fitness values.
inline Population population_of(std::initializer_list<std::optional<double>> fitness,
                                std::uint64_t generation = 0) {
  Population population;
  population.generation = generation;
  Gene gene = 0;
  for (const auto& f : fitness) {
    population.chromosomes.push_back(chromosome({gene++}, f));
  }
  return population;
}

// Runs `call` and returns the text of the fault it raised ("" when it raised none).
template <class F>
std::string fault_text(F&& call) {
  try {
    call();
  } catch (const Fault& fault) {
    return fault.text();
  }
  return "";
}

}  // namespace genetic::testing

#define EXPECT_FAULT(text, ...) \
  EXPECT_EQ(::genetic::testing::fault_text([&] { __VA_ARGS__; }), std::string(text))
