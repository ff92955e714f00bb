/*
 * Builds the page on which a broadcast is written and takes it through saving, testing, scheduling
 * and sending. The view holds the working audience, drafts and send time, while the controller
 * holds the stored broadcast, whose status decides whether the page can be edited. An edit changes
 * the view's own copy first and the cards are then redrawn from it. Audience changes also start a
 * delayed count, which feeds the estimate, the quota note and the send button. Network calls and
 * dialogs are awaited in coroutines, which check that the page still exists before they touch it
 * again.
 */
#include "widgets/broadcast/broadcast_editor.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/customer/customer_api.h"
#include "models/customer/customer_tag_store.h"
#include "models/richmenu/richmenu_models.h"
#include "models/workspace_scope.h"
#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/broadcast/broadcast_audience.h"
#include "widgets/broadcast/broadcast_customer_picker.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/hairline.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/common/page_header.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/customer/customer_common.h"
#include "widgets/common/toast_host.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// From this page width on, the preview and sending cards have a column of their own; below it they
// follow the messages in the left column.
constexpr int kTwoColumnsFrom = 940;
// From this page width on, the right column is 400 wide instead of 360.
constexpr int kWideRightFrom = 1140;
// Compared with the height of the window, not of the page: a window 760 high shows the subtitle
// and one 759 high does not.
constexpr int kSubtitleFromHeight = 760;
constexpr int kTitleLimit = 60;

// Stacks `parts` from top to bottom without outer margins. The layout makes the new box their
// parent, and the caller places the box, which has no parent yet.
QWidget *vbox(const QList<QWidget *> &parts, int spacing)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget *w : parts)
        v->addWidget(w);
    return box;
}

// The content is resized to the width of the viewport, so the horizontal scroll bar can stay off.
QScrollArea *scroller()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// No broadcast means one that was never stored. A status without a case of its own gets the draft
// text, so a new status that needs other words needs a case here. The translation context is
// spelled out because a free function has no tr() of its own.
QString subtitleOf(const std::optional<Broadcast> &b)
{
    if (!b)
        return QCoreApplication::translate("BroadcastEditorView", "挑選對象、寫好訊息，先傳給自己測試，再立即送出或排程。");
    if (b->status == u"sending")
        return QCoreApplication::translate("BroadcastEditorView", "正在傳送，可以隨時回到列表，傳送會在背景繼續。");
    if (b->status == u"sent")
        return QCoreApplication::translate("BroadcastEditorView", "已送出，以下是當時的對象與內容。");
    if (b->status == u"scheduled")
        return QCoreApplication::translate("BroadcastEditorView", "已排程，送出前仍可以修改或取消。");
    return QCoreApplication::translate("BroadcastEditorView", "草稿只有你看得到，送出前可以隨時修改。");
}

} // namespace

// ---- Question dialog --------------------------------------------------------------------------

BroadcastQuestionDialog::BroadcastQuestionDialog(const QString &title, const QIcon &icon, QWidget *content,
                                                 const QString &refuseLabel, const QString &confirmLabel,
                                                 BroadcastQuestionLook look, QWidget *parent)
    : ChoiceDialog(title, icon, content, parent)
{
    // The look decides the dialog's weight. Plain is not destructive; warning is destructive but
    // keeps the filled confirm button; danger is destructive, uses a DangerButton and also shows
    // the close button.
    setDestructive(look != BroadcastQuestionLook::plain);
    setGroupKey(u"customers"_s);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(look == BroadcastQuestionLook::danger);
    m_refuse = textButton(refuseLabel, this);
    if (look == BroadcastQuestionLook::danger)
        m_confirm = new DangerButton(confirmLabel, this);
    else
        m_confirm = filledButton(confirmLabel, this);
    connect(m_refuse, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ChoiceDialog::confirm);
    setActions({m_refuse, m_confirm});
}

namespace {

// Opens the question without blocking: open() returns at once and the caller awaits the answer
// with answerOf. The dialog deletes itself after closing, so the returned pointer must not be used
// once the answer is there. `destructive` chooses between the warning and the plain look; the
// danger look is not used here.
BroadcastQuestionDialog *openQuestion(QWidget *context, const QString &title, Icon icon, QWidget *content,
                                      const QString &refuse, const QString &confirm, bool destructive)
{
    const BroadcastQuestionLook look = destructive ? BroadcastQuestionLook::warning : BroadcastQuestionLook::plain;
    auto *dialog = new BroadcastQuestionDialog(title, lineIcon(icon), content, refuse, confirm, look,
                                               dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace

// ---- The page ---------------------------------------------------------------------------------

BroadcastEditorView::BroadcastEditorView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                                         std::optional<Broadcast> broadcast, std::optional<MessageQuota> quota,
                                         QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_customers(customers), m_quota(std::move(quota)),
      m_ctl(new BroadcastEditorController(api, broadcast, this))
{
    setObjectName(u"bc-editor"_s);
    // Through these hooks the controller shows a notice or asks one of its two questions, about
    // the quota and about discarding changes, without knowing the page's widgets.
    m_ctl->hooks().snack = [this](const QString &text, bool error) { snack(text, error); };
    m_ctl->hooks().askQuota = [this](const QString &message) { return askQuota(message); };
    m_ctl->hooks().askDiscard = [this] { return askDiscard(); };
    // A plain change redraws only the top bar and the send card. A changed broadcast redraws the
    // whole page, because its new status can turn an editable page into a read-only one.
    connect(m_ctl, &BroadcastEditorController::changed, this, &BroadcastEditorView::refreshBusy);
    connect(m_ctl, &BroadcastEditorController::broadcastChanged, this, &BroadcastEditorView::refresh);
    connect(m_ctl, &BroadcastEditorController::closeRequested, this, &BroadcastEditorView::closeRequested);
    m_previewTimer.setSingleShot(true);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { startDetached(countAudience(), "audience count"); });

    // Opening: the stored audience, messages and time.
    m_audience = BroadcastAudience::fresh(now().date().month());
    if (broadcast) {
        m_audience = BroadcastAudience::fromSegment(broadcast->segment, now().date().month());
        // Each draft gets an id from a counter that only goes up. The messages card names drafts
        // by this id, so it still finds the right one after moves and removals, and the id of a
        // removed draft is not given out again.
        for (const BroadcastMessage &m : broadcast->messages)
            m_msgs << BroadcastDraft{++m_nextId, m};
        if (broadcast->scheduledAt) {
            m_scheduled = true;
            m_at = broadcast->scheduledAt;
        }
    }
    // The page starts with at least one draft, and removeDraft refuses to take the last one.
    if (m_msgs.isEmpty())
        m_msgs << BroadcastDraft{++m_nextId, BroadcastMessage{}};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    m_body = new QWidget;
    auto *bodyRow = new QHBoxLayout(m_body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    m_leftScroll = scroller();
    m_rightScroll = scroller();
    bodyRow->addWidget(m_leftScroll, 1);
    bodyRow->addWidget(m_rightScroll, 0);
    column->addWidget(m_body, 1);

    // Left: name or status, audience, messages; right: preview and sending.
    m_nameCard = buildNameCard();
    m_statusCard = buildStatusCard();
    m_messagesCard = new BroadcastMessagesCard;
    connect(m_messagesCard, &BroadcastMessagesCard::addRequested, this, &BroadcastEditorView::addDraft);
    connect(m_messagesCard, &BroadcastMessagesCard::draftChanged, this, &BroadcastEditorView::changeDraft);
    connect(m_messagesCard, &BroadcastMessagesCard::removeRequested, this, &BroadcastEditorView::removeDraft);
    connect(m_messagesCard, &BroadcastMessagesCard::moveUpRequested, this, &BroadcastEditorView::moveDraftUp);

    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setSpacing(16);
    leftColumn->addWidget(m_statusCard);
    leftColumn->addWidget(m_nameCard);
    leftColumn->addWidget(buildAudienceCard());
    leftColumn->addWidget(m_messagesCard);
    // An empty holder below the messages. refreshLayout moves the preview and sending cards into
    // it when the page is too narrow for two columns.
    auto *tail = new QWidget;
    m_leftTail = new QVBoxLayout(tail);
    m_leftTail->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(tail);
    leftColumn->addStretch(1);
    m_leftContent = left;
    m_leftScroll->setWidget(left);

    // Both cards sit in one widget, so that refreshLayout can move them between the columns as a
    // unit.
    m_rightContent = vbox({buildPreviewCard(), buildSendCard()}, 16);
    auto *rightBox = new QWidget;
    m_rightHolder = new QVBoxLayout(rightBox);
    m_rightHolder->addWidget(m_rightContent);
    m_rightHolder->addStretch(1);
    m_rightScroll->setWidget(rightBox);

    // refresh() and refreshLayout() reach into all the cards and holders, so they can run only
    // once everything above has been built.
    refresh();
    refreshLayout();
    // Gives the controller the state the page opened with. choices() reads the title and test id
    // fields, which the name and send cards create, so this cannot move up before them.
    m_ctl->setOpened(choices());

    // The stored broadcast of a sending is read again at once, then every 5 seconds.
    if (broadcast && broadcast->status == u"sending")
        startDetached(m_ctl->reread(), "broadcast re-read");
    // The audience: its count at once, the tags, the services and the names of picked customers.
    refreshPreview(true);
    // Tags are loaded only with both a workspace and a customer API; without either the page still
    // opens.
    if (m_ws && m_customers) {
        if (WorkspaceScope *scope = WorkspaceScope::of(m_ws.data())) {
            if (CustomerTagStore *tags = scope->customerTags())
                startDetached(tags->load(CustomerApi(m_customers->api())), "customer tags");
        }
    }
    startDetached(loadServices(), "broadcast services");
    if (!m_audience.customerIds.isEmpty())
        startDetached(loadCustomerNames(), "picked customer names");
}

BroadcastEditorView::~BroadcastEditorView()
{
    // Both timers are stopped first, so that no timeout starts new work on a page that is being
    // taken down.
    m_ctl->pollTimer()->stop();
    m_previewTimer.stop();
}

// Uses the workspace's clock when there is one and the system clock otherwise. The result is in
// local time, on which the audience's month and the schedule checks are based.
QDateTime BroadcastEditorView::now() const
{
    const Clock *clock = m_ws && m_ws->clock() ? m_ws->clock() : SystemClock::instance();
    return clock->now().toLocalTime();
}

QList<BroadcastMessage> BroadcastEditorView::messages() const
{
    QList<BroadcastMessage> out;
    for (const BroadcastDraft &d : m_msgs)
        out << d.message;
    return out;
}

// Gathers the page's input in one value, used for the opening state and again when the user
// leaves. An input added to the page has to be added here too, or the controller does not hear of
// it at either moment.
BroadcastEditorChoices BroadcastEditorView::choices() const
{
    return {m_title->text(), segment(), messages(), m_scheduled, m_at, m_testId->text()};
}

// A broadcast that was never stored is editable. Otherwise the stored status decides, and it is
// asked for anew each time because it can change while the page is open.
bool BroadcastEditorView::readOnly() const
{
    const std::optional<Broadcast> &stored = m_ctl->broadcast();
    return stored && !BroadcastStatus::editable(stored->status);
}

// One personal message is enough: two plain drafts and one with a customer variable make the whole
// broadcast personal, which changes how its sending is described.
bool BroadcastEditorView::personal() const
{
    for (const BroadcastDraft &d : m_msgs) {
        if (d.message.personal())
            return true;
    }
    return false;
}

std::optional<QString> BroadcastEditorView::validate() const { return broadcastDraftsProblem(messages()); }

void BroadcastEditorView::snack(const QString &text, bool error) { showCustomerSnack(this, text, std::nullopt, error); }

// The small redraw for a controller change; it leaves the drafts, the preview and the estimate
// alone.
void BroadcastEditorView::refreshBusy()
{
    refreshTopBar();
    refreshSendCard();
}

// ---- Drafts -----------------------------------------------------------------------------------

void BroadcastEditorView::addDraft(const QString &type)
{
    // A request on a read-only page or with the list already full is ignored here, whatever the
    // card lets through.
    if (readOnly() || m_msgs.size() >= BroadcastMessagesCard::kMaxDrafts)
        return;
    BroadcastMessage message;
    message.type = type;
    m_msgs << BroadcastDraft{++m_nextId, message};
    refresh();
}

void BroadcastEditorView::changeDraft(int id, const BroadcastMessage &message)
{
    if (readOnly())
        return;
    // An id that no draft carries changes nothing; the cards are then just redrawn from the same
    // drafts.
    for (BroadcastDraft &d : m_msgs) {
        if (d.id == id)
            d.message = message;
    }
    refresh();
}

void BroadcastEditorView::removeDraft(int id)
{
    // With a single draft left the size is 1, so the request is ignored and the broadcast keeps a
    // message.
    if (readOnly() || m_msgs.size() < 2)
        return;
    QList<BroadcastDraft> rest;
    for (const BroadcastDraft &d : std::as_const(m_msgs)) {
        if (d.id != id)
            rest << d;
    }
    m_msgs = rest;
    refresh();
}

void BroadcastEditorView::moveDraftUp(int id)
{
    if (readOnly())
        return;
    // Begins at 1 because the first draft has no place above it. With the ids 4, 7 and 9, moving 9
    // up finds it at index 2 and gives 4, 9, 7.
    for (int i = 1; i < m_msgs.size(); ++i) {
        if (m_msgs[i].id == id) {
            QList<BroadcastDraft> next = m_msgs;
            next.move(i, i - 1);
            m_msgs = next;
            break;
        }
    }
    refresh();
}

// ---- Views ------------------------------------------------------------------------------------

QWidget *BroadcastEditorView::buildTopBar()
{
    // The title, subtitle and pill are left empty here; refreshTopBar fills them from the stored
    // broadcast.
    m_header = new PageHeader(QString());
    m_header->setIcon(lineIcon(Icon::megaphone));
    m_statusPill = new StatusPill(QString());
    m_statusPill->setDot(true);
    m_back = outlinedButton(tr("返回列表"));
    m_back->setObjectName(u"bc-back"_s);
    m_back->setIcon(lineIcon(Icon::arrowBack));
    // The page does not close itself. The controller receives the current choices and decides, and
    // its closeRequested is passed on as the page's own signal.
    connect(m_back, &QPushButton::clicked, this, [this] { startDetached(m_ctl->leave(choices()), "broadcast leave"); });
    m_save = outlinedButton(tr("儲存草稿"));
    m_save->setObjectName(u"bc-save"_s);
    m_save->setIcon(lineIcon(Icon::save));
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(saveDraft(), "broadcast save"); });
    m_header->setActions({m_statusPill, m_back, m_save});
    return m_header;
}

QWidget *BroadcastEditorView::buildNameCard()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *label = wrappedKitText(tr("群發名稱"), textStyle(TextRole::labelMedium));
    m_title = new QLineEdit;
    m_title->setObjectName(u"bc-title"_s);
    m_title->setAccessibleName(tr("群發名稱"));
    m_title->setPlaceholderText(tr("只有你看得到，例如：十二月會員優惠"));
    m_title->addAction(lineIcon(Icon::tag), QLineEdit::LeadingPosition);
    // The limit of 60 counts code points rather than UTF-16 units, so a character stored as a
    // surrogate pair uses up one place, not two.
    m_title->setValidator(new TextLimitValidator(TextLimit(kTitleLimit, TextLimit::Unit::codePoints), m_title, {},
                                                 TextLimitValidator::Overflow::cut));
    m_title->setText(m_ctl->broadcast() ? m_ctl->broadcast()->title : QString());
    label->setBuddy(m_title);
    v->addWidget(label);
    v->addWidget(m_title);
    auto *card = new AppCard(box);
    card->setObjectName(u"bc-name-card"_s);
    return card;
}

SectionCard *BroadcastEditorView::buildStatusCard()
{
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    // The order matters: refreshStatusCard fills m_metrics by index, with the recipients at 0, the
    // sent count at 1 and the failed count at 2.
    const QStringList labels{tr("對象"), tr("成功"), tr("失敗")};
    for (int i = 0; i < 3; ++i) {
        auto *label = wrappedMutedKitText(labels[i]);
        m_metrics[i] = wrappedKitText(QString(), textStyle(TextRole::headlineSmall).withSize(24));
        m_metrics[i]->setObjectName(u"bc-metric-"_s + QString::number(i));
        metrics->addWidget(vbox({label, m_metrics[i]}, 2), 1);
    }
    v->addLayout(metrics);
    m_meter = new MeterBar(0, 8, 101);
    m_progressLine = wrappedKitText(QString(), textStyle(TextRole::bodySmall));
    m_progressLine->setObjectName(u"bc-progress-line"_s);
    // The meter and its line share a box, so that they are shown and hidden together.
    m_progressBox = vbox({m_meter, m_progressLine}, 6);
    v->addWidget(m_progressBox);
    m_errorNote = new Callout(QString(), StatusTone::danger);
    m_errorNote->setIcon(lineIcon(Icon::error));
    v->addWidget(m_errorNote);
    auto *card = new SectionCard(tr("傳送狀態"), lineIcon(Icon::barChart), body);
    card->setObjectName(u"bc-status-card"_s);
    m_sentAt = wrappedKitText(QString(), textStyle(TextRole::bodySmall));
    m_sentAt->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    card->setTrailing(m_sentAt);
    return card;
}

QWidget *BroadcastEditorView::buildAudienceCard()
{
    // Stays null without a workspace or its scope; the audience card then works without tag
    // suggestions.
    CustomerTagStore *tags = nullptr;
    if (WorkspaceScope *scope = m_ws ? WorkspaceScope::of(m_ws.data()) : nullptr)
        tags = scope->customerTags();
    m_audienceCard = new BroadcastAudienceCard(m_audience, tags);
    m_audienceCard->setReadOnly(readOnly());
    connect(m_audienceCard, &BroadcastAudienceCard::edited, this, &BroadcastEditorView::segChanged);
    connect(m_audienceCard, &BroadcastAudienceCard::pickRequested, this,
            [this] { startDetached(pickCustomers(), "customer picker"); });
    return m_audienceCard;
}

QWidget *BroadcastEditorView::buildPreviewCard()
{
    m_previewCard = new BroadcastPreviewCard(m_ws ? m_ws->nam() : nullptr);
    m_previewCard->chat()->setNetwork(m_ws ? m_ws->nam() : nullptr);
    return m_previewCard;
}

QWidget *BroadcastEditorView::buildSendCard()
{
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    v->addWidget(wrappedKitText(tr("先傳給自己測試"), textStyle(TextRole::titleSmall).withWeight(600)));
    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(8);
    m_testId = new QLineEdit;
    m_testId->setObjectName(u"bc-test-id"_s);
    m_testId->setAccessibleName(tr("LINE userId（U 開頭）"));
    m_testId->setPlaceholderText(tr("LINE userId（U 開頭）"));
    m_testId->setFont(monospaceFont(textStyle(TextRole::bodyMedium)));
    // A user id is not a word, so prediction and automatic capitals are turned off to keep the
    // input method from altering it.
    m_testId->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_test = outlinedButton(tr("測試"));
    m_test->setObjectName(u"bc-test"_s);
    connect(m_test, &QPushButton::clicked, this, [this] { startDetached(test(), "broadcast test"); });
    testRow->addWidget(m_testId, 1);
    testRow->addWidget(m_test);
    v->addLayout(testRow);
    v->addWidget(wrappedMutedKitText(tr("在收件匣自己的對話中按「複製 LINE userId」取得。測試訊息不計入群發紀錄。")));

    v->addWidget(new Hairline);
    v->addWidget(wrappedKitText(tr("傳送時間"), textStyle(TextRole::titleSmall).withWeight(600)));
    m_mode = new SegmentedControl({{tr("立即傳送"), lineIcon(Icon::bolt)}, {tr("排程傳送"), lineIcon(Icon::schedule)}});
    m_mode->setObjectName(u"bc-send-mode"_s);
    m_mode->setFullWidth(true);
    m_mode->setCurrentIndex(m_scheduled ? 1 : 0);
    connect(m_mode, &SegmentedControl::chosen, this, [this](int i) { setScheduled(i == 1); });
    v->addWidget(m_mode);

    auto *whenBox = new QWidget;
    auto *whenRow = new QHBoxLayout(whenBox);
    whenRow->setSpacing(8);
    auto *calendar = new QLabel;
    calendar->setPixmap(lineIcon(Icon::calendarMonth, [] { return currentTokens().groupColor(u"customers"_s).solid; })
                            .pixmap(QSize(20, 20)));
    m_when = wrappedKitText(QString(), textStyle(TextRole::bodyMedium).withWeight(600));
    m_when->setObjectName(u"bc-when"_s);
    m_when->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter); // on the centre line of the button beside it
    m_pickTime = textButton(QString());
    m_pickTime->setObjectName(u"bc-pick-time"_s);
    connect(m_pickTime, &QPushButton::clicked, this, [this] { startDetached(pickSchedule(), "broadcast schedule"); });
    whenRow->addWidget(calendar);
    whenRow->addWidget(m_when, 1);
    whenRow->addWidget(m_pickTime);
    auto *whenCard = new AppCard(whenBox, QMargins(12, 8, 8, 8));
    whenCard->setColorFn([](const AppTheme &t) { return t.tokens.subtleFill; });
    whenCard->setClickable(true);
    // A click anywhere on the row opens the same date and time dialogs as the button inside it.
    connect(whenCard, &AppCard::clicked, this, [this] { startDetached(pickSchedule(), "broadcast schedule"); });
    m_whenCard = whenCard;
    v->addWidget(whenCard);

    // The text and icon follow the send mode, so refreshSendCard sets them.
    m_sendButton = filledButton(QString());
    ToastHost::keepClear(m_sendButton);
    m_sendButton->setObjectName(u"bc-send"_s);
    m_sendButton->setFixedHeight(44);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { startDetached(send(), "broadcast send"); });
    v->addWidget(m_sendButton);
    m_noAudience = wrappedKitText(tr("目前條件沒有符合的顧客"), textStyle(TextRole::bodySmall));
    m_noAudience->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    v->addWidget(m_noAudience);

    auto *card = new SectionCard(tr("傳送"), lineIcon(Icon::send), body);
    card->setObjectName(u"bc-send-card"_s);
    m_sendCard = card;
    return card;
}

// Redraws the page from the stored broadcast and the drafts. On a read-only page the status card
// takes the place of the name and send cards. The audience's conditions are not redrawn here, only
// the card's read-only state; segChanged takes care of the conditions.
void BroadcastEditorView::refresh()
{
    refreshTopBar();
    const bool ro = readOnly();
    m_statusCard->setVisible(ro);
    m_nameCard->setVisible(!ro);
    m_sendCard->setVisible(!ro);
    if (ro)
        refreshStatusCard();
    m_messagesCard->setDrafts(m_msgs, ro, personal());
    refreshSendCard();
    refreshPreviewCard();
}

void BroadcastEditorView::refreshTopBar()
{
    const std::optional<Broadcast> &stored = m_ctl->broadcast();
    if (!stored)
        m_header->setTitle(tr("新增群發"));
    else if (BroadcastStatus::editable(stored->status))
        m_header->setTitle(tr("編輯群發"));
    else
        m_header->setTitle(stored->displayTitle());
    const QWidget *win = window();
    const bool tall = !win || win->height() >= kSubtitleFromHeight;
    m_header->setSubtitle(tall ? subtitleOf(stored) : QString());
    m_statusPill->setVisible(stored.has_value());
    if (stored) {
        m_statusPill->setLabel(stored->statusLabel());
        m_statusPill->setTone(stored->statusTone());
    }
    m_save->setVisible(!readOnly());
    m_save->setEnabled(!m_ctl->busy());
}

void BroadcastEditorView::refreshStatusCard()
{
    if (!m_ctl->broadcast())
        return;
    const Broadcast &b = *m_ctl->broadcast();
    m_sentAt->setText(b.sentAt ? tr("送出於 ") + fmtDateTime(b.sentAt) : QString());
    m_sentAt->setVisible(b.sentAt.has_value());
    m_metrics[0]->setText(fmtInt(double(b.recipients)));
    m_metrics[1]->setText(fmtInt(double(b.sentCount)));
    m_metrics[1]->setColorFn([](const AppTheme &t) { return t.tokens.success; });
    m_metrics[2]->setText(fmtInt(double(b.failedCount)));
    const bool failed = b.failedCount >= 1;
    // The flag is captured by value, because the colour function is kept by the label and can run
    // after this method has returned.
    m_metrics[2]->setColorFn([failed](const AppTheme &t) { return failed ? t.scheme.error : t.scheme.onSurface; });
    const std::optional<double> progress = b.progress();
    // While sending, the box shows even before any progress is known, with the meter at 0.
    // Progress is a fraction, so 0.25 fills 25 percent of the meter.
    m_progressBox->setVisible(progress.has_value() || b.status == u"sending");
    m_meter->setPercent(progress.value_or(0) * 100);
    m_meter->setColor(toneSolid(StatusTone::brand));
    QStringList parts;
    if (auto numbers = b.progressNumbers())
        parts << tr("已處理 ") + QString::number(numbers->first) + u" / "_s + QString::number(numbers->second);
    parts << (b.personal() ? tr("逐一傳送，約每小時 480 人") : tr("一次群發，通常幾分鐘內完成"));
    m_progressLine->setText(parts.join(u" · "_s));
    const QString note = b.outcomeNote();
    m_errorNote->setMessage(note);
    // A note can be there without a stored error, and is then shown as a warning; the danger tone
    // is kept for a broadcast that carries an error.
    m_errorNote->setTone(b.error.isEmpty() ? StatusTone::warning : StatusTone::danger);
    m_errorNote->setVisible(!note.isEmpty());
}

void BroadcastEditorView::refreshSendCard()
{
    m_test->setEnabled(!m_ctl->busy());
    // The mode can also change outside the control, when pickSchedule turns scheduling on. The
    // control is set only when it differs, so a click on it is not followed by a needless second
    // change.
    if (m_mode->currentIndex() != (m_scheduled ? 1 : 0))
        m_mode->setCurrentIndex(m_scheduled ? 1 : 0);
    m_whenCard->setVisible(m_scheduled);
    if (m_at) {
        m_when->setText(broadcastScheduleText(*m_at));
        m_when->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
        m_pickTime->setText(tr("更改"));
    } else {
        m_when->setText(tr("尚未選擇時間"));
        m_when->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        m_pickTime->setText(tr("選擇時間"));
    }
    m_sendButton->setText(m_scheduled ? tr("排程群發") : tr("立即群發"));
    m_sendButton->setIcon(lineIcon(m_scheduled ? Icon::schedule : Icon::send));
    // Only a known count of zero blocks sending. Before the first reply the count is empty and the
    // button stays enabled; after a failed recount the last known count still decides.
    const bool none = m_previewCount && *m_previewCount == 0;
    m_sendButton->setEnabled(!m_ctl->busy() && !none);
    m_noAudience->setVisible(none);
}

void BroadcastEditorView::refreshPreviewCard()
{
    QString shop;
    if (m_ws && m_ws->workspace())
        shop = m_ws->workspace()->shopName;
    m_previewCard->setChat(messages(), shop, personal());
    // Set again at each redraw, since the stored status may have changed since the card was built.
    m_audienceCard->setReadOnly(readOnly());
    refreshEstimate();
}

void BroadcastEditorView::refreshEstimate()
{
    m_previewCard->setEstimate({m_previewCount, m_previewSample, m_previewLoading, m_previewError});
    // A hint needs a limited quota and a known count. If either is lacking, hintFor is empty and
    // the card is given null in place of a note.
    const bool hinted = m_quota && !m_quota->unlimited() && m_previewCount;
    const std::optional<qint64> hintFor = hinted ? m_previewCount : std::nullopt;
    // The note is made again only when the count it speaks of changed.
    if (hintFor != m_hintFor) {
        m_hintFor = hintFor;
        m_previewCard->setQuotaHint(hintFor ? quotaHint(*hintFor) : nullptr);
    }
}

int BroadcastEditorView::rightColumnWidth() const { return width() >= kWideRightFrom ? 400 : 360; }

// Runs at every resize. The margins are set each time, but the cards move only when the number of
// columns changes.
void BroadcastEditorView::refreshLayout()
{
    const int w = width();
    // For example, a page 599 wide gets 16, one 600 wide gets 24 and one 900 wide gets 32.
    const int padding = w < 600 ? 16 : (w < 900 ? 24 : 32);
    const bool two = w >= kTwoColumnsFrom;
    m_sidePadding = padding;
    // With two columns each side keeps 8 at the shared edge, which together make the same gap of
    // 16 as between the cards in a column.
    m_leftContent->layout()->setContentsMargins(padding, 16, two ? 8 : padding, 24);
    m_rightHolder->setContentsMargins(8, 16, padding, 24);
    // m_layoutKnown lets the first call through even if the number of columns equals the initial
    // value of m_twoColumns, so the right column is shown or hidden at least once.
    if (two != m_twoColumns || !m_layoutKnown) {
        m_layoutKnown = true;
        m_twoColumns = two;
        if (two) {
            // On the first pass the cards are already here, as the constructor put them in this
            // holder; then there is nothing to move.
            if (m_rightHolder->indexOf(m_rightContent) < 0) {
                m_leftTail->removeWidget(m_rightContent);
                // Index 0 keeps the cards above the stretch that ends this holder.
                m_rightHolder->insertWidget(0, m_rightContent);
            }
            m_rightScroll->show();
        } else {
            if (m_leftTail->indexOf(m_rightContent) < 0) {
                m_rightHolder->removeWidget(m_rightContent);
                m_leftTail->addWidget(m_rightContent);
            }
            m_rightScroll->hide();
        }
    }
    // Outside the branch above, because the width also changes while two columns stay: 360 at a
    // page width of 1139 and 400 at 1140.
    if (two)
        m_rightScroll->setFixedWidth(rightColumnWidth());
}

void BroadcastEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    watchOwnWindow(this, m_watchedWindow);
    refreshLayout();
    refreshTopBar();
}

void BroadcastEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchOwnWindow(this, m_watchedWindow);
    refreshTopBar();
}

bool BroadcastEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // The subtitle depends on the window's height, which can change without a resize of this page,
    // so the window's own resizes are followed as well.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        refreshTopBar();
    return QWidget::eventFilter(watched, event);
}

Callout *BroadcastEditorView::quotaHint(qint64 needed) const
{
    const qint64 remaining = m_quota ? m_quota->shownRemaining() : 0;
    // An exact match is enough: needing 200 with 200 left gives the plain note, and with 199 left
    // the warning.
    if (remaining < needed) {
        auto *note = new Callout(tr("約需要 ") + QString::number(needed) + tr(" 則額度，但本月只剩 ") +
                                     QString::number(remaining) + tr(" 則；額度不足時部分顧客會收不到。"),
                                 StatusTone::warning);
        note->setIcon(lineIcon(Icon::warning));
        return note;
    }
    auto *note = new Callout(tr("約使用 ") + QString::number(needed) + tr(" 則額度，本月剩餘 ") +
                                 QString::number(remaining) + tr(" 則。"),
                             StatusTone::info);
    note->setIcon(lineIcon(Icon::barChart));
    return note;
}

void BroadcastEditorView::setScheduled(bool scheduled)
{
    // Only the mode changes. A time chosen earlier stays in m_at, shows again when the user
    // returns to scheduling, and is not used by doSend while the mode is immediate.
    m_scheduled = scheduled;
    refreshSendCard();
}

// ---- The audience ------------------------------------------------------------------------------

void BroadcastEditorView::segChanged(const BroadcastAudience &next)
{
    // An edit that still arrives on a read-only page is undone by showing the kept audience again.
    if (readOnly()) {
        m_audienceCard->setAudience(m_audience);
        return;
    }
    m_audience = next;
    m_audienceCard->setAudience(m_audience);
    refreshPreview(false);
}

void BroadcastEditorView::refreshPreview(bool immediate)
{
    // One timer serves all requests, so quick changes run together into a single count of the last
    // audience. The immediate case uses the timer too, with no delay, so the count starts from the
    // event loop and not inside the caller, which may be the constructor.
    m_previewTimer.stop();
    m_previewTimer.start(immediate ? 0 : kPreviewDelayMs);
}

QCoro::Task<void> BroadcastEditorView::countAudience()
{
    QPointer self(this);
    // The delay alone does not prevent two counts at once, as a reply can take longer than the
    // pause between edits. The number tells the latest request from the earlier ones.
    const quint64 seq = ++m_previewSeq;
    m_previewLoading = true;
    refreshEstimate();
    const CustomerSegment seg = segment();
    std::optional<BroadcastPreview> reply;
    std::exception_ptr failure;
    try {
        auto task = m_api->preview(seg);
        reply = co_await task;
    } catch (...) {
        // Kept until the page is known to exist, since the error text goes into a member.
        failure = std::current_exception();
    }
    // Only the latest refresh changes what is shown; an overtaken one leaves the spinner to it.
    if (!self || seq != m_previewSeq)
        co_return;
    if (reply) {
        m_previewCount = reply->count;
        m_previewSample = reply->sample;
        m_previewError.reset();
    } else {
        // The earlier count and sample are left in place, so the quota note and the send button go
        // on using them next to the error.
        m_previewError = customerErrorText(failure);
    }
    m_previewLoading = false;
    refreshEstimate();
    // The send card depends on the count as well: zero disables its button and shows the line
    // about no matching customers.
    refreshSendCard();
}

QCoro::Task<void> BroadcastEditorView::loadServices()
{
    QPointer self(this);
    QList<std::pair<qint64, QString>> services;
    try {
        auto task = m_api->services();
        services = co_await task;
    } catch (...) {
        // Without the list the row reads as for a shop without services.
        co_return;
    }
    if (!self)
        co_return;
    m_services = services;
    m_audienceCard->setServices(m_services);
}

QCoro::Task<void> BroadcastEditorView::loadCustomerNames()
{
    QPointer self(this);
    if (!m_customers)
        co_return;
    // A copy, because the audience can change during the waits below. Only the first kNamesLoaded
    // customers are looked up; the chips of the others keep their "#<id>".
    const QList<qint64> ids = m_audience.customerIds.mid(0, kNamesLoaded);
    CustomerApi api(m_customers->api());
    for (const qint64 id : ids) {
        std::optional<CustomerDetail> detail;
        try {
            auto task = api.get(id);
            detail = co_await task;
        } catch (...) {
            // The chip keeps "#<id>".
        }
        if (!self)
            co_return;
        // The names are handed over after each reply, so the chips fill in one by one and a failed
        // request does not hold back the rest.
        if (detail) {
            m_customerNames.insert(id, detail->customer.label());
            m_audienceCard->setCustomerNames(m_customerNames);
        }
    }
}

QCoro::Task<void> BroadcastEditorView::pickCustomers()
{
    QPointer self(this);
    // While m_picker is set, another request opens no second dialog.
    if (readOnly() || !m_customers || m_picker)
        co_return;
    // Customers already in the audience are left out of the list, so that the picker does not
    // offer an id the audience already has.
    const QSet<qint64> exclude(m_audience.customerIds.begin(), m_audience.customerIds.end());
    auto *dialog = new BroadcastCustomerPickerDialog(CustomerApi(m_customers->api()), exclude,
                                                     m_ws ? m_ws->nam() : nullptr, dialogParentOf(this));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = dialog;
    dialog->open();
    auto answer = answerOf(dialog);
    const std::optional<Customer> picked = co_await answer;
    if (!self || !picked)
        co_return;
    // Starts from the audience as it is after the wait, not as it was when the dialog opened, so
    // changes made in between are kept.
    BroadcastAudience next = m_audience;
    next.customerIds.append(picked->id);
    // The name is handed over before the id joins the audience, so the new chip can read the name
    // from its first drawing.
    m_customerNames.insert(picked->id, picked->label());
    m_audienceCard->setCustomerNames(m_customerNames);
    // Takes the same path as an edit on the card, with its read-only check, redraw and new count.
    segChanged(next);
}

// ---- Saving, testing, sending -------------------------------------------------------------------

QCoro::Task<std::optional<qint64>> BroadcastEditorView::save(bool quiet)
{
    // A problem in the drafts is shown to the user and nothing is stored. Callers see an empty
    // result both here and when the controller returns no id, and stop in either case.
    if (auto problem = validate()) {
        snack(*problem, true);
        co_return std::nullopt;
    }
    auto task = m_ctl->save(m_title->text(), segment(), messages(), quiet);
    const std::optional<qint64> id = co_await task;
    co_return id;
}

QCoro::Task<void> BroadcastEditorView::saveDraft()
{
    auto task = save(false);
    co_await task;
}

QCoro::Task<void> BroadcastEditorView::test()
{
    QPointer self(this);
    const QString id = m_testId->text().trimmed();
    // Checked before saving, so a mistyped id leaves the stored draft as it was.
    if (!isLineUserId(id)) {
        snack(tr("請貼上正確的 LINE userId（U 開頭，共 33 碼）"), true);
        co_return;
    }
    // The test is requested by the broadcast's id alone, so what is on the page has to be stored
    // first.
    auto saving = save(true);
    const std::optional<qint64> saved = co_await saving;
    if (!self || !saved)
        co_return;
    auto testing = m_ctl->test(*saved, id);
    co_await testing;
}

QWidget *BroadcastEditorView::confirmContent(qint64 drafts) const
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Until a first count has arrived the row reads "約 ? 位顧客".
    const QString count = m_previewCount ? QString::number(*m_previewCount) : u"?"_s;
    v->addWidget(new KeyValueRow(tr("對象"), tr("約 ") + count + tr(" 位顧客（已加好友且綁定 LINE）"), 104));
    v->addWidget(new KeyValueRow(tr("訊息"), QString::number(drafts) + tr(" 則"), 104));
    // Both are needed, because a time chosen earlier is kept while the mode is immediate.
    if (m_scheduled && m_at)
        v->addWidget(new KeyValueRow(tr("傳送時間"), broadcastShortScheduleText(*m_at), 104));
    if (m_quota && m_quota->type != u"none")
        v->addWidget(new KeyValueRow(tr("本月剩餘額度"), QString::number(m_quota->shownRemaining()) + tr(" 則"), 104));
    v->addSpacing(6);
    // The note follows personal(): messages with customer variables go out one by one and take
    // longer, while the others leave in a single broadcast.
    auto *note = new Callout(personal() ? tr("訊息含顧客變數（例如 {顧客名}），會逐一傳送，約每小時 480 人，人數多時需要一段時間才會全部送達。送出後無法收回。")
                                        : tr("會一次群發，通常幾分鐘內送達。送出後無法收回，每位顧客計入 1 則 LINE 訊息額度。"),
                             StatusTone::warning);
    note->setIcon(lineIcon(Icon::info));
    v->addWidget(note);
    return box;
}

// Checks, asks, saves and then sends, stopping at the first step that does not succeed. The checks
// come before the question, so the user is not asked to confirm a broadcast with a known problem.
QCoro::Task<void> BroadcastEditorView::send()
{
    QPointer self(this);
    if (m_ctl->busy())
        co_return;
    if (auto problem = validate()) {
        snack(*problem, true);
        co_return;
    }
    if (auto problem = broadcastScheduleProblem(m_scheduled, m_at, now())) {
        snack(*problem, true);
        co_return;
    }
    BroadcastQuestionDialog *question =
        openQuestion(this, m_scheduled ? tr("排程群發？") : tr("立即群發？"), m_scheduled ? Icon::schedule : Icon::megaphone,
                     confirmContent(m_msgs.size()), tr("取消"), m_scheduled ? tr("排程") : tr("立即傳送"), false);
    question->setObjectName(u"bc-confirm"_s);
    auto answer = answerOf(question);
    const bool yes = co_await answer;
    if (!self || !yes)
        co_return;
    // Saved only after the confirmation, so a refusal leaves the stored draft untouched. The send
    // that follows passes just the id and the time, which means the stored content has to be
    // current by then.
    auto saving = save(true);
    const std::optional<qint64> saved = co_await saving;
    if (!self || !saved)
        co_return;
    auto sending = doSend(*saved, false);
    co_await sending;
}

QCoro::Task<void> BroadcastEditorView::doSend(qint64 id, bool force)
{
    // A time left over from an earlier choice must not reach the controller while the mode is
    // immediate.
    const std::optional<QDateTime> at = m_scheduled ? m_at : std::nullopt;
    auto sending = m_ctl->send(id, force, at);
    co_await sending;
}

// Asks whether to send in spite of a possible quota shortage, with `message` above the fixed
// explanation. The text is taken by value, so it lives in the coroutine's own frame. If the page
// is gone by the time the answer comes, the result is no.
QCoro::Task<bool> BroadcastEditorView::askQuota(QString message)
{
    QPointer self(this);
    auto *body = wrappedKitText(message + u"\n\n"_s +
                               tr("額度用完後，剩下的顧客會收不到訊息（LINE 會拒絕傳送），也會影響本月的一般回覆。可以先到 LINE 官方帳號後台升級方案，或縮小對象範圍。"),
                           textStyle(TextRole::bodyMedium));
    BroadcastQuestionDialog *question =
        openQuestion(this, tr("LINE 訊息額度可能不足"), Icon::warning, body, tr("先不要"), tr("仍要傳送"), true);
    question->setObjectName(u"bc-quota"_s);
    auto answer = answerOf(question);
    const bool again = co_await answer;
    co_return self && again;
}

// Gives true only when the user agrees to drop the changes and the page still exists; refusing
// keeps the page as it is.
QCoro::Task<bool> BroadcastEditorView::askDiscard()
{
    QPointer self(this);
    BroadcastQuestionDialog *question =
        openQuestion(this, tr("放棄未儲存的變更？"), Icon::warning,
                     wrappedKitText(tr("離開後，這次的修改不會被儲存。"), textStyle(TextRole::bodyMedium)), tr("取消"),
                     tr("放棄變更"), true);
    question->setObjectName(u"bc-discard"_s);
    auto answer = answerOf(question);
    const bool yes = co_await answer;
    co_return self && yes;
}

QCoro::Task<void> BroadcastEditorView::pickSchedule()
{
    QPointer self(this);
    // The clock is read once, so the date limits and the proposed time rest on the same moment,
    // even when the dialogs stay open past midnight.
    const QDateTime current = now();
    const ScheduleDates bounds = scheduleDates(current, m_at, kBroadcastScheduleReachSecs);
    DatePickerDialog *picker = openDatePicker(this, tr("選擇傳送日期"), bounds.first, bounds.initial, bounds.last, current.date());
    m_datePicker = picker;
    auto dateTask = answerOf(picker);
    const std::optional<QDate> date = co_await dateTask;
    // Leaving either dialog without a choice changes nothing, since the mode and the time are set
    // together only after both have answered.
    if (!self || !date)
        co_return;
    TimePickerDialog *timePicker = openTimePicker(this, tr("選擇傳送時間"), bounds.initialTime);
    m_timePicker = timePicker;
    auto timeTask = answerOf(timePicker);
    const std::optional<QTime> time = co_await timeTask;
    if (!self || !time)
        co_return;
    // Choosing a time also turns scheduling on. Whether the time is acceptable is not checked
    // here; send() does that against the clock at the moment of sending.
    m_scheduled = true;
    // Only the hour and minute are taken over, so 14:30:25 becomes 14:30:00 local time.
    m_at = QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime);
    refreshSendCard();
}

} // namespace tovalia

#include "moc_broadcast_editor.cpp"
