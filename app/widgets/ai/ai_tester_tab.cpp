/*
 * Runs a trial conversation with the AI service and shows it from one list, m_entries. send()
 * checks the message, derives the history, appends the entry and starts runSend(), which posts it
 * and appends either a reply or a failure. m_sending is set in between and admits one request at a
 * time. After each change refresh() rebuilds the conversation and the side column from the list
 * instead of patching them. Since this deletes the widgets, their clicks that lead to send() are
 * queued until the click has been handled.
 */
#include "widgets/ai/ai_tester_tab.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "models/ai/ai_models.h"
#include "widgets/ai/ai_display_widgets.h"
#include "models/ai/ai_stores.h"
#include "widgets/ai/ai_tester_bubbles.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Serves the code here that isn't a member of a QObject, such as TesterFigures::of(); inside the
// tab's own methods the inherited tr() hides it.
QString tr(const char *text) { return QCoreApplication::translate("AiTesterTab", text); }

KitText *muted(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *t = new KitText(text, textStyle(role));
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    return t;
}

// The message field: Enter sends (Shift+Enter starts a new line); text being composed by an input
// method never reaches keyPressEvent.
class TesterInput : public QPlainTextEdit {
public:
    // Set by the tab to call send(). Without it Enter is swallowed all the same.
    std::function<void()> onSubmit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key_Return is the main key and Key_Enter the one on the number pad. Only Shift is
        // checked, so Ctrl+Enter sends as well.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & Qt::ShiftModifier)) {
            if (onSubmit)
                onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

// toStdString() yields UTF-8, so Chinese text reaches the JSON body intact.
Json ChatTurn::toJson() const
{
    Json j = Json::object();
    j["role"] = role.toStdString();
    j["text"] = text.toStdString();
    return j;
}

// Turns the entries into what the service gets as context. Failures and empty replies are left
// out, so two user turns may follow each other, for instance after a failed send that wasn't
// retried.
QList<ChatTurn> testerHistory(const QList<ChatEntry> &entries)
{
    QList<ChatTurn> turns;
    for (const ChatEntry &e : entries) {
        if (e.isUser)
            turns << ChatTurn{u"user"_s, e.text};
        else if (e.result && !e.result->reply.isEmpty())
            turns << ChatTurn{u"assistant"_s, e.result->reply};
    }
    // Keeps the newest 12 turns in their order: with 15 turns the first 3 are dropped.
    if (turns.size() > 12)
        turns = turns.mid(turns.size() - 12);
    return turns;
}

// Sums up the entries that carry a result; user messages and failures don't count as replies and
// don't affect the average.
TesterFigures TesterFigures::of(const QList<ChatEntry> &entries)
{
    TesterFigures f;
    qint64 totalMs = 0;
    double neurons = 0;
    bool anyEstimate = false;
    for (const ChatEntry &e : entries) {
        if (!e.result)
            continue;
        ++f.replies;
        // Both sources count as a handoff to a person.
        if (e.result->source == QLatin1String("fallback") || e.result->source == QLatin1String("handoff"))
            ++f.handoffs;
        totalMs += e.result->ms;
        neurons += e.result->neuronsEst;
        // Remembers whether there was an estimate at all, so that a conversation without one shows
        // a dash instead of 0.
        anyEstimate = anyEstimate || e.result->neuronsEst > 0;
    }
    // Milliseconds become seconds with one decimal: replies of 1200 and 1800 ms give 3000 / 2 /
    // 1000 = 1.5. The check for 0 replies also avoids the division by zero.
    f.averageTime = f.replies ? QString::number(double(totalMs) / f.replies / 1000.0, 'f', 1) + tr(" 秒") : u"—"_s;
    f.usage = anyEstimate ? fmtNeurons(neurons) : u"—"_s;
    return f;
}

// ---- the tab

const QStringList &AiTesterTab::suggestions()
{
    static const QStringList list{QCoreApplication::translate("AiTesterTab", "你們幾點開門？"),
                                  QCoreApplication::translate("AiTesterTab", "附近好停車嗎？"),
                                  QCoreApplication::translate("AiTesterTab", "可以刷卡嗎？"),
                                  QCoreApplication::translate("AiTesterTab", "我想預約明天下午 3 點 2 位"),
                                  QCoreApplication::translate("AiTesterTab", "我要找真人客服")};
    return list;
}

// Builds the fixed frame: header, chat card with title, conversation and input row, and the side
// column. The conversation and the side column stay empty until refresh() fills them at the end.
AiTesterTab::AiTesterTab(WorkerApi *api, AiHeaderBuilder header, std::function<void()> onOpenKb, QWidget *parent)
    : QWidget(parent), m_api(api), m_onOpenKb(std::move(onOpenKb))
{
    m_resetButton = outlinedButton(tr("新對話"), this);
    m_resetButton->setObjectName(u"testerReset"_s);
    connect(m_resetButton, &QPushButton::clicked, this, &AiTesterTab::reset);

    auto *body = new QWidget;
    auto *bl = new QHBoxLayout(body);
    bl->setSpacing(24);

    auto *chat = new QWidget;
    auto *cl = new QVBoxLayout(chat);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 12, 16, 12);
    auto *chip = new IconChip(lineIcon(Icon::chat), 36);
    chip->setGroupKey(u"ai"_s);
    titleRow->addWidget(chip);
    auto *titles = new QVBoxLayout;
    titles->addWidget(new KitText(tr("AI 客服（測試）"), textStyle(TextRole::titleSmall)));
    m_subline = muted(QString());
    m_subline->setObjectName(u"testerSubline"_s);
    titles->addWidget(m_subline);
    titleRow->addLayout(titles, 1);
    cl->addLayout(titleRow);
    m_conversation = new QScrollArea;
    m_conversation->setWidgetResizable(true);
    m_conversation->setFrameShape(QFrame::NoFrame);
    cl->addWidget(m_conversation, 1);
    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(16, 12, 16, 12);
    auto *input = new TesterInput;
    // Enter and the send button both call send() without arguments, which means "take the text
    // from the field".
    input->onSubmit = [this] { send(); };
    m_input = input;
    m_input->setObjectName(u"testerInput"_s);
    m_input->setAccessibleName(tr("以顧客的身分輸入訊息，按 Enter 送出"));
    m_input->setPlaceholderText(tr("以顧客的身分輸入訊息，按 Enter 送出"));
    // The field is at least one line high and at most four, plus 16 px: with a line spacing of 20
    // px that is 36 to 96 px.
    const int line = m_input->fontMetrics().lineSpacing();
    m_input->setMinimumHeight(line + 16);
    m_input->setMaximumHeight(4 * line + 16);
    // The slot uses m_sendButton, which is created only below, so no text may be put into the
    // field before that.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        m_sendButton->setEnabled(!m_sending && !m_input->toPlainText().trimmed().isEmpty());
    });
    inputRow->addWidget(m_input, 1);
    m_sendButton = filledButton(tr("送出"));
    m_sendButton->setObjectName(u"testerSend"_s);
    m_sendButton->setMinimumHeight(44);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    inputRow->addWidget(m_sendButton);
    cl->addLayout(inputRow);
    bl->addWidget(new AppCard(chat, QMargins(0, 0, 0, 0)), 1);

    auto *sideScroll = new QScrollArea;
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    m_side = sideScroll;
    auto *sideContent = new QWidget;
    m_sideLayout = new QVBoxLayout(sideContent);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideLayout->setSpacing(16);
    sideScroll->setWidget(sideContent);
    bl->addWidget(m_side);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(aiWithHeader(header, body, {m_resetButton}));
    // Comes last because it needs the subline, both buttons, the input, the conversation area and
    // the side layout.
    refresh();
}

AiTesterTab::~AiTesterTab() = default;

// Asks isHidden() instead of isVisible(), so the answer also holds while the tab itself isn't on
// screen.
int AiTesterTab::sideColumnWidth() const { return m_side->isHidden() ? 0 : m_sideWidth; }

void AiTesterTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // The side column needs a tab of at least 1000 px: at 999 it is gone, from 1000 it is 290 px
    // wide and from 1240 it is 320.
    const int side = w >= 1000 ? (w >= 1240 ? 320 : 290) : 0;
    if (side != m_sideWidth) {
        m_sideWidth = side;
        m_side->setVisible(side > 0);
        if (side > 0)
            m_side->setFixedWidth(side);
    }
    // The gutter depends on the tab's width, so it is set on every resize, even when the side
    // column keeps its width. The side column's parent is the body widget, whose layout holds chat
    // and side.
    static_cast<QWidget *>(m_side->parent())->layout()->setContentsMargins(aiGutter(w, 24));
}

// Without a text it sends what is in the field; with one, as from a suggestion or a retry, a draft
// in the field is left alone. Empty messages and calls during a running request are ignored.
void AiTesterTab::send(std::optional<QString> text, bool retry)
{
    const bool fromInput = !text.has_value();
    const QString message = (fromInput ? m_input->toPlainText() : *text).trimmed();
    if (message.isEmpty() || m_sending)
        return;
    // Refuses before anything is changed, so an overlong message stays in the field for
    // shortening.
    if (message.size() > kMaxMessage) {
        showAiSnack(this, tr("測試訊息最多 1000 字"), std::nullopt, true);
        return;
    }
    // The failure being retried disappears, while the user's message above it stays in the list.
    if (retry && !m_entries.isEmpty() && m_entries.last().isFailure())
        m_entries.removeLast();
    // Taken before the new message is appended, because the message travels in a field of its own
    // and must not be in the history too.
    QList<ChatTurn> history = testerHistory(m_entries);
    // On a retry the message is already in the list and so ends the history. For the entries "A"
    // and its failure, the failure goes first, the history is then just "A", and removing that
    // leaves it empty.
    if (retry && !history.isEmpty() && history.last().role == QLatin1String("user") && history.last().text == message)
        history.removeLast();
    if (!retry)
        m_entries << ChatEntry{true, std::nullopt, message, std::nullopt};
    // Set before clear() and refresh(), so that the button stays disabled, the typing bubble
    // appears and the retry and side suggestions are off.
    m_sending = true;
    if (fromInput)
        m_input->clear();
    refresh();
    scrollToEnd();
    startDetached(runSend(message, history), "AI test");
}

// Takes its arguments by value, since the coroutine outlives the send() call that started it.
QCoro::Task<void> AiTesterTab::runSend(QString message, QList<ChatTurn> history)
{
    // The tab may be destroyed while the reply is awaited, so self is checked after the wait,
    // before any member is touched.
    QPointer self(this);
    std::optional<AiTestResult> result;
    std::exception_ptr failure;
    try {
        // Thrown inside the try block, so a lost connection ends as an error bubble like any
        // failed request.
        if (!m_api)
            throw NetworkException(tr("雲端客服連線已結束"));
        Json body = Json::object();
        body["message"] = message.toStdString();
        if (!history.isEmpty()) {
            Json turns = Json::array();
            for (const ChatTurn &t : history)
                turns.push_back(t.toJson());
            body["history"] = turns;
        }
        auto task = m_api->post(u"/v1/ai/test"_s, std::move(body));
        const Json reply = co_await task;
        if (!self)
            co_return;
        // Parsing belongs to the guarded part as well: if it throws, the answer is shown as a
        // failure.
        result = AiTestResult::fromJson(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure keeps the message it belongs to, which is what its retry sends again.
    if (result)
        m_entries << ChatEntry{false, std::nullopt, QString(), result};
    else
        m_entries << ChatEntry{false, aiErrText(failure), message, std::nullopt};
    // Must be cleared before refresh(), which would otherwise still show the typing bubble and
    // withhold the retry.
    m_sending = false;
    refresh();
    scrollToEnd();
    m_input->setFocus();
}

void AiTesterTab::reset()
{
    // A pending request would add its answer to the emptied conversation, so a reset has to wait
    // for it.
    if (m_sending)
        return;
    m_entries.clear();
    refresh();
}

void AiTesterTab::scrollToEnd()
{
    QPointer self(this);
    // Waits for the next pass of the event loop, so the new content can be laid out before the
    // bar's maximum is read.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_conversation->isVisible())
            return;
        QScrollBar *bar = self->m_conversation->verticalScrollBar();
        // Without a start value the animation begins at the bar's current position. The bar owns
        // it, so it can't outlive the bar, and it deletes itself when finished.
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(250);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(bar->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QWidget *AiTesterTab::emptyView()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *col = new QWidget;
    col->setMaximumWidth(480);
    auto *l = new QVBoxLayout(col);
    l->setSpacing(10);
    auto *chip = new IconChip(lineIcon(Icon::sparkle), 56);
    chip->setGroupKey(u"ai"_s);
    l->addWidget(chip, 0, Qt::AlignHCenter);
    auto *title = new KitText(tr("試試看顧客會怎麼問"), textStyle(TextRole::titleMedium));
    l->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = muted(tr("每則回覆會標示來源（AI／預約流程／轉人工）、參考了哪些知識庫文件、模型、耗時與估算用量。"));
    text->setWordWrap(true);
    text->setTextAlignment(Qt::AlignHCenter);
    l->addWidget(text);
    for (const QString &q : suggestions()) {
        QPushButton *chipButton = outlinedButton(q);
        chipButton->setObjectName(u"testerSuggestion"_s);
        // The empty view goes with the first entry: send after the click has been handled.
        connect(chipButton, &QPushButton::clicked, this, [this, q] { send(q); }, Qt::QueuedConnection);
        l->addWidget(chipButton, 0, Qt::AlignHCenter);
    }
    // Centred by stretches beside it rather than by alignment: an aligned column is measured at
    // one width and laid out at another, and its wrapped text then runs into the lines above.
    auto *centred = new QHBoxLayout;
    // The stretches of 1 : 100 : 1 give the column almost all the room until it reaches its 480
    // px; beyond that the sides share the rest.
    centred->addStretch(1);
    centred->addWidget(col, 100);
    centred->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    return page;
}

// Builds the new content completely and then swaps it in, which deletes all previous bubbles. Code
// running inside one of them must therefore not call it directly.
void AiTesterTab::refreshConversation()
{
    auto *content = new QWidget;
    if (m_entries.isEmpty() && !m_sending) {
        auto *l = new QVBoxLayout(content);
        l->setContentsMargins(16, 16, 16, 16);
        l->addWidget(emptyView());
    } else {
        // The conversation is one column, 820 px wide or the whole width when there is less,
        // centred; in it the customer's bubbles keep to its right edge and the AI's to its left.
        auto *column = new QWidget;
        column->setObjectName(u"testerColumn"_s);
        column->setMaximumWidth(kColumnWidth);
        auto *l = new QVBoxLayout(column);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        QPointer self(this);
        for (int i = 0; i < m_entries.size(); ++i) {
            const ChatEntry &e = m_entries[i];
            QWidget *w = nullptr;
            if (e.isUser) {
                w = new UserBubble(e.text);
            } else if (e.result) {
                w = new ReplyBubble(*e.result, m_onOpenKb);
            } else {
                std::function<void()> retry;
                // Only the newest failure can be retried, because send() removes a failure only
                // from the end of the list.
                if (i == m_entries.size() - 1 && !m_sending)
                    retry = [self, text = e.text] {
                        // Queued, because send() rebuilds the conversation and would delete the
                        // bubble whose button is still handling the click.
                        if (self)
                            QMetaObject::invokeMethod(self.data(), [self, text] {
                                if (self)
                                    self->send(text, true);
                            }, Qt::QueuedConnection);
                    };
                w = new ErrorBubble(e.error.value_or(QString()), retry);
            }
            l->addWidget(w);
        }
        if (m_sending)
            l->addWidget(new TypingBubble);
        l->addStretch(1);
        // Centred by stretches beside it: an aligned column would be laid out at its preferred
        // width, narrower than the room it has.
        auto *centred = new QHBoxLayout(content);
        centred->setContentsMargins(16, 16, 16, 16);
        centred->setSpacing(0);
        centred->addStretch(1);
        // The same idea as in emptyView(): with 1000 px of room the column takes its 820 and each
        // side gets 90.
        centred->addWidget(column, 10000);
        centred->addStretch(1);
    }
    // The scroll area gives up ownership on takeWidget(), so the old content has to be deleted
    // here.
    delete m_conversation->takeWidget();
    m_conversation->setWidget(content);
}

// Rebuilds three cards, suggestions, figures and the legend of sources, with a stretch below that
// keeps them at the top.
void AiTesterTab::refreshSide()
{
    clearLayout(m_sideLayout);
    QPointer self(this);
    // Suggestions.
    auto *sugg = new QWidget;
    auto *sl = new QVBoxLayout(sugg);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    for (const QString &q : suggestions()) {
        std::function<void()> tap;
        // While a request is running the rows get an empty action.
        if (!m_sending)
            tap = [self, q] {
                if (self)
                    QMetaObject::invokeMethod(self.data(), [self, q] {
                        if (self)
                            self->send(q);
                    }, Qt::QueuedConnection);
            };
        auto *row = new AiHoverRow(new KitText(q, textStyle(TextRole::bodySmall)), tap, false, false,
                                   QMargins(8, 8, 8, 8), 0);
        row->setObjectName(u"testerSideSuggestion"_s);
        sl->addWidget(row);
    }
    auto *card1 = new SectionCard(tr("試試這些問題"), lineIcon(Icon::chat), sugg);
    card1->setGroupKey(u"ai"_s);
    m_sideLayout->addWidget(card1);

    // Figures.
    const TesterFigures f = TesterFigures::of(m_entries);
    auto *figs = new QWidget;
    auto *grid = new QGridLayout(figs);
    grid->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<QString, QString>> cells{{QString::number(f.replies), tr("則回覆")},
                                                   {QString::number(f.handoffs), tr("轉人工")},
                                                   {f.averageTime, tr("平均耗時")},
                                                   {f.usage, tr("估算用量")}};
    // Fills two columns row by row: cell 3 lands in row 1, column 1. The note then spans both
    // columns in row 2.
    for (int i = 0; i < cells.size(); ++i) {
        auto *cell = new QWidget;
        auto *cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        auto *value = new KitText(cells[i].first, textStyle(TextRole::titleLarge).withWeight(700));
        value->setObjectName(u"testerFigure%1"_s.arg(i));
        cl->addWidget(value);
        cl->addWidget(muted(cells[i].second));
        grid->addWidget(cell, i / 2, i % 2);
    }
    auto *note = muted(tr("用量單位為 Neurons，已計入今日額度。"));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0, 1, 2);
    auto *card2 = new SectionCard(tr("本次測試"), lineIcon(Icon::barChart), figs);
    card2->setGroupKey(u"ai"_s);
    m_sideLayout->addWidget(card2);

    // Sources.
    auto *legend = new QWidget;
    auto *ll = new QVBoxLayout(legend);
    ll->setContentsMargins(0, 0, 0, 0);
    for (const QString &source : {u"ai"_s, u"booking"_s, u"fallback"_s}) {
        auto *row = new QHBoxLayout;
        auto *badgeBox = new QWidget;
        // A fixed width for every badge makes the help texts start at the same x.
        badgeBox->setFixedWidth(92);
        auto *bb = new QHBoxLayout(badgeBox);
        bb->setContentsMargins(0, 0, 0, 0);
        bb->addWidget(new AiSourceBadge(source), 0, Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(badgeBox, 0, Qt::AlignTop);
        auto *help = muted(AiTestResult::sourceHelp(source));
        help->setWordWrap(true);
        row->addWidget(help, 1);
        ll->addLayout(row);
    }
    auto *card3 = new SectionCard(tr("回覆來源"), lineIcon(Icon::info), legend);
    card3->setGroupKey(u"ai"_s);
    m_sideLayout->addWidget(card3);
    m_sideLayout->addStretch(1);
}

// Brings the whole tab in line with m_entries and m_sending; whoever changes either has to call it
// afterwards.
void AiTesterTab::refresh()
{
    const int users = int(std::count_if(m_entries.begin(), m_entries.end(), [](const ChatEntry &e) { return e.isUser; }));
    m_subline->setText(users > 0 ? tr("連續對話中・第 ") + QString::number(users) + tr(" 則，AI 會參考前面的對話")
                                 : tr("模擬顧客在 LINE 傳訊息；測試也會計入 AI 用量"));
    m_resetButton->setEnabled(!m_entries.isEmpty() && !m_sending);
    // The same condition as in the textChanged handler, repeated because m_sending can change
    // without the text changing.
    m_sendButton->setEnabled(!m_sending && !m_input->toPlainText().trimmed().isEmpty());
    m_sendButton->setText(m_sending ? tr("送出中…") : tr("送出"));
    refreshConversation();
    refreshSide();
}

} // namespace tovalia

#include "moc_ai_tester_tab.cpp"
