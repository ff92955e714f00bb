#include "models/richmenu/rich_menu_save.h"

#include "core/record_readers.h"

#include <QHash>
#include <algorithm>

namespace tovalia {

namespace {

std::optional<qint64> idOf(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    const std::optional<long long> id = jsonIntegerPart(value);
    if (!id)
        return std::nullopt;
    return qint64(*id);
}

} // namespace

RmSavePlan rmSavePlan(const RichMenuGroup &group, const RichMenuGroup &base)
{
    RmSavePlan plan;
    plan.rename = group.name != base.name;

    QHash<qint64, const RichMenu *> stored;
    for (const RichMenu &page : base.pages)
        if (page.id)
            stored.insert(*page.id, &page);
    QSet<qint64> kept;
    for (qsizetype i = 0; i < group.pages.size(); ++i) {
        const RichMenu &page = group.pages.at(i);
        if (!page.id) {
            plan.create.append(int(i));
            continue;
        }
        kept.insert(*page.id);
        const RichMenu *before = stored.value(*page.id);
        if (!before || !page.sameContent(*before))
            plan.update.append(int(i));
    }
    for (const RichMenu &page : base.pages)
        if (page.id && !kept.contains(*page.id))
            plan.remove.append(*page.id);

    // Positions stand for the pages: a stored page by its id, a new one by its place in the working
    // copy (negative, so that it never meets an id).
    QList<qint64> expected;
    for (const RichMenu &page : base.pages)
        if (page.id && kept.contains(*page.id))
            expected.append(*page.id);
    for (int position : std::as_const(plan.create))
        expected.append(-1 - position);
    QList<qint64> wanted;
    for (qsizetype i = 0; i < group.pages.size(); ++i)
        wanted.append(group.pages.at(i).id.value_or(-1 - i));
    plan.reorder = wanted != expected;
    return plan;
}

std::optional<qint64> rmNewPageIdFrom(const Json &reply, const QSet<qint64> &known)
{
    for (const char *key : {"page", "rich_menu", "item"}) {
        const Json &obj = member(reply, key);
        if (obj.is_object())
            if (const std::optional<qint64> id = idOf(member(obj, "id")))
                return id;
    }
    // The id the reply states is the page's, unless the reply is the group itself.
    if (!member(reply, "pages").is_array())
        if (const std::optional<qint64> id = idOf(member(reply, "id")))
            return id;
    std::optional<RichMenuGroup> group;
    try {
        group = richMenuGroupFrom(reply);
    } catch (const RecordFormatError &) {
        return std::nullopt; // a group that cannot be read names nothing: the list is read again
    }
    std::optional<qint64> largest;
    if (group)
        for (const RichMenu &page : group->pages)
            if (page.id && !known.contains(*page.id) && (!largest || *page.id > *largest))
                largest = page.id;
    return largest;
}

} // namespace tovalia
