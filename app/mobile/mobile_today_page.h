// The phone layout's first tab, "今天": the day at a glance — a greeting that counts today's
// bookings, the AI switch, three counters, the conversations and bookings that need the member
// and the rest of today's bookings, each leading to where it is handled. What loads and what it
// means is TodayController's; the body draws it, reloads every 60 seconds for its whole life and
// on a pull-down, and opens a booking in its detail over the shop's booking store.
#pragma once

#include "models/booking/booking_models.h"
#include "models/inbox/inbox_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class AiEnabledController;
class Callout;
class CloudGuard;
class IconChip;
class KitPressable;
class KitText;
class MobileCard;
class MobilePageTitle;
class MobileSectionTitle;
class SpinnerWidget;
class TodayController;
class ToggleSwitch;
class WorkspaceController;

// The home shell's navigation: an entry id in (it switches the phone tab too).
using TodayNavigate = std::function<void(const QString &entryId)>;
// The shop switch, opened over `context`; given only to accounts of two or more workspaces.
using TodayShopSwitch = std::function<void(QWidget *context)>;

class MobileTodayBody : public QWidget {
    Q_OBJECT
public:
    // `ws`'s shop has a scope (the page makes a body only then); the body shows its store.
    MobileTodayBody(WorkspaceController *ws, TodayNavigate navigate, std::optional<QString> shopName,
                    TodayShopSwitch shopSwitch, QWidget *parent = nullptr);
    ~MobileTodayBody() override;

    TodayController *controller() const { return m_controller; }
    AiEnabledController *ai() const { return m_ai; }

    // What the taps do.
    void openBooking(const Booking &booking);
    void openConversation(const Conversation &conversation);
    void tapPendingTile();
    // What a pull does: the load, the AI flag and the workspace together.
    void pullToRefresh();

    // What the page shows, for tests.
    KitPressable *shopLine() const { return m_shopLine; }
    KitText *shopText() const { return m_shopText; }
    QWidget *shopChevron() const { return m_chevron; }
    MobilePageTitle *pageTitle() const { return m_title; }
    Callout *errorCallout() const { return m_error; }
    KitText *aiSubtitle() const { return m_aiSubtitle; }
    ToggleSwitch *aiSwitch() const { return m_aiSwitch; }
    // The three counters: "待人工回覆", "預約待確認", "今日預約".
    KitPressable *tile(int i) const { return m_tiles.value(i); }
    QString tileNumber(int i) const;
    // The cards under "需要你處理", in order; the empty card when it shows.
    QList<MobileCard *> needCards() const { return m_needCards; }
    MobileCard *nothingNeededCard() const { return m_nothingNeeded; }
    KitText *moreLine() const { return m_more; }
    MobileSectionTitle *comingTitle() const { return m_comingTitle; }
    // The rows under "接下來的預約"; the empty card when it shows.
    QList<KitPressable *> comingRows() const { return m_comingRows; }
    MobileCard *nothingComingCard() const { return m_nothingComing; }
    SpinnerWidget *spinner() const { return m_spinner; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void refresh();
    void refreshAi();
    void rebuildNeeds();
    void rebuildComing();
    void aiToggled(bool on);
    QCoro::Task<void> runOpenBooking(Booking booking);
    QCoro::Task<void> runAiSwitch(bool on);
    QCoro::Task<void> saveAi(bool on);
    QCoro::Task<void> runPull();

    QPointer<WorkspaceController> m_ws;
    TodayNavigate m_navigate;
    TodayShopSwitch m_shopSwitch;
    TodayController *m_controller = nullptr;
    AiEnabledController *m_ai = nullptr;

    QScrollArea *m_scroll = nullptr;
    KitPressable *m_shopLine = nullptr;
    KitText *m_shopText = nullptr;
    QWidget *m_chevron = nullptr;
    MobilePageTitle *m_title = nullptr;
    Callout *m_error = nullptr;
    IconChip *m_aiBadge = nullptr;
    KitText *m_aiSubtitle = nullptr;
    ToggleSwitch *m_aiSwitch = nullptr;
    QList<KitPressable *> m_tiles;
    QList<KitText *> m_tileNumbers;
    QVBoxLayout *m_needs = nullptr;
    QList<MobileCard *> m_needCards;
    MobileCard *m_nothingNeeded = nullptr;
    KitText *m_more = nullptr;
    MobileSectionTitle *m_comingTitle = nullptr;
    QVBoxLayout *m_coming = nullptr;
    MobileCard *m_comingCard = nullptr;
    QList<KitPressable *> m_comingRows;
    MobileCard *m_nothingComing = nullptr;
    SpinnerWidget *m_spinner = nullptr;
};

class MobileTodayPage : public QWidget {
    Q_OBJECT
public:
    MobileTodayPage(WorkspaceController *ws, TodayNavigate navigate, std::optional<QString> shopName,
                    TodayShopSwitch shopSwitch = {}, QWidget *parent = nullptr);

    CloudGuard *guard() const { return m_guard; }
    MobileTodayBody *body() const { return m_body; }

private:
    void startBodyWhenAllowed();

    QPointer<WorkspaceController> m_ws;
    TodayNavigate m_navigate;
    std::optional<QString> m_shopName;
    TodayShopSwitch m_shopSwitch;
    CloudGuard *m_guard = nullptr;
    QWidget *m_host = nullptr;
    QPointer<MobileTodayBody> m_body;
};

} // namespace tovalia
