// The start page's quota gauges: today's AI allowance (Cloudflare's own models, shared or not, or
// an outside provider's tokens) and the month's LINE messages.
#pragma once

#include "core/workspace_models.h"
#include "models/shared_quota.h"
#include "models/status_tone.h"

#include <QString>
#include <optional>

namespace tovalia {

// A gauge's colour: muted, error, warning or its group's own.
enum class GaugeColour { muted, error, warning, group };

struct GaugeFigures {
    QString title;
    QString value;      // in the ring's centre
    QString unit;       // below the value; empty for none
    QString subtitle;
    QString tooltip;
    double fill = 0;    // 0..100
    GaugeColour colour = GaugeColour::group;
    QString pill;       // empty for none
    StatusTone pillTone = StatusTone::neutral;
    bool pillShared = false; // the pill carries the share icon
    bool clickable = false;
};

// The AI gauge for `quota`; `shared` when the allowance is shared with sibling workspaces.
// `modelName` is the model's display name (empty when the quota names no model).
GaugeFigures dashboardAiGauge(const AiQuota &quota, const std::optional<SharedQuota> &shared,
                              const QString &modelName);
// The LINE gauge; none when the status sent "line_quota" without a record.
GaugeFigures dashboardLineGauge(const std::optional<LineQuota> &quota);
// 22 points for a value of up to four characters, 18 for a longer one.
int dashboardGaugeValuePointSize(const QString &value);

} // namespace tovalia
