#include "models/schedule_models.h"

#include "models/booking_models.h"

#include <QHashFunctions>

namespace tovalia {

QString TimeRange::label() const { return hm(start) + QChar(0x2013) + hm(end); }

size_t qHash(const TimeRange &range, size_t seed) { return qHashMulti(seed, range.start, range.end); }

} // namespace tovalia
