/*
 * Connects the crossover choice made in Python to the core's crossover operators. An argument
 * first becomes a `Crossover` variant, holding either a settings object with its parameter or a
 * bare kind, and `make_crossover_operator` then builds the operator from that variant. Wrong
 * argument types therefore surface at extraction, while a kind that lacks its parameter is refused
 * in the second step, as a value and not as a Python error.
 */
#include "python/src/crossover.hpp"

#include "genetic/src/crossover.hpp"
#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<CrossoverKind>) {
  return binding::define_class<CrossoverKind>({
      .name = "CrossoverKinds",
      .doc = "Crossover kinds enumeration.",
      .members = {"IPX", "Point", "Blend", "SimulatedBinary"},
      .constructible = true,
  });
}

// By the documented formula, alpha 0.5 gives gamma from -0.5 up to but not including 1.5, so
// parents 2 and 4 yield children above 1 and up to 5. Alpha 0 makes gamma equal to u and keeps
// children between the parents.
binding::PythonClass& python_class(binding::Type<CrossoverBlend>) {
  return binding::define_class<CrossoverBlend>({
      .name = "CrossoverBlend",
      .doc = "Blending crossover for float-like valued gene sequences\n\n"
             "Blends both parents' values to achieve offspring. Note that alpha pulls \"further\"\n"
             "than the domain between the two parents for a 1.0 value.\n\n"
             "Each value is determined by:\n"
             "`gamma * A + (1 - gamma) * B` where `gamma = (1.0 + 2.0 * alpha) * u - alpha`, u "
             "uniform in [0, 1)\n\n"
             "This means that the interval is extended past regular averaging for any "
             "`alpha > 0.0`.",
      .fields = {binding::field<binding::Float, &CrossoverBlend::alpha>(
          "alpha",
          "Each child value is `gamma * A + (1 - gamma) * B` of the parents' values A and B, "
          "where `gamma = (1.0 + 2.0 * alpha) * u - alpha` for u uniform in [0, 1).\n"
          "This means that the interval is extended past regular averaging for any "
          "`alpha > 0.0`.")},
      .required = 1,
  });
}

binding::PythonClass& python_class(binding::Type<CrossoverSimulatedBinary>) {
  return binding::define_class<CrossoverSimulatedBinary>({
      .name = "CrossoverSimulatedBinary",
      .doc = "Simulated binary crossover for float-like valued gene sequences\n\n"
             "`eta` is the crowding degree of the crossover. The higher the eta, the more\n"
             "the offspring resembles its parents.",
      .fields = {binding::field<binding::Float, &CrossoverSimulatedBinary::eta>(
          "eta",
          "Crowding degree of the crossover.\n"
          "The higher the eta, the more the offspring resembles its parents.")},
      .required = 1,
  });
}

Crossover extract_crossover(PyObject* object) {
  return binding::extract_enum(
      "Crossover", object,
      {binding::object_variant<Crossover, CrossoverBlend>("Blend"),
       binding::object_variant<Crossover, CrossoverSimulatedBinary>("SimulatedBinary"),
       binding::kind_variant<Crossover, CrossoverKind>("Kind")});
}

binding::Checked<std::unique_ptr<genetic::CrossoverOperator>> make_crossover_operator(
    const Crossover& crossover) {
  using Made = std::unique_ptr<genetic::CrossoverOperator>;
  if (const auto* blend = std::get_if<CrossoverBlend>(&crossover)) {
    // The explicit `Made` converts the derived pointer to the base pointer first, so that the
    // checked result receives exactly its own value type.
    return Made(std::make_unique<genetic::BlendCrossover>(blend->alpha));
  }
  if (const auto* simulated = std::get_if<CrossoverSimulatedBinary>(&crossover)) {
    return Made(std::make_unique<genetic::SimulatedBinaryCrossover>(simulated->eta));
  }
  // Both settings alternatives have returned by now, so the variant holds a kind and `std::get`
  // finds it.
  switch (std::get<CrossoverKind>(crossover)) {
    case CrossoverKind::IPX:
      return Made(std::make_unique<genetic::IpxCrossover>());
    case CrossoverKind::Point:
      return Made(std::make_unique<genetic::PointCrossover>());
    default:  // Blend and SimulatedBinary need the parameter of their settings class
      return binding::Refusal{"unrecognized crossover options"};
  }
}

}  // namespace tessal_mosk
