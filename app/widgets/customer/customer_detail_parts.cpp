/*
 * Supplies building blocks of the customer screens: tag editing, figures, booking tiles, the user
 * id box, section frames and the no-permission notice. The tag editor does not change its own list
 * on user input: remove() and add() hand a new list to the owner's callback, and the owner returns
 * the list it accepts through setTags(), which rebuilds the chips. AddTagDialog feeds add()
 * through its chosen signal. The stats grid places its tiles by hand instead of using a layout, so
 * its size hints and place() must agree on columns and heights.
 */
#include "widgets/customer/customer_detail_parts.h"

#include "models/customer/customer_tag_store.h"
#include "core/open_request.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "theme/app_theme.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/pill_frame.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

KitText *mutedText(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(role), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// One tag as a compact chip, with a delete button when the editor is editable.
class TagChip : public PillFrame {
public:
    TagChip(const QString &tag, bool removable, QWidget *parent) : PillFrame(Edge::border, parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 3, removable ? 4 : 10, 3);
        row->setSpacing(2);
        // The chip hugs its text: the label sits in its middle and the delete button is no
        // taller than the text line.
        auto *label = new KitText(tag, textStyle(TextRole::labelMedium), this);
        label->setMaxLines(1);
        label->setToolTip(plainToolTip(tag)); // a narrow column cuts a long tag short
        row->addWidget(label, 0, Qt::AlignVCenter);
        if (removable) {
            remove = iconButton(lineIcon(Icon::close), CustomerTagsEditor::tr("移除標籤"), 14, this);
            remove->setFixedSize(20, 20);
            row->addWidget(remove, 0, Qt::AlignVCenter);
        }
        // The chip may be narrower than its hint but does not grow beyond it, so short tags stay
        // compact in the flow.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // Null on a chip that cannot be removed; rebuild() tests it before connecting.
    QToolButton *remove = nullptr;
};

} // namespace

StatusTone bookingTone(const QString &status)
{
    if (status == u"pending"_s || status == u"held"_s)
        return StatusTone::warning;
    if (status == u"confirmed"_s || status == u"checked_in"_s)
        return StatusTone::brand;
    if (status == u"completed"_s)
        return StatusTone::success;
    if (status == u"no_show"_s)
        return StatusTone::danger;
    return StatusTone::neutral;
}

void openBookingFromCustomer(const WorkspaceController *ws, qint64 bookingId)
{
    // Either right is enough; without a controller or a right the click does nothing.
    if (!ws || !(ws->can(u"bookings.all"_s) || ws->can(u"bookings.own"_s)))
        return;
    // Requested before the page change, so the calendar can find the booking when it comes up.
    OpenRequests::openBooking(bookingId);
    AppNav::go(u"bookings.calendar"_s);
}

// ---- AddTagDialog ----

AddTagDialog::AddTagDialog(const QStringList &current, const QStringList &known, QWidget *parent)
    : AddTagDialog(current, known, new QWidget, parent)
{
}

// The public constructor creates box first, since the base class needs it before this body can
// fill it.
AddTagDialog::AddTagDialog(const QStringList &current, const QStringList &known, QWidget *box, QWidget *parent)
    : AppDialog(tr("新增標籤"), lineIcon(Icon::tag), box, parent), m_current(current), m_known(known)
{
    setGroupKey(u"customers"_s);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);
    box->setMinimumWidth(400);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *label = new QLabel(tr("標籤名稱"), box);
    m_field = new QLineEdit(box);
    m_field->setPlaceholderText(tr("例如：VIP、回購、新客"));
    // The limit counts user-perceived characters of committed text; a longer paste or input-method
    // commit is cut back to it.
    m_field->setValidator(new TextLimitValidator(TextLimit(kMaxLength), m_field, {}, TextLimitValidator::Overflow::cut));
    m_field->setAccessibleName(tr("標籤名稱"));
    label->setBuddy(m_field);
    column->addWidget(label);
    column->addWidget(m_field);
    m_caption = mutedText(tr("既有標籤"), TextRole::labelMedium, box);
    column->addWidget(m_caption);
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsBox = new QWidget(scroll);
    m_chips = new FlowLayout(m_chipsBox, 6, kSuggestionRowGap);
    scroll->setWidget(m_chipsBox);
    column->addWidget(scroll);
    m_scroll = scroll;
    // A new viewport width wraps the chips differently, so eventFilter() refits the height.
    scroll->viewport()->installEventFilter(this);

    auto *cancel = textButton(tr("取消"), this);
    m_add = filledButton(tr("新增"), this);
    setActions({cancel, m_add});
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { submit(m_field->text()); });
    // Enter also works while the button is disabled, which is why submit() checks for blank text
    // itself.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(m_field->text()); });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_add->setEnabled(!m_field->text().trimmed().isEmpty());
        refreshSuggestions();
    });
    // textChanged has not fired for the empty field, so the first state is set by hand.
    m_add->setEnabled(false);
    refreshSuggestions();
    m_field->setFocus();
}

QStringList AddTagDialog::suggestions() const
{
    // Typing " vi" finds "VIP": the match ignores case and outer spaces and may sit inside the
    // name. Tags the customer already has are left out by exact comparison, so a known "vip" still
    // appears when the customer has "VIP".
    const QString needle = m_field->text().trimmed().toLower();
    QStringList out;
    for (const QString &name : m_known)
        if (!m_current.contains(name) && (needle.isEmpty() || name.toLower().contains(needle)))
            out.append(name);
    return out;
}

void AddTagDialog::refreshSuggestions()
{
    clearLayout(m_chips);
    // The cap comes after the filter, so typing can bring up names beyond the first
    // kMaxSuggestions.
    const QStringList shown = suggestions().mid(0, kMaxSuggestions);
    for (const QString &name : shown) {
        auto *chip = outlinedButton(plainActionText(name), m_chipsBox);
        // Captures the name itself rather than the button's text, which has been through
        // plainActionText().
        connect(chip, &QPushButton::clicked, this, [this, name] { submit(name); });
        m_chips->addWidget(chip);
    }
    m_caption->setVisible(!shown.isEmpty());
    m_scroll->setVisible(!shown.isEmpty());
    fitSuggestionRows();
}

void AddTagDialog::fitSuggestionRows()
{
    // The suggestions show in whole rows, at most three; more scroll under them.
    if (m_chips->count() == 0)
        return;
    // Before the first layout the viewport may have no width; the scroll area's own width is used
    // then.
    const int width = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : m_scroll->width();
    const int all = m_chips->heightForWidth(width);
    const int row = m_chips->itemAt(0)->sizeHint().height();
    // The height is that of the wrapped chips, capped at the visible rows with the gaps between
    // them. With three rows of 30 and gaps of 6 the cap is 3 * 30 + 2 * 6 = 102; two rows need 66,
    // so the area shrinks to 66. The first chip's height is taken for that of a row.
    const int height = std::min(all, kSuggestionRows * row + (kSuggestionRows - 1) * kSuggestionRowGap);
    // Setting the height resizes the viewport and comes back here through eventFilter(); the test
    // ends that loop.
    if (m_scroll->height() != height || m_scroll->minimumHeight() != height)
        m_scroll->setFixedHeight(height);
}

bool AddTagDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitSuggestionRows();
    return AppDialog::eventFilter(watched, event);
}

void AddTagDialog::submit(const QString &text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty())
        return;
    // Emitted before accept(), while the dialog is still open. A tag the customer already has is
    // not refused here; CustomerTagsEditor::add() ignores it, so the dialog closes with nothing
    // changed.
    Q_EMIT chosen(tag);
    accept();
}

// ---- CustomerTagsEditor ----

CustomerTagsEditor::CustomerTagsEditor(const QStringList &tags, ChangeFn onChange, bool editable, CustomerTagStore *store,
                                       QWidget *parent)
    : QWidget(parent), m_tags(tags), m_onChange(std::move(onChange)), m_editable(editable), m_store(store)
{
    m_flow = new FlowLayout(this, 6, 6);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_add = outlinedButton(tr("新增標籤"), this);
    m_add->setIcon(lineIcon(Icon::add));
    connect(m_add, &QPushButton::clicked, this, &CustomerTagsEditor::openAddDialog);
    rebuild();
}

void CustomerTagsEditor::setTags(const QStringList &tags)
{
    // setTags() does not call m_onChange, so an owner may call it from its handling of a change
    // without a loop.
    if (tags == m_tags)
        return;
    m_tags = tags;
    rebuild();
}

void CustomerTagsEditor::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    rebuild();
}

void CustomerTagsEditor::rebuild()
{
    // Taken out and added again after the chips, so the button stays last in the flow.
    m_flow->removeWidget(m_add);
    for (QWidget *chip : std::as_const(m_chips)) {
        m_flow->removeWidget(chip);
        chip->hide();
        // The rebuild may have been set off by a click inside this very chip; deleting it at once
        // would destroy the button that is still sending the signal. Hidden, it is not seen until
        // it goes.
        chip->deleteLater();
    }
    m_chips.clear();
    for (const QString &tag : std::as_const(m_tags)) {
        auto *chip = new TagChip(tag, m_editable, this);
        if (chip->remove)
            connect(chip->remove, &QToolButton::clicked, this, [this, tag] { remove(tag); });
        // Lets removeButton() find the chip, as the label may show the tag cut short.
        chip->setProperty("tag", tag);
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_flow->addWidget(m_add);
    m_add->setEnabled(m_editable);
    // An add dialog left open would offer a change that add() now refuses.
    if (!m_editable && m_dialog)
        m_dialog->reject();
}

QToolButton *CustomerTagsEditor::removeButton(const QString &tag) const
{
    // The static_cast relies on rebuild(), which puts nothing but TagChips into m_chips. A
    // read-only editor has chips without a button, so the result is null then too.
    for (QWidget *chip : m_chips)
        if (chip->property("tag").toString() == tag)
            return static_cast<TagChip *>(chip)->remove;
    return nullptr;
}

void CustomerTagsEditor::remove(const QString &tag)
{
    if (!m_editable)
        return;
    // m_tags itself stays as it is: the chip goes when the owner answers with setTags(). With "A"
    // and "B" set, removing "A" passes just "B" to the callback.
    QStringList next = m_tags;
    next.removeAll(tag);
    if (m_onChange)
        m_onChange(next);
}

void CustomerTagsEditor::openAddDialog()
{
    // m_dialog being set means that one is open already; a second click does not stack another.
    if (!m_editable || m_dialog)
        return;
    // The current tags and known names are handed over as they stand now; later changes do not
    // reach the open dialog.
    m_dialog = new AddTagDialog(m_tags, m_store ? m_store->names() : QStringList(), this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &AddTagDialog::chosen, this, &CustomerTagsEditor::add);
    m_dialog->open();
}

void CustomerTagsEditor::add(const QString &tag)
{
    // Checked again here, as the editor's state and tags may have changed while the dialog was
    // open.
    if (!m_editable || tag.isEmpty() || m_tags.contains(tag))
        return;
    if (m_store)
        m_store->remember({tag});
    if (m_onChange)
        m_onChange(m_tags + QStringList{tag});
}

// ---- CustomerStatsGrid ----

QList<CustomerStatsGrid::Tile> CustomerStatsGrid::tilesFor(const Customer &c, bool compact, const QDateTime &now)
{
    // Compact shows these four figures, otherwise two more follow. Four tiles fill two rows of two
    // columns; six fill two rows of three or one row of six, so no row is left partly empty.
    QList<Tile> tiles{
        {tr("到店"), QString::number(c.visitCount) + tr(" 次"), std::nullopt},
        {tr("消費"), fmtMoney(double(c.totalSpent)), std::nullopt},
        {tr("未到"), QString::number(c.noShowCount) + tr(" 次"),
         c.noShowCount > 0 ? std::optional(StatusTone::danger) : std::nullopt},
        {tr("最近到店"), daysAgo(c.lastVisitAt, now), std::nullopt},
    };
    if (!compact) {
        tiles.append({tr("顧客取消"), QString::number(c.cancelCount) + tr(" 次"), std::nullopt});
        tiles.append({tr("首次到店"), fmtShortDate(c.firstVisitAt), std::nullopt});
    }
    return tiles;
}

namespace {

// One figure of the grid: the label in small muted type above the value, one bold line in the
// tone's colour (the text colour without a tone), on a rounded box.
class StatBox : public QWidget {
public:
    StatBox(const CustomerStatsGrid::Tile &tile, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"statTile"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(2);
        auto *label = mutedText(tile.label, TextRole::labelSmall, this);
        label->setMaxLines(1);
        // Ignored keeps a long text from asking for width: place() decides the width and the text
        // is cut to it.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
        value = new KitText(tile.value, textStyle(TextRole::titleSmall).withWeight(700), this);
        value->setMaxLines(1);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setToolTip(plainToolTip(tile.label + CustomerStatsGrid::tr("：") + tile.value)); // cut short when narrow
        if (tile.tone) {
            // Copied, as the colour function outlives the reference to the tile.
            const StatusTone tone = *tile.tone;
            value->setColorFn([tone](const AppTheme &t) { return toneSolid(t, tone); });
        }
        column->addWidget(value);
        setAccessibleName(tile.label + CustomerStatsGrid::tr("：") + tile.value);
    }
    KitText *value = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().tokens.subtleFill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// A section's icon, 18 in the muted colour.
class SectionMark : public QWidget {
public:
    SectionMark(const QIcon &icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, m_icon, QRectF(rect()), currentTheme().scheme.onSurfaceVariant);
    }

private:
    QIcon m_icon;
};

} // namespace

CustomerStatsGrid::CustomerStatsGrid(const Customer &customer, bool compact, const QDateTime &now, QWidget *parent)
    : QWidget(parent), m_tiles(tilesFor(customer, compact, now)), m_compact(compact)
{
    for (const Tile &tile : std::as_const(m_tiles))
        m_views.append(new StatBox(tile, this));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a parent layout would not ask heightForWidth(), and the row count depends
    // on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    place();
}

int CustomerStatsGrid::columnsFor(bool compact, int width)
{
    if (compact)
        return 2;
    return width >= kSixColumnsFrom ? 6 : 3;
}

int CustomerStatsGrid::tileHeight() const
{
    // The tallest tile sets the height for the whole grid, so the rows line up; without tiles it
    // is 0.
    int h = 0;
    for (QWidget *v : m_views)
        h = std::max(h, v->sizeHint().height());
    return h;
}

int CustomerStatsGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(m_compact, width);
    // Rounds up: six tiles in three columns give (6 + 2) / 3 = 2 rows, in six columns (6 + 5) / 6
    // = 1.
    const int rows = int((m_views.size() + columns - 1) / columns);
    return rows <= 0 ? 0 : rows * tileHeight() + (rows - 1) * kGap;
}

QSize CustomerStatsGrid::sizeHint() const
{
    const int width = m_compact ? 2 * 130 + kGap : 3 * 150 + 2 * kGap;
    return {width, heightForWidth(width)};
}

QSize CustomerStatsGrid::minimumSizeHint() const
{
    // Allows 56 px a column, with the fewest columns that columnsFor() gives for the mode.
    const int columns = m_compact ? 2 : 3;
    const int width = columns * 56 + (columns - 1) * kGap;
    return {width, heightForWidth(width)};
}

void CustomerStatsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int before = columnsFor(m_compact, event->oldSize().width());
    place();
    if (before != columns())
        updateGeometry(); // the number of rows changes with the columns
}

void CustomerStatsGrid::place()
{
    const int columns = this->columns();
    const qreal tileWidth = std::max<qreal>(0, (width() - (columns - 1) * kGap) / qreal(columns));
    const int h = tileHeight();
    for (int i = 0; i < m_views.size(); ++i) {
        const int col = i % columns;
        const int row = i / columns;
        // Both edges are rounded, not the width, so rounding errors do not add up. At width 300
        // with three columns and a gap of 8 a tile is 94.67 wide; the edges become 0-95, 103-197
        // and 205-300, and the last tile ends exactly at the border.
        const int left = int(std::lround(col * (tileWidth + kGap)));
        const int right = int(std::lround(col * (tileWidth + kGap) + tileWidth));
        m_views[i]->setGeometry(left, row * (h + kGap), std::max(0, right - left), h);
    }
}

// ---- CustomerBookingTile ----

CustomerBookingTile::CustomerBookingTile(const UpcomingBooking &booking, std::function<void()> onTap, bool compact,
                                         const QDateTime &now, QWidget *parent)
    : QAbstractButton(parent), m_booking(booking), m_future(booking.startAt && *booking.startAt > now)
{
    setCursor(Qt::PointingHandCursor);
    // As narrow as its column: its lines cut their text with an ellipsis rather than widen it.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    // Connected only when given: calling an empty std::function would throw.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    const QLocale zh(u"zh_TW"_s);
    const std::optional<QDateTime> start =
        booking.startAt ? std::optional(booking.startAt->toLocalTime()) : std::nullopt;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);

    auto *dateBlock = new QWidget(this);
    dateBlock->setObjectName(u"dateBlock"_s);
    dateBlock->setFixedWidth(44);
    auto *dateColumn = new QVBoxLayout(dateBlock);
    dateColumn->setContentsMargins(0, 4, 0, 4);
    dateColumn->setSpacing(0);
    // Set once from the given now, so a tile does not change its colour when the start passes; a
    // booking without a start counts as past. The copy keeps the widget's pointer out of the
    // colour function.
    const bool future = m_future;
    const auto blockColor = [future](const AppTheme &t) {
        return future ? t.tokens.groupColor(u"bookings"_s).solid : t.scheme.onSurfaceVariant;
    };
    auto *month = new KitText(start ? QString::number(start->date().month()) + tr(" 月") : QString(),
                              textStyle(TextRole::labelSmall), dateBlock);
    // A start on 5 March shows "3 月" over "5"; without a start the month is empty and the day a
    // dash.
    auto *day = new KitText(start ? QString::number(start->date().day()) : tr("—"),
                            textStyle(TextRole::titleMedium).withWeight(700), dateBlock);
    for (KitText *t : {month, day}) {
        t->setTextAlignment(Qt::AlignHCenter);
        t->setColorFn(blockColor);
        dateColumn->addWidget(t);
    }
    row->addWidget(dateBlock);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // The weekday name comes from the zh_TW locale, whatever the system's language. With a start
    // at 14:30 and a service the line reads weekday, 14:30, " · " and the service name.
    QString first = start ? zh.toString(*start, u"ddd HH:mm"_s) : tr("—");
    if (!booking.serviceName.isEmpty())
        first += u" · "_s + booking.serviceName;
    auto *firstLine = new KitText(first, textStyle(TextRole::bodyMedium).withWeight(600), this);
    firstLine->setMaxLines(1);
    firstLine->setToolTip(plainToolTip(first)); // a narrow column cuts the lines short: whole on hover
    lines->addWidget(firstLine);
    // Collected first and joined after, so a missing part leaves no stray separator and an empty
    // list no empty line.
    QStringList second;
    if (!booking.resourceName.isEmpty())
        second.append(booking.resourceName);
    if (!compact && !booking.code.isEmpty())
        second.append(tr("代碼 ") + booking.code);
    if (!second.isEmpty()) {
        auto *secondLine = mutedText(second.join(u" · "_s), TextRole::bodySmall, this);
        secondLine->setMaxLines(1);
        secondLine->setToolTip(plainToolTip(second.join(u" · "_s)));
        lines->addWidget(secondLine);
    }
    // A booking with six answers shows the first four; a compact tile shows none.
    if (!compact)
        for (int i = 0; i < std::min<qsizetype>(4, booking.fields.size()); ++i) {
            auto *answer = mutedText(booking.fields[i].first + tr("：") + booking.fields[i].second,
                                     TextRole::bodySmall, this);
            answer->setMaxLines(1);
            answer->setToolTip(plainToolTip(answer->text()));
            lines->addWidget(answer);
        }
    row->addLayout(lines, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(new StatusPill(booking.statusLabel(), bookingTone(booking.status), this), 0, Qt::AlignRight);
    if (!compact && booking.amount)
        right->addWidget(new KitText(fmtMoney(double(*booking.amount)), textStyle(TextRole::bodySmall), this), 0,
                         Qt::AlignRight);
    // The mark needs the status too, so a completed booking does not show it even when the
    // confirmation time is set.
    if (!compact && booking.customerConfirmedAt && booking.status == u"confirmed"_s) {
        auto *confirmed = new KitText(tr("顧客已確認會到"), textStyle(TextRole::labelSmall), this);
        confirmed->setColorFn([](const AppTheme &t) { return t.tokens.success; });
        right->addWidget(confirmed, 0, Qt::AlignRight);
    }
    right->addStretch();
    row->addLayout(right);
    setAccessibleName(first);
}

void CustomerBookingTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.hoverColor());
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The date block paints no background of its own; the tile draws it behind the block. Its
    // geometry is in the tile's coordinates because it is a direct child.
    if (QWidget *block = findChild<QWidget *>(u"dateBlock"_s)) {
        const GroupTint tint = theme.tokens.groupColor(u"bookings"_s);
        p.setPen(Qt::NoPen);
        p.setBrush(m_future ? tint.tint : theme.tokens.subtleFill);
        p.drawRoundedRect(QRectF(block->geometry()), 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 so that the 2 px line is not clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

// ---- LineUserIdBox ----

LineUserIdBox::LineUserIdBox(const QString &userId, std::function<void()> onCopied, QWidget *parent)
    : QWidget(parent), m_userId(userId), m_onCopied(std::move(onCopied))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_box = new QWidget(this);
    m_box->setFixedHeight(40);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 0, 4, 0);
    auto *id = new KitText(userId, textStyle(TextRole::bodySmall), m_box);
    id->setFont(monospaceFont(textStyle(TextRole::bodySmall)));
    id->setMaxLines(1);
    id->setSelectable(true);
    row->addWidget(id, 1);
    m_copy = iconButton(lineIcon(Icon::copy), tr("複製 LINE userId"), 16, m_box);
    connect(m_copy, &QToolButton::clicked, this, &LineUserIdBox::copy);
    row->addWidget(m_copy);
    column->addWidget(m_box);
    auto *hint = mutedText(tr("可貼到資源的通知對象，或系統設定的通知名單"), TextRole::bodySmall, this);
    column->addWidget(hint);
}

void LineUserIdBox::copy()
{
    // Copies the stored id, not the label's text, which may be cut to one line.
    QGuiApplication::clipboard()->setText(m_userId);
    if (m_onCopied)
        m_onCopied();
}

void LineUserIdBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.tokens.subtleFill);
    // Half a pixel inwards puts the 1 px outline on pixel centres, where it stays sharp.
    p.drawRoundedRect(QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- Next booking, section, field label, no permission ----

QString fmtBookingWhen(const std::optional<QDateTime> &start)
{
    if (!start)
        return NextBookingLine::tr("—");
    // A start on 5 March at 14:30 UTC, shown at UTC+8, gives 3/5, the weekday in brackets and
    // 22:30.
    return QLocale(u"zh_TW"_s).toString(start->toLocalTime(), u"M/d（ddd）HH:mm"_s);
}

NextBookingLine::NextBookingLine(const std::optional<QDateTime> &start, const QString &serviceName, QWidget *parent)
    : QWidget(parent), m_text(textOf(start, serviceName))
{
    setFont(appFont(textStyle(TextRole::bodyMedium)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    setToolTip(plainToolTip(m_text)); // whole when the line is cut short
}

QString NextBookingLine::textOf(const std::optional<QDateTime> &start, const QString &serviceName)
{
    return fmtBookingWhen(start) + u"  "_s + serviceName;
}

// Takes text, font and box as arguments rather than from the widget. The result is true when the
// text had to be cut with an ellipsis.
bool NextBookingLine::paint(QPainter &p, const QRectF &box, const QString &text, const QFont &font,
                            const QColor &textColor)
{
    const qreal cy = box.center().y();
    paintLineIcon(p, Icon::calendar, QRectF(box.left(), cy - kIconSize / 2.0, kIconSize, kIconSize),
                  currentTheme().tokens.groupColor(u"bookings"_s).solid);
    // The clamp keeps the text width from going negative in a box narrower than icon and gap.
    const QRectF textBox(box.left() + kIconSize + kIconGap, box.top(), std::max<qreal>(0, box.width() - kIconSize - kIconGap),
                         box.height());
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, textBox.width());
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return shown != text;
}

QSize NextBookingLine::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Rounded up with one pixel to spare, so paint() does not cut the text at exactly the hinted
    // width.
    return {int(std::ceil(kIconSize + kIconGap + fm.horizontalAdvance(m_text))) + 1,
            int(std::ceil(std::max<qreal>(kIconSize, textStyle(TextRole::bodyMedium).lineHeightPx())))};
}

// Leaves 24 px for text after the icon and gap; paint() cuts the rest.
QSize NextBookingLine::minimumSizeHint() const { return {kIconSize + kIconGap + 24, sizeHint().height()}; }

void NextBookingLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), m_text, font(), currentTheme().scheme.onSurface);
}

CustomerSection::CustomerSection(const QString &title, const QIcon &icon, QWidget *child, QWidget *trailing,
                                 const QString &help, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 1 + 16, 0, 0); // the divider, then 16
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(new SectionMark(icon, this), 0, Qt::AlignVCenter);
    titleRow->addSpacing(8);
    auto *titleText = new KitText(title, textStyle(TextRole::titleSmall), this);
    titleText->setMaxLines(1);
    titleRow->addWidget(titleText, 1, Qt::AlignVCenter);
    if (trailing) {
        // The section takes ownership of trailing and child; either may be null.
        trailing->setParent(this);
        titleRow->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);
    if (!help.isEmpty()) {
        column->addSpacing(4);
        auto *helpText = mutedText(help, TextRole::bodySmall, this);
        helpText->setWordWrap(true);
        column->addWidget(helpText);
    }
    column->addSpacing(12);
    if (child) {
        child->setParent(this);
        column->addWidget(child);
    }
    setAccessibleName(title);
}

void CustomerSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The line sits in the 1 px that the top margin leaves free above the title.
    p.fillRect(QRect(0, 0, width(), 1), currentTheme().tokens.border);
}

FieldLabel::FieldLabel(const QString &label, QWidget *parent)
    : KitText(label, textStyle(TextRole::titleSmall).withSize(14.5), parent)
{
    setMaxLines(1);
}

CustomerNoPermission::CustomerNoPermission(const QString &sectionName, QWidget *parent)
    : EmptyState(lineIcon(Icon::lock), tr("你的帳號沒有這個權限"), messageFor(sectionName), parent)
{
}

QString CustomerNoPermission::messageFor(const QString &sectionName)
{
    // Called while the base class is still being constructed, so it must rely on its argument
    // alone.
    return tr("「") + sectionName + tr("」需要店主或店長開放權限，請聯絡店主。");
}

} // namespace tovalia

#include "moc_customer_detail_parts.cpp"
