/*
 * Shows a shop's day on the phone: the AI switch, three counters, what waits for the member and
 * the next bookings. The page puts a cloud guard around a body that it builds once, as soon as the
 * guard lets the workspace through and the shop's scope is open. The body loads through a
 * TodayController and an AiEnabledController and redraws from them whenever they signal a change.
 * Taps leave through the navigate callback or start a coroutine, and coroutines that use the body
 * after a wait check a guarded pointer first, because the body can be destroyed meanwhile.
 */
#include "mobile/mobile_today_page.h"

#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/ai/ai_stores.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/inbox/inbox_list_model.h"
#include "models/today/today_controller.h"
#include "models/workspace_scope.h"
#include "pages/booking/bookings_page.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/mobile_blocks.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/cloud_guard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Handed over as a colour function rather than a fixed colour, so the text can follow a change of
// theme.
QColor muted(const AppTheme &t) { return t.scheme.onSurfaceVariant; }

KitText *oneLine(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *t = new KitText(text, style, parent);
    // Long names and messages cannot make a card taller.
    t->setMaxLines(1);
    return t;
}

KitText *mutedLine(const QString &text, QWidget *parent)
{
    KitText *t = oneLine(text, TextStyle{12.5, 400, 0, 1.4}, parent);
    t->setColorFn(muted);
    return t;
}

// The name a card shows: the customer's or contact's, else "顧客".
QString nameOr(const QString &name) { return name.trimmed().isEmpty() ? QObject::tr("顧客") : name; }

// A thin line between the rows of a card.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is read at each paint, so a repaint is enough after a change of theme.
        p.fillRect(rect(), currentTokens().border);
    }
};

// A tappable line laid out by its own layout (the shop line, the rows of a card).
class TapRow final : public KitPressable {
public:
    explicit TapRow(QWidget *parent) : KitPressable(parent)
    {
        setClickable(true);
        setCursor(Qt::PointingHandCursor);
    }
};

// The arguments are taken by value so that they live in the coroutine's own frame. The controller
// may be gone when this is called, and then nothing is saved.
QCoro::Task<void> saveAiFlag(QPointer<AiEnabledController> ai, bool on)
{
    if (!ai)
        co_return;
    auto save = ai->save(on);
    co_await std::move(save);
}

} // namespace

// ---- body

MobileTodayBody::MobileTodayBody(WorkspaceController *ws, TodayNavigate navigate, std::optional<QString> shopName,
                                 TodayShopSwitch shopSwitch, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_navigate(std::move(navigate)), m_shopSwitch(std::move(shopSwitch))
{
    setObjectName(u"mobileTodayBody"_s);
    // The shop's store and client, which its scope holds: the page builds a body only while the
    // scope is open.
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    m_controller = new TodayController(ws, scope->bookings(), scope->api(), nullptr, this);
    m_ai = new AiEnabledController(scope->api(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport and cannot be scrolled sideways, so every row
    // has to fit that width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    // The shop line.
    m_shopLine = new TapRow(content);
    m_shopLine->setObjectName(u"todayShopLine"_s);
    auto *shopRow = new QHBoxLayout(m_shopLine);
    shopRow->setContentsMargins(0, 0, 0, 0);
    shopRow->setSpacing(2);
    // A missing shop name leaves the line empty.
    m_shopText = mutedLine(shopName.value_or(QString()), m_shopLine);
    shopRow->addWidget(m_shopText);
    if (m_shopSwitch) {
        m_chevron = new KitIconView(lineIcon(Icon::arrowDropDown), 16, [] { return currentScheme().onSurfaceVariant; },
                                    m_shopLine);
        shopRow->addWidget(m_chevron);
        connect(m_shopLine, &KitPressable::clicked, this, [this] {
            if (m_shopSwitch)
                m_shopSwitch(this);
        });
    } else {
        // Without a shop switch the line is plain text, so the click and the hand cursor that
        // TapRow sets up are undone.
        m_shopLine->setClickable(false);
        m_shopLine->unsetCursor();
    }
    // The stretch keeps the chevron right behind the name instead of at the far edge.
    shopRow->addStretch(1);
    column->addWidget(m_shopLine);

    m_title = new MobilePageTitle(QString(), {}, nullptr, content);
    m_title->titleText()->setTextStyle(TextStyle{24, 700, 0, 1.3});
    column->addWidget(m_title);

    m_error = new Callout({}, StatusTone::danger, content);
    m_error->setObjectName(u"todayError"_s);
    m_error->setIcon(lineIcon(Icon::cloudOff));
    m_error->hide();
    column->addWidget(m_error);

    // The AI card.
    auto *aiBox = new QWidget;
    auto *aiRow = new QHBoxLayout(aiBox);
    aiRow->setContentsMargins(0, 0, 0, 0);
    aiRow->setSpacing(12);
    m_aiBadge = new IconChip(lineIcon(Icon::sparkle), 40, aiBox);
    aiRow->addWidget(m_aiBadge);
    auto *aiText = new QVBoxLayout;
    aiText->setSpacing(2);
    aiText->addWidget(oneLine(tr("AI 客服"), TextStyle{15, 700, 0, 1.3}, aiBox));
    m_aiSubtitle = mutedLine(QString(), aiBox);
    aiText->addWidget(m_aiSubtitle);
    aiRow->addLayout(aiText, 1);
    m_aiSwitch = new ToggleSwitch(tr("AI 客服"), aiBox);
    // Stays hidden until refreshAi() knows the flag and that the member may change it.
    m_aiSwitch->hide();
    // The toggled signal also fires when code sets the switch, so such code blocks the switch's
    // signals first; otherwise drawing the state would start a save.
    connect(m_aiSwitch, &QAbstractButton::toggled, this, &MobileTodayBody::aiToggled);
    aiRow->addWidget(m_aiSwitch);
    auto *aiCard = new MobileCard(aiBox, QMargins(16, 14, 16, 14), content);
    aiCard->setObjectName(u"todayAiCard"_s);
    column->addWidget(aiCard);

    // The three counters.
    auto *tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(10);
    struct TileLook {
        QString label;
        std::function<QColor(const AppTheme &)> color;
        std::function<void()> tap;
    };
    // The order is fixed by index: refresh() writes the waiting conversations into 0, the pending
    // bookings into 1 and today's bookings into 2. Moving an entry here means changing it there
    // too.
    const QList<TileLook> looks{
        {tr("待人工回覆"), [](const AppTheme &t) { return t.tokens.info; },
         [this] {
             if (m_navigate)
                 m_navigate(u"inbox.all"_s);
         }},
        {tr("預約待確認"), [](const AppTheme &t) { return t.tokens.warning; }, [this] { tapPendingTile(); }},
        {tr("今日預約"), [](const AppTheme &t) { return t.scheme.primary; },
         [this] {
             if (m_navigate)
                 m_navigate(u"bookings.calendar"_s);
         }},
    };
    for (const TileLook &look : looks) {
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(2);
        auto *number = new KitText(u"0"_s, TextStyle{24, 700, 0, 1.2}, box);
        number->setColorFn(look.color);
        boxColumn->addWidget(number);
        boxColumn->addWidget(mutedLine(look.label, box));
        auto *tile = new MobileCard(box, QMargins(14, 12, 14, 12), content);
        tile->setAccessibleName(look.label);
        tile->setTapAction(look.tap);
        tiles->addWidget(tile, 1);
        m_tiles.append(tile);
        m_tileNumbers.append(number);
    }
    column->addLayout(tiles);

    // What needs the member.
    column->addSpacing(4);
    column->addWidget(new MobileSectionTitle(tr("需要你處理"), {}, {}, content));
    // A layout of its own, so that rebuildNeeds() can empty and refill it without moving the
    // titles around it.
    m_needs = new QVBoxLayout;
    m_needs->setContentsMargins(0, 0, 0, 0);
    m_needs->setSpacing(10);
    column->addLayout(m_needs);
    m_more = mutedLine(QString(), content);
    m_more->setObjectName(u"todayMore"_s);
    m_more->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_more->hide();
    column->addWidget(m_more);

    // What comes next today.
    column->addSpacing(4);
    m_comingTitle = new MobileSectionTitle(tr("接下來的預約"), tr("全部"), [this] {
        if (m_navigate)
            m_navigate(u"bookings.calendar"_s);
    }, content);
    column->addWidget(m_comingTitle);
    m_coming = new QVBoxLayout;
    m_coming->setContentsMargins(0, 0, 0, 0);
    m_coming->setSpacing(0);
    column->addLayout(m_coming);

    m_spinner = new SpinnerWidget(28, 3, {}, content);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The viewport does not fill its background, so what lies behind the page shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    new PullToRefresh(m_scroll, [this] { pullToRefresh(); });

    // Connected before the loads below start, so that no change they signal is missed.
    connect(m_controller, &TodayController::changed, this, &MobileTodayBody::refresh);
    connect(m_ai, &AiEnabledController::changed, this, &MobileTodayBody::refreshAi);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &MobileTodayBody::refresh);
    // Draws the state before any data: the title, zero counters and the spinner.
    refresh();
    refreshAi();
    // Started last, because a coroutine runs at once up to its first wait and may signal a change
    // inside these calls. By now every widget that the refresh functions touch exists.
    startDetached(m_ai->load(), "today's AI flag");
    startDetached(m_controller->load(), "today");
}

MobileTodayBody::~MobileTodayBody()
{
    // Nothing that ends later reaches the page: the controller's timer and the AI flag go first.
    delete m_controller;
    // refresh() returns on a null controller, so a late change of the workspace draws nothing
    // during the rest of the destruction.
    m_controller = nullptr;
    m_ai->release();
}

QString MobileTodayBody::tileNumber(int i) const
{
    // An index outside the tiles gives an empty text instead of reading past the list.
    return i >= 0 && i < m_tileNumbers.size() ? m_tileNumbers[i]->text() : QString();
}

void MobileTodayBody::refresh()
{
    if (!m_controller)
        return;
    const TodayController &c = *m_controller;
    m_title->setTitle(c.title());
    // The error is shown above the data, not instead of it: the counters and lists below are still
    // drawn from what the controller holds.
    m_error->setVisible(c.error().has_value());
    if (c.error())
        m_error->setMessage(tr("暫時無法讀取資料：") + *c.error() + tr("（往下拉可以重新整理）"));
    m_tileNumbers[0]->setText(QString::number(c.waitingForPerson()));
    // The full count, while the list further down is cut at kShownPerSection.
    m_tileNumbers[1]->setText(QString::number(c.pendingBookings().size()));
    m_tileNumbers[2]->setText(QString::number(c.activeToday().size()));
    rebuildNeeds();
    rebuildComing();
    // An error ends the spinner even when nothing was loaded, since the callout then tells the
    // state.
    m_spinner->setVisible(!c.loaded() && !c.error());
}

void MobileTodayBody::rebuildNeeds()
{
    const TodayController &c = *m_controller;
    clearLayout(m_needs);
    // These point to cards of the last build, so they are reset together with the layout that held
    // them.
    m_needCards.clear();
    m_nothingNeeded = nullptr;
    QWidget *content = m_scroll->widget();
    // The "nothing to do" card needs a finished load; while loading or after a failed first load
    // an empty list proves nothing.
    if (c.loaded() && c.conversations().isEmpty() && c.pendingBookings().isEmpty()) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new KitIconView(lineIcon(Icon::checkCircle), 20, [] { return currentTokens().success; }, box));
        row->addWidget(oneLine(tr("目前沒有需要你處理的事"), TextStyle{14, 500, 0, 1.4}, box), 1);
        m_nothingNeeded = new MobileCard(box, QMargins(16, 16, 16, 16), content);
        m_needs->addWidget(m_nothingNeeded);
    }
    // Read once, so that all the relative times in one build refer to the same moment.
    const QDateTime now = c.now();
    // mid() takes fewer when the list is shorter. The limit holds for the conversations and for
    // the bookings separately, so the section can show up to twice kShownPerSection cards.
    for (const Conversation &conversation : c.conversations().mid(0, TodayController::kShownPerSection)) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new ContactAvatar(conversation.displayName, conversation.pictureUrl, 20,
                                         m_ws ? m_ws->nam() : nullptr, box));
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(oneLine(nameOr(conversation.displayName) + tr(" 想找真人"), TextStyle{14.5, 700, 0, 1.3}, box));
        // Without a last message the card keeps just its name line.
        if (!conversation.lastMessage.isEmpty())
            text->addWidget(mutedLine(conversation.lastMessage, box));
        row->addLayout(text, 1);
        row->addWidget(mutedLine(relativeTime(conversation.lastMessageAt, now), box), 0, Qt::AlignTop);
        auto *card = new MobileCard(box, QMargins(14, 12, 14, 12), content);
        // The conversation is captured by value, because the list it comes from ends with the loop
        // and the tap comes later.
        card->setTapAction([this, conversation] { openConversation(conversation); });
        m_needs->addWidget(card);
        m_needCards.append(card);
    }
    const QDateTime today = c.today();
    // The bookings go into the same layout and the same card list, after the conversations.
    for (const Booking &booking : c.pendingBookings().mid(0, TodayController::kShownPerSection)) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto *badge = new IconChip(lineIcon(Icon::eventNote), 40, box);
        badge->setColorFn([] { return currentTokens().warning; });
        row->addWidget(badge);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(oneLine(nameOr(booking.customerName) + tr(" 預約待確認"), TextStyle{14.5, 700, 0, 1.3}, box));
        text->addWidget(mutedLine(todayPendingLine(booking, today), box));
        row->addLayout(text, 1);
        row->addWidget(new KitIconView(lineIcon(Icon::chevronRight), 18, [] { return currentTokens().textFaint; }, box));
        auto *card = new MobileCard(box, QMargins(14, 12, 14, 12), content);
        card->setTapAction([this, booking] { openBooking(booking); });
        m_needs->addWidget(card);
        m_needCards.append(card);
    }
    const int more = c.moreCount();
    m_more->setVisible(more > 0);
    // The text is emptied as well as hidden, so no old count is left in the label.
    m_more->setText(more > 0 ? todayMoreText(more) : QString());
}

void MobileTodayBody::rebuildComing()
{
    const TodayController &c = *m_controller;
    clearLayout(m_coming);
    m_comingRows.clear();
    // Reset before the early return below, so that neither pointer keeps a card of the last build
    // when the list is empty.
    m_comingCard = nullptr;
    m_nothingComing = nullptr;
    QWidget *content = m_scroll->widget();
    const QList<Booking> coming = c.comingUp();
    if (coming.isEmpty()) {
        // Before the load has finished the section stays empty instead of claiming that no
        // bookings are left.
        if (c.loaded()) {
            auto *text = new KitText(tr("今天接下來沒有預約"), TextStyle{14, 400, 0, 1.4});
            text->setColorFn(muted);
            text->setTextAlignment(Qt::AlignCenter);
            m_nothingComing = new MobileCard(text, QMargins(16, 20, 16, 20), content);
            m_coming->addWidget(m_nothingComing);
        }
        return;
    }
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (qsizetype i = 0; i < coming.size(); ++i) {
        const Booking &booking = coming[i];
        // A divider goes before each row but the first, so three bookings get two lines and none
        // at the card's edges.
        if (i > 0)
            rowsColumn->addWidget(new RowDivider(rows));
        auto *row = new TapRow(rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        auto *time = new KitText(fmtHm(booking.start()), TextStyle{15, 700, 0, 1.3}, row);
        // The first row is the next booking, and its time alone is in the primary colour.
        if (i == 0)
            time->setColorFn([](const AppTheme &t) { return t.scheme.primary; });
        line->addWidget(time, 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(oneLine(nameOr(booking.customerName), TextStyle{14.5, 600, 0, 1.3}, row));
        text->addWidget(mutedLine(todayServiceLine(booking), row));
        line->addLayout(text, 1);
        line->addWidget(new BookingStatusChip(booking.status, true, row), 0, Qt::AlignVCenter);
        // Captured by value: the local list is gone by the time the row is tapped.
        connect(row, &KitPressable::clicked, this, [this, booking] { openBooking(booking); });
        rowsColumn->addWidget(row);
        m_comingRows.append(row);
    }
    // The card has no side margins because each row brings its own 14, which lets the tappable
    // area reach both edges.
    m_comingCard = new MobileCard(rows, QMargins(0, 4, 0, 4), content);
    m_coming->addWidget(m_comingCard);
}

void MobileTodayBody::refreshAi()
{
    // The flag has three states. Unset means not known yet, and the subtitle then shows the load
    // error or "讀取中…"; true and false each have their own text.
    const std::optional<bool> &on = m_ai->enabled();
    if (!on)
        m_aiSubtitle->setText(m_ai->error().value_or(tr("讀取中…")));
    else
        m_aiSubtitle->setText(*on ? tr("自動回覆中") : tr("已暫停，顧客訊息等你回覆"));
    // An unknown flag gets the muted badge, the same as a paused one.
    const bool active = on.value_or(false);
    m_aiBadge->setColorFn([active] { return active ? currentScheme().primary : currentScheme().onSurfaceVariant; });
    // A member who may not edit sees the state in the subtitle but gets no switch.
    const bool showSwitch = on.has_value() && m_ai->canEdit();
    m_aiSwitch->setVisible(showSwitch);
    if (on && m_aiSwitch->isChecked() != *on) {
        // Without the blocker setChecked would reach aiToggled() and save the value that was just
        // read.
        const QSignalBlocker quiet(m_aiSwitch);
        m_aiSwitch->setChecked(*on);
    }
}

void MobileTodayBody::aiToggled(bool on)
{
    // The switch shows the flag, not the tap: what the save leaves is drawn again.
    {
        const QSignalBlocker quiet(m_aiSwitch);
        // The tap has already flipped the switch, so it is put back first. With the flag true, a
        // tap arrives as false, the switch returns to true and false is what gets saved. With an
        // unknown flag, !on is the position before the tap.
        m_aiSwitch->setChecked(m_ai->enabled().value_or(!on));
    }
    startDetached(runAiSwitch(on), "today's AI switch");
}

QCoro::Task<void> MobileTodayBody::runAiSwitch(bool on)
{
    // `this` may be destroyed while the coroutine waits, so the pointer is checked before any
    // member is used again.
    QPointer<MobileTodayBody> self(this);
    QString failure;
    try {
        // The save is passed as a callback that holds a guarded pointer to the controller instead
        // of the body, which may be gone when it runs.
        auto change = setAiEnabled(this, on, [ai = QPointer<AiEnabledController>(m_ai)](bool value) {
            return saveAiFlag(ai, value);
        });
        co_await std::move(change);
    } catch (const std::exception &e) {
        // Only stored here; the message needs the body as its parent, so it waits for the check
        // below.
        failure = aiErrText(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showBookingSnack(this, tr("無法切換 AI 客服：") + failure, std::nullopt, true);
    // Runs after success and failure alike, so the switch ends on the flag the controller holds.
    refreshAi();
}

void MobileTodayBody::tapPendingTile()
{
    // A single waiting booking opens directly; otherwise the tap leads to the calendar.
    if (const std::optional<Booking> sole = m_controller->soleWaitingBooking())
        openBooking(*sole);
    else if (m_navigate)
        m_navigate(u"bookings.calendar"_s);
}

void MobileTodayBody::openBooking(const Booking &booking)
{
    startDetached(runOpenBooking(booking), "today's booking detail");
}

// The booking is taken by value. The caller's copy sits in a card's tap action, and a change
// during a wait can rebuild the cards and destroy it.
QCoro::Task<void> MobileTodayBody::runOpenBooking(Booking booking)
{
    QPointer<MobileTodayBody> self(this);
    QString failure;
    try {
        // Has to finish before the dialog opens. If it throws, the dialog is skipped and the error
        // is shown as a message.
        auto prepare = m_controller->prepareDetail();
        co_await std::move(prepare);
        // Checked between the two waits as well, since the dialog needs both the body and its
        // controller.
        if (!self)
            co_return;
        // The local copy lives in the coroutine's frame, so it lasts until the dialog has ended.
        const BookingPageDialogs::Detail detail = BookingPageDialogs::current().detail;
        auto shown = detail(this, m_controller->store(), std::move(booking));
        co_await std::move(shown);
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showBookingSnack(this, tr("無法開啟這筆預約：") + failure, std::nullopt, true);
    // The booking may have been changed in the dialog, so the day is read again, also after a
    // failure. Nothing of the body is used after this wait, so no further check follows.
    auto reload = m_controller->load();
    co_await std::move(reload);
}

void MobileTodayBody::openConversation(const Conversation &conversation)
{
    // Placed before the navigation, so the request already exists when the inbox is shown.
    OpenRequests::openConversation(conversation.id);
    if (m_navigate)
        m_navigate(u"inbox.all"_s);
}

void MobileTodayBody::pullToRefresh() { startDetached(runPull(), "today's pull"); }

QCoro::Task<void> MobileTodayBody::runPull()
{
    // Both loads are started before either is awaited, so they overlap: 300 ms and 500 ms take
    // about 500 together, not 800. After the first wait only the local task is used, no member of
    // the body.
    auto own = m_controller->refresh();
    auto ai = m_ai->load();
    co_await std::move(ai);
    co_await std::move(own);
}

// ---- page

MobileTodayPage::MobileTodayPage(WorkspaceController *ws, TodayNavigate navigate, std::optional<QString> shopName,
                                 TodayShopSwitch shopSwitch, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_navigate(std::move(navigate)), m_shopName(std::move(shopName)),
      m_shopSwitch(std::move(shopSwitch))
{
    setObjectName(u"mobileTodayPage"_s);
    // An empty frame given to the guard as its content; the body is put into it later, so the
    // guard can be shown before a body exists.
    m_host = new QWidget;
    auto *hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_guard = new CloudGuard(ws, navIcon(NavIcon::Today), tr("今天"),
                             {tr("AI 客服 24 小時自動回覆"), tr("顧客要找真人時通知你"), tr("今天的預約一眼看清楚")}, m_host,
                             this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    // The guard's decision and the scope can change after construction, so each change of the
    // workspace tries again.
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &MobileTodayPage::startBodyWhenAllowed);
    startBodyWhenAllowed();
}

// Runs at every change but builds at most one body at a time. It does not remove a body when the
// guard decides otherwise later.
void MobileTodayPage::startBodyWhenAllowed()
{
    // Without the shop's scope there is no store to show: nothing is built.
    if (m_body || !m_ws || cloudGuardDecision(*m_ws) != GuardView::page || !WorkspaceScope::of(m_ws.data()))
        return;
    // The callbacks and the shop name are copied, so the page keeps its own.
    m_body = new MobileTodayBody(m_ws, m_navigate, m_shopName, m_shopSwitch, m_host);
    m_host->layout()->addWidget(m_body);
}

} // namespace tovalia

#include "moc_mobile_today_page.cpp"
