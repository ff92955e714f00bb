/*
 * Shows a row of page tabs and turns clicks, keys, menu entries and handle drags into calls of the
 * input's callbacks. Data comes in through setInput, which stores it and runs sync; sync updates
 * the buttons and rebuilds the tabs if what they show differs. A tab keeps its index and reads its
 * name and callbacks from the strip's input. Drags reach the strip through an event filter and run
 * through beginDrag, moveDrag and endDrag to dropTab. The strip never reorders its own tabs: it
 * asks for the move and waits for the next setInput.
 */
#include "widgets/richmenu/richmenu_page_tabs.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_more_menu.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kNameWidth = 130;
constexpr int kRadius = 10;

// The round page number: the primary colour on the shown tab, a neutral one on the others.
class NumberBadge : public QWidget {
public:
    NumberBadge(int number, bool current, QWidget *parent) : QWidget(parent), m_number(number), m_current(current)
    {
        setFixedSize(18, 18);
        // Mouse events pass through to the tab, which does the selecting and shows the hover.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme is read on each paint, so a repaint is enough to pick up other colours.
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_current ? t.scheme.primary : t.scheme.surfaceContainerHighest);
        p.drawEllipse(QRectF(rect()));
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(m_current ? t.scheme.onPrimary : t.scheme.onSurfaceVariant);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_current;
};

// The 7 px error dot.
class ErrorDot : public QWidget {
public:
    explicit ErrorDot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentScheme().error);
        p.drawEllipse(QRectF(rect()));
    }
};

// A blank spacer that takes the place of the handle or the menu button on a locked tab. It lets
// mouse events through, so that its area still belongs to the tab.
QWidget *gap(int width, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedWidth(width);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace

// ---- One tab

RmPageTab::RmPageTab(RichMenuPageTabs *strip, int index, const RichMenu &page, bool current, bool editable,
                     bool error, bool noImage, int pageCount)
    : m_strip(strip), m_index(index), m_current(current), m_key(page.localKey)
{
    // The tab has no parent yet; rebuildTabs gives it one. The strip must already hold its new
    // input at this point, because nameText looks the name up there by index and not in `page`.
    setObjectName(u"rmPageTab%1"_s.arg(index));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);

    if (editable) {
        auto *handle = new QLabel(this);
        handle->setObjectName(u"rmPageTabHandle"_s);
        handle->setPixmap(lineIcon(Icon::dragHandle, [] { return currentScheme().onSurfaceVariant; })
                              .pixmap(QSize(16, 16), devicePixelRatioF()));
        handle->setFixedSize(16, 24);
        handle->setAlignment(Qt::AlignCenter);
        handle->setCursor(Qt::OpenHandCursor);
        handle->setToolTip(plainToolTip(tr("拖曳排序")));
        // The handle has no drag code of its own: the strip filters its mouse events and
        // recognises it through handle().
        handle->installEventFilter(strip);
        m_handle = handle;
        row->addWidget(handle);
    } else {
        row->addWidget(gap(6, this));
    }

    row->addWidget(new NumberBadge(index + 1, current, this));

    m_name = new KitText(QString(), textStyle(current ? TextRole::titleSmall : TextRole::bodyMedium));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString name = nameText();
    // The name is cut to 130 px and the label may grow to 132, which leaves the elided text a
    // little slack. The accessible name below keeps the full text.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth));
    m_name->setMaximumWidth(kNameWidth + 2);
    row->addWidget(m_name);
    setAccessibleName(tr("第 %1 頁：%2").arg(index + 1).arg(name));

    // One mark serves both conditions. An error wins the symbol, but the tooltip lists both: a
    // page with an error and no picture gets the dot and two lines of text.
    if (error || noImage) {
        QStringList lines;
        if (error)
            lines << tr("這頁有需要修正的地方");
        if (noImage)
            lines << tr("這頁還沒有背景圖");
        if (error) {
            m_marker = new ErrorDot(this);
        } else {
            auto *icon = new QLabel(this);
            icon->setPixmap(lineIcon(Icon::brokenImage, [] { return currentTokens().warning; })
                                .pixmap(QSize(14, 14), devicePixelRatioF()));
            m_marker = icon;
        }
        m_marker->setObjectName(u"rmPageTabMarker"_s);
        m_marker->setToolTip(plainToolTip(lines.join(u'\n')));
        row->addWidget(m_marker, 0, Qt::AlignVCenter);
    }

    if (editable) {
        // The lambda runs when the menu is opened, long after this constructor, so it holds the
        // strip by QPointer and the index by value.
        QPointer<RichMenuPageTabs> owner(strip);
        m_menu = new RmMenuButton(lineIcon(Icon::moreVert), tr("分頁選項"), [owner, index](QMenu *menu) {
            if (owner)
                owner->fillTabMenu(menu, index);
        });
        m_menu->setParent(this);
        m_menu->setObjectName(u"rmPageTabMenu"_s);
        m_menu->setIconSize(QSize(16, 16));
        m_menu->setFixedSize(28, 28);
        row->addWidget(m_menu);
    } else {
        row->addWidget(gap(8, this));
    }
    Q_UNUSED(pageCount);

    setToolTip(plainToolTip(tr("%1 · %2 個按鈕").arg(richMenuSizeLabel(page.size)).arg(page.areas.size())));
    setFixedHeight(36);
}

QString RmPageTab::nameText() const
{
    // The input may have shrunk since this tab was built, for instance while a drag holds back the
    // rebuild. An index past the end then gives the placeholder name instead of reading outside
    // the list.
    const RichMenuPageTabsInput &in = m_strip->input();
    const QString name = m_index < in.pages.size() ? in.pages.at(m_index).pageName.trimmed() : QString();
    return name.isEmpty() ? tr("未命名") : name;
}

void RmPageTab::setLifted(bool lifted)
{
    if (lifted == m_lifted)
        return;
    m_lifted = lifted;
    if (lifted) {
        // The widget owns its graphics effect: setting another one, or null below, deletes the
        // shadow, so no pointer to it is kept.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 70));
        setGraphicsEffect(shadow);
    } else {
        setGraphicsEffect(nullptr);
    }
    update();
}

void RmPageTab::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 px border on pixel centres and keeps it inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (m_current || m_lifted) {
        p.fillPath(path, t.scheme.surface);
        p.setPen(QPen(t.tokens.border, 1));
        p.drawPath(path);
    } else if (underMouse()) {
        p.fillPath(path, t.hoverColor());
    }
    // Drawn last, so the focus ring lies over the border of a current tab and also shows on a tab
    // with no fill.
    if (hasFocus()) {
        p.setPen(QPen(t.scheme.primary, 1.5));
        p.drawPath(path);
    }
}

void RmPageTab::mouseReleaseEvent(QMouseEvent *event)
{
    // Selection happens on release, and only inside the tab, so a press can be called off by
    // moving away first. Releases that end a handle drag do not get here, as the strip's event
    // filter consumes them.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const RichMenuPageTabsInput &in = m_strip->input();
        if (in.onSelect)
            in.onSelect(m_index);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RmPageTab::keyPressEvent(QKeyEvent *event)
{
    const RichMenuPageTabsInput &in = m_strip->input();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (in.onSelect)
            in.onSelect(m_index);
        event->accept();
        return;
    case Qt::Key_Menu:
        // A locked tab has no menu button; the key then goes on to the base class like any
        // unhandled one.
        if (m_menu) {
            m_menu->openMenu();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// ---- The strip

RichMenuPageTabs::RichMenuPageTabs(RichMenuPageTabsInput input, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rmPageTabs"_s);
    setFixedHeight(kHeight);
    auto *bar = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the children off the line that paintEvent draws there.
    bar->setContentsMargins(0, 0, 0, 1);
    bar->setSpacing(8);

    auto *label = new KitText(tr("分頁"), textStyle(TextRole::labelLarge));
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    bar->addWidget(label, 0, Qt::AlignVCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"rmPageTabScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(4);
    // The stretch stays the last item and pushes the tabs to the left; rebuildTabs inserts each
    // tab at its page index, in front of it.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false); // the scroll area turned it on
    bar->addWidget(m_scroll, 1);

    // The drop marker is a child of the row but not in its layout, so moveDrag can place it freely
    // and it scrolls with the tabs.
    m_marker = new QWidget(m_row);
    m_marker->setObjectName(u"rmPageTabDropMarker"_s);
    m_marker->setFixedSize(3, 30);
    m_marker->setAutoFillBackground(true);
    m_marker->hide();

    m_left = iconButton(lineIcon(Icon::chevronLeft), tr("目前分頁往左移"), 18, this);
    m_left->setObjectName(u"rmPageLeft"_s);
    m_right = iconButton(lineIcon(Icon::chevronRight), tr("目前分頁往右移"), 18, this);
    m_right->setObjectName(u"rmPageRight"_s);
    // The arrows act on the page that is current at the time of the click: with page 2 shown, left
    // asks for a move from 2 to 1. The bounds are the same as those by which sync enables the
    // buttons.
    connect(m_left, &QToolButton::clicked, this, [this] {
        if (m_input.onReorder && m_input.current >= 1)
            m_input.onReorder(m_input.current, m_input.current - 1);
    });
    connect(m_right, &QToolButton::clicked, this, [this] {
        if (m_input.onReorder && m_input.current < m_input.pages.size() - 1)
            m_input.onReorder(m_input.current, m_input.current + 1);
    });
    bar->addWidget(m_left);
    bar->addWidget(m_right);

    m_add = outlinedButton(QString(), this);
    m_add->setObjectName(u"rmPageAdd"_s);
    m_add->setIcon(lineIcon(Icon::add));
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_input.onAdd && canAdd())
            m_input.onAdd();
    });
    bar->addWidget(m_add);

    // Must come last: sync uses the buttons, the row and the scroll area created above.
    setInput(std::move(input));
}

RichMenuPageTabs::~RichMenuPageTabs() = default;

void RichMenuPageTabs::setInput(RichMenuPageTabsInput input)
{
    m_input = std::move(input);
    sync();
}

void RichMenuPageTabs::sync()
{
    const int count = int(m_input.pages.size());
    const bool editable = !m_input.locked;
    m_left->setVisible(editable);
    m_right->setVisible(editable);
    m_add->setVisible(editable);
    // The buttons are updated on every call, even if the tabs turn out to be unchanged and the
    // function returns early below.
    m_left->setEnabled(m_input.current >= 1);
    m_right->setEnabled(m_input.current < count - 1);
    m_add->setText(plainActionText(tr("新增分頁 %1/%2").arg(count).arg(kMaxPages)));
    m_add->setEnabled(canAdd());
    m_add->setToolTip(plainToolTip(count > kMaxPages - 1
                                       ? tr("每組最多 %1 頁").arg(kMaxPages)
                                       : tr("新增分頁（目前 %1／%2 頁）").arg(count).arg(kMaxPages)));

    // The tabs are rebuilt only when something they show changed.
    QString key = u"%1|%2|%3|"_s.arg(m_input.current).arg(m_input.locked).arg(count);
    // Each page adds what its tab shows, with control characters between the fields and after the
    // page. A page with 3 areas and an error but with a picture ends in 3, a separator and `e-`.
    // Anything new that a tab displays has to be added here, or a change to it will not cause a
    // rebuild.
    for (int i = 0; i < count; ++i) {
        const RichMenu &page = m_input.pages.at(i);
        key += u"%1\x1f%2\x1f%3\x1f%4\x1f%5%6\x1e"_s.arg(page.localKey, page.pageName, page.size)
                   .arg(page.areas.size())
                   .arg(m_input.errorPages.contains(i) ? u'e' : u'-')
                   .arg(m_input.noImagePages.contains(i) ? u'i' : u'-');
    }
    if (key == m_builtKey)
        return;
    // Stored even if the rebuild is put off, so later calls with the same content return above.
    // From then on only m_rebuildAfterDrag remembers that the tabs are out of date.
    m_builtKey = key;
    // A rebuild now would take away the handle to which the mouse events of the drag are going.
    // endDrag makes up for it with the input that is current by then.
    if (m_dragged) {
        m_rebuildAfterDrag = true;
        return;
    }
    rebuildTabs();
}

void RichMenuPageTabs::rebuildTabs()
{
    // Asked before the old tabs are hidden, because hiding a widget takes the focus away from it.
    // If the focus was anywhere in the row, the newly shown tab gets it below.
    const bool hadFocus = m_row->isAncestorOf(QApplication::focusWidget());
    // Deleted later: a tab's own click or menu may be what changed the input.
    for (RmPageTab *tab : std::as_const(m_tabs)) {
        // deleteLater leaves the tab alive until control is back in the event loop, so it is
        // hidden and taken out of the layout at once to make room for its successor.
        tab->hide();
        m_rowLayout->removeWidget(tab);
        tab->deleteLater();
    }
    m_tabs.clear();
    const int count = int(m_input.pages.size());
    for (int i = 0; i < count; ++i) {
        auto *tab = new RmPageTab(this, i, m_input.pages.at(i), i == m_input.current, !m_input.locked,
                                  m_input.errorPages.contains(i), m_input.noImagePages.contains(i), count);
        tab->setParent(m_row);
        m_rowLayout->insertWidget(i, tab);
        m_tabs.append(tab);
    }
    for (qsizetype i = 1; i < m_tabs.size(); ++i)
        setTabOrder(m_tabs.at(i - 1), m_tabs.at(i));
    if (m_input.current >= 0 && m_input.current < m_tabs.size()) {
        RmPageTab *shown = m_tabs.at(m_input.current);
        if (hadFocus)
            shown->setFocus(Qt::OtherFocusReason);
        // The row is sized to its new tabs before the scroll area is asked to bring the shown one
        // into view, with 16 px to spare at the sides.
        m_row->adjustSize();
        m_scroll->ensureWidgetVisible(shown, 16, 0);
    }
}

void RichMenuPageTabs::fillTabMenu(QMenu *menu, int index)
{
    const int count = int(m_input.pages.size());
    // An index that no longer exists, or a locked group, leaves the menu without entries.
    if (index < 0 || index >= count || m_input.locked)
        return;
    QPointer<RichMenuPageTabs> self(this);
    // Each entry calls back only while the strip is there; the input is read at that moment.
    auto call = [self](auto member, auto... args) {
        // `member` points to one of the callback fields of the input, and `args` are fixed while
        // the menu is being filled. An unset callback makes the entry do nothing.
        return [self, member, args...] {
            if (self && self->m_input.*member)
                (self->m_input.*member)(args...);
        };
    };
    QAction *rename = menu->addAction(lineIcon(Icon::pencil), tr("重新命名"));
    rename->setObjectName(u"rmTabRename"_s);
    connect(rename, &QAction::triggered, this, call(&RichMenuPageTabsInput::onRename, index));
    QAction *left = menu->addAction(lineIcon(Icon::arrowBack), tr("往左移"));
    left->setObjectName(u"rmTabLeft"_s);
    left->setEnabled(index >= 1);
    connect(left, &QAction::triggered, this, call(&RichMenuPageTabsInput::onReorder, index, index - 1));
    QAction *right = menu->addAction(lineIcon(Icon::arrowForward), tr("往右移"));
    right->setObjectName(u"rmTabRight"_s);
    right->setEnabled(index < count - 1);
    connect(right, &QAction::triggered, this, call(&RichMenuPageTabsInput::onReorder, index, index + 1));
    QAction *dup = menu->addAction(lineIcon(Icon::copy), tr("複製這一頁"));
    dup->setObjectName(u"rmTabDuplicate"_s);
    // A duplicate is one more page, so the limit of the add button applies here too.
    dup->setEnabled(count < kMaxPages);
    connect(dup, &QAction::triggered, this, call(&RichMenuPageTabsInput::onDuplicate, index));
    menu->addSeparator();
    // The last page cannot be deleted; its entry stays visible but disabled, and its text gives
    // the reason.
    const bool canDelete = count >= 2;
    QAction *remove = canDelete
                          ? menu->addAction(lineIcon(Icon::trash, [] { return currentScheme().error; }), tr("刪除這一頁"))
                          : menu->addAction(lineIcon(Icon::trash), tr("刪除（至少要保留 1 頁）"));
    remove->setObjectName(u"rmTabDelete"_s);
    remove->setEnabled(canDelete);
    connect(remove, &QAction::triggered, this, call(&RichMenuPageTabsInput::onDelete, index));
}

void RichMenuPageTabs::dropTab(int from, int slot)
{
    if (m_input.locked)
        return;
    // Slots count the gaps with the dragged tab still in place, while onReorder gets the position
    // after its removal, so a move to the right loses one. Tab 1 dropped on slot 3 goes to 2; tab
    // 3 dropped on slot 1 goes to 1. Slots 1 and 2 both leave tab 1 where it is, and nothing is
    // called.
    int to = slot;
    if (from < to)
        --to;
    if (from != to && m_input.onReorder)
        m_input.onReorder(from, to);
}

int RichMenuPageTabs::slotAt(int x) const
{
    // Counts the tabs whose centre lies left of `x`. With centres at 50, 150 and 250, an `x` of
    // 160 gives slot 2. The result runs from 0 to the number of tabs, and the dragged tab counts
    // as well, since it stays in its place during the drag.
    int slot = 0;
    for (RmPageTab *tab : m_tabs) {
        if (x > tab->geometry().center().x())
            ++slot;
    }
    return slot;
}

void RichMenuPageTabs::beginDrag(RmPageTab *tab)
{
    if (m_input.locked || !tab)
        return;
    m_dragged = tab;
    // -1 means that the pointer has not moved yet; endDrag then drops nothing, so a mere click on
    // the handle moves no page.
    m_dragSlot = -1;
    tab->setLifted(true);
    tab->raise();
}

void RichMenuPageTabs::moveDrag(const QPoint &globalPos)
{
    if (!m_dragged)
        return;
    const QPoint inRow = m_row->mapFromGlobal(globalPos);
    // Near the ends the row scrolls along.
    const QPoint inView = m_scroll->viewport()->mapFromGlobal(globalPos);
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // Within 24 px of either edge each mouse move scrolls by 12 px; a pointer at rest does not
    // scroll. The scroll bar itself keeps the value within its range.
    if (inView.x() < 24)
        bar->setValue(bar->value() - 12);
    else if (inView.x() > m_scroll->viewport()->width() - 24)
        bar->setValue(bar->value() + 12);
    m_dragSlot = slotAt(inRow.x());
    // The marker is 3 px wide and goes directly in front of the tab at the slot, or right behind
    // the last tab for the final slot. For a tab that starts at 124 it begins at 121; for the
    // first tab, at 0, the -3 is raised to 0 below.
    int x = 0;
    if (m_tabs.isEmpty())
        x = 0;
    else if (m_dragSlot >= m_tabs.size())
        x = m_tabs.constLast()->geometry().right() + 1;
    else
        x = m_tabs.at(m_dragSlot)->geometry().left() - 3;
    QPalette pal = m_marker->palette();
    pal.setColor(QPalette::Window, currentScheme().primary);
    m_marker->setPalette(pal);
    m_marker->move(std::max(0, x), (m_row->height() - m_marker->height()) / 2);
    m_marker->show();
    m_marker->raise();
}

void RichMenuPageTabs::endDrag(bool drop)
{
    // The drag state is copied and cleared before anything else runs. If m_dragged were still set
    // when dropTab calls onReorder, a setInput from there would put off its rebuild with no
    // endDrag left to do it.
    QPointer<RmPageTab> tab = m_dragged;
    const int slot = m_dragSlot;
    m_dragged = nullptr;
    m_dragSlot = -1;
    m_marker->hide();
    if (tab)
        tab->setLifted(false);
    if (m_rebuildAfterDrag) {
        m_rebuildAfterDrag = false;
        rebuildTabs();
    }
    // A rebuild just above does not empty `tab`, since the old tabs are only marked for later
    // deletion.
    if (drop && tab && slot >= 0)
        dropTab(tab->index(), slot);
}

bool RichMenuPageTabs::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWidget *>(watched);
    auto *tab = handle ? qobject_cast<RmPageTab *>(handle->parentWidget()) : nullptr;
    // Only a tab's own handle is of interest; events of other watched objects take the normal way.
    if (!tab || tab->handle() != handle)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        handle->setCursor(Qt::ClosedHandCursor);
        beginDrag(tab);
        // Consuming the press keeps it from the label and the tab. Qt goes on sending the moves
        // and the release to the handle while the button is held, even outside it.
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragged) {
            moveDrag(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragged) {
            handle->setCursor(Qt::OpenHandCursor);
            endDrag(true);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RichMenuPageTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The separator line along the bottom edge, in the pixel row that the layout margin leaves
    // free.
    p.fillRect(QRect(0, height() - 1, width(), 1), currentTokens().border);
}

} // namespace tovalia

#include "moc_richmenu_page_tabs.cpp"
