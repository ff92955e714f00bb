/*
 * Shows a shop's resources as cards grouped by type and turns what the user does on a card into
 * requests to the booking store. fillList() reads the store's resources and builds a header and a
 * grid for each group; forgetList() drops the pointers to them. A card only emits signals, and the
 * tab answers each with a detached coroutine for editing, switching, moving or deleting. These
 * coroutines hold a QPointer to the tab and test it after a wait before touching the tab again.
 * The base class supplies the busy ids and the begin and end steps around a request.
 */
#include "widgets/catalogue/booking_resources_tab.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/resource_cards.h"
#include "models/catalogue/resource_draft.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/booking/resource_avatar.h"
#include "widgets/catalogue/resource_editor_page.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kGroupGap = 24;
constexpr int kAvatarSize = 44;

// The small grey "#id" chip.
class IdChip final : public QLabel {
public:
    // A resource without an id is passed in as 0 by the card, so its chip reads "#0".
    IdChip(qint64 id, QWidget *parent = nullptr) : QLabel(u"#"_s + QString::number(id), parent)
    {
        setTextFormat(Qt::PlainText);
        // The UI font's figures are tabular already.
        setFont(appFont(TextRole::labelSmall));
        // The margins are part of the label's size hint, and the fixed policy below holds the chip
        // to that hint. They are therefore what keeps the rounded box wider than the digits.
        setContentsMargins(6, 1, 6, 1);
        setAlignment(Qt::AlignCenter);
        setToolTip(QCoreApplication::translate("BookingResourcesTab", "資源編號（邀請員工時使用）"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // Replaces QLabel's own painting altogether, so the text has to be drawn here too. Colours are
    // read from the current theme at each paint, so after a theme change a repaint is enough.
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.surfaceContainerHighest);
        // Half a pixel is taken off each side so that the smoothed edge stays inside the widget: a
        // chip of 30 by 18 gets a box from 0.5 to 29.5 across and from 0.5 to 17.5 down.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, 6, 6);
        p.setPen(t.scheme.onSurfaceVariant);
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

// The result's layout is a QVBoxLayout, and callers rely on that when they static_cast layout().
// Changing the layout type here would break those casts without a compile error.
QWidget *stack(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// A free coroutine with its own QPointer: it uses nothing of the tab, so it may go on after the
// tab is gone, and it does nothing if the store is already gone when it starts.
QCoro::Task<void> loadStaffOf(QPointer<BookingStore> data)
{
    if (data)
        co_await data->loadStaff();
}

} // namespace

// ---- ResourceCard -----------------------------------------------------------------------------------

ResourceCard::ResourceCard(const Resource &resource, const BookingStore *store, bool busy, bool first, bool last,
                           QWidget *parent)
    : CatalogueCard(busy, first, last, tr("編輯（含可預約時段）"), parent), m_resource(resource)
{
    // The 0 stands in for a missing id in the object name, the chip and the service lookup below.
    const qint64 id = resource.id.value_or(0);
    setObjectName(u"resourceCard-"_s + QString::number(id));
    setAccessibleName(resource.name);

    // A card can be built without a store: it then counts as having no staff support, no linked
    // member and no services.
    const bool staffSupported = store && store->v10();
    const std::optional<StaffMember> member = store ? store->staffById(resource.staffMemberId) : std::nullopt;

    // Created without a parent and filled first; setChild() at the end of the constructor hands it
    // to the card.
    QWidget *content = stack(nullptr, 10);
    auto *layout = static_cast<QVBoxLayout *>(content->layout());

    // Avatar, name with the id chip, capacity; the menu at the right.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    top->addWidget(new ResourceAvatar(resource.name, resourceColor(resource), kAvatarSize, std::nullopt, content), 0,
                   Qt::AlignTop);
    QWidget *names = stack(content, 2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    auto *name = new KitText(resource.name, textStyle(TextRole::titleSmall).withWeight(600), names);
    name->setMaxLines(1);
    name->setToolTip(plainToolTip(resource.name));
    // The stretch gives the name all the width the chip leaves. A long name is held to one line,
    // and its tooltip carries the full text.
    nameRow->addWidget(name, 1);
    nameRow->addWidget(new IdChip(id, names), 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout *>(names->layout())->addLayout(nameRow);
    m_capacity = mutedKitText(resourceCapacityText(resource), TextRole::bodySmall, names);
    names->layout()->addWidget(m_capacity);
    top->addWidget(names, 1, Qt::AlignVCenter);
    top->addWidget(addMoreButton(content), 0, Qt::AlignTop);
    layout->addLayout(top);

    if (const std::optional<QString> staff = resourceStaffPillText(resource, staffSupported, member)) {
        m_staffPill = new StatusPill(*staff, StatusTone::brand, content);
        m_staffPill->setIcon(lineIcon(Icon::badge));
        m_staffPill->setTip(tr("已連結員工名單：名稱跟著員工姓名，預約通知用員工的開關"));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_staffPill, 0);
        // The stretch takes the rest of the row, so the pill keeps its own width and does not fill
        // the card.
        row->addStretch(1);
        layout->addLayout(row);
    }

    if (!resource.description.isEmpty()) {
        auto *description = mutedKitText(resource.description, TextRole::bodySmall, content);
        description->setWordWrap(true);
        description->setMaxLines(2);
        description->setToolTip(plainToolTip(resource.description));
        layout->addWidget(description);
    }

    const QStringList users = store ? servicesUsingResource(store->services(), id) : QStringList{};
    if (users.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(content);
        icon->setPixmap(lineIcon(Icon::info).pixmap(16, 16, QIcon::Normal));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        // The placeholder goes into the same list as real service names, so serviceTexts() has one
        // entry for an unused resource and, for example, two for a resource used by two services.
        m_services << tr("尚未用於任何服務");
        auto *none = mutedKitText(m_services.constFirst(), TextRole::bodySmall, content);
        row->addWidget(none, 1, Qt::AlignVCenter);
        layout->addLayout(row);
    } else {
        auto *pills = new QWidget(content);
        auto *flow = new FlowLayout(pills, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &service : users) {
            m_services << service;
            auto *pill = new StatusPill(service, StatusTone::neutral, pills);
            pill->setTip(service);
            flow->addWidget(pill);
        }
        layout->addWidget(pills);
    }
    // Takes up spare height above the footer, so a card made taller than its content still has its
    // switch line at the bottom.
    layout->addStretch(1);

    // The notification line, and the state with its switch (a ring while a request runs).
    auto *footer = new CatalogueCardFooter(content);
    auto *foot = new QHBoxLayout(footer);
    foot->setContentsMargins(0, 10, 0, 0);
    foot->setSpacing(8);
    // The icon, the text and noticeOn() all come from this one result and so cannot contradict
    // each other.
    const ResourceNotice notice = resourceNotice(resource, staffSupported, member);
    m_noticeOn = notice.on;
    auto *bell = new QLabel(footer);
    bell->setPixmap(lineIcon(notice.on ? Icon::bell : Icon::bellOff).pixmap(16, 16));
    foot->addWidget(bell, 0, Qt::AlignVCenter);
    m_notice = mutedKitText(notice.text, TextRole::bodySmall, footer);
    m_notice->setMaxLines(1);
    m_notice->setToolTip(plainToolTip(notice.text));
    foot->addWidget(m_notice, 1, Qt::AlignVCenter);
    addStateEnd(foot, footer, resource.name, resource.active, tr("可預約"),
                [](const AppTheme &t) { return t.scheme.primary; }, tr("可接受預約（點擊停用）"));
    layout->addWidget(footer);
    setChild(content);

    fadeUnless(resource.active);
}

// ---- BookingResourcesTab ----------------------------------------------------------------------------

BookingResourcesTab::BookingResourcesTab(BookingStore *data, QWidget *parent)
    : BookingCatalogueTab(data, tr("人員與資源"), tr("提供服務的人員、包廂、座位與設備：各自的可預約時段與同時可接組數。"),
                          filledButton(tr("新增資源")), parent)
{
    addButton()->setIcon(lineIcon(Icon::add));
    connect(addButton(), &QPushButton::clicked, this, &BookingResourcesTab::openAddMenu);
    start();
    // Staff labels and the staff switches of the notifications come from the staff list.
    if (data && data->v10())
        startDetached(loadStaffOf(data), "resource tab staff");
}

BookingResourcesTab::~BookingResourcesTab() = default;

// Compares an optional id with a plain number, so a card whose resource has no id is not found,
// not even by asking for 0. Returns null when no card matches, which includes the time when the
// list is empty or forgotten.
ResourceCard *BookingResourcesTab::cardFor(qint64 id) const
{
    for (ResourceCard *card : m_cards)
        if (card->resource().id == id)
            return card;
    return nullptr;
}

// Deletes no widgets, only the tab's pointers to them. Once the list's widgets go, these pointers
// would dangle, and cardFor() would read freed cards.
void BookingResourcesTab::forgetList()
{
    m_groupHeaders.clear();
    m_grids.clear();
    m_cards.clear();
    m_emptyStaff = m_emptyRoom = nullptr;
}

// Returns true if there was at least one group. With no groups the layout gets the empty card
// instead, the loop does not run and the result is false.
bool BookingResourcesTab::fillList(QWidget *inner, QVBoxLayout *layout)
{
    const QList<ResourceGroup> groups = resourceGroups(m_data->resources());
    if (groups.isEmpty())
        layout->addWidget(buildEmpty());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const ResourceGroup &group = groups.at(g);
        // Space goes between groups only: three groups get two gaps of 24 and none above the
        // first.
        if (g > 0)
            layout->addSpacing(kGroupGap);
        auto *header = new SectionHeader(labelOf(group.type), resourceTypeIcon(group.type), inner);
        header->setGroupKey(u"bookings"_s);
        header->setSubtitle(resourceGroupSubtitle(group.resources));
        auto *add = textButton(tr("新增") + labelOf(group.type));
        add->setIcon(lineIcon(Icon::add));
        add->setIconSize(QSize(16, 16));
        // Copied because `group` refers into a list local to this method, which is gone by the
        // time the button is clicked.
        const ResourceType type = group.type;
        connect(add, &QPushButton::clicked, this, [this, type] { addResource(type); });
        header->setTrailing(add);
        layout->addWidget(header);
        layout->addSpacing(12);
        m_groupHeaders.append(header);

        CardGrid *grid = newCardGrid(inner);
        QList<QWidget *> cards;
        // The order as shown, kept for the move handler: each card's index is only meaningful
        // together with this list.
        const QList<Resource> members = group.resources;
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Resource resource = members.at(i);
            // The id is read without a check here, so listed resources must have one. The last two
            // flags mark the ends of the group: of three members, index 0 is first and index 2 is
            // last, and a single member is both.
            auto *card = new ResourceCard(resource, m_data, m_busy.contains(*resource.id), i == 0, i == members.size() - 1);
            // The handlers capture the resource by value, so they act on the record as it was when
            // the card was built and do not need the card or the list to survive.
            connect(card, &ResourceCard::editRequested, this, [this, resource] { edit(resource, resource.type); });
            connect(card, &ResourceCard::activeToggled, this,
                    [this, resource](bool on) { startDetached(setActive(resource, on), "resource switch"); });
            connect(card, &ResourceCard::moveRequested, this, [this, members, i](int delta) {
                startDetached(move(members, int(i), delta), "resource move");
            });
            connect(card, &ResourceCard::deleteRequested, this,
                    [this, resource] { startDetached(remove(resource), "resource delete"); });
            cards.append(card);
            m_cards.append(card);
        }
        grid->setCards(cards);
        layout->addWidget(grid);
        m_grids.append(grid);
    }
    return !groups.isEmpty();
}

// Keeps both buttons in members for the accessors; forgetList() sets them back to null. Each
// button goes straight to the editor with its type already chosen, without the menu.
QWidget *BookingResourcesTab::buildEmpty()
{
    m_emptyStaff = filledButton(tr("新增人員"));
    m_emptyStaff->setIcon(lineIcon(Icon::badge));
    connect(m_emptyStaff, &QPushButton::clicked, this, [this] { addResource(ResourceType::staff); });
    m_emptyRoom = outlinedButton(tr("新增包廂／場地"));
    m_emptyRoom->setIcon(lineIcon(Icon::meetingRoom));
    connect(m_emptyRoom, &QPushButton::clicked, this, [this] { addResource(ResourceType::room); });
    auto *empty = new BookingEmptyView(
        lineIcon(Icon::people), tr("還沒有資源"),
        tr("資源是「被預約的對象」：設計師、包廂、座位、球場、設備都可以。只賣課程名額或一人店，也可以不建立資源，直接在服務設定「直接預約服務」。"),
        m_emptyStaff, m_emptyRoom);
    return new AppCard(centredNarrow(empty), QMargins(20, 24, 20, 24));
}

void BookingResourcesTab::openAddMenu()
{
    // A new menu is made for each click and deletes itself on closing; without that attribute,
    // closed menus would pile up as children of the tab.
    auto *menu = new QMenu(this);
    menu->setObjectName(u"addResourceMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (ResourceType type : {ResourceType::staff, ResourceType::room, ResourceType::seat, ResourceType::equipment,
                              ResourceType::other}) {
        QAction *action = menu->addAction(resourceTypeIcon(type), tr("新增") + labelOf(type));
        connect(action, &QAction::triggered, this, [this, type] { addResource(type); });
    }
    popupBelow(menu, addButton());
}

void BookingResourcesTab::addResource(ResourceType type) { edit(std::nullopt, type); }

// Ignores the request while another one runs for the same resource. A new resource has no id yet,
// so the busy check does not apply to it.
void BookingResourcesTab::edit(std::optional<Resource> resource, ResourceType type)
{
    if (!m_data || (resource && resource->id && m_busy.contains(*resource->id)))
        return;
    startDetached(runEdit(std::move(resource), type), "resource edit");
}

// The parameters are taken by value because they must live in the coroutine's frame; references to
// the caller's objects could dangle after the first wait.
QCoro::Task<void> BookingResourcesTab::runEdit(std::optional<Resource> resource, ResourceType type)
{
    QPointer<BookingResourcesTab> self(this);
    // Noted before the resource is moved into the editor, because the message after the wait still
    // depends on it. The type is passed on only for a new resource.
    const bool isNew = !resource.has_value();
    auto task = showResourceEditor(this, m_data, std::move(resource), isNew ? std::optional(type) : std::nullopt);
    const std::optional<Resource> saved = co_await task;
    // The editor can stay open for long, and the tab may be destroyed meanwhile. An empty result
    // means nothing was saved, and no message is shown.
    if (!self || !saved)
        co_return;
    showBookingSnack(this, (isNew ? tr("已新增「") : tr("已儲存「")) + saved->name + tr("」"));
}

QCoro::Task<void> BookingResourcesTab::setActive(Resource resource, bool active)
{
    QPointer<BookingResourcesTab> self(this);
    // The id is tested first, so beginRun() is not reached without one. If beginRun() refuses,
    // nothing is sent.
    if (!resource.id || !beginRun(*resource.id))
        co_return;
    // Sends the whole resource with only the active flag changed, based on the copy the card was
    // built from.
    auto call = m_data->saveResource(resource.copyWith({.active = active}));
    const std::exception_ptr failure = co_await failureOf(call);
    if (self)
        endSwitch(*resource.id, resource.name, active, failure);
}

// Works on its own copy of the group: swapWithin() changes the order in that copy, and the
// complete group is then sent. If there is nothing to swap, no request is made.
QCoro::Task<void> BookingResourcesTab::move(QList<Resource> group, int index, int delta)
{
    QPointer<BookingResourcesTab> self(this);
    if (!m_data || !swapWithin(group, index, delta))
        co_return;
    auto call = m_data->reorderResources(group);
    const std::exception_ptr failure = co_await failureOf(call);
    if (self)
        endMove(failure);
}

// Runs in up to three steps: confirm, delete, and, if endDelete() says so, switch the resource off
// instead. The tab is checked after each wait, since every one of them can outlast it.
QCoro::Task<void> BookingResourcesTab::remove(Resource resource)
{
    QPointer<BookingResourcesTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || !resource.id)
        co_return;
    // Built before the question is asked, so that it can take account of the services that use
    // this resource now.
    const QString message = resourceDeleteMessage(servicesUsingResource(data->services(), *resource.id));
    const bool started = co_await beginDelete(*resource.id, resource.name, message);
    if (!self || !started)
        co_return;
    auto call = data->deleteResource(resource);
    const std::exception_ptr failure = co_await failureOf(call);
    if (!self)
        co_return;
    // The title passed here says that the resource still has bookings to come. The answer decides
    // whether it is only switched off, so that it stays in the list.
    const bool switchOff =
        co_await endDelete(*resource.id, resource.name, tr("「") + resource.name + tr("」還有未來的預約"), failure);
    if (self && switchOff)
        co_await setActive(resource, false);
}

} // namespace tovalia

#include "moc_booking_resources_tab.cpp"
