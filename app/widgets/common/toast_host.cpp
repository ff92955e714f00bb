/*
 * Shows one message bar at a time over the bottom of an area, reusing a single child widget of
 * that area. The static calls find this host by its object name while climbing the parent chain,
 * and showFor adds the page the message came from as its owner. showToast then rebuilds the
 * content, collects the bars to stay clear of, places the widget and starts the timer. While the
 * message shows, event filters on the area, the owner and those bars move it or close it. The
 * time-out, the close button, the action and a hidden owner all end in hideToast, which drops the
 * filters on owner and bars.
 */
#include "widgets/common/toast_host.h"

#include "theme/fixed_colors.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_text.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <QStackedWidget>
#include <QStackedLayout>

namespace tovalia {

namespace {

// The widget is this much larger than the visible bar on each side, so that the shadow has room
// inside it. The layout margins, place, barWidth and paintEvent all depend on the same value.
constexpr int kShadowMargin = 10;
constexpr int kInset = 24;
// The constructor sets this name, and find, install and keepClear look hosts up by it.
constexpr char kHostName[] = "tovaliaToastHost";
// The two marks are dynamic properties, so a widget of any class can carry them and be found later
// without being registered with a host.
constexpr char kPageProperty[] = "tovaliaToastPage";
constexpr char kClearProperty[] = "tovaliaToastClear";

// The foreground on the error bar.
QColor errorForeground() { return currentScheme().onErrorContainer; }

// The action of a snack bar: text in the brand green on the dark bar, in both themes; on the
// error bar in its foreground.
class ToastAction final : public KitPressable {
public:
    ToastAction(const QString &label, bool error, QWidget *parent) : KitPressable(parent), m_label(label), m_error(error)
    {
        setClickable(true);
        setFont(appFont(TextRole::labelLarge));
        setKitAccessible(this, QAccessible::Button, m_label);
    }
    // Leaves 12 on either side of the label, which paintEvent centres.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_label) + 24, 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_error ? errorForeground() : QColor::fromRgba(fixed::kBrandAccent);
        if (isHovered() || hasVisibleFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(color, 0.12));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    bool m_error;
};

class ToastClose final : public KitPressable {
public:
    ToastClose(bool error, QWidget *parent) : KitPressable(parent), m_error(error)
    {
        setClickable(true);
        setFixedSize(32, 32);
        setKitAccessible(this, QAccessible::Button, QCoreApplication::translate("tovalia::ToastHost", "關閉"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An 18 square icon centred in the 32 square button: (32 - 18) / 2 = 7.
        paintIcon(p, lineIcon(Icon::close), QRectF(7, 7, 18, 18),
                  m_error ? withAlpha(errorForeground(), 0.7) : QColor::fromRgba(fixed::kToastCloseOnInk));
    }

private:
    bool m_error;
};

// The leading icon: 20 square in one colour, then 4 of room (12 to the message with the row's 8).
class ToastIcon final : public QWidget {
public:
    explicit ToastIcon(QWidget *parent) : QWidget(parent) { setFixedSize(24, 20); }
    void set(ToastHost::Tone tone)
    {
        m_tone = tone;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        switch (m_tone) {
        case ToastHost::Tone::error:
            paintIcon(p, lineIcon(Icon::error), QRectF(0, 0, 20, 20), errorForeground());
            break;
        case ToastHost::Tone::success:
            paintIcon(p, lineIcon(Icon::checkCircle), QRectF(0, 0, 20, 20), QColor::fromRgba(fixed::kBrandAccent));
            break;
        case ToastHost::Tone::info:
            paintIcon(p, lineIcon(Icon::info), QRectF(0, 0, 20, 20), QColor::fromRgba(fixed::kToastCloseOnInk));
            break;
        }
    }

private:
    ToastHost::Tone m_tone = ToastHost::Tone::info;
};

// Whether `widget` and every parent up to `area` show.
bool showsWithin(const QWidget *widget, const QWidget *area)
{
    // The ancestor test also guards place, since mapTo needs the area to be a parent of the widget
    // it maps from.
    return widget && area && widget->isVisible() && (widget == area || area->isAncestorOf(widget));
}

} // namespace

ToastHost::ToastHost(QWidget *area) : QWidget(area), m_window(area)
{
    setObjectName(QLatin1String(kHostName));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kShadowMargin + 16, kShadowMargin + 6, kShadowMargin + 8, kShadowMargin + 6);
    m_row->setSpacing(8);
    m_icon = new ToastIcon(this);
    m_row->addWidget(m_icon);
    m_text = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
    m_text->setFixedColor(Qt::white);
    m_text->setMaxLines(3);
    m_text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // With the row's 6 above and below this makes 48, the least bar height that place uses, so one
    // line of text sits centred in it.
    m_text->setMinimumHeight(36);
    m_row->addWidget(m_text, 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToastHost::hideToast);
    // This filter stays for the host's whole life, unlike those on owner and bars, which come and
    // go with a message.
    area->installEventFilter(this);
    hide();
}

ToastHost *ToastHost::find(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Direct children only: a deeper search from the window could return the host of a side
        // panel that `widget` is not in.
        if (auto *host = w->findChild<ToastHost *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly))
            return host;
        // Tested after the lookup, so the window's own host is still found before the climb ends.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

ToastHost *ToastHost::install(QWidget *area)
{
    if (!area)
        return nullptr;
    if (auto *host = area->findChild<ToastHost *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(area);
}

ToastHost *ToastHost::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (auto *host = find(widget))
        return host;
    return new ToastHost(widget->window());
}

void ToastHost::showFor(QWidget *from, const QString &message, Tone tone)
{
    Toast toast;
    toast.message = message;
    toast.tone = tone;
    showFor(from, std::move(toast));
}

void ToastHost::showFor(QWidget *from, Toast toast)
{
    if (!from)
        return;
    ToastHost *host = find(from);
    // A host that exists is used even in a hidden window; a new one is created only when the
    // window is visible.
    if (!host && from->window()->isVisible())
        host = of(from);
    if (!host)
        return;
    // Replaces whatever owner the caller had put into `toast`.
    toast.owner = pageOf(from);
    // The message showing goes at once; the new one does not wait for its time-out.
    host->hideToast();
    host->showToast(toast);
}

void ToastHost::showToast(const QString &message, int durationMs, std::optional<Action> action)
{
    Toast toast;
    toast.message = message;
    toast.durationMs = durationMs;
    toast.action = std::move(action);
    showToast(toast);
}

void ToastHost::showToast(const Toast &toast)
{
    m_tone = toast.tone;
    const bool error = m_tone == Tone::error;
    // The filter has to leave the old owner before the pointer is overwritten; otherwise that page
    // would keep it with nothing left to remove it by.
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = toast.owner;
    if (m_owner)
        m_owner->installEventFilter(this);
    // The error colour is given as a function of the theme, while the white on the ink bar is the
    // same in both themes.
    if (error)
        m_text->setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
    else
        m_text->setFixedColor(Qt::white);
    static_cast<ToastIcon *>(m_icon)->set(m_tone);
    // Deleted at once, not later, so that the row is rid of the old buttons before new ones are
    // appended behind the text.
    delete m_actionButton;
    m_actionButton = nullptr;
    delete m_closeButton;
    m_closeButton = nullptr;
    // Without this a message that has no action would still run the previous one through
    // triggerAction.
    m_action = {};
    m_actionLabel.clear();
    m_text->setText(toast.message);
    if (toast.action) {
        m_action = toast.action->onPressed;
        m_actionLabel = toast.action->label;
        auto *button = new ToastAction(toast.action->label, error, this);
        connect(button, &KitPressable::clicked, this, &ToastHost::triggerAction);
        m_actionButton = button;
        m_row->addWidget(m_actionButton);
        auto *close = new ToastClose(error, this);
        connect(close, &KitPressable::clicked, this, &ToastHost::hideToast);
        m_closeButton = close;
        m_row->addWidget(m_closeButton);
    }
    setKitAccessible(this, QAccessible::AlertMessage, toast.message);
    // The order matters: place reads the list that watchClearBars fills, and it runs before show
    // so that the bar appears where it belongs.
    m_showing = true;
    watchClearBars();
    place();
    show();
    raise();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    // A direct call does not pass through hideToast, so the timer of the message before may still
    // be running and would close this one. Negative durations become 1 ms.
    if (toast.durationMs == kUntilDismissed)
        m_timer->stop();
    else
        m_timer->start(std::max(1, toast.durationMs));
}

int ToastHost::durationMs() const
{
    if (!m_showing || !m_timer->isActive())
        return kUntilDismissed;
    // The full time the message was given, not what is left of it.
    return m_timer->interval();
}

QWidget *ToastHost::pageOf(QWidget *widget)
{
    // The nearest page wins. For a button in a form on a page of a QStackedWidget, the climb
    // passes the button and the form and returns the page, whose parent is the stack. The window
    // itself is not considered.
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->property(kPageProperty).toBool())
            return w;
        QWidget *parent = w->parentWidget();
        if (parent && (qobject_cast<QStackedWidget *>(parent) || qobject_cast<QStackedLayout *>(parent->layout())))
            return w;
    }
    return nullptr;
}

void ToastHost::markPage(QWidget *page)
{
    if (page)
        page->setProperty(kPageProperty, true);
}

void ToastHost::keepClear(QWidget *bar)
{
    if (!bar)
        return;
    bar->setProperty(kClearProperty, true);
    // A snack bar showing when the bar comes starts to keep clear of it.
    for (QWidget *w = bar->parentWidget(); w; w = w->parentWidget()) {
        // The climb goes on after a match, because a panel's host and the window's host can both
        // be showing above the same bar.
        if (auto *host = w->findChild<ToastHost *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly);
            host && host->m_showing) {
            host->watchClearBars();
            host->place();
        }
        if (w->isWindow())
            break;
    }
}

void ToastHost::watchClearBars()
{
    // Starts from an empty list, so calling this again while a message shows leaves no bar in it
    // twice.
    unwatchClearBars();
    if (!m_window)
        return;
    const QList<QWidget *> all = m_window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Hidden bars are taken in too: their Show event has to reach eventFilter for the snack
        // bar to rise.
        if (w->property(kClearProperty).toBool()) {
            w->installEventFilter(this);
            m_clearBars << w;
        }
    }
}

void ToastHost::unwatchClearBars()
{
    for (const QPointer<QWidget> &bar : std::as_const(m_clearBars)) {
        // A bar destroyed in the meantime has left a null pointer in the list.
        if (bar)
            bar->removeEventFilter(this);
    }
    m_clearBars.clear();
}

// Can be called with nothing showing. Stopping the timer keeps an old time-out from closing a
// later message. The text and the action label stay behind, which is why the getters check
// m_showing.
void ToastHost::hideToast()
{
    m_timer->stop();
    m_showing = false;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = nullptr;
    unwatchClearBars();
    hide();
}

QString ToastHost::message() const { return m_showing ? m_text->text() : QString(); }

QString ToastHost::actionLabel() const { return m_showing ? m_actionLabel : QString(); }

void ToastHost::triggerAction()
{
    // Copied and closed first, because the action may show a message of its own: that would
    // overwrite m_action during the call, and hiding afterwards would remove the new message.
    auto action = m_action;
    hideToast();
    if (action)
        action();
}

int ToastHost::barWidth() const { return m_showing ? width() - 2 * kShadowMargin : 0; }

void ToastHost::place()
{
    if (!m_window)
        return;
    // Floating: 24 from the area's sides and bottom, centred, 480 wide where that fits.
    const int avail = std::max(0, m_window->width() - 2 * kInset);
    const int barWidth = std::min(avail, kBarWidth);
    const int width = barWidth + 2 * kShadowMargin;
    // Brings the layout up to date with the new text and buttons before it is asked for a height.
    layout()->activate();
    const int height = std::max(layout()->totalHeightForWidth(width), 48 + 2 * kShadowMargin);
    const int x = (m_window->width() - width) / 2;
    int bottom = m_window->height() - kInset; // the bar's lower edge
    // Above every bar it keeps clear of that stands where it would; the lowest such bar first.
    QList<QRect> clear;
    for (const QPointer<QWidget> &w : std::as_const(m_clearBars)) {
        if (showsWithin(w, m_window))
            clear << QRect(w->mapTo(m_window.data(), QPoint(0, 0)), w->size());
    }
    // Going from the lowest up, each step can only lift the snack bar towards bars that are still
    // to be checked, so one pass is enough.
    std::sort(clear.begin(), clear.end(), [](const QRect &a, const QRect &b) { return a.bottom() > b.bottom(); });
    for (const QRect &r : std::as_const(clear)) {
        const QRect bar(x + kShadowMargin, bottom - (height - 2 * kShadowMargin), barWidth, height - 2 * kShadowMargin);
        // The rectangle is extended upwards by the gap, so standing closer than 8 counts as a
        // collision. In an area 600 high a 48 high bar spans 528 to 576; a save bar with its top
        // at 540 moves the lower edge to 532.
        if (bar.intersects(r.adjusted(0, -kClearGap, 0, 0)))
            bottom = r.top() - kClearGap;
    }
    // Never above the area's top: there it stands at the bottom again.
    if (bottom - (height - 2 * kShadowMargin) < 0)
        bottom = m_window->height() - kInset;
    // `bottom` is the edge of the visible bar, and the widget reaches a shadow margin below it:
    // 532 with a height of 68 gives y = 474.
    setGeometry(x, bottom + kShadowMargin - height, width, height);
}

// Only watches: events are passed on to the base class and not consumed here.
bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_showing)
        place();
    // Returns right away because hideToast has emptied the list of bars that the code below goes
    // through.
    if (watched == m_owner && event->type() == QEvent::Hide && m_showing) {
        hideToast();
        return QWidget::eventFilter(watched, event);
    }
    if (m_showing && watched != m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            // The owner's events arrive here as well; the comparison lets only the bars being kept
            // clear of trigger a new placement.
            for (const QPointer<QWidget> &bar : std::as_const(m_clearBars)) {
                if (bar == watched) {
                    place();
                    break;
                }
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ToastHost::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // Painted before the bar, which then covers the inner part of the shadow; both use a corner
    // radius of 10.
    paintBoxShadows(p, bar, 10, theme.tokens.shadowMd());
    p.setPen(Qt::NoPen);
    if (m_tone == Tone::error)
        p.setBrush(theme.scheme.errorContainer);
    else
        p.setBrush(QColor::fromRgba(theme.isDark() ? fixed::kToastDark : fixed::kBrandInk));
    p.drawRoundedRect(bar, 10, 10);
}

} // namespace tovalia

#include "moc_toast_host.cpp"
