/*
 * Provides the common frame of the booking settings pages: header, cards, scrolling column,
 * unsaved-changes bar, loading and error stack, and save shortcut. The host reports its dirty and
 * saving flags through BookingSettingsScroll::setUnsavedState, which shows or hides the bar and
 * hands the flags to it. The bar then slides and fades, and calls back through the handlers set on
 * it. addUnsavedBar has to come before setUnsavedState, which works on the bar it made.
 */
#include "widgets/booking/booking_settings_frame.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/common/icons.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_online_switch.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/kbd_hint.h"
#include "widgets/common/toast_host.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The bar's room around its panel: the sides, the top (room for the shadow) and the bottom.
constexpr int kSide = 16;
constexpr int kTop = 8;
constexpr int kBottom = 16;
constexpr int kRadius = 14;
constexpr int kPanelHeight = 52;

QFont barFont(int weight = 500) { return appFont(textStyle(TextRole::labelLarge).withWeight(weight)); }

// "還原" on the bar: the bar's foreground at 85 %.
class BarTextButton final : public QPushButton {
public:
    BarTextButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setFont(barFont());
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }
    // Leaves 12 px on either side of the text. paintEvent draws the text itself, so the style's
    // own button padding plays no part.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 24, 36}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (underMouse() || hasFocus())) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.onInverseSurface, 0.10));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        p.setFont(font());
        p.setPen(withAlpha(s.onInverseSurface, isEnabled() ? 0.85 : 0.38));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The save button: the inverse primary colour, its label or, while saving, a turning ring.
class BarSaveButton final : public QPushButton {
public:
    explicit BarSaveButton(QWidget *parent) : QPushButton(parent)
    {
        setFont(barFont(600));
        setCursor(Qt::PointingHandCursor);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(900);
        // The loop has no end of its own, so setBusy(false) has to stop it; otherwise it would go
        // on asking for repaints.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_angle = v.toReal();
            update();
        });
    }
    void setBusy(bool busy)
    {
        m_busy = busy;
        // syncButtons may call this again while a save runs. start() does nothing on a running
        // animation, so the ring does not jump back to its first angle.
        if (busy)
            m_turn->start();
        else
            m_turn->stop();
        updateGeometry();
        update();
    }
    bool busy() const { return m_busy; }
    QSize sizeHint() const override
    {
        // Measured from the label even while the ring is shown, so the button keeps its width when
        // a save begins and ends.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 28, 36};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The bar disables this button during a save, yet it is then painted at full strength. The
        // faded look is for a button that is disabled with no save running.
        const qreal alpha = isEnabled() || m_busy ? 1.0 : 0.45;
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaFactor(s.inversePrimary, alpha));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        const QColor ink = withAlphaFactor(s.inverseSurface, alpha);
        if (m_busy) {
            const QRectF ring(QPointF(width() / 2.0 - 8, height() / 2.0 - 8), QSizeF(16, 16));
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign
            // makes the ring turn clockwise: at 90 degrees the arc starts at -1440 and spans 4320,
            // three quarters of a circle. The rectangle is drawn in by 1 px so that the 2 px pen
            // stays inside the 16 px square.
            p.drawArc(ring.adjusted(1, 1, -1, -1), int(-m_angle * 16), 270 * 16);
            return;
        }
        p.setFont(font());
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QVariantAnimation *m_turn = nullptr;
    qreal m_angle = 0;
    bool m_busy = false;
};

} // namespace

// ---- BookingPageHeader

BookingPageHeader::BookingPageHeader(const QString &title, const QString &subtitle, const QList<QWidget *> &actions,
                                     const BookingStoreScope &scope, QWidget *parent)
    : PageHeader(title, parent)
{
    setSubtitle(subtitle);
    // The callback tests m_switch because a header without a store makes no switch.
    m_data = scope.maybeOf(this, [this] {
        if (m_switch)
            m_switch->refresh();
        updateGeometry();
    });
    // The switch comes first, so it stands ahead of the page's own actions.
    QList<QWidget *> all;
    if (m_data) {
        m_switch = new BookingOnlineSwitch(m_data);
        all.append(m_switch);
    }
    all.append(actions);
    setActions(all);
}

BookingStore *BookingPageHeader::data() const { return m_data.data(); }

// ---- BookingSectionCard

BookingSectionCard::BookingSectionCard(const QString &title, QWidget *child, const QMargins &padding,
                                       const QString &subtitle, const QIcon &icon, QWidget *trailing, QWidget *parent)
    : SectionCard(title, icon, child, effectivePadding(padding), false, parent)
{
    setSubtitle(subtitle);
    setGroupKey(u"bookings"_s);
    if (trailing)
        setTrailing(trailing);
}

// Raises the top padding to the minimum and leaves the other sides alone. The constructor calls it
// while it prepares the base class's arguments, so it must not touch the state of the object,
// which does not exist yet.
QMargins BookingSectionCard::effectivePadding(const QMargins &padding)
{
    QMargins m = padding;
    m.setTop(std::max(m.top(), kMinTopPadding));
    return m;
}

// ---- BookingUnsavedBar

BookingUnsavedBar::BookingUnsavedBar(const QString &message, const QString &saveLabel, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ToastHost::keepClear(this);
    m_panel = new QWidget(this);
    auto *row = new QHBoxLayout(m_panel);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    // The colour is a function that reads m_error, so setMessage can change the flag and ask for a
    // repaint without setting a new colour.
    m_icon = new KitIconView(lineIcon(Icon::editNote), 20,
                             [this] { return m_error ? currentScheme().error : withAlpha(currentScheme().onInverseSurface, 0.8); },
                             m_panel);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    m_message = new KitText(message, textStyle(TextRole::bodyMedium), m_panel);
    m_message->setMaxLines(1);
    m_message->setColorFn([](const AppTheme &t) { return t.scheme.onInverseSurface; });
    // The message gives up its width first: with this policy its text length sets no demand, so in
    // a narrow bar the buttons keep their size.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    m_revert = new BarTextButton(tr("還原"), m_panel);
    row->addWidget(m_revert, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    auto *save = new BarSaveButton(m_panel);
    // The key combination is for the eye. The accessible name leaves it out, so a screen reader
    // reads the plain label.
    save->setText(saveLabel + u"  "_s + shortcutComboText(u"S"_s));
    save->setAccessibleName(saveLabel);
    m_save = save;
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    // The handlers are looked up at the click and not when connecting, so the host may set or
    // replace them after the bar is built.
    connect(m_revert, &QPushButton::clicked, this, [this] {
        if (!m_saving && m_onRevert)
            m_onRevert();
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving && m_onSave)
            m_onSave();
    });

    // The effect covers the bar with its children, so the shadow, the panel and the buttons fade
    // as one. It starts at 0 because the bar begins retracted.
    m_effect = new QGraphicsOpacityEffect(this);
    m_effect->setOpacity(0);
    setGraphicsEffect(m_effect);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toReal();
        placePanel();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_effect->setOpacity(v.toReal()); });
    // Retracted: clicks reach what lies below, and the buttons take no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_revert->setFocusPolicy(Qt::NoFocus);
    m_save->setFocusPolicy(Qt::NoFocus);
    syncButtons();
}

void BookingUnsavedBar::setMessage(const QString &message, bool error)
{
    m_error = error;
    m_message->setText(message);
    m_icon->setIcon(lineIcon(error ? Icon::error : Icon::editNote));
    m_icon->update();
}

void BookingUnsavedBar::setRevertLabel(const QString &label) { m_revert->setText(label); }

QString BookingUnsavedBar::message() const { return m_message->text(); }

// The flags and buttons are brought up to date on every call, but the animations start only when
// `dirty` flips. Going from (true, false) to (true, true) turns the save ring on and leaves the
// panel where it is.
void BookingUnsavedBar::setState(bool dirty, bool saving)
{
    const bool dirtyChanged = dirty != m_dirty;
    m_dirty = dirty;
    m_saving = saving;
    syncButtons();
    if (!dirtyChanged)
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents, !dirty);
    // Retracted, the buttons are out of the tab order as well.
    for (QPushButton *b : {m_revert, m_save})
        b->setFocusPolicy(dirty ? Qt::StrongFocus : Qt::NoFocus);
    // Both animations start from the present offset and opacity, so a flip halfway through turns
    // the bar around without a jump.
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    // The offset counts in panel heights. At 1.4 the panel's top is at 8 + round(1.4 * 52) = 81,
    // just past the bar's own height of 76, so the panel is fully out of view. A change to the
    // bar's heights needs this value checked again.
    m_slide->setEndValue(dirty ? 0.0 : 1.4);
    m_slide->start();
    m_fade->stop();
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(dirty ? 1.0 : 0.0);
    m_fade->start();
}

void BookingUnsavedBar::setOnRevert(std::function<void()> onRevert)
{
    m_onRevert = std::move(onRevert);
    syncButtons();
}

void BookingUnsavedBar::setOnSave(std::function<void()> onSave)
{
    m_onSave = std::move(onSave);
    syncButtons();
}

qreal BookingUnsavedBar::opacity() const { return m_effect->opacity(); }

void BookingUnsavedBar::syncButtons()
{
    m_revert->setEnabled(!m_saving);
    // Save is offered once a handler is set, so setOnSave has to sync the buttons as well.
    m_save->setEnabled(!m_saving && bool(m_onSave));
    // The cast relies on the constructor, which makes m_save a BarSaveButton; a button of another
    // type there would break it.
    static_cast<BarSaveButton *>(m_save)->setBusy(m_saving);
}

QSize BookingUnsavedBar::sizeHint() const { return {kMaxWidth + 2 * kSide, kTop + kPanelHeight + kBottom}; }

void BookingUnsavedBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void BookingUnsavedBar::placePanel()
{
    // The panel keeps a margin on both sides and never gets a negative width. In a bar 300 wide it
    // is 268 wide at x = 16, unless kMaxWidth is smaller.
    const int w = std::min(kMaxWidth, std::max(0, width() - 2 * kSide));
    const int y = kTop + int(std::lround(m_offset * kPanelHeight));
    m_panel->setGeometry((width() - w) / 2, y, w, kPanelHeight);
    // The panel's background and shadow are painted by the bar, not by the panel widget, so moving
    // the panel alone would leave them behind.
    update();
}

void BookingUnsavedBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Follows the child's geometry as placePanel left it, so the painted shape slides along with
    // the buttons. The shadow goes first, for the panel to cover its inner part.
    const QRectF panel(m_panel->geometry());
    paintBoxShadow(p, panel, kRadius, BoxShadow{currentTokens().shadow, QPointF(0, 8), 24});
    p.setPen(Qt::NoPen);
    p.setBrush(currentScheme().inverseSurface);
    p.drawRoundedRect(panel, kRadius, kRadius);
}

// ---- BookingSettingsScroll

BookingSettingsScroll::BookingSettingsScroll(int spacing, int bottomRoom, int maxColumn, QWidget *parent)
    : QWidget(parent), m_bottomRoom(bottomRoom)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    m_row = new QHBoxLayout(page);
    m_column = new QWidget(page);
    // The column takes the page's width up to this bound. Past it, the stretch added to the row
    // below takes the rest, which keeps the cards at the left.
    m_column->setMaximumWidth(maxColumn);
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom, m_column);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(spacing);
    m_row->addWidget(m_column, 1, Qt::AlignTop);
    // What a bounded column leaves at its right stays empty.
    m_row->addStretch(0);
    m_scroll->setWidget(page);
}

BookingUnsavedBar *BookingSettingsScroll::addUnsavedBar(const QString &message, const QString &saveLabel)
{
    // The bar is a child of this widget and not of the scrolled page, so it stays in place above
    // the cards while they scroll. The bottom room lets the last card be scrolled clear of it.
    m_bar = new BookingUnsavedBar(message, saveLabel, this);
    m_bar->hide();
    connect(m_bar->slide(), &QVariantAnimation::finished, this, [this] {
        // The slide also finishes when the bar has come in, so the flag tells the two ends apart.
        if (!m_bar->isDirty())
            m_bar->hide();
    });
    return m_bar;
}

void BookingSettingsScroll::setUnsavedState(bool dirty, bool saving)
{
    // The bar is shown before its state is set, so the slide in can be seen. On the way out the
    // order turns around: hiding at once would cut the slide off, so that is left to the finished
    // handler.
    if (dirty)
        m_bar->show();
    m_bar->setState(dirty, saving);
    // Covers a clean state reported to a bar that was not dirty: no slide starts, so no finished
    // signal would come to hide it.
    if (!dirty && m_bar->slide()->state() != QAbstractAnimation::Running)
        m_bar->hide();
}

void BookingSettingsScroll::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int gutter = bookingGutter(width());
    m_row->setContentsMargins(gutter, 0, gutter, m_bottomRoom);
    m_scroll->setGeometry(rect());
    if (m_bar) {
        // The bar spans the full width at the bottom, at the height it asks for: in a view 600
        // high it lies at y = 524 and is 76 high. raise() keeps it above the scroll area.
        const int h = m_bar->sizeHint().height();
        m_bar->setGeometry(0, height() - h, width(), h);
        m_bar->raise();
    }
}

// ---- BookingStoreStack

BookingStoreStack::BookingStoreStack(QWidget *content, QWidget *parent) : QStackedWidget(parent)
{
    // The pages get their indexes from the order in which they are added: 0 for loading, 1 for the
    // error box and 2 for the content.
    addWidget(new BookingLoadingView(tr("載入中…"), this));
    m_errorBox = columnBox(this);
    addWidget(m_errorBox);
    addWidget(content);
}

// Called by the host when the store's state may have changed; the stack does not listen to the
// store itself.
void BookingStoreStack::showState(BookingStore *data) { showStoreState(this, m_errorBox, data); }

// ---- Column box

QWidget *columnBox(QWidget *parent, int spacing, const QMargins &margins)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return box;
}

// ---- Save shortcut

QList<QShortcut *> bindBookingSaveShortcut(QWidget *host, std::function<void()> onSave)
{
    QList<QShortcut *> shortcuts;
    // On macOS Qt takes CTRL as the Command key and META as the Control key, so the pair covers
    // both keys there.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto *shortcut = new QShortcut(keys, host);
        // The keys work while the focus is in the host or one of its children. Two pages that bind
        // the same keys in one window therefore do not make them ambiguous.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Keys held down activate the shortcut again and again, and this path does not go through
        // the bar's saving check. The callback has to cope with a call that comes during a save.
        shortcut->setAutoRepeat(true);
        QObject::connect(shortcut, &QShortcut::activated, host, [onSave] {
            if (onSave)
                onSave();
        });
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

} // namespace tovalia

#include "moc_booking_settings_frame.cpp"
