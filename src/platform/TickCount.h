#pragma once

#include <cstdint>

namespace tickcount {

// Milliseconds of the monotonic clock, modulo 2^32 (wraps after about 49.7 days).
uint32_t now();

} // namespace tickcount
