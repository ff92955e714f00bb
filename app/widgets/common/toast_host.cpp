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
#include <QStackedWidget>
#include <QStackedLayout>

namespace tovalia {

namespace {

constexpr int kShadowMargin = 10;
constexpr char kHostName[] = "tovaliaToastHost";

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
    void set(const ToastHost::Icon &icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintIcon(p, m_icon.icon, QRectF(0, 0, 20, 20), m_icon.color);
    }

private:
    ToastHost::Icon m_icon;
};

} // namespace

ToastHost::ToastHost(QWidget *area) : QWidget(area), m_window(area)
{
    setObjectName(QLatin1String(kHostName));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kShadowMargin + 16, kShadowMargin + 6, kShadowMargin + 8, kShadowMargin + 6);
    m_row->setSpacing(8);
    m_icon = new ToastIcon(this);
    m_icon->hide();
    m_row->addWidget(m_icon);
    m_text = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
    m_text->setFixedColor(Qt::white);
    m_text->setMaxLines(3);
    m_text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setMinimumHeight(36);
    m_row->addWidget(m_text, 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToastHost::hideToast);
    area->installEventFilter(this);
    hide();
}

ToastHost *ToastHost::find(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = w->findChild<ToastHost *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly))
            return host;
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

void ToastHost::showFor(QWidget *from, const QString &message)
{
    ToastHost *host = of(from);
    if (!host)
        return;
    host->hideToast();
    Toast toast;
    toast.message = message;
    toast.owner = pageOf(from);
    host->showToast(toast);
}

void ToastHost::showToast(const QString &message, int durationMs, std::optional<Action> action, bool showClose,
                          std::optional<Icon> icon)
{
    Toast toast;
    toast.message = message;
    toast.durationMs = durationMs;
    toast.action = std::move(action);
    toast.showClose = showClose;
    toast.icon = std::move(icon);
    showToast(toast);
}

void ToastHost::showToast(const Toast &toast)
{
    const QString &message = toast.message;
    const int durationMs = toast.durationMs;
    const std::optional<Action> &action = toast.action;
    const bool showClose = toast.showClose;
    const std::optional<Icon> &icon = toast.icon;
    m_error = toast.error;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = toast.owner;
    if (m_owner)
        m_owner->installEventFilter(this);
    m_width = std::max(0, toast.width);
    m_widthFrom = toast.widthFrom;
    if (m_error)
        m_text->setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
    else
        m_text->setFixedColor(Qt::white);
    m_iconShown = icon.has_value();
    if (icon)
        static_cast<ToastIcon *>(m_icon)->set(*icon);
    m_icon->setVisible(m_iconShown);
    delete m_actionButton;
    m_actionButton = nullptr;
    delete m_closeButton;
    m_closeButton = nullptr;
    m_action = {};
    m_actionLabel.clear();
    m_text->setText(message);
    if (action) {
        m_action = action->onPressed;
        m_actionLabel = action->label;
        auto *button = new ToastAction(action->label, m_error, this);
        connect(button, &KitPressable::clicked, this, &ToastHost::triggerAction);
        m_actionButton = button;
        m_row->addWidget(m_actionButton);
    }
    if (showClose) {
        auto *close = new ToastClose(m_error, this);
        connect(close, &KitPressable::clicked, this, &ToastHost::hideToast);
        m_closeButton = close;
        m_row->addWidget(m_closeButton);
    }
    setKitAccessible(this, QAccessible::AlertMessage, message);
    m_showing = true;
    place();
    show();
    raise();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    if (durationMs == kUntilDismissed)
        m_timer->stop();
    else
        m_timer->start(std::max(1, durationMs));
}

int ToastHost::durationMs() const
{
    if (!m_showing || !m_timer->isActive())
        return kUntilDismissed;
    return m_timer->interval();
}

QWidget *ToastHost::pageOf(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        if (parent && (qobject_cast<QStackedWidget *>(parent) || qobject_cast<QStackedLayout *>(parent->layout())))
            return w;
    }
    return nullptr;
}

void ToastHost::hideToast()
{
    m_timer->stop();
    m_showing = false;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = nullptr;
    hide();
}

QString ToastHost::message() const { return m_showing ? m_text->text() : QString(); }

QString ToastHost::actionLabel() const { return m_showing ? m_actionLabel : QString(); }

void ToastHost::triggerAction()
{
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
    // Floating: 24 from the area's sides and bottom, centred; at most 640 wide unless the snack
    // bar asks for its own width.
    const int avail = std::max(0, m_window->width() - 2 * 24);
    int barWidth = std::min(avail, 640);
    if (m_width > 0)
        barWidth = m_window->width() >= m_widthFrom ? std::min(m_width, avail) : avail;
    const int width = barWidth + 2 * kShadowMargin;
    layout()->activate();
    const int height = std::max(layout()->totalHeightForWidth(width), 48 + 2 * kShadowMargin);
    const int x = (m_window->width() - width) / 2;
    const int y = m_window->height() - 24 - height + kShadowMargin;
    setGeometry(x, y, width, height);
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_showing)
        place();
    if (watched == m_owner && event->type() == QEvent::Hide && m_showing)
        hideToast();
    return QWidget::eventFilter(watched, event);
}

void ToastHost::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    paintBoxShadows(p, bar, 10, theme.tokens.shadowMd());
    p.setPen(Qt::NoPen);
    if (m_error)
        p.setBrush(theme.scheme.errorContainer);
    else
        p.setBrush(QColor::fromRgba(theme.isDark() ? fixed::kToastDark : fixed::kBrandInk));
    p.drawRoundedRect(bar, 10, 10);
}

} // namespace tovalia
