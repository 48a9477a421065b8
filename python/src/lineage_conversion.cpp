#include "python/src/lineage_conversion.hpp"

#include <deque>
#include <iterator>
#include <utility>

namespace tessal_mosk {

namespace {

// The queue's elements front to back; the queue's storage goes with it.
template <class T>
std::vector<T> take_in_order(std::deque<T> queue) {
  std::vector<T> list;
  list.reserve(queue.size());
  std::move(queue.begin(), queue.end(), std::back_inserter(list));
  return list;
}

}  // namespace

Lineage convert_lineage(genetic::Lineage lineage) {
  return Lineage{
      .generations = take_in_order(std::move(lineage.generations)),
      .records = take_in_order(std::move(lineage.records)),
      .hall_of_fame = std::move(lineage.hall_of_fame),
      .n_generations = lineage.n_generations,
      .n_records = lineage.n_records,
  };
}

}  // namespace tessal_mosk
