/*
 * Builds and runs the frame of a full-page editor: a header and a thin progress strip above a
 * section list, a scrolling column and a preview pane. The host pushes its state in through
 * setters; a new set of sections, an error or a preview ends in rebuildColumn, the dirty and
 * saving flags in syncHeader. The page's width picks the arrangement in syncLayout. Scrolling and
 * clicks on the list meet in setCurrent, which marks the entry and reports the change. Leaving
 * goes through requestClose or requestBack, and the page only announces it with popped.
 */
#include "widgets/catalogue/booking_editor_page.h"

#include "core/task_util.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The sections' column: at most `cap` wide, and as tall as its content is at that width. Qt asks a
// layout's height for the width it is offered, not the width its widget may take, so a wide
// window would get the height of longer lines and squeeze the sections into it.
class CappedColumnLayout final : public QVBoxLayout {
public:
    CappedColumnLayout(QWidget *parent, int cap) : QVBoxLayout(parent), m_cap(cap) {}
    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(std::min(width, m_cap)); }
    int minimumHeightForWidth(int width) const override
    {
        return QVBoxLayout::minimumHeightForWidth(std::min(width, m_cap));
    }

private:
    int m_cap;
};

constexpr int kColumnPadding = 24;
// Far deeper than the padding on the other sides, so the last section can be scrolled well clear
// of the window's lower edge.
constexpr int kColumnBottom = 120;
constexpr int kNavRadius = 10;

// The header's ground with its bottom rule.
class HeaderBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.fillRect(rect(), t.scheme.surface);
        // The rule fills the last pixel row; buildHeader keeps a bottom margin of 1 so that the
        // row's contents stay off it.
        p.fillRect(QRect(0, height() - 1, width(), 1), t.tokens.border);
    }
};

// The ground behind the section list, with a rule at its right edge.
class NavPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(width() - 1, 0, 1, height()), currentTokens().border);
    }
};

} // namespace

// --- BookingEditorNavItem ---------------------------------------------------------------------

BookingEditorNavItem::BookingEditorNavItem(const BookingEditorSection &section, QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The fixed height keeps the entries at kHeight and leaves spare room in the list to the
    // stretch below them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSection(section);
}

// Also refreshes an entry in place: the scaffold calls it when only labels, icons or badges
// changed, so hover and current state survive.
void BookingEditorNavItem::setSection(const BookingEditorSection &section)
{
    m_label = section.label;
    m_icon = section.icon;
    m_badge = section.badge;
    // The texts are painted by hand, so a screen reader gets them only through this name, with the
    // badge after the label.
    setAccessibleName(m_badge.isEmpty() ? m_label : m_label + u" "_s + m_badge);
    update();
}

void BookingEditorNavItem::setCurrent(bool current)
{
    if (m_current == current)
        return;
    m_current = current;
    update();
}

// 236 less the list's side margins of 12 each gives 212.
QSize BookingEditorNavItem::sizeHint() const { return {BookingEditorScaffold::kNavWidth - 24, kHeight}; }
QSize BookingEditorNavItem::minimumSizeHint() const { return {80, kHeight}; }

void BookingEditorNavItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

// Leaving also drops a pending press, so a release that arrives later emits nothing.
void BookingEditorNavItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void BookingEditorNavItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// A click needs a left press on this entry and a left release inside it. The press is forgotten on
// the release of any button, so one press can't count twice.
void BookingEditorNavItem::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && was && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BookingEditorNavItem::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_current) {
        // The shadow is painted first, so the card covers its inner part; a dark theme gets the
        // outline alone.
        if (!t.isDark())
            paintBoxShadows(p, box, kNavRadius, t.tokens.shadowCard());
        p.setPen(QPen(t.tokens.border, 1));
        p.setBrush(t.scheme.surface);
        // The half pixel puts the one-pixel outline on whole pixels, which keeps straight edges
        // sharp under antialiasing.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kNavRadius, kNavRadius);
    } else if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.scheme.onSurface, t.isDark() ? 0.06 : 0.04));
        p.drawRoundedRect(box, kNavRadius, kNavRadius);
    }

    const QColor iconColor = m_current ? kitGroupTint(this, std::nullopt, u"bookings"_s).solid : t.scheme.onSurfaceVariant;
    const QRectF iconRect(12, (height() - 18) / 2.0, 18, 18);
    paintIcon(p, m_icon, iconRect, iconColor);

    // The right limit of what may still be drawn, moving left as the badge takes its share. At a
    // width of 212 it starts at 200; a badge 30 wide moves it to 162, and the label gets 40 to
    // 162.
    qreal right = width() - 12;
    if (!m_badge.isEmpty()) {
        const QFont badgeFont = appFont(textStyle(TextRole::labelSmall).withWeight(600));
        p.setFont(badgeFont);
        p.setPen(t.scheme.error);
        const qreal w = QFontMetricsF(badgeFont).horizontalAdvance(m_badge);
        p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, m_badge);
        right -= w + 8;
    }
    const QFont labelFont = appFont(textStyle(TextRole::labelLarge).withWeight(m_current ? 600 : 500));
    p.setFont(labelFont);
    p.setPen(m_current ? t.scheme.onSurface : t.scheme.onSurfaceVariant);
    // In a very narrow entry the badge can reach past the icon; the floor of 0 keeps the label's
    // width from going negative.
    const QRectF labelRect(iconRect.right() + 10, 0, std::max<qreal>(0, right - iconRect.right() - 10), height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(labelFont).elidedText(m_label, Qt::ElideRight, labelRect.width()));
}

// --- BookingEditorScaffold --------------------------------------------------------------------

BookingEditorScaffold::BookingEditorScaffold(QWidget *parent) : QWidget(parent)
{
    // The page can hold the focus itself, so its shortcuts, which need the focus inside the page,
    // also work when no field has it.
    setFocusPolicy(Qt::StrongFocus);
    // Ctrl+S saves and Esc leaves wherever the focus is in the editor, also on a field that would
    // keep the key for itself.
    bindBookingSaveShortcut(this, [this] {
        // The same guard as on the save button: no second save starts while one runs, and calling
        // an empty std::function would throw.
        if (!m_saving && m_onSave)
            m_onSave();
    });
    auto *leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leave->setContext(Qt::WidgetWithChildrenShortcut);
    // Holding Esc down asks to leave once, not again with each key repeat.
    leave->setAutoRepeat(false);
    connect(leave, &QShortcut::activated, this, [this] {
        // While a popup such as a menu or a drop-down list is open, Esc must not take the whole
        // page away.
        if (!QApplication::activePopupWidget())
            requestBack();
    });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());

    m_strip = new QProgressBar(this);
    m_strip->setObjectName(u"booking-editor-progress"_s);
    m_strip->setTextVisible(false);
    m_strip->setFixedHeight(kStripHeight);
    m_strip->setRange(0, 1);
    m_strip->setValue(0);
    m_strip->hide();
    new BusyBarAnimator(m_strip);
    // The row keeps its 2 pixels while the strip inside is hidden, so the body doesn't move when a
    // save starts or ends.
    auto *stripRow = new QWidget(this);
    stripRow->setFixedHeight(kStripHeight);
    auto *stripLayout = new QVBoxLayout(stripRow);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_strip);
    root->addWidget(stripRow);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    m_nav = new NavPanel(body);
    m_nav->setObjectName(u"booking-editor-sections"_s);
    m_nav->setFixedWidth(kNavWidth);
    m_navLayout = new QVBoxLayout(m_nav);
    m_navLayout->setContentsMargins(12, 20, 12, 20);
    m_navLayout->setSpacing(4);
    auto *heading = new KitText(tr("段落"), textStyle(TextRole::labelSmall).withWeight(700).withLetterSpacing(1.2), m_nav);
    heading->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    heading->setContentsMargins(12, 0, 0, 6);
    m_navLayout->addWidget(heading);
    // This stretch must stay the last item, because rebuildNav inserts the entries just before it.
    m_navLayout->addStretch(1);
    bodyLayout->addWidget(m_nav);

    m_column = new QScrollArea(body);
    m_column->setObjectName(u"booking-editor-column"_s);
    // The content follows the viewport's width, so the column scrolls only downwards.
    m_column->setWidgetResizable(true);
    m_column->setFrameShape(QFrame::NoFrame);
    m_column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_contentLayout = new QHBoxLayout(content);
    m_contentLayout->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnBottom);
    m_contentLayout->setSpacing(0);
    m_stack = new QWidget(content);
    m_stack->setObjectName(u"booking-editor-sections-column"_s);
    m_stack->setMaximumWidth(kMaxContentWidth);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stackLayout = new CappedColumnLayout(m_stack, kMaxContentWidth);
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_stackLayout->setSpacing(kSectionGap);
    // Aligned to the top, the stack keeps its own height instead of being stretched over a tall
    // window. syncLayout later replaces the horizontal part.
    m_contentLayout->addWidget(m_stack, 0, Qt::AlignTop | Qt::AlignHCenter);
    m_column->setWidget(content);
    bodyLayout->addWidget(m_column, 1);
    connect(m_column->verticalScrollBar(), &QScrollBar::valueChanged, this, &BookingEditorScaffold::onScroll);
    // Content that grows or shrinks changes the range without having to move the value, yet it can
    // change which section counts as current.
    connect(m_column->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BookingEditorScaffold::onScroll);

    m_paneArea = new QScrollArea(body);
    m_paneArea->setObjectName(u"booking-editor-preview"_s);
    m_paneArea->setWidgetResizable(true);
    m_paneArea->setFrameShape(QFrame::NoFrame);
    m_paneArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paneArea->setFixedWidth(kPaneWidth);
    auto *paneBody = new QWidget;
    m_paneLayout = new QVBoxLayout(paneBody);
    m_paneLayout->setContentsMargins(0, kColumnPadding, kColumnPadding, kColumnPadding);
    m_paneLayout->addStretch(1);
    m_paneArea->setWidget(paneBody);
    m_paneArea->hide();
    bodyLayout->addWidget(m_paneArea);
    root->addWidget(body, 1);

    m_jump = new QVariantAnimation(this);
    m_jump->setDuration(kJumpMs);
    m_jump->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only produces numbers; this moves the bar, and the bar's own signal then runs
    // onScroll.
    connect(m_jump, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_column->verticalScrollBar()->setValue(value.toInt()); });

    // Both calls touch widgets from all over the page, so they stay behind the construction of the
    // last one.
    syncHeader();
    syncLayout();
}

// The animation is a child and is deleted only in the base destructor; stopping it here keeps it
// from driving the column during teardown.
BookingEditorScaffold::~BookingEditorScaffold() { m_jump->stop(); }

QWidget *BookingEditorScaffold::buildHeader()
{
    auto *header = new HeaderBar(this);
    header->setObjectName(u"booking-editor-header"_s);
    header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 20, 1);
    row->setSpacing(12);

    m_close = iconButton(lineIcon(Icon::close), tr("關閉"), 20, header);
    connect(m_close, &QToolButton::clicked, this, &BookingEditorScaffold::requestClose);
    row->addWidget(m_close);

    m_chip = new IconChip(QIcon(), 36, header);
    m_chip->setGroupKey(u"bookings"_s);
    row->addWidget(m_chip);

    auto *titles = new QWidget(header);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    m_title = new KitText({}, textStyle(TextRole::titleMedium).withWeight(700).withLineHeight(1.3), titles);
    m_title->setMaxLines(1);
    m_subtitle = new KitText({}, textStyle(TextRole::bodySmall).withLineHeight(1.3), titles);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->setMaxLines(1);
    m_subtitle->hide();
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_subtitle);
    // With its width hint ignored, a long title can't widen the header or push the buttons out;
    // the titles take whatever width is left.
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titles, 1, Qt::AlignVCenter);

    m_pill = new StatusPill(tr("尚未儲存"), StatusTone::warning, header);
    m_pill->setDot(true);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);

    m_save = filledButton(tr("儲存"), header);
    m_save->setIcon(lineIcon(Icon::check, [] { return currentScheme().onPrimary; }));
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving && m_onSave)
            m_onSave();
    });
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    return header;
}

// The label shows a single line, so the tooltip carries the whole title.
void BookingEditorScaffold::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setToolTip(title);
}

void BookingEditorScaffold::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setToolTip(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void BookingEditorScaffold::setIcon(const QIcon &icon) { m_chip->setIcon(icon); }

// Compares the lists by their child widgets. The same children in the same order only refresh the
// entries, leaving the column, its focus and its scroll position alone; anything else rebuilds
// list and column.
void BookingEditorScaffold::setSections(const QList<BookingEditorSection> &sections)
{
    // The sizes are compared first because std::equal with three iterators reads as many elements
    // from the second list as the first one has.
    const bool sameChildren = sections.size() == m_sections.size()
        && std::equal(sections.begin(), sections.end(), m_sections.begin(),
                      [](const BookingEditorSection &a, const BookingEditorSection &b) { return a.child == b.child; });
    if (sameChildren) {
        m_sections = sections;
        // rebuildNav makes one entry per section, so the same index fits both lists here.
        for (int i = 0; i < m_navItems.size(); ++i)
            m_navItems[i]->setSection(m_sections[i]);
        return;
    }
    for (const BookingEditorSection &old : std::as_const(m_sections)) {
        const bool kept = std::any_of(sections.begin(), sections.end(),
                                      [&old](const BookingEditorSection &s) { return s.child == old.child; });
        // Going from A, B, C to A, C releases B. A child that the host has already put under
        // another parent is left as it is.
        if (!kept && old.child && old.child->parent() == m_stack) {
            old.child->hide();
            old.child->setParent(nullptr);
        }
    }
    // Both rebuilds read m_sections, so the new list has to be in place before them.
    m_sections = sections;
    rebuildNav();
    rebuildColumn();
}

void BookingEditorScaffold::setDirty(bool dirty)
{
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    syncHeader();
}

void BookingEditorScaffold::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    syncHeader();
}

void BookingEditorScaffold::setOnSave(std::function<void()> onSave) { m_onSave = std::move(onSave); }

// An unchanged message returns early; otherwise the view is replaced, not edited, and
// rebuildColumn puts the new one above the first section.
void BookingEditorScaffold::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    if (m_errorView) {
        m_errorView->hide();
        // Deleted later, since the call may come from a handler of this very view. The pointer is
        // cleared at once so that rebuildColumn can't add it again.
        m_errorView->deleteLater();
        m_errorView = nullptr;
    }
    if (!error.isEmpty()) {
        m_errorView = new BookingInlineError(error, m_stack);
        m_errorView->setObjectName(u"booking-editor-error"_s);
    }
    rebuildColumn();
}

// A replaced preview goes back to the caller hidden and without a parent. Passing the same widget
// with another `after` just moves it.
void BookingEditorScaffold::setPreview(QWidget *preview, int after)
{
    if (m_preview && m_preview != preview) {
        m_preview->hide();
        m_preview->setParent(nullptr);
    }
    m_preview = preview;
    m_previewAfter = after;
    rebuildColumn();
}

bool BookingEditorScaffold::showsSectionList() const { return m_wide; }
bool BookingEditorScaffold::showsPreviewPane() const { return m_pane && m_preview; }
QWidget *BookingEditorScaffold::previewPane() const { return m_paneArea; }

// With five sections, an `after` of 8 is cut to 5 and stands behind the last one; 0 or a negative
// value gives -1.
int BookingEditorScaffold::inlinePreviewAfter() const
{
    if (!m_preview || m_pane)
        return -1;
    const int after = std::clamp(m_previewAfter, 0, int(m_sections.size()));
    return after == 0 ? -1 : after;
}

// An index out of range or a section without content gives the point (0, 0).
QPoint BookingEditorScaffold::sectionPosition(int index) const
{
    if (index < 0 || index >= m_sections.size() || !m_sections[index].child)
        return {};
    return m_sections[index].child->mapTo(this, QPoint(0, 0));
}

// Brings pill, buttons and strip in line with the two flags. The pill gives way during a save and
// returns if the changes are still unsaved afterwards.
void BookingEditorScaffold::syncHeader()
{
    m_pill->setVisible(m_dirty && !m_saving);
    setButtonBusy(m_save, m_saving, {}, true);
    m_close->setEnabled(!m_saving);
    if (m_saving) {
        // A range of 0 to 0 is how QProgressBar shows work of unknown length.
        m_strip->setRange(0, 0);
        m_strip->show();
    } else {
        m_strip->hide();
        m_strip->setRange(0, 1);
        m_strip->setValue(0);
    }
}

// Both thresholds are inclusive: 1200 wide shows the section list without the pane, 1400 allows
// both, and 999 neither.
void BookingEditorScaffold::syncLayout()
{
    const int w = width();
    const bool wide = w >= kWideFrom;
    const bool pane = w >= kPreviewPaneFrom;
    const bool changed = wide != m_wide || pane != m_pane;
    // Stored before the rebuild, because rebuildColumn reads m_pane to place the preview.
    m_wide = wide;
    m_pane = pane;
    m_nav->setVisible(wide);
    m_contentLayout->setAlignment(m_stack, Qt::AlignTop | (wide ? Qt::AlignLeft : Qt::AlignHCenter));
    // Resizing brings a stream of events; only crossing a threshold is worth laying the column out
    // again.
    if (changed)
        rebuildColumn();
}

// Empties both layouts and fills them again from the current state, in the order error, sections,
// inline preview. It may run at any time, as the widgets themselves are kept.
void BookingEditorScaffold::rebuildColumn()
{
    // takeAt hands over the layout item, and deleting that leaves its widget alive under its
    // parent.
    while (m_stackLayout->count() > 0)
        delete m_stackLayout->takeAt(0);
    while (m_paneLayout->count() > 0)
        delete m_paneLayout->takeAt(0);

    if (m_errorView) {
        m_stackLayout->addWidget(m_errorView);
        m_errorView->show();
    }
    const int after = inlinePreviewAfter();
    for (int i = 0; i < m_sections.size(); ++i) {
        QWidget *child = m_sections[i].child;
        if (child) {
            // Changing the parent hides a widget and can cost it the focus, so it happens only
            // where needed; the show() below makes a new arrival visible.
            if (child->parentWidget() != m_stack)
                child->setParent(m_stack);
            m_stackLayout->addWidget(child);
            child->show();
        }
        // `after` counts sections while i counts from 0: an `after` of 2 places the preview behind
        // index 1.
        if (after == i + 1 && m_preview) {
            m_preview->setParent(m_stack);
            m_stackLayout->addWidget(m_preview);
            m_preview->show();
        }
    }
    // Not inline means either that the pane takes the preview or that it has no place at this
    // width and is hidden.
    if (m_preview && after < 0) {
        if (showsPreviewPane()) {
            m_preview->setParent(m_paneLayout->parentWidget());
            m_paneLayout->addWidget(m_preview);
            m_preview->show();
        } else {
            m_preview->hide();
        }
    }
    // The loop above removed the stretch too; put back last, it holds the preview at the top of
    // the pane.
    m_paneLayout->addStretch(1);
    m_paneArea->setVisible(showsPreviewPane());
}

void BookingEditorScaffold::rebuildNav()
{
    // Deleting an entry also takes it out of the layout, so heading and stretch are all that
    // remain.
    for (BookingEditorNavItem *item : std::as_const(m_navItems))
        delete item;
    m_navItems.clear();
    for (int i = 0; i < m_sections.size(); ++i) {
        auto *item = new BookingEditorNavItem(m_sections[i], m_nav);
        item->setCurrent(i == m_current);
        // The captured index stays right because the entries are made anew whenever the children
        // or their order change.
        connect(item, &BookingEditorNavItem::clicked, this, [this, i] { jump(i); });
        // With heading and stretch the count is 2, so the first entry lands at 1, the next at 2,
        // and the stretch stays last.
        m_navLayout->insertWidget(m_navLayout->count() - 1, item);
        m_navItems << item;
    }
}

// The signal goes out only on a real change, after the entries are marked, so a listener finds the
// list up to date.
void BookingEditorScaffold::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    for (int i = 0; i < m_navItems.size(); ++i)
        m_navItems[i]->setCurrent(i == index);
    Q_EMIT currentSectionChanged(index);
}

// The current section is the last one whose top has reached kSpyLine, measured from the page's
// top. With tops at -300, 120 and 500 and the line at 160, that is index 1.
void BookingEditorScaffold::onScroll()
{
    // Before the page is shown its positions mean nothing yet.
    if (!isVisible() || m_sections.isEmpty())
        return;
    int candidate = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        QWidget *child = m_sections[i].child;
        if (!child || !child->isVisible())
            continue;
        if (child->mapTo(this, QPoint(0, 0)).y() <= kSpyLine)
            candidate = i;
    }
    const QScrollBar *bar = m_column->verticalScrollBar();
    // A short last section may never climb to the line, so the end of the scroll range selects it:
    // with a maximum of 600, from 596 on. A maximum of 0 means that everything fits, and the line
    // alone decides.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum() - kEndSlack)
        candidate = int(m_sections.size()) - 1;
    setCurrent(candidate);
}

void BookingEditorScaffold::jump(int index)
{
    if (index < 0 || index >= m_sections.size() || !m_sections[index].child)
        return;
    // The entry is marked at once, not when the scroll arrives; while the bar moves, onScroll
    // chooses again from the positions.
    setCurrent(index);
    QWidget *child = m_sections[index].child;
    QScrollBar *bar = m_column->verticalScrollBar();
    // Measured in the content widget, the position doesn't depend on the present scroll and is
    // itself the bar value that brings the section to the top.
    const int top = child->mapTo(m_column->widget(), QPoint(0, 0)).y();
    // A section at 900 with a maximum of 700 scrolls to 700, as far as the column goes.
    const int target = std::clamp(top, bar->minimum(), bar->maximum());
    // A running jump is stopped first, so a second click sets off from where the column stands
    // now.
    m_jump->stop();
    m_jump->setStartValue(bar->value());
    m_jump->setEndValue(target);
    m_jump->start();
}

void BookingEditorScaffold::requestClose()
{
    if (m_saving)
        return;
    if (!m_dirty) {
        pop();
        return;
    }
    // The answer comes later, so the question runs on its own and this call returns at once.
    startDetached(leaveAfterConfirm(), "editor discard");
}

bool BookingEditorScaffold::requestBack()
{
    if (!m_dirty && !m_saving) {
        pop();
        return true;
    }
    if (!m_saving)
        startDetached(leaveAfterConfirm(), "editor discard");
    // False says only that the page hasn't left yet; popped may still follow once the question is
    // answered.
    return false;
}

QCoro::Task<bool> BookingEditorScaffold::confirmDiscard()
{
    BookingChoiceDialog *dialog = confirmBookingAction(this, tr("放棄未儲存的變更？"), tr("離開後，這次的修改不會被儲存。"),
                                                       tr("放棄變更"), true);
    const bool yes = co_await answerOf(dialog);
    co_return yes;
}

QCoro::Task<void> BookingEditorScaffold::leaveAfterConfirm()
{
    // One question at a time: pressing Esc or close again while it is open adds no second dialog.
    if (m_asking)
        co_return;
    // The page can be destroyed while the question is open, so after the wait the guard is checked
    // before any member is touched.
    QPointer<BookingEditorScaffold> self(this);
    m_asking = true;
    const bool yes = co_await confirmDiscard();
    if (!self)
        co_return;
    m_asking = false;
    // A save may have begun while the question was open; then the page stays despite the yes.
    if (yes && !m_saving)
        pop();
}

void BookingEditorScaffold::pop() { Q_EMIT popped(); }

void BookingEditorScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncLayout();
}

void BookingEditorScaffold::keyPressEvent(QKeyEvent *event)
{
    // Catches Esc and the platform's back key when they arrive as plain key events. Accepting them
    // keeps a parent from acting on the same key.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BookingEditorTintBox::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.tokens.border, 1));
    p.setBrush(t.tokens.subtleFill);
    // Insetting by half the pen's width keeps the whole border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace tovalia

#include "moc_booking_editor_page.cpp"
