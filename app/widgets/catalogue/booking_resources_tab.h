// The resources section of the bookings page: the shop's resources (the people, rooms, seats and
// equipment that bookings take up) as cards grouped by type, each with its services, its booking
// notifications and an on/off switch, and a menu to edit, move within its group or delete. Every
// change is sent at once through the booking store; creating and editing happen in the resource
// editor.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/catalogue/booking_catalogue_tab.h"

#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingStore;
class CardGrid;
class KitText;
class SectionHeader;
class StatusPill;

// One resource of the tab.
class ResourceCard : public CatalogueCard {
    Q_OBJECT
public:
    ResourceCard(const Resource &resource, const BookingStore *store, bool busy, bool first, bool last,
                 QWidget *parent = nullptr);

    const Resource &resource() const { return m_resource; }
    KitText *capacityLabel() const { return m_capacity; }
    KitText *noticeLabel() const { return m_notice; }
    bool noticeOn() const { return m_noticeOn; }
    // None without a linked staff member (or without staff support).
    StatusPill *staffPill() const { return m_staffPill; }
    // The service pills' texts, or "尚未用於任何服務".
    QStringList serviceTexts() const { return m_services; }

private:
    Resource m_resource;
    bool m_noticeOn = false;
    QStringList m_services;
    KitText *m_capacity = nullptr;
    KitText *m_notice = nullptr;
    StatusPill *m_staffPill = nullptr;
};

class BookingResourcesTab : public BookingCatalogueTab {
    Q_OBJECT
public:
    explicit BookingResourcesTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingResourcesTab() override;

    // The shown groups' headers and grids, in type order.
    QList<SectionHeader *> groupHeaders() const { return m_groupHeaders; }
    QList<CardGrid *> grids() const { return m_grids; }
    QList<ResourceCard *> cards() const { return m_cards; }
    ResourceCard *cardFor(qint64 id) const;
    // The empty card's two buttons, none unless it shows.
    QPushButton *emptyStaffButton() const { return m_emptyStaff; }
    QPushButton *emptyRoomButton() const { return m_emptyRoom; }

    // Opens the editor for a new resource of `type`, as the header's menu does.
    void addResource(ResourceType type);

protected:
    bool fillList(QWidget *inner, QVBoxLayout *layout) override;
    void forgetList() override;

private:
    QWidget *buildEmpty();
    void openAddMenu();
    void edit(std::optional<Resource> resource, ResourceType type);
    QCoro::Task<void> runEdit(std::optional<Resource> resource, ResourceType type);
    QCoro::Task<void> setActive(Resource resource, bool active);
    QCoro::Task<void> move(QList<Resource> group, int index, int delta);
    QCoro::Task<void> remove(Resource resource);

    QList<SectionHeader *> m_groupHeaders;
    QList<CardGrid *> m_grids;
    QList<ResourceCard *> m_cards;
    QPushButton *m_emptyStaff = nullptr;
    QPushButton *m_emptyRoom = nullptr;
};

} // namespace tovalia
