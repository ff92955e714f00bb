/*
 * Hands out one shared system clock, built on first use.
 */
#include "core/clock.h"

namespace tovalia {

Clock *SystemClock::instance()
{
    static SystemClock clock;
    return &clock;
}

} // namespace tovalia
