// The inbox's own line icons (message types, delivery, the thread header), painted on the kit's
// 24-unit grid in one colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <optional>

class QPainter;
class QRectF;

namespace tovalia {

enum class InboxIcon {
    image,
    videoCamera,
    microphone,
    paperClip,
    placePin,
    smile,
    speechBubble,
    undo,
    bolt,
    outbox,
    megaphone,
    agent,
    backArrow,
    sidePanel,
    cloudOff,
    downArrow,
    taskDone,
    hand,
    reopen,
    send,
};

// An icon in `color`, or in the theme's onSurfaceVariant of the moment.
QIcon inboxIcon(InboxIcon icon, std::optional<QColor> color = std::nullopt);
// Paints `icon` into `rect` in `color`.
void paintInboxIcon(QPainter &painter, InboxIcon icon, const QRectF &rect, const QColor &color);

} // namespace tovalia
