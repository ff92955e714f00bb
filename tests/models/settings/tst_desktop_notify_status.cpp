// The desktop notification permission as the settings' block shows it, over a notification
// channel whose host end is the test.
#include "core/native_notifications.h"
#include "fake_method_channel.h"
#include "models/settings/desktop_notify_status.h"
#include "test_util.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

using Action = DesktopNotifyView::Action;

namespace {

// A channel whose answer of one method waits until the test lets it go.
class HeldChannel final : public MethodChannel {
    Q_OBJECT
public:
    QString name() const override { return u"brisel/notifications"_s; }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        // Counted before the wait, so a test can see that the question was asked while its answer
        // is still held back.
        ++asked;
        // Waits for the next emission of released(). A release() made before invoke() has reached
        // this point would not wake it.
        co_await qCoro(this, &HeldChannel::released);
        co_return method == u"authorizationStatus"_s ? QVariant(u"authorized"_s) : QVariant();
    }
    int asked = 0;
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

} // namespace

class TestDesktopNotifyStatus : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMethodChannel> channel;
    // Holds a plain pointer to the channel. Declared after it, so that it is destroyed first.
    std::unique_ptr<NativeNotifications> notifications;

    // The constructor itself starts the first read, and this waits until its answer is in. A test
    // therefore begins with one authorizationStatus call already counted. Answers for that first
    // read must be set before calling make().
    std::unique_ptr<DesktopNotifyStatus> make()
    {
        auto status = std::make_unique<DesktopNotifyStatus>(notifications.get());
        if (!QTest::qWaitFor([&status] { return status->state().has_value(); }))
            qFatal("no state arrived");
        return status;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test and each data row, so the scripted answers and call counts start
        // afresh.
        channel = std::make_unique<FakeMethodChannel>();
        notifications = std::make_unique<NativeNotifications>(channel.get());
    }
    void cleanup()
    {
        // The user of the channel goes before the channel.
        notifications.reset();
        channel.reset();
    }

    // Only two states offer an action: "denied" leads to the system settings, and "notDetermined"
    // can still be asked for in the app. "provisional" reads like "authorized", and "unknown" like
    // "unsupported".
    void views_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<StatusTone>("tone");
        QTest::addColumn<Action>("action");
        QTest::newRow("authorized") << u"authorized"_s << u"已允許"_s << StatusTone::success << Action::none;
        QTest::newRow("provisional") << u"provisional"_s << u"已允許"_s << StatusTone::success << Action::none;
        QTest::newRow("denied") << u"denied"_s << u"已關閉"_s << StatusTone::danger << Action::openSettings;
        QTest::newRow("notDetermined") << u"notDetermined"_s << u"尚未允許"_s << StatusTone::warning << Action::allow;
        QTest::newRow("unknown") << u"unknown"_s << u"不支援"_s << StatusTone::neutral << Action::none;
        QTest::newRow("unsupported") << u"unsupported"_s << u"不支援"_s << StatusTone::neutral << Action::none;
    }
    void views()
    {
        QFETCH(QString, state);
        QFETCH(QString, pill);
        QFETCH(StatusTone, tone);
        QFETCH(Action, action);
        // The flag says that the system is not macOS, so that name must not slip into the
        // explanation of any state listed here.
        const DesktopNotifyView view = desktopNotifyView(state, false);
        QCOMPARE(view.pill, pill);
        QCOMPARE(view.tone, tone);
        QCOMPARE(view.action, action);
        QVERIFY(!view.explanation.isEmpty());
        QVERIFY(!view.explanation.contains(u"macOS"_s));
    }

    // The system is named as it is on macOS, as "系統" elsewhere; before an answer nothing is said.
    void namesTheSystem()
    {
        QCOMPARE(desktopNotifyView(u"authorized"_s, true).explanation,
                 u"新預約、取消改期與轉真人會以 macOS 通知提醒，點通知直接打開該筆預約或對話。"_s);
        QCOMPARE(desktopNotifyView(u"authorized"_s, false).explanation,
                 u"新預約、取消改期與轉真人會以系統通知提醒，點通知直接打開該筆預約或對話。"_s);
        QCOMPARE(desktopNotifyView(u"denied"_s, true).explanation,
                 u"你先前在 macOS 關閉了本 App 的通知。請到「系統設定 › 通知」開啟，才不會錯過新預約與轉真人。"_s);
        QCOMPARE(desktopNotifyView(u"denied"_s, false).explanation,
                 u"你先前在系統關閉了本 App 的通知。請到「系統設定 › 通知」開啟，才不會錯過新預約與轉真人。"_s);
        // No state yet differs from the state "unknown": it shows as being checked, while
        // "unknown" shows as not supported.
        const DesktopNotifyView none = desktopNotifyView(std::nullopt, false);
        QCOMPARE(none.pill, u"檢查中"_s);
        QVERIFY(none.explanation.isEmpty());
        QCOMPARE(none.action, Action::none);
    }

    // Read at once; a host that gives nothing is "unsupported".
    void readsAtCreation()
    {
        auto status = make();
        // The fake has no answer set for this method yet, which stands for a host that gives
        // nothing.
        QCOMPARE(*status->state(), u"unsupported"_s);
        channel->answers[u"authorizationStatus"_s] = u"denied"_s;
        await(status->refresh());
        QCOMPARE(*status->state(), u"denied"_s);
        // One read from the constructor and one from refresh().
        QCOMPARE(channel->count(u"authorizationStatus"_s), 2);
    }

    // Granted: the new state at once; refused: what the host says then.
    void requestsThenReads()
    {
        channel->answers[u"authorizationStatus"_s] = u"notDetermined"_s;
        auto status = make();
        // Set only after make(), so the first read still saw "notDetermined" and the change can
        // come only from the request.
        channel->answers[u"requestAuthorization"_s] = true;
        channel->answers[u"authorizationStatus"_s] = u"authorized"_s;
        await(status->requestPermission());
        QCOMPARE(*status->state(), u"authorized"_s);
        channel->answers[u"requestAuthorization"_s] = false;
        channel->answers[u"authorizationStatus"_s] = u"denied"_s;
        await(status->requestPermission());
        QCOMPARE(*status->state(), u"denied"_s);
        QCOMPARE(channel->count(u"requestAuthorization"_s), 2);
    }

    // The settings open and nothing else; the console's return reads the state again.
    void opensSettingsAndRereadsOnActivation()
    {
        channel->answers[u"authorizationStatus"_s] = u"denied"_s;
        auto status = make();
        await(status->openSystemSettings());
        QCOMPARE(channel->count(u"openSettings"_s), 1);
        QCOMPARE(channel->count(u"authorizationStatus"_s), 1);
        channel->answers[u"authorizationStatus"_s] = u"authorized"_s;
        // The signal is emitted by hand, so the test needs no real window to lose or gain focus.
        // Going inactive must not cause a read; only becoming active does.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(channel->count(u"authorizationStatus"_s), 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // The read is started by the signal and leaves no task to await, so the test polls for its
        // result.
        QTRY_COMPARE(*status->state(), u"authorized"_s);
    }

    // An answer after the status is gone changes nothing and fails nowhere.
    void answerAfterTheEndIsDropped()
    {
        HeldChannel held;
        // A separate object over the held channel, in place of the one from init(). The channel is
        // declared first and outlives it.
        NativeNotifications own(&held);
        auto status = std::make_unique<DesktopNotifyStatus>(&own);
        QSignalSpy changed(status.get(), &DesktopNotifyStatus::changed);
        // The constructor has already asked and is now waiting, which is the situation this test
        // needs.
        QCOMPARE(held.asked, 1);
        // The order matters: the status is destroyed while its read is suspended, then the answer
        // is released, then pending events run. Only so does the answer meet an object that is
        // gone.
        status.reset();
        held.release();
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
    }
};

// Needs a QGuiApplication, since a test above emits through qGuiApp. The guiless main would create
// only a QCoreApplication.
QTEST_MAIN(TestDesktopNotifyStatus)
#include "tst_desktop_notify_status.moc"
