// What the resource editor decides without a window: the record it compares and saves, the colour
// it suggests for a new resource, when its data differ from the stored ones, the schedule a new
// resource starts with, and which services use a resource.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"
#include "models/staff/staff_models.h"

#include <QStringList>
#include <optional>

namespace tovalia {

// What the editor holds when it builds its record.
struct ResourceDraftInput {
    bool active = true;
    std::optional<Resource> base;
    qint64 capacity = 1;
    QString color;
    QString descriptionText;
    QString lineIdsText;
    QString nameText;
    std::optional<StaffMember> staff;
    std::optional<qint64> staffId;
    ResourceType type = ResourceType::staff;
    bool staffSupported = false;
};

// The record the editor saves: names and description trimmed, LINE ids normalised, the staff link
// kept only for a linked person (whose name then follows the member's label).
Resource buildResourceDraft(const ResourceDraftInput &input);

// The ten colours of the swatches, in order.
const QStringList &resourceSwatchColors();
// The first palette colour that no resource uses (compared upper-cased); all used: the first.
QString suggestResourceColor(const QList<Resource> &resources);
// Two colour texts are the same swatch (case aside).
bool sameResourceColor(const QString &a, const QString &b);

// The draft differs from the stored resource in what the editor edits (LINE ids compared
// normalised); without a stored resource, anything entered counts.
bool resourceInfoDirty(const Resource &draft, const std::optional<Resource> &saved, std::optional<qint64> staffId);

// A new resource's schedule: Monday to Friday, 10:00–18:00, one set without a period.
ScheduleRuleSet defaultResourceRuleSet();

// The names of the services that use resource `id`, in the store's order.
QStringList servicesUsingResource(const QList<Service> &services, qint64 id);

} // namespace tovalia
