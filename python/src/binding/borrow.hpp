// The borrow flag of an instance: any number of readers, or one writer and nothing else. It is
// changed atomically so that a conflicting access is always seen, also from another thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "python/src/binding/error.hpp"

namespace tessal_mosk::binding {

class BorrowFlag {
 public:
  bool try_share() noexcept {
    std::intptr_t state = state_.load(std::memory_order_relaxed);
    do {
      if (state < 0) {
        return false;
      }
    } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                           std::memory_order_relaxed));
    return true;
  }
  void unshare() noexcept { state_.fetch_sub(1, std::memory_order_release); }

  bool try_exclusive() noexcept {
    std::intptr_t free = 0;
    return state_.compare_exchange_strong(free, kExclusive, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }
  void unexclusive() noexcept { state_.store(0, std::memory_order_release); }

 private:
  static constexpr std::intptr_t kExclusive = -1;
  // The number of readers, or kExclusive while written.
  std::atomic<std::intptr_t> state_{0};
};

// The name under which a refused shared borrow is reported where it is a fault.
inline constexpr char kBorrowErrorName[] = "BorrowError";

// A shared borrow held for the scope.
class SharedBorrow {
 public:
  // RuntimeError "Already mutably borrowed" while the value is written.
  explicit SharedBorrow(BorrowFlag& flag) : flag_(&flag) {
    if (!flag.try_share()) {
      raise(PyExc_RuntimeError, "Already mutably borrowed");
    }
  }
  // An empty guard, which holds nothing.
  SharedBorrow() noexcept : flag_(nullptr) {}
  // An empty guard when the value is written; `held()` tells.
  static SharedBorrow attempt(BorrowFlag& flag) noexcept {
    return SharedBorrow(flag.try_share() ? &flag : nullptr);
  }
  SharedBorrow(SharedBorrow&& other) noexcept : flag_(other.flag_) { other.flag_ = nullptr; }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;
  SharedBorrow& operator=(SharedBorrow&&) = delete;
  ~SharedBorrow() {
    if (flag_ != nullptr) {
      flag_->unshare();
    }
  }

  bool held() const noexcept { return flag_ != nullptr; }

 private:
  explicit SharedBorrow(BorrowFlag* flag) noexcept : flag_(flag) {}

  BorrowFlag* flag_;
};

// The exclusive borrow held for the scope.
class ExclusiveBorrow {
 public:
  // RuntimeError "Already borrowed" while any borrow is active.
  explicit ExclusiveBorrow(BorrowFlag& flag) : flag_(flag) {
    if (!flag.try_exclusive()) {
      raise(PyExc_RuntimeError, "Already borrowed");
    }
  }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
  ~ExclusiveBorrow() { flag_.unexclusive(); }

 private:
  BorrowFlag& flag_;
};

}  // namespace tessal_mosk::binding
