/*
 * Shows a schedule draft as weekly rule sets, special days and a month preview, and turns the
 * user's clicks into edits of that draft. Data runs in a circle: a control or a dialog's answer
 * calls m_controller->update with a function that edits the draft, and the controller's changed
 * signal runs rebuild, which replaces the whole view with one made from the draft. What must
 * outlive a rebuild is therefore kept in the editor's members, such as the shown month and the
 * ranges of switched-off days. Handlers that wait for a dialog are coroutines: they copy what they
 * need first and afterwards find their target again, a rule set by index and serial, a special day
 * by date.
 */
#include "widgets/schedule/schedule_editor.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/schedule/schedule_edits.h"
#include "models/booking/taipei_time.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_month_grid.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Stands in where a special day is open but has no range yet: setSpecialClosed adds it to the day,
// and openDay starts its dialog with it.
constexpr TimeRange kDefaultRange{600, 1080};

// The colour is given as a function of the theme, not as a fixed value. Wrapping is on by default,
// so callers that want one line, such as the closed-day text and the legend, turn it off again.
KitText *mutedText(const QString &text, QWidget *parent = nullptr, TextRole role = TextRole::bodySmall)
{
    auto *label = new KitText(text, textStyle(role), parent);
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

KitText *errorText(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    return label;
}

// The layout belongs to the widget it is installed on. The widget must not have a layout yet,
// because Qt refuses a second one. Leaving out the margins gives zero, not the style's default.
QVBoxLayout *column(QWidget *w, int spacing, const QMargins &margins = {})
{
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    return v;
}

// One range as a chip: its label (a tap edits it) and a small delete button; outlined in the
// error colour when the day's problem involves it.
class RangeChip final : public QWidget {
public:
    // The chip acts on nothing itself. Its two buttons are public so that the row that creates it
    // can connect them with the range's position and register them through editable().
    RangeChip(const TimeRange &range, bool faulty, QWidget *parent = nullptr) : QWidget(parent), m_faulty(faulty)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(0);
        edit = new QPushButton(range.label(), this);
        edit->setFlat(true);
        edit->setToolTip(tr("點擊修改"));
        edit->setAccessibleName(range.label());
        edit->setCursor(Qt::PointingHandCursor);
        edit->setFont(appFont(TextRole::labelLarge));
        remove = iconButton(lineIcon(Icon::close), tr("移除這段"), 14, this);
        remove->setFixedSize(22, 22);
        row->addWidget(edit);
        row->addWidget(remove);
    }
    bool isFaulty() const { return m_faulty; }

    QPushButton *edit = nullptr;
    QToolButton *remove = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts a 1 px pen on pixel centres, which keeps the outline
        // sharp and stops its outer half from being clipped at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(s.surfaceContainerLow);
        p.setPen(QPen(m_faulty ? s.error : s.outlineVariant, m_faulty ? 1.5 : 1));
        p.drawRoundedRect(r, 8, 8);
    }

private:
    bool m_faulty;
};

// A day of the preview: its number on the colour of its kind, today outlined. The tip shows after
// a short rest of the pointer; a tap is offered to the editor, which ignores it while disabled.
class PreviewCell final : public QWidget {
public:
    // A neutral cell gets the subtle fill and a plain number whatever its kind. enterEvent starts
    // the single-shot timer and leaveEvent stops it, so a pointer that merely crosses the cell
    // brings up no tip.
    PreviewCell(const QDateTime &day, DayScheduleKind kind, bool neutral, bool today, QString tip, QWidget *parent = nullptr)
        : QWidget(parent), m_day(day), m_kind(kind), m_neutral(neutral), m_today(today), m_tip(std::move(tip))
    {
        setCursor(Qt::PointingHandCursor);
        // Reads the member, because the parameter was already moved from in the initialiser list.
        setAccessibleName(m_tip);
        m_timer.setSingleShot(true);
        m_timer.setInterval(ScheduleEditor::kTooltipDelayMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { showTip(); });
    }

    std::function<void(const QDateTime &)> onTap;
    QString tip() const { return m_tip; }
    DayScheduleKind kind() const { return m_kind; }
    QTimer *tipTimer() { return &m_timer; }
    void showTip()
    {
        if (underMouse() || isVisible())
            QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), plainToolTip(m_tip), this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor fill = Qt::transparent;
        // These colours must agree with the swatches in buildLegend, down to the 0.6 alpha of
        // closed days. A day of kind none matches no branch and stays transparent.
        if (m_neutral)
            fill = currentTokens().subtleFill;
        else if (m_kind == DayScheduleKind::weekly)
            fill = s.primaryContainer;
        else if (m_kind == DayScheduleKind::special)
            fill = s.tertiaryContainer;
        else if (m_kind == DayScheduleKind::closed)
            fill = withAlphaFactor(s.errorContainer, 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
        if (m_today) {
            p.setPen(QPen(s.primary, 1.5));
            p.setBrush(Qt::NoBrush);
            // The inset of 0.75 is half of the 1.5 pen, so the outer edge of the ring falls on the
            // edge of the filled box and does not spill past it.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        }
        QFont font = appFont(TextRole::bodyMedium);
        // Weight and strike-out repeat what the fill says, so a day with hours and a closed day
        // can be told apart without relying on colour.
        font.setBold(m_kind != DayScheduleKind::none && !m_neutral);
        font.setStrikeOut(m_kind == DayScheduleKind::closed && !m_neutral);
        p.setFont(font);
        QColor ink = s.onSurface;
        if (!m_neutral && m_kind == DayScheduleKind::weekly)
            ink = s.onPrimaryContainer;
        else if (!m_neutral && m_kind == DayScheduleKind::special)
            ink = s.onTertiaryContainer;
        else if (!m_neutral && m_kind == DayScheduleKind::closed)
            ink = s.onErrorContainer;
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, QString::number(m_day.date().day()));
    }
    void enterEvent(QEnterEvent *event) override
    {
        QWidget::enterEvent(event);
        m_timer.start();
    }
    void leaveEvent(QEvent *event) override
    {
        QWidget::leaveEvent(event);
        m_timer.stop();
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true; // the cell's own tip, after its own delay
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The button must be released inside the cell, so sliding off before letting go cancels
        // the tap. onTap starts out empty, and calling an empty std::function would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap(m_day);
    }

private:
    QDateTime m_day;
    DayScheduleKind m_kind;
    bool m_neutral;
    bool m_today;
    QString m_tip;
    QTimer m_timer;
};

// One coloured square and its label.
QWidget *legendEntry(const QString &label, std::function<QColor()> color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    class Swatch final : public QWidget {
    public:
        // The colour is kept as a function and called at each paint, so a repaint after a theme
        // change picks up the new scheme without rebuilding the legend.
        explicit Swatch(std::function<QColor()> c) : m_color(std::move(c)) { setFixedSize(12, 12); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(currentScheme().outlineVariant, 1));
            p.setBrush(m_color());
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }

    private:
        std::function<QColor()> m_color;
    };
    row->addWidget(new Swatch(std::move(color)), 0, Qt::AlignVCenter);
    auto *text = mutedText(label, box);
    text->setWordWrap(false);
    text->setObjectName(u"legend-entry"_s);
    row->addWidget(text);
    return box;
}

} // namespace


// ---- ScheduleEditor

ScheduleEditor::ScheduleEditor(ScheduleController *controller, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_clock(clock ? clock : SystemClock::instance())
{
    // The order matters: setController ends in rebuild, which reads m_month for the preview and
    // adds the content to m_root, so both must be set before it.
    m_month = monthStartOf(today());
    m_root = column(this, 0);
    setController(controller);
}

// Cuts the signal while the editor is still whole. Qt would do so by itself only in the QObject
// destructor, after this class's members are gone.
ScheduleEditor::~ScheduleEditor() { QObject::disconnect(m_listening); }

QDateTime ScheduleEditor::today() const { return taipeiToday(*m_clock); }

// Moves the editor to another controller, or to none. The old connection is dropped first, so
// changes in the previous controller no longer rebuild this view; with null, rebuild takes the old
// content away and leaves the editor empty.
void ScheduleEditor::setController(ScheduleController *controller)
{
    QObject::disconnect(m_listening);
    m_controller = controller;
    // The remembered ranges are keyed by the serials of the old controller's rule sets, which say
    // nothing about the sets of the new one.
    m_remembered.clear();
    if (controller)
        m_listening = connect(controller, &ScheduleController::changed, this, &ScheduleEditor::rebuild);
    rebuild();
}

// Switches the registered controls in place, without a rebuild, so the view and its focusable
// widgets stay the same objects. The flag is stored too, because editable() applies it to controls
// created by later rebuilds.
void ScheduleEditor::setEditingEnabled(bool enabled)
{
    if (m_editable == enabled)
        return;
    m_editable = enabled;
    // The list holds QPointers, which turn null when a control is deleted, so an entry whose
    // widget is gone is skipped.
    for (const QPointer<QWidget> &control : std::as_const(m_editControls))
        if (control)
            control->setEnabled(enabled);
}

// No value and an empty list differ: no value drops the followed schedule, while an empty list is
// kept as a draft made from no items. The new value is stored even when no rebuild follows, so the
// next rebuild finds it.
void ScheduleEditor::setFollowedSchedule(const std::optional<QList<ScheduleItem>> &items)
{
    if (items)
        m_followed = ScheduleDraft::fromItems(*items);
    else
        m_followed.reset();
    // Only an empty draft shows it.
    if (m_controller && m_controller->draft().isEmpty())
        rebuild();
}

void ScheduleEditor::setPreviewTitle(const QString &title)
{
    m_previewTitle = title;
    rebuild();
}

void ScheduleEditor::setEmptyHint(const std::optional<QString> &hint)
{
    m_emptyHint = hint;
    rebuild();
}

// Decides how an empty draft reads. When true, the preview turns neutral, its tips say there is no
// limit and the legend shrinks to one entry; with a draft that is not empty, the flag still
// changes the legend's last label.
void ScheduleEditor::setEmptyMeansUnrestricted(bool unrestricted)
{
    m_unrestricted = unrestricted;
    rebuild();
}

// A resize rebuilds only when the width crosses kWideFrom, since the layout has just two forms.
// Within one form the existing layouts follow the new size by themselves.
void ScheduleEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if ((width() >= kWideFrom) != m_wide)
        rebuild();
}

// Any control that changes the draft should pass through here when it is built: it takes on the
// current state and is listed for later calls of setEditingEnabled. rebuild empties the list
// before the new view fills it.
void ScheduleEditor::editable(QWidget *control)
{
    control->setEnabled(m_editable);
    m_editControls << control;
}

// Tells whether a position noted earlier still means the same rule set. The index alone is not
// enough: with sets A, B, C and a dialog open for B at index 1, removing A moves C to index 1. The
// range check passes, but C's serial differs from B's, so the answer is dropped. The range check
// must come first, as it guards the element access.
bool ScheduleEditor::sameSet(int index, quint64 serial) const
{
    return m_controller && index >= 0 && index < m_controller->draft().ruleSets.size() &&
           m_controller->draft().ruleSets[index].serial == serial;
}

void ScheduleEditor::rebuild()
{
    // Set before any early return, because resizeEvent compares against it to decide whether the
    // form has changed.
    m_wide = width() >= kWideFrom;
    m_editControls.clear();
    // The control that had the keyboard focus gets it back in the new view (a switch flipped with
    // Space, a day's add button).
    QString focused;
    // Must be read before the old view is hidden, since hiding a focused widget makes Qt move the
    // focus. The name is kept and not the pointer, as the widget itself is about to go; a control
    // with an empty object name does not get the focus back.
    if (QWidget *focus = QApplication::focusWidget(); m_content && focus && m_content->isAncestorOf(focus))
        focused = focus->objectName();
    if (m_content) {
        // The old view may be inside the handler of one of its own buttons: it goes later.
        m_content->hide();
        // Without a parent the old view also leaves m_root, so it takes no space beside the new
        // one while it waits for deletion.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Cleared ahead of the controller check, so that a null controller does not leave these
    // members pointing at widgets already due for deletion.
    m_content = nullptr;
    m_preview = nullptr;
    m_grid = nullptr;
    if (!m_controller)
        return;
    // Ranges remembered for sets that a reset or a removal took away are forgotten.
    QSet<quint64> serials;
    for (const ScheduleRuleSet &set : m_controller->draft().ruleSets)
        serials.insert(set.serial);
    // The loop moves on in its body because erase returns the next entry and makes the old
    // iterator invalid. The key is the set's serial with the weekday, so dropping one serial
    // forgets all seven days of that set.
    for (auto it = m_remembered.begin(); it != m_remembered.end();)
        it = serials.contains(it.key().first) ? std::next(it) : m_remembered.erase(it);

    m_content = new QWidget(this);
    m_content->setObjectName(u"schedule-editor-content"_s);
    auto *sections = new QWidget(m_content);
    auto *left = column(sections, kSideGap);
    left->addWidget(buildWeekly());
    left->addWidget(buildSpecial());
    left->addStretch(1);
    m_preview = buildPreview();
    m_preview->setParent(m_content);
    if (m_wide) {
        auto *row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSideGap);
        row->addWidget(sections, 1);
        m_preview->setFixedWidth(kPreviewWidth);
        row->addWidget(m_preview, 0, Qt::AlignTop);
    } else {
        auto *v = column(m_content, kSideGap);
        v->addWidget(sections);
        m_preview->setMaximumWidth(kNarrowPreviewMax);
        // Centred by stretches rather than an alignment: the column then asks the preview's
        // height at the width it really gets, and a summary that wraps once more still fits.
        auto *centre = new QHBoxLayout;
        centre->setSpacing(0);
        centre->addStretch(1);
        centre->addWidget(m_preview);
        centre->addStretch(1);
        v->addLayout(centre);
    }
    m_root->addWidget(m_content);
    if (!focused.isEmpty())
        if (auto *again = m_content->findChild<QWidget *>(focused); again && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
}

// ---- The weekly section

QWidget *ScheduleEditor::buildWeekly()
{
    // Built without a parent; the layout that rebuild puts it in adopts it. The same holds for the
    // special section and for the cards and rows that the other builders return.
    auto *box = new QWidget;
    box->setObjectName(u"weekly-section"_s);
    auto *v = column(box, 12);
    v->addWidget(new BookingFieldLabel(
        tr("每週時段"),
        tr("設定每週固定開放的時間，一天可以有多段（例如午休前後）。需要「某段期間用不同時間」時，再新增一組週期規則並設定有效區間；同一天有多組生效時，時段會合併。"),
        box));
    const ScheduleDraft &draft = m_controller->draft();
    if (draft.ruleSets.isEmpty()) {
        // A hint given through setEmptyHint replaces the standard text. It shows only while there
        // are no rule sets; special days do not affect it.
        auto *hint = new BookingHint(
            m_emptyHint.value_or(tr("還沒有每週時段。按下方「新增週期規則」開始設定（預設週一到週五 10:00–18:00）。")),
            lineIcon(Icon::info), QString(), box);
        hint->setObjectName(u"weekly-empty-hint"_s);
        v->addWidget(hint);
    }
    for (int i = 0; i < draft.ruleSets.size(); ++i)
        v->addWidget(buildRuleSet(i));
    QPushButton *add = outlinedButton(draft.ruleSets.isEmpty() ? tr("新增週期規則") : tr("新增一組週期規則（指定期間）"), box);
    add->setIcon(lineIcon(Icon::add));
    add->setObjectName(u"add-rule-set"_s);
    connect(add, &QPushButton::clicked, this, &ScheduleEditor::addRuleSet);
    editable(add);
    v->addWidget(add, 0, Qt::AlignLeft);
    if (!draft.ruleSets.isEmpty())
        v->addWidget(mutedText(tr("例如：平日規則 2026/12/01–12/31 只在 12 月生效，其餘日子依「不限期間」的規則。"), box));
    return box;
}

QWidget *ScheduleEditor::buildRuleSet(int index)
{
    const ScheduleDraft &draft = m_controller->draft();
    const ScheduleRuleSet &set = draft.ruleSets[index];
    // Names and titles count from 1 while the draft counts from 0, so the set at index 0 is
    // "set-1". The handlers below keep the plain index.
    const QString prefix = u"set-"_s + QString::number(index + 1);
    auto *inner = new QWidget;
    auto *v = column(inner, 6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new KitText(tr("週期規則 ") + QString::number(index + 1), textStyle(TextRole::titleSmall), inner));
    // Both ends must be missing for a set to count as unlimited. A set with just a start or just
    // an end shows the calendar icon and gets the menu entry that lifts the limit.
    const bool unlimited = !set.validFrom && !set.validTo;
    QPushButton *period = outlinedButton(periodText(set), inner);
    period->setIcon(lineIcon(unlimited ? Icon::refresh : Icon::calendarMonth));
    period->setToolTip(tr("設定有效區間"));
    period->setObjectName(prefix + u"-period"_s);
    connect(period, &QPushButton::clicked, this, [this, index] { setPeriod(index); });
    editable(period);
    header->addWidget(period);
    if (ruleSetExpired(set, today())) {
        auto *expired = errorText(tr("已過期"), inner);
        expired->setWordWrap(false);
        expired->setObjectName(prefix + u"-expired"_s);
        header->addWidget(expired);
    }
    header->addStretch(1);
    QToolButton *more = iconButton(lineIcon(Icon::menu), tr("更多"), 20, inner);
    more->setObjectName(prefix + u"-more"_s);
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    // The value is the command that runMenu compares against, so a text changed here must be
    // changed there as well. Each action captures its own copy of the value and the set's index.
    const auto item = [this, menu, index](const QString &value, const QString &label, const QIcon &icon = {}) {
        QAction *action = menu->addAction(icon, label);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, index, value] { runMenu(index, value); });
    };
    item(u"period"_s, tr("設定有效區間…"));
    if (!unlimited)
        item(u"unlimited"_s, tr("改為不限期間"));
    menu->addSeparator();
    item(u"weekday"_s, tr("範本：週一～五 10:00–20:00"));
    item(u"everyday"_s, tr("範本：每天 10:00–20:00"));
    item(u"split"_s, tr("範本：週一～六 午休（10–12、13–18）"));
    item(u"clear"_s, tr("全部清空"));
    menu->addSeparator();
    item(u"dup"_s, tr("複製這組"));
    item(u"delete"_s, tr("刪除這組"), lineIcon(Icon::trash, [] { return currentScheme().error; }));
    more->setMenu(menu);
    keepMenuInWindow(menu, more);
    editable(more);
    header->addWidget(more);
    v->addLayout(header);

    if (const std::optional<QString> warning = ruleSetWarning(draft, index)) {
        auto *callout = new Callout(*warning, StatusTone::warning, inner);
        callout->setIcon(lineIcon(Icon::warning));
        callout->setObjectName(prefix + u"-warning"_s);
        v->addWidget(callout);
    }
    // Days run from 0 to 6, the same index as in set.days; buildDayRow treats 0 and 6 as the
    // weekend.
    for (int dow = 0; dow < 7; ++dow)
        v->addWidget(buildDayRow(index, dow));

    auto *card = new AppCard(inner, QMargins(16, 12, 16, 12));
    card->setObjectName(prefix);
    return card;
}

QWidget *ScheduleEditor::buildDayRow(int index, int dow)
{
    // The references into the draft serve only while the row is being built. The handlers capture
    // index, serial and day instead, and go back to the draft when they run.
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    const quint64 serial = set.serial;
    const QList<TimeRange> &ranges = set.days[dow];
    // For the first set and day 1 the prefix is "set-1-day-1", and its switch is
    // "set-1-day-1-switch". rebuild uses these names to give the focus back.
    const QString prefix = u"set-"_s + QString::number(index + 1) + u"-day-"_s + QString::number(dow);
    auto *box = new QWidget;
    box->setObjectName(prefix);
    auto *v = column(box, 2);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *label = new KitText(dowLabel(dow), textStyle(TextRole::labelLarge), box);
    label->setFixedWidth(40);
    const bool weekend = dow == 0 || dow == 6;
    label->setColorFn([weekend](const AppTheme &t) { return weekend ? t.scheme.error : t.scheme.onSurface; });
    row->addWidget(label, 0, Qt::AlignTop);
    auto *toggle = new ToggleSwitch(dowLabel(dow), box);
    toggle->setObjectName(prefix + u"-switch"_s);
    // An empty list is how a closed day is stored, so the switch needs no flag of its own.
    // setChecked does not emit clicked, so building the row writes nothing to the draft.
    toggle->setChecked(!ranges.isEmpty());
    toggle->setToolTip(ranges.isEmpty() ? tr("不開放（點擊開放）") : tr("開放（點擊改為不開放）"));
    connect(toggle, &QAbstractButton::clicked, this, [this, index, serial, dow](bool on) {
        if (sameSet(index, serial))
            setDayOpen(index, dow, on);
    });
    editable(toggle);
    row->addWidget(toggle, 0, Qt::AlignTop);

    auto *chips = new QWidget(box);
    auto *flow = new FlowLayout(chips, 6, 6);
    // A closed day shows a text and no add button. It is opened with the switch, where setDayOpen
    // chooses the ranges.
    if (ranges.isEmpty()) {
        auto *closed = mutedText(tr("不開放"), chips, TextRole::bodyMedium);
        closed->setWordWrap(false);
        flow->addWidget(closed);
    } else {
        // The result holds positions in ranges, so it is matched against the chip's index k.
        const QList<qsizetype> faulty = rangesWithIssue(ranges);
        for (int k = 0; k < ranges.size(); ++k) {
            auto *chip = new RangeChip(ranges[k], faulty.contains(k), chips);
            chip->setObjectName(prefix + u"-chip-"_s + QString::number(k));
            connect(chip->edit, &QPushButton::clicked, this, [this, index, serial, dow, k] {
                if (sameSet(index, serial))
                    startDetached(editRange(index, dow, k), "schedule range");
            });
            connect(chip->remove, &QToolButton::clicked, this, [this, index, serial, dow, k] {
                if (!sameSet(index, serial))
                    return;
                // The position is checked again against the list as it is at the time of the
                // update; past its end, nothing is removed. Removing the last range leaves an
                // empty list, which the next rebuild shows as a closed day.
                m_controller->update([index, dow, k](ScheduleDraft &d) {
                    QList<TimeRange> &day = d.ruleSets[index].days[dow];
                    if (k < day.size())
                        day.removeAt(k);
                });
            });
            editable(chip->edit);
            editable(chip->remove);
            flow->addWidget(chip);
        }
        QToolButton *add = iconButton(lineIcon(Icon::add), tr("再加一段"), 18, chips);
        add->setObjectName(prefix + u"-add"_s);
        connect(add, &QToolButton::clicked, this, [this, index, serial, dow] {
            if (sameSet(index, serial))
                startDetached(addRange(index, dow), "schedule range");
        });
        editable(add);
        flow->addWidget(add);
    }
    row->addWidget(chips, 1);
    QToolButton *copy = iconButton(lineIcon(Icon::copy), tr("套用到其他天"), 18, box);
    copy->setObjectName(prefix + u"-copy"_s);
    connect(copy, &QToolButton::clicked, this, [this, index, serial, dow] {
        if (sameSet(index, serial))
            startDetached(copyDay(index, dow), "schedule copy");
    });
    editable(copy);
    row->addWidget(copy, 0, Qt::AlignTop);
    // The row's items stand at its top (the chips may wrap to more lines); the day's name shares
    // the centre line of the controls on its first line.
    const int firstLine = std::max(copy->sizeHint().height(), toggle->sizeHint().height());
    label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFixedHeight(firstLine);
    copy->setFixedHeight(firstLine);
    // The switch already sits in the row as its second item. It is taken out and put back at the
    // same place, position 1, inside a column whose top margin centres it on the first line: with
    // firstLine 36 and a switch 24 high, the margin is (36 - 24) / 2 = 6. The stretch below takes
    // up the extra height when the chips wrap.
    auto *toggleColumn = new QVBoxLayout;
    toggleColumn->setContentsMargins(0, (firstLine - toggle->sizeHint().height()) / 2, 0, 0);
    row->removeWidget(toggle);
    toggleColumn->addWidget(toggle);
    toggleColumn->addStretch(1);
    row->insertLayout(1, toggleColumn);
    v->addLayout(row);
    if (const std::optional<QString> issue = ScheduleDraft::rangeIssues(ranges)) {
        auto *problem = errorText(*issue, box);
        problem->setObjectName(prefix + u"-problem"_s);
        // 48 is the day label's fixed width of 40 plus the row spacing of 8, so the message starts
        // under the switch.
        problem->setContentsMargins(48, 0, 0, 0);
        v->addWidget(problem);
    }
    return box;
}

// ---- The special days

QWidget *ScheduleEditor::buildSpecial()
{
    auto *box = new QWidget;
    box->setObjectName(u"special-section"_s);
    auto *v = column(box, 10);
    v->addWidget(new BookingFieldLabel(
        tr("特別日"),
        tr("指定某一天公休，或當天改用其他時段（例如連假延長營業）。設定了特別日的那天會忽略每週時段。全店店休請到「營業時間與店休」。也可以直接點右側月曆上的日期。"),
        box));
    const ScheduleDraft &draft = m_controller->draft();
    if (draft.overrides.isEmpty())
        v->addWidget(mutedText(tr("沒有特別日"), box, TextRole::bodyMedium));
    // The rows follow the order of the overrides in the draft, which addSpecialDay sorts after
    // adding a day.
    for (const ScheduleOverride &day : draft.overrides)
        v->addWidget(buildSpecialRow(day));
    QPushButton *add = outlinedButton(tr("新增特別日"), box);
    add->setIcon(lineIcon(Icon::calendar));
    add->setObjectName(u"add-special"_s);
    connect(add, &QPushButton::clicked, this, [this] { startDetached(addSpecialDay(), "special day"); });
    editable(add);
    v->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

QWidget *ScheduleEditor::buildSpecialRow(const ScheduleOverride &day)
{
    // The handlers capture this copy and not the override, which is a reference into the draft.
    // The date is the day's identity here: each handler looks its override up by it again.
    const QDateTime date = day.date;
    const QString prefix = u"special-"_s + ymd(date);
    auto *inner = new QWidget;
    auto *v = column(inner, 6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // Dates are compared without the time, and today does not count as past.
    const bool past = date.date() < today().date();
    auto *title = new KitText(fmtYmdW(date) + (past ? tr("・已過") : QString()), textStyle(TextRole::titleSmall), inner);
    title->setObjectName(prefix + u"-date"_s);
    top->addWidget(title);
    auto *segments = new SegmentedControl({{tr("公休"), lineIcon(Icon::block)}, {tr("自訂時段"), lineIcon(Icon::schedule)}}, inner);
    segments->setObjectName(prefix + u"-segments"_s);
    // Segment 0 is closed and 1 is custom hours. The handler below reads the choice back by the
    // same numbering, so the order of the segments must not change alone.
    segments->setCurrentIndex(day.closed ? 0 : 1);
    connect(segments, &SegmentedControl::chosen, this, [this, date](int which) { setSpecialClosed(date, which == 0); });
    editable(segments);
    top->addWidget(segments);
    top->addStretch(1);
    auto *remove = new ErrorTextButton(tr("移除"), lineIcon(Icon::trash, [] { return currentScheme().error; }), inner);
    remove->setObjectName(prefix + u"-remove"_s);
    connect(remove, &QPushButton::clicked, this, [this, date] {
        m_controller->update([date](ScheduleDraft &d) { removeSpecialDays(d, date); });
    });
    editable(remove);
    top->addWidget(remove);
    v->addLayout(top);

    if (!day.closed) {
        auto *chips = new QWidget(inner);
        auto *flow = new FlowLayout(chips, 6, 6);
        const QList<qsizetype> faulty = rangesWithIssue(day.ranges);
        for (int k = 0; k < day.ranges.size(); ++k) {
            auto *chip = new RangeChip(day.ranges[k], faulty.contains(k), chips);
            chip->setObjectName(prefix + u"-chip-"_s + QString::number(k));
            connect(chip->edit, &QPushButton::clicked, this,
                    [this, date, k] { startDetached(editSpecialRange(date, k), "special range"); });
            connect(chip->remove, &QToolButton::clicked, this, [this, date, k] {
                // The day may have been removed and its list shortened since the chip was made, so
                // both the override and the position are checked inside the update.
                m_controller->update([date, k](ScheduleDraft &d) {
                    if (ScheduleOverride *o = d.overrideOn(date); o && k < o->ranges.size())
                        o->ranges.removeAt(k);
                });
            });
            editable(chip->edit);
            editable(chip->remove);
            flow->addWidget(chip);
        }
        QToolButton *add = iconButton(lineIcon(Icon::add), tr("再加一段"), 18, chips);
        add->setObjectName(prefix + u"-add"_s);
        connect(add, &QToolButton::clicked, this, [this, date] { startDetached(addSpecialRange(date), "special range"); });
        editable(add);
        flow->addWidget(add);
        v->addWidget(chips);
    }
    std::optional<QString> problem;
    // A day with custom hours but no range is a problem of its own and is reported first;
    // otherwise the ranges are checked as on a weekday. A closed day skips both checks, even if it
    // still holds ranges from before.
    if (!day.closed)
        problem = day.ranges.isEmpty() ? std::optional<QString>(tr("請新增時段，或改為公休")) : ScheduleDraft::rangeIssues(day.ranges);
    if (problem) {
        auto *line = errorText(*problem, inner);
        line->setObjectName(prefix + u"-problem"_s);
        v->addWidget(line);
    }
    auto *card = new AppCard(inner, QMargins(14, 10, 14, 10));
    card->setObjectName(prefix);
    if (problem)
        card->setBorderColorFn([](const AppTheme &th) { return th.scheme.error; });
    if (past) {
        // The card takes ownership of the effect. The fade is for the eye only: a past day's
        // controls stay enabled and can still change or remove it.
        auto *fade = new QGraphicsOpacityEffect(card);
        fade->setOpacity(0.6);
        card->setGraphicsEffect(fade);
    }
    return card;
}

// ---- The preview

QWidget *ScheduleEditor::buildPreview()
{
    auto *box = new QWidget;
    box->setObjectName(u"schedule-preview"_s);
    auto *v = column(box, 8);
    auto *title = new KitText(m_previewTitle, textStyle(TextRole::titleSmall), box);
    title->setObjectName(u"preview-title"_s);
    v->addWidget(title);
    auto *summary = mutedText(previewSummary(m_controller->draft(), m_month, m_unrestricted, followedSchedule()), box);
    summary->setObjectName(u"preview-summary"_s);
    v->addWidget(summary);
    // The grid calls back for each day's cell and for its two month arrows. The arrows go through
    // showMonth and so replace the whole view, this grid included.
    m_grid = new BookingMonthGrid(
        m_month, [this](const QDateTime &day) { return buildCell(day); }, [this] { showMonth(addMonths(m_month, -1)); },
        [this] { showMonth(addMonths(m_month, 1)); }, kPreviewRowHeight, false, box);
    v->addWidget(m_grid);
    v->addWidget(buildLegend());
    return box;
}

QWidget *ScheduleEditor::buildCell(const QDateTime &day)
{
    const ScheduleDraft &draft = m_controller->draft();
    // An empty draft counts as no limit only if the owner has said so through
    // setEmptyMeansUnrestricted. buildLegend repeats this condition, and the two must agree or the
    // legend would describe other colours.
    const bool neutral = m_unrestricted && draft.isEmpty();
    const PreviewDay shown = previewDay(draft, followedSchedule(), day);
    const QString tip =
        fmtMdW(day) + u"："_s + (neutral ? tr("不限制") : dayKindText(shown.kind, shown.ranges, shown.followed));
    auto *cell = new PreviewCell(day, shown.kind, neutral, sameDay(day, today()), tip);
    // The name holds the day of the month without month or year, so the 5th is "preview-day-5" in
    // whichever month is shown.
    cell->setObjectName(u"preview-day-"_s + QString::number(day.date().day()));
    cell->setProperty("tip", tip);
    // The cells are not registered through editable(): a disabled widget would get no mouse
    // events, while these should show their tips with editing off too. The flag is therefore read
    // at the moment of the tap.
    cell->onTap = [this](const QDateTime &d) {
        if (m_editable)
            startDetached(openDay(d), "schedule day");
    };
    return cell;
}

QWidget *ScheduleEditor::buildLegend()
{
    auto *box = new QWidget;
    box->setObjectName(u"preview-legend"_s);
    auto *flow = new FlowLayout(box, 12, 6);
    if (m_unrestricted && m_controller->draft().isEmpty()) {
        flow->addWidget(legendEntry(tr("不限制（依資源與服務各自的時段）"), [] { return currentTokens().subtleFill; }, box));
        return box;
    }
    // When the preview follows the other schedule, the same colour stands for the whole shop's
    // opening hours and not for weekly rules, so only the label changes.
    const bool follows = previewFollows(m_controller->draft(), followedSchedule());
    flow->addWidget(legendEntry(follows ? tr("全店營業時間") : tr("每週規則"), [] { return currentScheme().primaryContainer; }, box));
    flow->addWidget(legendEntry(tr("特別時段"), [] { return currentScheme().tertiaryContainer; }, box));
    flow->addWidget(legendEntry(tr("特別日公休"), [] { return withAlphaFactor(currentScheme().errorContainer, 0.6); }, box));
    // Stands for the days whose cell keeps the transparent fill, so the swatch shows just its
    // outline.
    flow->addWidget(legendEntry(m_unrestricted ? tr("不開放") : tr("未開放"), [] { return QColor(Qt::transparent); }, box));
    return box;
}

void ScheduleEditor::showMonth(const QDateTime &month)
{
    // Any day of a month will do as the argument, since it is brought back to the month's start.
    // The draft is not touched; the month lives in the editor and so survives later rebuilds.
    m_month = monthStartOf(month);
    rebuild();
}

// ---- What the controls do

void ScheduleEditor::addRuleSet()
{
    if (!m_controller || !m_editable)
        return;
    const QDateTime now = today();
    // Today is read outside and captured by value, so the function handed to the controller does
    // not depend on the editor.
    m_controller->update([now](ScheduleDraft &d) { d.ruleSets << newRuleSet(d, now); });
}

// Closing a day empties its list but keeps the ranges in m_remembered, and opening it puts them
// back: a day with 10–12 and 13–18 that is switched off and on again has both ranges as before.
// The memory belongs to the editor and not to the draft.
void ScheduleEditor::setDayOpen(int index, int dow, bool open)
{
    if (!m_controller || index < 0 || index >= m_controller->draft().ruleSets.size())
        return;
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    const QPair<quint64, int> key(set.serial, dow);
    if (!open) {
        // Must come before the update: set is a reference into the draft, and the update clears
        // the very list that is being saved.
        m_remembered.insert(key, set.days[dow]);
        m_controller->update([index, dow](ScheduleDraft &d) { d.ruleSets[index].days[dow].clear(); });
        return;
    }
    QList<TimeRange> ranges;
    // take also removes the entry, so ranges are given back once. If nothing was remembered, or
    // the day was already empty when it was closed, rangesForSwitchOn supplies the ranges.
    if (m_remembered.contains(key))
        ranges = m_remembered.take(key);
    if (ranges.isEmpty())
        ranges = rangesForSwitchOn(set, dow);
    m_controller->update([index, dow, ranges](ScheduleDraft &d) { d.ruleSets[index].days[dow] = ranges; });
}

QCoro::Task<void> ScheduleEditor::addRange(int index, int dow)
{
    // The editor may be destroyed while the dialog is open, and the coroutine then resumes without
    // it. This pointer turns null in that case and is tested before any member is read.
    QPointer self(this);
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    // Copied before the wait, because set refers into the draft and any change to the draft in the
    // meantime could leave the reference dangling.
    const quint64 serial = set.serial;
    const QList<TimeRange> ranges = set.days[dow];
    TimeRangeDialog *dialog = showTimeRangeDialog(this, suggestRange(ranges), tr("新增時段"), ranges);
    const std::optional<TimeRange> range = co_await answerOf(dialog);
    // The order of the tests matters: self guards the members, and range is empty when the dialog
    // gave no answer. sameSet then drops an answer whose rule set has moved or been removed.
    if (!self || !range || !m_controller || !sameSet(index, serial))
        co_return;
    const TimeRange added = *range;
    m_controller->update([index, dow, added](ScheduleDraft &d) { d.ruleSets[index].days[dow] << added; });
}

QCoro::Task<void> ScheduleEditor::editRange(int index, int dow, int rangeIndex)
{
    QPointer self(this);
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    const quint64 serial = set.serial;
    QList<TimeRange> others = set.days[dow];
    if (rangeIndex >= others.size())
        co_return;
    // takeAt also removes the range from others, so the dialog receives the rest of the day
    // without the range being edited.
    const TimeRange current = others.takeAt(rangeIndex);
    TimeRangeDialog *dialog = showTimeRangeDialog(this, current, tr("修改時段"), others, true);
    const std::optional<TimeRange> range = co_await answerOf(dialog);
    if (!self || !range || !m_controller || !sameSet(index, serial))
        co_return;
    const TimeRange answer = *range;
    m_controller->update([index, dow, rangeIndex, answer](ScheduleDraft &d) {
        QList<TimeRange> &day = d.ruleSets[index].days[dow];
        if (rangeIndex >= day.size())
            return;
        // The dialog reports a deletion as a special range value. It must be caught before the
        // assignment, or the marker would be stored as if it were opening hours.
        if (answer == kDeleteRangeMarker)
            day.removeAt(rangeIndex);
        else
            day[rangeIndex] = answer;
        // A new start time can change the order: if 10–12 in the list 10–12, 13–18 becomes 19–20,
        // the list turns into 13–18, 19–20. Ranges with equal starts keep their order. Positions
        // may shift here, and the rebuild gives the chips new ones.
        std::stable_sort(day.begin(), day.end(), [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
    });
}

QCoro::Task<void> ScheduleEditor::copyDay(int index, int dow)
{
    QPointer self(this);
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    const quint64 serial = set.serial;
    const QList<TimeRange> ranges = set.days[dow];
    CopyDaysDialog *dialog = showCopyDaysDialog(this, dow, ranges);
    const std::optional<QList<int>> targets = co_await answerOf(dialog);
    if (!self || !targets || targets->isEmpty() || !m_controller || !sameSet(index, serial))
        co_return;
    const QList<int> days = *targets;
    // The target days are overwritten and not merged, so what they held before is replaced. The
    // ranges are those of the moment the dialog was opened.
    m_controller->update([index, days, ranges](ScheduleDraft &d) {
        for (int target : days)
            d.ruleSets[index].days[target] = ranges;
    });
    // The day rows are rebuilt and the button the dialog came back to goes with them: the focus
    // stays in the editor, so that the page's keys (Ctrl+S) still reach it.
    keepFocusInside();
    // The second pass runs from the event loop and catches a focus change that was still queued
    // during the first. With this as its context, the call is dropped if the editor is destroyed
    // before then.
    QTimer::singleShot(0, this, [this] { keepFocusInside(); });
    showBookingSnack(this, copiedToText(days));
}

void ScheduleEditor::keepFocusInside()
{
    // Asks the window for its focus widget and not the application, so it also gives an answer
    // while another window is active. If the focus is already on the editor or inside it, nothing
    // moves.
    QWidget *focus = window()->focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

// Works without a coroutine: the dialog reports through its chosen signal, and the handler checks
// with sameSet that the rule set is still in place. Closing the dialog without a choice changes
// nothing.
void ScheduleEditor::setPeriod(int index)
{
    if (!m_controller || !m_editable || index < 0 || index >= m_controller->draft().ruleSets.size())
        return;
    const ScheduleRuleSet &set = m_controller->draft().ruleSets[index];
    const quint64 serial = set.serial;
    const QDate now = today().date();
    QDate start = now;
    QDate end = now;
    // Both ends are needed to preset the dialog; a set that lacks either one starts with today as
    // start and end.
    if (set.validFrom && set.validTo) {
        start = set.validFrom->date();
        end = set.validTo->date();
    }
    // The selectable dates run from 1 January of last year to 31 December three years ahead. In
    // 2026, that is 2025/01/01 to 2029/12/31.
    DateRangeDialog *dialog = openDateRangeDialog(this, tr("這組規則的有效區間"), tr("套用"), start, end, now,
                                                  QDate(now.year() - 1, 1, 1), QDate(now.year() + 3, 12, 31));
    dialog->setObjectName(u"period-picker"_s);
    connect(dialog, &DateRangeDialog::chosen, this, [this, index, serial](QDate from, QDate to) {
        if (!sameSet(index, serial))
            return;
        // Calendar days are stored as midnight UTC, so date() returns the picked day whatever the
        // machine's own time zone is.
        const QDateTime first(from, QTime(0, 0), Qt::UTC);
        const QDateTime last(to, QTime(0, 0), Qt::UTC);
        m_controller->update([index, first, last](ScheduleDraft &d) {
            d.ruleSets[index].validFrom = first;
            d.ruleSets[index].validTo = last;
        });
    });
}

void ScheduleEditor::runMenu(int index, const QString &value)
{
    if (!m_controller || !m_editable || index < 0 || index >= m_controller->draft().ruleSets.size())
        return;
    // Handled apart from the rest because it opens a dialog and changes the draft later, not
    // within the update below.
    if (value == u"period")
        return setPeriod(index);
    // Empty for a command that is not a template. The update then compares the value with the
    // remaining commands, and one that matches none leaves the draft as it is.
    const std::optional<ScheduleTemplate> which = value == u"weekday"    ? std::optional(ScheduleTemplate::weekday)
                                                  : value == u"everyday" ? std::optional(ScheduleTemplate::everyday)
                                                  : value == u"split"    ? std::optional(ScheduleTemplate::split)
                                                  : value == u"clear"    ? std::optional(ScheduleTemplate::clear)
                                                                         : std::nullopt;
    m_controller->update([index, value, which](ScheduleDraft &d) {
        if (which) {
            applyTemplate(d.ruleSets[index], *which);
        } else if (value == u"unlimited") {
            d.ruleSets[index].validFrom.reset();
            d.ruleSets[index].validTo.reset();
        } else if (value == u"dup") {
            // The copy goes directly after its source, which moves later sets one place down.
            // Answers still awaited for those sets are dropped by sameSet.
            d.ruleSets.insert(index + 1, d.ruleSets[index].clone());
        } else if (value == u"delete") {
            d.ruleSets.removeAt(index);
        }
    });
}

QCoro::Task<void> ScheduleEditor::addSpecialDay()
{
    QPointer self(this);
    const QDate now = today().date();
    DatePickerDialog *picker =
        openDatePicker(this, tr("選擇特別日"), QDate(now.year() - 1, 1, 1), now, QDate(now.year() + 3, 12, 31), now);
    picker->setObjectName(u"special-day-picker"_s);
    const std::optional<QDate> picked = co_await answerOf(picker);
    if (!self || !picked || !m_controller)
        co_return;
    const QDateTime date(*picked, QTime(0, 0), Qt::UTC);
    // Tested after the wait, against the draft as it is now. A date that already has an override
    // is refused with a message, so this path adds no second entry for one day.
    if (m_controller->draft().overrideOn(date)) {
        showBookingSnack(this, fmtYmdW(date) + tr(" 已經是特別日，可直接在清單中修改"));
        co_return;
    }
    // The new day is appended and the list then sorted in the same update, so a single edit leaves
    // the list in order for buildSpecial.
    m_controller->update([date](ScheduleDraft &d) {
        d.overrides << newSpecialDay(d, date);
        sortSpecialDays(d);
    });
}

QCoro::Task<void> ScheduleEditor::addSpecialRange(const QDateTime &date)
{
    QPointer self(this);
    const ScheduleOverride *day = m_controller->draft().overrideOn(date);
    if (!day)
        co_return;
    // A copy, since day points into the draft and must not be used after the wait.
    const QList<TimeRange> ranges = day->ranges;
    TimeRangeDialog *dialog = showTimeRangeDialog(this, suggestRange(ranges), tr("新增時段"), ranges);
    const std::optional<TimeRange> range = co_await answerOf(dialog);
    if (!self || !range || !m_controller)
        co_return;
    const TimeRange added = *range;
    // Special days need no serial: the date is looked up again, and if the day was removed while
    // the dialog was open, the answer has no effect.
    m_controller->update([date, added](ScheduleDraft &d) {
        if (ScheduleOverride *o = d.overrideOn(date))
            o->ranges << added;
    });
}

QCoro::Task<void> ScheduleEditor::editSpecialRange(const QDateTime &date, int rangeIndex)
{
    QPointer self(this);
    const ScheduleOverride *day = m_controller->draft().overrideOn(date);
    // Checked here for the range the dialog starts with, and once more inside the update, because
    // the list can shrink while the dialog is open.
    if (!day || rangeIndex >= day->ranges.size())
        co_return;
    QList<TimeRange> others = day->ranges;
    const TimeRange current = others.takeAt(rangeIndex);
    TimeRangeDialog *dialog = showTimeRangeDialog(this, current, tr("修改時段"), others, true);
    const std::optional<TimeRange> range = co_await answerOf(dialog);
    if (!self || !range || !m_controller)
        co_return;
    const TimeRange answer = *range;
    m_controller->update([date, rangeIndex, answer](ScheduleDraft &d) {
        ScheduleOverride *o = d.overrideOn(date);
        if (!o || rangeIndex >= o->ranges.size())
            return;
        if (answer == kDeleteRangeMarker)
            o->ranges.removeAt(rangeIndex);
        else
            o->ranges[rangeIndex] = answer;
        std::stable_sort(o->ranges.begin(), o->ranges.end(),
                         [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
    });
}

// Closing a special day keeps its ranges in the override, so switching back to custom hours brings
// them back. The default range is added only if there were none, which saves the day from opening
// with an empty list.
void ScheduleEditor::setSpecialClosed(const QDateTime &date, bool closed)
{
    if (!m_controller || !m_editable)
        return;
    m_controller->update([date, closed](ScheduleDraft &d) {
        ScheduleOverride *o = d.overrideOn(date);
        if (!o)
            return;
        o->closed = closed;
        if (!closed && o->ranges.isEmpty())
            o->ranges << kDefaultRange;
    });
}

// A tap on a preview day opens a sheet whose answer picks one of three ways: "closed" makes the
// day a closed special day, "remove" takes its special day away, and any other non-empty answer
// goes on to a time dialog that gives the day its own hours. An empty answer ends here.
QCoro::Task<void> ScheduleEditor::openDay(const QDateTime &date)
{
    QPointer self(this);
    if (!m_controller || !m_editable)
        co_return;
    const ScheduleDraft &draft = m_controller->draft();
    const ScheduleOverride *special = draft.overrideOn(date);
    const auto [kind, resolved] = draft.resolve(date);
    // An open special day offers its own ranges, other days those they resolve to, so custom hours
    // start from what already applies. It has to be copied before the wait, as special points into
    // the draft.
    QList<TimeRange> ranges = special && !special->closed ? special->ranges : resolved;
    ScheduleDaySheet *sheet = showScheduleDaySheet(this, date, dayKindText(kind, resolved), special != nullptr);
    const QString choice = co_await answerOf(sheet);
    if (!self || !m_controller || choice.isEmpty())
        co_return;
    if (choice == u"closed") {
        // An override with no ranges, for the date without its time. It replaces what the day had,
        // so earlier custom hours are not kept on this path, unlike in setSpecialClosed.
        const ScheduleOverride closed{dateOnly(date), true, {}};
        m_controller->update([closed](ScheduleDraft &d) { replaceSpecialDay(d, closed); });
        co_return;
    }
    if (choice == u"remove") {
        m_controller->update([date](ScheduleDraft &d) { removeSpecialDays(d, date); });
        co_return;
    }
    const TimeRange first = ranges.isEmpty() ? kDefaultRange : ranges.first();
    // The dialog edits just the first range and the others are carried along unchanged. From 10–12
    // and 13–18 it starts with 10–12 and rest holds 13–18; answering 9–12 gives the day 9–12 and
    // 13–18.
    const QList<TimeRange> rest = ranges.size() >= 2 ? ranges.mid(1) : QList<TimeRange>();
    TimeRangeDialog *dialog = showTimeRangeDialog(this, first, fmtMdW(date) + tr(" 的時段"), rest);
    const std::optional<TimeRange> range = co_await answerOf(dialog);
    if (!self || !range || !m_controller)
        co_return;
    // The whole list is written into the special day, including ranges that came from the weekly
    // rules. Later changes to those rules therefore do not reach this day until its special day is
    // removed.
    ScheduleOverride custom{dateOnly(date), false, QList<TimeRange>{*range} + rest};
    m_controller->update([custom](ScheduleDraft &d) { replaceSpecialDay(d, custom); });
}

} // namespace tovalia

#include "moc_schedule_editor.cpp"
