/*
 * Shows as a pill-shaped switch whether online booking is open, and carries out the change. A
 * click passes through nextCheckState and toggleTo to runToggle, which awaits setOnlineBooking;
 * that asks before closing, saves through BookingData and reports the outcome. The button does not
 * flip itself: refresh copies the state from the store, on the store's changed signal and at both
 * ends of a toggle. While m_busy is set, a second toggle is refused and a turning ring replaces
 * the switch.
 */
#include "widgets/booking_online_switch.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking_data.h"
#include "widgets/booking_dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/booking_kit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingOnlineSwitch", text); }

// The pill's measures.
constexpr int kHeight = 40;
constexpr int kPadLeft = 12;
constexpr int kPadRight = 4;
constexpr int kIconSize = 18;
constexpr int kIconGap = 6;
constexpr int kTextGap = 2;
constexpr int kRingSize = 16;
constexpr int kRingSpace = 14;
constexpr qreal kSwitchScale = 0.8;
constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;

QFont labelFont() { return appFont(textStyle(TextRole::labelLarge).withWeight(600)); }

} // namespace

// Gives true once the change is saved, and false when the store is gone, the user declines or the
// save fails. The widget and the store may both be destroyed during a wait, so they are held in
// QPointers and checked again afterwards.
QCoro::Task<bool> setOnlineBooking(QWidget *context, BookingData *data, bool value)
{
    QPointer<QWidget> ctx(context);
    QPointer<BookingData> store(data);
    if (!store)
        co_return false;
    // Closing needs a confirmation, while opening is saved straight away.
    if (!value) {
        const QString message = tr("關閉後顧客無法在 LINE 或網頁新增預約，點「預約」會看到「目前無法使用線上預約」。") + u"\n\n"_s
                                + tr("已成立的預約不受影響，提醒照常發送；店家仍可在 App 裡手動建立預約。") + u"\n"_s
                                + tr("如果不想讓顧客看到圖文選單上的「預約」按鈕，記得到圖文選單把它換掉。");
        BookingChoiceDialog *dialog =
            confirmBookingAction(context, tr("關閉線上預約？"), message, tr("關閉線上預約"), true);
        auto answer = answerOf(dialog);
        const bool confirmed = co_await answer;
        if (!confirmed || !ctx || !store)
            co_return false;
    }
    // The patch names just the one setting, as in {"booking": {"enabled": false}}.
    Json section = Json::object();
    section["enabled"] = value;
    Json patch = Json::object();
    patch["booking"] = section;
    const std::function<void(BookingData &)> update = [value](BookingData &d) {
        BookingSettings::Changes c;
        c.enabled = value;
        d.setBookingLocally(d.booking().copyWith(c));
    };
    QString failure;
    try {
        auto save = store->saveSettingsPatch(patch, update);
        co_await save;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    // The save is already decided here, so without the widget the result is still returned and
    // just the message is dropped. failure stays null on success, which is why isNull is tested:
    // an empty but non-null error text still counts as a failure.
    if (!ctx)
        co_return failure.isNull();
    if (!failure.isNull()) {
        showBookingSnack(ctx, tr("無法變更：") + failure, std::nullopt, true);
        co_return false;
    }
    showBookingSnack(ctx, value ? tr("已開放線上預約") : tr("已關閉線上預約"));
    co_return true;
}

// ---- BookingOnlineSwitch

BookingOnlineSwitch::BookingOnlineSwitch(BookingData *data, QWidget *parent)
    : QAbstractButton(parent), m_data(data), m_spin(new QTimer(this))
{
    setCheckable(true);
    setText(tr("開放線上預約"));
    setAccessibleName(text());
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin->setInterval(50);
    // 30 degrees every 50 ms make a full turn in 12 steps, or 0.6 seconds.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
    if (data)
        connect(data, &BookingData::changed, this, &BookingOnlineSwitch::refresh);
    refresh();
}

void BookingOnlineSwitch::refresh()
{
    const bool loaded = m_data && m_data->loaded();
    setVisible(loaded);
    if (!loaded)
        return;
    const bool on = m_data->booking().enabled;
    const bool may = m_data->canSettings();
    setChecked(on);
    setEnabled(may && !m_busy);
    if (!may)
        setToolTip(tr("只有可以修改設定的人能開關線上預約"));
    else if (on)
        setToolTip(tr("顧客可以在 LINE 與網頁預約；關閉後只能由店家建立"));
    else
        setToolTip(tr("目前顧客無法在 LINE 與網頁預約"));
    // The size hint depends on m_busy, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// Filters requests to show from outside as well, so show() cannot bring up the switch before the
// store has loaded.
void BookingOnlineSwitch::setVisible(bool visible)
{
    QAbstractButton::setVisible(visible && m_data && m_data->loaded());
}

void BookingOnlineSwitch::nextCheckState()
{
    // The shown state follows the store; a click only starts the change.
    if (m_data && m_data->loaded())
        toggleTo(!m_data->booking().enabled);
}

void BookingOnlineSwitch::toggleTo(bool value)
{
    if (m_busy || !m_data || !m_data->canSettings())
        return;
    startDetached(runToggle(value), "online booking switch");
}

QCoro::Task<void> BookingOnlineSwitch::runToggle(bool value)
{
    // The widget may be destroyed while the dialog or the save is pending; after the wait no
    // member may be touched until self is checked.
    QPointer self(this);
    m_busy = true;
    m_spin->start();
    refresh();
    auto change = setOnlineBooking(this, m_data, value);
    co_await change;
    if (!self)
        co_return;
    // m_busy must be cleared before refresh, which derives the enabled state from it. The outcome
    // is not needed: refresh reads the store, so a declined change shows the old state.
    m_busy = false;
    m_spin->stop();
    refresh();
}

QSize BookingOnlineSwitch::sizeHint() const
{
    // The sum follows the steps of x in paintEvent, so a change to one belongs in the other. The
    // tail is 14 + 16 + 14 = 44 when busy, otherwise 52 * 0.8 = 41.6, rounded to 42.
    const int label = QFontMetrics(labelFont()).horizontalAdvance(text());
    const int tail = m_busy ? kRingSpace * 2 + kRingSize : qRound(kTrackWidth * kSwitchScale);
    return {kPadLeft + kIconSize + kIconGap + label + kTextGap + tail + kPadRight, kHeight};
}

void BookingOnlineSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    const bool on = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    p.setPen(QPen(on ? withAlpha(s.primary, 0.35) : s.outlineVariant, 1));
    p.setBrush(on ? withAlpha(s.primaryContainer, 0.55) : s.surfaceContainerHighest);
    p.drawRoundedRect(pill, radius, radius);

    const QColor ink = on ? s.primary : s.onSurfaceVariant;
    qreal x = kPadLeft;
    const QRectF iconRect(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintIcon(p, lineIcon(on ? Icon::eventAvailable : Icon::eventOff), iconRect, ink);
    x += kIconSize + kIconGap;
    p.setFont(font());
    p.setPen(ink);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth + kTextGap;

    if (m_busy) {
        const QRectF ring(x + kRingSpace, (height() - kRingSize) / 2.0, kRingSize, kRingSize);
        p.setPen(QPen(s.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise; the minus sign makes
        // the ring turn clockwise. 270 degrees leave a quarter open.
        p.drawArc(ring.adjusted(1, 1, -1, -1), -m_spinAngle * 16, 270 * 16);
        return;
    }
    const qreal w = kTrackWidth * kSwitchScale;
    const qreal h = kTrackHeight * kSwitchScale;
    const QRectF track(x, (height() - h) / 2.0, w, h);
    const qreal alpha = isEnabled() ? 1.0 : 0.38;
    p.setPen(on ? Qt::NoPen : QPen(withAlphaFactor(s.outline, alpha), 2));
    p.setBrush(on ? withAlphaFactor(s.primary, alpha) : withAlphaFactor(s.surfaceContainerHighest, alpha));
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), h / 2 - 1, h / 2 - 1);
    // With h = 25.6 the knob is 17.6 wide when on and 11.6 when off. Its centre stays h / 2 from
    // the end of the track, so both sizes sit in the middle of the rounded end.
    const qreal knob = on ? h - 8 : h - 14;
    const qreal cx = on ? track.right() - h / 2 : track.left() + h / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlphaFactor(s.onPrimary, alpha) : withAlphaFactor(s.outline, alpha));
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), h / 2 + 1, h / 2 + 1);
    }
}

} // namespace tovalia
