/*
 * Asks how a conversation ended and hands the answer back as a CloseResult. One table supplies the
 * stored values, labels and explanations, and its order ties each radio button's id to its value.
 * Edits to the note and the AI checkbox update the counter and the notice at once. Submitting
 * emits the result before the dialog finishes, and the helper at the end relies on that order to
 * pass its callback either the result or nothing. toPatch() turns a result into the JSON fields to
 * change.
 */
#include "widgets/inbox/inbox_close_dialog.h"

#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace tovalia {

namespace {

// The value goes into the patch untranslated; label and explanation are source texts that trd()
// translates when they are shown.
struct ResolutionInfo {
    const char *value;
    const char *label;
    const char *explanation;
};

// A row's position is its radio button's id and its index in resolutions(), and the first row is
// the default choice. New rows need no other change here as long as both keep walking this table
// in order.
const ResolutionInfo kResolutions[] = {
    {"resolved", QT_TRANSLATE_NOOP("CloseConversationDialog", "已解決"),
     QT_TRANSLATE_NOOP("CloseConversationDialog", "問題已回答或處理完成")},
    {"booked", QT_TRANSLATE_NOOP("CloseConversationDialog", "已預約"),
     QT_TRANSLATE_NOOP("CloseConversationDialog", "顧客已完成預約")},
    {"no_action", QT_TRANSLATE_NOOP("CloseConversationDialog", "無需處理"),
     QT_TRANSLATE_NOOP("CloseConversationDialog", "打招呼、貼圖等不需要回覆的訊息")},
    {"spam", QT_TRANSLATE_NOOP("CloseConversationDialog", "垃圾訊息"),
     QT_TRANSLATE_NOOP("CloseConversationDialog", "廣告或騷擾訊息")},
};

// The context must match the one in the table's QT_TRANSLATE_NOOP entries, or their translations
// would not be found.
QString trd(const char *text) { return QCoreApplication::translate("CloseConversationDialog", text); }

} // namespace

QString resolutionLabel(const QString &resolution)
{
    for (const ResolutionInfo &r : kResolutions)
        if (resolution == QLatin1String(r.value))
            return trd(r.label);
    // A value outside the table is shown as it is instead of as a blank.
    return resolution;
}

Json CloseResult::toPatch() const
{
    // Optional fields are left out, not sent empty: "resolved" with the note " ok " and resumeAi
    // gives status "closed", resolution "resolved", note "ok" and mode "auto". Without resumeAi
    // there is no mode field, so the patch says nothing about the mode.
    Json out = Json::object();
    out["status"] = "closed";
    out["resolution"] = resolution.toStdString();
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        out["note"] = trimmed.toStdString();
    if (resumeAi)
        out["mode"] = "auto";
    return out;
}

const QStringList &CloseConversationDialog::resolutions()
{
    // Built once on first use, so the returned reference stays valid for later callers.
    static const QStringList all = [] {
        QStringList out;
        for (const ResolutionInfo &r : kResolutions)
            out.append(QString::fromLatin1(r.value));
        return out;
    }();
    return all;
}

// Delegates so that the new body widget has a name: the base class needs it in its constructor,
// and the private constructor then fills it.
CloseConversationDialog::CloseConversationDialog(bool manual, const QString &name, QWidget *parent)
    : CloseConversationDialog(manual, name, new QWidget, parent)
{
}

CloseConversationDialog::CloseConversationDialog(bool manual, const QString &name, QWidget *body, QWidget *parent)
    : AppDialog(trd("結案"), lineIcon(Icon::taskDone), body, parent), m_manual(manual)
{
    setSubtitle(name);
    setGroupKey(QStringLiteral("service"));
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *caption = new KitText(tr("處理結果"), textStyle(TextRole::labelLarge).withWeight(700), body);
    column->addWidget(caption);

    // Each radio button sits in its own row widget, and Qt's automatic exclusivity works only
    // among siblings, so the group is what keeps a single choice.
    m_choices = new QButtonGroup(this);
    m_choices->setExclusive(true);
    int id = 0;
    for (const ResolutionInfo &r : kResolutions) {
        auto *row = new QWidget(body);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        auto *radio = new QRadioButton(trd(r.label), row);
        radio->setFont(appFont(TextRole::bodyMedium));
        auto *explanation = new KitText(trd(r.explanation), textStyle(TextRole::bodySmall), row);
        explanation->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        // The left indent sets the explanation in from the radio button's edge, towards its label.
        explanation->setContentsMargins(26, 0, 0, 0);
        rowColumn->addWidget(radio);
        rowColumn->addWidget(explanation);
        m_choices->addButton(radio, id++);
        column->addWidget(row);
    }
    // With one button checked from the start, the exclusive group always has a choice to submit.
    m_choices->button(0)->setChecked(true);
    // The dialog opens with its first choice focused, and shows it: keys go on from there.
    QTimer::singleShot(0, m_choices->button(0), [button = m_choices->button(0)] {
        button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        button->setFocus(Qt::TabFocusReason);
    });

    auto *noteLabel = new QLabel(tr("備註（選填）"), body);
    noteLabel->setFont(appFont(TextRole::labelMedium));
    column->addWidget(noteLabel);
    m_note = new QPlainTextEdit(body);
    m_note->setPlaceholderText(tr("例如：已告知停車資訊、改約下週"));
    m_note->setAccessibleName(tr("備註（選填）"));
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    const qreal line = QFontMetricsF(m_note->font()).lineSpacing();
    // Between two and four lines of text plus 16 px: a line spacing of 18 gives 52 to 88 px.
    m_note->setMinimumHeight(int(std::ceil(2 * line + 16)));
    m_note->setMaximumHeight(int(std::ceil(4 * line + 16)));
    noteLabel->setBuddy(m_note);
    column->addWidget(m_note);
    auto *under = new QHBoxLayout;
    auto *help = new KitText(tr("會附加到這位顧客的備註，方便下次查看"), textStyle(TextRole::bodySmall), body);
    help->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    under->addWidget(help, 1);
    m_counter = new QLabel(body);
    m_counter->setFont(appFont(TextRole::bodySmall));
    under->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(under);
    connect(m_note, &QPlainTextEdit::textChanged, this, &CloseConversationDialog::limitNote);

    // The checkbox exists only for a conversation in manual mode; otherwise m_resume must not be
    // touched, so its readers test m_manual first.
    if (manual) {
        m_resume = new QCheckBox(tr("同時恢復 AI 自動回覆"), body);
        // Checked before the signal is connected, because updateNotice() uses m_notice, which is
        // created further down.
        m_resume->setChecked(true);
        connect(m_resume, &QCheckBox::toggled, this, &CloseConversationDialog::updateNotice);
        column->addWidget(m_resume);
    }

    m_notice = new Callout(QString(), StatusTone::info, body);
    column->addWidget(m_notice);

    m_cancel = textButton(tr("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_submit = filledButton(tr("結案"), this);
    m_submit->setIcon(lineIcon(Icon::taskDone, currentScheme().onPrimary));
    connect(m_submit, &QPushButton::clicked, this, &CloseConversationDialog::submit);
    setActions({m_cancel, m_submit});

    // Neither slot has run yet, so these calls fill in the counter and the notice for the opening
    // state.
    limitNote();
    updateNotice();
}

CloseResult CloseConversationDialog::current() const
{
    // checkedId() is -1 when nothing is checked; that falls back to the first resolution. resumeAi
    // is true only in manual mode, so closing any other conversation sends no mode change.
    const int id = std::max(0, m_choices->checkedId());
    return {resolutions().value(id), m_note->toPlainText(), m_manual && m_resume->isChecked()};
}

// Outside manual mode the answer is true without reading the missing checkbox. This drives the
// notice only; current() decides what is sent.
bool CloseConversationDialog::aiResumes() const { return !m_manual || m_resume->isChecked(); }

void CloseConversationDialog::updateNotice()
{
    if (aiResumes()) {
        m_noticeText = tr("結案後顧客再傳訊息會由 AI 接手回覆。");
        m_notice->setTone(StatusTone::info);
        m_notice->setIcon(lineIcon(Icon::sparkle, toneSolid(StatusTone::info)));
    } else {
        m_noticeText = tr("仍維持人工模式：顧客再傳訊息時 AI 不會回覆，需要你處理。");
        m_notice->setTone(StatusTone::warning);
        m_notice->setIcon(lineIcon(Icon::hand, toneSolid(StatusTone::warning)));
    }
    m_notice->setMessage(m_noticeText);
}

void CloseConversationDialog::limitNote()
{
    const QString text = m_note->toPlainText();
    // Counts graphemes, so an emoji made of several code units counts as one and the cut can't
    // split it.
    int count = graphemeCount(text);
    if (count > kMaxNote) {
        // setPlainText() would emit textChanged and call this slot again. It also puts the cursor
        // at the start, hence the move to the end so typing goes on there.
        const QSignalBlocker block(m_note);
        m_note->setPlainText(graphemeLeft(text, kMaxNote));
        m_note->moveCursor(QTextCursor::End);
        count = kMaxNote;
    }
    m_counter->setText(QString::number(count) + u'/' + QString::number(kMaxNote));
}

void CloseConversationDialog::submit()
{
    // The result is emitted before accept(), since accept() emits finished and the listener must
    // already hold the result by then.
    const CloseResult result = current();
    Q_EMIT submitted(result);
    accept();
}

CloseConversationDialog *showCloseConversationDialog(QWidget *parent, bool manual, const QString &name,
                                                     QObject *context,
                                                     std::function<void(std::optional<CloseResult>)> done)
{
    auto *dialog = new CloseConversationDialog(manual, name, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by both handlers, which outlive this call because open() returns at once. It stays
    // empty when the dialog is cancelled, so done receives nullopt.
    auto result = std::make_shared<std::optional<CloseResult>>();
    QObject::connect(dialog, &CloseConversationDialog::submitted, context,
                     [result](const CloseResult &r) { *result = r; });
    // finished follows both accept and reject, so done is called either way, unless context is
    // destroyed first. The returned pointer is good only until the dialog closes, as it deletes
    // itself.
    QObject::connect(dialog, &QDialog::finished, context, [result, done](int) {
        if (done)
            done(*result);
    });
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_inbox_close_dialog.cpp"
