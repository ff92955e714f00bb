/*
 * Drives the login screen through its own fields and buttons, with an auth controller behind it
 * and a fake account server answering. Work in a test runs in a fixed order: accounts and stored
 * values go in first, then the controller starts, then the screen is built over it. Submitting
 * only starts a request, so checks of the busy state follow directly on the click or key, while
 * checks of the outcome wait on the event loop with the QTRY macros. Time for the resend cool-down
 * comes from the fixture's clock, which tests advance by hand before calling the tick themselves.
 * The server is started before and stopped after each test, so request counts begin anew.
 */
#include "core/auth_controller.h"
#include "core/platform_services.h"
#include "recording_url_opener.h"
#include "screens/login_screen.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/url_opening.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// QObject has to stay the first base, as moc requires. SignedInFixture carries no access word and
// is therefore a private base; server, auth, store and clock come to the tests from it.
class TestLoginScreen : public QObject, SignedInFixture {
    Q_OBJECT

    RecordingOpener opener;

    // Registers the one account that the tests sign in with. The flag picks the route a correct
    // password takes: false leads straight to the ready phase, true to the code form. Call it
    // before submitting, or the server knows no such account.
    void addAccount(bool twoFactor)
    {
        FakeAccount a;
        a.email = "shop@example.com";
        a.password = "secret";
        a.twoFactor = twoFactor;
        a.workspaces = Json::array({Json{{"id", "w1"}, {"shop_name", "小店"}, {"role", "owner"}}});
        server->addAccount(a);
    }

    // For tests that begin signed out. A failing QCOMPARE returns from this helper alone: the test
    // is marked failed, but the caller still runs on to its next line.
    void startAuth()
    {
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
    }

    // The default 900 by 600 is wide enough for the brand panel (from 820) but too low for the
    // chat preview, since 600 - 32 leaves a panel of 568. The screen gets a plain pointer to the
    // controller, so it must be destroyed before auth is; as a local of the test it goes before
    // cleanup() runs.
    std::unique_ptr<LoginScreen> makeScreen(QSize size = {900, 600})
    {
        auto screen = std::make_unique<LoginScreen>(auth.get());
        screen->resize(size);
        screen->show();
        QCoreApplication::processEvents(); // layouts settle
        return screen;
    }

    // Types the address and password into the form and presses the login button.
    static void submit(LoginScreen &screen, const QString &email, const QString &password)
    {
        // setText() puts the whole value in without key events, so the Enter handling of the
        // fields is passed by. Tests about keys type with QTest::keyClicks instead.
        screen.emailField()->setText(email);
        screen.passwordField()->setText(password);
        screen.loginButton()->click();
    }

    // Signs in with the code step pending and returns the screen showing the code form.
    std::unique_ptr<LoginScreen> openCodeForm()
    {
        // The account asks for a second factor, so the correct password below ends on the code
        // form and not in the ready phase.
        addAccount(true);
        startAuth();
        auto screen = makeScreen();
        submit(*screen, "shop@example.com", "secret");
        (void)QTest::qWaitFor([&] { return screen->showsCodeForm(); });
        // The result of the wait is dropped, because this helper cannot end the test. On a timeout
        // the screen still shows the password form, which is why callers start by checking
        // showsCodeForm().
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        // The opener is a member and outlives a single test, so addresses recorded by an earlier
        // one have to go before lists are compared.
        opener.opened.clear();
        setUrlOpener(&opener);
    }

    void cleanup()
    {
        // The opener was installed as a plain pointer to a member. Taking it out here means no
        // code reaches it through that pointer after the test object is gone.
        setUrlOpener(nullptr);
        stopAccountServer();
    }

    void invalidInputSendsNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        // An address without @ gets the same message as a missing one. Both fields are checked in
        // one go, so both messages appear together and not one after the other.
        QTest::newRow("no @ and no password") << "shop.example.com" << "" << "請輸入電子郵件" << "請輸入密碼";
        QTest::newRow("empty e-mail") << "" << "pw" << "請輸入電子郵件" << "";
        // "a@b" counts as good enough for the form: no dot is asked for after the @, and only the
        // password is complained about.
        QTest::newRow("no password") << "a@b" << "" << "" << "請輸入密碼";
    }
    void invalidInputSendsNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        startAuth();
        auto screen = makeScreen();
        submit(*screen, email, password);
        QCOMPARE(screen->emailFieldError(), emailError);
        QCOMPARE(screen->passwordFieldError(), passwordError);
        // The form refused the input by itself, so it must not have entered the busy state, which
        // would lock the fields.
        QVERIFY(!screen->isBusy());
        // One turn of the event loop gives a request that was wrongly queued the chance to go out
        // before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(server->count("login"), 0);
    }

    void signInWithEnterKeys()
    {
        addAccount(false);
        startAuth();
        auto screen = makeScreen();
        // Blanks and capitals are typed on purpose: the checks further down tell apart what the
        // form keeps and what the controller sends.
        QTest::keyClicks(screen->emailField(), "  Shop@Example.COM ");
        QTest::keyClick(screen->emailField(), Qt::Key_Return);
        // Return in the address field moves on to the password and submits nothing. focusWidget()
        // reports the focus inside the screen's window, so it does not depend on the window being
        // active.
        QCOMPARE(screen->focusWidget(), screen->passwordField());
        QTest::keyClicks(screen->passwordField(), "secret");
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        // Read straight after the key, before the event loop can deliver the reply. The lock on
        // the form has to be set in the key handler itself.
        QVERIFY(screen->isBusy());
        QVERIFY(!screen->loginButton()->isEnabled());
        QVERIFY(!screen->emailField()->isEnabled());
        // A second submit while the first runs sends nothing.
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        // click() on a disabled button does nothing, and the disabled field ignores the Return
        // above. The login count of 1 below covers both attempts.
        screen->loginButton()->click();

        QTRY_COMPARE(auth->phase(), AuthPhase::Ready);
        QCOMPARE(server->count("login"), 1);
        // The form handed over the address as typed; the controller trimmed and lower-cased it.
        QCOMPARE(jsonString(server->requestsFor("login").last().json->at("email")), QStringLiteral("shop@example.com"));
        QCOMPARE(auth->lastEmail(), QStringLiteral("shop@example.com"));
        // The form itself left the address as typed, and let go of the password once used.
        QCOMPARE(screen->emailField()->text(), QStringLiteral("  Shop@Example.COM "));
        // Completing the sign-in empties the password field. Compare the refused sign-in and the
        // pending code step, where the password stays in place.
        QCOMPARE(screen->passwordField()->text(), QString());
    }

    void refusedSignInShowsMessageAndKeepsFields()
    {
        addAccount(false);
        startAuth();
        auto screen = makeScreen();
        screen->emailField()->setText(QStringLiteral("shop@example.com"));
        // Focus is put in the password field first because the checks below follow where it goes
        // while the form is locked and after it is unlocked.
        screen->passwordField()->setFocus();
        QTest::keyClicks(screen->passwordField(), "wrong");
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        QVERIFY(screen->isBusy());
        // When a focused widget is disabled, Qt passes the focus to the next one in the chain. It
        // must not end up on the forgot-password button, where the next press of Space would open
        // the browser.
        QVERIFY(screen->focusWidget() != screen->forgotPasswordButton());
        QTRY_VERIFY(!screen->isBusy());
        // Once the refusal is in, the focus is back in the password field, so the user can correct
        // the password without reaching for the mouse.
        QCOMPARE(screen->focusWidget(), screen->passwordField());
        QCOMPARE(screen->passwordFormError(), std::optional<QString>("帳號或密碼錯誤"));
        QCOMPARE(screen->emailField()->text(), QStringLiteral("shop@example.com"));
        // The wrong password stays in the field, so a typing slip can be corrected instead of
        // typing it all again.
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("wrong"));
        QVERIFY(screen->loginButton()->isEnabled());
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
    }

    void openingState_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::newRow("remembered e-mail") << "shop@example.com";
        QTest::newRow("first sign-in") << "";
    }
    void openingState()
    {
        QFETCH(QString, remembered);
        // The value goes into the store before the controller starts. For the first sign-in the
        // key is left out altogether, as on a new installation.
        if (!remembered.isEmpty())
            store->values.insert(keys::kLastEmail, remembered);
        startAuth();
        auto screen = makeScreen();
        QCOMPARE(screen->emailField()->text(), remembered);
        // A further turn of the event loop, so that a focus change queued while the screen was
        // being shown has happened before it is checked.
        QCoreApplication::processEvents();
        // Compares two truth values: the focus is in the password field exactly when an address
        // was remembered. The other row only says that it is somewhere else.
        QCOMPARE(screen->focusWidget() == screen->passwordField(), !remembered.isEmpty());
        QVERIFY(!screen->passwordFormError());
    }

    void controllerMessageShowsWhenTheScreenOpens()
    {
        // A stored session that the server no longer accepts: the reason shows on the form.
        store->values.insert(keys::kToken, "stale");
        // No account was registered, so the server does not know the token and the controller ends
        // up logged out with a reason. The screen is built only afterwards and has to pick up that
        // existing message, as it saw no change happen.
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        auto screen = makeScreen();
        QCOMPARE(screen->passwordFormError(), std::optional<QString>("登入已失效，請重新登入"));
    }

    void passwordFieldIsMaskedAndCanBeShown()
    {
        startAuth();
        auto screen = makeScreen();
        QLineEdit *password = screen->passwordField();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(password->inputMethodHints().testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
        QAction *toggle = screen->passwordVisibilityAction();
        // The tool tip names what the next trigger will do, not the present state: masked text
        // offers to show, readable text offers to hide.
        QCOMPARE(toggle->toolTip(), QStringLiteral("顯示密碼"));
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("隱藏密碼"));
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The toggle is reachable with Tab, named for screen readers, and Space works it.
        QToolButton *toggleButton = nullptr;
        // The button inside the line edit is found through its default action, since the screen
        // only hands out the QAction. Without a match toggleButton stays null and the next check
        // stops the test.
        for (QToolButton *b : password->findChildren<QToolButton *>())
            if (b->defaultAction() == toggle)
                toggleButton = b;
        QVERIFY(toggleButton);
        QVERIFY(toggleButton->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(toggleButton);
        QVERIFY(a11y);
        // The two triggers above have brought the field back to masked, so the accessible name is
        // again the one that offers to show the password.
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("顯示密碼"));
        // This is the third toggle, from masked to readable, now through the keyboard. It needs
        // the button to accept key focus, checked above.
        QTest::keyClick(toggleButton, Qt::Key_Space);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(password->accessibleName(), QStringLiteral("密碼"));
        QCOMPARE(screen->emailField()->accessibleName(), QStringLiteral("電子郵件"));
    }

    void brandPanelFollowsTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("chat");
        // The width alone decides about the panel: at 819 it is absent although the window is 900
        // high. At 820, the first width that has it, a height of 600 still leaves out the chat
        // preview.
        QTest::newRow("819 wide") << QSize(819, 900) << false << false;
        QTest::newRow("820 wide") << QSize(820, 600) << true << false;
        QTest::newRow("tall") << QSize(1280, 820) << true << true;
        // The panel sits 16 px inside the window at the top and bottom.
        QTest::newRow("panel 640 tall") << QSize(1280, 672) << true << false;
        // The preview depends on the height of the panel, not of the window: 673 - 32 = 641 is
        // enough, while 672 - 32 = 640 in the row above is not.
        QTest::newRow("panel 641 tall") << QSize(1280, 673) << true << true;
    }
    void brandPanelFollowsTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, panel);
        QFETCH(bool, chat);
        startAuth();
        auto screen = makeScreen(size);
        QCOMPARE(screen->showsBrandPanel(), panel);
        QCOMPARE(screen->showsChatPreview(), chat);
        auto *brand = screen->findChild<QWidget *>("brandPanel");
        // The panel is looked up in the narrow row too, so it must exist there as a hidden widget
        // and not be missing from the tree.
        QVERIFY(brand);
        QCOMPARE(brand->isVisible(), panel);
        if (panel) {
            // The width belongs to the panel's parent and the height to the panel itself. For the
            // 820 by 600 row that means 410 for the parent and 600 - 32 = 568 for the panel.
            QCOMPARE(brand->parentWidget()->width(), loginBrandPanelWidth(size.width()));
            QCOMPARE(brand->height(), size.height() - 32);
        }
    }

    // A panel too short for the chat preview has none; the first time it grows tall enough the
    // preview is there with all its texts, and later changes of height show and hide that one.
    void chatPreviewArrivesWhenThePanelGrowsTall()
    {
        startAuth();
        auto screen = makeScreen({1280, 672});
        QVERIFY(!screen->showsChatPreview());
        // Not merely hidden: below the limit the preview has not been created at all.
        QVERIFY(!screen->findChild<QWidget *>("chatPreview"));
        // Panel heights become 788, 640 and 868, so the preview appears, hides and appears again.
        const auto heights = {820, 672, 900};
        for (const int height : heights) {
            screen->resize(1280, height);
            QCoreApplication::processEvents();
            const bool tall = height - 32 >= LoginScreen::kTallPanelFrom;
            QCOMPARE(screen->showsChatPreview(), tall);
            const QList<QWidget *> previews = screen->findChildren<QWidget *>("chatPreview");
            // Still exactly one after each change of height. The widget is created once and then
            // shown or hidden; a second one here would mean it is built anew on growing.
            QCOMPARE(previews.size(), 1);
            QCOMPARE(previews.first()->isVisible(), tall);
            QStringList texts;
            for (const KitText *text : previews.first()->findChildren<KitText *>())
                texts << text->text();
            // The texts are looked up in the hidden state as well, so hiding must not clear them.
            QVERIFY2(texts.contains(QStringLiteral("AI 客服運作中")), qPrintable(texts.join(u'|')));
            QVERIFY(texts.contains(QStringLiteral("請問明天下午兩點還可以預約剪髮嗎？")));
            QVERIFY(texts.contains(QStringLiteral("由 AI 依知識庫回覆")));
        }
        // It stands between the brand row and the headline.
        auto *preview = screen->findChild<QWidget *>("chatPreview");
        // The headline is found by its text. A null result stops the test at the next check,
        // before its geometry is used.
        auto *headline = [&]() -> QWidget * {
            for (KitText *text : screen->findChildren<KitText *>())
                if (text->text() == QStringLiteral("讓 AI 幫你"))
                    return text;
            return nullptr;
        }();
        QVERIFY(headline);
        // geometry() is relative to the parent, so this comparison holds only while preview and
        // headline are children of the same widget.
        QVERIFY(preview->geometry().bottom() < headline->geometry().top());
        QVERIFY(preview->geometry().top() > 40);
    }

    // The brand panel's first paint at a size draws straight onto the window and a later one
    // from the picture it keeps for that size: the two look the same, at each size.
    void brandPanelLooksTheSameFromItsKeptPicture()
    {
        startAuth();
        // This screen is never shown: grab() lays out and renders a hidden widget too. That keeps
        // the first paint at each size in the test's own hands, since no window system paint comes
        // before it.
        LoginScreen screen(auth.get());
        const auto sizes = {QSize(1280, 820), QSize(900, 600)};
        for (const QSize size : sizes) {
            screen.resize(size);
            const QImage first = screen.grab().toImage();
            const QImage later = screen.grab().toImage();
            QCOMPARE(later.size(), first.size());
            auto *brand = screen.findChild<QWidget *>("brandPanel");
            // isVisibleTo() asks whether the panel would show if the screen did. isVisible() would
            // be false here, because the screen itself is hidden.
            QVERIFY(brand && brand->isVisibleTo(&screen));
            QCOMPARE(brand->height(), size.height() - 32);
            // The panel's rectangle in the screen's coordinates, used below to address pixels of
            // the pictures. That equates widget units with pixels, so it needs a device pixel
            // ratio of 1.
            const QRect panel(brand->mapTo(&screen, QPoint(0, 0)), brand->size());
            // Only the rounded corners' soft edge may differ, by a level or two of rounding.
            const int r = 20;
            // True only within a 20 px square at one of the four corners. A point halfway up the
            // left edge is "left" but neither "top" nor "bottom", so a difference there counts as
            // elsewhere.
            auto nearCorner = [&](int x, int y) {
                const bool left = x < panel.left() + r, right = x > panel.right() - r;
                const bool top = y < panel.top() + r, bottom = y > panel.bottom() - r;
                return (left || right) && (top || bottom);
            };
            int worst = 0, elsewhere = 0;
            for (int y = 0; y < first.height(); ++y)
                for (int x = 0; x < first.width(); ++x) {
                    const QRgb a = first.pixel(x, y), b = later.pixel(x, y);
                    if (a == b)
                        continue;
                    if (!nearCorner(x, y))
                        ++elsewhere;
                    // The largest difference in one colour channel so far, corners included. The
                    // colours (10, 40, 20) and (11, 40, 18) give 2, which just passes.
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            QCOMPARE(elsewhere, 0);
            QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
            // The card is there: deep green low in the panel, where nothing stands over it.
            const QColor card = first.pixelColor(panel.center().x(), panel.bottom() - 24);
            // Keeps two blank pictures from passing as equal: white fails because its green is
            // 255, black because 0 is not greater than 0.
            QVERIFY2(card.green() > card.red() && card.green() < 60, qPrintable(card.name()));
        }
    }

    // A toast raised from the form stands over the form's area, not across the brand panel.
    void toastsStayBesideTheBrandPanel()
    {
        startAuth();
        auto screen = makeScreen({1280, 820});
        QVERIFY(screen->showsBrandPanel());
        ToastHost *host = ToastHost::of(screen->emailField());
        // The host nearest to the form must have a parent of its own below the window; a host on
        // the window itself would centre toasts over the brand panel as well.
        QVERIFY(host && host->parentWidget() != screen->window());
        host->showToast(QStringLiteral("無法開啟瀏覽器"));
        QCoreApplication::processEvents();
        // Both rectangles are mapped to the screen before they are compared, because the host's
        // own position is relative to its parent. A left edge above 0 shows that the area leaves
        // room beside it.
        const QRect area(host->parentWidget()->mapTo(screen.get(), QPoint(0, 0)), host->parentWidget()->size());
        QVERIFY(area.left() > 0);
        QVERIFY(area.contains(QRect(host->mapTo(screen.get(), QPoint(0, 0)), host->size())));
    }

    void layoutRules()
    {
        // The three widths fit half the window held between 400 and 640: 820 gives 410, 700 would
        // give 350 and is raised to 400, 1600 would give 800 and is cut to 640.
        QCOMPARE(loginBrandPanelWidth(820), 410);
        QCOMPARE(loginBrandPanelWidth(700), 400);
        QCOMPARE(loginBrandPanelWidth(1600), 640);
        QCOMPARE(resendButtonText(0), QStringLiteral("重寄驗證碼"));
        QCOMPARE(resendButtonText(59), QStringLiteral("重寄驗證碼（59 秒）"));
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1000);
        // Whole seconds only, with the rest dropped: 59,999 ms count as 59 and 999 ms as 0. Past
        // the moment the value turns negative, and -1,500 ms gives -1 because the division cuts
        // towards zero.
        QCOMPARE(resendSecondsLeft(t0, t0.addMSecs(59'999)), 59);
        QCOMPARE(resendSecondsLeft(t0, t0.addMSecs(999)), 0);
        QCOMPARE(resendSecondsLeft(t0, t0.addMSecs(-1500)), -1);
    }

    void vendorLinksOpenUnderTheAccountServer()
    {
        startAuth();
        auto screen = makeScreen();
        screen->forgotPasswordButton()->click();
        screen->registerButton()->click();
        // The trailing slash is stripped so that adding "/forgot.php" does not produce two slashes
        // and a different URL. The list comparison checks order and number too: one address for
        // each click.
        const QString base = server->baseUrl().toString(QUrl::StripTrailingSlash);
        QCOMPARE(opener.opened, (QList<QUrl>{QUrl(base + "/forgot.php"), QUrl(base + "/register.php")}));
    }

    void codeStepCoolDown_data()
    {
        QTest::addColumn<int>("resendAfter");
        QTest::newRow("resend_after 60") << 60;
        QTest::newRow("resend_after 30") << 30;
    }
    void codeStepCoolDown()
    {
        QFETCH(int, resendAfter);
        // Set before the sign-in, because the cool-down has to be known by the time the code form
        // opens.
        server->resendAfter = resendAfter;
        const auto counting = [](int s) { return QStringLiteral("重寄驗證碼（%1 秒）").arg(s); };
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        QVERIFY(!screen->findChild<QWidget *>("passwordForm")->isVisible());
        // The password form is hidden, not cleared: the password waits there in case the user goes
        // back to it.
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("secret"));
        QCoreApplication::processEvents();
        QCOMPARE(screen->focusWidget(), screen->codeField());

        // 10 ms into a cool-down of 60 s, 59,990 ms are left, which shows as 59. The tick is
        // called by hand so that the text follows the test's clock.
        clock.advance(10);
        screen->onResendTick();
        QCOMPARE(screen->resendButton()->text(), counting(resendAfter - 1));
        QVERIFY(!screen->resendButton()->isEnabled());
        clock.advance((resendAfter - 1) * 1000); // 990 ms left
        screen->onResendTick();
        // With 990 ms left the whole seconds are 0, so the button drops its counter and opens a
        // little before the full time is over.
        QCOMPARE(screen->resendButton()->text(), QStringLiteral("重寄驗證碼"));
        QVERIFY(screen->resendButton()->isEnabled());

        screen->resendButton()->click();
        // Disabled within the click itself, so a double click cannot ask for two codes.
        QVERIFY(!screen->resendButton()->isEnabled());
        QTRY_VERIFY(!screen->isCodeFormBusy());
        QCOMPARE(server->count("login_resend"), 1);
        QCOMPARE(screen->codeFormInfo(), std::optional<QString>("已重新寄出驗證碼，請到信箱查看（也看一下垃圾郵件匣）。"));
        QVERIFY(!screen->codeFormError());
        // The cool-down starts again from the new moment.
        clock.advance(1500);
        screen->onResendTick();
        // 1.5 s after the resend, 58,500 ms of 60 s remain, shown as 58, hence the minus 2. A
        // count still running from the first code would have been over by now.
        QCOMPARE(screen->resendButton()->text(), counting(resendAfter - 2));
        QVERIFY(!screen->resendButton()->isEnabled());
    }

    void shortCodeIsRefused()
    {
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        // Five digits do not trigger the automatic check. Return and the button are then tried in
        // turn, and the count of 0 at the end covers both ways of submitting.
        QTest::keyClicks(screen->codeField(), "12345");
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
        QCOMPARE(screen->codeFormError(), std::optional<QString>("請輸入 6 位數驗證碼"));
        screen->verifyButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(server->count("login_verify"), 0);
    }

    void sixthDigitVerifiesAtOnce_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        // Each row has to come out as 123456: dashes and blanks are dropped wherever they stand,
        // and of seven digits the first six are kept.
        QTest::newRow("typed with a dash and a blank") << "12-34 56" << false;
        QTest::newRow("pasted with blanks") << " 123 456 " << true;
        QTest::newRow("pasted seven digits") << "1234567" << true;
    }
    void sixthDigitVerifiesAtOnce()
    {
        QFETCH(QString, input);
        QFETCH(bool, paste);
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        QLineEdit *code = screen->codeField();
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            code->paste();
        } else {
            QTest::keyClicks(code, input);
        }
        QCOMPARE(code->text(), QStringLiteral("123456"));
        // Nothing was pressed: the sixth digit alone started the check. The field is locked at
        // once, so further keys cannot change the code or start a second request.
        QVERIFY(screen->isCodeFormBusy());
        QVERIFY(!code->isEnabled());
        QTRY_COMPARE(auth->phase(), AuthPhase::Ready);
        QCOMPARE(server->count("login_verify"), 1);
        QCOMPARE(jsonString(server->requestsFor("login_verify").last().json->at("code")), QStringLiteral("123456"));
    }

    void wrongCodeEmptiesTheField()
    {
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        clock.advance(10);
        QTest::keyClicks(screen->codeField(), "654321");
        // The field is emptied for a new attempt while the code step stays open, so a wrong code
        // does not cost the user the password step.
        QTRY_VERIFY(!screen->isCodeFormBusy());
        QCOMPARE(screen->codeFormError(), std::optional<QString>("驗證碼不正確"));
        QCOMPARE(screen->codeField()->text(), QString());
        QVERIFY(screen->showsCodeForm());
        screen->onResendTick();
        // The wrong code does not touch the cool-down, which still counts from the sending of the
        // code: 10 ms later 59 whole seconds are left.
        QCOMPARE(screen->resendButton()->text(), QStringLiteral("重寄驗證碼（59 秒）"));
    }

    void expiredCodeReturnsToThePasswordForm()
    {
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        // The scripted reply stands in for the server's normal answer. The code typed below is one
        // the server would otherwise accept, so the expiry alone sends the user back.
        server->script("login_verify", FakeReply::error(410, "challenge_expired", "驗證碼已過期，請重新登入"));
        QTest::keyClicks(screen->codeField(), "123456");
        QTRY_VERIFY(!screen->showsCodeForm());
        QVERIFY(screen->findChild<QWidget *>("passwordForm")->isVisible());
        // The code form is gone by now, so its message has to appear on the form that replaces it.
        QCOMPARE(screen->passwordFormError(), std::optional<QString>("驗證碼已過期，請重新登入"));
        QVERIFY(!screen->isBusy());
    }

    void otherAccountReturnsWithTheFieldsFilled()
    {
        auto screen = openCodeForm();
        QVERIFY(screen->showsCodeForm());
        screen->otherAccountButton()->click();
        // Checked without waiting: giving up the code step is a local change and needs no answer
        // from the server.
        QVERIFY(!auth->twoFactor());
        QVERIFY(!screen->showsCodeForm());
        QVERIFY(screen->findChild<QWidget *>("passwordForm")->isVisible());
        QCOMPARE(screen->emailField()->text(), QStringLiteral("shop@example.com"));
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("secret"));

        // A new sign-in starts a fresh code form.
        screen->loginButton()->click();
        // The kept fields are submitted as they are. The new code form must carry over neither an
        // error nor digits from the one that was left.
        QTRY_VERIFY(screen->showsCodeForm());
        QVERIFY(!screen->codeFormError());
        QCOMPARE(screen->codeField()->text(), QString());
    }

    void screenGoneBeforeTheReply()
    {
        addAccount(false);
        startAuth();
        auto screen = makeScreen();
        submit(*screen, "shop@example.com", "secret");
        // The screen is deleted before the event loop has run again, so the reply is sure to
        // arrive after it is gone.
        screen.reset();
        // The sign-in completes; its result has no form to go to and is dropped.
        QTRY_COMPARE(auth->phase(), AuthPhase::Ready);
    }
};

// Creates the application object and runs the private slots. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
