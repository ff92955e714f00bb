/*
 * Supplies the pieces that the AI sections share: messages and confirmations that report back
 * through callbacks, formatters that turn missing or odd values into a dash, and small widgets
 * coloured from the theme. The functions keep no state between calls apart from one locale, made
 * at its first use. Callbacks may be empty and are tested before they are called. Widgets are
 * returned without a parent unless one is passed or a layout takes them in.
 */
#include "widgets/ai/ai_page_parts.h"

#include "core/clock.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QFontMetricsF>
#include <QCoreApplication>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace tovalia {

namespace {

// Gives the free functions below a translation context of their own; inside the widget classes, tr
// is the class's own member.
QString tr(const char *text) { return QCoreApplication::translate("AiCommon", text); }

constexpr int kSnackMs = 3000;
constexpr int kErrorSnackMs = 6000;

// The two Neuron formats, made once from the default locale of their first use.
struct NeuronFormats {
    QLocale locale;
    NeuronFormats()
    {
        // Grouping is forced on even if the default locale leaves it out, so 12345 gets its
        // separator.
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    }
    static const NeuronFormats &get()
    {
        static const NeuronFormats formats;
        return formats;
    }
};

} // namespace

void showAiSnack(QWidget *context, const QString &message, std::optional<ToastHost::Action> action, bool error)
{
    ToastHost::Toast toast;
    toast.message = message;
    toast.tone = error ? ToastHost::Tone::error : ToastHost::Tone::success;
    // The action is looked at first: an error with an action stays until dismissed, not for 6
    // seconds.
    toast.durationMs = action ? ToastHost::kUntilDismissed : error ? kErrorSnackMs : kSnackMs;
    toast.action = std::move(action);
    ToastHost::showFor(context, toast);
}

// The answer travels in a shared flag: it starts as false, the confirm button sets it, and the
// finished signal passes it to `done`. Closing by any other way thus counts as a no without code
// of its own.
AppDialog *showAiConfirm(QWidget *context, const QString &message, const QString &confirmLabel, const QIcon &icon,
                         const QString &title, std::function<void(bool)> done, bool destructive)
{
    auto *body = new KitText(message, textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto *dialog = new AppDialog(title, icon, body, context ? context->window() : nullptr);
    // The dialog deletes itself once closed, so a caller must not use the returned pointer after
    // that without a guard.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(QStringLiteral("ai"));
    dialog->setDestructive(destructive);
    dialog->setMaxWidth(480);
    dialog->setScrollable(true);
    dialog->setShowClose(true);

    // Shared by two lambdas that run after this function has returned, so it cannot be a plain
    // local.
    auto confirmed = std::make_shared<bool>(false);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *confirm = destructive ? new DangerButton(confirmLabel, dialog) : filledButton(confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("aiConfirmButton"));
    cancel->setObjectName(QStringLiteral("aiCancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The flag must be set before accept(), which emits finished and so has `done` read it.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, confirmed] {
        *confirmed = true;
        dialog->accept();
    });
    dialog->setActions({cancel, confirm});
    QObject::connect(dialog, &QDialog::finished, dialog, [confirmed, done = std::move(done)](int) {
        if (done)
            done(*confirmed);
    });
    // open() returns at once; the answer arrives later through `done`.
    dialog->open();
    return dialog;
}

// Both the header builder and the view it returns may be null, in which case the body has the
// column to itself. The actions are placed by the builder, so without one they are not placed
// here.
QWidget *aiWithHeader(const AiHeaderBuilder &header, QWidget *body, const QList<QWidget *> &actions)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (header)
        if (QWidget *top = header(actions, nullptr))
            layout->addWidget(top);
    if (body)
        layout->addWidget(body, 1);
    return column;
}

QMargins aiGutter(int width, int bottom)
{
    // The limits belong to the wider step: 599 gives 16, 600 gives 24, 899 gives 24 and 900 gives
    // 32.
    const int side = width < 600 ? 16 : width < 900 ? 24 : 32;
    return QMargins(side, 0, side, bottom);
}

QString fmtUnix(std::optional<qint64> seconds)
{
    if (!seconds || *seconds <= 0)
        return QStringLiteral("—");
    return fmtDateTime(QDateTime::fromSecsSinceEpoch(*seconds));
}

QString fmtAgo(std::optional<qint64> seconds, const Clock &clock)
{
    if (!seconds || *seconds <= 0)
        return QStringLiteral("—");
    // A time in the future makes this negative, which falls under the first case and reads as just
    // now.
    const qint64 elapsed = clock.now().toSecsSinceEpoch() - *seconds;
    if (elapsed < 60)
        return tr("剛剛");
    // Whole units, rounded down: 119 seconds is 1 minute, 7199 seconds is 1 hour, and the last
    // second before seven days is 6 days.
    if (elapsed < 3600)
        return QString::number(elapsed / 60) + tr(" 分鐘前");
    if (elapsed < 86400)
        return QString::number(elapsed / 3600) + tr(" 小時前");
    if (elapsed < 7 * 86400)
        return QString::number(elapsed / 86400) + tr(" 天前");
    return fmtDate(QDateTime::fromSecsSinceEpoch(*seconds));
}

KitText *aiText(const QString &value, TextRole role, bool muted, int weight)
{
    TextStyle style = textStyle(role);
    // A weight of 0 keeps the weight that the role brings along.
    if (weight)
        style = style.withWeight(weight);
    auto *label = new KitText(value, style);
    // Plain text is set explicitly so that markup in the value is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (muted)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

QString fmtNeurons(double value)
{
    // NaN and the infinities have no sensible digits, and they would pass through the rounding
    // below unchanged.
    if (!std::isfinite(value))
        return QStringLiteral("—");
    const QLocale &locale = NeuronFormats::get().locale;
    // From 100 up the decimals are dropped, so 123.4 shows as 123; fabs gives large negative
    // values the same treatment.
    if (std::fabs(value) >= 100 || value == std::trunc(value))
        return locale.toString(std::round(value), 'f', 0);
    const double tenths = std::round(value * 10) / 10; // at most one decimal, halves away from zero
    // Rounding can make a whole number of a fraction: 99.96 becomes 100 and 3.04 becomes 3, shown
    // without ".0". 12.34 goes on to the last line as 12.3.
    if (tenths == std::trunc(tenths))
        return locale.toString(tenths, 'f', 0);
    return locale.toString(tenths, 'f', 1);
}

// ---- AiHoverRow

AiHoverRow::AiHoverRow(QWidget *child, std::function<void()> onTap, bool selected, bool divider,
                       const QMargins &padding, qreal minHeight, QWidget *parent)
    : ListRow(child, padding + QMargins(0, 0, 0, divider ? 1 : 0), parent), m_onTap(std::move(onTap))
{
    // Rounded up so that the row is not lower than asked: 47.2 gives 48.
    if (minHeight > 0)
        setMinimumHeight(int(std::ceil(minHeight)));
    // Without a tap action the row is not clickable.
    setClickable(bool(m_onTap));
    setSelected(selected);
    setDivider(divider);
    connect(this, &KitPressable::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

// ---- AiErrorView

AiErrorView::AiErrorView(const QString &title, const QString &message, std::function<void()> onRetry, bool compact,
                         QWidget *parent)
    : QWidget(parent), m_compact(compact)
{
    auto *layout = new QVBoxLayout(this);
    const int margin = compact ? 16 : 0;
    layout->setContentsMargins(margin, margin, margin, margin);
    m_retry = outlinedButton(tr("重試"));
    m_retry->setObjectName(QStringLiteral("aiErrorRetry"));
    m_retry->setIcon(lineIcon(Icon::refresh, [] { return currentScheme().primary; }));
    connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    EmptyState::Options options;
    // The button is handed to the notice block, which places it; m_retry only keeps a pointer for
    // retryButton.
    options.action = m_retry;
    options.color = currentScheme().error;
    options.compact = compact;
    layout->addWidget(new EmptyState(lineIcon(Icon::cloudOff), title, message, options, this));
}

// ---- AiPill

AiPill::AiPill(const QString &label, const QColor &background, const QColor &foreground, const QIcon &icon,
               const QString &tooltip, QWidget *parent)
    : QWidget(parent), m_label(label), m_background(background), m_foreground(foreground), m_icon(icon)
{
    setFont(appFont(textStyle(TextRole::labelMedium).withWeight(600)));
    if (!tooltip.isEmpty())
        setToolTip(plainToolTip(tooltip));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AiPill::sizeHint() const
{
    const QFontMetrics fm(font());
    // 13 for the icon and 4 for the gap; paintEvent moves the text by the same 17, so the two must
    // change together.
    const int iconWidth = m_icon.isNull() ? 0 : 13 + 4;
    // The text width is rounded up so that the label is not elided at its own size hint. A text
    // 40.2 wide with an icon gives 10 + 17 + 41 + 10 = 78. The height is the font's plus 6, but at
    // least 22.
    return {10 + iconWidth + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label))) + 10, std::max(22, fm.height() + 6)};
}

void AiPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    // A radius of half the height makes the ends half circles at any height.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    qreal x = 10;
    if (!m_icon.isNull()) {
        paintIcon(p, m_icon, QRectF(x, (r.height() - 13) / 2, 13, 13), m_foreground);
        x += 17;
    }
    p.setPen(m_foreground);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QRectF textRect(x, 0, r.width() - x - 10, r.height());
    // In a pill narrower than its hint the label ends in an ellipsis and does not run into the
    // right padding.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fm.elidedText(m_label, Qt::ElideRight, int(textRect.width())));
}

} // namespace tovalia

#include "moc_ai_page_parts.cpp"
