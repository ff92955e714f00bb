/*
 * Switches online booking on or off through the shared pill-switch flow. setOnlineBooking fills a
 * PillSwitchChange with the question, the save and the texts, and changePillSwitch runs it.
 * BookingOnlineSwitch is a view of the store: a change goes out through setOnlineBooking, and the
 * store's `changed` signal brings the result back through refresh. The store is held by QPointer
 * because it may be deleted while a coroutine waits.
 */
#include "widgets/booking/booking_online_switch.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/pill_switch.h"
#include "widgets/booking/booking_appearance.h"

#include <QCoreApplication>
#include <QPainter>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Free functions have no QObject::tr of their own, so this one looks their texts up under a fixed
// context.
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
    // The store may be deleted while the dialog waits for its answer, so it is tested after the
    // await; a yes without a store counts as no.
    co_return confirmed && store;
}

// Saves the store's "enabled" alone while the store lives.
QCoro::Task<void> saveOnlineBooking(QPointer<BookingStore> store, bool value)
{
    if (!store)
        co_return;
    Json section = Json::object();
    // The patch names one key, as in {"booking": {"enabled": false}}, so the other booking
    // settings are not sent along.
    section["enabled"] = value;
    Json patch = Json::object();
    patch["booking"] = section;
    // Makes the same change as the patch on the local settings. It captures the value alone and
    // gets the store as its argument, so it keeps no pointer that could dangle.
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
    // The callbacks capture the QPointer and not the raw `data`, which would dangle if the store
    // went away before they run.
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
    : PillSwitch(tr("開放線上預約"), "online booking switch", parent), m_data(data)
{
    // Without a store there is nothing to listen to, and the refresh below leaves the switch
    // hidden.
    if (data)
        connect(data, &BookingStore::changed, this, &BookingOnlineSwitch::refresh);
    refresh();
}

std::optional<bool> BookingOnlineSwitch::state() const
{
    // No value means there is nothing to show yet, which is not the same as "off": refresh hides
    // the switch in that case.
    return m_data && m_data->loaded() ? std::optional<bool>(m_data->booking().enabled) : std::nullopt;
}

bool BookingOnlineSwitch::mayChange() const { return m_data && m_data->canSettings(); }

void BookingOnlineSwitch::refresh()
{
    const std::optional<bool> on = state();
    setVisible(on.has_value());
    if (!on)
        return;
    const bool may = mayChange();
    setChecked(*on);
    // The store can signal `changed` in the middle of a change, so the busy state is tested here
    // too; otherwise this refresh would enable the switch for a second click.
    setEnabled(may && !isBusy());
    if (!may)
        setToolTip(tr("只有可以修改設定的人能開關線上預約"));
    else if (*on)
        setToolTip(tr("顧客可以在 LINE 與網頁預約；關閉後只能由店家建立"));
    else
        setToolTip(tr("目前顧客無法在 LINE 與網頁預約"));
    updateGeometry();
    update();
}

void BookingOnlineSwitch::setVisible(bool visible)
{
    // A show before the first load turns into an explicit hide, so showing the parent does not
    // bring the switch up. The refresh on a later `changed` asks again and then succeeds.
    QAbstractButton::setVisible(visible && m_data && m_data->loaded());
}

QCoro::Task<bool> BookingOnlineSwitch::change(bool value) { return setOnlineBooking(this, m_data, value); }

void BookingOnlineSwitch::paintLeadingIcon(QPainter &p, const QRectF &rect, const QColor &ink)
{
    paintIcon(p, lineIcon(isChecked() ? Icon::eventAvailable : Icon::eventOff), rect, ink);
}

} // namespace tovalia

#include "moc_booking_online_switch.cpp"
