/*
 * Shows the questions the AI could not answer, by status, and lets the user answer, ignore or
 * reopen them. Data comes from the store: its changed signal runs refresh(), which reads the list,
 * the totals and the busy ids and hands them to the selector, the list model and the detail view.
 * Actions go the other way: a row, a row button or a detail button starts a coroutine that marks
 * the question busy, awaits the store, then refreshes again. Wide, one answer field sits in the
 * detail beside the list; narrow, the rows carry buttons and answering opens ResolveDialog.
 */
#include "widgets/ai/ai_misses_tab.h"
#include "models/key_caps.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/hairline.h"
#include "widgets/common/spinner.h"
#include "widgets/ai/ai_list_rows.h"
#include "models/ai/ai_list_models.h"


#include "core/clock.h"
#include "core/task_util.h"
#include "theme/app_style.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/sub_nav.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Between two action buttons, as the kit's dialogs and card footers space theirs.
constexpr int kButtonGap = 8;

// The texts of one status. `value` is the key passed to the store and compared with m_status, so
// it must not be translated; the other three are for display.
struct StatusText {
    QString value;
    QString label;
    QString emptyTitle;
    QString emptyText;
};

const QList<StatusText> &statusTexts()
{
    // Built on the first call and kept, so the translations are those in force at that moment. The
    // order here is the order of the selector's items.
    static const QList<StatusText> list{
        {u"open"_s, QCoreApplication::translate("AiMissesTab", "待處理"),
         QCoreApplication::translate("AiMissesTab", "目前沒有待補充的問題"),
         QCoreApplication::translate("AiMissesTab",
                                     "AI 答不出來（轉真人、無法回答、逾時）的顧客問題會出現在這裡。補上答案後會自動加入知識庫。")},
        {u"resolved"_s, QCoreApplication::translate("AiMissesTab", "已補充"),
         QCoreApplication::translate("AiMissesTab", "還沒有補充過答案"),
         QCoreApplication::translate("AiMissesTab",
                                     "在「待處理」填寫答案後，問題會移到這裡，答案已附加到知識庫「常見問題補充」。")},
        {u"ignored"_s, QCoreApplication::translate("AiMissesTab", "已忽略"),
         QCoreApplication::translate("AiMissesTab", "沒有忽略的問題"),
         QCoreApplication::translate("AiMissesTab", "不需要回答的問題（例如閒聊、無關的訊息）可以忽略，之後仍可重新開啟。")},
    };
    return list;
}

// The tooltip of a reason's pill; a reason not named here gives an empty string.
QString reasonTip(const QString &reason)
{
    if (reason == QLatin1String("handoff"))
        return QCoreApplication::translate("AiMissesTab", "知識庫沒有相關資料，AI 轉給真人客服");
    if (reason == QLatin1String("fallback"))
        return QCoreApplication::translate("AiMissesTab", "AI 沒有可用的答案，回覆了預設訊息");
    if (reason == QLatin1String("timeout"))
        return QCoreApplication::translate("AiMissesTab", "AI 回覆逾時，顧客收到預設訊息");
    if (reason == QLatin1String("error"))
        return QCoreApplication::translate("AiMissesTab", "AI 服務發生錯誤，顧客收到預設訊息");
    if (reason == QLatin1String("quota"))
        return QCoreApplication::translate("AiMissesTab", "AI 額度用完，顧客收到預設訊息");
    return {};
}

// Splits the reasons for the pill's tone: error, timeout and quota show as danger. Handoff and
// fallback, like an unknown reason, show as info, since there the AI did run but had nothing to
// say.
bool reasonIsFailure(const QString &reason)
{
    return reason == QLatin1String("error") || reason == QLatin1String("timeout") || reason == QLatin1String("quota");
}

QString answerHint()
{
    return QCoreApplication::translate("AiMissesTab",
                                       "用一般說話的方式寫下正確答案，例如：我們週一公休，週二到週日 11:00–20:00 營業。");
}

// The colour is given as a function of the theme, not as a fixed value. The widget has no parent
// yet, so the caller has to place it in a layout.
KitText *muted(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *t = new KitText(text, textStyle(role));
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    t->setWordWrap(true);
    return t;
}

// A labelled card with a selectable text, the text left for its owner to fill.
QWidget *block(const QString &label, std::optional<StatusTone> tone, KitText **text)
{
    // `text` is an out parameter and must not be null. The label it receives belongs to the
    // returned card, so the pointer is good for as long as the card lives.
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(muted(label, TextRole::labelMedium));
    *text = new KitText({}, textStyle(TextRole::bodyMedium));
    (*text)->setWordWrap(true);
    (*text)->setSelectable(true);
    l->addWidget(*text);
    auto *card = new AppCard(box, QMargins(14, 10, 14, 10));
    card->setColorFn([tone](const AppTheme &th) { return tone ? toneColors(*tone).background : th.tokens.subtleFill; });
    return card;
}

// Looks the text up in the tab's translation context, for free functions and for MissDetailView,
// which has no Q_OBJECT and whose own tr() would search QWidget's context.
QString tabText(const char *text) { return QCoreApplication::translate("AiMissesTab", text); }

QWidget *smallSpinner()
{
    auto *spinner = new SpinnerWidget(18, 2);
    spinner->setFixedSize(18, 18);
    return spinner;
}

// ⌘↵ and Ctrl+↵ in a field run `submit` (on macOS Qt reports ⌘ as Control and Control as Meta).
class SubmitKeys : public QObject {
public:
    // Parented to the field, so it is deleted with it and the creator need not keep a pointer.
    // Whatever `submit` captures must live as long as the field.
    SubmitKeys(QWidget *field, std::function<void()> submit) : QObject(field), m_submit(std::move(submit))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad. Extra modifiers such
        // as Shift do not prevent a match, because the test asks for either of the two bits.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            m_submit();
            // Consumes the key, so the field does not also handle it as typing.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_submit;
};

} // namespace

// ---- ResolveDialog

namespace {
// The dialog's content: the question, the answer field ("resolveAnswer"), the note and the error
// callout ("resolveError").
QWidget *resolveContent(const AiMiss &miss)
{
    // Runs before the dialog exists, because its result is an argument of the base constructor. It
    // therefore cannot set members, and the constructor finds the two widgets again by object
    // name.
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(muted(QCoreApplication::translate("AiMissesTab", "顧客的問題"), TextRole::labelMedium));
    auto *question = new KitText(miss.question, textStyle(TextRole::bodyMedium));
    question->setWordWrap(true);
    question->setSelectable(true);
    auto *qbox = new AppCard(question, QMargins(12, 10, 12, 10));
    qbox->setColorFn([](const AppTheme &th) { return th.tokens.groupColor(u"ai"_s).tint; });
    l->addWidget(qbox);
    auto *label = new KitText(QCoreApplication::translate("AiMissesTab", "答案"), textStyle(TextRole::labelLarge));
    auto *answer = new QPlainTextEdit;
    answer->setObjectName(u"resolveAnswer"_s);
    answer->setAccessibleName(QCoreApplication::translate("AiMissesTab", "答案"));
    answer->setPlaceholderText(answerHint());
    label->setBuddy(answer);
    l->addWidget(label);
    l->addWidget(answer);
    l->addWidget(new Callout(QCoreApplication::translate(
                                 "AiMissesTab", "儲存後會以「問：…／答：…」附加到知識庫文件「常見問題補充」（沒有時自動建立），AI "
                                                "之後遇到類似問題就會依這個答案回覆。可以隨時到知識庫修改。"),
                             StatusTone::info));
    auto *error = new Callout(QString(), StatusTone::danger);
    error->setObjectName(u"resolveError"_s);
    l->addWidget(error);
    return content;
}
} // namespace

ResolveDialog::ResolveDialog(const AiMiss &miss, AiMissesStore *store, QWidget *parent)
    : AppDialog(tr("填寫答案"), lineIcon(Icon::chat), resolveContent(miss), parent), m_miss(miss), m_store(store)
{
    setGroupKey(u"ai"_s);
    setMaxWidth(640);
    setScrollable(true);
    setShowClose(true);
    // These names must match the ones set in resolveContent(): a miss would return null, and both
    // pointers are used below without a check.
    m_answer = findChild<QPlainTextEdit *>(u"resolveAnswer"_s);
    m_error = findChild<Callout *>(u"resolveError"_s);
    connect(m_answer, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the cut text emits textChanged again and re-enters this slot once. The length is
        // then at the limit, so the nested call does not cut again.
        if (m_answer->toPlainText().size() > AiMissesTab::kMaxAnswer)
            m_answer->setPlainText(m_answer->toPlainText().left(AiMissesTab::kMaxAnswer));
        // An edit withdraws the message about the previous attempt. Refreshing only when there was
        // one spares the work on ordinary typing.
        if (m_errorText) {
            m_errorText.reset();
            refresh();
        }
    });
    m_cancel = textButton(tr("取消"), this);
    m_cancel->setObjectName(u"resolveCancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = filledButton(tr("加入知識庫"), this);
    m_save->setObjectName(u"resolveSave"_s);
    connect(m_save, &QPushButton::clicked, this, &ResolveDialog::submit);
    setActions({m_cancel, m_save});
    m_answer->setFocus();
    refresh();
}

// Brings the widgets in line with m_saving and m_errorText, so it has to be called after either
// changes. While saving, the field is read-only and not disabled, which keeps the text readable
// and selectable.
void ResolveDialog::refresh()
{
    m_error->setVisible(m_errorText.has_value());
    if (m_errorText)
        m_error->setMessage(*m_errorText);
    m_answer->setReadOnly(m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
}

void ResolveDialog::submit()
{
    // A second submit during a save would store the answer twice.
    if (m_saving)
        return;
    // Trimmed first, so an answer made of spaces or line breaks counts as empty, and the stored
    // answer has no blank ends.
    const QString answer = m_answer->toPlainText().trimmed();
    if (answer.isEmpty()) {
        m_errorText = tr("請輸入答案");
        refresh();
        return;
    }
    startDetached(run(answer), "miss answer");
}

// The answer is taken by value because the coroutine outlives submit(): a reference to its local
// string would dangle after the first suspension.
QCoro::Task<void> ResolveDialog::run(QString answer)
{
    // The dialog can be destroyed while the store is working, so no member may be touched after
    // the await until this pointer has been tested.
    QPointer self(this);
    if (!m_store)
        co_return;
    m_saving = true;
    m_errorText.reset();
    refresh();
    // The exception is carried out of the handler so that success and failure both pass the same
    // test for a destroyed dialog before touching any member.
    std::exception_ptr failure;
    try {
        auto task = m_store->resolve(m_miss, answer);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    // On failure the dialog stays open with the typed answer, editable again, so the user can
    // retry.
    if (failure) {
        m_errorText = aiErrText(failure);
        refresh();
        co_return;
    }
    // Emitted before accept(), which closes the dialog; resolve() opens it with WA_DeleteOnClose,
    // so nothing should use the dialog after this.
    Q_EMIT answered(answer);
    accept();
}

// ---- the detail beside the list

// Built once and filled for each question: a pick changes texts and what shows, not widgets.
class MissDetailView : public QWidget {
public:
    // What the buttons do, supplied by the tab. `submit` takes no question, because the tab works
    // out the current one and reads the answer field itself. An empty function is allowed and does
    // nothing.
    struct Actions {
        std::function<void(const AiMiss &)> ignore;
        std::function<void()> submit;
        std::function<void(const AiMiss &)> reopen;
    };
    // Everything show() needs for one fill, with the texts already formatted. A field added here
    // also has to be reflected in AiMissesTab::detailKey(), or a change to it alone would not be
    // drawn.
    struct Shown {
        AiMiss miss;
        bool busy = false;
        std::optional<QString> answerError;
        QString countText;
        bool countWarns = false;
        QString position;
        QString when;
    };

    MissDetailView(QPlainTextEdit *answer, Actions actions);
    // Fills the widgets without making the view visible. It hides QWidget::show() by name, so
    // callers holding this type use setVisible() for that.
    void show(const Shown &shown);

private:
    Actions m_actions;
    // A copy of the question last filled in. The queued button actions read it when they run, not
    // when the click arrives.
    AiMiss m_miss;
    // The question of the previous fill, empty before the first, compared to decide whether to
    // scroll back to the top.
    std::optional<qint64> m_shownId;
    QScrollArea *m_scroll = nullptr;
    StatusPill *m_reason = nullptr;
    StatusPill *m_count = nullptr;
    KitText *m_position = nullptr;
    KitText *m_question = nullptr;
    KitText *m_when = nullptr;
    QWidget *m_replyBlock = nullptr;
    KitText *m_reply = nullptr;
    QWidget *m_answeredBlock = nullptr;
    KitText *m_answered = nullptr;
    QWidget *m_answerSection = nullptr;
    QPlainTextEdit *m_answer = nullptr;
    KitText *m_error = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_ignore = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_reopen = nullptr;
};

MissDetailView::MissDetailView(QPlainTextEdit *answer, Actions actions)
    : m_actions(std::move(actions)), m_answer(answer)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *col = new QWidget;
    auto *l = new QVBoxLayout(col);
    l->setContentsMargins(24, 20, 24, 20);
    l->setSpacing(12);

    auto *pills = new QHBoxLayout;
    m_reason = new StatusPill({});
    pills->addWidget(m_reason);
    m_count = new StatusPill({});
    m_count->setObjectName(u"missCountPill"_s);
    pills->addWidget(m_count);
    pills->addStretch(1);
    m_position = muted({});
    m_position->setObjectName(u"missPosition"_s);
    pills->addWidget(m_position);
    l->addLayout(pills);
    m_question = new KitText({}, textStyle(TextRole::titleLarge));
    m_question->setWordWrap(true);
    m_question->setSelectable(true);
    l->addWidget(m_question);
    m_when = muted({});
    l->addWidget(m_when);
    m_replyBlock = block(tabText("當時 AI 的回覆"), std::nullopt, &m_reply);
    l->addWidget(m_replyBlock);
    m_answeredBlock = block(tabText("已補充的答案（已加入知識庫「常見問題補充」）"), StatusTone::success, &m_answered);
    l->addWidget(m_answeredBlock);

    m_answerSection = new QWidget;
    auto *al = new QVBoxLayout(m_answerSection);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(12);
    al->addWidget(new KitText(tabText("補上答案"), textStyle(TextRole::titleSmall)));
    // The field was made by the tab, which keeps its pointer to read and clear it. setParent()
    // hides a widget, hence the explicit show() below.
    m_answer->setParent(m_answerSection);
    // Between five and ten lines of text plus 16 for the frame and margins: with a line spacing of
    // 20 that is 116 to 216. Beyond it the field scrolls.
    m_answer->setMinimumHeight(m_answer->fontMetrics().lineSpacing() * 5 + 16);
    m_answer->setMaximumHeight(m_answer->fontMetrics().lineSpacing() * 10 + 16);
    m_answer->show();
    al->addWidget(m_answer);
    // Counts the raw text, blank ends included, while submitting trims it. The tab connects its
    // length cut before it builds this view, so the cut runs first and the counter reads the
    // shortened text.
    const auto counterText = [field = m_answer] {
        return QString::number(field->toPlainText().size()) + u"/"_s + QString::number(AiMissesTab::kMaxAnswer);
    };
    auto *counter = muted(counterText());
    counter->setObjectName(u"missAnswerCounter"_s);
    counter->setTextAlignment(Qt::AlignRight);
    // The label is the context object, so the connection ends with it and the captured pointer
    // cannot be used after its deletion.
    connect(m_answer, &QPlainTextEdit::textChanged, counter, [counter, counterText] { counter->setText(counterText()); });
    al->addWidget(counter);
    m_error = new KitText({}, textStyle(TextRole::bodySmall));
    m_error->setObjectName(u"missAnswerError"_s);
    m_error->setMaxLines(3);
    m_error->setWordWrap(true);
    m_error->setColorFn([](const AppTheme &th) { return th.scheme.error; });
    al->addWidget(m_error);
    al->addWidget(muted(tabText("會以「問：…／答：…」附加到知識庫「常見問題補充」（沒有時自動建立），可以隨時到知識庫修改。")));
    l->addWidget(m_answerSection);
    l->addStretch(1);
    m_scroll->setWidget(col);
    outer->addWidget(m_scroll, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(24, 10, 24, 12);
    bar->setSpacing(kButtonGap);
    m_spinner = smallSpinner();
    bar->addWidget(m_spinner);
    bar->addStretch(1);
    QPointer self(this);
    // The buttons act after the click has been handled: what they start may change this view.
    const auto later = [self](std::function<void(MissDetailView &)> fn) {
        return [self, fn = std::move(fn)] {
            // Tested at the click and again when the queued call runs, since the view may be
            // destroyed between the two.
            if (self)
                QMetaObject::invokeMethod(self.data(), [self, fn] {
                    if (self)
                        fn(*self);
                }, Qt::QueuedConnection);
        };
    };
    m_ignore = outlinedButton(tabText("忽略"));
    m_ignore->setObjectName(u"missIgnore"_s);
    connect(m_ignore, &QPushButton::clicked, this, later([](MissDetailView &v) {
        if (v.m_actions.ignore)
            v.m_actions.ignore(v.m_miss);
    }));
    m_submit = filledButton(tabText("加入知識庫"));
    m_submit->setObjectName(u"missSubmit"_s);
    m_submit->setToolTip(plainToolTip(tabText("加入知識庫（") + shortcutComboText(QStringLiteral("↵")) + tabText("）")));
    connect(m_submit, &QPushButton::clicked, this, later([](MissDetailView &v) {
        if (v.m_actions.submit)
            v.m_actions.submit();
    }));
    m_reopen = outlinedButton(tabText("重新開啟"));
    m_reopen->setObjectName(u"missReopen"_s);
    connect(m_reopen, &QPushButton::clicked, this, later([](MissDetailView &v) {
        if (v.m_actions.reopen)
            v.m_actions.reopen(v.m_miss);
    }));
    bar->addWidget(m_ignore);
    bar->addWidget(m_submit);
    bar->addWidget(m_reopen);
    outer->addLayout(bar);
}

// Sets every widget that depends on the question, also to empty or hidden, because the same
// widgets are reused and anything skipped would still show the previous question.
void MissDetailView::show(const Shown &shown)
{
    const AiMiss &miss = shown.miss;
    m_miss = miss;
    // The object name follows the question, for example "miss-42" for id 42.
    setObjectName(u"miss-%1"_s.arg(miss.id));
    const bool open = miss.status == QLatin1String("open");
    const bool failure = reasonIsFailure(miss.reason);
    m_reason->setLabel(AiMiss::reasonLabel(miss.reason));
    m_reason->setTone(failure ? StatusTone::danger : StatusTone::info);
    m_reason->setTip(reasonTip(miss.reason));
    m_count->setLabel(shown.countText);
    m_count->setTone(shown.countWarns ? StatusTone::warning : StatusTone::neutral);
    m_position->setText(shown.position);
    m_question->setText(miss.question);
    m_when->setText(shown.when);
    const QString reply = miss.reply.trimmed();
    m_reply->setText(reply);
    m_replyBlock->setVisible(!reply.isEmpty());
    const QString answered = miss.answer.trimmed();
    m_answered->setText(answered);
    // Both conditions are needed: a question that is open again may still carry an answer, and
    // that must not appear as one already added.
    m_answeredBlock->setVisible(miss.status == QLatin1String("resolved") && !answered.isEmpty());
    m_answerSection->setVisible(open);
    m_answer->setEnabled(!shown.busy);
    m_error->setText(shown.answerError.value_or(QString()));
    m_error->setVisible(shown.answerError.has_value());
    m_spinner->setVisible(shown.busy);
    m_ignore->setVisible(open);
    m_submit->setVisible(open);
    // An open question offers ignore and submit, any other status only reopen, so the two sets do
    // not show together.
    m_reopen->setVisible(!open);
    for (QPushButton *button : {m_ignore, m_submit, m_reopen})
        button->setEnabled(!shown.busy);
    // Another question starts at its top.
    if (m_shownId != miss.id)
        m_scroll->verticalScrollBar()->setValue(0);
    // Remembered so that filling the same question again, for a busy change or an error, keeps the
    // reader's scroll position.
    m_shownId = miss.id;
}

// ---- the tab

AiMissesTab::AiMissesTab(AiMissesStore *store, KbStore *kb, AiHeaderBuilder header, std::function<void()> onOpenKb,
                         std::function<void()> onOpenTester, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_kb(kb), m_onOpenKb(std::move(onOpenKb)),
      m_onOpenTester(std::move(onOpenTester)), m_clock(clock)
{
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, this);
    m_refresh->setObjectName(u"missesRefresh"_s);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_store)
            startDetached(m_store->load(m_status), "misses load");
    });
    m_loading = smallSpinner();
    m_loading->setParent(this);

    auto *card = new QWidget;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_listColumn = new QWidget;
    auto *lc = new QVBoxLayout(m_listColumn);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(0);
    // Starts without items; refresh() supplies them, as their labels include totals from the
    // store.
    m_nav = new SubNav({}, m_status, true);
    connect(m_nav, &SubNav::selected, this, &AiMissesTab::select);
    // The selector keeps its own height; the room around it is its holder's.
    auto *navHolder = new QWidget;
    auto *nh = new QVBoxLayout(navHolder);
    nh->setContentsMargins(12, 10, 12, 6);
    nh->addWidget(m_nav);
    lc->addWidget(navHolder);
    m_hint = muted(tr("依被問的次數排序，最常被問的先補"));
    m_hint->setContentsMargins(16, 0, 16, 8);
    lc->addWidget(m_hint);
    auto *line = new Hairline(nullptr, Qt::Horizontal);
    line->setObjectName(u"missesHeaderRule"_s);
    lc->addWidget(line);
    m_model = new AiMissListModel(this);
    m_delegate = new MissRowDelegate(m_clock, this);
    m_list = new AiRowList;
    m_list->setObjectName(u"missList"_s);
    m_list->setAccessibleName(tr("待補充問題"));
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    connect(m_list, &AiRowList::rowActivated, this, &AiMissesTab::rowTapped);
    connect(m_list, &AiRowList::partActivated, this,
            [this](const QModelIndex &index, int part, const QRect &) { rowPart(index, part); });
    lc->addWidget(m_list, 1);
    // The loading, error and empty views scroll on their own.
    auto *listScroll = new QScrollArea;
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    auto *listBox = new QWidget;
    m_listBodyLayout = new QVBoxLayout(listBox);
    m_listBodyLayout->setContentsMargins(0, 0, 0, 0);
    m_listBodyLayout->setSpacing(0);
    listScroll->setWidget(listBox);
    lc->addWidget(listScroll, 1);
    // Shares the column with m_list; refresh() shows exactly one of the two.
    m_stateScroll = listScroll;
    row->addWidget(m_listColumn);
    m_divider = new Hairline(nullptr, Qt::Vertical);
    m_divider->setObjectName(u"missesDivider"_s);
    row->addWidget(m_divider);
    m_detailPane = new QWidget;
    m_detailLayout = new QVBoxLayout(m_detailPane);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_detailPane, 1);
    m_card = new AppCard(card, QMargins(0, 0, 0, 0));

    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(aiGutter(1000));
    bl->addWidget(m_card);

    // Created ahead of the detail view, which takes it over in its constructor. One field serves
    // all questions, so pick() and runSubmit() have to clear it when the question changes.
    m_answer = new QPlainTextEdit(this);
    m_answer->setObjectName(u"missAnswer"_s);
    m_answer->setAccessibleName(tr("補上答案"));
    m_answer->setPlaceholderText(answerHint());
    // The filter belongs to the field, so the pointer is not kept. The shortcut calls
    // submitInline() directly and bypasses the button's enabled state, which is why that method
    // checks for a busy question itself.
    new SubmitKeys(m_answer, [this] { submitInline(); });
    connect(m_answer, &QPlainTextEdit::textChanged, this, [this] {
        if (m_answer->toPlainText().size() > kMaxAnswer)
            m_answer->setPlainText(m_answer->toPlainText().left(kMaxAnswer));
        // Typing removes the error line. The error is reset before refresh() so that the detail's
        // key changes and the line is redrawn.
        if (m_answerError) {
            m_answerError.reset();
            refresh();
        }
    });

    // The actions are called from queued events, so they hold a guarded pointer rather than
    // `this`.
    QPointer self(this);
    MissDetailView::Actions actions;
    actions.ignore = [self](const AiMiss &miss) {
        if (self)
            self->setStatus(miss, u"ignored"_s);
    };
    actions.submit = [self] {
        if (self)
            self->submitInline();
    };
    actions.reopen = [self](const AiMiss &miss) {
        if (self)
            self->setStatus(miss, u"open"_s);
    };
    m_detail = new MissDetailView(m_answer, std::move(actions));
    m_detail->hide();
    m_detailLayout->addWidget(m_detail);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(aiWithHeader(header, body, {m_loading, m_refresh}));

    // Connected before loading, so that the first result reaches refresh(). A list the store
    // already holds is shown as it is, without a new request.
    if (m_store) {
        connect(m_store, &AiStore::changed, this, &AiMissesTab::refresh);
        if (!m_store->list(m_status))
            startDetached(m_store->load(m_status), "misses load");
    }
    refresh();
}

AiMissesTab::~AiMissesTab() = default;

// The narrow layout has no separate list column, reported as 0.
int AiMissesTab::listWidth() const { return m_wide ? m_listColumn->width() : 0; }

// Two different absences: no value means not loaded, or failed to load, while an empty list means
// loaded with nothing in it. The callers show different views for them.
std::optional<QList<AiMiss>> AiMissesTab::currentList() const
{
    return m_store ? m_store->list(m_status) : std::nullopt;
}

// Falls back to the first question when none was picked or the picked one has left the list. With
// ids 7, 5, 9 and 5 picked it returns 5; once 5 is gone it returns 7. It is empty only when there
// is no list or no row.
std::optional<AiMiss> AiMissesTab::current() const
{
    const auto list = currentList();
    if (!list || list->isEmpty())
        return std::nullopt;
    for (const AiMiss &m : *list)
        if (m_selectedId && m.id == *m_selectedId)
            return m;
    return list->first();
}

QString AiMissesTab::countText() const
{
    const auto miss = current();
    return miss ? tr("被問 ") + QString::number(miss->count) + tr(" 次") : QString();
}

bool AiMissesTab::countWarns() const
{
    const auto miss = current();
    return miss && miss->count >= 3;
}

// The position counted from 1: the second of three questions gives "2 / 3".
QString AiMissesTab::positionText() const
{
    const auto miss = current();
    const auto list = currentList();
    if (!miss || !list)
        return {};
    for (int i = 0; i < list->size(); ++i)
        if ((*list)[i].id == miss->id)
            return QString::number(i + 1) + u" / "_s + QString::number(list->size());
    return {};
}

void AiMissesTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= 900;
    const int listW = wide ? (width() >= 1180 ? 400 : 340) : 0;
    // Refreshes only when the layout or the list's width changes: from 1000 to 1100 the list stays
    // at 340 and nothing happens, at 1180 it becomes 400. refresh() applies the same two widths;
    // if they differed, this test would hold on each wide resize.
    if (wide != m_wide || (wide && m_listColumn->maximumWidth() != listW)) {
        m_wide = wide;
        refresh();
    }
}

// The pick is dropped, so the new status starts at its first question. The first refresh() shows
// the cached rows or the loading view at once, and a request follows only when nothing is cached.
void AiMissesTab::select(const QString &status)
{
    m_status = status;
    m_selectedId.reset();
    refresh();
    if (m_store && !m_store->list(status))
        startDetached(m_store->load(status), "misses load");
}

void AiMissesTab::pick(const AiMiss &miss)
{
    // Tapping the question already picked must not wipe the answer being typed.
    if (m_selectedId == miss.id)
        return;
    // Set before the field is cleared: clear() can emit textChanged, whose slot refreshes when an
    // error was showing, and that pass has to see the new question.
    m_selectedId = miss.id;
    m_answer->clear();
    m_answerError.reset();
    refresh();
}

// Wide, a tap picks the row for the detail. Narrow, it opens the answer dialog for an open
// question and does nothing for the other statuses.
void AiMissesTab::rowTapped(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // Held as a local copy, because pick() refreshes the model while the question is still in use.
    const AiMiss miss = m_model->missAt(index.row());
    if (m_wide)
        pick(miss);
    else if (miss.status == QLatin1String("open"))
        resolve(miss);
}

void AiMissesTab::rowPart(const QModelIndex &index, int part)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const AiMiss miss = m_model->missAt(index.row());
    // The row may still be drawn with its buttons while a change runs; a second action on the same
    // question is dropped here.
    if (m_busy.contains(miss.id))
        return;
    switch (part) {
    case MissRowDelegate::ignorePart:
        setStatus(miss, u"ignored"_s);
        break;
    case MissRowDelegate::answerPart:
        resolve(miss);
        break;
    case MissRowDelegate::reopenPart:
        setStatus(miss, u"open"_s);
        break;
    default:
        break;
    }
}

// Names what stands in place of the rows: "empty:open", "error:" with the message, or "loading".
// The empty string means the rows themselves show. The status is part of the empty key because its
// texts differ by status.
QString AiMissesTab::listStateKey(const std::optional<QList<AiMiss>> &list) const
{
    // A list wins over an error, so if a reload fails while the store still holds a list, the rows
    // stay.
    if (list)
        return list->isEmpty() ? u"empty:"_s + m_status : QString();
    const auto error = m_store ? m_store->error(m_status) : std::nullopt;
    return error ? u"error:"_s + *error : u"loading"_s;
}

QWidget *AiMissesTab::listState(const std::optional<QList<AiMiss>> &list)
{
    const auto error = m_store ? m_store->error(m_status) : std::nullopt;
    QPointer self(this);
    if (!list) {
        // The retry reads m_status when pressed, not when built. It must, because two statuses
        // failing with the same message have the same key and share this view.
        if (error)
            return new AiErrorView(tr("載入失敗"), *error, [self] {
                if (self && self->m_store)
                    startDetached(self->m_store->load(self->m_status), "misses load");
            }, true);
        return new SkeletonList(5, false, 84);
    }
    StatusText texts;
    for (const StatusText &s : statusTexts())
        if (s.value == m_status)
            texts = s;
    EmptyState::Options options;
    options.compact = true;
    options.groupKey = u"ai"_s;
    // Only the open status offers the tester as a next step; the other two show text alone.
    if (m_status == QLatin1String("open")) {
        QPushButton *tester = outlinedButton(tr("測試 AI"));
        connect(tester, &QPushButton::clicked, this, [self] {
            if (self && self->m_onOpenTester)
                self->m_onOpenTester();
        });
        options.action = tester;
    }
    return new EmptyState(lineIcon(Icon::checkCircle), texts.emptyTitle, texts.emptyText, options);
}

// A fingerprint of what the detail shows. refresh() skips the detail while it is unchanged, so
// anything newly shown there has to be added. It is empty when narrow or without a list, which
// hides the detail.
QString AiMissesTab::detailKey(const std::optional<QList<AiMiss>> &list) const
{
    if (!m_wide || !list)
        return {};
    const auto miss = current();
    if (!miss)
        return u"empty"_s;
    // A control character that typed text hardly contains, so moving text between neighbouring
    // fields still changes the key: "ab" and "c" do not join to the same string as "a" and "bc".
    const QChar sep(0x1f);
    QStringList parts{QString::number(miss->id),
                      miss->question,
                      miss->reply,
                      miss->reason,
                      QString::number(miss->count),
                      miss->status,
                      miss->answer,
                      QString::number(miss->createdAt.value_or(-1)),
                      QString::number(miss->lastAt.value_or(-1)),
                      QString::number(m_busy.contains(miss->id)),
                      m_answerError.value_or(u"-"_s),
                      positionText()};
    return parts.join(sep);
}

// Brings the whole tab in line with the store and the members. It is called after each change and
// may run often, so the costly parts compare with what is shown before they touch it. The model
// gets its rows before the selection and the spinner are worked out, since both look rows up.
void AiMissesTab::refresh()
{
    if (!m_store)
        return;
    const AiMissesStore &store = *m_store;
    const bool loading = store.loadingStatuses().contains(m_status);
    m_loading->setVisible(loading);
    m_refresh->setVisible(!loading);

    QList<SubNavItem> items;
    for (const StatusText &s : statusTexts()) {
        SubNavItem item{s.value, s.label, 0, {}};
        // The total is 64-bit and the badge an int, so it is capped at a million before the cast;
        // an unknown total counts as 0. The other statuses carry the number in their label, and
        // leave it out while unknown.
        if (s.value == QLatin1String("open"))
            item.badge = int(std::min<qint64>(store.total(s.value).value_or(0), 1'000'000));
        else if (const auto total = store.total(s.value))
            item.label += u" "_s + QString::number(*total);
        items << item;
    }
    if (m_nav->items() != items)
        m_nav->setItems(items);
    m_nav->setCurrentId(m_status);
    const auto list = currentList();
    // The hint speaks of the order of the rows, so it needs rows to speak of.
    m_hint->setVisible(m_status == QLatin1String("open") && list && !list->isEmpty());

    // The list: its rows stay and change row by row; its other views are made when they change.
    const QString stateKey = listStateKey(list);
    if (stateKey != m_listStateKey) {
        m_listStateKey = stateKey;
        clearLayout(m_listBodyLayout);
        if (!stateKey.isEmpty()) {
            m_listBodyLayout->addWidget(listState(list));
            m_listBodyLayout->addStretch(1);
        }
    }
    // The delegate draws buttons exactly when the layout is narrow. They change the rows' heights,
    // so the rows have to be laid out again.
    if (m_delegate->withActions() != !m_wide) {
        m_delegate->setWithActions(!m_wide);
        m_list->scheduleLayout();
    }
    const auto cur = current();
    // Only the wide layout marks a row, since the narrow one has no detail for it to belong to.
    const std::optional<qint64> selected = m_wide && cur ? std::optional<qint64>(cur->id) : std::nullopt;
    m_model->setBusy(m_busy);
    m_model->setMisses(list && stateKey.isEmpty() ? *list : QList<AiMiss>());
    if (selected != m_model->selectedId()) {
        // Looked up after setMisses(), so both rows refer to the new list. The question selected
        // before may have left it, which gives no row to measure.
        const int before = m_model->selectedId() ? m_model->rowOf(*m_model->selectedId()) : -1;
        const int after = selected ? m_model->rowOf(*selected) : -1;
        // The old heights have to be read before setSelectedId() changes the weight. If a question
        // goes from one line to two when semibold, the heights differ and the list is laid out
        // again; otherwise that cost is saved.
        const int beforeHeight = before >= 0 ? m_list->sizeHintForRow(before) : 0;
        const int afterHeight = after >= 0 ? m_list->sizeHintForRow(after) : 0;
        m_model->setSelectedId(selected);
        // The question is semibold when selected: a row whose lines change takes its new height.
        if ((before >= 0 && m_list->sizeHintForRow(before) != beforeHeight)
            || (after >= 0 && m_list->sizeHintForRow(after) != afterHeight))
            m_list->scheduleLayout();
    }
    // The list's timer runs only for busy questions among the rows shown; one that is busy under
    // another status does not keep it going.
    bool turning = false;
    for (qint64 id : std::as_const(m_busy))
        turning = turning || m_model->rowOf(id) >= 0;
    m_list->setTurning(turning);
    m_list->setVisible(stateKey.isEmpty());
    m_stateScroll->setVisible(!stateKey.isEmpty());

    // setFixedWidth() sets both the minimum and the maximum. Going narrow has to release both, or
    // the column would stay at 340 or 400.
    m_listColumn->setMinimumWidth(0);
    if (m_wide)
        m_listColumn->setFixedWidth(width() >= 1180 ? 400 : 340);
    else
        m_listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    m_divider->setVisible(m_wide);
    m_detailPane->setVisible(m_wide);
    const QString key = detailKey(list);
    // Whatever has to follow each refresh belongs above this return; below it, code runs only when
    // the detail's content changed.
    if (key == m_detailKey)
        return;
    m_detailKey = key;
    const bool showDetail = m_wide && list && !list->isEmpty() && cur;
    if (showDetail) {
        MissDetailView::Shown shown;
        shown.miss = *cur;
        shown.busy = m_busy.contains(cur->id);
        shown.answerError = m_answerError;
        shown.countText = countText();
        shown.countWarns = countWarns();
        shown.position = positionText();
        shown.when = tr("最後詢問 ") + fmtAgo(cur->lastAt, *m_clock) + u"（"_s + fmtUnix(cur->lastAt) + tr("）・第一次 ")
                     + fmtUnix(cur->createdAt);
        m_detail->show(shown);
    }
    m_detail->setVisible(showDetail);
    const bool showEmpty = m_wide && list && list->isEmpty();
    // Made the first time it is needed, then kept and shown or hidden.
    if (showEmpty && !m_detailEmpty) {
        m_detailEmpty = new EmptyState(lineIcon(Icon::checkCircle), tr("沒有要處理的問題"), tr("左側清單是空的。"));
        m_detailLayout->addWidget(m_detailEmpty);
    }
    if (m_detailEmpty)
        m_detailEmpty->setVisible(showEmpty);
}

void AiMissesTab::setStatus(const AiMiss &miss, const QString &status)
{
    const QString message = status == QLatin1String("ignored") ? tr("已忽略這個問題") : tr("已重新開啟，移回「待處理」");
    startDetached(runSetStatus(miss, status, message), "miss status");
}

// The parameters are values, because the coroutine goes on after setStatus() and its caller have
// returned. Both the row buttons and the detail's buttons end up here.
QCoro::Task<void> AiMissesTab::runSetStatus(AiMiss miss, QString status, QString message)
{
    QPointer self(this);
    if (!m_store || m_busy.contains(miss.id))
        co_return;
    // Marked before the await, so the refresh disables the controls and another change to this
    // question is turned away.
    m_busy.insert(miss.id);
    refresh();
    std::exception_ptr failure;
    try {
        auto task = m_store->setStatus(miss, status);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // If the tab is gone, so is m_busy, and there is nothing to undo.
    if (!self)
        co_return;
    if (failure)
        showAiSnack(this, aiErrText(failure), std::nullopt, true);
    else
        showAiSnack(this, message);
    // Reached on success and on failure alike; left in the set, the question would stay locked.
    m_busy.remove(miss.id);
    refresh();
}

// Takes the current question and the field's text, for the button and the shortcut alike. An empty
// answer is reported below the field and the keyboard goes back to it.
void AiMissesTab::submitInline()
{
    const auto miss = current();
    const auto list = currentList();
    if (!miss || !list || m_busy.contains(miss->id))
        return;
    const QString answer = m_answer->toPlainText().trimmed();
    if (answer.isEmpty()) {
        m_answerError = tr("請輸入答案");
        refresh();
        m_answer->setFocus();
        return;
    }
    std::optional<qint64> next;
    // The next question is worked out now, while the answered one still has its place in the list.
    // With ids 7, 5, 9, answering 5 leads to 9 and answering 9, the last, leads back to 5. A
    // single question leaves it empty. The index i - 1 is in range, because a last row among
    // several is at least at 1.
    for (int i = 0; i < list->size(); ++i)
        if ((*list)[i].id == miss->id) {
            if (i + 1 < list->size())
                next = (*list)[i + 1].id;
            else if (list->size() > 1)
                next = (*list)[i - 1].id;
        }
    startDetached(runSubmit(*miss, answer, next), "miss answer");
}

// Like runSetStatus(), but the result goes to the field: an error appears under it, and success
// empties it and moves to `next`.
QCoro::Task<void> AiMissesTab::runSubmit(AiMiss miss, QString answer, std::optional<qint64> next)
{
    QPointer self(this);
    if (!m_store)
        co_return;
    m_busy.insert(miss.id);
    refresh();
    std::exception_ptr failure;
    try {
        auto task = m_store->resolve(miss, answer);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The typed answer is left in the field so that it can be sent again.
        m_answerError = aiErrText(failure);
    } else {
        // If `next` is empty, or no longer in the list, current() falls back to the first row.
        m_selectedId = next;
        m_answer->clear();
        m_answerError.reset();
    }
    // Removed before refresh(), so that pass enables the controls again.
    m_busy.remove(miss.id);
    refresh();
    if (!failure)
        afterResolved();
}

void AiMissesTab::resolve(const AiMiss &miss)
{
    auto *dialog = new ResolveDialog(miss, m_store, window());
    // open() returns at once and the dialog lives on without an owner here, so it deletes itself
    // on closing. The outcome arrives through its signal.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer self(this);
    connect(dialog, &ResolveDialog::answered, this, [self](const QString &) {
        if (self)
            self->afterResolved();
    });
    dialog->open();
}

// The common end of both ways to answer. The knowledge base is loaded again because the answer was
// added to one of its documents.
void AiMissesTab::afterResolved()
{
    if (m_kb)
        startDetached(m_kb->load(), "knowledge base load");
    // The message's action can be pressed after the tab is gone, so it goes through a guarded
    // pointer.
    QPointer self(this);
    showAiSnack(this, tr("已加入知識庫「常見問題補充」，AI 之後就能回答類似問題"),
                ToastHost::Action{tr("查看知識庫"), [self] {
                                      if (self && self->m_onOpenKb)
                                          self->m_onOpenKb();
                                  }});
}

} // namespace tovalia

#include "moc_ai_misses_tab.cpp"
