/*
 * Draws the rows of two lists, knowledge documents and unanswered questions, and turns mouse and
 * key input on them into signals. The controls in a row are not widgets: a delegate's parts()
 * returns their rectangles, worked out with the same geometry that paint() uses, so what is drawn
 * and what can be clicked stay aligned. AiRowList keeps one hovered, one pressed and one focused
 * part, and the delegates read them back through partState() while painting. Part ids have to be
 * positive, because 0 means the row itself and -1 a press on a disabled control. The delegates
 * also own hidden kit widgets that lend their sizes, fonts and style to the painting.
 */
#include "widgets/ai/ai_list_rows.h"

#include "core/clock.h"
#include "models/ai/ai_list_models.h"
#include "theme/app_theme.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_kb_cards.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/list_row.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/menu_popup.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Both flags are needed: focus alone is also set after a mouse click, and the ring should appear
// only when focus was last moved by the keyboard.
bool keyboardFocus(QStyle::State state)
{
    return (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
}

qreal lineBox(TextRole role) { return textStyle(role).lineHeightPx(); }

// One line of text as the kit's text draws it: its line box from `top`, the glyphs centred in it,
// cut with an ellipsis at the width.
void drawLine(QPainter *p, const QRectF &box, const QString &text, const QFont &font, qreal lineHeight,
              const QColor &color, Qt::Alignment align = Qt::AlignLeft)
{
    const QFontMetricsF fm(font);
    QString one = text;
    // The text is drawn from a single baseline point, so line breaks become spaces before the
    // width is measured and cut.
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = fm.elidedText(one, Qt::ElideRight, std::max<qreal>(0, box.width()));
    // The line box is centred in the given box, then the glyphs in the line box. With a box 24
    // high, a line height of 20, ascent 12 and descent 4, the line box starts 2 below the top and
    // the baseline lands at 2 + 2 + 12 = 16.
    const qreal top = box.top() + (box.height() - lineHeight) / 2;
    const qreal baseline = top + (lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    qreal x = box.left();
    // Measures the text after the cut, so a shortened text still ends at the right edge.
    if (align & Qt::AlignRight)
        x = box.right() - fm.horizontalAdvance(shown);
    p->setFont(font);
    p->setPen(color);
    p->drawText(QPointF(x, baseline), shown);
}

// Paints a kit widget (kept hidden) at `at`.
void stamp(QPainter *p, QWidget *widget, const QPointF &at)
{
    // A widget that is never shown has not been polished or sized by a layout, so both happen
    // here; polishing comes first because the style can change the font and padding behind the
    // size hint.
    widget->ensurePolished();
    widget->resize(widget->sizeHint());
    p->save();
    p->translate(at);
    // Without the flag for the window background, the row's ground stays visible around the
    // widget's rounded shape.
    widget->render(p, QPoint(), QRegion(), QWidget::DrawChildren);
    p->restore();
}

// The angle of the busy spinners in degrees, one turn per 900 ms: 225 ms into a turn gives 90. The
// clock is shared, so spinners on several rows turn in step. Nothing here asks for a repaint; the
// timer in AiRowList::setTurning does that.
qreal turnAngle()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.elapsed() % 900) / 900.0 * 360.0;
}

// A button of the kit drawn by the style from its hidden model `like`.
void drawButton(QPainter *p, QPushButton *like, const QRect &rect, QFlags<QStyle::StateFlag> state, bool enabled)
{
    QStyleOptionButton opt;
    opt.initFrom(like);
    opt.rect = rect;
    opt.text = like->text();
    opt.features = like->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    // Replaces the state that initFrom copied, which describes the hidden model widget and not the
    // button in this row.
    opt.state = QStyle::State_Raised | state;
    opt.state.setFlag(QStyle::State_Enabled, enabled);
    if (!enabled)
        opt.palette.setCurrentColorGroup(QPalette::Disabled);
    p->save();
    p->setFont(like->font());
    like->style()->drawControl(QStyle::CE_PushButton, &opt, p, like);
    p->restore();
}

} // namespace

// ---- AiRowDelegate

bool AiRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    // Looks through all parts, the ones that cannot be clicked included, since some exist just to
    // carry a tip. The first part under the cursor that has a tip wins.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    for (const AiRowPart &part : parts(option, index))
        if (part.rect.contains(event->pos()) && !part.tip.isEmpty()) {
            // Passing the part's rectangle makes Qt hide the tip once the cursor leaves that part,
            // even if it stays on the same row.
            QToolTip::showText(event->globalPos(), plainToolTip(part.tip), view->viewport(), part.rect);
            return true;
        }
    // Between parts an earlier tip is taken down. Returning true keeps the view from treating the
    // event as unhandled by the delegate.
    QToolTip::hideText();
    event->ignore();
    return true;
}

// Translates the list's hover, press and focus into style flags for one part. A disabled part, or
// a view that is not an AiRowList, gets none of them; the caller adds the enabled flag itself.
QFlags<QStyle::StateFlag> AiRowDelegate::partState(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                   const AiRowPart &part) const
{
    QFlags<QStyle::StateFlag> state;
    const auto *view = qobject_cast<const AiRowList *>(option.widget);
    if (!view || !part.enabled)
        return state;
    if (view->hoveredPart(index) == part.id)
        state |= QStyle::State_MouseOver;
    if (view->pressedPart(index) == part.id)
        state |= QStyle::State_Sunken;
    // The focused part is remembered when the list loses focus, so hasFocus() is checked too. The
    // keyboard flag can be set outright because a part gets focus only through the arrow keys.
    if (view->focusedPart(index) == part.id && view->hasFocus())
        state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    return state;
}

void AiRowDelegate::paintGround(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                                bool selected) const
{
    // The last row has no divider, and the row geometry reserves its one pixel under the same
    // condition. The ring goes round the whole row only while no part inside it holds the focus,
    // so two rings never show at once.
    const auto *view = qobject_cast<const AiRowList *>(option.widget);
    ListRowGround ground;
    ground.selected = selected;
    ground.hovered = tappable(index) && (option.state & QStyle::State_MouseOver);
    ground.divider = index.row() < index.model()->rowCount() - 1;
    ground.focusRing = keyboardFocus(option.state) && (!view || view->focusedPart(index) == 0);
    paintListRowGround(p, option.rect, ground);
}

// ---- AiRowList

AiRowList::AiRowList(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Rows are not selected by the view, but the current index still moves and carries the
    // keyboard focus.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events arrive only while a button is held, and hover and the hand
    // cursor would not follow the mouse.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Tab leaves the list instead of stepping through its rows; the arrow keys move inside it.
    setTabKeyNavigation(false);
}

AiRowDelegate *AiRowList::rowDelegate() const { return qobject_cast<AiRowDelegate *>(itemDelegate()); }

// A fitted list is as tall as its rows and leaves scrolling to the page around it; otherwise it
// scrolls by itself. Going back has to reset both the minimum and the maximum height, because
// fit() pins the two through setFixedHeight.
void AiRowList::setFitToRows(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (fit) {
        // The parameter hides the method of the same name, hence the explicit this.
        this->fit();
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Sets the height to the sum of the row heights. With uniform sizes one row is measured and
// multiplied, so 5 rows of 64 give 320; otherwise each row is asked. An empty model gives 0, and
// without a model or in scrolling mode the height is left alone.
void AiRowList::fit()
{
    if (!m_fit || !model())
        return;
    const int rows = model()->rowCount();
    int height = 0;
    if (uniformItemSizes())
        height = rows > 0 ? rows * sizeHintForRow(0) : 0;
    else
        for (int row = 0; row < rows; ++row)
            height += sizeHintForRow(row);
    setFixedHeight(height + 2 * frameWidth());
}

// Row heights can change without rows coming or going, for instance when a text wraps differently,
// so the height is taken again after each layout.
void AiRowList::doItemsLayout()
{
    QListView::doItemsLayout();
    fit();
}

void AiRowList::resizeEvent(QResizeEvent *event)
{
    // Only a new width calls for a new layout, as it can change how questions wrap. Height changes
    // are left out because fit() itself causes them, and reacting to them would lay the rows out
    // again for no gain.
    const bool widthChanged = event->size().width() != event->oldSize().width();
    QListView::resizeEvent(event);
    if (widthChanged)
        scheduleDelayedItemsLayout();
}

void AiRowList::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    fit();
}

// The rows are still in the model at this point, so fit() would count them. Their heights are
// subtracted instead: from 194 for rows of 65, 65 and 64, removing the middle one leaves 129. The
// next layout sets the exact height, for example when a new last row loses its divider.
void AiRowList::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    if (m_fit && model()) {
        // The height the rows leave behind.
        int gone = 0;
        for (int row = start; row <= end; ++row)
            gone += sizeHintForRow(row);
        setFixedHeight(std::max(0, height() - gone));
    }
}

QRect AiRowList::rowRect(int row) const { return model() ? visualRect(model()->index(row, 0)) : QRect(); }

// Asks the delegate afresh for the row's parts, in viewport coordinates, so the rectangles follow
// scrolling and can be compared with mouse positions directly. A row out of range or a delegate of
// another kind gives an empty list.
QList<AiRowPart> AiRowList::partsOf(int row) const
{
    AiRowDelegate *d = rowDelegate();
    if (!d || !model() || row < 0 || row >= model()->rowCount())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = model()->index(row, 0);
    option.rect = visualRect(index);
    return d->parts(option, index);
}

QRect AiRowList::partRect(int row, int part) const
{
    for (const AiRowPart &p : partsOf(row))
        if (p.id == part)
            return p.rect;
    return {};
}

// The list stores one index and one part for each of hover, press and focus; any other row reads
// 0, which matches no part.
int AiRowList::hoveredPart(const QModelIndex &index) const { return index == m_hoverIndex ? m_hoverPart : 0; }

int AiRowList::pressedPart(const QModelIndex &index) const { return index == m_pressIndex ? m_pressPart : 0; }

int AiRowList::focusedPart(const QModelIndex &index) const { return index == currentIndex() ? m_focusPart : 0; }

// Repaints the viewport every 40 ms while something is busy, which moves the spinner about 16
// degrees per frame. The timer is made on the first start and owned by the list; stopping before
// that does nothing.
void AiRowList::setTurning(bool turning)
{
    if (turning && !m_turn) {
        m_turn = new QTimer(this);
        m_turn->setInterval(40);
        connect(m_turn, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    }
    if (!m_turn)
        return;
    if (turning)
        m_turn->start();
    else
        m_turn->stop();
}

// Returns a pointer into the caller's list, so that list has to outlive it. Parts that only carry
// a tip are passed over, while disabled controls are returned, so that a click on them does not
// count as a click on the row.
const AiRowPart *AiRowList::partAt(const QList<AiRowPart> &parts, const QPoint &pos) const
{
    for (const AiRowPart &p : parts)
        if (p.clickable && p.rect.contains(pos))
            return &p;
    return nullptr;
}

// Repaints just the row left behind and the row entered, and does nothing while the mouse stays on
// the same part.
void AiRowList::setHover(const QModelIndex &index, int part)
{
    if (index == m_hoverIndex && part == m_hoverPart)
        return;
    if (m_hoverIndex.isValid())
        viewport()->update(visualRect(m_hoverIndex));
    m_hoverIndex = index;
    m_hoverPart = part;
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void AiRowList::mousePressEvent(QMouseEvent *event)
{
    // The base class makes the pressed row current first, and a change of row clears the focused
    // part through currentChanged().
    QListView::mousePressEvent(event);
    // Cleared before the early return, so a right click or a press on empty space also drops a
    // press left over from before.
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = 0;
    m_pressOnRow = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const QList<AiRowPart> parts = partsOf(index.row());
    m_pressIndex = index;
    if (const AiRowPart *part = partAt(parts, event->position().toPoint()))
        m_pressPart = part->enabled ? part->id : -1; // a disabled control takes the click and does nothing
    else
        m_pressOnRow = true;
    viewport()->update(visualRect(index));
}

void AiRowList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click counts as a click of its own, as on the kit's buttons.
    mousePressEvent(event);
}

void AiRowList::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    // The press is copied and cleared before any signal goes out, since a receiver may open a menu
    // or change the model and should not find an old press. If the pressed row was removed
    // meanwhile, the persistent index is invalid and the release is ignored.
    const QPersistentModelIndex pressed = m_pressIndex;
    const int pressedPart = m_pressPart;
    const bool onRow = m_pressOnRow;
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = 0;
    m_pressOnRow = false;
    if (!pressed.isValid() || event->button() != Qt::LeftButton)
        return;
    viewport()->update(visualRect(pressed));
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index != pressed)
        return;
    const QList<AiRowPart> parts = partsOf(index.row());
    const AiRowPart *part = partAt(parts, event->position().toPoint());
    // A control fires when press and release land on the same part; the test for a positive id
    // keeps out the -1 of a disabled one.
    if (pressedPart > 0 && part && part->id == pressedPart) {
        Q_EMIT partActivated(index, part->id, part->rect);
        return;
    }
    // The row fires only if neither the press nor the release touched a control, so sliding off a
    // button onto the row cancels the click.
    if (onRow && !part && rowDelegate() && rowDelegate()->tappable(index))
        Q_EMIT rowActivated(index);
}

void AiRowList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    int part = 0;
    bool pointing = false;
    if (index.isValid()) {
        const QList<AiRowPart> parts = partsOf(index.row());
        if (const AiRowPart *p = partAt(parts, event->position().toPoint())) {
            part = p->id;
            // A disabled control still counts as the hovered part, but it gets no hand cursor, and
            // partState() gives it no hover look.
            pointing = p->enabled;
        } else {
            pointing = rowDelegate() && rowDelegate()->tappable(index);
        }
    }
    setHover(index, part);
    if (pointing)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

bool AiRowList::viewportEvent(QEvent *event)
{
    // No move event comes once the cursor is outside, so the last hovered row would stay lit
    // without this.
    if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave)
        setHover({}, 0);
    return QListView::viewportEvent(event);
}

void AiRowList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A part id belongs to one row and may not exist in the next, where other buttons can show, so
    // focus starts again on the row itself.
    m_focusPart = 0;
    QListView::currentChanged(current, previous);
    // The page moves only while the list has focus, so a current row changed from code elsewhere
    // does not scroll it.
    if (!m_fit || !current.isValid() || !hasFocus())
        return;
    // A fitted list scrolls with its page: the page brings the row into view.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && scroll->widget()) {
            // The centre of the row is mapped into the scrolled content, and the margin of half a
            // row plus 8 makes the whole row visible: a row 64 high asks for 40 px above and below
            // its centre. The nearest scroll area is the one used.
            const QRect r = visualRect(current);
            const QPoint c = viewport()->mapTo(scroll->widget(), r.center());
            scroll->ensureVisible(c.x(), c.y(), 0, r.height() / 2 + 8);
            break;
        }
}

void AiRowList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    AiRowDelegate *d = rowDelegate();
    if (!current.isValid() || !d) {
        QListView::keyPressEvent(event);
        return;
    }
    // The arrow keys visit these controls in the order parts() lists them; disabled ones are
    // skipped.
    QList<AiRowPart> controls;
    for (const AiRowPart &p : partsOf(current.row()))
        if (p.clickable && p.enabled)
            controls << p;
    // Gives -1 when the focus is on the row itself, and also when the focused control has since
    // been disabled or removed, so the keys then act as if on the row.
    const auto indexOfFocus = [&] {
        for (int i = 0; i < controls.size(); ++i)
            if (controls[i].id == m_focusPart)
                return i;
        return -1;
    };
    const int key = event->key();
    if ((key == Qt::Key_Right || key == Qt::Key_Left) && event->modifiers() == Qt::NoModifier && !controls.isEmpty()) {
        // Right goes from the row to the first control and stops at the last; Left goes back and
        // ends on the row. On a document row with both controls enabled, Right, Right, Left, Left
        // visits the switch, the menu, the switch and the row.
        const int at = indexOfFocus();
        if (key == Qt::Key_Right)
            m_focusPart = controls.value(std::min(at + 1, int(controls.size()) - 1)).id;
        else
            m_focusPart = at <= 0 ? 0 : controls[at - 1].id;
        viewport()->update(visualRect(current));
        event->accept();
        return;
    }
    // The key is accepted even when the row cannot be tapped, so it does not travel on to a parent
    // widget.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        const int at = indexOfFocus();
        if (at >= 0)
            Q_EMIT partActivated(current, controls[at].id, controls[at].rect);
        else if (d->tappable(current))
            Q_EMIT rowActivated(current);
        return;
    }
    // The menu key and Shift+F10 open the row's menu whichever part has the focus, placed at the
    // menu control's rectangle.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier))) {
        event->accept();
        for (const AiRowPart &p : controls)
            if (p.id == d->menuPart())
                Q_EMIT partActivated(current, p.id, p.rect);
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- KbDocRowDelegate

KbDocRowDelegate::KbDocRowDelegate(const Clock *clock, QObject *parent)
    : AiRowDelegate(parent), m_clock(clock), m_stamps(std::make_unique<QWidget>())
{
    // This parent is never shown; it owns the pill and the menu button and goes away with the
    // delegate.
    m_stamps->setAttribute(Qt::WA_DontShowOnScreen);
    m_pill = new StatusPill(tr("已停用"), StatusTone::neutral, m_stamps.get());
    m_menuStamp = new QToolButton(m_stamps.get());
    m_menuStamp->setIcon(lineIcon(Icon::menu));
    m_menuStamp->setPopupMode(QToolButton::InstantPopup);
    m_menuStamp->setMenu(new QMenu(m_menuStamp));
    keepMenuInWindow(m_menuStamp->menu(), m_menuStamp);
}

KbDocRowDelegate::~KbDocRowDelegate() = default;

// Builds the row's texts for both painting and tips. The second line starts with the file name, or
// the type's label if the name is empty, or a fixed word for typed text. Compact rows add the
// character count and age there because those columns are gone; wide rows add the excerpt with
// each run of blanks reduced to one space, so its line breaks do not show.
KbDocRowDelegate::Texts KbDocRowDelegate::textsOf(const KbDoc &doc) const
{
    static const QRegularExpression blanks(u"\\s+"_s);
    Texts t;
    t.title = doc.title.isEmpty() ? tr("（未命名）") : doc.title;
    const QString ago = m_clock ? fmtAgo(doc.updatedAt, *m_clock) : QString();
    t.kind = doc.isFile() ? (doc.fileName.isEmpty() ? KbFileType::label(doc.fileExt()) : doc.fileName) : tr("文字");
    if (m_compact)
        t.kind += u"・"_s + fmtInt(double(doc.chars)) + tr(" 字") + u"・"_s + ago;
    else if (!doc.excerpt.isEmpty())
        t.kind += u"　"_s + QString(doc.excerpt).replace(blanks, u" "_s).trimmed();
    t.count = fmtInt(double(doc.chars));
    t.ago = ago;
    t.kindTip = tr("建立 ") + fmtUnix(doc.createdAt) + u"\n"_s + tr("更新 ") + fmtUnix(doc.updatedAt);
    t.switchTip = doc.active() ? tr("啟用中（點一下停用）") : tr("已停用（點一下啟用）");
    return t;
}

// The height is the same for all rows, whatever the text, and the width follows the viewport; 400
// is a fallback for an option without a view.
QSize KbDocRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return {view ? view->viewport()->width() : 400, kHeight};
}

// While the model is busy no row reacts to a tap, which also removes the hover ground and the hand
// cursor.
bool KbDocRowDelegate::tappable(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KbDocListModel *>(index.model());
    return model && !model->isBusy();
}

namespace {

// Where the pieces of a document row stand.
struct KbGeometry {
    QRect icon, menu, toggle, count, ago, title, kind, pill;
    qreal titleHeight = 0;
};

// Places the controls from the right edge inwards and gives the texts what is left. In a row 600
// wide starting at 0, the menu begins at 550, the switch at 520, the age at 428 and the count at
// 352, so the texts run from 68 to 340; compact rows drop two columns and the texts reach 508.
KbGeometry kbGeometry(const QRect &r, bool compact, bool last, bool disabled, QSize pill)
{
    KbGeometry g;
    const int left = r.left() + 16;
    const int right = r.left() + r.width() - 12;
    const int top = r.top() + 10;
    // Leaves out the divider's pixel, so the content is centred above the line; the last row has
    // no divider.
    const int bottom = r.top() + r.height() - 10 - (last ? 0 : 1);
    const int cy = (top + bottom) / 2;
    g.icon = QRect(left, cy - 20, 40, 40);
    g.menu = QRect(right - 38, cy - 19, 38, 38);
    g.toggle = QRect(g.menu.left() - 12 - 18, cy - 9, 18, 18);
    int textsRight = g.toggle.left() - 12;
    if (!compact) {
        g.ago = QRect(g.toggle.left() - 12 - 80, top, 80, bottom - top);
        g.count = QRect(g.ago.left() - 12 - 64, top, 64, bottom - top);
        textsRight = g.count.left() - 12;
    }
    // QRect::right() is the last pixel inside the rectangle, so 1 is added before the gap of 12.
    const int x = g.icon.right() + 1 + 12;
    // The pill can be taller than the title's line, so a disabled row takes the larger of the two
    // and the second line moves down with it.
    g.titleHeight = disabled ? std::max<qreal>(pill.height(), std::ceil(lineBox(TextRole::bodyMedium)))
                             : std::ceil(lineBox(TextRole::bodyMedium));
    const qreal kindHeight = std::ceil(lineBox(TextRole::bodySmall));
    const int blockTop = int(std::round(cy - (g.titleHeight + 2 + kindHeight) / 2));
    int titleRight = textsRight;
    // The pill stands at the right end of the title line and shortens only the title; the line
    // below keeps the full width.
    if (disabled) {
        g.pill = QRect(QPoint(textsRight - pill.width(), blockTop + int((g.titleHeight - pill.height()) / 2)), pill);
        titleRight = g.pill.left() - 8;
    }
    g.title = QRect(x, blockTop, std::max(0, titleRight - x), int(g.titleHeight));
    g.kind = QRect(x, blockTop + int(g.titleHeight) + 2, std::max(0, textsRight - x), int(kindHeight));
    return g;
}

} // namespace

QList<AiRowPart> KbDocRowDelegate::parts(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KbDocListModel *>(index.model());
    if (!model)
        return {};
    const KbDoc &doc = model->docAt(index.row());
    const bool last = index.row() == model->rowCount() - 1;
    const KbGeometry g = kbGeometry(option.rect, m_compact, last, !doc.active(), m_pill->sizeHint());
    const Texts t = textsOf(doc);
    QList<AiRowPart> out;
    // The second line and the pill are listed for their tips alone; marked as not clickable, they
    // leave a click on them to the row.
    out << AiRowPart{kindPart, g.kind, false, true, t.kindTip, {}};
    if (!doc.active())
        out << AiRowPart{pillPart, g.pill, false, true, tr("AI 不會參考這份文件"), {}};
    // The clickable area is 6 px larger on each side than the 18 px box, so 30 by 30. The gap to
    // the menu is 12, so the two areas do not overlap.
    out << AiRowPart{switchPart, g.toggle.adjusted(-6, -6, 6, 6), true,
                     !index.data(AiRowsModel::BusyRole).toBool(), t.switchTip, tr("AI 參考")};
    out << AiRowPart{menuPart_, g.menu, true, true, tr("更多動作"), tr("更多動作")};
    return out;
}

void KbDocRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KbDocListModel *>(index.model());
    if (!model)
        return;
    const KbDoc &doc = model->docAt(index.row());
    const bool last = index.row() == model->rowCount() - 1;
    const AppTheme &theme = currentTheme();
    p->save();
    paintGround(p, option, index, false);
    // Has to be called with the same arguments as in parts(), or the drawn controls would drift
    // from their click areas.
    const KbGeometry g = kbGeometry(option.rect, m_compact, last, !doc.active(), m_pill->sizeHint());
    const Texts t = textsOf(doc);
    KbDocIcon::paint(*p, g.icon.topLeft(), 40, doc.isFile(), doc.fileExt(), !doc.active());
    const QColor muted = theme.scheme.onSurfaceVariant;
    drawLine(p, g.title, t.title, appFont(textStyle(TextRole::bodyMedium).withWeight(600)),
             lineBox(TextRole::bodyMedium), doc.active() ? theme.scheme.onSurface : muted);
    if (!doc.active())
        stamp(p, m_pill, g.pill.topLeft());
    drawLine(p, g.kind, t.kind, appFont(TextRole::bodySmall), lineBox(TextRole::bodySmall), muted);
    if (!m_compact) {
        drawLine(p, g.count, t.count, appFont(TextRole::bodySmall), lineBox(TextRole::bodySmall), theme.scheme.onSurface, Qt::AlignRight);
        drawLine(p, g.ago, t.ago, appFont(TextRole::bodySmall), lineBox(TextRole::bodySmall), muted);
    }
    // These copies serve just to look up the state by id; the box is drawn at its own 18 px, not
    // at the larger click area.
    const AiRowPart toggle{switchPart, g.toggle, true, !index.data(AiRowsModel::BusyRole).toBool(), {}, {}};
    const AiRowPart menu{menuPart_, g.menu, true, true, {}, {}};
    QStyleOptionButton check;
    check.rect = g.toggle;
    check.palette = option.palette;
    check.state = (doc.active() ? QStyle::State_On : QStyle::State_Off) | partState(option, index, toggle);
    check.state.setFlag(QStyle::State_Enabled, toggle.enabled);
    option.widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, option.widget);

    QStyleOptionToolButton tool;
    tool.initFrom(m_menuStamp);
    tool.rect = g.menu;
    tool.icon = m_menuStamp->icon();
    tool.iconSize = QSize(20, 20);
    tool.toolButtonStyle = Qt::ToolButtonIconOnly;
    tool.subControls = QStyle::SC_ToolButton;
    tool.activeSubControls = QStyle::SC_None;
    tool.features = QStyleOptionToolButton::HasMenu;
    tool.arrowType = Qt::NoArrow;
    // Overwrites the state taken from the hidden button, which knows nothing of the mouse or the
    // focus in this row.
    tool.state = QStyle::State_Enabled | partState(option, index, menu);
    if (!(tool.state & QStyle::State_Sunken))
        tool.state |= QStyle::State_Raised;
    tool.font = m_menuStamp->font();
    m_menuStamp->style()->drawComplexControl(QStyle::CC_ToolButton, &tool, p, m_menuStamp);
    p->restore();
}

// ---- MissRowDelegate

namespace {

// Shared by the size hint, the part rectangles and the painting, so a change here moves all three
// together.
constexpr int kMissPadH = 16;
constexpr int kMissPadRight = 12;
constexpr int kMissPadV = 12;
constexpr int kBadge = 38;
constexpr int kButtonGap = 8;

// The selected question is heavier and can wrap earlier, so measuring and painting both have to
// use this font with the same flag.
QFont questionFont(bool selected) { return appFont(textStyle(TextRole::bodyMedium).withWeight(selected ? 600 : 500)); }

} // namespace

MissRowDelegate::MissRowDelegate(const Clock *clock, QObject *parent)
    : AiRowDelegate(parent), m_clock(clock), m_stamps(std::make_unique<QWidget>())
{
    m_stamps->setAttribute(Qt::WA_DontShowOnScreen);
    m_ignore = textButton(tr("忽略"), m_stamps.get());
    m_answer = filledButton(tr("填寫答案"), m_stamps.get());
    m_reopen = outlinedButton(tr("重新開啟"), m_stamps.get());
    for (QPushButton *b : {m_ignore, m_answer, m_reopen})
        b->ensurePolished();
}

MissRowDelegate::~MissRowDelegate() = default;

// The buttons take width from the question, so heights measured in the other mode are dropped.
void MissRowDelegate::setWithActions(bool withActions)
{
    m_withActions = withActions;
    m_heights.clear();
}

QString MissRowDelegate::statusText(const AiMiss &miss) const
{
    return AiMiss::reasonLabel(miss.reason) + u"・"_s + (m_clock ? fmtAgo(miss.lastAt, *m_clock) : QString());
}

QStringList MissRowDelegate::questionLines(const QString &question, const QFont &font, qreal width)
{
    // As the kit's text wraps: at word boundaries or anywhere, every line break kept, at most two
    // lines, the second cut with an ellipsis when more follows.
    constexpr int kMax = 2;
    QStringList lines;
    const QFontMetricsF fm(font);
    const QStringList paragraphs = question.split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paragraphs.size() && lines.size() < kMax; ++pi) {
        const QString &para = paragraphs.at(pi);
        // A blank line in the question counts as one of the two lines.
        if (para.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << para.mid(line.textStart(), line.textLength());
            if (lines.size() == kMax) {
                // Reached on the second line: text is left over if this paragraph goes on or
                // another one follows.
                if (line.textStart() + line.textLength() < para.size() || pi + 1 < paragraphs.size()) {
                    // The rest is joined from the start of the second line and then cut to the
                    // width. Three short paragraphs a, b and c give the lines "a" and "b c"; the
                    // ellipsis appears only if the joined text is too wide.
                    QString tail = para.mid(line.textStart());
                    for (qsizetype k = pi + 1; k < paragraphs.size(); ++k)
                        tail += QLatin1Char(' ') + paragraphs.at(k);
                    lines.last() = fm.elidedText(tail, Qt::ElideRight, width);
                }
                break;
            }
        }
        layout.endLayout();
    }
    // A wrapped line can include the blanks at its break, which are not wanted in the text drawn.
    for (QString &line : lines)
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    return lines;
}

// An open question shows two buttons and any other status one. parts() starts from this width, so
// it has to match the buttons placed there.
int MissRowDelegate::buttonsWidth(const AiMiss &miss) const
{
    if (!m_withActions)
        return 0;
    if (miss.status == QLatin1String("open"))
        return m_ignore->sizeHint().width() + kButtonGap + m_answer->sizeHint().width();
    return m_reopen->sizeHint().width();
}

// Gives the left, top and width of the question; the height stays 0, as callers work it out from
// the lines. In a row 600 wide without buttons it runs from 66 to 588, so 522; buttons 160 wide
// take 172 with their gap and leave 350. The width never falls below 1.
QRectF MissRowDelegate::questionRect(const QStyleOptionViewItem &option, const AiMiss &miss, bool) const
{
    const QRect r = option.rect;
    const qreal x = r.left() + kMissPadH + kBadge + 12;
    const int buttons = buttonsWidth(miss);
    const qreal right = r.left() + r.width() - kMissPadRight - (buttons ? buttons + 12 : 0);
    return QRectF(x, r.top() + kMissPadV, std::max<qreal>(1, right - x), 0);
}

// Without action buttons any row can be tapped; with them, just the open questions.
bool MissRowDelegate::tappable(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const AiMissListModel *>(index.model());
    if (!model)
        return false;
    return !m_withActions || model->missAt(index.row()).status == QLatin1String("open");
}

QSize MissRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : 400;
    const auto *model = qobject_cast<const AiMissListModel *>(index.model());
    if (!model)
        return {width, 70};
    const AiMiss &miss = model->missAt(index.row());
    const bool selected = !m_withActions && model->selectedId() == miss.id;
    QStyleOptionViewItem o = option;
    o.rect = QRect(0, 0, width, 0);
    const qreal textWidth = questionRect(o, miss, selected).width();
    // Text, weight and width together decide the wrapping, so a new selection or a resize gets its
    // own entry. The separator character keeps the three values apart.
    const QString key = miss.question + QLatin1Char('\x1f') + QString::number(selected) + QLatin1Char('\x1f')
        + QString::number(textWidth);
    int column = m_heights.value(key, -1);
    if (column < 0) {
        const int lines = std::max<int>(1, int(questionLines(miss.question, questionFont(selected), textWidth).size()));
        // Question lines, a gap of 4 and the status line. With line heights of 20 and 16, a
        // question of two lines gives 40 + 4 + 16 = 60. An empty question still counts as one
        // line.
        column = int(std::ceil(lines * lineBox(TextRole::bodyMedium))) + 4 + int(std::ceil(lineBox(TextRole::bodySmall)));
        // Dragging the window edge adds entries for each new width, so the cache is emptied once
        // it grows past this size.
        if (m_heights.size() > 4096)
            m_heights.clear();
        m_heights.insert(key, column);
    }
    // The tallest of badge, text and button sets the height. With a column of 60 as the tallest,
    // the row is 12 + 60 + 12 + 1 = 85, or 84 for the last one.
    const int content = std::max({kBadge, column, m_withActions ? m_answer->sizeHint().height() : 0});
    const bool last = index.row() == model->rowCount() - 1;
    return {width, kMissPadV + content + kMissPadV + (last ? 0 : 1)};
}

QList<AiRowPart> MissRowDelegate::parts(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const AiMissListModel *>(index.model());
    if (!model)
        return {};
    const AiMiss &miss = model->missAt(index.row());
    const QRect r = option.rect;
    const bool last = index.row() == model->rowCount() - 1;
    QList<AiRowPart> out;
    out << AiRowPart{badgePart, QRect(r.left() + kMissPadH, r.top() + kMissPadV, kBadge, kBadge), false, true,
                     tr("同一個問題被問了 ") + QString::number(miss.count) + tr(" 次"), {}};
    if (!m_withActions)
        return out;
    // Busy is tracked per question, so an action running on one row leaves the buttons of the
    // others usable.
    const bool enabled = !model->isBusy(miss.id);
    const int top = r.top() + kMissPadV;
    const int bottom = r.top() + r.height() - kMissPadV - (last ? 0 : 1);
    // Buttons are placed left to right so that the last ends 12 before the edge. In a row 600 wide
    // with buttons of 60 and 90, the first spans 430 to 490 and the second 498 to 588.
    int x = r.left() + r.width() - kMissPadRight - buttonsWidth(miss);
    const auto place = [&](int id, QPushButton *b) {
        const QSize s = b->sizeHint();
        const QRect rect(QPoint(x, (top + bottom) / 2 - s.height() / 2), s);
        out << AiRowPart{id, rect, true, enabled, {}, b->text()};
        x += s.width() + kButtonGap;
    };
    if (miss.status == QLatin1String("open")) {
        place(ignorePart, m_ignore);
        place(answerPart, m_answer);
    } else {
        place(reopenPart, m_reopen);
    }
    return out;
}

void MissRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const AiMissListModel *>(index.model());
    if (!model)
        return;
    const AiMiss &miss = model->missAt(index.row());
    const bool selected = !m_withActions && model->selectedId() == miss.id;
    const bool busy = model->isBusy(miss.id);
    const AppTheme &theme = currentTheme();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    paintGround(p, option, index, selected);
    const QRect r = option.rect;

    // The ask count: a 38 px square, warm when the question keeps coming back.
    const bool hot = missIsHot(miss);
    const GroupTint ai = theme.tokens.groupColor(u"ai"_s);
    const QRectF badge(r.left() + kMissPadH, r.top() + kMissPadV, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(hot ? theme.tokens.warningContainer : ai.tint);
    p->drawRoundedRect(badge, 11, 11);
    p->setPen(hot ? theme.tokens.onWarningContainer : ai.solid);
    p->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(700)));
    p->drawText(badge, Qt::AlignCenter, u"×"_s + QString::number(miss.count));

    // The question, at most two lines.
    const QRectF q = questionRect(option, miss, selected);
    const QFont qFont = questionFont(selected);
    const qreal qLine = lineBox(TextRole::bodyMedium);
    // Wrapped with the same font and width as in sizeHint(), so the lines fit the height the row
    // was given.
    const QStringList lines = questionLines(miss.question, qFont, q.width());
    const QFontMetricsF fm(qFont);
    p->setFont(qFont);
    p->setPen(theme.scheme.onSurface);
    for (int i = 0; i < lines.size(); ++i) {
        const qreal top = q.top() + i * qLine;
        p->drawText(QPointF(q.left(), top + (qLine - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), lines[i]);
    }

    // The status line: the reason's dot, its label and the time, and the spinner while busy.
    const qreal sLine = std::ceil(lineBox(TextRole::bodySmall));
    // Follows the sum in sizeHint(): rounded question height plus 4. Changing one without the
    // other would push the status line out of its reserved space.
    const qreal sTop = q.top() + std::ceil(std::max<qsizetype>(1, lines.size()) * qLine) + 4;
    const bool failure = miss.reason == QLatin1String("error") || miss.reason == QLatin1String("timeout");
    p->setPen(Qt::NoPen);
    p->setBrush(failure ? theme.scheme.error : theme.tokens.info);
    p->drawEllipse(QRectF(q.left(), sTop + (sLine - 6) / 2, 6, 6));
    const qreal textLeft = q.left() + 12;
    // While busy, the text gives up 18 px at the right: 12 for the spinner and 6 for the gap.
    const qreal textRight = q.right() - (busy ? 12 + 6 : 0);
    drawLine(p, QRectF(textLeft, sTop, std::max<qreal>(0, textRight - textLeft), sLine), statusText(miss),
             appFont(TextRole::bodySmall), lineBox(TextRole::bodySmall), theme.scheme.onSurfaceVariant);
    if (busy) {
        const QRectF ring(q.right() - 12, sTop + (sLine - 12) / 2, 12, 12);
        p->setPen(QPen(theme.scheme.primary, 1.6, Qt::SolidLine, Qt::RoundCap));
        p->setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, with positive values running
        // counterclockwise, so the minus makes the spinner turn clockwise; the span is three
        // quarters of a circle. The inset of 0.8 is half the pen width and keeps the stroke inside
        // the 12 px square.
        p->drawArc(ring.adjusted(0.8, 0.8, -0.8, -0.8), int(-turnAngle() * 16), 270 * 16);
    }

    for (const AiRowPart &part : parts(option, index)) {
        // The badge is among the parts too but has been painted above; it matches no button and is
        // passed over.
        QPushButton *like = part.id == ignorePart ? m_ignore : part.id == answerPart ? m_answer
                          : part.id == reopenPart ? m_reopen : nullptr;
        if (like)
            drawButton(p, like, part.rect, partState(option, index, part), part.enabled);
    }
    p->restore();
}

} // namespace tovalia

#include "moc_ai_list_rows.cpp"
