/*
 * Builds the schedule editor's pop-up dialogs and turns what the user does in them into one answer
 * per dialog. A button stores its result in m_once.chosen and calls accept(); done() then settles
 * m_once, lets the base dialog close and emits answered. Leaving any other way clears the stored
 * result first, and a destructor answers for a dialog destroyed before done() ran. In between,
 * refresh() derives the visible state from the entry texts or the selected days, so handlers
 * change those and then refresh. The show functions open a dialog without blocking, and the
 * answerOf overloads let a coroutine wait for its result.
 */
#include "widgets/schedule/schedule_dialogs.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/schedule/schedule_edits.h"
#include "models/booking/taipei_time.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The time fields' character filter, length limit and typing aid, on every edit (a paste is
// filtered, not refused).
class HmEntryValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place instead of rejecting it. The filter runs first and the typing aid
    // works on its result, so the aid does not see characters the filter drops.
    State validate(QString &input, int &pos) const override
    {
        const QString filtered = filterHmEntry(input);
        const QString typed = hmTyping(filtered);
        if (typed != input) {
            // When the aid changed the text, the caret goes to the end so typing continues after
            // what it altered. When only the filter did, the caret stays put, limited to the new
            // length: a caret at 5 in a text cut to 3 characters moves to 3.
            const bool aided = typed != filtered;
            input = typed;
            pos = aided ? int(typed.size()) : std::min(pos, int(typed.size()));
        }
        // Unfinished entries count as acceptable too, because QLineEdit withholds returnPressed
        // while its validator is not satisfied. Enter must reach submit() for the problem to be
        // shown.
        return Acceptable;
    }
};

// Creates a dialog body inline in the base constructor call, where the derived constructor has no
// variable to keep it in. The constructor body fetches it again with findChild, so both places
// must use the same name.
QWidget *bodyWidget(const char *name)
{
    auto *body = new QWidget;
    body->setObjectName(QString::fromLatin1(name));
    return body;
}

// The colour is a function of the theme it is handed, not a fixed value, so no colour from
// construction time is stored in the label.
KitText *muted(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *label = new KitText(text, textStyle(role));
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// The name is the untranslated source text, passed through tr() when the chip is built.
struct Preset {
    const char *name;
    TimeRange range;
};
// Times are minutes from midnight: 540 to 720 is 09:00 to 12:00, 780 to 1080 is 13:00 to 18:00,
// 1080 to 1320 is 18:00 to 22:00. The last preset runs from 600 to 1200, 10:00 to 20:00, not
// midnight to midnight.
constexpr Preset kPresets[] = {
    {"上午", {540, 720}},
    {"下午", {780, 1080}},
    {"晚上", {1080, 1320}},
    {"全天", {600, 1200}},
};

// A row of the day sheet: an icon, a title and an optional subtitle.
class SheetOption final : public QAbstractButton {
public:
    // The title is stored as the button's own text, which sizeHint() and paintEvent() read back.
    SheetOption(Icon icon, const QString &title, const QString &subtitle, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The text column starts at 56: a 16 margin, the 22 icon and an 18 gap. With a subtitle the
    // height of 60 is 8 above, 24 for the title, 20 for the subtitle and 8 below, so these numbers
    // must change together with those in paintEvent().
    QSize sizeHint() const override
    {
        const QFontMetrics title(appFont(TextRole::bodyLarge));
        const QFontMetrics sub(appFont(TextRole::bodySmall));
        const int w = 56 + std::max(title.horizontalAdvance(text()), sub.horizontalAdvance(m_subtitle)) + 16;
        return {w, m_subtitle.isEmpty() ? 48 : 60};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus())
            p.fillRect(rect(), theme.hoverColor());
        paintLineIcon(p, m_icon, QRectF(16, (height() - 22) / 2.0, 22, 22), theme.scheme.onSurfaceVariant);
        p.setPen(theme.scheme.onSurface);
        p.setFont(appFont(TextRole::bodyLarge));
        // Without a subtitle the title is centred over the whole 48 pixel row instead of sitting
        // in the upper line.
        if (m_subtitle.isEmpty()) {
            p.drawText(QRectF(56, 0, width() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
            return;
        }
        p.drawText(QRectF(56, 8, width() - 60, 24), Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setPen(theme.scheme.onSurfaceVariant);
        p.setFont(appFont(TextRole::bodySmall));
        p.drawText(QRectF(56, 32, width() - 60, 20), Qt::AlignVCenter | Qt::AlignLeft, m_subtitle);
    }
    // The hover fill depends on underMouse(), so entering and leaving each request a repaint;
    // otherwise the highlight could appear late or linger.
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    Icon m_icon;
    QString m_subtitle;
};

// The border colour is read at each paint, so a repaint after a theme change picks up the new one.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().border); }
};

} // namespace

// ---- ErrorTextButton

ErrorTextButton::ErrorTextButton(const QString &text, const QIcon &icon, QWidget *parent) : QPushButton(text, parent)
{
    setIcon(icon);
    setFlat(true);
    setProperty(kButtonKindProperty, "text");
    setCursor(Qt::PointingHandCursor);
}

// Lets the style draw the button's background and states with the label and icon removed, then
// draws both itself, since the error ink has to replace the colour the style would choose.
void ErrorTextButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The label and the icon's presence are taken from the option before it is emptied for the
    // style call.
    const QString label = opt.text;
    const bool hasIcon = !opt.icon.isNull();
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    const ColorScheme &s = currentScheme();
    const QColor ink = isEnabled() ? s.error : withAlpha(s.onSurface, 0.38);
    const QFontMetrics fm(font());
    const int iconSide = hasIcon ? iconSize().width() : 0;
    const int gap = hasIcon ? 6 : 0;
    const int textWidth = fm.horizontalAdvance(label);
    // Centres icon, gap and label as one group. At width 120 with a 16 icon, a 6 gap and a 48
    // label, x is 25 and the label starts at 47.
    qreal x = (width() - iconSide - gap - textWidth) / 2.0;
    if (hasIcon) {
        paintIcon(p, icon(), QRectF(x, (height() - iconSide) / 2.0, iconSide, iconSide), ink);
        x += iconSide + gap;
    }
    p.setPen(ink);
    p.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

// ---- TimeRangeDialog

TimeRangeDialog::TimeRangeDialog(const TimeRange &initial, const QString &title, const QList<TimeRange> &others,
                                 bool allowDelete, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::schedule), bodyWidget("time-range-body"), parent), m_others(others)
{
    setGroupKey(u"bookings"_s);
    setMaxWidth(kWidth);
    setMinimumWidth(kWidth);
    setShowClose(true);

    auto *body = findChild<QWidget *>(u"time-range-body"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *presets = new QWidget(body);
    auto *flow = new FlowLayout(presets, 8, 8);
    for (const Preset &preset : kPresets) {
        const QString name = tr(preset.name);
        QPushButton *chip = outlinedButton(name + u' ' + preset.range.label(), presets);
        chip->setObjectName(u"preset-"_s + name);
        const TimeRange range = preset.range;
        // The fields are read through this at click time, so the chips can be connected before
        // m_start and m_end exist. Each setText triggers refresh(), the first with the new start
        // and the old end; the second leaves the final state.
        connect(chip, &QPushButton::clicked, this, [this, range] {
            m_start->setText(hm(range.start));
            m_end->setText(hm(range.end));
        });
        flow->addWidget(chip);
        m_presets << chip;
    }
    column->addWidget(presets);

    // Builds one captioned time field with its clock button. The clock comes back through the
    // reference parameter, the box and the edit through the returned pair.
    const auto field = [this, body](const QString &label, int minutes, QToolButton *&clock) {
        auto *box = new QWidget(body);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *caption = new KitText(label, textStyle(TextRole::labelLarge), box);
        // The initial text is set before textChanged is connected. refresh() reads both fields,
        // and neither member is assigned until both calls of this lambda have returned.
        auto *edit = new QLineEdit(hmEntryText(minutes), box);
        edit->setPlaceholderText(u"HH:MM"_s);
        edit->setValidator(new HmEntryValidator(edit));
        edit->setInputMethodHints(Qt::ImhTime | Qt::ImhPreferNumbers);
        edit->setAccessibleName(label);
        edit->setMinimumWidth(80);
        caption->setBuddy(edit);
        clock = iconButton(lineIcon(Icon::schedule), tr("選擇時間"), 18, box);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(edit, 1);
        row->addWidget(clock);
        v->addWidget(caption);
        v->addLayout(row);
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(edit, &QLineEdit::returnPressed, this, [this] { submit(); });
        connect(clock, &QToolButton::clicked, this, [this, edit] { startDetached(pickTime(edit), "time picker"); });
        return std::pair{box, edit};
    };
    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    auto [startBox, start] = field(tr("開始"), initial.start, m_startClock);
    auto [endBox, end] = field(tr("結束"), initial.end, m_endClock);
    m_start = start;
    m_end = end;
    fields->addWidget(startBox, 1);
    auto *dash = new KitText(u"–"_s, textStyle(TextRole::bodyLarge), body);
    dash->setContentsMargins(0, 0, 0, 8);
    fields->addWidget(dash, 0, Qt::AlignBottom);
    fields->addWidget(endBox, 1);
    column->addLayout(fields);

    TextStyle problemStyle = textStyle(TextRole::bodySmall).withSize(13);
    m_problem = new KitText(QString(), problemStyle, body);
    m_problem->setMaxLines(1);
    // The line keeps its height while empty, so the dialog does not jump when a problem appears or
    // goes away.
    m_problem->setFixedHeight(int(problemStyle.lineHeightPx()) + 2);
    m_problem->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    column->addWidget(m_problem);

    QList<QWidget *> actions;
    if (allowDelete) {
        m_delete = new ErrorTextButton(tr("刪除這段"), {}, this);
        // Bypasses submit(), so a range can be deleted even while the fields hold an invalid
        // entry. Going through accept() matters, because done() drops the marker on any other
        // result.
        connect(m_delete, &QPushButton::clicked, this, [this] {
            m_once.chosen = kDeleteRangeMarker;
            accept();
        });
        actions << m_delete;
    }
    m_cancel = textButton(tr("取消"), this);
    m_confirm = filledButton(tr("確定"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &TimeRangeDialog::submit);
    actions << m_cancel << m_confirm;
    setActions(actions);
    // Sets the confirm button's first state from the initial range, once the widgets refresh()
    // touches exist.
    refresh();
}

// Covers a dialog destroyed without passing through done(), for example along with its parent, so
// that whoever waits for the answer still gets one. The signal is emitted here while m_once and
// the other members are still alive.
TimeRangeDialog::~TimeRangeDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// Matches on the object name, because the chip's visible text also carries the hours. The name is
// compared in its translated form; an unknown one gives null.
QPushButton *TimeRangeDialog::preset(const QString &name) const
{
    for (QPushButton *chip : m_presets)
        if (chip->objectName() == u"preset-"_s + name)
            return chip;
    return nullptr;
}

std::optional<QString> TimeRangeDialog::problem() const
{
    return timeRangeProblem(m_start->text(), m_end->text(), m_others);
}

// The button and the message follow different rules: any problem disables confirm, but the text
// appears only when timeRangeProblemShown() agrees. Confirm can therefore be disabled with no
// message yet.
void TimeRangeDialog::refresh()
{
    const std::optional<QString> issue = problem();
    const bool shown = issue && timeRangeProblemShown(m_attempted, m_start->text(), m_end->text());
    m_problem->setText(shown ? *issue : QString());
    m_confirm->setEnabled(!issue);
}

void TimeRangeDialog::submit()
{
    // Must be set before refresh(), which passes it on to decide whether the problem shows. Enter
    // gets here even while the confirm button is disabled.
    m_attempted = true;
    refresh();
    if (problem())
        return;
    // Both dereferences rest on the check above: timeRangeProblem() has to report an entry that
    // readHmEntry() cannot read.
    m_once.chosen = TimeRange{*readHmEntry(m_start->text()), *readHmEntry(m_end->text())};
    accept();
}

// accept() and reject() both end here. The answer is settled before the base closes the dialog, so
// isAnswered() is already true during closing, and the signal follows once the base is done.
void TimeRangeDialog::done(int result)
{
    if (result != QDialog::Accepted)
        m_once.chosen.reset();
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

QCoro::Task<void> TimeRangeDialog::pickTime(QLineEdit *field)
{
    // The dialog or the field may be destroyed while the picker is open, so both are watched by
    // guarded pointers across the co_await.
    QPointer self(this);
    QPointer<QLineEdit> target(field);
    const std::optional<int> now = readHmEntry(field->text());
    // An unreadable field opens the picker at 540 minutes, 09:00. A readable 570 splits into hour
    // 9 and minute 30.
    const int minutes = now.value_or(9 * 60);
    TimePickerDialog *picker = openTimePicker(this, tr("選擇時間"), QTime(minutes / 60, minutes % 60));
    m_picker = picker;
    const std::optional<QTime> picked = co_await answerOf(picker);
    // self is tested first because m_once belongs to this dialog and may be read only while it
    // exists. A dismissed picker, or a dialog answered in the meantime, leaves the field as it
    // was.
    if (!self || !target || !picked || m_once.isAnswered())
        co_return;
    target->setText(picked->toString(u"HH:mm"_s));
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so a caller should
// not keep the plain pointer beyond that.
TimeRangeDialog *showTimeRangeDialog(QWidget *context, const TimeRange &initial, const QString &title,
                                     const QList<TimeRange> &others, bool allowDelete)
{
    auto *dialog = new TimeRangeDialog(initial, title, others, allowDelete, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// ---- CopyDaysDialog

CopyDaysDialog::CopyDaysDialog(int sourceDow, const QList<TimeRange> &ranges, QWidget *parent)
    : AppDialog(tr("把") + dowLabel(sourceDow) + tr("套用到…"), lineIcon(Icon::copy), bodyWidget("copy-days-body"),
                parent),
      m_sourceDow(sourceDow)
{
    setGroupKey(u"bookings"_s);
    setMaxWidth(kWidth);
    setMinimumWidth(kWidth);
    setShowClose(true);

    auto *body = findChild<QWidget *>(u"copy-days-body"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QStringList labels;
    for (const TimeRange &r : ranges)
        labels << r.label();
    // A source day without ranges shows as not open, and its empty list can still be copied.
    m_source = muted((labels.isEmpty() ? tr("不開放") : labels.join(u"、"_s)) + u'\n' +
                         tr("選中的日子原本的時段會被取代。"),
                     TextRole::bodyMedium);
    column->addWidget(m_source);

    auto *chips = new QWidget(body);
    auto *flow = new FlowLayout(chips, 8, 8);
    // Chips are appended in weekday order, so a chip's index in m_chips is its weekday; refresh()
    // and dayChip() index by it.
    for (int dow = 0; dow < 7; ++dow) {
        QPushButton *chip = outlinedButton(dowLabel(dow), chips);
        chip->setCheckable(true);
        chip->setObjectName(u"day-"_s + QString::number(dow));
        connect(chip, &QPushButton::clicked, this, [this, dow] { toggle(dow); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chips);

    auto *quick = new QHBoxLayout;
    quick->setSpacing(4);
    const std::pair<const char *, CopyDaysQuick> quicks[] = {
        {"平日", CopyDaysQuick::weekdays},
        {"週末", CopyDaysQuick::weekend},
        {"全部", CopyDaysQuick::all},
        {"清除", CopyDaysQuick::none},
    };
    for (const auto &[label, which] : quicks) {
        QPushButton *button = textButton(tr(label), body);
        const CopyDaysQuick kind = which;
        connect(button, &QPushButton::clicked, this, [this, kind] { setSelection(copyDaysQuick(kind, m_sourceDow)); });
        quick->addWidget(button);
        m_quick << button;
    }
    quick->addStretch(1);
    column->addLayout(quick);

    QPushButton *cancel = textButton(tr("取消"), this);
    m_confirm = filledButton(copyDaysConfirmLabel(0), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // An empty selection is not taken as an answer, which keeps it distinct from a dismissal.
        if (m_selection.isEmpty())
            return;
        m_once.chosen = m_selection;
        accept();
    });
    setActions({cancel, m_confirm});
    refresh();
}

CopyDaysDialog::~CopyDaysDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// Compares the visible, translated text, so the label must be given in the language shown.
QPushButton *CopyDaysDialog::quickButton(const QString &label) const
{
    for (QPushButton *b : m_quick)
        if (b->text() == label)
            return b;
    return nullptr;
}

// Replaces the whole selection and keeps the source day out of it: with source 3, the days 1, 3, 5
// become 1, 5.
void CopyDaysDialog::setSelection(const QList<int> &days)
{
    m_selection = days;
    m_selection.removeAll(m_sourceDow);
    refresh();
}

// Qt has already flipped the checkable chip when this runs. The refresh is therefore needed for
// the source day too, where the selection stays the same but the chip must be set back to checked.
void CopyDaysDialog::toggle(int dow)
{
    if (dow != m_sourceDow) {
        if (m_selection.contains(dow))
            m_selection.removeAll(dow);
        else
            m_selection << dow;
    }
    refresh();
}

// Overwrites each chip's own checked state from m_selection, which is the only record of the
// choice. It needs the seven chips and the confirm button to exist.
void CopyDaysDialog::refresh()
{
    for (int dow = 0; dow < 7; ++dow) {
        // A chosen day is filled; the source day is always shown chosen and a tap leaves it so.
        const bool chosen = dow == m_sourceDow || m_selection.contains(dow);
        m_chips[dow]->setChecked(chosen);
        m_chips[dow]->setProperty(kButtonKindProperty, chosen ? "tonal" : "outlined");
        // Changing a dynamic property does not repaint the widget by itself, so the new look is
        // requested here.
        m_chips[dow]->update();
    }
    // The source day is not in m_selection, so the count covers target days only, although one
    // more chip appears chosen.
    m_confirm->setText(copyDaysConfirmLabel(m_selection.size()));
    m_confirm->setEnabled(!m_selection.isEmpty());
}

// The days were copied into m_once when confirm was clicked; leaving any other way clears them, so
// a selection made and then cancelled is not reported.
void CopyDaysDialog::done(int result)
{
    if (result != QDialog::Accepted)
        m_once.chosen.reset();
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

CopyDaysDialog *showCopyDaysDialog(QWidget *context, int sourceDow, const QList<TimeRange> &ranges)
{
    auto *dialog = new CopyDaysDialog(sourceDow, ranges, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// ---- ScheduleDaySheet

ScheduleDaySheet::ScheduleDaySheet(const QDateTime &day, const QString &kindText, bool special, QWidget *parent)
    : AppDialog(fmtYmdW(day), lineIcon(Icon::calendar), bodyWidget("day-sheet-body"), parent)
{
    setGroupKey(u"bookings"_s);
    setMaxWidth(kMaxWidth);
    setShowClose(true);
    setSubtitle(kindText);
    auto *body = findChild<QWidget *>(u"day-sheet-body"_s);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new Divider(body));
    // The value serves twice: as the answer sent on click and, after the prefix, as the object
    // name option() searches for. It is captured by copy because the click comes long after this
    // call has returned.
    const auto add = [this, v, body](Icon icon, const QString &title, const QString &subtitle, const QString &value) {
        auto *button = new SheetOption(icon, title, subtitle, body);
        button->setObjectName(u"sheet-"_s + value);
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            m_once.chosen = value;
            accept();
        });
        v->addWidget(button);
    };
    add(Icon::block, tr("這天公休"), tr("只影響這一天，每週規則不變"), u"closed"_s);
    add(Icon::schedule, tr("這天改用其他時段"), QString(), u"custom"_s);
    // Removal is offered only where a special day exists to remove, so option() gives null for
    // "remove" on an ordinary day.
    if (special)
        add(Icon::undo, tr("移除特別日"), tr("恢復依每週規則"), u"remove"_s);
}

ScheduleDaySheet::~ScheduleDaySheet()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QAbstractButton *ScheduleDaySheet::option(const QString &value) const
{
    return findChild<QAbstractButton *>(u"sheet-"_s + value);
}

// Here the answer is a plain string and dismissal is the empty one, so an option's value must
// never be empty.
void ScheduleDaySheet::done(int result)
{
    if (result != QDialog::Accepted)
        m_once.chosen.clear();
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

ScheduleDaySheet *showScheduleDaySheet(QWidget *context, const QDateTime &day, const QString &kindText, bool special)
{
    auto *sheet = new ScheduleDaySheet(day, kindText, special, dialogParentOf(context));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The awaiter's second type is the one carried by the dialog's answered signal, here a plain
// string rather than an optional. The sheet is held by plain pointer, so it must still exist when
// the wait begins.
QCoro::Task<QString> answerOf(ScheduleDaySheet *sheet)
{
    co_return co_await AnswerAwaiter<ScheduleDaySheet, QString>(sheet);
}

QCoro::Task<std::optional<TimeRange>> answerOf(TimeRangeDialog *dialog)
{
    co_return co_await AnswerAwaiter<TimeRangeDialog, std::optional<TimeRange>>(dialog);
}

// Waits for the chosen weekdays; no value means the dialog was left without confirming.
QCoro::Task<std::optional<QList<int>>> answerOf(CopyDaysDialog *dialog)
{
    co_return co_await AnswerAwaiter<CopyDaysDialog, std::optional<QList<int>>>(dialog);
}

} // namespace tovalia

#include "moc_schedule_dialogs.cpp"
