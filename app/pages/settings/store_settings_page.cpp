/*
 * Edits the shop's settings as a column of cards over one StoreSettingsController, which holds the
 * values and does the loading and saving. Every change the controller reports comes back through
 * rebuild(), which picks one of four displays and rebuilds the column only if the display differs;
 * syncCards() then refreshes the cards and the bar of unsaved changes and emits stateChanged.
 * Cards with inputs are kept and placed again rather than remade, so moving between sections
 * leaves their fields alone. The bar lies outside the layout, so placeBar() has to run whenever
 * its host is resized.
 */
#include "pages/settings/store_settings_page.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "pages/settings/line_connect_page.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/toast_host.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A shimmering card beside placeholder title lines, as a block looks while it loads.
QWidget *skeletonBlock(int cardHeight)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, SettingsBlock::kSpace, 0, 0);
    line->setSpacing(24);
    auto *titles = new QWidget;
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new Skeleton(120, 18));
    column->addWidget(new Skeleton(200, 12));
    column->addStretch(1);
    titles->setFixedWidth(240);
    line->addWidget(titles);
    // The card takes whatever width the fixed 240 px title column leaves.
    line->addWidget(new Skeleton(std::nullopt, cardHeight, 16), 1);
    return row;
}

} // namespace

// The bar and the column must exist before the first rebuild() at the end, since that call already
// reaches syncBar() and placeBar().
StoreSettingsSection::StoreSettingsSection(WorkspaceController *ws, StoreCards cards, bool hasBefore, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_cards(cards), m_hasBefore(hasBefore)
{
    setObjectName(u"storeSettingsSection"_s);
    m_ctl = new StoreSettingsController(ws, std::move(cards), this);
    m_content = this;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_bar = new BookingUnsavedBar(tr("店家設定有尚未儲存的變更"), tr("儲存變更"), this);
    m_bar->setRevertLabel(tr("捨棄"));
    m_bar->setOnRevert([this] { m_ctl->discard(); });
    m_bar->setOnSave([this] { save(); });
    m_barHost = this;
    m_bar->hide();
    // The slide also finishes after the bar has come in, or after new edits made while it was
    // retracting, so it is hidden only if it is clean at that moment.
    connect(m_bar->slide(), &QVariantAnimation::finished, this, [this] {
        if (!m_bar->isDirty())
            m_bar->hide();
    });
    m_bar->raise();
    bindBookingSaveShortcut(this, [this] { save(); });

    connect(m_ctl, &StoreSettingsController::changed, this, &StoreSettingsSection::rebuild);
    // Only here are the inputs overwritten; an ordinary `changed` leaves their text alone, so
    // typing is not disturbed. The LINE card is absent because it gets its state through sync().
    connect(m_ctl, &StoreSettingsController::valuesReplaced, this, [this] {
        if (m_shopCard)
            m_shopCard->takeValues();
        if (m_rulesCard)
            m_rulesCard->takeValues();
        if (m_autoReplyCard)
            m_autoReplyCard->takeValues();
        if (m_notifyCard)
            m_notifyCard->takeValues();
    });
    connect(m_ctl, &StoreSettingsController::notice, this, [this](const QString &text) { ToastHost::showFor(this, text); });
    rebuild();
    // Runs once control is back in the event loop, so whoever creates the editor can connect to
    // stateChanged first. With the controller as context, the call is dropped if the editor is
    // gone by then.
    QTimer::singleShot(0, m_ctl, &StoreSettingsController::maybeLoad);
}

StoreSettingsSection::~StoreSettingsSection()
{
    // The bar may live on a host of the page's; it ends with the editor.
    if (m_barHost && m_barHost != this)
        m_barHost->removeEventFilter(this);
    delete m_bar;
}

void StoreSettingsSection::save() { startDetached(m_ctl->save(), "store settings save"); }

void StoreSettingsSection::setCards(StoreCards cards)
{
    if (cards == m_cards)
        return;
    m_cards = cards;
    // -1 matches no display, so rebuild() lays the column out anew instead of only syncing; the
    // display number alone would not reveal that the card set differs.
    m_display = -1;
    rebuild();
    m_ctl->setCards(std::move(cards));
}

void StoreSettingsSection::setHasBefore(bool hasBefore)
{
    if (hasBefore == m_hasBefore)
        return;
    m_hasBefore = hasBefore;
    m_display = -1;
    rebuild();
}

// At most one connection page exists at a time: m_linePage becomes null when the page is
// destroyed, and only then can another be opened. The controller is told on destruction rather
// than on `finished`, so it hears of the page closing by any route that deletes it.
void StoreSettingsSection::openLine()
{
    if (m_linePage)
        return;
    auto *page = new LineConnectPage(m_ws.data(), false);
    m_linePage = page;
    connect(page, &LineConnectPage::finished, page, &QObject::deleteLater);
    connect(page, &QObject::destroyed, m_ctl, &StoreSettingsController::lineClosed);
    ShellPageStack::push(this, page);
}

void StoreSettingsSection::rebuild()
{
    // The first matching case wins. For a deployed service whose first load failed, settings are
    // empty but an error is set, so 0 and 1 are passed over and 2 is chosen. Once settings are
    // present the result is 3, even if a load error is set as well.
    int display;
    if (!m_ws || !m_ws->loaded() || (deployed() && !edit().settings() && !loadError()))
        display = 0;
    else if (!deployed())
        display = 1;
    else if (!edit().settings())
        display = 2;
    else
        display = 3;
    // Most notifications end here: the widgets stay in place, and with them the focus and cursor
    // of the field being typed in.
    if (display == m_display) {
        syncCards();
        return;
    }
    m_display = display;
    // The cards with inputs live as long as the editor; every display places them again. The
    // notification card is made anew each time it shows.
    for (QWidget *keep : {static_cast<QWidget *>(m_shopCard.data()), static_cast<QWidget *>(m_lineCard.data()),
                          static_cast<QWidget *>(m_rulesCard.data()), static_cast<QWidget *>(m_autoReplyCard.data())})
        if (keep) {
            keep->setParent(this);
            keep->hide();
        }
    clearLayout(m_column);
    // These pointers would clear themselves only on destruction; emptying them now keeps the
    // accessors and syncCards() off widgets of the previous display.
    m_skeleton = nullptr;
    m_callout = nullptr;
    m_notifyCard = nullptr;
    if (display == 0) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QWidget *first = skeletonBlock(180);
        // The first block has no space above it, unlike the one that follows.
        first->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(first);
        column->addWidget(skeletonBlock(140));
        m_skeleton = box;
        m_column->addWidget(box);
    } else if (display == 1) {
        auto *c = new Callout(tr("完成工作台的「開始設定」部署雲端客服後，就能在這裡設定店家資訊、自動回覆與 LINE 官方帳號。"),
                              StatusTone::info);
        c->setIcon(lineIcon(Icon::cloudOff));
        m_callout = c;
        m_column->addWidget(c);
    } else if (display == 2) {
        auto *c = new Callout(*loadError(), StatusTone::danger);
        c->setIcon(lineIcon(Icon::error));
        c->setTitle(tr("無法載入店家設定"));
        QPushButton *retry = outlinedButton(tr("重試"));
        retry->setIcon(lineIcon(Icon::refresh));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(m_ctl->load(), "store settings load"); });
        c->setTrailing(retry);
        m_callout = c;
        m_column->addWidget(c);
    } else {
        // True only for the card that starts the page. With nothing before the editor and the
        // cards replyRules and autoReply, the rules card gets true and the auto-reply card false;
        // with something before it, both get false.
        bool first = !m_hasBefore;
        if (m_cards.contains(StoreCard::shop)) {
            if (!m_shopCard) {
                // The card works directly on the controller's edit state, so after a change it
                // only has to call edited().
                m_shopCard = new StoreShopCard(&m_ctl->edit(), first);
                m_shopCard->setOnEdited([this] { m_ctl->edited(); });
                m_shopCard->setOnRefreshHours([this] { startDetached(m_ctl->loadHours(), "hours preview load"); });
            }
            // A kept card may have been made at another position, so its place is set again each
            // time it is laid out.
            m_shopCard->setFirst(first);
            m_column->addWidget(m_shopCard);
            m_shopCard->show();
            first = false;
        }
        if (m_cards.contains(StoreCard::replyRules)) {
            if (!m_rulesCard)
                m_rulesCard = new StoreReplyRulesCard(m_ctl, first);
            m_rulesCard->setFirst(first);
            m_column->addWidget(m_rulesCard);
            m_rulesCard->show();
            first = false;
        }
        if (m_cards.contains(StoreCard::autoReply)) {
            if (!m_autoReplyCard)
                m_autoReplyCard = new StoreAutoReplyCard(m_ctl, first);
            m_autoReplyCard->setFirst(first);
            m_column->addWidget(m_autoReplyCard);
            m_autoReplyCard->show();
            first = false;
        }
        if (m_cards.contains(StoreCard::notify)) {
            m_notifyCard = new StoreNotifyCard(m_ctl, first);
            m_column->addWidget(m_notifyCard);
            first = false;
        }
        if (m_cards.contains(StoreCard::line)) {
            if (!m_lineCard) {
                m_lineCard = new StoreLineCard(first, m_ws ? m_ws->nam() : nullptr);
                m_lineCard->setOnRefresh([this] { startDetached(m_ctl->loadLine(), "LINE status load"); });
                m_lineCard->setOnOpen([this] { openLine(); });
            }
            m_lineCard->setFirst(first);
            m_column->addWidget(m_lineCard);
            m_lineCard->show();
        }
        // The bar takes no room in the layout, so this space lets the last card be scrolled clear
        // of the bottom.
        m_column->addSpacing(kBottomRoom);
    }
    m_column->addStretch(1);
    syncCards();
}

// Refreshes every card that exists, including kept ones that the current section does not show.
// The signal comes last, so listeners find the cards and the bar up to date.
void StoreSettingsSection::syncCards()
{
    if (m_shopCard)
        m_shopCard->sync(hours(), showErrors());
    if (m_lineCard)
        m_lineCard->sync(line());
    if (m_rulesCard)
        m_rulesCard->sync();
    if (m_autoReplyCard)
        m_autoReplyCard->sync();
    if (m_notifyCard)
        m_notifyCard->sync();
    syncBar();
    Q_EMIT stateChanged();
}

void StoreSettingsSection::syncBar()
{
    const bool dirty = this->dirty();
    // A message from the controller replaces the standard text, and the second argument tells the
    // bar that it did.
    m_bar->setMessage(barMessage().value_or(tr("店家設定有尚未儲存的變更")), barMessage().has_value());
    // Made visible before setState(), so that the bar is on screen when it starts to slide in.
    if (dirty)
        m_bar->show();
    m_bar->setState(dirty, isSaving());
    // Clean, the bar retracts and is hidden once retracted, so nothing of it lies below the edge.
    if (!dirty && m_bar->slide()->state() != QAbstractAnimation::Running)
        m_bar->hide();
    placeBar();
}

// Null stands for the editor itself. The filter is taken off the old host first; otherwise its
// resizes would go on moving a bar that has left it.
void StoreSettingsSection::setBarHost(QWidget *host)
{
    if (!host)
        host = this;
    if (m_barHost && m_barHost != this)
        m_barHost->removeEventFilter(this);
    m_barHost = host;
    m_bar->setParent(host);
    if (host != this)
        host->installEventFilter(this);
    // Qt hides a widget when its parent changes, so a bar with unsaved changes must be shown
    // again.
    m_bar->setVisible(m_bar->isDirty());
    placeBar();
}

bool StoreSettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_barHost && event->type() == QEvent::Resize)
        placeBar();
    // The event is only observed; the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void StoreSettingsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With another host the event filter does this work, as that host can change size without the
    // editor doing so.
    if (m_barHost == this)
        placeBar();
}

void StoreSettingsSection::placeBar()
{
    // The bar draws its own side and bottom room; it lies over the bottom of its host.
    QWidget *host = m_barHost ? m_barHost.data() : this;
    // kBarBottom - 16 is 8, so in a host 600 px high a bar 80 px high starts at 600 - 80 - 8 =
    // 512.
    const int h = m_bar->sizeHint().height();
    m_bar->setGeometry(0, host->height() - h - (kBarBottom - 16), host->width(), h);
    m_bar->raise();
}

} // namespace tovalia

#include "moc_store_settings_page.cpp"
