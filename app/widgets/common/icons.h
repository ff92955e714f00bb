// The console's one set of painted icons. Every icon is looked up by what it means and drawn by
// one painter: rounded strokes 2 units wide on a 24-unit grid, plus small filled marks, all in one
// colour. New icons are added here and nowhere else.
#pragma once

#include "models/nav_models.h"

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace tovalia {

enum class Icon {
    // Actions and marks
    add,
    remove,
    check,
    checkCircle,
    checkCircleFilled,
    close,
    copy,
    search,
    searchOff,
    refresh,
    reopen,
    undo,
    send,
    swap,
    logout,
    lock,
    eye,
    eyeOff,
    menu,
    moreVert,
    star,
    dragHandle,
    unfold,
    sidePanel,
    tab,
    keyboardReturn,
    pauseCircle,
    // Arrows and chevrons
    arrowForward,
    arrowBack,
    arrowDown,
    arrowOutward,
    chevronLeft,
    chevronRight,
    doubleChevronLeft,
    doubleChevronRight,
    // States
    info,
    help,
    warning,
    error,
    syncProblem,
    verified,
    taskDone,
    hand,
    // Things
    person,
    personAdd,
    people,
    manageAccounts,
    agent,
    chat,
    chatLines,
    speechBubble,
    forum,
    mail,
    mailOpen,
    inbox,
    outbox,
    bell,
    bellOff,
    megaphone,
    calendar,
    calendarCheck,
    calendarMonth,
    eventNote,
    eventBusy,
    eventSeat,
    schedule,
    hourglass,
    barChart,
    dashboard,
    gridView,
    viewList,
    settings,
    cloud,
    cloudOff,
    cloudDone,
    cloudSync,
    backup,
    sparkle,
    bolt,
    lightbulb,
    rocket,
    store,
    addBusiness,
    badge,
    contactCard,
    meetingRoom,
    handyman,
    category,
    route,
    layers,
    update,
    systemUpdate,
    desktop,
    image,
    brokenImage,
    videoCamera,
    microphone,
    paperClip,
    placePin,
    smile,
    priceTag,
    addBox,
    rule,
    assignment,
    menuBook,
    editNote,
    science,
    link,
    block,
    webhook,
    // Canned replies, the inbox list, the AI page and the booking settings
    tag,
    tagFilled,
    filterOff,
    questionBubble,
    documentFile,
    documentText,
    quickReply,
    addComment,
    pencil,
    trash,
    brokenLink,
    noteAdd,
    reply,
    eventAvailable,
    eventOff,
    globe,
    openInNew,
    save,
    play,
    // The calendar toolbar: display options, the week and the column views
    tune,
    viewWeek,
    viewColumn,
    arrowDropDown,
    // The phone tab bar's own drawings, outlined and filled
    phoneToday,
    phoneTodayFilled,
    phoneForum,
    phoneForumFilled,
    phoneEventNote,
    phoneEventNoteFilled,
    phonePerson,
    phonePersonFilled,
    // The LINE connection: its credentials, a link that is cut and the webhook test
    key,
    linkOff,
    networkCheck,
    // The members page: a person who may no longer enter, and people joining
    personOff,
    groupAdd,
};

// Without a colour the icon paints in the theme's onSurfaceVariant of the moment; disabled, in
// onSurface at 0.38.
QIcon lineIcon(Icon icon, std::optional<QColor> color = std::nullopt);
// Paints in the colour `color` gives whenever it is drawn, so that it follows the theme.
QIcon lineIcon(Icon icon, std::function<QColor()> color);
// The icon of a navigation entry. The filled variants of the group and tab icons draw their
// outline over a soft fill.
QIcon navIcon(NavIcon icon, std::optional<QColor> color = std::nullopt);
// The icon of a phone tab: its selected drawing when `selected`.
Icon phoneTabIcon(MobileTab tab, bool selected);

// Paints `icon` into the square centred in `rect`, in `color`.
void paintLineIcon(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color);
// Paints any icon into `rect` in one colour (the icon's alpha is the mask).
void paintIcon(QPainter &painter, const QIcon &icon, const QRectF &rect, const QColor &color);

// The base of the console's painted icons: every pixmap is painted afresh, at the size asked for,
// on a transparent ground, so an icon follows the theme of the moment. Subclasses implement paint()
// and clone().
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
};

} // namespace tovalia
