#include "widgets/booking/booking_online_switch.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/pill_switch.h"
#include "widgets/booking/booking_appearance.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingOnlineSwitch", text); }

// Asks before online booking is switched off: true when confirmed while the store lives.
QCoro::Task<bool> confirmOnlineBookingOff(QWidget *context, QPointer<BookingStore> store)
{
    const QString message = tr("關閉後顧客無法在 LINE 或網頁新增預約，點「預約」會看到「目前無法使用線上預約」。") + u"\n\n"_s
                            + tr("已成立的預約不受影響，提醒照常發送；店家仍可在 App 裡手動建立預約。") + u"\n"_s
                            + tr("如果不想讓顧客看到圖文選單上的「預約」按鈕，記得到圖文選單把它換掉。");
    BookingChoiceDialog *dialog =
        confirmBookingAction(context, tr("關閉線上預約？"), message, tr("關閉線上預約"), true);
    auto answer = answerOf(dialog);
    const bool confirmed = co_await answer;
    co_return confirmed && store;
}

// Saves the store's "enabled" alone while the store lives.
QCoro::Task<void> saveOnlineBooking(QPointer<BookingStore> store, bool value)
{
    if (!store)
        co_return;
    Json section = Json::object();
    section["enabled"] = value;
    Json patch = Json::object();
    patch["booking"] = section;
    const std::function<void(BookingStore &)> update = [value](BookingStore &d) {
        BookingSettings::Changes c;
        c.enabled = value;
        d.setBookingLocally(d.booking().copyWith(c));
    };
    auto save = store->saveSettingsPatch(patch, update);
    co_await save;
}

} // namespace

QCoro::Task<bool> setOnlineBooking(QWidget *context, BookingStore *data, bool value)
{
    QPointer<BookingStore> store(data);
    if (!store)
        co_return false;
    PillSwitchChange change;
    change.confirmOff = [store](QWidget *ctx) { return confirmOnlineBookingOff(ctx, store); };
    change.save = [store](bool v) { return saveOnlineBooking(store, v); };
    change.failureText = [](std::exception_ptr failure) { return bookingErrorText(failure); };
    change.snack = [](QWidget *ctx, const QString &message, bool error) {
        showBookingSnack(ctx, message, std::nullopt, error);
    };
    change.failedPrefix = tr("無法變更：");
    change.savedOn = tr("已開放線上預約");
    change.savedOff = tr("已關閉線上預約");
    auto changing = changePillSwitch(context, value, std::move(change));
    co_return co_await changing;
}

// ---- BookingOnlineSwitch

BookingOnlineSwitch::BookingOnlineSwitch(BookingStore *data, QWidget *parent)
    : QAbstractButton(parent), m_data(data), m_spin(new QTimer(this))
{
    setCheckable(true);
    setText(tr("開放線上預約"));
    setAccessibleName(text());
    setFont(pillSwitchFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
    if (data)
        connect(data, &BookingStore::changed, this, &BookingOnlineSwitch::refresh);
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
    updateGeometry();
    update();
}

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
    QPointer self(this);
    m_busy = true;
    m_spin->start();
    refresh();
    auto change = setOnlineBooking(this, m_data, value);
    co_await change;
    if (!self)
        co_return;
    m_busy = false;
    m_spin->stop();
    refresh();
}

QSize BookingOnlineSwitch::sizeHint() const
{
    return pillSwitchSizeHint(text(), m_busy);
}

void BookingOnlineSwitch::paintEvent(QPaintEvent *)
{
    paintPillSwitch(*this, m_busy, m_spinAngle, [this](QPainter &p, const QRectF &rect, const QColor &ink) {
        paintIcon(p, lineIcon(isChecked() ? Icon::eventAvailable : Icon::eventOff), rect, ink);
    });
}

} // namespace tovalia
