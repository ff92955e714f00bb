// The services section of the bookings page: the services customers book, as cards in the order
// LINE shows them, each with its duration, price, extras, rules and who serves it, an open/stopped
// switch and a menu to edit, move or delete. Every change is sent at once through the booking
// store; creating and editing happen in the service editor.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/catalogue/booking_catalogue_tab.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingStore;
class CardGrid;
class KitText;
class PictureCache;
class StatusPill;

// The service's picture, or an icon of its kind, on a rounded square of the bookings tint.
class ServiceThumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 48;

    enum class Shows { icon, loading, picture, broken };

    ServiceThumb(const Service &service, PictureCache *pictures, QWidget *parent = nullptr);

    Shows shows() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool fetches() const;

    QString m_address;
    bool m_direct = false;
    QPointer<PictureCache> m_pictures;
};

// What a service's card shows: the service, where the card stands, whether a request for it runs,
// and what the store adds (the resources in the footer, the extras' line). A card whose inputs
// are the same after a change of the store is kept.
struct ServiceCardInputs {
    Service service;
    bool busy = false;
    bool first = false;
    bool last = false;
    QList<Resource> resources;
    QString extras;

    static ServiceCardInputs of(const Service &service, const BookingStore *store, bool busy, bool first, bool last);
    // The same card, the service's place in the order aside (moves rewrite every `sort`).
    bool showsAlike(const ServiceCardInputs &other) const;
};

// One service of the tab.
class ServiceCard : public CatalogueCard {
    Q_OBJECT
public:
    ServiceCard(const Service &service, const BookingStore *store, PictureCache *pictures, bool busy, bool first,
                bool last, QWidget *parent = nullptr);
    ServiceCard(const ServiceCardInputs &inputs, PictureCache *pictures, QWidget *parent = nullptr);

    const Service &service() const { return m_service; }
    const ServiceCardInputs &inputs() const { return m_inputs; }
    ServiceThumb *thumb() const { return m_thumb; }
    // The line under the name: the description, or the way it is booked.
    QString subtitle() const { return m_subtitle; }
    // The facts in order (duration, price, extras, places), and the tag pills' texts.
    QStringList facts() const { return m_facts; }
    QStringList tags() const { return m_tags; }
    // The footer's words, its tooltip, and whether it warns that no resource is chosen.
    KitText *footerLabel() const { return m_footer; }
    QString footerTip() const { return m_footerTip; }
    bool warnsNoResource() const { return m_warns; }
    // The avatars shown in the footer, and the "+n" of the ones beyond them ("" without).
    int avatarCount() const { return m_avatars; }
    QString moreAvatars() const { return m_moreAvatars; }

private:
    QWidget *buildFooter();

    ServiceCardInputs m_inputs;
    Service m_service;
    QString m_subtitle;
    QStringList m_facts;
    QStringList m_tags;
    QString m_footerTip;
    bool m_warns = false;
    int m_avatars = 0;
    QString m_moreAvatars;
    ServiceThumb *m_thumb = nullptr;
    KitText *m_footer = nullptr;
};

class BookingServicesTab : public BookingCatalogueTab {
    Q_OBJECT
public:
    explicit BookingServicesTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingServicesTab() override;

    // The listed services: the store's that have an id, in its order.
    QList<Service> listed() const;
    // The cards built so far, in the list's order. The cards of the first screen are built with
    // the list (only the first row when the list comes while the tab shows); the rest follow on
    // the next passes of the event loop, a few milliseconds' worth at a time, so that a long list
    // never holds the window up. A change of the store keeps every card whose service shows
    // alike.
    QList<ServiceCard *> cards() const { return m_cards; }
    // Whether cards remain to be built.
    bool buildingCards() const { return m_next < m_wanted.size(); }
    ServiceCard *cardFor(qint64 id) const;
    CardGrid *grid() const { return m_grid; }
    // The summary row's parts, none unless services are listed.
    QWidget *summary() const { return m_summary; }
    QList<StatusPill *> summaryPills() const { return m_summaryPills; }
    // The empty card's button, none unless it shows.
    QPushButton *emptyButton() const { return m_emptyAdd; }

    // Opens the editor for `service`, or for a new one.
    void edit(std::optional<Service> service);

protected:
    bool fillList(QWidget *inner, QVBoxLayout *layout) override;
    void forgetList() override;
    bool listShowsStore() const override;
    bool keepsWidget(const QWidget *widget) const override;

private:
    QWidget *buildSummary(const QList<Service> &services);
    // What the cards of `services` show, in order.
    QList<ServiceCardInputs> inputsOf(const QList<Service> &services) const;
    // Places the next cards: at least `atLeast` new ones, then more while `budgetMs` last, the
    // placing of them in the grid included; the cards kept from before cost nothing.
    void buildCards(int atLeast, int budgetMs);
    void buildMore();
    ServiceCard *newCard(const ServiceCardInputs &inputs);
    QWidget *buildEmpty();
    QCoro::Task<void> runEdit(std::optional<Service> service);
    QCoro::Task<void> setActive(Service service, bool active);
    QCoro::Task<void> move(int index, int delta);
    QCoro::Task<void> remove(Service service);

    PictureCache *m_pictures = nullptr;
    QWidget *m_summary = nullptr;
    QList<StatusPill *> m_summaryPills;
    CardGrid *m_grid = nullptr;
    QList<ServiceCard *> m_cards;
    QPushButton *m_emptyAdd = nullptr;
    // The grid outlives the list around it, with the cards it holds.
    QPointer<CardGrid> m_keptGrid;
    // The cards of the list before this one, by service, for the next fill to keep.
    QHash<qint64, ServiceCard *> m_previous;
    QList<ServiceCardInputs> m_wanted;
    qsizetype m_next = 0;
    // What placing one card in the grid took in the last pass.
    qint64 m_placeNs = 0;
    QTimer m_more;
};

} // namespace tovalia
