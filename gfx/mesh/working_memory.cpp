#include "gfx/mesh/working_memory.h"

#include <array>
#include <bit>
#include <cstdlib>

namespace {

constexpr std::size_t kSmallest = std::size_t{1} << 16;  // below this the C library's own reuse suffices
constexpr std::size_t kKeptAtMost = std::size_t{128} << 20;
constexpr int kClasses = 48;

// The power of two a block of `bytes` is rounded to, as a class number;
// kClasses when it is too large to keep.
int ClassOf(std::size_t bytes) {
  const int shift = std::bit_width(bytes - 1);
  return shift < kClasses ? shift : kClasses;
}

class KeptBlocks {
 public:
  ~KeptBlocks() {
    for (std::vector<void*>& blocks : free_)
      for (void* block : blocks) std::free(block);
  }
  void* Take(int sizeClass) {
    std::vector<void*>& blocks = free_[sizeClass];
    if (blocks.empty()) return nullptr;
    void* block = blocks.back();
    blocks.pop_back();
    kept_ -= std::size_t{1} << sizeClass;
    return block;
  }
  // False when the block is not kept: the caller frees it.
  bool Keep(void* block, int sizeClass) noexcept {
    const std::size_t size = std::size_t{1} << sizeClass;
    if (kept_ + size > kKeptAtMost) return false;
    std::vector<void*>& blocks = free_[sizeClass];
    try {
      blocks.push_back(block);
    } catch (...) {
      return false;
    }
    kept_ += size;
    return true;
  }
  std::size_t Kept() const { return kept_; }

 private:
  std::array<std::vector<void*>, kClasses> free_;
  std::size_t kept_ = 0;
};

KeptBlocks& ThisThreadsBlocks() {
  thread_local KeptBlocks blocks;
  return blocks;
}

}  // namespace

void* TakeWorkingMemory(std::size_t bytes) {
  if (bytes < kSmallest) return ::operator new(bytes == 0 ? 1 : bytes);
  const int sizeClass = ClassOf(bytes);
  if (sizeClass >= kClasses) throw std::bad_alloc();
  if (void* block = ThisThreadsBlocks().Take(sizeClass)) return block;
  void* block = std::malloc(std::size_t{1} << sizeClass);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void GiveBackWorkingMemory(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kSmallest) {
    ::operator delete(block);
    return;
  }
  if (!ThisThreadsBlocks().Keep(block, ClassOf(bytes))) std::free(block);
}

std::size_t KeptWorkingMemory() noexcept { return ThisThreadsBlocks().Kept(); }
