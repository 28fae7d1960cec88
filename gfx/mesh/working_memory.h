// Working memory for the optimiser, kept per thread between calls. Its arrays
// run to megabytes on a large mesh; handed back to the system after every call
// (which is what the C library does with blocks this large), each page has to
// be faulted in again by the next call, and on a virtual machine a fault can
// cost more than the work done on the page. Blocks of 64 KiB and more are
// therefore kept, by power-of-two size, up to a bound per thread, and handed
// out again to the next call of the same thread.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// `bytes` of uninitialised memory; throws std::bad_alloc.
void* TakeWorkingMemory(std::size_t bytes);
// Returns a block from TakeWorkingMemory, with the size it was taken with.
void GiveBackWorkingMemory(void* block, std::size_t bytes) noexcept;
// What this thread keeps for reuse, in bytes.
std::size_t KeptWorkingMemory() noexcept;

template <typename T>
struct WorkingAllocator {
  using value_type = T;
  WorkingAllocator() = default;
  template <typename U>
  WorkingAllocator(const WorkingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(TakeWorkingMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { GiveBackWorkingMemory(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const WorkingAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using WorkingVector = std::vector<T, WorkingAllocator<T>>;

// A fixed-size array of plain values left uninitialised: every element is
// written before it is read, and untouched memory costs nothing.
template <typename T>
class WorkingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  WorkingArray() = default;
  explicit WorkingArray(std::size_t count) : data_(WorkingAllocator<T>().allocate(count)), count_(count) {}
  WorkingArray(WorkingArray&& other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  WorkingArray& operator=(WorkingArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = other.data_;
      count_ = other.count_;
      other.data_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }
  ~WorkingArray() { Release(); }

  T* get() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  void Release() {
    if (data_) WorkingAllocator<T>().deallocate(data_, count_);
    data_ = nullptr;
  }
  T* data_ = nullptr;
  std::size_t count_ = 0;
};
