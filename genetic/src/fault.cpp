/*
 * Both named helpers throw through fail and pass on the location they were given, so a Fault
 * points at their caller.
 */
#include "fault.hpp"

#include <utility>

namespace genetic {

Fault::Fault(std::string text, std::source_location where) noexcept
    : text_(std::move(text)), where_(where) {}

void fail(std::string_view text, std::source_location where) {
  throw Fault(std::string(text), where);
}

void fail_missing(std::source_location where) { fail(kMissingValue, where); }

void fail_index(std::source_location where) { fail(kIndexOutOfRange, where); }

}  // namespace genetic
