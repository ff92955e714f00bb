/*
 * Shows the model's matching items in a frameless modal dialog that covers the parent window, and
 * runs the one chosen. The dialog paints a snapshot of the window, a scrim and the panel's
 * background itself; the search field, the rows and the footer lie on top as child widgets. Typing
 * goes to the model and then through refresh(), which brings the list, the empty state and the
 * panel's size back in line with it. Keys and the pointer change the model's selection, and
 * running an item closes the dialog before the action is called. Closing goes through done(),
 * which plays the fade backwards before the dialog really ends.
 */
#include "widgets/shell/command_palette.h"

#include "core/ui_text.h"
#include "theme/fixed_colors.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/kbd_hint.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovalia {

namespace {

constexpr UiText paletteText{"CommandPalette"};

// Row height and inset come from the model, so painting and hit-testing here use the same measures
// as its revealOffset() caller relies on for scrolling.
constexpr int kRow = CommandPaletteModel::kRowHeight;
constexpr int kInset = CommandPaletteModel::kInset;
// These heights fix the child widgets, feed the total in placePanel() and position the rules in
// paintEvent(), so the three places must keep using the same constants.
constexpr int kSearchRowHeight = 60;
constexpr int kFooterHeight = 44;
constexpr int kEmptyHeight = 150;

// The click-away area around the panel.
class PaletteBarrier : public QWidget {
public:
    explicit PaletteBarrier(QWidget *parent) : QWidget(parent)
    {
        setKitAccessible(this, QAccessible::Button, CommandPalette::tr("關閉"));
    }
    // Set by the palette's constructor to reject(); while it is empty a click does nothing.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }
    // Accepted so that the press is not passed on to the dialog underneath.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// A hint of the footer: key caps and a caption.
QWidget *footerHint(const QStringList &keys, const QString &caption, QWidget *parent)
{
    // The box belongs to `parent`, and the caps and caption to the box, so callers only place the
    // result in a layout.
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KbdHint(keys, false, box), 0, Qt::AlignVCenter);
    auto *text = new KitText(caption, textStyle(TextRole::bodySmall), box);
    text->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    text->setMaxLines(1);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

// The result rows, painted; the pointer over a row selects it and a click runs it.
class PaletteResults : public QWidget {
public:
    explicit PaletteResults(CommandPalette *palette, QWidget *parent) : QWidget(parent), m_palette(palette)
    {
        // Without tracking, move events arrive only while a button is held, and hovering would not
        // select a row.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The full height of the list, not the visible part: three rows give 2 * kInset + 3 * kRow. It
    // is zero for an empty list, where the empty state takes the room instead.
    int contentHeight() const
    {
        const int n = int(m_palette->model().items().size());
        return n == 0 ? 0 : 2 * kInset + n * kRow;
    }
    QSize sizeHint() const override { return {400, contentHeight()}; }

    // Returns the row under `pos`, or -1 in the insets and below the last row. The check on the
    // top inset must come before the division: integer division rounds towards zero, so a point
    // one pixel above the first row would otherwise count as row 0.
    int indexAt(const QPoint &pos) const
    {
        const int n = int(m_palette->model().items().size());
        if (pos.y() < kInset || pos.x() < kInset || pos.x() > width() - kInset)
            return -1;
        const int i = (pos.y() - kInset) / kRow;
        return i < n ? i : -1;
    }

protected:
    // A move over an inset or the row already selected changes nothing, so the selection stays
    // when the pointer leaves the rows. It does not call reveal(), so hovering never scrolls the
    // list under the pointer.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int i = indexAt(event->position().toPoint());
        if (i >= 0 && i != m_palette->model().selected()) {
            m_palette->model().select(i);
            update();
        }
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int i = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && i >= 0)
            m_palette->runAt(i);
    }
    void paintEvent(QPaintEvent *event) override;

private:
    CommandPalette *m_palette;
};

void PaletteResults::paintEvent(QPaintEvent *event)
{
    const AppTheme &theme = currentTheme();
    const AppTokens &tokens = theme.tokens;
    const ColorScheme &scheme = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<PaletteItem> &items = m_palette->model().items();
    const int selected = m_palette->model().selected();
    const QFont titleFont = appFont(textStyle(TextRole::bodyMedium).withWeight(600));
    const QFont subFont = appFont(TextRole::bodySmall);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const QFont badgeFont = appFont(TextStyle{12, 700, 0, 1.0});
    for (int i = 0; i < items.size(); ++i) {
        const QRectF row(kInset, kInset + i * kRow, width() - 2 * kInset, kRow);
        // Rows outside the area to repaint are skipped, which keeps scrolling and selection
        // changes cheap in a long list.
        if (!row.toRect().intersects(event->rect()))
            continue;
        const PaletteItem &item = items[i];
        if (i == selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.selectedFill);
            p.drawRoundedRect(row, 10, 10);
        }
        qreal x = row.left() + 10;
        const QRectF chip(x, row.center().y() - 17, 34, 34);
        // An item with an entryId gets its group's colours and must also have a navIcon, which is
        // dereferenced here. Other items use their own icon on a neutral chip.
        if (item.entryId) {
            const GroupTint tint = tokens.groupColor(*item.entryId);
            p.setPen(Qt::NoPen);
            p.setBrush(tint.tint);
            p.drawRoundedRect(chip, 0.3 * 34, 0.3 * 34);
            // 0.54 * 34 is 18.36, about the size of the 18-pixel icon on the neutral chip.
            const qreal s = 0.54 * 34;
            navIcon(*item.navIcon, tint.solid).paint(&p, QRectF(chip.center().x() - s / 2, chip.center().y() - s / 2, s, s).toRect());
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.subtleFill);
            p.drawRoundedRect(chip, 10, 10);
            const QRectF ic(chip.center().x() - 9, chip.center().y() - 9, 18, 18);
            QPixmap pm = item.icon.pixmap(ic.size().toSize() * devicePixelRatioF());
            QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                // SourceIn keeps the icon's alpha and replaces its colour, so an icon of any
                // colour comes out in the theme's tone. The inner scope ends this painter before
                // the image is changed again and drawn.
                QPainter tint(&img);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(img.rect(), scheme.onSurfaceVariant);
            }
            img.setDevicePixelRatio(devicePixelRatioF());
            p.drawImage(ic.topLeft(), img);
        }
        x = chip.right() + 12;

        // From the right: the return-key slot, the shortcut cap, the badge.
        qreal right = row.right() - 8;
        // The slot is reserved on every row, though only the selected one draws the return key in
        // it. Otherwise the cap, the badge and the elided text would shift as the selection moves.
        const QRectF slot(right - 26, row.top(), 26, row.height());
        if (i == selected)
            lineIcon(Icon::keyboardReturn, scheme.primary).paint(&p, QRectF(slot.center().x() - 9, slot.center().y() - 9, 18, 18).toRect());
        right = slot.left() - 6;
        // `right` is the edge still free for content. Each part that is present moves it left by
        // its own width and a gap of 8; an absent part takes no room.
        if (item.shortcutLabel) {
            const qreal w = keyCapWidth(*item.shortcutLabel);
            paintKeyCap(p, QRectF(right - w, row.center().y() - 10, w, 20), *item.shortcutLabel, false);
            right -= w + 8;
        }
        if (item.badge > 0) {
            const QString label = countBadgeText(item.badge);
            // A label 7 wide needs 19 and is raised to 20, which with the height of 20 and radius
            // of 10 makes a circle; one 15.2 wide needs 27.2 and is rounded up to 28.
            const qreal w = std::max<qreal>(20, std::ceil(QFontMetricsF(badgeFont).horizontalAdvance(label) + 12));
            const QRectF pill(right - w, row.center().y() - 10, w, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.badge);
            p.drawRoundedRect(pill, 10, 10);
            p.setPen(Qt::white);
            p.setFont(badgeFont);
            p.drawText(pill, Qt::AlignCenter, label);
            right -= w + 8;
        }
        // The text gets what is left between the chip and the parts on the right, and is elided to
        // fit. The limit of zero keeps a very narrow row from producing a negative width.
        const qreal w = std::max<qreal>(0, right - x);
        const qreal total = tm.height() + 2 + sm.height();
        const qreal top = row.center().y() - total / 2;
        p.setFont(titleFont);
        p.setPen(scheme.onSurface);
        p.drawText(QRectF(x, top, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(item.title, Qt::ElideRight, w));
        p.setFont(subFont);
        p.setPen(tokens.textFaint);
        p.drawText(QRectF(x, top + tm.height() + 2, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(item.subtitle, Qt::ElideRight, w));
    }
}

// The panel is a child of the dialog created after the barrier, so it stacks above it. `parent`
// may be null: the dialog then has no window to follow and followWindow() gives it a fixed size.
CommandPalette::CommandPalette(CommandPaletteModel model, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_model(std::move(model)),
      m_backdrop(this), m_window(parent ? parent->window() : nullptr), m_barrier(new PaletteBarrier(this)), m_panel(new QWidget(this)),
      m_search(new QLineEdit(m_panel)), m_scroll(new QScrollArea(m_panel)), m_results(nullptr),
      m_empty(new QWidget(m_panel)), m_emptyText(nullptr), m_footer(new QWidget(m_panel)),
      m_fade(new QVariantAnimation(this))
{
    // The palette deletes itself once closed, so holders of a pointer to it must not use it after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // reject() ends in done(), so a click outside the panel closes with the same fade as Escape.
    static_cast<PaletteBarrier *>(m_barrier)->onClick = [this] { reject(); };

    m_panel->setAttribute(Qt::WA_NoSystemBackground);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The search row.
    auto *searchRow = new QWidget(m_panel);
    searchRow->setFixedHeight(kSearchRowHeight);
    auto *sr = new QHBoxLayout(searchRow);
    sr->setContentsMargins(18, 0, 14, 0);
    sr->setSpacing(10);
    sr->addWidget(new KitIconView(lineIcon(Icon::search), 20, [] { return currentScheme().primary; }, searchRow));
    m_search->setFrame(false);
    m_search->setFont(appFont(TextRole::titleMedium));
    m_search->setPlaceholderText(tr("搜尋頁面或動作，例如「營業時間」「知識庫」"));
    m_search->setAccessibleName(tr("搜尋頁面或動作"));
    m_search->setStyleSheet(QString()); // the global style draws it; no frame
    // The filter lets the arrow keys move the selection while the focus stays in the field.
    m_search->installEventFilter(this);
    sr->addWidget(m_search, 1);
    sr->addWidget(new KbdHint({QStringLiteral("esc")}, false, searchRow));
    column->addWidget(searchRow);

    // Reserves the one pixel that placePanel() adds to the height and where paintEvent() draws the
    // upper rule.
    auto *rule1 = new QWidget(m_panel);
    rule1->setFixedHeight(1);
    rule1->setObjectName(QStringLiteral("paletteRule"));
    column->addWidget(rule1);

    // Must exist before the refresh() at the end of the constructor, which sizes it. The scroll
    // area takes ownership in setWidget().
    m_results = new PaletteResults(this, m_scroll);
    m_scroll->setWidget(m_results);
    // The panel paints the popover behind the rows; the scroll area would fill them with the window colour.
    m_results->setAutoFillBackground(false);
    // The rows take the viewport's width, while the fixed height set in refresh() gives the scroll
    // bar its range.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->setSpacing(10);
    auto *emptyIcon = new KitIconView(lineIcon(Icon::searchOff), 36, [] { return currentTokens().textFaint; }, m_empty);
    empty->addStretch(1);
    empty->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = new KitText(QString(), textStyle(TextRole::bodyMedium), m_empty);
    m_emptyText->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    m_emptyText->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_empty->setFixedHeight(kEmptyHeight);
    column->addWidget(m_empty);

    m_footer->setFixedHeight(kFooterHeight);
    auto *fr = new QHBoxLayout(m_footer);
    fr->setContentsMargins(16, 1, 16, 0);
    fr->setSpacing(16);
    fr->addWidget(footerHint({QStringLiteral("↑"), QStringLiteral("↓")}, tr("選擇"), m_footer));
    fr->addWidget(footerHint({QStringLiteral("Enter")}, tr("前往"), m_footer));
    fr->addStretch(1);
    fr->addWidget(footerHint({shortcutModifierKey(), QStringLiteral("1–9")}, tr("直接切換群組"), m_footer));
    column->addWidget(m_footer);

    // The model is filtered first, then the list is resized to the new result, and only then does
    // the view return to the top.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setQuery(text);
        refresh();
        m_scroll->verticalScrollBar()->setValue(0);
    });
    connect(m_search, &QLineEdit::returnPressed, this, &CommandPalette::runSelected);

    m_fade->setDuration(kAnimationMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // One value from 0 to 1 drives both opacity and scale: at 0 the panel has kClosedScale, at 1
    // its full size, and at 0.5 it is halfway between the two.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal shown = v.toReal();
        setWindowOpacity(shown);
        m_scale = kClosedScale + (1.0 - kClosedScale) * shown;
        placePanel();
    });
    // This fires after the opening fade too, so m_closing tells the two apart. The base class is
    // called directly because the override returns at once while m_closing is set.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            QDialog::done(result());
    });

    // Reports the window's moves and resizes to eventFilter(), so the palette keeps covering it.
    if (m_window)
        m_window->installEventFilter(this);
    // The geometry comes first, since refresh() places the panel within the dialog's current size.
    followWindow();
    refresh();
}

bool CommandPalette::showsNoResults() const { return m_model.items().isEmpty(); }

QString CommandPalette::noResultsText() const { return m_model.noResultsText(); }

// The panel takes the smallest of its limit, the room inside the edges and, for the height, its
// content. Limits of zero keep a window smaller than the edges from giving negative sizes. When
// the height is cut, the list scrolls.
QRect CommandPalette::panelRect(const QSize &size, int contentHeight)
{
    const QRect avail = QRect(QPoint(0, 0), size).adjusted(kEdge, kEdge, -kEdge, -kEdge);
    const int w = std::max(0, std::min(kMaxWidth, avail.width()));
    const int h = std::max(0, std::min({kMaxHeight, avail.height(), contentHeight}));
    const int x = avail.x() + (avail.width() - w) / 2;
    // Vertical alignment −0.5: a quarter of the free height above, three quarters below.
    const int y = avail.y() + (avail.height() - h) / 4;
    return {x, y, w, h};
}

// Must follow every change to the model's items. Exactly one of the list and the empty state is
// left visible, and the panel is placed last because its height depends on the new list.
void CommandPalette::refresh()
{
    const bool none = m_model.items().isEmpty();
    m_scroll->setVisible(!none);
    m_empty->setVisible(none);
    m_emptyText->setText(none ? m_model.noResultsText() : QString());
    m_results->updateGeometry();
    m_results->setFixedHeight(m_results->contentHeight());
    m_results->update();
    placePanel();
}

// Sizes the panel from the model rather than from the layout. Without results the content is 60 +
// 1 + 150 + 44 = 255 high. It runs on each step of the fade as well, so it must stay cheap.
void CommandPalette::placePanel()
{
    const int listHeight = m_model.items().isEmpty() ? kEmptyHeight : m_results->contentHeight();
    const int content = kSearchRowHeight + 1 + listHeight + kFooterHeight;
    QRect r = panelRect(size(), content);
    if (m_scale < 1.0) {
        // Opening and closing scale the panel about its centre.
        const QSizeF scaled = QSizeF(r.size()) * m_scale;
        const QPointF centre = QRectF(r).center();
        r = QRectF(centre - QPointF(scaled.width() / 2, scaled.height() / 2), scaled).toRect();
    }
    m_panel->setGeometry(r);
    m_barrier->setGeometry(rect());
    // Keeps the click-away area beneath the panel, which would otherwise lose its clicks to it.
    m_barrier->lower();
    // The panel's background and shadow are painted by the dialog, so moving the child alone would
    // leave them behind.
    update();
}

// The dialog is a window of its own, so its place is given in global coordinates. A plain move
// keeps the snapshot; a new one is taken only when its size no longer matches the window's.
void CommandPalette::followWindow()
{
    if (m_window) {
        setGeometry(QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size()));
        // The window laid out anew at its new size.
        if (isVisible() && !m_backdrop.isSeeThrough() && m_backdrop.snapshotSize() != m_window->size()) {
            m_backdrop.capture(m_window);
            update();
        }
    } else {
        resize(800, 600);
    }
}

// Unlike hovering, the keys can select a row outside the viewport, so the list is scrolled to it.
void CommandPalette::moveSelection(int step)
{
    m_model.move(step);
    m_results->update();
    reveal();
}

void CommandPalette::reveal()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int offset = CommandPaletteModel::revealOffset(m_model.selected(), bar->value(), m_scroll->viewport()->height());
    bar->setValue(offset);
}

// Ignores an index out of range and anything after closing has begun. The latter matters for
// Return: QLineEdit emits returnPressed and then lets the key travel on to keyPressEvent(), so one
// press can ask for a run twice.
void CommandPalette::runAt(int index)
{
    if (index < 0 || index >= m_model.items().size() || m_closing)
        return;
    // Copied out so that the call does not depend on the palette, which is on its way to deletion.
    // accept() only starts the fade of a visible palette, so the action runs while it is still
    // fading, after closed() was emitted.
    const std::function<void()> run = m_model.items()[index].run;
    accept();
    if (run)
        run();
}

void CommandPalette::runSelected()
{
    if (m_model.items().isEmpty())
        return;
    runAt(m_model.selected());
}

// accept(), reject() and Escape all arrive here. The first call decides the result and emits
// closed(); later calls are ignored. The dialog itself ends only when the fade has finished, which
// is why the result is stored now for the finished handler.
void CommandPalette::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    setResult(result);
    // During the fade the widgets are still on screen, but clicks must no longer select or run
    // anything.
    m_barrier->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    Q_EMIT closed();
    // With nothing on screen to fade, the dialog ends at once.
    if (!isVisible()) {
        QDialog::done(result);
        return;
    }
    m_fade->stop();
    // Starts from the present opacity, so closing halfway through the opening, say at 0.4, fades
    // from 0.4 without a jump to full.
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        followWindow();
        // Returning false lets the window handle its own resize or move as usual.
        return false;
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down) {
            moveSelection(1);
            // The key is consumed, so neither the field nor keyPressEvent() handles it a second
            // time.
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            moveSelection(-1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Serves keys that the focused child did not take. Other keys go to QDialog, whose Escape handling
// closes the palette.
void CommandPalette::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        moveSelection(1);
        return;
    case Qt::Key_Up:
        moveSelection(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        runSelected();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Painted from back to front: snapshot, scrim, shadow, panel, rules. The child widgets draw over
// this afterwards, so those in the panel leave their backgrounds unfilled.
void CommandPalette::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    m_backdrop.paint(p);
    p.setRenderHint(QPainter::Antialiasing);
    QColor scrim = QColor::fromRgba(fixed::kScrimInk);
    // 0.42 * 255 is 107.1, so the alpha is 107.
    scrim.setAlpha(qRound(0.42 * 255));
    p.fillRect(rect(), scrim);
    const QRectF panel = m_panel->geometry();
    const qreal radius = 20;
    paintBoxShadows(p, panel, radius, theme.tokens.shadowLg());
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.tokens.popover);
    // Insetting by half a pixel centres the one-pixel border on whole pixels, inside the panel's
    // edge.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The rules under the search row and above the footer.
    p.setPen(Qt::NoPen);
    p.setBrush(theme.tokens.border);
    // Starting one pixel in and ending one pixel short keeps the rules from overlapping the side
    // borders.
    p.drawRect(QRectF(panel.left() + 1, panel.top() + kSearchRowHeight, panel.width() - 2, 1));
    p.drawRect(QRectF(panel.left() + 1, panel.bottom() - kFooterHeight + 1, panel.width() - 2, 1));
}

void CommandPalette::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePanel();
}

void CommandPalette::showEvent(QShowEvent *event)
{
    m_backdrop.capture(m_window);
    QDialog::showEvent(event);
    m_search->setFocus(Qt::PopupFocusReason);
    // Once closing has begun, a new show must not replace the fade-out with a fade-in.
    if (!m_closing) {
        m_fade->stop();
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start();
    }
}

// open() returns at once, so the caller gets a palette still in use. It deletes itself on closing;
// the pointer does not pass ownership.
CommandPalette *showCommandPalette(QWidget *context, const QList<PaletteAction> &actions, const BadgeMap &badges,
                                   const NavView &view, std::function<void(const QString &)> go)
{
    auto *palette = new CommandPalette(CommandPaletteModel(view, std::move(go), actions, badges), context);
    palette->open();
    return palette;
}

// Builds three fixed entries, then up to two that depend on the state. With adding available and
// one workspace the list has four entries; with adding unavailable and two workspaces it also has
// four, ending in the switch. A single shop gets no switch entry, as there is nothing to switch
// to.
QList<PaletteAction> shellPaletteActions(const ShellPaletteCallbacks &cb, AddOaState addState, int workspaceCount)
{
    QList<PaletteAction> list;
    list.append({paletteText("重新整理"), lineIcon(Icon::refresh), cb.reload, {QStringLiteral("refresh"), paletteText("更新資料")}});
    list.append({paletteText("檢查帳號與新版本"), lineIcon(Icon::systemUpdate), cb.recheck,
                 {paletteText("版本"), QStringLiteral("update")}});
    list.append({paletteText("登出"), lineIcon(Icon::logout), cb.logout, {QStringLiteral("logout"), paletteText("切換帳號")}});
    if (addState == AddOaState::Available)
        list.append({paletteText("新增 LINE 官方帳號"), lineIcon(Icon::addBusiness), cb.addAccount,
                     {paletteText("官方帳號"), paletteText("分店"), QStringLiteral("workspace"), paletteText("新增")}});
    if (workspaceCount >= 2)
        list.append({paletteText("切換店家"), lineIcon(Icon::swap), cb.switchShop,
                     {paletteText("店家"), QStringLiteral("workspace"), paletteText("切換")}});
    return list;
}

} // namespace tovalia

#include "moc_command_palette.cpp"
