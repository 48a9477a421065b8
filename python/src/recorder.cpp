/*
 * Describes the recorder classes to Python and turns the `recorder` argument into a Recorder.
 * Conversion accepts more than a run does: search later raises ValueError for a
 * RecorderHdrHistogram and for the HdrHistogram kind, which leaves the FitnessStatistics kind as
 * the one that runs.
 */
#include "python/src/recorder.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

namespace binding {

// Stands in binding because argument-dependent lookup on Type<genetic::FitnessStatistics> searches
// binding and genetic, but not tessal_mosk, where the overloads for this project's own types are
// found.
PythonClass& python_class(Type<genetic::FitnessStatistics>) {
  using S = genetic::FitnessStatistics;
  return define_class<S>({
      .name = "FitnessStatistics",
      .doc = "Fitness statistics record.",
      .fields = {field<U64, &S::size>("size", ""), field<Float, &S::min>("min", ""),
                 field<Float, &S::max>("max", ""), field<Float, &S::sum>("sum", ""),
                 field<Float, &S::mean>("mean", ""), field<Float, &S::variance>("variance", "")},
      .required = 6,
  });
}

}  // namespace binding

binding::PythonClass& python_class(binding::Type<RecorderKind>) {
  return binding::define_class<RecorderKind>({
      .name = "RecorderKinds",
      .doc = "Recorder kinds, i.e. the statistics tracker implementation.",
      .members = {"FitnessStatistics", "HdrHistogram"},
      .constructible = true,
  });
}

binding::PythonClass& python_class(binding::Type<RecorderHdrHistogram>) {
  return binding::define_class<RecorderHdrHistogram>({
      .name = "RecorderHdrHistogram",
      .doc = "",
      .fields = {binding::hidden_field<binding::Byte, &RecorderHdrHistogram::sigfig>("sigfig")},
      .required = 1,
  });
}

Recorder extract_recorder(PyObject* object) {
  return binding::extract_enum(
      "Recorder", object,
      {binding::object_variant<Recorder, RecorderHdrHistogram>("HdrHistogram"),
       binding::kind_variant<Recorder, RecorderKind>("Kind")});
}

}  // namespace tessal_mosk
