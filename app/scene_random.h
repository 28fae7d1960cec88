// The seeded generator the star field is placed with: linear congruential,
// state = state x 214013 + 2531011 (mod 2^32), each draw bits 16 to 30 of the
// new state (0 to 32767). The exact sequence matters: a seed gives the same
// sky on every system.
#pragma once

#include <cstdint>

class SceneRandom {
 public:
  explicit SceneRandom(uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state_;
};
