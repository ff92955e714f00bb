// The editor of the shop's own settings in the settings document: shop information, auto-reply
// texts and the auto-close of waiting conversations, reply rules, LINE notification recipients,
// and a summary of the LINE connection. One editor serves the settings page's four store sections
// (the page changes its cards), so an unsaved change made in one section is still there, and
// still saved, in another. The document is fetched once; the only writes into the inputs come from
// a load, a save or a discard.
#pragma once

#include "models/settings/store_settings_controller.h"
#include "widgets/common/callout.h"
#include "widgets/settings/store_line_card.h"
#include "widgets/settings/store_notify_card.h"
#include "widgets/settings/store_reply_cards.h"
#include "widgets/settings/store_shop_card.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class BookingUnsavedBar;
class WorkspaceController;

class StoreSettingsSection : public QWidget {
    Q_OBJECT
public:
    // The bar floats this far above the bottom and from each side.
    static constexpr int kBarBottom = 24;
    static constexpr int kBarSide = 16;
    static constexpr int kBottomRoom = 72;

    StoreSettingsSection(WorkspaceController *ws, StoreCards cards, bool hasBefore, QWidget *parent = nullptr);
    ~StoreSettingsSection() override;

    // Another card set (the settings page moved to another store section): the hours preview is
    // fetched again when the shop card arrives.
    void setCards(StoreCards cards);
    StoreCards cards() const { return m_cards; }
    void setHasBefore(bool hasBefore);
    // The widget the bar of unsaved changes floats over, at its bottom (the page around the
    // editor); by default the editor itself.
    void setBarHost(QWidget *host);

    // What the editor decides; it draws the state after every change.
    StoreSettingsController *controller() const { return m_ctl; }
    // The state, as the controller holds it.
    StoreSettingsEdit &edit() { return m_ctl->edit(); }
    const StoreSettingsEdit &edit() const { return m_ctl->edit(); }
    bool isLoading() const { return m_ctl->isLoading(); }
    const std::optional<QString> &loadError() const { return m_ctl->loadError(); }
    bool isSaving() const { return m_ctl->isSaving(); }
    const std::optional<QString> &barMessage() const { return m_ctl->barMessage(); }
    bool showErrors() const { return m_ctl->showErrors(); }
    StoreHoursState hours() const { return m_ctl->hours(); }
    bool hoursUnsupported() const { return m_ctl->hoursUnsupported(); }
    const StoreLineState &line() const { return m_ctl->line(); }
    bool deployed() const { return m_ctl->deployed(); }
    bool dirty() const { return m_ctl->dirty(); }
    bool hoursSupported() const { return m_ctl->hoursSupported(); }

    // Pushes the LINE connection page; when it closes the LINE status and the cloud status are
    // read again.
    void openLine();

    // What shows now, for tests.
    StoreShopCard *shopCard() const { return m_shopCard.data(); }
    StoreLineCard *lineCard() const { return m_lineCard.data(); }
    StoreReplyRulesCard *rulesCard() const { return m_rulesCard.data(); }
    StoreAutoReplyCard *autoReplyCard() const { return m_autoReplyCard.data(); }
    StoreNotifyCard *notifyCard() const { return m_notifyCard.data(); }
    BookingUnsavedBar *bar() const { return m_bar; }
    // The callout of a service not deployed or of a failed load; none otherwise.
    Callout *callout() const { return m_callout.data(); }
    QWidget *skeleton() const { return m_skeleton.data(); }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    // The edit state or the server state changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void syncCards();
    void syncBar();
    void placeBar();
    void save();

    QPointer<WorkspaceController> m_ws;
    StoreCards m_cards;
    bool m_hasBefore;
    StoreSettingsController *m_ctl = nullptr;

    // The display the last rebuild made: 0 skeleton, 1 not deployed, 2 load failure, 3 blocks.
    int m_display = -1;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_skeleton;
    QPointer<Callout> m_callout;
    QPointer<StoreShopCard> m_shopCard;
    QPointer<StoreLineCard> m_lineCard;
    QPointer<StoreReplyRulesCard> m_rulesCard;
    QPointer<StoreAutoReplyCard> m_autoReplyCard;
    QPointer<StoreNotifyCard> m_notifyCard;
    QPointer<QWidget> m_linePage;
    BookingUnsavedBar *m_bar = nullptr;
    QPointer<QWidget> m_barHost;
};

} // namespace tovalia
