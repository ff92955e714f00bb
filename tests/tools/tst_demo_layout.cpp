// Every page of the console, signed in to the demo service's shop, checked as a user would see it:
// at 900, 1100 and 1600 px wide, in both themes. Nothing may lie outside what shows of its parent,
// no body with content may be flat, no text may be cut without an ellipsis and a tool tip, and no
// two laid-out widgets may overlap. Each failing page is saved beside the test ("layout-check").
#include "demo_data.h"

#include "core/auth_controller.h"
#include "core/ui_prefs.h"
#include "layout_check.h"
#include "manual_clock.h"
#include "screenshot_check.h"
#include "memory_secure_store.h"
#include "models/inbox/inbox_list_model.h"
#include "pages/inbox/inbox_list_pane.h"
#include "screens/home_shell.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "widgets/shell/sidebar.h"
#include "widgets/common/app_card.h"
#include "widgets/customer/customer_detail_view.h"
#include "widgets/customer/customer_list.h"
#include "widgets/customer/customer_roster.h"
#include <QToolButton>
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDialog>
#include <QListView>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;
using demo::DemoService;

namespace {

// The page has drawn what its first reads brought: no spinner turns, no loading placeholder is
// shown and no animation that ends is still running.
bool settled(const QWidget *window)
{
    for (const SpinnerWidget *spinner : window->findChildren<SpinnerWidget *>())
        if (spinner->isVisible())
            return false;
    for (const ShimmerWidget *skeleton : window->findChildren<ShimmerWidget *>())
        if (skeleton->isVisible())
            return false;
    for (const QAbstractAnimation *a : window->findChildren<QAbstractAnimation *>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1)
            return false;
    return true;
}

// The shown button of `window` whose text or accessible name is `text`.
QAbstractButton *findButton(QWidget *window, const QString &text)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text || b->toolTip() == text))
            return b;
    return nullptr;
}

// The dialog shown over the console, if any.
QDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The whole console signed in to the demo service's shop, in a window of 1600 × 900.
struct SignedInConsole {
    QNetworkAccessManager nam;
    DemoService service;
    MemorySecureStore store;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    UiPrefs prefs{&store};
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<HomeShell> home;

    // Signs `email` in and shows the console; false (with the reason logged) when it cannot.
    bool start(const QString &email)
    {
        if (!service.start())
            return false;
        auth = std::make_unique<AuthController>(&nam, service.accounts.baseUrl(), &store, u"9.9.9"_s, &clock);
        await(auth->start());
        if (const auto failure = await(auth->login(email, u"demo1234"_s))) {
            qWarning().noquote() << "sign-in failed:" << *failure;
            return false;
        }
        const ShellServices services{.nam = &nam, .clock = &clock, .prefs = &prefs};
        home = std::make_unique<HomeShell>(auth.get(), services);
        home->resize(1600, 900);
        home->show();
        return QTest::qWaitForWindowExposed(home.get()) && waitUntil([&] { return home->innerView() != nullptr; }, 10000);
    }
    InnerShellState *state() const { return home->innerView()->state(); }
};

} // namespace

class TestDemoLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }

    void everyPageAtEveryWidthInBothThemes_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("owner of 小島咖啡") << u"demo@tovalia.test"_s;
    }
    void everyPageAtEveryWidthInBothThemes()
    {
        QFETCH(QString, email);
        SignedInConsole console;
        QVERIFY(console.start(email));
        HomeShell &home = *console.home;
        InnerShellState *state = console.state();
        QStringList pages;
        const NavView nav = state->nav();
        for (const NavEntry *entry : nav.entries())
            pages << entry->id;

        // Each window is looked at once it has settled; a failing one is named (its issues are
        // printed and its picture saved by the check).
        QStringList problems;
        const auto look = [&](QWidget *window, const QString &name) {
            waitUntil([&] { return settled(window); }, 5000);
            // What the last reply rebuilt is laid out before it is looked at, as it is before
            // it is first painted.
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
            // Every window to look at by eye, when asked for.
            if (qEnvironmentVariableIsSet("TOVALIA_LAYOUT_SHOTS"))
                saveScreenshot(window->grab().toImage(), screenshotDir(u"layout-pages"_s) + u"/"_s + name + u".png"_s);
            if (!checkLayout(window, name))
                problems << name;
        };
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            for (const int width : {1600, 1100, 900}) {
                home.resize(width, 900);
                QCoreApplication::processEvents();
                home.innerView()->sidebar()->finishAnimation();
                const QString suffix = u"-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
                for (const QString &page : pages) {
                    state->go(page);
                    look(&home, page + suffix);
                }

                // What the user opens on the pages, by mouse: the conversation of the customer with
                // everything on record and her panel, and the bookings page's dialogs.
                state->go(u"inbox.all"_s);
                auto *pane = home.findChild<InboxListPane *>();
                QVERIFY(pane);
                QVERIFY(waitUntil([&] { return pane->list()->model() && pane->list()->model()->rowCount() > 0; }, 5000));
                QListView *list = pane->list();
                const auto *rows = static_cast<const ConversationListModel *>(list->model());
                int row = 0;
                while (row < rows->size() && rows->at(row).name() != u"李小姐")
                    ++row;
                QVERIFY(row < rows->size());
                list->scrollTo(list->model()->index(row, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
                look(&home, u"inbox.conversation"_s + suffix);
                if (auto *toggle = findButton(&home, u"顧客資料"_s)) {
                    toggle->click();
                    look(&home, u"inbox.panel"_s + suffix);
                }

                state->go(u"bookings.calendar"_s);
                for (const QString &action : {u"新增預約"_s, u"推播空檔"_s}) {
                    QAbstractButton *button = findButton(&home, action);
                    QVERIFY2(button, qPrintable(action));
                    QTest::mouseClick(button, Qt::LeftButton);
                    QDialog *dialog = nullptr;
                    QVERIFY(waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 5000));
                    look(dialog, u"bookings.dialog."_s + action + suffix);
                    // Closed by Esc, the dialog goes (it deletes itself) and the page's wait for
                    // its answer ends, before the next is opened.
                    QPointer<QDialog> closing(dialog);
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    QVERIFY(waitUntil([&] { return closing.isNull(); }, 5000));
                    QCoreApplication::processEvents();
                }

                // The shop hours' add-closure dialog, with some hours chosen.
                state->go(u"bookings.hours"_s);
                QAbstractButton *addClosure = findButton(&home, u"新增店休"_s);
                QVERIFY(addClosure);
                QTest::mouseClick(addClosure, Qt::LeftButton);
                QDialog *closureDialog = nullptr;
                QVERIFY(waitUntil([&] { return (closureDialog = shownDialog()) != nullptr; }, 5000));
                if (QAbstractButton *hours = findButton(closureDialog, u"指定時段"_s))
                    QTest::mouseClick(hours, Qt::LeftButton);
                look(closureDialog, u"bookings.dialog.新增店休"_s + suffix);
                QPointer<QDialog> closing(closureDialog);
                QTest::keyClick(closureDialog, Qt::Key_Escape);
                QVERIFY(waitUntil([&] { return closing.isNull(); }, 5000));
                QCoreApplication::processEvents();
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(u"issues in: "_s + problems.join(u", "_s)));
    }

    // At 900 px a customer's detail stands in the list's place; closing it (Esc or the back arrow)
    // gives the list its whole card back, its rows across the card and the pager under them, in
    // the console as the owner sees it.
    void closingACustomerInANarrowWindowGivesTheListItsCardBack_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("light, Esc") << false << true;
        QTest::newRow("light, back") << false << false;
        QTest::newRow("dark, Esc") << true << true;
        QTest::newRow("dark, back") << true << false;
    }
    void closingACustomerInANarrowWindowGivesTheListItsCardBack()
    {
        QFETCH(bool, dark);
        QFETCH(bool, byEscape);
        theme->setDark(dark, false);
        SignedInConsole console;
        QVERIFY(console.start(u"demo@tovalia.test"_s));
        HomeShell &home = *console.home;
        home.resize(900, 900);
        QCoreApplication::processEvents();
        home.innerView()->sidebar()->finishAnimation();
        console.state()->go(u"customers.list"_s);
        CustomerRosterView *roster = nullptr;
        QVERIFY(waitUntil([&] {
            roster = home.findChild<CustomerRosterView *>();
            return roster && roster->isVisible() && roster->cardState() == CustomerRosterView::CardState::page &&
                   roster->compactList()->isVisible() && settled(&home);
        }, 10000));
        QCoreApplication::processEvents();
        const QRect card = roster->listCard()->geometry();
        const QRect rows = roster->compactList()->geometry();
        const QString pager = roster->pagerText();
        QVERIFY(roster->pager()->isVisible());
        QVERIFY2(rows.width() >= card.width() - 2, qPrintable(u"rows %1 of card %2"_s.arg(rows.width()).arg(card.width())));

        roster->compactList()->tapRow(0);
        QVERIFY(waitUntil([&] {
            return roster->detailMode() == CustomerRosterView::DetailMode::alone && roster->detail() &&
                   roster->detail()->closeButton() && roster->detail()->closeButton()->isVisible() && settled(&home);
        }, 10000));
        QCOMPARE(roster->detailCloseKind(), u"back"_s);
        QVERIFY(!roster->listCard()->isVisible());
        if (byEscape) {
            roster->detail()->setFocus();
            QTest::keyClick(roster->detail(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(roster->detail()->closeButton(), Qt::LeftButton);
        }
        QCOMPARE(roster->detailMode(), CustomerRosterView::DetailMode::closed);
        QVERIFY(waitUntil([&] { return roster->listCard()->isVisible() && roster->listCard()->geometry() == card; }));
        QVERIFY(waitUntil([&] { return roster->compactList()->geometry() == rows; }));
        QVERIFY(roster->pager()->isVisible());
        QCOMPARE(roster->pagerText(), pager);
        QVERIFY(roster->pager()->geometry().bottom() < roster->listCard()->height());
        QVERIFY(checkLayout(&home, u"customers.list-closed-900"_s + (dark ? u"-dark"_s : u"-light"_s)));
    }
};

QTEST_MAIN(TestDemoLayout)
#include "tst_demo_layout.moc"
