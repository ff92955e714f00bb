/*
 * Builds a row of tool buttons and menus once, in the toolbar's constructor, and afterwards only
 * restates them from the stored input. A click runs the matching callback of `m_input`, looked up
 * at that moment, so a new input needs no new connections. `setInput()` replaces the input and
 * runs `sync()`, which derives checked and enabled states, tooltips and texts and then settles the
 * height. Checkable controls also run `sync()` after their callback, so they show the input and
 * not their own toggling. The menu buttons open and close their menus themselves on press, and the
 * toolbar's own drawings come from an icon engine that paints them as vectors.
 */
#include "widgets/richmenu/richmenu_area_toolbar.h"

#include "models/key_caps.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/menu_popup.h"
#include "widgets/common/scroll_edge_hints.h"
#include "widgets/richmenu/richmenu_props_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Sizes in pixels. The frame width serves as the layout margin, in both size calculations and in
// the inner radius of the edge hints, so the painted border keeps its room when it changes here.
constexpr int kButtonHeight = 32;
constexpr int kButtonWidth = 34;
constexpr int kArrowWidth = 12;
constexpr int kFrameWidth = 1;
constexpr int kFrameRadius = 12;

// The drawings of the toolbar's own tools, on a 24 × 24 grid.
enum class Glyph {
    pointer,
    crop,
    split,
    columns,
    rows,
    alignLeft,
    alignHCenter,
    alignRight,
    alignTop,
    alignVMiddle,
    alignBottom,
    distributeH,
    distributeV,
    redo,
    grid,
    gridOff,
};

// Strokes one drawing in grid units. The caller has already moved and scaled the painter to the
// grid and set pen and brush; nothing is saved or restored here.
void drawGlyph(QPainter &p, Glyph glyph)
{
    // With the engine's empty brush a bar is an outline with rounded corners, not a filled block.
    const auto bar = [&p](qreal x, qreal y, qreal w, qreal h) { p.drawRoundedRect(QRectF(x, y, w, h), 1.5, 1.5); };
    switch (glyph) {
    case Glyph::pointer: {
        QPainterPath path;
        path.moveTo(6, 4);
        path.lineTo(18, 13);
        path.lineTo(12.5, 14);
        path.lineTo(15.5, 20);
        path.lineTo(13, 21);
        path.lineTo(10, 15);
        path.lineTo(6, 18.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::crop:
        p.drawLine(QPointF(7, 3), QPointF(7, 17));
        p.drawLine(QPointF(7, 17), QPointF(21, 17));
        p.drawLine(QPointF(3, 7), QPointF(17, 7));
        p.drawLine(QPointF(17, 7), QPointF(17, 21));
        break;
    case Glyph::split:
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case Glyph::columns:
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        // The two lines cut the box into thirds: it runs from 4 to 20, so they stand near 4 + 16/3
        // = 9.3 and 4 + 32/3 = 14.7. The rows drawing does the same over a height of 14, from 5.
        p.drawLine(QPointF(9.3, 5), QPointF(9.3, 19));
        p.drawLine(QPointF(14.7, 5), QPointF(14.7, 19));
        break;
    case Glyph::rows:
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
        p.drawLine(QPointF(4, 9.7), QPointF(20, 9.7));
        p.drawLine(QPointF(4, 14.3), QPointF(20, 14.3));
        break;
    case Glyph::alignLeft:
        p.drawLine(QPointF(4, 3), QPointF(4, 21));
        bar(7, 6, 13, 4);
        bar(7, 14, 8, 4);
        break;
    case Glyph::alignHCenter:
        // Both bars are centred on the line at 12: 5 + 14/2 and 7.5 + 9/2. A changed width needs a
        // changed start.
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        bar(5, 6, 14, 4);
        bar(7.5, 14, 9, 4);
        break;
    case Glyph::alignRight:
        p.drawLine(QPointF(20, 3), QPointF(20, 21));
        bar(4, 6, 13, 4);
        bar(9, 14, 8, 4);
        break;
    case Glyph::alignTop:
        p.drawLine(QPointF(3, 4), QPointF(21, 4));
        bar(6, 7, 4, 13);
        bar(14, 7, 4, 8);
        break;
    case Glyph::alignVMiddle:
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        bar(6, 5, 4, 14);
        bar(14, 7.5, 4, 9);
        break;
    case Glyph::alignBottom:
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        bar(6, 4, 4, 13);
        bar(14, 9, 4, 8);
        break;
    case Glyph::distributeH:
        p.drawLine(QPointF(3, 4), QPointF(3, 20));
        p.drawLine(QPointF(21, 4), QPointF(21, 20));
        bar(9.5, 7, 5, 10);
        break;
    case Glyph::distributeV:
        p.drawLine(QPointF(4, 3), QPointF(20, 3));
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        bar(7, 9.5, 10, 5);
        break;
    case Glyph::redo: {
        QPainterPath path;
        path.moveTo(19, 10);
        path.lineTo(9, 10);
        path.cubicTo(3, 10, 3, 19, 9, 19);
        path.lineTo(13, 19);
        p.drawPath(path);
        p.drawLine(QPointF(19, 10), QPointF(15, 6));
        p.drawLine(QPointF(19, 10), QPointF(15, 14));
        break;
    }
    case Glyph::grid:
    case Glyph::gridOff:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawLine(QPointF(9.3, 4), QPointF(9.3, 20));
        p.drawLine(QPointF(14.7, 4), QPointF(14.7, 20));
        p.drawLine(QPointF(4, 9.3), QPointF(20, 9.3));
        p.drawLine(QPointF(4, 14.7), QPointF(20, 14.7));
        // The "off" drawing is the same grid with a diagonal stroke across it, so the two states
        // of the chip differ in shape as well as in text.
        if (glyph == Glyph::gridOff)
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
}

// Paints a glyph at whatever size is asked for. The colour is looked up in the current scheme at
// each paint and not stored, so an icon made under one theme paints in the colours of the next.
class GlyphEngine final : public PaintedIconEngine {
public:
    explicit GlyphEngine(Glyph glyph) : m_glyph(glyph) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &scheme = currentScheme();
        // Only the disabled mode has a colour of its own. The on/off state is ignored, so a
        // checked segment keeps the icon colour of an unchecked one.
        const QColor color = mode == QIcon::Disabled ? withAlphaFactor(scheme.onSurface, 0.38) : scheme.onSurfaceVariant;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The drawing stays square: the shorter side counts and the rest is split evenly. A 24 ×
        // 20 rectangle gives side 20 and a shift of 2 to the right. The pen scales along, so at 20
        // pixels its width of 1.8 becomes 1.5.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        painter->setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter, m_glyph);
        painter->restore();
    }
    // QIcon clones the engine when a shared icon has to detach; the glyph is all the state there
    // is to carry over.
    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }
    QString key() const override { return u"tovalia-rm-glyph"_s; }

private:
    Glyph m_glyph;
};

// The QIcon takes ownership of the engine.
QIcon glyphIcon(Glyph glyph) { return QIcon(new GlyphEngine(glyph)); }

// The first line of a tooltip names the control.
QString nameOf(const QString &tip) { return tip.section(u'\n', 0, 0); }

// Sets tooltip and accessible name from one text, since the icon-only buttons have no caption for
// a screen reader. Of "格線產生器…" and its second line, only the first becomes the name.
void setTip(QWidget *w, const QString &tip)
{
    w->setToolTip(plainToolTip(tip));
    w->setAccessibleName(nameOf(tip));
}

// A flat button showing only its icon.
QPushButton *plainTool(const QIcon &icon, const QString &tip)
{
    QPushButton *b = textButton(QString());
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kButtonWidth, kButtonHeight);
    setTip(b, tip);
    return b;
}

// A segment of the tool switch: checkable, outlined, filled while chosen.
QPushButton *segment(const QIcon &icon, const QString &tip)
{
    QPushButton *b = outlinedButton(QString());
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setCheckable(true);
    b->setFixedSize(kButtonWidth + 2, kButtonHeight);
    setTip(b, tip);
    return b;
}

// Has no parent yet; the row's layout gives it one when it is added.
QWidget *separator()
{
    auto *line = new RmDivider(Qt::Vertical);
    line->setFixedHeight(20);
    return line;
}

QString undoKeys() { return shortcutComboText(u"Z"_s); }
// With Mac key caps the combination is written out whole, Shift before Command; elsewhere
// `shortcutComboText` composes it.
QString redoKeys() { return usesMacKeyCaps() ? u"⇧⌘Z"_s : shortcutComboText(u"Shift+Z"_s); }

// A check entry of a menu that leaves the menu open when used.
QCheckBox *addCheckEntry(QMenu *menu, const QString &text)
{
    // The check box sits in a widget action and handles the click itself, so the menu sees no
    // chosen entry and stays open. Listen to the box's signals, not to the action's `triggered`.
    // The holder around it only supplies the margins.
    auto *holder = new QWidget(menu);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 4, 12, 4);
    auto *box = new QCheckBox(text, holder);
    box->setCursor(Qt::PointingHandCursor);
    row->addWidget(box);
    auto *action = new QWidgetAction(menu);
    // From here the action owns the holder, and with it the box.
    action->setDefaultWidget(holder);
    action->setText(text);
    menu->addAction(action);
    return box;
}

} // namespace

// ---- RmToolMenuButton

RmToolMenuButton::RmToolMenuButton(const QIcon &icon, QWidget *parent) : QPushButton(parent)
{
    setProperty(kButtonKindProperty, QByteArray("text"));
    setCursor(Qt::PointingHandCursor);
    // Keeps a dialog from making this its default button, which Enter in another field would
    // press.
    setAutoDefault(false);
    setIcon(icon);
    setIconSize(QSize(20, 20));
    // 34 + 12 = 46 pixels: a plain tool plus room for the drop-down mark.
    setFixedSize(kButtonWidth + kArrowWidth, kButtonHeight);
    m_menu = new QMenu(this);
    // The filter sees the menu's events before the menu does, so a press can be judged while the
    // menu is still open.
    m_menu->installEventFilter(this);
}

bool RmToolMenuButton::eventFilter(QObject *watched, QEvent *event)
{
    // A press outside the open menu closes it and then reaches what lies under it: when that is
    // this button, the press must not open the menu again.
    if (watched == m_menu && event->type() == QEvent::MouseButtonPress) {
        // An open popup receives presses outside itself too, in its own coordinates. The global
        // position lets the same point be tested against both the menu and this button.
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (!m_menu->rect().contains(m_menu->mapFromGlobal(global)) && rect().contains(mapFromGlobal(global))) {
            m_closedByPress = true;
            // Clears the mark once control is back in the event loop, in case the press never
            // arrives here. Otherwise the next real press would be swallowed. With `this` as
            // context the timer does nothing after the button is gone.
            QTimer::singleShot(0, this, [this] { m_closedByPress = false; });
        }
    }
    // The press is only noted, not consumed; the menu still has to see it to close.
    return QPushButton::eventFilter(watched, event);
}

bool RmToolMenuButton::isMenuOpen() const { return m_menu->isVisible(); }

// Shared by mouse and keyboard. Closing is tried before the enabled test, so a disabled button can
// still close its menu but not open it.
void RmToolMenuButton::toggleMenu()
{
    if (m_menu->isVisible()) {
        m_menu->hide();
        return;
    }
    if (!isEnabled())
        return;
    popupBelow(m_menu, this, QPoint(0, 4));
}

// A left press does not reach QPushButton, so the menu opens on the press and `clicked` is not
// emitted for it. Connect to the menu's actions instead.
void RmToolMenuButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    // The press that has just closed the menu ends here. Without this, pressing the button of an
    // open menu would close the menu and open it again at once.
    if (m_closedByPress) {
        m_closedByPress = false;
        return;
    }
    toggleMenu();
}

// The counterpart of the press: the base class never saw the left button go down, so it does not
// get the release either.
void RmToolMenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QPushButton::mouseReleaseEvent(event);
}

// Acts on the key press, where the base class would click on the release of Space. Keys not listed
// here, Tab among them, keep their usual meaning.
void RmToolMenuButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        toggleMenu();
        event->accept();
        return;
    default:
        QPushButton::keyPressEvent(event);
    }
}

void RmToolMenuButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    // The drop-down mark, right of the centred icon.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &s = currentScheme();
    const QColor color = isEnabled() ? s.onSurfaceVariant : withAlphaFactor(s.onSurface, 0.38);
    // At a width of 46 the centre is 46 − 6 − 3 = 37, so the mark spans 33.5 to 40.5. The centred
    // 20-pixel icon ends at 33, just left of it.
    const qreal cx = width() - kArrowWidth / 2.0 - 3;
    const qreal cy = height() / 2.0 + 1;
    QPainterPath arrow;
    arrow.moveTo(cx - 3.5, cy - 2);
    arrow.lineTo(cx + 3.5, cy - 2);
    arrow.lineTo(cx, cy + 2);
    arrow.closeSubpath();
    p.fillPath(arrow, color);
}

// ---- RichMenuAreaToolbar

RichMenuAreaToolbar::RichMenuAreaToolbar(RichMenuAreaToolbarInput input, QWidget *parent)
    : QWidget(parent), m_input(std::move(input))
{
    setObjectName(u"rmAreaToolbar"_s);
    // The width may give way to the page, the height may not; `fitHeight()` sets the height to
    // match the row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *outer = new QVBoxLayout(this);
    // The row scrolls inside the frame's border.
    outer->setContentsMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"rmToolbarScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The row fills a wider viewport but is not squeezed below its minimum, and that is what makes
    // it scroll in a narrow one.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the rounded surface painted by `paintEvent()` show through; a filled viewport would
    // cover it.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // Narrower than its tools, the row scrolls sideways with a fade and a chevron at the end that
    // has more, as the sub-navigation does; a scroll bar would take room from the buttons.
    m_hints = new ScrollEdgeHints(m_scroll, this,
                                  {[] { return currentTheme().scheme.surface; }, 0, kFrameRadius - kFrameWidth});

    m_bar = new QWidget;
    m_bar->setObjectName(u"rmToolbarRow"_s);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(2);

    // 1. The tool switch.
    m_select = segment(glyphIcon(Glyph::pointer), tr("選取與移動（V）\nShift 點選加選・空白處拖曳框選"));
    m_select->setObjectName(u"rmSelectMode"_s);
    m_draw = segment(glyphIcon(Glyph::crop), tr("繪製區域（R）\n在畫布上拖曳框出新區塊"));
    m_draw->setObjectName(u"rmDrawMode"_s);
    // The click has already flipped the button's own check mark. Choosing the segment that is
    // already chosen would leave it unchecked, so `sync()` sets both segments from `drawMode`
    // again, whether or not the callback changed anything.
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_input.onMode)
            m_input.onMode(false);
        sync();
    });
    connect(m_draw, &QPushButton::clicked, this, [this] {
        if (m_input.onMode)
            m_input.onMode(true);
        sync();
    });
    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    modes->addWidget(m_select);
    modes->addWidget(m_draw);
    row->addLayout(modes);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);

    // 3–7. Adding, the grid, splitting, duplicating, deleting.
    m_add = plainTool(lineIcon(Icon::addBox), tr("新增區塊"));
    m_add->setObjectName(u"rmAddArea"_s);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_input.onAdd)
            m_input.onAdd();
    });
    m_grid = plainTool(lineIcon(Icon::gridView), tr("格線產生器…\n一次產生 列 × 欄 的區塊"));
    m_grid->setObjectName(u"rmGrid"_s);
    connect(m_grid, &QPushButton::clicked, this, [this] {
        if (m_input.onGrid)
            m_input.onGrid();
    });
    m_split = new RmToolMenuButton(glyphIcon(Glyph::split));
    m_split->setObjectName(u"rmSplit"_s);
    setTip(m_split, tr("分割選取的區塊"));
    // Ten entries: 2 to 6 parts side by side, a separator, then 2 to 6 parts one above the other.
    // Count and direction are captured by value, because the loop variables are gone when an entry
    // is chosen.
    for (const bool sideBySide : {true, false}) {
        if (!sideBySide)
            m_split->toolMenu()->addSeparator();
        for (int n = 2; n <= 6; ++n) {
            const QString text = sideBySide ? tr("左右分割成 %1 等分").arg(n) : tr("上下分割成 %1 等分").arg(n);
            QAction *a = m_split->toolMenu()->addAction(glyphIcon(sideBySide ? Glyph::columns : Glyph::rows), text);
            connect(a, &QAction::triggered, this, [this, n, sideBySide] {
                if (m_input.onSplit)
                    m_input.onSplit(n, sideBySide);
            });
        }
    }
    m_duplicate = plainTool(lineIcon(Icon::copy), tr("複製區域（%1）").arg(shortcutComboText(u"D"_s)));
    m_duplicate->setObjectName(u"rmDuplicate"_s);
    connect(m_duplicate, &QPushButton::clicked, this, [this] {
        if (m_input.onDuplicate)
            m_input.onDuplicate();
    });
    m_delete = plainTool(lineIcon(Icon::trash), tr("刪除（Delete）"));
    m_delete->setObjectName(u"rmDelete"_s);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_input.onDelete)
            m_input.onDelete();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{m_add, m_grid, m_split, m_duplicate, m_delete})
        row->addWidget(w);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);

    // 9–10. Aligning and distributing.
    m_align = new RmToolMenuButton(glyphIcon(Glyph::alignLeft));
    m_align->setObjectName(u"rmAlign"_s);
    setTip(m_align, tr("對齊"));
    const std::pair<RmAlign, Glyph> aligns[] = {
        {RmAlign::Left, Glyph::alignLeft}, {RmAlign::HCenter, Glyph::alignHCenter},
        {RmAlign::Right, Glyph::alignRight}, {RmAlign::Top, Glyph::alignTop},
        {RmAlign::VMiddle, Glyph::alignVMiddle}, {RmAlign::Bottom, Glyph::alignBottom},
    };
    const QStringList alignTexts = {tr("靠左對齊"), tr("水平置中"), tr("靠右對齊"),
                                    tr("靠上對齊"), tr("垂直置中"), tr("靠下對齊")};
    // Kinds, glyphs and texts are paired by position: index 1 is `HCenter` with "水平置中". A new
    // alignment needs an entry in both lists at the same place and a higher bound here.
    for (int i = 0; i < 6; ++i) {
        const RmAlign kind = aligns[i].first;
        QAction *a = m_align->toolMenu()->addAction(glyphIcon(aligns[i].second), alignTexts.at(i));
        connect(a, &QAction::triggered, this, [this, kind] {
            if (m_input.onAlign)
                m_input.onAlign(kind);
        });
    }
    m_align->toolMenu()->addSeparator();
    m_toCanvas = addCheckEntry(m_align->toolMenu(), tr("以畫布為基準"));
    m_toFirst = addCheckEntry(m_align->toolMenu(), tr("以第一個選取的區塊為基準"));
    // `clicked` comes from the user alone, so the `setChecked()` calls in `sync()` do not run the
    // callback again. The `sync()` afterwards makes the two boxes behave like radio buttons:
    // clicking the checked one leaves it checked.
    connect(m_toCanvas, &QCheckBox::clicked, this, [this] {
        if (m_input.onAlignReference)
            m_input.onAlignReference(true);
        sync();
    });
    connect(m_toFirst, &QCheckBox::clicked, this, [this] {
        if (m_input.onAlignReference)
            m_input.onAlignReference(false);
        sync();
    });
    m_distribute = new RmToolMenuButton(glyphIcon(Glyph::distributeH));
    m_distribute->setObjectName(u"rmDistribute"_s);
    setTip(m_distribute, tr("平均分配（至少選 3 個）"));
    for (const bool horizontal : {true, false}) {
        QAction *a = m_distribute->toolMenu()->addAction(glyphIcon(horizontal ? Glyph::distributeH : Glyph::distributeV),
                                                         horizontal ? tr("水平平均分配") : tr("垂直平均分配"));
        connect(a, &QAction::triggered, this, [this, horizontal] {
            if (m_input.onDistribute)
                m_input.onDistribute(horizontal);
        });
    }
    row->addWidget(m_align);
    row->addWidget(m_distribute);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);

    // 12–13. Undo and redo.
    m_undo = plainTool(lineIcon(Icon::undo), QString());
    m_undo->setObjectName(u"rmUndo"_s);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (m_input.onUndo)
            m_input.onUndo();
    });
    m_redo = plainTool(glyphIcon(Glyph::redo), QString());
    m_redo->setObjectName(u"rmRedo"_s);
    connect(m_redo, &QPushButton::clicked, this, [this] {
        if (m_input.onRedo)
            m_input.onRedo();
    });
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    row->addSpacing(4);
    row->addWidget(separator());
    row->addSpacing(4);

    // 15. The snapping chip.
    m_snap = outlinedButton(QString());
    m_snap->setObjectName(u"rmSnap"_s);
    m_snap->setCheckable(true);
    m_snap->setIconSize(QSize(18, 18));
    m_snap->setFixedHeight(kButtonHeight);
    connect(m_snap, &QPushButton::clicked, this, [this] {
        // Asks for the opposite of the input's value, not for the button's check mark, which the
        // click has already flipped.
        if (m_input.onSnap)
            m_input.onSnap(!m_input.snap);
        sync();
    });
    row->addWidget(m_snap);

    // The scroll area becomes the owner of the row, which was created without a parent.
    m_scroll->setWidget(m_bar);
    // Must follow `setWidget()`, which turns the background filling of its widget on.
    m_bar->setAutoFillBackground(false);
    // Comes last because `sync()` uses the controls without null checks.
    sync();
}

// Replaces the input as a whole, callbacks included: one that is left out is gone, not kept from
// before. The widgets stay, so the scroll position and an open menu survive a refresh.
void RichMenuAreaToolbar::setInput(RichMenuAreaToolbarInput input)
{
    m_input = std::move(input);
    sync();
}

void RichMenuAreaToolbar::sync()
{
    const RichMenuAreaToolbarInput &in = m_input;
    // "At least" also covers a page that already holds more areas than allowed.
    const bool atLimit = in.areaCount >= kRichMenuMaxAreas;
    const bool hasSelection = in.selectedCount >= 1;
    // A single area has no other one to align to, so below two selected areas the canvas is the
    // reference whatever the input says. With `alignToCanvas` false, one selected area checks the
    // canvas box and disables the other; two check "first".
    const bool toCanvas = in.alignToCanvas || in.selectedCount < 2;

    m_select->setChecked(!in.drawMode);
    m_draw->setChecked(in.drawMode);
    m_add->setEnabled(!atLimit && in.onAdd);
    // At the limit the tooltip gives the reason for the disabled button instead of its name.
    setTip(m_add, atLimit ? tr("最多 %1 個區塊").arg(kRichMenuMaxAreas) : tr("新增區塊"));
    m_grid->setEnabled(static_cast<bool>(in.onGrid));
    // Splitting asks only for a selection here; duplicating also stops at the area limit.
    m_split->setEnabled(hasSelection);
    m_duplicate->setEnabled(hasSelection && !atLimit);
    m_delete->setEnabled(hasSelection);
    m_align->setEnabled(hasSelection);
    m_distribute->setEnabled(in.selectedCount >= 3);
    // An open menu does not close when its button is disabled, and its entries could still be
    // chosen for a selection that is gone.
    for (RmToolMenuButton *b : {m_split, m_align, m_distribute}) {
        if (!b->isEnabled() && b->isMenuOpen())
            b->toolMenu()->hide();
    }
    m_toCanvas->setChecked(toCanvas);
    m_toFirst->setChecked(!toCanvas);
    m_toFirst->setEnabled(in.selectedCount >= 2);

    // The presence of the callback is the whole rule: without one there is no step to take.
    m_undo->setEnabled(static_cast<bool>(in.onUndo));
    // Label and keys go in with a single `arg()` call, so a label that itself contains "%2" is
    // left as it is.
    setTip(m_undo, in.onUndo ? tr("復原「%1」（%2）").arg(in.undoLabel.value_or(QString()), undoKeys())
                             : tr("復原（%1）").arg(undoKeys()));
    m_redo->setEnabled(static_cast<bool>(in.onRedo));
    setTip(m_redo, in.onRedo ? tr("重做「%1」（%2）").arg(in.redoLabel.value_or(QString()), redoKeys())
                             : tr("重做（%1）").arg(redoKeys()));

    m_snap->setChecked(in.snap);
    m_snap->setText(in.snap ? tr("吸附 10px") : tr("吸附關"));
    m_snap->setIcon(glyphIcon(in.snap ? Glyph::grid : Glyph::gridOff));
    // Set without `setTip()`, because this chip shows a text, and that text and not the tooltip's
    // first line is its accessible name.
    m_snap->setToolTip(plainToolTip(in.snap ? tr("吸附已開啟：對齊 10px 格線、畫布中線與其他區塊的邊")
                                            : tr("吸附已關閉：以 1px 自由移動")));
    m_snap->setAccessibleName(m_snap->text());
    // The chip's text may have changed the width of the row, so the parent layout has to ask for
    // the size hint again.
    updateGeometry();
    fitHeight();
}

// The width at which nothing needs to scroll: the row plus the border on both sides.
QSize RichMenuAreaToolbar::sizeHint() const
{
    return QSize(m_bar->sizeHint().width() + 2 * kFrameWidth, wantedHeight());
}

// The small width lets a parent layout narrow the toolbar until it scrolls; the height is the full
// one, as nothing scrolls vertically.
QSize RichMenuAreaToolbar::minimumSizeHint() const { return QSize(120, wantedHeight()); }

// With buttons of 32 and row margins of 5 above and below, this is 42 + 2 = 44.
int RichMenuAreaToolbar::wantedHeight() const { return m_bar->sizeHint().height() + 2 * kFrameWidth; }

// Runs at every `sync()`, so it touches the geometry only on a difference. The minimum is tested
// as well, because a height that happens to match does not show that it was fixed.
void RichMenuAreaToolbar::fitHeight()
{
    const int h = wantedHeight();
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
}

void RichMenuAreaToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    QPainterPath path;
    // Half a pixel inwards, the one-pixel pen covers whole pixels and stays inside the widget
    // instead of being cut at its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius, kFrameRadius);
    p.fillPath(path, theme.scheme.surface);
    p.setPen(QPen(theme.tokens.border, 1));
    p.drawPath(path);
}

} // namespace tovalia

#include "moc_richmenu_area_toolbar.cpp"
