/*
 * Shows the state of the shop's LINE connection and lets the owner connect, replace the
 * credentials, test or disconnect. The controller does the work and holds the state; whenever it
 * signals a change, changed() updates the form and rebuild() makes the content anew from the
 * current status, error and role. The credential form is the exception: it is made once and moved
 * in and out of the rebuilt content, so typed text survives. Pointers to the other content widgets
 * hold until the next rebuild. The first load waits for the page's first show, and
 * confirmDisconnect() asks its question in a dialog.
 */
#include "pages/settings/line_connect_page.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "pages/settings/line_connect_form.h"
#include "pages/settings/line_connect_guide.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/shop_overlay.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/url_opening.h"
#include "widgets/settings/store_card_parts.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/status_hero.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 16;

QColor lineColor() { return currentTokens().groupColor(u"line"_s).solid; }

// The bot's avatar ringed in the LINE colour.
class RingedAvatar final : public QWidget {
public:
    static constexpr int kSize = 52;
    // The avatar gets radius 52 / 2 - 4 = 22 and a 44 by 44 box at (4, 4). The ring takes the
    // outer 2, which leaves a gap of 2 between ring and picture.
    RingedAvatar(const QString &name, const QString &pictureUrl, QNetworkAccessManager *nam, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kSize, kSize);
        auto *avatar = new ContactAvatar(name, pictureUrl, kSize / 2.0 - 4, nam, this);
        avatar->setGeometry(4, 4, kSize - 8, kSize - 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(lineColor(), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the whole stroke falls inside the widget and is not
        // cut off at the edges.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The guide and the connect form: side by side (11 : 9, 16 apart) from a width of 860, else one
// above the other, guide first.
class SplitRow final : public QWidget {
public:
    // The layout takes both widgets over as children of this row, whatever parent they had before.
    // It starts stacked and gets its real direction from the first resize.
    SplitRow(QWidget *first, QWidget *second, QWidget *parent) : QWidget(parent)
    {
        m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(kGap);
        // The stretch factors share the width left after the spacing: side by side at 1080, 1064
        // is split into about 585 and 479, as far as the widgets' minimum sizes allow.
        m_box->addWidget(first, 11, Qt::AlignTop);
        m_box->addWidget(second, 9, Qt::AlignTop);
    }
    bool sideBySide() const { return m_box->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The direction is touched only when the width crosses the threshold; resizing within one
        // arrangement leaves the layout alone.
        const bool beside = event->size().width() >= LineConnectPage::kSideBySideFrom;
        if (beside != sideBySide())
            m_box->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout *m_box;
};

// The card is made without a parent; the block or layout it is put into has to adopt it.
QWidget *cardOf(QWidget *child, const QMargins &padding = QMargins(16, 16, 16, 16))
{
    return new AppCard(child, padding);
}

StatusPill *pill(const QString &label, StatusTone tone, const QIcon &icon = {}, bool dot = false)
{
    auto *p = new StatusPill(label, tone);
    if (!icon.isNull())
        p->setIcon(icon);
    p->setDot(dot);
    return p;
}

} // namespace

LineConnectPage::LineConnectPage(WorkspaceController *ws, bool embedded, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_embedded(embedded)
{
    // Must come first: the handlers connected below and the closing rebuild() work through the
    // controller.
    m_ctl = new LineConnectController(ws, this, this);
    setObjectName(u"lineConnectPage"_s);
    setAutoFillBackground(!embedded);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Has no parent yet. Either the page body of the embedded form or the scroll area of the
    // stand-alone form takes it in.
    m_content = new QWidget;
    m_content->setObjectName(u"lineConnectContent"_s);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(kGap);

    if (embedded) {
        auto *header = new PageHeader(tr("LINE 連接"));
        header->setSubtitle(tr("透過 Messaging API 連接你的 LINE 官方帳號，顧客訊息才會進入收件匣並由 AI 回覆。"));
        m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
        header->setActions({m_refresh});
        m_body = new PageBody(header, {m_content}, kMaxContentWidth);
        new PullToRefresh(m_body, [this] { startLoad(); });
        root->addWidget(m_body);
    } else {
        auto *bar = new QWidget(this);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 10, 20, 10);
        row->setSpacing(10);
        QToolButton *back = iconButton(lineIcon(Icon::arrowBack), tr("返回"), 20, bar);
        row->addWidget(back);
        auto *heading = new KitText(title(), textStyle(TextRole::titleMedium).withWeight(600), bar);
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(heading, 1);
        m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, bar);
        row->addWidget(m_refresh);
        root->addWidget(bar);
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_content->setAutoFillBackground(false);
        m_scroll->setWidget(m_content);
        root->addWidget(m_scroll, 1);
        // The page does not close itself; it emits finished() and leaves the closing to whoever
        // opened it. The loss of the workspace or the shop goes the same way.
        connect(back, &QToolButton::clicked, this, &LineConnectPage::finished);
        // The page works on its workspace's shop; when that goes, so does the page.
        if (ws)
            connect(ws, &QObject::destroyed, this, &LineConnectPage::finished);
        closeWithShop(this, [this] { Q_EMIT finished(); });
    }
    connect(m_refresh, &QToolButton::clicked, this, &LineConnectPage::startLoad);
    // A change of role or of the workspace's webhook address shows; other changes of the
    // workspace leave the page as it is.
    if (ws)
        connect(ws, &WorkspaceController::changed, this, [this] {
            // Compared with the values that the last rebuild() recorded, so a workspace signal
            // about something else does not throw the widgets away.
            if (canManage() != m_builtManage || webhookAddress() != m_builtAddress)
                rebuild();
        });

    // Made once and kept as a hidden child of the page. rebuild() places it where the current
    // state calls for it.
    m_form = new LineCredentialForm(this);
    m_form->hide();
    // The click handler cannot wait for the save, so the coroutine runs detached and its progress
    // comes back through the controller's signals.
    connect(m_form, &LineCredentialForm::saveRequested, this,
            [this] { startDetached(m_ctl->save(m_form->secret(), m_form->token()), "LINE connect"); });
    connect(m_form, &LineCredentialForm::cancelRequested, this, [this] {
        // Cancelling drops what was typed, unlike the hero's "收起" button, which only toggles the
        // editing state. The fields are emptied before the controller announces any change.
        m_form->clear();
        m_ctl->cancelEditing();
    });
    connect(m_ctl, &LineConnectController::changed, this, &LineConnectPage::changed);
    connect(m_ctl, &LineConnectController::notice, this, [this](const QString &text) { ToastHost::showFor(this, text); });
    // The fields are emptied on this signal and not on each change, so a failed attempt does not
    // by itself cost the user the input.
    connect(m_ctl, &LineConnectController::credentialsTaken, m_form, &LineCredentialForm::clear);

    rebuild();
}

void LineConnectPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load runs once the page is first shown (a guard may keep it hidden while the
    // cloud service is not deployed), after the current frame, if the page still exists then.
    if (!m_started) {
        // Set before the timer is started, so hiding and showing the page again cannot queue a
        // second first load. The timer is bound to the page and does nothing if the page is gone.
        m_started = true;
        QTimer::singleShot(0, this, &LineConnectPage::startLoad);
    }
}

LineConnectPage::~LineConnectPage()
{
    // The credentials never outlive the page.
    if (m_form)
        m_form->clear();
}

QString LineConnectPage::title() const { return tr("連接 LINE 官方帳號"); }

// These accessors return null when the current state has no such widget. A result must not be kept
// across a rebuild, which replaces the widget behind it.
StatusHero *LineConnectPage::hero() const { return m_hero.data(); }
QPushButton *LineConnectPage::retestButton() const { return m_retest.data(); }
QPushButton *LineConnectPage::editButton() const { return m_edit.data(); }
QPushButton *LineConnectPage::disconnectButton() const { return m_disconnect.data(); }
Callout *LineConnectPage::testCallout() const { return m_testCallout.data(); }
LineCheckCard *LineConnectPage::checkCard() const { return m_checkCard.data(); }
Callout *LineConnectPage::lockCallout() const { return m_lockCallout.data(); }
Callout *LineConnectPage::inactiveCallout() const { return m_inactiveCallout.data(); }
Callout *LineConnectPage::mismatchCallout() const { return m_mismatchCallout.data(); }
CopyField *LineConnectPage::webhookField() const { return m_webhookField.data(); }
LineGuideExpander *LineConnectPage::guideExpander() const { return m_expander.data(); }
LineGuideSteps *LineConnectPage::guideSteps() const { return m_guide.data(); }

// The parent tells a placed form from a parked one: rebuild() parks it directly under the page,
// and placing it gives it another parent. isVisibleTo() also works while the page itself is not on
// screen.
bool LineConnectPage::showsForm() const { return m_form->isVisibleTo(this) && m_form->parentWidget() != this; }

void LineConnectPage::startLoad() { m_ctl->startLoad(); }

void LineConnectPage::changed()
{
    // The form outlives the rebuild, so the saving state has to be pushed into it here; the other
    // widgets pick up their state when they are made again.
    m_form->setSaving(m_ctl->isSaving());
    // The failure callout is made again only when the failure changed.
    if (m_ctl->saveError() != m_formError || m_ctl->lineRejected() != m_formRejected) {
        m_formError = m_ctl->saveError();
        m_formRejected = m_ctl->lineRejected();
        m_form->setError(m_formError, m_formRejected);
    }
    rebuild();
}

QCoro::Task<bool> LineConnectPage::confirmDisconnect()
{
    // The page can be destroyed while the dialog is open, so after the wait it may be reached only
    // through this guarded pointer.
    QPointer<LineConnectPage> self(this);
    auto *text = new KitText(tr("中斷後，顧客傳來的訊息不會再進入收件匣，AI 也不會回覆。") + u"\n"_s
                                 + tr("已儲存的對話紀錄不會被刪除，之後可以重新貼上憑證再次連接。"),
                             textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    text->setWordWrap(true);
    // The dialog belongs to the window and deletes itself on closing, which is why it too is held
    // by a guarded pointer and not used after the wait.
    QPointer<AppDialog> dialog = new AppDialog(tr("中斷 LINE 連接？"), lineIcon(Icon::linkOff), text, window());
    dialog->setObjectName(u"lineDisconnectDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    auto *confirm = new DangerButton(tr("中斷連接"), dialog);
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({cancel, confirm});
    dialog->open();
    // Waits for the answer or for the dialog's destruction, so closing the window underneath
    // cannot leave the caller waiting for good.
    const std::optional<int> answer = co_await signalOrDestroyed(dialog.data(), &QDialog::finished);
    // True needs both a surviving page and an explicit accept. Cancelling, dismissing the dialog
    // or losing it all count as no.
    co_return self && answer == std::optional<int>(QDialog::Accepted);
}

// ---- The view

void LineConnectPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeStandAloneMargins();
}

void LineConnectPage::placeStandAloneMargins()
{
    // Embedded, the content keeps margins of 0, as the page body was given the maximum width
    // instead.
    if (m_embedded)
        return;
    // 24 on every side; on a window wider than 1128 the sides grow so that the content is 1080
    // wide and centred.
    const int side = width() > kCentredFrom ? (width() - kMaxContentWidth) / 2 : 24;
    // The two cases meet without a jump: at 1128 the fixed margin is 24, and (1128 - 1080) / 2 is
    // 24 as well. At 1400 each side gets 160.
    m_contentLayout->setContentsMargins(side, 24, side, 24);
}

// Discards the content and builds it again from the current state, with one of three results:
// loading, load error or the full content. Each branch ends by setting the margins. Code added
// here must not rely on a content widget from before the call, apart from the form.
void LineConnectPage::rebuild()
{
    // A field of the form that has the keyboard keeps it across the rebuild.
    QPointer<QWidget> typing = QApplication::focusWidget();
    // Focus outside the form is not restored: a focused button in the old content is about to be
    // replaced.
    if (typing && !m_form->isAncestorOf(typing))
        typing = nullptr;
    // Given back once the rebuilt widgets have been shown (a widget added to a shown parent shows
    // from the event loop).
    const auto refocus = qScopeGuard([typing] {
        // As a scope guard this runs on each of the three ways out of the function, the two early
        // returns included.
        if (!typing)
            return;
        QMetaObject::invokeMethod(
            typing.data(),
            [typing] {
                // Checked a second time because the field may have been hidden or destroyed
                // between queuing the call and running it.
                if (typing && typing->isVisible())
                    typing->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    });
    // The form leaves the old widgets before they go: it holds what the user typed.
    m_form->hide();
    // Under the page itself the form belongs to no layout, and the explicit hide keeps it from
    // floating over the content. Left in its old card, it would be cleared away with that card.
    m_form->setParent(this);
    clearLayout(m_contentLayout);
    // Reset by hand, so the accessors report nothing from here on, no matter when the old widgets
    // are actually deleted.
    for (QPointer<QWidget> *made : {&m_errorState, &m_guideCard})
        *made = nullptr;
    m_hero = nullptr;
    m_retest = m_edit = m_disconnect = nullptr;
    m_testCallout = m_lockCallout = m_inactiveCallout = m_mismatchCallout = nullptr;
    m_checkCard = nullptr;
    m_webhookField = nullptr;
    m_expander = nullptr;
    m_guide = nullptr;
    // Recorded before any early return, so the workspace handler compares with what is really on
    // screen even in the loading and error states.
    m_builtManage = canManage();
    m_builtAddress = webhookAddress();
    // The refresh button sits outside the rebuilt content, so it is updated in place. Disabling it
    // prevents a second click during a load.
    if (m_refresh)
        m_refresh->setEnabled(!isLoading());
    // The placeholder is for a load with nothing to show yet. Once a status is known, a reload
    // keeps the content and adds just a thin bar.
    if (!status() && isLoading()) {
        if (m_embedded) {
            m_contentLayout->addWidget(new SkeletonCard(2, 120));
            m_contentLayout->addWidget(new SkeletonCard(4));
            m_contentLayout->addStretch(1);
        } else {
            m_contentLayout->addStretch(1);
            m_contentLayout->addWidget(new SpinnerWidget(32, 3), 0, Qt::AlignHCenter);
            m_contentLayout->addStretch(1);
        }
        placeStandAloneMargins();
        return;
    }
    // A load error takes over the page only while no status is known; after a failed reload the
    // last known status stays visible.
    if (!status() && loadError()) {
        auto *retry = filledButton(tr("重試"));
        retry->setIcon(lineIcon(Icon::refresh));
        connect(retry, &QPushButton::clicked, this, &LineConnectPage::startLoad);
        EmptyState::Options options;
        options.action = retry;
        options.groupKey = u"line"_s;
        auto *state = new EmptyState(lineIcon(Icon::cloudOff), tr("無法取得 LINE 連接狀態"), *loadError(), options);
        state->setObjectName(u"lineLoadError"_s);
        m_errorState = state;
        m_contentLayout->addStretch(1);
        m_contentLayout->addWidget(state);
        m_contentLayout->addStretch(1);
        placeStandAloneMargins();
        return;
    }
    buildContent(m_contentLayout);
    m_contentLayout->addStretch(1);
    placeStandAloneMargins();
}

void LineConnectPage::buildContent(QVBoxLayout *column)
{
    // Reached with a status at hand, because rebuild() returns earlier when a load has none. The
    // range 0 to 0 makes the bar a busy indicator without a percentage.
    if (isLoading()) {
        auto *bar = new QProgressBar;
        bar->setObjectName(u"lineLoadingBar"_s);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        column->addWidget(bar);
    }
    column->addWidget(buildHero());
    // This test is the precondition of buildTestCallout(), which reads the result without checking
    // it.
    if (testResult())
        column->addWidget(buildTestCallout());
    if (showsCheckCard()) {
        auto *card = new LineCheckCard;
        m_checkCard = card;
        column->addWidget(card);
    }
    const bool manage = canManage();
    if (!manage) {
        auto *lock = new Callout(tr("只有店主可以連接、更換或中斷 LINE 官方帳號；你可以查看狀態與重新測試。"), StatusTone::neutral);
        lock->setIcon(lineIcon(Icon::lock));
        m_lockCallout = lock;
        column->addWidget(lock);
    }

    // Made before the branch because both arrangements show the address, one in a settings block
    // and the other in a card above the guide.
    auto *copy = new CopyField(webhookAddress(), u" Webhook URL"_s);
    m_webhookField = copy;
    // The compact arrangement serves anyone who may not manage the connection, connected or not,
    // and the owner once connected. Only an owner without a connection goes on to the full guide
    // with the form.
    if (!manage || configured()) {
        auto *webhook = new SettingsBlock(u"Webhook URL"_s, storeAtTop(cardOf(copy)), true);
        webhook->setSubtitle(tr("儲存憑證時會自動設定到 LINE，一般不需要手動貼上。"));
        webhook->setAside(new AsideTip(lineIcon(Icon::lightbulb),
                                       tr("若 LINE Developers 上的網址不同，可以複製後貼到「Messaging API → Webhook URL」。")));
        column->addWidget(webhook);
        if (manage && isEditing()) {
            m_form->setMode(LineCredentialForm::Mode::replace);
            auto *replace = new SettingsBlock(tr("更新憑證"), m_form);
            replace->setSubtitle(tr("更換官方帳號或重新發行 token 後，貼上新的憑證並儲存。"));
            // Lifts the explicit hide from the start of rebuild(). A widget hidden that way does
            // not appear along with its parent, so without this the block would show a title and
            // no form.
            m_form->show();
            column->addWidget(replace);
        }
        auto *expander = new LineGuideExpander;
        // The expander is new after each rebuild, so the page remembers whether it was open. It is
        // restored before the signal is connected and written back whenever the user toggles it.
        expander->setOpen(m_guideOpen);
        connect(expander, &LineGuideExpander::toggled, this, [this](bool open) { m_guideOpen = open; });
        m_expander = expander;
        // Set even while the expander is closed, so guideSteps() returning a widget does not mean
        // that the steps are visible.
        m_guide = expander->steps();
        auto *guide = new SettingsBlock(tr("設定步驟說明"), storeAtTop(cardOf(expander, QMargins(8, 8, 8, 8))));
        guide->setSubtitle(tr("需要重新取得憑證時可以參考。"));
        column->addWidget(guide);
        return;
    }

    // The owner, not connected yet: the address, then the guide beside (or above) the form.
    auto *webhookBody = new QWidget;
    auto *webhookColumn = new QVBoxLayout(webhookBody);
    webhookColumn->setContentsMargins(0, 0, 0, 0);
    webhookColumn->setSpacing(12);
    webhookColumn->addWidget(wrappedMutedKitText(tr("儲存憑證時會自動設定到 LINE，一般不需要手動貼上。"), TextRole::bodyMedium));
    webhookColumn->addWidget(copy);
    auto *webhookCard = new SectionCard(u"Webhook URL"_s, lineIcon(Icon::webhook), webhookBody);
    webhookCard->setGroupKey(u"line"_s);
    column->addWidget(webhookCard);

    auto *steps = new LineGuideSteps;
    m_guide = steps;
    auto *guideCard = new SectionCard(tr("設定步驟"), lineIcon(Icon::route), steps);
    guideCard->setGroupKey(u"line"_s);
    guideCard->setSubtitle(tr("大約 10 分鐘。需要用管理 LINE 官方帳號的 LINE 帳號登入。"));
    m_guideCard = guideCard;
    m_form->setMode(LineCredentialForm::Mode::connect);
    m_form->show();
    // The row takes the form over from the page, which is also what makes showsForm() true. Both
    // widgets must be complete by now, but the direction is settled later, by the row's width.
    column->addWidget(new SplitRow(guideCard, m_form, nullptr));
}

// Builds the status header. Without a connection it has just a title and pills; with one it adds
// the actions, the address that LINE reports and the warnings that follow from it. The status is
// dereferenced in the connected branch alone.
QWidget *LineConnectPage::buildHero()
{
    StatusHero *hero = nullptr;
    if (!configured()) {
        auto *chip = new IconChip(lineIcon(Icon::linkOff), 52);
        chip->setGroupKey(u"line"_s);
        hero = new StatusHero(chip, tr("尚未連接 LINE 官方帳號"));
        hero->setSubtitle(tr("依照下方步驟取得兩組憑證並貼上，就能在收件匣回覆顧客，並讓 AI 自動回答常見問題。"));
        hero->setPills({pill(tr("尚未連接"), StatusTone::neutral, {}, true),
                        pill(tr("大約 10 分鐘"), StatusTone::neutral, lineIcon(Icon::schedule))});
    } else {
        // This reference serves the building only. The click handlers go back to the controller,
        // since the status may have been replaced by the time they run.
        const LineStatus &s = *status();
        const QString name = s.bot ? s.bot->displayName : QString();
        auto *avatar = new RingedAvatar(name, s.bot ? s.bot->pictureUrl : QString(), m_ws ? m_ws->nam() : nullptr, nullptr);
        hero = new StatusHero(avatar, name.isEmpty() ? tr("LINE 官方帳號") : name);
        // The name and the ID come from LINE, so they are shown literally; a name such as
        // "<b>A</b>" must not be read as markup.
        hero->titleLabel()->setTextFormat(Qt::PlainText);
        hero->subtitleLabel()->setTextFormat(Qt::PlainText);
        if (s.bot)
            hero->setSubtitle(s.bot->basicId);
        // A missing webhook record means that the state is unknown, so it gets a neutral pill and
        // not the red one for a webhook that is known to be off.
        StatusPill *webhook = !s.webhook        ? pill(tr("Webhook 無法取得狀態"), StatusTone::neutral)
                              : s.webhook->active ? pill(tr("Webhook 已啟用"), StatusTone::success, {}, true)
                                                  : pill(tr("Webhook 未啟用"), StatusTone::danger, lineIcon(Icon::warning));
        hero->setPills({pill(tr("已連接"), StatusTone::success, lineIcon(Icon::check)), webhook});

        QList<QWidget *> actions;
        auto *retest = outlinedButton(tr("重新測試"));
        retest->setIcon(lineIcon(Icon::networkCheck));
        connect(retest, &QPushButton::clicked, this, [this] { startDetached(m_ctl->retest(), "LINE webhook test"); });
        // The button is new after each rebuild, so a running test has to be marked on it again;
        // otherwise it would look idle while the test goes on.
        if (isTesting())
            setButtonBusy(retest, true, {}, true);
        m_retest = retest;
        actions << retest;
        if (canManage()) {
            auto *edit = outlinedButton(isEditing() ? tr("收起") : tr("更新憑證"));
            edit->setIcon(lineIcon(isEditing() ? Icon::unfold : Icon::key));
            connect(edit, &QPushButton::clicked, this, [this] {
                // Closing the form with "收起" keeps what was typed and the error.
                m_ctl->setEditing(!m_ctl->isEditing());
            });
            m_edit = edit;
            actions << edit;
            auto *disconnect = dangerTextButton(tr("中斷連接"));
            disconnect->setIcon(lineIcon(Icon::linkOff, [] { return currentTheme().scheme.error; }));
            connect(disconnect, &QPushButton::clicked, this,
                    [this] { startDetached(m_ctl->disconnectChannel(), "LINE disconnect"); });
            // Same reason as for the test button, with the error colour passed so that the busy
            // look matches the red text.
            if (isDisconnecting())
                setButtonBusy(disconnect, true, [](const AppTheme &t) { return t.scheme.error; }, true);
            m_disconnect = disconnect;
            actions << disconnect;
        }
        hero->setActions(actions);

        auto *footer = new QWidget;
        auto *footerColumn = new QVBoxLayout(footer);
        footerColumn->setContentsMargins(0, 0, 0, 0);
        footerColumn->setSpacing(0);
        // A missing webhook record and an empty address both show as a dash, so the fact never has
        // a blank value.
        const QString endpoint = s.webhook && !s.webhook->endpoint.isEmpty() ? s.webhook->endpoint : u"—"_s;
        footerColumn->addWidget(new HeroFacts({new HeroFact(tr("LINE 端設定的 Webhook 網址"), endpoint)}));
        auto *notes = new QVBoxLayout;
        // The bottom padding stays 0 until a note has been added, so a header without warnings has
        // no empty strip under the address.
        notes->setContentsMargins(StatusHero::kPadding, 0, StatusHero::kPadding, 0);
        notes->setSpacing(10);
        // Needs a known webhook state; when LINE reported none, the neutral pill above is all that
        // is said.
        if (s.webhook && !s.webhook->active) {
            auto *inactive = new Callout(
                tr("LINE 端的 Webhook 尚未開啟，顧客的訊息不會送到這裡。請到 LINE 官方帳號管理後台「設定 → 回應設定」打開「Webhook」（或 LINE Developers 的「Use webhook」），再按「重新整理」。"),
                StatusTone::danger);
            auto *open = textButton(tr("開啟 LINE Developers"));
            connect(open, &QPushButton::clicked, this, [this] { openUrl(this, lineDevelopersConsoleUrl()); });
            inactive->setTrailing(open);
            m_inactiveCallout = inactive;
            notes->addWidget(inactive);
        }
        // Independent of the previous check, so both warnings can appear, one below the other.
        if (!s.endpointMatches()) {
            auto *mismatch = new Callout(
                tr("LINE 上設定的 Webhook 網址和你的雲端客服不同（可能被手動改過）。請按「更新憑證」重新儲存一次，系統會自動改回正確網址。"),
                StatusTone::danger);
            m_mismatchCallout = mismatch;
            notes->addWidget(mismatch);
        }
        if (notes->count() > 0)
            notes->setContentsMargins(StatusHero::kPadding, 0, StatusHero::kPadding, StatusHero::kPadding);
        footerColumn->addLayout(notes);
        hero->setFooter(footer);
    }
    // Applied to both variants and given as a function of the theme, so the accent is not tied to
    // the colour in force at this moment.
    hero->setAccentFn([](const AppTheme &t) { return t.tokens.groupColor(u"line"_s).solid; });
    hero->setObjectName(u"lineStatusHero"_s);
    m_hero = hero;
    return hero;
}

// Must be called only while testResult() holds a value. Success has a fixed text, while a failure
// is explained by webhookTestFailureText() from the result itself.
QWidget *LineConnectPage::buildTestCallout()
{
    const WebhookTestResult &result = *testResult();
    Callout *callout = nullptr;
    if (result.success) {
        callout = new Callout(tr("LINE 已經可以把顧客的訊息送到你的雲端客服。"), StatusTone::success);
        callout->setTitle(tr("Webhook 測試成功"));
        callout->setIcon(lineIcon(Icon::checkCircle));
    } else {
        callout = new Callout(webhookTestFailureText(result), StatusTone::danger);
        callout->setTitle(tr("Webhook 測試失敗"));
        callout->setIcon(lineIcon(Icon::error));
    }
    callout->setObjectName(u"lineTestCallout"_s);
    m_testCallout = callout;
    return callout;
}

} // namespace tovalia

#include "moc_line_connect_page.cpp"
