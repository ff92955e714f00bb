/*
 * Builds the record the resource editor compares and saves, and decides whether it differs from
 * the stored one. Both steps pass LINE ids through the same normalisation, so a difference in how
 * they were typed is no change. The rest supplies starting values for a new resource and finds the
 * services that use one.
 */
#include "models/catalogue/resource_draft.h"

#include "models/line_user_ids.h"

namespace tovalia {

using namespace Qt::StringLiterals;

Resource buildResourceDraft(const ResourceDraftInput &in)
{
    const bool linked = in.staffSupported && in.type == ResourceType::staff && in.staffId.has_value();
    // A linked member's label replaces the typed name; while the member itself is absent the typed
    // name is used, even though the link holds.
    const QString name = (linked && in.staff ? in.staff->label() : in.nameText).trimmed();

    // Starting from the stored record keeps what the input does not carry, such as the id.
    Resource r = in.base.value_or(Resource{});
    if (!in.base) {
        r = Resource{};
        r.type = ResourceType::staff;
        r.capacity = 1;
        r.active = true;
    }
    r.name = name;
    r.type = in.type;
    r.description = in.descriptionText.trimmed();
    r.capacity = in.capacity;
    r.color = in.color;
    r.active = in.active;
    r.lineUserIds = LineUserIds::normalize(in.lineIdsText);
    r.staffFields = in.staffSupported;
    // Without a link all three staff fields go, so a person turned into a room does not keep the
    // old name.
    if (!linked) {
        r.staffMemberId.reset();
        r.staffName.clear();
        r.staffLineName.clear();
    } else {
        r.staffMemberId = in.staffId;
        // With the member absent, the staff name of the stored record stays.
        if (in.staff)
            r.staffName = in.staff->name;
    }
    return r;
}

const QStringList &resourceSwatchColors()
{
    static const QStringList palette{u"#06A94D"_s, u"#2F6FDE"_s, u"#E8590C"_s, u"#C2255C"_s, u"#7048E8"_s,
                                     u"#0B7285"_s, u"#F2A900"_s, u"#5C940D"_s, u"#868E96"_s, u"#A61E4D"_s};
    return palette;
}

QString suggestResourceColor(const QList<Resource> &resources)
{
    QSet<QString> used;
    for (const Resource &r : resources)
        used.insert(r.color.toUpper());
    // The palette is written in upper case, so the used colours are raised to match: a stored
    // "#06a94d" takes the first swatch and "#2F6FDE" is suggested.
    for (const QString &color : resourceSwatchColors())
        if (!used.contains(color))
            return color;
    return resourceSwatchColors().first();
}

bool sameResourceColor(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool resourceInfoDirty(const Resource &draft, const std::optional<Resource> &saved, std::optional<qint64> staffId)
{
    // Type, capacity, colour and active state do not count for a new resource, as they have values
    // before anything is entered.
    if (!saved)
        return !draft.name.isEmpty() || !draft.description.isEmpty() || !draft.lineUserIds.isEmpty()
            || staffId.has_value();
    // Only the stored LINE ids are normalised here; the draft's must already be, as
    // buildResourceDraft leaves them.
    return draft.name != saved->name || draft.type != saved->type || draft.description != saved->description
        || draft.capacity != saved->capacity || draft.color != saved->color || draft.active != saved->active
        || draft.staffMemberId != saved->staffMemberId
        || draft.lineUserIds != LineUserIds::normalize(saved->lineUserIds);
}

ScheduleRuleSet defaultResourceRuleSet()
{
    ScheduleRuleSet set;
    // Minutes from midnight: 600 is 10 × 60, 1080 is 18 × 60.
    for (int dow = 1; dow <= 5; ++dow)
        set.days[dow] = {TimeRange{600, 1080}};
    return set;
}

QStringList servicesUsingResource(const QList<Service> &services, qint64 id)
{
    QStringList names;
    // Resource ids left on a service whose mode is none do not count as use.
    for (const Service &s : services)
        if (s.resourceMode != ResourceMode::none && s.resourceIds.contains(id))
            names << s.name;
    return names;
}

} // namespace tovalia
