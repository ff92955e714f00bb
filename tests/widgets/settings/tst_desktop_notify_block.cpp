// The desktop notifications block over a notification channel whose host end is the test, and
// the settings page's store sections that show it above the shared store editor.
#include "core/native_notifications.h"
#include "fake_line.h"
#include "fake_method_channel.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "pages/settings/store_settings_page.h"
#include "pages/settings_page.h"
#include "store_settings_samples.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/status_pill.h"
#include "widgets/settings/desktop_notify_block.h"
#include "workspace_fixture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// QObject has to come first among the bases for moc. The fixture brings the fake cloud and the
// workspace that storeSectionsShareOneEditor() uses; the other tests need only the channel.
class TestDesktopNotifyBlock : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Declared before the notifications, which are given its address, so it is destroyed after
    // them.
    std::unique_ptr<FakeMethodChannel> channel;
    std::unique_ptr<NativeNotifications> notifications;

    // Shows a block over a host that answers with the given state. The answer is set before the
    // block exists, since the block asks for it by itself, and the block is returned only once its
    // pill has left "檢查中". QVERIFY cannot be used in a function that returns a value, so a state
    // that never arrives ends the program.
    std::unique_ptr<DesktopNotifyBlock> make(const QString &state)
    {
        channel->answers[u"authorizationStatus"_s] = state;
        auto block = std::make_unique<DesktopNotifyBlock>(notifications.get());
        block->resize(900, 200);
        block->show();
        if (!QTest::qWaitFor([&block] { return block->pill()->label() != u"檢查中"_s; }))
            qFatal("no state arrived");
        return block;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void init()
    {
        // A new channel for each test, so answers and call counts do not carry over.
        channel = std::make_unique<FakeMethodChannel>();
        notifications = std::make_unique<NativeNotifications>(channel.get());
    }
    void cleanup()
    {
        // The notifications go first, as they were given a pointer to the channel.
        notifications.reset();
        channel.reset();
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("action");
        // A provisional permission counts as allowed and offers no button. "unknown" and
        // "unsupported" read the same to the user.
        QTest::newRow("provisional") << u"provisional"_s << u"已允許"_s << QString();
        QTest::newRow("unknown") << u"unknown"_s << u"不支援"_s << QString();
        QTest::newRow("unsupported") << u"unsupported"_s << u"不支援"_s << QString();
        QTest::newRow("denied") << u"denied"_s << u"已關閉"_s << u"開啟系統設定"_s;
        QTest::newRow("notDetermined") << u"notDetermined"_s << u"尚未允許"_s << u"允許通知"_s;
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, pill);
        QFETCH(QString, action);
        auto block = make(state);
        QCOMPARE(block->pill()->label(), pill);
        // action() is null when there is nothing to press; the row writes that as an empty string.
        QCOMPARE(block->action() ? block->action()->text() : QString(), action);
        QVERIFY(block->explanation());
#ifndef Q_OS_MACOS
        QVERIFY(!block->explanation()->text().contains(u"macOS"_s));
#endif
    }

    // Granted: "已允許" at once; refused: "已關閉" with the way to the settings, which only opens.
    void allowThenRefuse()
    {
        auto block = make(u"notDetermined"_s);
        channel->answers[u"requestAuthorization"_s] = true;
        // Changed only after make() has read "notDetermined", so the pill can turn only through a
        // new read after the click.
        channel->answers[u"authorizationStatus"_s] = u"authorized"_s;
        block->action()->click();
        QTRY_COMPARE(block->pill()->label(), u"已允許"_s);
        QVERIFY(!block->action());
        QCOMPARE(channel->count(u"requestAuthorization"_s), 1);

        // make() puts the status answer back to "notDetermined", so the second block starts
        // undecided on the same channel.
        auto refused = make(u"notDetermined"_s);
        channel->answers[u"requestAuthorization"_s] = false;
        channel->answers[u"authorizationStatus"_s] = u"denied"_s;
        refused->action()->click();
        QTRY_COMPARE(refused->pill()->label(), u"已關閉"_s);
        // Opening the system settings is no answer in itself, so the click must not read the
        // status again; followsTheSystemOnActivation() covers the later read.
        const int reads = channel->count(u"authorizationStatus"_s);
        refused->action()->click();
        QTRY_COMPARE(channel->count(u"openSettings"_s), 1);
        QCOMPARE(channel->count(u"authorizationStatus"_s), reads);
    }

    // Changed in the system's settings: the next activation shows it without a click.
    void followsTheSystemOnActivation()
    {
        auto block = make(u"denied"_s);
        channel->answers[u"authorizationStatus"_s] = u"authorized"_s;
        // The signal is emitted by hand because a test cannot count on the desktop to switch
        // applications.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(block->pill()->label(), u"已允許"_s);
    }

    void layoutInBothThemes()
    {
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            // The three states differ in pill or button, so each layout is checked in both themes.
            // The block is deleted at the end of each pass.
            for (const QString &state : {u"notDetermined"_s, u"denied"_s, u"authorized"_s}) {
                auto block = make(state);
                QVERIFY(checkLayout(block.get(), u"desktop-notify-%1-%2"_s.arg(state, dark ? u"dark"_s : u"light"_s)));
            }
        }
        theme->setDark(false, false);
    }

    // The four store sections share one editor: a change made in one is still there in another;
    // the notification section shows the block above it.
    void storeSectionsShareOneEditor()
    {
        QVERIFY(startCloud());
        // The routes are in place before the sign-in, so the first requests already find them.
        FakeSettingsService::serve(*cloud)->document = currentStoreDocument();
        FakeLine::serve(*cloud);
        signInScoped(shopWorkspaceAt(u"0.12.0"_s));
        {
            SettingsPage page(nullptr, ws.get(), SettingsSection::shop);
            page.resize(1200, 900);
            page.show();
            QTRY_VERIFY(page.storeEditor() && page.storeEditor()->edit().settings());
            // Becomes null when the editor is deleted, which is how the end of the test sees that
            // it is gone.
            QPointer<StoreSettingsSection> editor = page.storeEditor();
            // Written straight into the edit and never saved, so it survives only while the same
            // editor does.
            editor->edit().values().greeting = u"改過的歡迎"_s;
            for (SettingsSection s : {SettingsSection::autoReply, SettingsSection::replyRules, SettingsSection::notify}) {
                page.setSection(s);
                QCoreApplication::processEvents();
                // The same object, not an equal one: a rebuilt editor would have lost the
                // greeting.
                QCOMPARE(page.storeEditor(), editor.data());
            }
            // The loop ended on the notification section, so its card and the desktop block must
            // both be there now.
            QVERIFY(editor->cards().contains(StoreCard::notify));
            QVERIFY(page.findChild<DesktopNotifyBlock *>());
            QVERIFY(editor->dirty());
            // The backup section is not a store section, so the page lets the editor go. The
            // deletion may come later, through the event loop, hence the wait.
            page.setSection(SettingsSection::backup);
            QTRY_VERIFY(!editor);
            QVERIFY(!page.storeEditor());
        }
        endWorkspace();
    }
};

QTEST_MAIN(TestDesktopNotifyBlock)
#include "tst_desktop_notify_block.moc"
