/*
 * Builds the parts of a service form that set its variants, its add-ons and its per-staff
 * adjustments, and a live estimate of the shortest and longest combination. The values live in a
 * shared ServiceExtrasController: edits in the widgets go to it or to its row objects, and its
 * changed signal runs refresh() in the sections, which writes the current values back. The three
 * lists keep one row widget per key and reuse it across refreshes, so a refresh does not take the
 * focus from a field being typed in. The add-on section, the pricing section and the estimate also
 * follow BookingStore. Loading and the add-on dialogs are coroutines, which check after resuming
 * that the section still exists.
 */
#include "widgets/catalogue/service_extras_sections.h"

#include "core/task_util.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/catalogue/booking_addon_import.h"
#include "widgets/catalogue/booking_addons_tab.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/resource_avatar.h"
#include "widgets/common/app_card.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The column widths are used both by the rows and by the headings above them, with the same
// spacing of 8, so the headings stay over their columns. A width written as a plain number in one
// of the two places would let them drift apart.
constexpr int kHandleWidth = 28;
constexpr int kMinutesWidth = 104;
constexpr int kPriceWidth = 148;
constexpr int kDeleteWidth = 32;
constexpr int kAvatarSize = 28;
constexpr int kNameColumn = 150;
constexpr int kAdjustWidth = 132;

// Plain text is set so that names or other typed text containing markup are shown as they are.
// Callers that want a single line or a limit on lines change the wrapping afterwards.
KitText *muted(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setTextFormat(Qt::PlainText);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setWordWrap(true);
    return label;
}

// A column heading over a list's rows; as wide as its column when `width` is given.
KitText *heading(const QString &text, int width = 0)
{
    auto *label = new KitText(text, textStyle(TextRole::labelMedium));
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    // With the default of 0 the label has no fixed width and takes what its layout gives it, which
    // is what the stretching columns use.
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// The layout is installed on the widget by its constructor and is reached again through boxOf().
// Margins are zero so that nested boxes line up and only `spacing` separates their children.
QWidget *box(QBoxLayout::Direction direction, int spacing, QWidget *parent = nullptr)
{
    auto *w = new QWidget(parent);
    auto *layout = new QBoxLayout(direction, w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// The cast is unchecked, so this is for widgets made by box(), whose layout is known to be a
// QBoxLayout.
QBoxLayout *boxOf(QWidget *w) { return static_cast<QBoxLayout *>(w->layout()); }

// Stands in a heading row for a column that has no heading, such as the handle or the bin, so that
// the next headings begin where their fields begin.
QWidget *fixedGap(int width)
{
    auto *gap = new QWidget;
    gap->setFixedSize(width, 1);
    return gap;
}

// Lays `child` over the whole of `owner`.
void fillWith(QWidget *owner, QWidget *child)
{
    // A widget can have only one layout, so `owner` must not have one yet. Adding `child` to the
    // layout also makes it a child of `owner`, which then deletes it.
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(child);
}

// The column a section's rows stand in, named `name`, with its layout in `layout`.
QWidget *rowList(const QString &name, QVBoxLayout *&layout)
{
    auto *list = new QWidget;
    list->setObjectName(name);
    layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return list;
}

// The rows of a section's list, in their order.
template <typename Row>
QList<Row *> rowsIn(const QVBoxLayout *layout)
{
    QList<Row *> out;
    // Entries that are not a `Row`, including spacers, whose widget() is null, fail the cast and
    // are left out.
    for (int i = 0; i < layout->count(); ++i)
        if (auto *row = qobject_cast<Row *>(layout->itemAt(i)->widget()))
            out.append(row);
    return out;
}

// Drops the rows of `rows` whose key is not in `shown` (they go on the next turn of the event
// loop), then puts `ordered` in their order and shows new ones at once (a layout would show them
// only on the next turn).
template <typename Key, typename Row>
void placeRows(QVBoxLayout *layout, QHash<Key, Row *> &rows, const QList<Key> &shown, const QList<QWidget *> &ordered)
{
    // Dropping comes first, so that the positions compared below count only rows that stay. The
    // deletion is deferred because the call may come from a click inside the very row being
    // dropped; deleting it at once would destroy an object whose handler is still running. Until
    // then it is out of the layout and hidden, so it neither takes space nor is painted.
    for (auto it = rows.begin(); it != rows.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        layout->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = rows.erase(it);
    }
    // After step i the first i + 1 entries are final. Example: the layout holds 1, 2, 3 and 3, 1
    // are wanted. Row 2 is dropped, leaving 1, 3; at i = 0 row 3 is found at position 1 and moved
    // to 0; at i = 1 row 1 is already in place and is not touched. A new row has index -1, so it
    // is always inserted.
    for (int i = 0; i < ordered.size(); ++i) {
        if (layout->indexOf(ordered.at(i)) != i) {
            layout->removeWidget(ordered.at(i));
            layout->insertWidget(i, ordered.at(i));
        }
        ordered.at(i)->show();
    }
}

} // namespace

// ---- ExtrasField -----------------------------------------------------------------------------

ExtrasField::ExtrasField(const QString &accessibleName, const QString &prefix, const QString &suffix, Rule rule,
                         int maxCodePoints, QWidget *parent)
    : QWidget(parent)
{
    // The problem line sits under the edit inside the same widget, so a field grows downwards when
    // a check fails. The rows align their fields to the top for this reason.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_edit = new QLineEdit(this);
    m_edit->setAccessibleName(accessibleName);
    m_edit->setMinimumWidth(40);
    // An empty `rule` leaves the filter empty, and then only the length limit applies, as for the
    // variant name.
    TextLimitValidator::Filter filter;
    if (rule)
        filter = [rule](QString &input, int &pos) {
            // The rule is applied to the text before the cursor as well, to find where the cursor
            // belongs once characters are gone. With a rule that drops letters, "1a2" with the
            // cursor at 2 becomes "12", and the part before it, "1a", becomes "1", so the cursor
            // goes to 1. The bound by the kept size keeps it inside the text for a rule that
            // treats a part differently from the whole.
            const QString kept = rule(input);
            if (kept != input) {
                pos = int(std::min(rule(input.left(pos)).size(), kept.size()));
                input = kept;
            }
            return true;
        };
    // The limit counts code points, not QChar units, so an emoji stored as a surrogate pair uses
    // one place and not two.
    m_edit->setValidator(new TextLimitValidator(TextLimit(maxCodePoints, TextLimit::Unit::codePoints), m_edit, filter));
    if (!prefix.isEmpty())
        line->addWidget(new KitText(prefix, textStyle(TextRole::bodyMedium), this), 0, Qt::AlignVCenter);
    line->addWidget(m_edit, 1);
    if (!suffix.isEmpty())
        line->addWidget(new KitText(suffix, textStyle(TextRole::bodyMedium), this), 0, Qt::AlignVCenter);
    column->addLayout(line);
    m_problem = new KitText(QString(), textStyle(TextRole::bodySmall), this);
    m_problem->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_problem->hide();
    column->addWidget(m_problem);
    // textEdited is sent for the user's typing but not for setText(). This is what lets refresh()
    // write values into the field without sending them back to the controller as edits.
    connect(m_edit, &QLineEdit::textEdited, this, &ExtrasField::edited);
}

void ExtrasField::setText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and clears the undo history even when the
    // text is the same. Since an edit can come back here through a refresh, equal text must be
    // skipped or typing in the middle of a value would throw the cursor to the end.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

// An absent value hides the line, so the row shrinks back; a present one is shown at once.
void ExtrasField::setProblem(const std::optional<QString> &problem)
{
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
}

// isHidden() looks at the line's own flag, not at whether it is on screen, so the problem is
// reported correctly even while the form or a parent is not shown.
QString ExtrasField::problem() const { return m_problem->isHidden() ? QString() : m_problem->text(); }

// ---- Variants --------------------------------------------------------------------------------

VariantRowView::VariantRowView(ServiceVariantsSection *section, VariantRow *row, QWidget *parent)
    : QWidget(parent), m_section(section), m_row(row), m_key(row->key())
{
    // The name carries the row's key, not its position, so it stays the same when rows are
    // reordered.
    setObjectName(u"variant-"_s + QString::number(m_key));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);

    auto *handle = new QToolButton(this);
    handle->setAutoRaise(true);
    handle->setIcon(lineIcon(Icon::menu));
    handle->setIconSize(QSize(18, 18));
    handle->setFixedSize(kHandleWidth, 32);
    handle->setCursor(Qt::OpenHandCursor);
    handle->setFocusPolicy(Qt::NoFocus);
    handle->setAccessibleName(tr("拖曳調整順序"));
    // The drag is handled in eventFilter(), which sees the mouse events before the button does.
    // The button is only the visible grip and has no clicked handler.
    handle->installEventFilter(this);
    m_handle = handle;
    line->addWidget(handle, 0, Qt::AlignTop);

    m_name = new ExtrasField(tr("方案名稱"), QString(), QString(), {}, 40, this);
    m_name->edit()->setPlaceholderText(tr("例如：90 分鐘"));
    line->addWidget(m_name, 1, Qt::AlignTop);

    // The rule drops or changes input while typing, and the input hint only suggests a keypad, so
    // the rule is what keeps the field to valid characters.
    m_minutes = new ExtrasField(tr("時長"), QString(), tr("分"), extrasVariantMinutes, 4, this);
    m_minutes->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_minutes->setFixedWidth(kMinutesWidth);
    line->addWidget(m_minutes, 0, Qt::AlignTop);

    m_price = new ExtrasField(tr("價格"), tr("NT$ "), QString(), extrasDigits, 8, this);
    m_price->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_price->setFixedWidth(kPriceWidth);
    line->addWidget(m_price, 0, Qt::AlignTop);

    m_delete = iconButton(lineIcon(Icon::trash, [] { return currentScheme().error; }), tr("刪除這個方案"), 20, this);
    m_delete->setFixedWidth(kDeleteWidth);
    line->addWidget(m_delete, 0, Qt::AlignTop);
    // The handle and the bin stand level with the fields, whose checks may grow the row below.
    const int fieldHeight = m_name->edit()->sizeHint().height();
    handle->setFixedHeight(fieldHeight);
    m_delete->setFixedHeight(fieldHeight);

    // A view is deleted only on a later turn of the event loop, so it can briefly outlast its row
    // in the controller. That is why m_row is checked before each use here and below.
    connect(m_name, &ExtrasField::edited, this, [this](const QString &text) {
        if (m_row)
            m_row->setName(text);
    });
    connect(m_minutes, &ExtrasField::edited, this, [this](const QString &text) {
        if (m_row)
            m_row->setMinutes(text);
    });
    connect(m_price, &ExtrasField::edited, this, [this](const QString &text) {
        if (m_row)
            m_row->setPrice(text);
    });
    // Removal goes through the section, which holds the controller and checks that editing is
    // allowed. The view does not delete itself; the section's refresh() drops it once the row is
    // gone.
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_section && m_row)
            m_section->removeRowOf(this);
    });

    // The animation moves m_lift between 0 (lying in the list) and 1 (fully lifted), and
    // paintEvent() scales the shadow by it.
    m_liftAnimation = new QVariantAnimation(this);
    m_liftAnimation->setDuration(ServiceVariantsSection::kLiftMs);
    connect(m_liftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lift = value.toReal();
        update();
    });
}

// Writes the row's values into the fields. Problems are shown only once `validated` is set, so a
// new row with an empty name is not marked before the user has tried to save.
void VariantRowView::refresh(bool validated, bool editable)
{
    if (!m_row)
        return;
    m_name->setText(m_row->name());
    m_minutes->setText(m_row->minutes());
    m_price->setText(m_row->price());
    m_name->setProblem(validated ? variantNameProblem(m_row->name()) : std::nullopt);
    m_minutes->setProblem(validated ? variantMinutesProblem(m_row->minutes()) : std::nullopt);
    // The casts give the braced list a single element type; without them the loop over mixed
    // pointer types would not compile.
    for (QWidget *w : {static_cast<QWidget *>(m_name->edit()), static_cast<QWidget *>(m_minutes->edit()),
                       static_cast<QWidget *>(m_price->edit()), static_cast<QWidget *>(m_delete), m_handle})
        w->setEnabled(editable);
}

// Checks the row's values and not the lines on display, so the answer does not depend on refresh()
// having run or on `validated`.
bool VariantRowView::hasProblem() const
{
    return m_row && (variantNameProblem(m_row->name()) || variantMinutesProblem(m_row->minutes()));
}

// Starts from the current m_lift, not from 0 or 1, so a quick drop does not jump: released at 0.6,
// the row sinks from 0.6 to 0.
void VariantRowView::setLifted(bool lifted)
{
    m_liftAnimation->stop();
    m_liftAnimation->setStartValue(m_lift);
    m_liftAnimation->setEndValue(lifted ? 1.0 : 0.0);
    m_liftAnimation->start();
}

// Turns a press, move and release on the handle into dragStarted(), dragMoved() and dragEnded() of
// the section. Handled events return true, so the button does not react to them. Qt keeps sending
// moves to the widget that was pressed, so the drag goes on when the pointer leaves the handle.
bool VariantRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && m_section) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            // A filter runs before the widget's own handling, so the enabled state has to be
            // checked here; the button's own refusal of input would come too late.
            if (e->button() == Qt::LeftButton && m_handle->isEnabled()) {
                m_handle->setCursor(Qt::ClosedHandCursor);
                // Global coordinates are used because the handle moves along with the row. A
                // position relative to the handle would change with each move made by the drag
                // itself.
                m_section->dragStarted(this, e->globalPosition().toPoint().y());
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_section->dragging()) {
                m_section->dragMoved(static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_section->dragging()) {
                m_handle->setCursor(Qt::OpenHandCursor);
                m_section->dragEnded();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VariantRowView::paintEvent(QPaintEvent *)
{
    // A row at rest paints nothing of its own, so the background of the section shows through.
    if (m_lift <= 0)
        return;
    // The lifted row: a surface with a shadow of elevation 4 and corners of 10.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    // The inset leaves room for the shadow inside the widget, which cannot paint beyond its own
    // edges. At full lift the widest layer is 2 wider on each side and 4 lower, which just reaches
    // the edges.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -4);
    // Four stacked layers imitate a soft shadow, drawn from the widest and lowest to the
    // narrowest. Each has a quarter of the theme's shadow opacity, so they darken towards the row
    // where they overlap.
    for (int i = 4; i >= 1; --i) {
        QColor shade = theme.tokens.shadow;
        shade.setAlphaF(shade.alphaF() * 0.25 * m_lift);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(r.translated(0, i * m_lift).adjusted(-i / 2.0, 0, i / 2.0, 0), 10, 10);
    }
    p.setBrush(theme.scheme.surface);
    p.drawRoundedRect(r, 10, 10);
}

ServiceVariantsSection::ServiceVariantsSection(ServiceExtrasController *extras, bool enabled, qint64 baseMinutes,
                                               qint64 basePrice, QWidget *parent)
    : QWidget(parent), m_extras(extras), m_enabled(enabled), m_baseMinutes(baseMinutes), m_basePrice(basePrice)
{
    QWidget *content = box(QBoxLayout::TopToBottom, 8);
    m_hint = new BookingHint(tr("沒有方案：顧客直接預約上方「基本資料」的服務時間與價格。"), lineIcon(Icon::info));
    boxOf(content)->addWidget(m_hint);

    // The gaps and widths repeat the columns of VariantRowView in the same order: handle, name
    // (stretching), minutes, price, bin. A column added to the row needs its place here too.
    m_headings = box(QBoxLayout::LeftToRight, 8);
    boxOf(m_headings)->addWidget(fixedGap(kHandleWidth));
    boxOf(m_headings)->addWidget(heading(tr("方案名稱")), 1);
    boxOf(m_headings)->addWidget(heading(tr("時長"), kMinutesWidth));
    boxOf(m_headings)->addWidget(heading(tr("價格"), kPriceWidth));
    boxOf(m_headings)->addWidget(fixedGap(kDeleteWidth));
    boxOf(content)->addWidget(m_headings);

    m_list = rowList(u"variant-list"_s, m_listLayout);
    boxOf(content)->addWidget(m_list);

    m_note = muted(tr("拖曳左側把手調整順序；LINE 與網頁會依這個順序列出。空檔推播以第一個方案計算。"));
    boxOf(content)->addWidget(m_note);

    m_add = outlinedButton(tr("新增方案"));
    m_add->setIcon(lineIcon(Icon::add));
    auto *addRow = box(QBoxLayout::LeftToRight, 0);
    boxOf(addRow)->addWidget(m_add);
    boxOf(addRow)->addStretch(1);
    boxOf(content)->addWidget(addRow);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The button is disabled in these cases as well; the check covers the time before a
        // refresh has brought the button up to date.
        if (!m_extras || !m_enabled)
            return;
        // The base minutes and price are handed to the controller to work out the values a new row
        // starts with.
        const auto [minutes, price] = m_extras->nextRow(m_baseMinutes, m_basePrice);
        m_extras->addRow(minutes, price);
        // The new row is typed into next.
        if (const QList<VariantRowView *> rows = rowViews(); !rows.isEmpty())
            rows.last()->nameField()->edit()->setFocus(Qt::OtherFocusReason);
    });

    m_pill = new StatusPill(QString(), StatusTone::brand);
    auto *section = new BookingFormSection(
        tr("方案"), {content},
        tr("同一項服務有不同時長或價格時（例如 60／90／120 分鐘），新增方案讓顧客選一個。有方案時，以方案的時長與價格為準。"),
        lineIcon(Icon::layers), m_pill, this);
    fillWith(this, section);

    // Connected before the first refresh(). Without a controller the section still builds and
    // shows its empty state, with the add button disabled.
    if (m_extras)
        connect(m_extras, &ServiceExtrasController::changed, this, &ServiceVariantsSection::refresh);
    refresh();
}

void ServiceVariantsSection::setEditable(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // The flag is cleared before the drag is ended, because dragEnded() reorders only while
    // editing is allowed. Locking the form in mid-drag therefore cancels the move, and the row
    // goes back to its old place.
    m_enabled = enabled;
    if (!enabled && m_dragged)
        dragEnded();
    refresh();
}

// No refresh is needed: the base values are used only when the next row is added, and nothing on
// display depends on them.
void ServiceVariantsSection::setBase(qint64 minutes, qint64 price)
{
    m_baseMinutes = minutes;
    m_basePrice = price;
}

bool ServiceVariantsSection::validate()
{
    // The flag is not reset here, so after the first attempt the problems are brought up to date
    // by each later refresh. The refresh also makes sure that the controller's rows have views
    // before they are checked. With no variants at all the result is true.
    m_validated = true;
    refresh();
    const auto views = rowViews();
    return std::none_of(views.cbegin(), views.cend(), [](const VariantRowView *v) { return v->hasProblem(); });
}

// The order is that of the controller, not that of the layout, and rows without a view yet are
// left out. Index 0 here is the first variant, which dragStarted() and dragEnded() rely on.
QList<VariantRowView *> ServiceVariantsSection::rowViews() const
{
    QList<VariantRowView *> out;
    if (!m_extras)
        return out;
    for (const auto &row : m_extras->rows())
        if (row && m_views.contains(row->key()))
            out.append(m_views.value(row->key()));
    return out;
}

// Null for a key that has no view.
VariantRowView *ServiceVariantsSection::rowView(int key) const { return m_views.value(key); }

// May destroy the row behind `view`, and through refresh() schedule the view itself for deletion,
// so nothing should use either after this call.
void ServiceVariantsSection::removeRowOf(VariantRowView *view)
{
    if (m_extras && m_enabled && view->row())
        m_extras->removeRow(view->row());
}

void ServiceVariantsSection::refresh()
{
    const int n = m_extras ? m_extras->rowCount() : 0;
    m_pill->setLabel(QString::number(n) + tr(" 個方案"));
    m_pill->setVisible(n > 0);
    m_hint->setVisible(n == 0);
    m_headings->setVisible(n > 0);
    m_list->setVisible(n > 0);
    m_note->setVisible(n > 0);

    QList<int> keys;
    QList<QWidget *> ordered;
    if (m_extras)
        for (const auto &row : m_extras->rows()) {
            if (!row)
                continue;
            keys.append(row->key());
            // Views are looked up by key, so a reordered row keeps its widget with its focus,
            // cursor and undo history. Only a key not seen before gets a new one.
            VariantRowView *view = m_views.value(row->key());
            if (!view) {
                view = new VariantRowView(this, row, m_list);
                m_views.insert(row->key(), view);
            }
            ordered.append(view);
        }
    placeRows(m_listLayout, m_views, keys, ordered);
    // Done after placing, for old and new rows alike, so a new view gets its texts and its enabled
    // state from the same path as the others.
    for (QWidget *w : ordered)
        static_cast<VariantRowView *>(w)->refresh(m_validated, m_enabled);

    // canAddRow() decides whether there is room; the 12 in the label is fixed text and must agree
    // with the controller's limit. Without a controller the button keeps its usual label but is
    // disabled.
    const bool room = m_extras && m_extras->canAddRow();
    m_add->setText(room || !m_extras ? tr("新增方案") : tr("方案最多 12 個"));
    m_add->setEnabled(m_enabled && room);
}

void ServiceVariantsSection::dragStarted(VariantRowView *view, int globalY)
{
    if (!m_enabled || !m_extras)
        return;
    // The index is remembered now, since reorder() needs the place the row came from. A view that
    // is no longer among the controller's rows gives -1 and no drag begins.
    m_dragFrom = int(rowViews().indexOf(view));
    if (m_dragFrom < 0)
        return;
    m_dragged = view;
    m_dragStartY = globalY;
    m_dragOrigin = view->y();
    // Raised above its siblings, or the rows after it in the list would be painted over it while
    // it passes them.
    view->raise();
    view->setLifted(true);
}

void ServiceVariantsSection::dragMoved(int globalY)
{
    if (!m_dragged)
        return;
    // The row follows the pointer by the distance moved since the press, but its middle stays
    // within the list. Example: a row 40 high at y 40 in a list 120 high, pressed at 500 and moved
    // to 530, goes to 70; the range allowed is -20 to 100. Only the widget moves, the layout order
    // changes when the drag ends.
    const int top = std::clamp(m_dragOrigin + globalY - m_dragStartY, -m_dragged->height() / 2,
                               m_list->height() - m_dragged->height() / 2);
    m_dragged->move(m_dragged->x(), top);
}

void ServiceVariantsSection::dragEnded()
{
    // The state is cleared before anything else is done, with the view kept in a guarded local
    // pointer. With no drag under way, or if the view has been destroyed, there is nothing to
    // drop.
    QPointer<VariantRowView> view = m_dragged;
    m_dragged = nullptr;
    if (!view)
        return;
    view->setLifted(false);
    const int centre = view->geometry().center().y();
    const QList<VariantRowView *> views = rowViews();
    // Counts the other rows whose middle lies above the dropped one, which is its index once it
    // has been taken out. Rows A, B, C: A dropped between B and C counts 1, which is above its old
    // index 0, so 2 is reported. C dropped between A and B also counts 1, but that is below 2, so
    // 1 is reported as it is.
    int target = 0;
    for (const VariantRowView *other : views)
        if (other != view && other->geometry().center().y() < centre)
            ++target;
    // The list reports the drop position counted before the row is taken out.
    const int newIndex = target > m_dragFrom ? target + 1 : target;
    if (m_enabled && m_extras)
        m_extras->reorder(m_dragFrom, newIndex);
    // The row was moved by hand, which the layout does not know about. If it is dropped where it
    // came from, placeRows() changes nothing, and without this the row would stay lying where it
    // was let go.
    m_listLayout->invalidate();
    m_list->updateGeometry();
    refresh();
}

// ---- Add-ons ---------------------------------------------------------------------------------

ServiceAddonRow::ServiceAddonRow(qint64 id, QWidget *parent) : QWidget(parent), m_id(id)
{
    setObjectName(u"addon-"_s + QString::number(id));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    m_check = new QCheckBox(this);
    line->addWidget(m_check, 0, Qt::AlignTop);
    QWidget *texts = box(QBoxLayout::TopToBottom, 2, this);
    QWidget *head = box(QBoxLayout::LeftToRight, 6, texts);
    m_title = new KitText(QString(), textStyle(TextRole::bodyMedium), head);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMaxLines(1);
    m_title->setBuddy(m_check);
    boxOf(head)->addWidget(m_title, 0);
    m_inactive = new StatusPill(tr("停用"), StatusTone::neutral, head);
    boxOf(head)->addWidget(m_inactive);
    m_self = new StatusPill(tr("選這項服務時自動略過"), StatusTone::neutral, head);
    boxOf(head)->addWidget(m_self);
    boxOf(head)->addStretch(1);
    boxOf(texts)->addWidget(head);
    m_subtitle = muted(QString(), texts);
    m_subtitle->setWordWrap(false);
    m_subtitle->setMaxLines(1);
    boxOf(texts)->addWidget(m_subtitle);
    line->addWidget(texts, 1);
    // The row only reports the id and the new state; the section decides whether the choice is
    // taken over.
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) { Q_EMIT toggled(m_id, on); });
}

void ServiceAddonRow::present(const Addon &addon, bool chosen, bool self, const QString &subtitle, bool enabled)
{
    m_title->setText(addon.name);
    m_title->setToolTip(plainToolTip(addon.name));
    m_check->setAccessibleName(addon.name);
    if (m_check->isChecked() != chosen) {
        // toggled is also sent when the state is set from code. Without the blocker, showing the
        // stored choice would be sent back to the controller as if the user had clicked.
        const QSignalBlocker quiet(m_check);
        m_check->setChecked(chosen);
    }
    m_check->setEnabled(enabled);
    m_inactive->setVisible(!addon.active);
    m_self->setVisible(self);
    m_subtitle->setText(subtitle);
    m_subtitle->setToolTip(plainToolTip(subtitle));
}

ServiceAddonsSection::ServiceAddonsSection(BookingStore *store, ServiceExtrasController *extras, bool enabled,
                                           std::optional<qint64> serviceId, const QString &serviceName,
                                           std::function<void()> manage, QWidget *parent)
    : QWidget(parent), m_store(store), m_extras(extras), m_enabled(enabled), m_serviceId(serviceId),
      m_serviceName(serviceName), m_manageAction(std::move(manage))
{
    QWidget *content = box(QBoxLayout::TopToBottom, 8);

    // The retry button is part of the progress line, so it is there for as long as the list is not
    // loaded, during a load as well as after a failed one.
    m_loading = box(QBoxLayout::LeftToRight, 8);
    boxOf(m_loading)->addWidget(new SpinnerWidget(16, 2));
    boxOf(m_loading)->addWidget(muted(tr("載入加選項目中…")));
    m_retry = textButton(tr("重試"));
    boxOf(m_loading)->addWidget(m_retry);
    boxOf(m_loading)->addStretch(1);
    boxOf(content)->addWidget(m_loading);
    connect(m_retry, &QPushButton::clicked, this, [this] { startDetached(retry(), "add-on list retry"); });

    m_empty = new BookingHint(tr("還沒有加選項目。加選項目是全店共用的，建立一次就能掛在多項服務上。"), lineIcon(Icon::info));
    boxOf(content)->addWidget(m_empty);
    m_summary = muted(QString());
    boxOf(content)->addWidget(m_summary);
    m_list = rowList(u"addon-choice-list"_s, m_listLayout);
    boxOf(content)->addWidget(m_list);

    // Two buttons do the same thing: the tonal one stands out while the list is empty, the plain
    // one is used once there are items. refresh() shows one of them at a time.
    m_buttons = new QWidget;
    auto *flow = new FlowLayout(m_buttons, 8, 8);
    m_createTonal = tonalButton(tr("新增加選項目"), m_buttons);
    m_createTonal->setIcon(lineIcon(Icon::add));
    m_create = textButton(tr("新增加選項目"), m_buttons);
    m_create->setIcon(lineIcon(Icon::add));
    m_import = textButton(tr("從服務項目加入"), m_buttons);
    m_import->setIcon(lineIcon(Icon::viewList));
    flow->addWidget(m_createTonal);
    flow->addWidget(m_create);
    flow->addWidget(m_import);
    boxOf(content)->addWidget(m_buttons);
    for (QPushButton *b : {m_create, m_createTonal})
        connect(b, &QPushButton::clicked, this, [this] { startDetached(createAddon(), "add-on editor"); });
    connect(m_import, &QPushButton::clicked, this, [this] { startDetached(importAddons(), "add-on import"); });

    m_manage = textButton(tr("管理加選項目"));
    m_manage->setIcon(lineIcon(Icon::openInNew));
    connect(m_manage, &QPushButton::clicked, this, [this] {
        if (m_manageAction)
            m_manageAction();
    });

    auto *section = new BookingFormSection(
        tr("加選項目"), {content},
        tr("顧客選完方案後可以加選的項目（例如刮痧、拔罐、洗髮）。加選的時間與價格會加在方案上，人員分價不影響加選。"),
        lineIcon(Icon::addBox), m_manage, this);
    fillWith(this, section);

    if (m_store)
        connect(m_store, &BookingStore::changed, this, &ServiceAddonsSection::refresh);
    if (m_extras)
        connect(m_extras, &ServiceExtrasController::changed, this, &ServiceAddonsSection::refresh);
    refresh();
}

void ServiceAddonsSection::setEditable(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    refresh();
}

void ServiceAddonsSection::setServiceName(const QString &name)
{
    if (m_serviceName == name)
        return;
    // The name is needed in refresh() to find an add-on that matches the service itself, so the
    // rows must be brought up to date while the name is being typed.
    m_serviceName = name;
    refresh();
}

QList<ServiceAddonRow *> ServiceAddonsSection::rows() const { return rowsIn<ServiceAddonRow>(m_listLayout); }

ServiceAddonRow *ServiceAddonsSection::rowFor(qint64 id) const { return m_rows.value(id); }

// Follows the buttons' own flags and not their visibility on screen, so it gives the right one
// even while the list is loading and both are inside a hidden parent.
QPushButton *ServiceAddonsSection::createButton() const { return m_createTonal->isHidden() ? m_create : m_createTonal; }

void ServiceAddonsSection::refresh()
{
    const bool loaded = m_store && m_store->addonsLoaded();
    // Add-ons without an id are left out, because the rows and the controller's choices are both
    // keyed by it.
    QList<Addon> listed;
    if (m_store)
        for (const Addon &a : m_store->addons())
            if (a.id)
                listed.append(a);

    m_loading->setVisible(!loaded);
    m_empty->setVisible(loaded && listed.isEmpty());
    m_summary->setVisible(loaded && !listed.isEmpty());
    m_list->setVisible(loaded && !listed.isEmpty());
    m_buttons->setVisible(loaded);

    int chosen = 0;
    QList<qint64> ids;
    QList<QWidget *> ordered;
    for (const Addon &a : std::as_const(listed)) {
        const qint64 id = *a.id;
        ids.append(id);
        // Only add-ons in the list are counted, so a chosen id that the store does not list does
        // not appear in the summary.
        const bool on = m_extras && m_extras->isAddonChosen(id);
        chosen += on ? 1 : 0;
        ServiceAddonRow *row = m_rows.value(id);
        if (!row) {
            row = new ServiceAddonRow(id, m_list);
            // Connected once, when the row is made. Rows are reused, so connecting on each refresh
            // would report one click several times.
            connect(row, &ServiceAddonRow::toggled, this, [this](qint64 addonId, bool checked) {
                if (m_extras && m_enabled)
                    m_extras->setAddon(addonId, checked);
            });
            m_rows.insert(id, row);
        }
        const bool self = BookingStore::isSelfAddon(m_serviceName, a.name);
        const QString subtitle = self ? tr("與這項服務同名，顧客選「") + m_serviceName + tr("」時不會看到它")
                                      : addonFactsText(a, m_store);
        row->present(a, on, self, subtitle, m_enabled);
        ordered.append(row);
    }
    placeRows(m_listLayout, m_rows, ids, ordered);
    m_summary->setText(chosen == 0 ? tr("尚未開放任何加選項目。")
                                   : tr("已開放 ") + QString::number(chosen) + tr(" 項，顧客可以複選。"));

    m_createTonal->setVisible(listed.isEmpty());
    m_create->setVisible(!listed.isEmpty());
    // Importing makes sense only if there is another service to take from. For a service without
    // an id yet, m_serviceId is empty and differs from any real id, so one other service is
    // enough.
    bool otherService = false;
    if (m_store)
        for (const Service &s : m_store->services())
            if (s.id && s.id != m_serviceId)
                otherService = true;
    m_import->setVisible(otherService);
    for (QPushButton *b : {m_create, m_createTonal, m_import})
        b->setEnabled(m_enabled);
}

QCoro::Task<void> ServiceAddonsSection::retry()
{
    // The section may be closed while the load is running, and then `this` must not be touched.
    // The guarded pointers live in the coroutine and become null when their object is destroyed.
    QPointer<ServiceAddonsSection> self(this);
    QPointer<BookingStore> store = m_store;
    if (!store)
        co_return;
    try {
        co_await store->loadAddons();
    } catch (...) {
        // The progress line stays; the user may try again.
    }
    // Reached after success and failure alike; what is shown depends on the store's loaded flag,
    // not on how the call ended.
    if (self)
        refresh();
}

QCoro::Task<void> ServiceAddonsSection::createAddon()
{
    QPointer<ServiceAddonsSection> self(this);
    if (!m_store || !m_enabled)
        co_return;
    std::optional<Addon> created;
    try {
        // The editor may stay open for a long time, so the section and the controller are both
        // checked again after it. An empty result leaves the choices as they were.
        auto task = showAddonEditor(this, m_store);
        created = co_await task;
    } catch (...) {
        co_return;
    }
    if (!self || !created || !created->id || !m_extras)
        co_return;
    // The new add-on is ticked right away for this service. The choice goes into the controller,
    // like a click on its box would.
    m_extras->setAddon(*created->id, true);
}

QCoro::Task<void> ServiceAddonsSection::importAddons()
{
    // Runs as createAddon() does, but for several items: each one that has an id is ticked. The
    // message is shown on the section, so the check that it still exists must come before it.
    QPointer<ServiceAddonsSection> self(this);
    if (!m_store || !m_enabled)
        co_return;
    QList<Addon> created;
    try {
        auto task = showAddonImportDialog(this, m_store, m_serviceId);
        created = co_await task;
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    if (m_extras)
        for (const Addon &a : std::as_const(created))
            if (a.id)
                m_extras->setAddon(*a.id, true);
    if (!created.isEmpty())
        showBookingSnack(this, tr("已加入並勾選 ") + QString::number(created.size()) + tr(" 個加選項目（儲存服務後生效）"));
}

// ---- Per-staff pricing -----------------------------------------------------------------------

StaffPricingRow::StaffPricingRow(const Resource &resource, StaffAdjustRow *row, QWidget *parent)
    : QWidget(parent), m_id(resource.id.value_or(0)), m_row(row)
{
    setObjectName(u"staff-"_s + QString::number(m_id));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    QWidget *who = box(QBoxLayout::LeftToRight, 8, this);
    who->setFixedWidth(kNameColumn);
    boxOf(who)->addWidget(new ResourceAvatar(resource.name, resourceColor(resource), kAvatarSize), 0, Qt::AlignVCenter);
    // The marker for an inactive resource is part of the text, so it is in the tooltip too when
    // the single line is cut short.
    const QString name = resource.active ? resource.name : resource.name + tr("（停用）");
    auto *label = new KitText(name, textStyle(TextRole::bodyMedium), who);
    label->setTextFormat(Qt::PlainText);
    label->setMaxLines(1);
    label->setToolTip(plainToolTip(name));
    boxOf(who)->addWidget(label, 1, Qt::AlignVCenter);
    line->addWidget(who, 0, Qt::AlignTop);

    // Both adjustments may be negative, hence the signed rule and a hint that offers more than
    // digits. The placeholder 0 shows that an empty field means no adjustment.
    m_price = new ExtrasField(tr("加價"), tr("NT$ "), QString(), extrasSignedInt, 8, this);
    m_price->edit()->setPlaceholderText(u"0"_s);
    m_price->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_price->setFixedWidth(kAdjustWidth);
    line->addWidget(m_price, 0, Qt::AlignTop);
    m_minutes = new ExtrasField(tr("加減時間"), QString(), tr("分"), extrasSignedInt, 8, this);
    m_minutes->edit()->setPlaceholderText(u"0"_s);
    m_minutes->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_minutes->setFixedWidth(kAdjustWidth);
    line->addWidget(m_minutes, 0, Qt::AlignTop);
    m_result = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
    m_result->setMinimumWidth(120);
    line->addWidget(m_result, 1, Qt::AlignVCenter);

    connect(m_price, &ExtrasField::edited, this, [this](const QString &text) {
        if (m_row)
            m_row->setPrice(text);
    });
    connect(m_minutes, &ExtrasField::edited, this, [this](const QString &text) {
        if (m_row)
            m_row->setMinutes(text);
    });
}

void StaffPricingRow::refresh(qint64 baseMinutes, qint64 basePrice, bool enabled)
{
    if (!m_row)
        return;
    m_price->setText(m_row->price());
    m_minutes->setText(m_row->minutes());
    m_price->edit()->setEnabled(enabled);
    m_minutes->edit()->setEnabled(enabled);
    const StaffAdjust a = m_row->value();
    // Without an adjustment the row is not checked, so a base value that is out of range by itself
    // is not reported as an error of this person. The error flag has to be reset here, since the
    // function returns before it is worked out again.
    if (a.isZero()) {
        m_error = false;
        m_result->setText(tr("不調整"));
        m_result->setTextStyle(textStyle(TextRole::bodyMedium));
        m_result->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        return;
    }
    const qint64 minutes = baseMinutes + a.minutes;
    const qint64 price = basePrice + a.price;
    // Judged on the true sums, before the clamp below. With a base of 60 minutes, -55 gives 5 and
    // passes, while -57 gives 3 and is an error. A price of 0 passes, a negative one does not.
    m_error = minutes < 5 || price < 0;
    // Minutes are clamped for display only: 60 with -70 is shown as 0 minutes. The price is not
    // clamped, so a negative result can be seen as such.
    m_result->setText(fmtMinutes(std::clamp<qint64>(minutes, 0, 99'999)) + u"・"_s + fmtPrice(price));
    m_result->setTextStyle(textStyle(TextRole::bodyMedium).withWeight(700));
    if (m_error)
        m_result->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    else
        m_result->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
}

ServiceExtrasPricedView::ServiceExtrasPricedView(BookingStore *store, ServiceExtrasController *extras,
                                                 const QList<qint64> &resourceIds, qint64 baseMinutes,
                                                 qint64 basePrice, QWidget *parent)
    : QWidget(parent), m_store(store), m_extras(extras), m_ids(resourceIds), m_baseMinutes(baseMinutes),
      m_basePrice(basePrice)
{
}

// To be called at the end of a derived constructor, after its widgets are made. The base
// constructor cannot do this, because a virtual call from there would not reach the derived
// refresh(), whose members would not exist yet either.
void ServiceExtrasPricedView::follow()
{
    if (m_store)
        connect(m_store, &BookingStore::changed, this, &ServiceExtrasPricedView::refresh);
    if (m_extras)
        connect(m_extras, &ServiceExtrasController::changed, this, &ServiceExtrasPricedView::refresh);
    refresh();
}

void ServiceExtrasPricedView::setResourceIds(const QList<qint64> &ids)
{
    // The comparison includes the order, so the same people in another order count as a change and
    // the rows are placed anew.
    if (m_ids == ids)
        return;
    m_ids = ids;
    refresh();
}

void ServiceExtrasPricedView::setBase(qint64 minutes, qint64 price)
{
    // Skipping equal values matters for callers that pass the base on each edit, as a refresh of
    // the estimate rebuilds its whole content.
    if (m_baseMinutes == minutes && m_basePrice == price)
        return;
    m_baseMinutes = minutes;
    m_basePrice = price;
    refresh();
}

ServiceStaffPricingSection::ServiceStaffPricingSection(BookingStore *store, ServiceExtrasController *extras,
                                                       const QList<qint64> &resourceIds, qint64 baseMinutes,
                                                       qint64 basePrice, bool enabled, QWidget *parent)
    : ServiceExtrasPricedView(store, extras, resourceIds, baseMinutes, basePrice, parent), m_enabled(enabled)
{
    QWidget *content = box(QBoxLayout::TopToBottom, 8);
    m_hint = new BookingHint(tr("先在「預約方式」勾選可做這項服務的人員或資源，就能分別設定價格與時間。"), lineIcon(Icon::info));
    boxOf(content)->addWidget(m_hint);
    // The same widths as in StaffPricingRow: name, price, minutes, and the result taking the rest.
    m_headings = box(QBoxLayout::LeftToRight, 8);
    boxOf(m_headings)->addWidget(heading(tr("人員"), kNameColumn));
    boxOf(m_headings)->addWidget(heading(tr("加價"), kAdjustWidth));
    boxOf(m_headings)->addWidget(heading(tr("加減時間"), kAdjustWidth));
    boxOf(m_headings)->addWidget(heading(tr("套用後")), 1);
    boxOf(content)->addWidget(m_headings);
    m_list = rowList(u"staff-pricing-list"_s, m_listLayout);
    boxOf(content)->addWidget(m_list);
    m_note = muted(QString());
    boxOf(content)->addWidget(m_note);

    m_pill = new StatusPill(QString(), StatusTone::brand);
    auto *section = new BookingFormSection(
        tr("人員分價"), {content},
        tr("不同人員收費或速度不同時設定（例如資深設計師 +NT$200、熟手 −10 分）。只套用在方案（或服務本身），加選項目不受影響；留空＝不調整。"),
        lineIcon(Icon::priceTag), m_pill, this);
    fillWith(this, section);
    // Last, because it runs refresh(), which uses the widgets made above.
    follow();
}

void ServiceStaffPricingSection::setEditable(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

QList<StaffPricingRow *> ServiceStaffPricingSection::rows() const { return rowsIn<StaffPricingRow>(m_listLayout); }

StaffPricingRow *ServiceStaffPricingSection::rowFor(qint64 resourceId) const { return m_rows.value(resourceId); }

void ServiceStaffPricingSection::refresh()
{
    QList<Resource> resources;
    // Ids that the store does not know, for example before its data is there, get no row. They
    // appear once the store reports a change and finds them.
    if (m_store)
        for (qint64 id : std::as_const(m_ids))
            if (auto r = m_store->resourceById(id))
                resources.append(*r);
    const int adjusted = m_extras ? int(m_extras->staffAdjust(m_ids).size()) : 0;
    m_pill->setLabel(QString::number(adjusted) + tr(" 位有調整"));
    m_pill->setVisible(adjusted > 0);
    // A row needs the controller's entry for the person, so without a controller the hint is shown
    // even if there are people.
    const bool any = !resources.isEmpty() && m_extras;
    m_hint->setVisible(!any);
    m_headings->setVisible(any);
    m_list->setVisible(any);
    m_note->setVisible(any);
    // The text says that the base is the first variant or else the service itself, but nothing
    // here looks that up. The caller has to pass those figures through setBase() for the sentence
    // to be true.
    m_note->setText(tr("「套用後」以第一個方案（沒有方案時用服務本身）的 ") + fmtMinutes(m_baseMinutes) + u"・"_s +
                    fmtPrice(m_basePrice) + tr(" 計算。負數＝減價或縮短時間。"));

    QList<qint64> shown;
    QList<QWidget *> ordered;
    if (m_extras)
        for (const Resource &r : std::as_const(resources)) {
            const qint64 id = *r.id;
            shown.append(id);
            StaffPricingRow *row = m_rows.value(id);
            if (!row) {
                // The row is tied to the controller's entry for this person when it is made, and
                // keeps it for as long as the widget is reused.
                row = new StaffPricingRow(r, m_extras->staffRow(id), m_list);
                m_rows.insert(id, row);
            }
            ordered.append(row);
        }
    placeRows(m_listLayout, m_rows, shown, ordered);
    for (QWidget *w : ordered)
        static_cast<StaffPricingRow *>(w)->refresh(m_baseMinutes, m_basePrice, m_enabled);
}

// ---- Combination estimate --------------------------------------------------------------------

namespace {

// One estimate: label, minutes (large), price, and the parts.
QWidget *comboTile(const QString &label, const ComboEstimate &estimate, bool highlighted)
{
    auto *content = box(QBoxLayout::TopToBottom, 4);
    boxOf(content)->addWidget(muted(label));
    QWidget *figures = box(QBoxLayout::LeftToRight, 8);
    auto *minutes = new KitText(fmtMinutes(estimate.minutes), textStyle(TextRole::titleLarge).withWeight(700));
    boxOf(figures)->addWidget(minutes, 1, Qt::AlignBottom);
    auto *price = new KitText(fmtPrice(estimate.price), textStyle(TextRole::titleSmall).withWeight(700));
    boxOf(figures)->addWidget(price, 0, Qt::AlignBottom);
    boxOf(content)->addWidget(figures);
    if (!estimate.parts.isEmpty()) {
        auto *parts = muted(estimate.parts.join(u"＋"_s));
        // The parts may be cut after two lines, so the tooltip holds the full text.
        parts->setMaxLines(2);
        parts->setToolTip(plainToolTip(estimate.parts.join(u"＋"_s)));
        boxOf(content)->addWidget(parts);
    }
    auto *card = new AppCard(content, QMargins(14, 12, 14, 12));
    if (highlighted)
        card->setColorFn([](const AppTheme &t) { return t.tokens.groupColor(u"bookings"_s).tint; });
    return card;
}

} // namespace

ServiceComboPreview::ServiceComboPreview(BookingStore *store, ServiceExtrasController *extras, qint64 baseMinutes,
                                         qint64 basePrice, const QList<qint64> &resourceIds, qint64 bufferBefore,
                                         qint64 bufferAfter, QWidget *parent)
    : ServiceExtrasPricedView(store, extras, resourceIds, baseMinutes, basePrice, parent), m_before(bufferBefore),
      m_after(bufferAfter)
{
    auto *column = box(QBoxLayout::TopToBottom, 12);
    auto *header = new SectionHeader(tr("組合試算"), lineIcon(Icon::tune), column);
    header->setSubtitle(tr("依目前表單即時計算，尚未儲存也會更新"));
    header->setGroupKey(u"bookings"_s);
    boxOf(column)->addWidget(header);
    m_body = new QWidget(column);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    boxOf(column)->addWidget(m_body);
    auto *card = new AppCard(column, QMargins(20, 20, 20, 20), this);
    fillWith(this, card);
    follow();
}

void ServiceComboPreview::setBuffers(qint64 before, qint64 after)
{
    if (m_before == before && m_after == after)
        return;
    m_before = before;
    m_after = after;
    refresh();
}

QStringList ServiceComboPreview::tileTexts() const { return m_tiles; }
QStringList ServiceComboPreview::pillTexts() const { return m_pills; }
QString ServiceComboPreview::noteText() const { return m_note; }

void ServiceComboPreview::refresh()
{
    // The content is built anew each time, unlike the lists above: it holds no input, so neither
    // focus nor a cursor can be lost. The old one is hidden at once and deleted on a later turn.
    if (m_content) {
        m_bodyLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // Cleared before the check for a controller, so the text accessors never return an estimate
    // that is no longer shown.
    m_tiles.clear();
    m_pills.clear();
    m_note.clear();
    if (!m_extras)
        return;
    const QList<Addon> storeAddons = m_store ? m_store->addons() : QList<Addon>();
    QPointer<BookingStore> store = m_store;
    // The guarded store is captured by value, so the function does not depend on the section.
    // Without a store, people are named by number, such as id 7 with "#7".
    const auto nameOf = [store](qint64 id) {
        const QString fallback = tr("人員 #") + QString::number(id);
        return store ? store->resourceName(id, fallback) : fallback;
    };
    const auto [shortest, longest] =
        extrasComboRange(*m_extras, storeAddons, m_baseMinutes, m_basePrice, m_ids, nameOf);

    m_content = box(QBoxLayout::TopToBottom, 10);
    const auto addTile = [this](const QString &label, const ComboEstimate &e, bool highlighted) {
        boxOf(m_content)->addWidget(comboTile(label, e, highlighted));
        // The same figures are kept as text, joined by "|", for tileTexts(). Without parts the
        // last field is empty and the text ends in "|".
        m_tiles.append(QStringList{label, fmtMinutes(e.minutes), fmtPrice(e.price), e.parts.join(u"＋"_s)}.join(u"|"_s));
    };
    // Only minutes and price are compared. If both agree, one tile is enough even when the two
    // combinations have different parts, and the parts shown are those of the longest.
    if (shortest.minutes == longest.minutes && shortest.price == longest.price) {
        addTile(tr("只有一種組合"), longest, true);
    } else {
        addTile(tr("最短組合"), shortest, false);
        addTile(tr("最長組合"), longest, true);
    }

    const int variants = m_extras->rowCount();
    const int addons = activeChosenAddons(*m_extras, storeAddons);
    m_pills.append(variants > 0 ? QString::number(variants) + tr(" 個方案") : tr("沒有方案"));
    m_pills.append(addons > 0 ? QString::number(addons) + tr(" 個加選") : tr("沒有加選"));
    // With no people assigned the pill is left out; with people but no adjustments it says 0.
    if (!m_ids.isEmpty())
        m_pills.append(QString::number(m_extras->staffAdjust(m_ids).size()) + tr(" 位人員分價"));
    auto *pills = new QWidget;
    auto *flow = new FlowLayout(pills, 6, 6);
    for (const QString &text : std::as_const(m_pills))
        flow->addWidget(new StatusPill(text, StatusTone::neutral, pills));
    boxOf(m_content)->addWidget(pills);

    // The gaps are named in a note and are not part of the tiles, since the estimate is worked out
    // without them. Gaps of 10 before and 5 after give a note of 15 minutes.
    if (m_before > 0 || m_after > 0) {
        m_note = tr("另加前後間隔 ") + QString::number(m_before + m_after) + tr(" 分鐘（只加在整段頭尾，顧客看不到）。");
        boxOf(m_content)->addWidget(muted(m_note));
    }
    // The content gets its parent by being added to the layout, so it must be shown after that;
    // shown before, it would open as a window of its own.
    m_bodyLayout->addWidget(m_content);
    m_content->show();
}

// ---- Older cloud service ---------------------------------------------------------------------

QString ServiceV9UpgradeSection::messageFor(const QString &workerVersion)
{
    // The required version is fixed text; nothing is compared here, so the caller decides when the
    // notice is needed. An empty version is shown as a word for an older release and not as an
    // empty gap.
    return tr("需要先把雲端客服更新到 0.9.0") + tr("（目前 ") + (workerVersion.isEmpty() ? tr("舊版") : workerVersion) +
           tr("）。在「設定 › 雲端客服」更新後就能設定方案、加選項目與人員分價。");
}

ServiceV9UpgradeSection::ServiceV9UpgradeSection(const QString &workerVersion, QWidget *parent) : QWidget(parent)
{
    auto *hint = new BookingHint(messageFor(workerVersion), lineIcon(Icon::systemUpdate), u"warn"_s);
    auto *section = new BookingFormSection(
        tr("方案與加選"), {hint}, tr("同一項服務的多種時長／價格、加選項目（例如加刮痧、加洗髮）與不同人員的價格。"),
        lineIcon(Icon::layers), nullptr, this);
    fillWith(this, section);
}

} // namespace tovalia

#include "moc_service_extras_sections.cpp"
