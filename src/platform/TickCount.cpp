/*
 * Reads the steady clock in whole milliseconds and keeps only the low 32 bits, so the count wraps.
 */
#include "platform/TickCount.h"

#include <chrono>

namespace tickcount {

uint32_t now()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return uint32_t(uint64_t(ms.count()));
}

} // namespace tickcount
