/*
 * Opens the logout confirmation over a plain host window and checks its look and what each answer
 * does to the session. Every test starts from a fresh account server and a signed-in controller in
 * the Ready phase. openDialog() starts the confirmation coroutine, keeps its task in m_task and
 * finds the dialog among the host's children; the tests then answer it and watch the controller's
 * phase.
 */
#include "core/auth_controller.h"
#include "layout_check.h"
#include "signed_in_fixture.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/shell/confirm_logout.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// QObject has to be the first base class, as moc requires; the fixture brings the server and auth.
class TestConfirmLogout : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Parent of the dialog, and the place where openDialog() looks for it.
    std::unique_ptr<QWidget> host;

    AppDialog *openDialog()
    {
        // A QCoro task starts running at once and goes on to its first suspension, so the dialog
        // already exists when findChild() looks for it on the next line.
        m_task.emplace(confirmLogout(host.get(), auth.get()));
        auto *dialog = host->findChild<AppDialog *>(QStringLiteral("confirmLogoutDialog"));
        return dialog;
    }

    // Keeps the running confirmation between openDialog() and cleanup(); it is empty until a test
    // opens the dialog.
    std::optional<QCoro::Task<void>> m_task;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanupTestCase() { theme.reset(); }

    // A failed check in init() makes Qt Test skip the test function, so the tests can rely on the
    // Ready phase and a visible host.
    void init()
    {
        QVERIFY(startAccountServer());
        rememberSignIn(shopOwner(QStringLiteral("王小明"), {Json{{"id", "ws-1"}, {"shop_name", "小島咖啡"}}}),
                       QStringLiteral("ws-1"));
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        host->show();
    }
    void cleanup()
    {
        // The task and the host were given auth's raw pointer, so both go before the account
        // server is stopped.
        m_task.reset();
        host.reset();
        stopAccountServer();
    }

    void signOutButtonIsInTheErrorColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void signOutButtonIsInTheErrorColour()
    {
        QFETCH(bool, dark);
        // The scheme is set before the dialog opens, so the dialog is built in the colours it is
        // checked against.
        theme->setDark(dark, false);
        AppDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *logout = dialog->findChild<QPushButton *>(QStringLiteral("confirmLogoutButton"));
        QVERIFY(logout);
        QCOMPARE(logout->text(), QStringLiteral("登出"));
        QTRY_VERIFY(logout->isVisible());
        const QImage image = logout->grab().toImage();
        // Left of the label, clear of the rounded corners.
        QCOMPARE(image.pixelColor(6, image.height() / 2).rgb(), currentScheme().error.rgb());
        QVERIFY(checkLayout(dialog, dark ? QStringLiteral("confirm-logout-dark") : QStringLiteral("confirm-logout-light")));
        QTest::keyClick(dialog, Qt::Key_Escape);
    }

    // An empty answer stands for Escape; otherwise it is the text of the button to click.
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("登出") << "登出" << true;
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("dismissed") << QString() << false;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, signedOut);
        // The dialog deletes itself after an answer, and the QPointer lets the test notice that
        // without touching freed memory.
        QPointer<AppDialog> dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (answer.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QPushButton *chosen = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == answer)
                    chosen = b;
            QVERIFY(chosen);
            QTest::mouseClick(chosen, Qt::LeftButton);
        }
        // Waits for the dialog to go before looking at the phase. Ready was also the phase before
        // the answer, so checking it sooner would prove nothing about cancelling.
        QTRY_VERIFY(!dialog);
        if (signedOut)
            QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
        else
            QCOMPARE(auth->phase(), AuthPhase::Ready);
    }
};

QTEST_MAIN(TestConfirmLogout)
#include "tst_confirm_logout.moc"
