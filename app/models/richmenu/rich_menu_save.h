// What a save of the rich-menu editor sends, decided without a network: the difference between the
// working copy of a stored group and the stored version it came from. The cloud service has no call
// that replaces a whole group, so a save is a sequence of small requests in a fixed order: the
// group's name, the pages to create, the pages to update, the pages to delete, then the page order.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QList>
#include <QSet>
#include <optional>

namespace tovalia {

struct RmSavePlan {
    bool rename = false;            // the name differs from the stored one
    QList<int> create;              // positions of the pages without an id, in page order
    QList<int> update;              // positions of stored pages whose content changed, in page order
    QList<qint64> remove;           // ids of stored pages no longer in the working copy, in stored order
    // The order differs from what the service holds after the creations (appended at the end) and
    // the deletions.
    bool reorder = false;

    bool sendsNothing() const { return !rename && create.isEmpty() && update.isEmpty() && remove.isEmpty() && !reorder; }
};

// The requests a save of `group` over its stored version `base` sends (images aside).
RmSavePlan rmSavePlan(const RichMenuGroup &group, const RichMenuGroup &base);

// The id of the page a creation reply names: the "id" of its "page", "rich_menu" or "item" object
// (in this order); else the reply's own "id" when the reply is not itself the group (it has no
// "pages"); else the largest page id of the group in the reply that is not among `known`; else
// none, also when that group cannot be read (the caller then reads the group list again). Ids
// outside the integer range of JSON count as none.
std::optional<qint64> rmNewPageIdFrom(const Json &reply, const QSet<qint64> &known);

} // namespace tovalia
