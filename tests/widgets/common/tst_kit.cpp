// Behaviour of the UI kit: meters, badges, pills, avatars and their pictures, placeholders, the
// dialog frame, the page header inside and outside the shell, and opening web addresses.
#include "layout_check.h"
#include "core/api_exception.h"
#include "core/platform_services.h"
#include "fake_cloud_service.h"
#include "shown_text.h"
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"
#include "widgets/common/meters.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/picture_loader.h"
#include "widgets/common/pill_switch.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/url_opening.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAccessible>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// Holds a refresh open until the test lets it finish.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // A signal is not remembered. A coroutine has to be suspended at its co_await before the test
    // emits this, or the emission passes unseen and the coroutine stays suspended.
    void opened();
};

// A refresh that counts itself and lasts until the gate opens.
QCoro::Task<void> refreshUntilOpened(Gate *gate, int *runs)
{
    // Counted before the first suspension. A QCoro task runs at once up to its first co_await, so
    // a refresh shows in the count while it is still held open.
    ++*runs;
    co_await qCoro(gate, &Gate::opened);
}

using namespace Qt::StringLiterals;


namespace {

// Takes the browser's place for openUrl: it keeps each address it is handed and reports whatever
// the test put in answer. It is installed by plain pointer through setUrlOpener, so a test takes
// it out again before the local object goes.
class RecordingOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        // Kept whatever the answer will be, so a test can tell an address that was handed over and
        // refused from one that never reached the opener.
        opened.append(url);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

// How a held save ends: normally, with the ApiException the app's own services use, or with a
// thrown int. The int is derived from no exception class, so only a catch (...) can receive it.
enum class SaveOutcome { saved, refused, oddFailure };

// The answer is copied into the coroutine when it is called, so changing ProbeSwitch::answer after
// the question was asked has no effect on it. The gate is kept as a pointer and has to outlive the
// wait.
QCoro::Task<bool> answerWhenOpened(Gate *gate, bool answer)
{
    co_await qCoro(gate, &Gate::opened);
    co_return answer;
}

QCoro::Task<void> saveWhenOpened(Gate *gate, SaveOutcome outcome)
{
    // The failures below are thrown after the wait. They are therefore stored in the task and come
    // out where the caller awaits the save, not where it calls it.
    co_await qCoro(gate, &Gate::opened);
    if (outcome == SaveOutcome::refused)
        throw ApiException(u"internal"_s, u"伺服器忙碌"_s, 500);
    if (outcome == SaveOutcome::oddFailure)
        throw 42;
}

// A switch's change whose question and save go on when the test opens their gates; it records
// what it asked, saved and showed.
struct ProbeSwitch {
    // Two gates let a test stop a change at either point: while the question is open, when nothing
    // may be saved yet, and while the save is under way, when there is no result yet.
    Gate question;
    Gate saving;
    bool answer = true;
    SaveOutcome outcome = SaveOutcome::saved;
    int asked = 0;
    QList<bool> saved;
    // The message of each snack with its error flag, in the order shown.
    QList<std::pair<QString, bool>> snacks;

    // Each call builds a new change over the same records, so one probe can follow several changes
    // in a row. The callbacks hold this, so the probe has to outlive every change started from it.
    PillSwitchChange change()
    {
        PillSwitchChange c;
        c.confirmOff = [this](QWidget *) {
            // Counted before the wait, so a test can check right after starting a change that the
            // question is open.
            ++asked;
            return answerWhenOpened(&question, answer);
        };
        c.save = [this](bool value) {
            // Appended before the save suspends. A test that sees the value here knows the save is
            // waiting at its gate, because saveWhenOpened runs up to its co_await in the same
            // call.
            saved.append(value);
            // The outcome is read at this moment, so a test sets it before the change reaches its
            // save.
            return saveWhenOpened(&saving, outcome);
        };
        // The exception's type is known only by throwing it again. A refusal gives its own
        // message, and the thrown int falls through to the general text.
        c.failureText = [](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &e) {
                return e.message;
            } catch (...) {
                return u"其他錯誤"_s;
            }
        };
        c.snack = [this](QWidget *, const QString &message, bool error) { snacks.append({message, error}); };
        // Put before the failure text: a refused save is told as "無法變更：" followed by "伺服器忙碌".
        c.failedPrefix = u"無法變更："_s;
        c.savedOn = u"已開啟"_s;
        c.savedOff = u"已關閉"_s;
        return c;
    }
};

using Snacks = QList<std::pair<QString, bool>>;

// Keeps the balance of registrations, not their total. One header gives 1, a header registered
// twice would give 2, and one removed twice would give -1.
struct CountingHost : ShellHeaderHost {
    void addHeader() override { ++count; }
    void removeHeader() override { --count; }
    int count = 0;
};

// The shell's page area with its scope and a header host that counts registrations.
class ShellWindow : public QWidget {
public:
    // The items get the ids bookings.e0, bookings.e1 and so on. Three make a sub-navigation; a
    // single one is used to show that a group of one entry has none.
    explicit ShellWindow(int itemCount = 3)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        area = new QWidget(this);
        areaLayout = new QVBoxLayout(area);
        areaLayout->setContentsMargins(0, 0, 0, 0);
        v->addWidget(area);
        QList<SubNavItem> items;
        for (int i = 0; i < itemCount; ++i)
            items.append({u"bookings.e%1"_s.arg(i), u"項目 %1"_s.arg(i), 0, QIcon()});
        // The first item is the current one. The scope is filled completely before it is
        // installed, so a header added to the area afterwards finds entry, icon, items and host in
        // place.
        scope.setCurrentEntryId(u"bookings.e0"_s);
        scope.setGroupIcon(lineIcon(Icon::calendar));
        scope.setItems(items);
        scope.setHeaderHost(&host);
        scope.install(area);
    }
    int headers() const { return host.count; }

    CountingHost host; // outlives the scope, as the shell's does
    // Members go in reverse order, so the scope is destroyed before the host above it. Widgets
    // still in the area go later than both, in the QWidget destructor.
    ShellScope scope;
    QWidget *area;
    QVBoxLayout *areaLayout;
};

} // namespace

// One ThemeManager serves all tests. Several of them end with the dark theme on, for example
// meterBarColour and buttonGrounds, so a new test may not count on the light one: it sets the
// theme itself or compares with the scheme and tokens in force at that moment.
class TestKit : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        // The tests switch between light and dark themselves with setDark.
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }

    void cleanupTestCase() { theme.reset(); }

    // The icon of a filled or tonal button is drawn in the button's text colour in both themes,
    // whatever colour the icon was made with: the "+" of "新增預約" must stand out on the fill.
    void filledButtonIconsTakeTheTextColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("tonal");
        QTest::newRow("filled light") << false << false;
        QTest::newRow("filled dark") << true << false;
        QTest::newRow("tonal light") << false << true;
        QTest::newRow("tonal dark") << true << true;
    }
    void filledButtonIconsTakeTheTextColour()
    {
        QFETCH(bool, dark);
        QFETCH(bool, tonal);
        theme->setDark(dark, false);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // The label is empty, so the icon stands alone in the middle and no letter in the text
        // colour can be counted as part of it.
        QPushButton *button = tonal ? tonalButton(QString()) : filledButton(QString());
        button->setIcon(lineIcon(Icon::add));
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const ColorScheme &s = currentScheme();
        const QColor text = tonal ? s.onSecondaryContainer : s.onPrimary;
        // The icon sits in the middle of the button: count its pixels in the text colour.
        const QImage shot = button->grab().toImage();
        // A square of 20 by 20 pixels around the centre, 400 in all. QRect::bottom() and right()
        // name the last row and column inside the rectangle, hence the <= in the loops.
        const QRect middle(shot.width() / 2 - 10, shot.height() / 2 - 10, 20, 20);
        int inText = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The channel differences are added up, out of at most 765, so that smoothed edge
                // pixels count too. Against a text colour of 255 in each channel, a grey of 215
                // differs by 120 and counts, while one of 200 differs by 165 and does not.
                if (std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) < 150)
                    ++inText;
            }
        // An icon is thin strokes on a wide ground, so 12 of the 400 pixels are enough. The count
        // is printed when the check fails.
        QVERIFY2(inText >= 12, qPrintable(QString::number(inText)));
        theme->setDark(false, false);
    }

    // Texts set side by side in a row (a pager's "第 1–50 筆，共 " 121 " 位顧客") stay side by side
    // when one of them becomes shorter.
    void textsInARowCloseUpWhenOneShortens()
    {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const TextStyle small = textStyle(TextRole::bodySmall);
        auto *lead = new KitText(u"共 "_s, small, &row);
        auto *total = new KitText(QString(), small.withWeight(600), &row);
        auto *tail = new KitText(u" 位顧客"_s, small, &row);
        for (KitText *t : {lead, total, tail}) {
            t->setMaxLines(1);
            layout->addWidget(t, 0, Qt::AlignVCenter);
        }
        // The stretch takes up what is left of the 400 pixels. Without it the three texts would
        // share the spare width and could not lie close together.
        layout->addStretch(1);
        row.resize(400, 40);
        total->setText(u"121"_s);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // After "121" the text gets shorter, then longer, then shorter again, so a width that only
        // ever grows would be caught at the first and the last step.
        for (const QString &text : {u"2"_s, u"12,345"_s, u"7"_s}) {
            total->setText(text);
            // The layout acts on a changed size hint from the event loop, so the new width is
            // waited for. With no spacing and no margins the tail then starts exactly where the
            // total ends.
            QTRY_COMPARE(total->width(), total->sizeHint().width());
            QCOMPARE(tail->x(), total->x() + total->width());
        }
    }

    // The rows hold what Qt gives a meaning of its own: "&" marks a shortcut letter in a button's
    // label, "&&" stands there for one "&", and tags and entities are markup. Each has to come out
    // with the characters it went in with, so "&&" stays two characters.
    void outsideTextShowsAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ampersand") << u"R&D"_s;
        QTest::newRow("spaced ampersand") << u"A & B"_s;
        QTest::newRow("two ampersands") << u"&&"_s;
        QTest::newRow("markup") << u"<b>VIP</b>"_s;
        QTest::newRow("entity") << u"&lt;b&gt;"_s;
    }
    // Names from outside on a button or in a tooltip: no shortcut letter, nothing read as markup.
    void outsideTextShowsAsItIs()
    {
        QFETCH(QString, text);
        QPushButton button(plainActionText(text));
        // Left as it is, "R&D" would be drawn as "RD" and would claim Alt+D.
        QVERIFY(QKeySequence::mnemonic(button.text()).isEmpty());
        // The name given to screen readers has the label's escaping undone, so it has to equal the
        // outside text again.
        QCOMPARE(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), text);
        // Qt shows a tooltip that looks like markup as rich text: "<b>VIP</b>" handed over
        // unchanged would appear as a bold VIP.
        QCOMPARE(shownToolTip(plainToolTip(text)), text);
    }

    // From 100 on the bar is in the error colour, whatever warnAt says; below that it takes the
    // warning colour once warnAt is passed, else the primary one. A warnAt of 101 can never come
    // first, which gives a meter that knows only the error. The fraction is percent / 100 held
    // between 0 and 1, and a value that is not a number counts as empty.
    void meterBarColour_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("warnAt");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<double>("fraction");
        QTest::newRow("over full") << 120.0 << 80.0 << "error" << 1.0;
        QTest::newRow("full") << 100.0 << 90.0 << "error" << 1.0;
        QTest::newRow("past warning") << 85.0 << 80.0 << "warning" << 0.85;
        QTest::newRow("below warning") << 50.0 << 80.0 << "primary" << 0.5;
        QTest::newRow("negative") << -5.0 << 80.0 << "primary" << 0.0;
        QTest::newRow("error only, full") << 100.0 << 101.0 << "error" << 1.0;
        // No rounding up: 99.9 is still below full, so the bar keeps the primary colour and the
        // fraction is 0.999.
        QTest::newRow("error only, just below") << 99.9 << 101.0 << "primary" << 0.999;
        QTest::newRow("not a number") << qQNaN() << 80.0 << "primary" << 0.0;
    }
    void meterBarColour()
    {
        QFETCH(double, percent);
        QFETCH(double, warnAt);
        QFETCH(QString, colour);
        QFETCH(double, fraction);
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            const AppTheme &t = currentTheme();
            // Read after the switch of theme, so the expected colours and the bar's own come from
            // the same theme.
            const QHash<QString, QColor> expected = {
                {u"error"_s, t.scheme.error}, {u"warning"_s, t.tokens.warning}, {u"primary"_s, t.scheme.primary}};
            MeterBar bar(percent, 6, warnAt);
            QCOMPARE(bar.fillColor(), expected.value(colour));
            // The fractions are compared with a small tolerance, as a value such as 0.85 has no
            // exact binary form.
            QVERIFY(qAbs(meterFraction(percent) - fraction) < 1e-9);
        }
        // A colour set by hand goes before the state: 120 percent would otherwise give the error
        // colour.
        MeterBar coloured(120, 6, 80);
        coloured.setColor(QColor(Qt::blue));
        QCOMPARE(coloured.fillColor(), QColor(Qt::blue));
    }

    // Numbers are written out up to 99, and from 100 on the badge says "99+", so its width stays
    // bounded.
    void countBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("many") << 12345 << "99+";
    }
    void countBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        CountBadge badge(count);
        QCOMPARE(badge.text(), text);
        QCOMPARE(badge.sizeHint().height(), 20);
        // Never narrower than its height of 20, so a single digit still sits in a round badge and
        // not in an upright oval.
        QVERIFY(badge.sizeHint().width() >= 20);
    }

    // A role the app does not know is shown by its own name in the neutral tone, so a new role
    // from the server stays readable. An empty one shows a dash and not an empty pill.
    void rolePill_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::addColumn<StatusTone>("tone");
        QTest::newRow("owner") << "owner" << "店主" << StatusTone::brand;
        QTest::newRow("manager") << "manager" << "店長" << StatusTone::info;
        QTest::newRow("frontdesk") << "frontdesk" << "櫃台" << StatusTone::success;
        QTest::newRow("staff") << "staff" << "服務人員" << StatusTone::neutral;
        QTest::newRow("unknown") << "guest" << "guest" << StatusTone::neutral;
        QTest::newRow("empty") << "" << "—" << StatusTone::neutral;
    }
    void rolePill()
    {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QFETCH(StatusTone, tone);
        RolePill pill(role);
        QCOMPARE(pill.label(), label);
        QCOMPARE(pill.tone(), tone);
        QVERIFY(!pill.showsDot());
    }

    void statusPillIconReplacesDot()
    {
        StatusPill pill(u"運作中"_s, StatusTone::success);
        pill.setDot(true);
        QVERIFY(pill.showsDot());
        // The dot is not switched off here. The icon takes its place by itself, as a pill shows
        // one mark at a time.
        pill.setIcon(lineIcon(Icon::check));
        QVERIFY(pill.showsIcon());
        QVERIFY(!pill.showsDot());
    }

    // The colour depends on the name alone, with blanks around it left out: "Bob" and "  Bob\t"
    // get the same one. The keys are spelled out because a changed mapping would give known people
    // another colour. The last name is one code point stored as two UTF-16 units, and has to be
    // read as one.
    void avatarTint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("blank") << "   " << "settings";
        QTest::newRow("empty") << "" << "settings";
        QTest::newRow("chinese") << "陳" << "customers";
        QTest::newRow("latin") << "AB" << "bookings";
        QTest::newRow("word") << "Bob" << "ai";
        QTest::newRow("blanks around") << "  Bob\t" << "ai";
        QTest::newRow("surrogate pair is one code point") << "𠀀" << "reports";
    }
    void avatarTint()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        for (const AppTokens *tokens : {&AppTokens::light(), &AppTokens::dark()}) {
            // Inside the class the plain name means this test method, which hides the function of
            // the same name, so the namespace has to be written. The same holds for avatarLetter
            // and openUrl.
            const GroupTint tint = tovalia::avatarTint(*tokens, name);
            QCOMPARE(tint.solid, tokens->groupColor(key).solid);
            QCOMPARE(tint.tint, tokens->groupColor(key).tint);
        }
    }

    // The letter is the first character as a reader sees it, which may be several code points: "e"
    // with a combining accent becomes "E" with that accent, and an emoji keeps its skin tone.
    // Cutting after one QChar would split both. A blank name gives "?".
    void avatarLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("blank") << " \t " << "?";
        QTest::newRow("lower case") << "bob" << "B";
        QTest::newRow("trimmed") << "  陳小明" << "陳";
        QTest::newRow("composed character") << u"e\u0301mile"_s << u"E\u0301"_s;
        QTest::newRow("emoji with modifier") << "👍🏽 Fan" << "👍🏽";
    }
    void avatarLetter()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(tovalia::avatarLetter(name), letter);
    }

    // Only complete http addresses without a user name start a request here. "httpx" begins with
    // the same four letters and must not pass, and the row with credentials names a picture the
    // fake server could deliver, so it is the address itself that is turned down.
    void avatarFetchesOnlyWebPictures_data()
    {
        QTest::addColumn<QString>("address"); // "%1" is the fake server's base
        QTest::addColumn<bool>("fetched");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "127.0.0.1/a.png" << false;
        QTest::newRow("http prefix only") << "httpx://127.0.0.1/a.png" << false;
        QTest::newRow("credentials") << "http://user:pw@%1/a.png" << false;
        QTest::newRow("http") << "http://%1/a.png" << true;
    }
    void avatarFetchesOnlyWebPictures()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        FakeCloudService server;
        QVERIFY(server.start());
        server.on(u"GET /a.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(8, 8), 200, "image/png"); });
        QNetworkAccessManager nam;
        // The port is known only once the server runs. The placeholder is filled in with replace()
        // because most rows have none, and QString::arg() warns about a string without a place
        // marker.
        const QString url = QString(address).replace(u"%1"_s, u"127.0.0.1:%1"_s.arg(server.port()));
        ContactAvatar avatar(u"王小美"_s, url, 20, &nam);
        // Decided in the constructor, with no event loop in between.
        QCOMPARE(avatar.fetchStarted(), fetched);
        if (fetched) {
            // Connecting after construction is early enough: the reply can arrive only through the
            // event loop, which first runs in wait().
            QSignalSpy settled(&avatar, &ContactAvatar::pictureSettled);
            QVERIFY(settled.wait(5000));
            QCOMPARE(settled.first().first().toBool(), true);
            QVERIFY(avatar.hasPicture());
            QCOMPARE(server.count(u"GET /a.png"_s), 1);
        }
        // Checked for each row, fetched or not: the letter belongs to the name and stays available
        // beside a picture.
        QCOMPARE(avatar.letter(), u"王"_s);
    }

    // Two ways to fail: an address the server was given no answer for, and a reply that calls
    // itself a PNG but cannot be decoded. Both have to end in pictureSettled(false), so whoever
    // waits for the picture is told, and the avatar goes on showing its letter.
    void avatarKeepsLetterWhenPictureFails()
    {
        FakeCloudService server;
        QVERIFY(server.start());
        server.on(u"GET /broken.png"_s,
                  [](const RecordedRequest &) { return FakeReply::raw("not a picture", 200, "image/png"); });
        QNetworkAccessManager nam;
        for (const QString &path : {u"/missing.png"_s, u"/broken.png"_s}) {
            ContactAvatar avatar(u"bob"_s, server.baseUrl().toString() + path, 20, &nam);
            QVERIFY(avatar.fetchStarted());
            QSignalSpy settled(&avatar, &ContactAvatar::pictureSettled);
            QVERIFY(settled.wait(5000));
            QCOMPARE(settled.first().first().toBool(), false);
            QVERIFY(!avatar.hasPicture());
            QCOMPARE(avatar.letter(), u"B"_s);
        }
    }

    void pictureLoaderCapsTheSizeAndSharesWhatItDecoded()
    {
        FakeCloudService server;
        QVERIFY(server.start());
        server.on(u"GET /big.png"_s, [](const RecordedRequest &) {
            // One byte over the limit, the smallest body that has to be refused. Its content is no
            // picture either, but the loader must settle with false and hold nothing.
            return FakeReply::raw(QByteArray(PictureLoader::kMaxPictureBytes + 1, 'x'), 200, "image/png");
        });
        server.on(u"GET /shared.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(8, 8), 200, "image/png"); });
        QNetworkAccessManager nam;
        const auto side = [] { return 40; };

        PictureLoader big(&nam, side, nullptr);
        QSignalSpy bigSettled(&big, &PictureLoader::settled);
        QVERIFY(big.setAddress(server.baseUrl().toString() + u"/big.png"_s));
        QVERIFY(bigSettled.wait(5000));
        QCOMPARE(bigSettled.first().first().toBool(), false);
        QVERIFY(big.picture().isNull());

        const QString shared = server.baseUrl().toString() + u"/shared.png"_s;
        PictureLoader first(&nam, side, nullptr);
        QSignalSpy firstSettled(&first, &PictureLoader::settled);
        QVERIFY(first.setAddress(shared));
        // Asking again for the address already under way returns false and starts nothing. The
        // single request counted at the end covers this call too.
        QVERIFY(!first.setAddress(shared)); // already on its way
        QVERIFY(firstSettled.wait(5000));
        QCOMPARE(firstSettled.first().first().toBool(), true);
        QVERIFY(!first.picture().isNull());

        // A second holder of the same picture at the same size gets it without a request.
        PictureLoader second(&nam, side, nullptr);
        // The address is new to this loader, so the call returns true, yet the picture is there at
        // once: no request is started and no signal waited for. The first loader is still alive
        // and holds the same picture at this point.
        QVERIFY(second.setAddress(shared));
        QVERIFY(!second.fetchStarted());
        QCOMPARE(second.picture(), first.picture());
        QCOMPARE(server.count(u"GET /shared.png"_s), 1);
    }

    // Three cases around the worker: a picture with too many pixels, an address that changes
    // during decoding, and a loader deleted during decoding. The last two need the decoding to be
    // under way at the right moment, which the flags below prove.
    void pictureLoaderDecodesAwayFromTheUiThread()
    {
        FakeCloudService server;
        QVERIFY(server.start());
        // 5000 × 4000 pixels: a small file, but more pixels than an avatar may decode.
        QImage huge(5000, 4000, QImage::Format_Mono);
        // One bit for each of the 20 million pixels, all alike, so the PNG comes out small.
        huge.fill(0);
        QByteArray hugeBytes;
        QBuffer buffer(&hugeBytes);
        buffer.open(QIODevice::WriteOnly);
        huge.save(&buffer, "PNG");
        // A precondition of the case below: the file is under the byte limit, so a refusal can
        // only come from its pixels.
        QVERIFY(hugeBytes.size() < PictureLoader::kMaxPictureBytes);
        server.on(u"GET /huge.png"_s, [hugeBytes](const RecordedRequest &) { return FakeReply::raw(hugeBytes, 200, "image/png"); });
        server.on(u"GET /slow.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(1500, 1500), 200, "image/png"); });
        server.on(u"GET /small.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(8, 8), 200, "image/png"); });
        QNetworkAccessManager nam;
        const auto side = [] { return 40; };
        const QString base = server.baseUrl().toString();

        PictureLoader tooLarge(&nam, side, nullptr);
        QSignalSpy tooLargeSettled(&tooLarge, &PictureLoader::settled);
        tooLarge.setAddress(base + u"/huge.png"_s);
        QVERIFY(tooLargeSettled.wait(5000));
        QCOMPARE(tooLargeSettled.first().first().toBool(), false);
        QVERIFY(tooLarge.picture().isNull());

        // The address changes while the first picture is decoded: only the second arrives. (A
        // queued call after the reply's end runs before the worker's result can come back.)
        PictureLoader moved(&nam, side, nullptr);
        // Set up before the first address, so a result of the first picture delivered by mistake
        // would be counted as well.
        QSignalSpy movedSettled(&moved, &PictureLoader::settled);
        bool wasDecoding = false;
        {
            // The context of the connection. When it goes at the closing brace the connection goes
            // too, and later replies no longer touch the flag or the address.
            QObject step;
            connect(&nam, &QNetworkAccessManager::finished, &step, [&] {
                // Read before setAddress, which sets the loader on another picture and so changes
                // what decoding() would say.
                wasDecoding = moved.decoding();
                moved.setAddress(base + u"/small.png"_s);
            }, Qt::QueuedConnection);
            moved.setAddress(base + u"/slow.png"_s);
            // Without this the test could pass although the address changed too early or too late.
            QTRY_VERIFY_WITH_TIMEOUT(wasDecoding, 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(movedSettled.size(), 1, 5000);
        // The first picture may still be in a worker. Waiting for the pool and then running the
        // event loop for a moment gives its result every chance to arrive, and the count still has
        // to be 1.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        QCOMPARE(movedSettled.size(), 1);
        // 8 by 8 is small.png. The size also shows that a picture smaller than the wanted side is
        // not enlarged to 40.
        QCOMPARE(moved.picture().size(), QSize(8, 8));

        // The holder goes while its picture is decoded: nothing is delivered anywhere.
        int delivered = 0;
        // A receiver apart from the loader. A late signal would be counted here, after the loader
        // itself is gone.
        QObject context;
        auto *gone = new PictureLoader(&nam, side, nullptr);
        connect(gone, &PictureLoader::settled, &context, [&delivered] { ++delivered; });
        bool goneWhileDecoding = false;
        {
            QObject step;
            connect(&nam, &QNetworkAccessManager::finished, &step, [&] {
                goneWhileDecoding = gone->decoding();
                // Deleted from a queued call, not from inside one of the loader's own signals. No
                // other request is under way by now, so this runs once.
                delete gone;
            }, Qt::QueuedConnection);
            // The query makes this an address not seen before, so a picture decoded earlier from
            // slow.png cannot be handed over at once and skip the decoding.
            gone->setAddress(base + u"/slow.png?gone"_s);
            QTRY_VERIFY_WITH_TIMEOUT(goneWhileDecoding, 5000);
        }
        // The worker finishes its decoding although nobody waits for it any more. After the pool
        // is empty and the events have run, a stray delivery would have shown.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        QCOMPARE(delivered, 0);
    }

    // The natural width is kept by font and text, and never outlives a change of either: at every
    // step it is the widest paragraph's advance in the font in force (rounded up, plus one).
    void naturalWidthFollowsTextAndFont()
    {
        KitText text(u"預約"_s, textStyle(TextRole::bodySmall));
        // Unequal margins, 3 on the left and 5 on the right, so counting one of them twice or not
        // at all changes the sum.
        text.setContentsMargins(3, 0, 5, 0);
        const auto expected = [&] {
            const QFontMetricsF fm(text.font());
            qreal widest = 0;
            for (const QString &para : text.text().split(u'\n'))
                widest = std::max(widest, fm.horizontalAdvance(para));
            // For a widest paragraph of 26.4 pixels this gives 27 + 1 + 3 + 5 = 36. Rounding down
            // would make the text wrap or be cut at its own natural width.
            return int(std::ceil(widest)) + 1 + 3 + 5;
        };
        // Text and font change in turn, so neither may rest on a width measured for the other. The
        // last step empties the text, which leaves 0 + 1 + 3 + 5 = 9.
        const auto steps = std::initializer_list<std::function<void()>>{
            [&] {},
            [&] { text.setText(u"今天的預約與明天的提醒"_s); },
            [&] { text.setTextStyle(textStyle(TextRole::headlineLarge)); },
            [&] { text.setText(u"短\n第二段比第一段長得多"_s); },
            [&] { text.setTextStyle(textStyle(TextRole::bodySmall)); },
            [&] { text.setText(u"Mia 14:00"_s); },
            [&] { text.setTextStyle(textStyle(TextRole::bodySmall).withWeight(700)); },
            [&] { text.setText(QString()); },
        };
        // Each step changes the width, so an answer kept from the step before would show.
        int previous = -1;
        // The start value of -1 is no possible width, so the first step passes the comparison with
        // the one before.
        for (const auto &step : steps) {
            step();
            QCOMPARE(text.sizeHint().width(), expected());
            QVERIFY(text.sizeHint().width() != previous);
            previous = text.sizeHint().width();
        }
        // The same text in another font measures in that font.
        KitText big(u"預約"_s, textStyle(TextRole::headlineLarge));
        KitText small(u"預約"_s, textStyle(TextRole::bodySmall));
        QVERIFY(big.sizeHint().width() > small.sizeHint().width());
    }

    // The lines kept for earlier widths never outlive a change of text, font or line limit: at
    // every step the text wraps as a fresh one with the same settings does.
    void textLinesFollowWidthTextAndLimit()
    {
        const QString longText = u"顧客問到的營業時間、公休日與預約方式，AI 都會從知識庫裡找答案再回覆。"_s;
        KitText text(longText);
        // A new KitText has no lines kept from earlier widths, so its answer is worked out from
        // nothing and can serve as the measure.
        const auto fresh = [&](int width) {
            KitText other(text.text());
            other.setFont(text.font());
            other.setMaxLines(text.maxLines());
            return other.lineCountFor(width);
        };
        const auto sameAsFresh = [&] {
            // Widths come back after others have been asked, 300 four times and 60 and 120 twice
            // each, so answers taken from the kept lines are checked as well as new ones.
            for (int width : {60, 300, 120, 300, 60, 900, 120, 45, 300})
                if (text.lineCountFor(width) != fresh(width))
                    return false;
            return true;
        };
        QVERIFY(sameAsFresh());
        // Makes sure the width matters for this text. If it took the same number of lines
        // everywhere, a stale answer would look right.
        QVERIFY(text.lineCountFor(60) > text.lineCountFor(300));
        text.setText(u"短"_s);
        // 60 was asked before with the long text, which took more lines, so an answer kept from
        // then would not be 1.
        QCOMPARE(text.lineCountFor(60), 1);
        QVERIFY(sameAsFresh());
        text.setText(longText);
        text.setMaxLines(2);
        QCOMPARE(text.lineCountFor(60), 2);
        QVERIFY(sameAsFresh());
        // Set through QWidget's own setFont and not as a text style: the kept lines have to give
        // way to a font that arrives this way too.
        QFont bigger = text.font();
        bigger.setPixelSize(40);
        text.setFont(bigger);
        text.setMaxLines(0);
        QVERIFY(sameAsFresh());
    }

    // The line before a child is set in according to the child below it: 54 before a row with an
    // icon, so that it starts past the icon, and 20 before anything else, here the plain text. The
    // first child has no line, told by -1. The line at index 3 follows a text but precedes a row,
    // and gets 54.
    void settingsGroupLines()
    {
        SettingsGroup group;
        group.addChild(new SettingsRow(u"店名"_s, lineIcon(Icon::store)));
        group.addChild(new SettingsRow(u"通知"_s, lineIcon(Icon::bell)));
        group.addChild(new KitText(u"其他"_s));
        group.addChild(new SettingsRow(u"雲端"_s, lineIcon(Icon::cloud)));
        QCOMPARE(group.lineInsetBefore(0), -1);
        QCOMPARE(group.lineInsetBefore(1), 54);
        QCOMPARE(group.lineInsetBefore(2), 20);
        QCOMPARE(group.lineInsetBefore(3), 54);
    }

    void skeletonListLines()
    {
        SkeletonList list(4, true, 64);
        list.resize(400, list.sizeHint().height());
        // Four rows of 64 and 8 more: 264.
        QCOMPARE(list.sizeHint().height(), 4 * 64 + 8);
        // What is left for the lines of a row: 400 less 16 on either side, the 36 of the leading
        // box and a gap of 12 makes 320. The first line of row 0 is then 0.45 × 320 = 144 wide.
        const qreal avail = 400 - 16 - 16 - 36 - 12;
        // The first lines repeat every three rows, so row 3 is back at 0.45, and the second lines
        // alternate. Uneven lengths make the placeholder look like text.
        const QList<qreal> first = {0.45, 0.57, 0.69, 0.45};
        const QList<qreal> second = {0.70, 0.55, 0.70, 0.55};
        for (int i = 0; i < 4; ++i) {
            const QList<QRectF> boxes = list.rowBoxes(i);
            QCOMPARE(boxes.size(), 3);
            QCOMPARE(boxes.at(0).size(), QSizeF(36, 36));
            QVERIFY(qAbs(boxes.at(1).width() / avail - first.at(i)) < 1e-6);
            QVERIFY(qAbs(boxes.at(2).width() / avail - second.at(i)) < 1e-6);
            QCOMPARE(boxes.at(1).height(), 13.0);
            // For a QRectF, bottom() is top plus height, so this difference is the gap itself and
            // needs no correction by one pixel as with QRect.
            QCOMPARE(boxes.at(2).top() - boxes.at(1).bottom(), 8.0);
        }
        SkeletonList plain(1, false, 48, QMargins(0, 0, 0, 0));
        plain.resize(200, 48);
        // Without the leading box two lines remain, and with no margins they may use the full 200:
        // the first is 90 wide.
        QCOMPARE(plain.rowBoxes(0).size(), 2);
        QCOMPARE(plain.rowBoxes(0).at(0).width(), 200 * 0.45);
    }

    // The last line is short, 0.55 of the width, and those before it 0.9, like the end of a
    // paragraph. A single line counts as the last one.
    void skeletonCardLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::newRow("none") << 0 << QList<qreal>{};
        QTest::newRow("one") << 1 << QList<qreal>{0.55};
        QTest::newRow("three") << 3 << QList<qreal>{0.9, 0.9, 0.55};
    }
    void skeletonCardLines()
    {
        QFETCH(int, lines);
        QFETCH(QList<qreal>, widths);
        SkeletonCard card(lines);
        card.resize(340, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QList<QRectF> boxes = card.boxes();
        // Two boxes come before the lines, so line i is box 2 + i, and a card of no lines still
        // has those two.
        QCOMPARE(boxes.size(), 2 + widths.size());
        const qreal w = card.body()->width();
        for (qsizetype i = 0; i < widths.size(); ++i)
            QVERIFY(qAbs(boxes.at(2 + i).width() / w - widths.at(i)) < 1e-6);
    }

    // Built but not shown, shown, hidden again: the animation follows the visibility, so a
    // placeholder nobody sees costs no repainting.
    void skeletonShimmersOnlyWhileShown()
    {
        QWidget window;
        auto *v = new QVBoxLayout(&window);
        auto *box = new Skeleton(std::nullopt, 14, 6);
        v->addWidget(box);
        QVERIFY(!box->isShimmering());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(box->isShimmering());
        window.hide();
        QVERIFY(!box->isShimmering());
    }

    // A scrolling dialog body shows the dialog's own surface, not the page's canvas (a scroll
    // area fills what it holds unless told otherwise).
    void scrollingDialogBodyShowsTheDialogSurface_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void scrollingDialogBodyShowsTheDialogSurface()
    {
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *content = new QWidget;
        content->setFixedSize(300, 900); // taller than the dialog may be: the body scrolls
        auto *dialog = new AppDialog(u"標題"_s, lineIcon(Icon::add), content, dialogParentOf(&window));
        dialog->setScrollable(true);
        // The dialog is made with new and deleted through close() at the end.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *scroll = dialog->findChild<QScrollArea *>();
        QVERIFY(scroll && scroll->widget());
        const QImage shot = dialog->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        // Gives the colour at a point of any widget in the dialog. The point is first taken over
        // into the dialog's coordinates, then multiplied by the pixel ratio, because the image
        // counts device pixels: x = 6 is column 12 at a ratio of 2.
        const auto at = [&](QWidget *w, QPoint p) {
            const QPoint d = w->mapTo(dialog, p);
            return shot.pixelColor(int(d.x() * dpr), int(d.y() * dpr)).rgb();
        };
        // Left of the content, inside the body's padding; beside it, the dialog's header.
        const QRgb body = at(scroll->widget(), QPoint(6, 12));
        // Close to the top edge in the middle, where the dialog's own surface shows without text
        // or icon.
        const QRgb header = at(dialog, QPoint(dialog->width() / 2, 6));
        QCOMPARE(body, header);
        // Tells the wrong ground by name, and shows that the two surfaces differ in this theme,
        // without which the comparison above would prove little.
        QVERIFY(body != currentTokens().canvas.rgb());
        dialog->close();
    }

    // A dialog is at least 360 wide, unless its maximum is smaller. With a maximum of 300 both
    // bounds meet and the width has to be exactly 300; with 480 it may lie anywhere from 360 to
    // 480.
    void dialogWidth_data()
    {
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("lowest");
        QTest::newRow("narrow form") << 300 << 300;
        QTest::newRow("most dialogs") << 480 << 360;
        QTest::newRow("wide form") << 900 << 360;
    }
    void dialogWidth()
    {
        QFETCH(int, maxWidth);
        QFETCH(int, lowest);
        QWidget window;
        window.resize(1200, 800);
        window.show();
        AppDialog dialog(u"標題"_s, lineIcon(Icon::add), new KitText(u"內容"_s), dialogParentOf(&window));
        dialog.setMaxWidth(maxWidth);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() >= lowest);
        QVERIFY(dialog.width() <= maxWidth);
        QVERIFY(checkLayout(&dialog, u"dialog-width-%1"_s.arg(maxWidth)));
        // Escape is QDialog's own way out and has to go on working in the dialog frame.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    void dialogFooterAndChip()
    {
        AppDialog plain(u"新增"_s, lineIcon(Icon::add), new KitText(u"內容"_s));
        // The footer exists only once there are actions to put in it.
        QVERIFY(!plain.hasFooter());
        // Dialogs lie outside the shell: without a key the chip takes the overview colour.
        QCOMPARE(plain.chip()->tint().solid, currentTokens().groupColor(u"overview"_s).solid);
        plain.setActions({outlinedButton(u"取消"_s)});
        QVERIFY(plain.hasFooter());

        AppDialog destructive(u"刪除"_s, lineIcon(Icon::person), new KitText(u"內容"_s));
        destructive.setGroupKey(u"customers"_s);
        QCOMPARE(destructive.chip()->tint().solid, currentTokens().groupColor(u"customers"_s).solid);
        // The group key set above stays, yet the chip turns to the error colour: destructive goes
        // before the group.
        destructive.setDestructive(true);
        QCOMPARE(destructive.chip()->tint().solid, currentScheme().error);

        QWidget window;
        window.resize(900, 600);
        window.show();
        AppDialog closable(u"設定"_s, lineIcon(Icon::settings), new KitText(u"內容"_s), dialogParentOf(&window));
        closable.setShowClose(true);
        closable.open();
        QVERIFY(QTest::qWaitForWindowExposed(&closable));
        QVERIFY(checkLayout(&closable, u"dialog-closable"_s));
        QSignalSpy finished(&closable, &QDialog::finished);
        auto *close = closable.findChild<QToolButton *>();
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->toolTip().contains(u"關閉"_s), true);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // The close button ends the dialog as Rejected, as Escape does, so a caller can treat both
        // as a cancel.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    }

    void scrollBarOnlyWhenTheContentDoesNotFit()
    {
        QWidget window;
        window.resize(800, 500);
        window.show();
        auto *small = new KitText(u"內容"_s);
        AppDialog fits(u"新增"_s, lineIcon(Icon::add), small, &window);
        fits.setScrollable(true);
        fits.open();
        QVERIFY(QTest::qWaitForWindowExposed(&fits));
        QVERIFY(checkLayout(&fits, u"dialog-scroll-fits"_s));
        auto *scroll = fits.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The body is scrollable, but content that fits must not get an idle bar beside it.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        auto *tall = new QWidget;
        tall->setMinimumHeight(2000);
        AppDialog overflows(u"新增"_s, lineIcon(Icon::add), tall, &window);
        overflows.setScrollable(true);
        overflows.open();
        QVERIFY(QTest::qWaitForWindowExposed(&overflows));
        // The content asks for 2000 pixels, and the dialog still stays lower than the window's
        // 500. The rest is reached by scrolling.
        QVERIFY(overflows.height() < 500);
        // Waited for, as the scroll range is settled while the layout is worked through.
        QTRY_VERIFY(overflows.findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        QVERIFY(checkLayout(&overflows, u"dialog-scroll-overflows"_s));
    }

    void iconsInsideFieldsHaveNames()
    {
        QLineEdit field;
        // Qt makes a small tool button inside the line edit for each such icon, and the clear
        // button is one more. They have no text of their own, so a screen reader would find them
        // nameless.
        field.addAction(lineIcon(Icon::search), QLineEdit::LeadingPosition);
        field.setClearButtonEnabled(true);
        nameFieldIcons(&field, u"搜尋顧客"_s);
        ToolbarSearch search(u"搜尋預約"_s);
        QStringList names;
        // The cast gives both entries one type, which the braced list needs.
        for (QWidget *owner : {static_cast<QWidget *>(&field), static_cast<QWidget *>(&search)}) {
            for (QToolButton *button : owner->findChildren<QToolButton *>()) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
                QVERIFY(iface);
                names << iface->text(QAccessible::Name);
            }
        }
        // Two buttons in each of the two fields. A clear button counts while it is hidden in an
        // empty field, as findChildren does not look at visibility.
        QCOMPARE(names.size(), 4);
        QVERIFY(!names.contains(QString()));
        QVERIFY(names.contains(u"搜尋顧客"_s));
        QVERIFY(names.contains(u"清除"_s));
    }

    // Where a chip's colour comes from, the later going before the earlier: the overview colour
    // outside a shell, the group of the shell's current entry, a key set on the chip, a colour set
    // on the chip.
    void groupColourFollowsTheShell()
    {
        ShellWindow shell;
        shell.scope.setCurrentEntryId(u"inbox.all"_s);
        auto *inside = new IconChip(lineIcon(Icon::chat), 32);
        shell.areaLayout->addWidget(inside);
        IconChip outside(lineIcon(Icon::chat), 32);
        // The entry "inbox.all" belongs to the group "service", so the group is looked up from the
        // entry and is not simply the part before the dot.
        QCOMPARE(inside->tint().solid, currentTokens().groupColor(u"service"_s).solid);
        QCOMPARE(outside.tint().solid, currentTokens().groupColor(u"overview"_s).solid);
        inside->setGroupKey(u"ai"_s);
        QCOMPARE(inside->tint().solid, currentTokens().groupColor(u"ai"_s).solid);
        inside->setColor(QColor::fromRgba(0xFF112233));
        QCOMPARE(inside->tint().solid.rgba(), 0xFF112233u);
        // The light ground is the same colour with the theme's alpha. The tolerance covers an
        // alpha rounded to 8 bits, where one step is about 0.004.
        QVERIFY(qAbs(inside->tint().tint.alphaF() - currentTokens().tintAlpha()) < 0.005);
    }

    void emptyStateActionsSecondaryFirst()
    {
        EmptyState::Options options;
        options.action = filledButton(u"新增"_s);
        options.secondaryAction = outlinedButton(u"略過"_s);
        options.compact = true;
        EmptyState state(lineIcon(Icon::inbox), u"沒有資料"_s, u"說明"_s, options);
        state.resize(420, 400);
        state.show();
        QVERIFY(QTest::qWaitForWindowExposed(&state));
        // Both places are taken relative to the whole state, as the buttons may sit in an inner
        // row. The main action comes last, on the right.
        QVERIFY(options.secondaryAction->mapTo(&state, QPoint()).x() < options.action->mapTo(&state, QPoint()).x());
    }

    // The title is given up below 560 pixels, so the two rows lie on either side of the border.
    void pageHeaderInsideTheShell_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("title");
        QTest::newRow("559") << 559 << false;
        QTest::newRow("560") << 560 << true;
    }
    void pageHeaderInsideTheShell()
    {
        QFETCH(int, width);
        QFETCH(bool, title);
        ShellWindow shell;
        auto *header = new PageHeader(u"預約"_s);
        // The trailing underscore is needed because export is a C++ keyword.
        QPushButton *export_ = outlinedButton(u"匯出"_s);
        QPushButton *create = filledButton(u"新增預約"_s);
        header->setActions({export_, create});
        shell.areaLayout->addWidget(header);
        shell.areaLayout->addStretch(1);
        shell.resize(width, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Shell and area have no margins, so the width given to the window is the one the header
        // decides by.
        QCOMPARE(header->width(), width);
        QCOMPARE(header->showsTitle(), title);
        QVERIFY(header->subNav());
        QCOMPARE(header->subNav()->items().size(), 3);
        const int subNavY = header->subNav()->mapTo(header, QPoint()).y();
        const int actionsY = create->mapTo(header, QPoint()).y();
        if (title) {
            // The title row with the actions first, the sub-navigation below.
            QVERIFY(subNavY > actionsY);
        } else {
            // The sub-navigation first, then the actions with the primary button first.
            QVERIFY(subNavY < actionsY);
            // Handed over as export, create. The narrow arrangement turns this round so that the
            // primary button is the first in its row.
            QCOMPARE(header->actionOrder(), (QList<QWidget *>{create, export_}));
            QVERIFY(create->mapTo(header, QPoint()).x() < export_->mapTo(header, QPoint()).x());
        }
        QCOMPARE(shell.headers(), 1);
        // The destructor has to sign the header off. A host still counting it would believe a page
        // has a header when it has none.
        delete header;
        QCOMPARE(shell.headers(), 0);
    }

    void pageHeaderRegistration()
    {
        ShellWindow shell;
        auto *header = new PageHeader(u"預約"_s);
        shell.areaLayout->addWidget(header);
        QCOMPARE(shell.headers(), 1);
        // Without the shell's navigation the header also counts as absent for the host, so that
        // the two always change together here.
        header->setShowShellNav(false);
        QCOMPARE(shell.headers(), 0);
        QVERIFY(!header->subNav());
        header->setShowShellNav(true);
        QCOMPARE(shell.headers(), 1);
        header->setParent(nullptr); // leaves the shell
        QCOMPARE(shell.headers(), 0);
        // The header signed off when it left the shell. Signing off again on deletion would bring
        // the count to -1.
        delete header;
        QCOMPARE(shell.headers(), 0);

        // A group of one entry has no sub-navigation, but the header still registers.
        ShellWindow single(1);
        auto *lone = new PageHeader(u"設定"_s);
        single.areaLayout->addWidget(lone);
        QVERIFY(!lone->subNav());
        QCOMPARE(single.headers(), 1);
    }

    // The shell's changes of entry, icon and items that keep the header's arrangement are shown
    // in place: its rows stay the same widgets, and only the sub-navigation's pills follow.
    void pageHeaderFollowsTheScopeInPlace()
    {
        ShellWindow shell;
        auto *header = new PageHeader(u"預約"_s);
        QPushButton *create = filledButton(u"新增預約"_s);
        header->setActions({create});
        shell.areaLayout->addWidget(header);
        shell.areaLayout->addStretch(1);
        shell.resize(1200, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QWidget *row = create->parentWidget();
        QVERIFY(row && row != header);
        // Turns null when the row is deleted. A plain pointer could not show this, as a new row
        // might be given the same address.
        QPointer<QWidget> rowAlive(row);

        shell.scope.setCurrentEntryId(u"bookings.e1"_s);
        shell.scope.setGroupIcon(lineIcon(Icon::settings));
        shell.scope.setItems({{u"bookings.e1"_s, u"服務"_s, 2, QIcon()}, {u"bookings.e2"_s, u"資源"_s, 0, QIcon()}});
        QVERIFY(rowAlive);
        QCOMPARE(create->parentWidget(), row);
        QVERIFY(create->isVisible());
        QVERIFY(header->subNav());
        QCOMPARE(header->subNav()->items().size(), 2);
        QCOMPARE(header->subNav()->currentId(), u"bookings.e1"_s);
        const QList<SubNavPill *> pills = header->subNav()->pills();
        QCOMPARE(pills.size(), 2);
        // The new list starts with e1, so the current entry is now the first pill. The selection
        // follows the id and not the former position.
        QVERIFY(pills[0]->isSelected() && !pills[1]->isSelected());
        QCOMPARE(SubNavPill::accessibleLabel(pills[0]->item()), u"服務，2"_s);
        QVERIFY(header->chip()->isVisibleTo(header));

        // One item left: no sub-navigation, and the header is arranged again without it.
        shell.scope.setItems({{u"bookings.e1"_s, u"服務"_s, 0, QIcon()}});
        QVERIFY(!header->subNav());
        // subNav() answers null, while the widget itself stays a child of the header and is only
        // hidden.
        QVERIFY(!header->findChild<SubNav *>()->isVisibleTo(header));
        QVERIFY(create->isVisible());
    }

    // A header set up before it was first polished answers from the arrangement it will show.
    void pageHeaderAskedBeforeItShows()
    {
        ShellWindow shell;
        auto *header = new PageHeader(u"預約"_s);
        QPushButton *export_ = outlinedButton(u"匯出"_s);
        QPushButton *create = filledButton(u"新增預約"_s);
        header->setActions({export_, create});
        header->setSubtitle(u"顧客的預約"_s);
        shell.areaLayout->addWidget(header);
        // The shell is never shown and no event loop runs in this test, so these answers cannot
        // come from a layout made on showing.
        QVERIFY(header->subNav());
        QCOMPARE(header->subNav()->items().size(), 3);
        // The order is still the one handed over, which belongs to the arrangement with a title.
        QCOMPARE(header->actionOrder(), (QList<QWidget *>{export_, create}));
        QVERIFY(header->showsTitle());
        QVERIFY(header->sizeHint().height() > 0);
    }

    // An action its owner hides after handing it over, before the header first shows, stays hidden.
    void pageHeaderKeepsAnActionHiddenBeforeItShows()
    {
        ShellWindow shell;
        auto *header = new PageHeader(u"預約"_s);
        QPushButton *spinner = outlinedButton(u"載入中"_s);
        QPushButton *create = filledButton(u"新增預約"_s);
        header->setActions({spinner, create});
        // Hidden after setActions and before the header has a parent. Placing the actions later
        // must not show it again, as putting a widget into a layout otherwise might.
        spinner->hide();
        shell.areaLayout->addWidget(header);
        shell.resize(1200, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QVERIFY(!spinner->isVisible());
        QVERIFY(create->isVisible());
        spinner->show();
        // Three items become two, so the header takes in a change while the spinner is shown
        // again. The earlier hiding must no longer count.
        shell.scope.setItems({{u"bookings.e0"_s, u"服務"_s, 0, QIcon()}, {u"bookings.e1"_s, u"資源"_s, 0, QIcon()}});
        QVERIFY(spinner->isVisible());
    }

    void pageHeaderOutsideTheShell()
    {
        QWidget window;
        auto *v = new QVBoxLayout(&window);
        v->setContentsMargins(0, 0, 0, 0);
        auto *header = new PageHeader(u"設定"_s);
        v->addWidget(header);
        window.resize(1200, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With no shell scope above it the header has nobody to register with and no items, and
        // without an icon of its own no chip either.
        QVERIFY(!header->registeredHost());
        QVERIFY(!header->subNav());
        QVERIFY(!header->chip()->isVisibleTo(header));
        QCOMPARE(header->outerPadding().top(), 28);
        header->setIcon(lineIcon(Icon::settings));
        QVERIFY(header->chip()->isVisibleTo(header));
        QCOMPARE(header->chip()->tint().solid, currentTokens().groupColor(u"overview"_s).solid);
    }

    // Rearranged for a new width, the header keeps an action its owner hid hidden (a spinner
    // while nothing loads) and shows the others; a subtitle that wraps at the narrower width
    // makes the header taller instead of running under what follows.
    void pageHeaderAcrossWidths()
    {
        QWidget window;
        auto *v = new QVBoxLayout(&window);
        v->setContentsMargins(0, 0, 0, 0);
        auto *header = new PageHeader(u"預約日曆"_s);
        header->setSubtitle(u"顧客在 LINE 與店家建立的預約，依週或依人員／資源檢視。"_s);
        QPushButton *spinner = outlinedButton(u"載入中"_s);
        QPushButton *create = filledButton(u"新增預約"_s);
        header->setActions({spinner, create});
        v->addWidget(header);
        // Something right below the header, so that a header too low for its wrapped subtitle
        // would be found as an overlap.
        v->addWidget(new KitText(u"內容"_s), 1);
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hidden by its owner after the first layout, unlike the case above where this happens
        // before it.
        spinner->hide();
        // The sequence passes the border at 560 in both directions: 560 and 1200 are arranged with
        // the title, 420 and 430 without.
        for (const int width : {560, 420, 1200, 430}) {
            window.resize(width, 700);
            QTRY_COMPARE(header->width(), width);
            QVERIFY2(!spinner->isVisible(), qPrintable(QString::number(width)));
            QVERIFY(create->isVisible());
            const QList<LayoutIssue> issues = layoutIssues(&window);
            // The first issue is named in the message with the width. first() must not be called
            // on an empty list, hence the check inside the text.
            QVERIFY2(issues.isEmpty(), qPrintable(QString::number(width) + u": "_s + (issues.isEmpty() ? QString() : issues.first().path + u" "_s + issues.first().what)));
        }
        // Shown by its owner in the narrow arrangement, and the move to the wide one has to keep
        // that too.
        spinner->show();
        window.resize(1200, 700);
        QTRY_COMPARE(header->width(), 1200);
        QVERIFY(spinner->isVisible());
    }

    void pageHeaderInBodyHasNoPadding()
    {
        QWidget window;
        auto *v = new QVBoxLayout(&window);
        auto *header = new PageHeader(u"工作台"_s);
        auto *body = new PageBody(header, {new KitText(u"內容"_s)}, 900);
        v->addWidget(body);
        window.resize(1200, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Inside a PageBody the header adds no padding of its own, while on its own outside the
        // shell it has 28 at the top. Both together would set the title in twice.
        QCOMPARE(header->outerPadding(), QMargins());
    }

    void pageBodyRefresh()
    {
        // Declared before the body and so destroyed after it. The refresh callback refers to the
        // gate and the counter.
        Gate gate;
        int runs = 0;
        PageBody body(new PageHeader(u"工作台"_s));
        body.setOnRefresh([&gate, &runs] { return refreshUntilOpened(&gate, &runs); });
        body.resize(800, 600);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        auto *busy = body.findChild<QProgressBar *>();
        QVERIFY(busy && !busy->isVisible());
        // The busy bar's frames come from its own animator, running only while it shows.
        auto *animator = busy->findChild<BusyBarAnimator *>();
        QVERIFY(animator && !animator->timer().isActive());
        // The refresh runs up to its wait within this call, so the state, the bar and the count
        // can be checked without the event loop.
        body.refresh();
        QVERIFY(body.isRefreshing());
        QVERIFY(busy->isVisible());
        QVERIFY(animator->timer().isActive());
        body.refresh(); // ignored while one runs
        QCOMPARE(runs, 1);
        Q_EMIT gate.opened();
        QCoreApplication::processEvents(); // the awaiting refresh resumes from the event queue
        QVERIFY(!body.isRefreshing());
        QVERIFY(!busy->isVisible());
        QVERIFY(!animator->timer().isActive());
        // A second run after the first has ended: what keeps out a refresh during another must be
        // released at the end, or the page could be refreshed only once.
        body.refresh();
        QCOMPARE(runs, 2);
        Q_EMIT gate.opened();
        QCoreApplication::processEvents(); // the awaiting refresh resumes from the event queue
        QVERIFY(!body.isRefreshing());
    }

    // Each filled kind paints its ground from the theme, in both themes.
    void buttonGrounds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("filled") << "filled";
        QTest::newRow("tonal") << "tonal";
        QTest::newRow("danger") << "danger";
    }
    void buttonGrounds()
    {
        QFETCH(QString, kind);
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            const ColorScheme &s = currentScheme();
            // The button gets no parent, so the test owns it and deletes it before the next theme.
            std::unique_ptr<QPushButton> button(kind == u"filled"_s  ? filledButton(u"確定"_s)
                                                : kind == u"tonal"_s ? tonalButton(u"確定"_s)
                                                                     : new DangerButton(u"確定"_s));
            const QColor expected = kind == u"filled"_s ? s.primary : kind == u"tonal"_s ? s.secondaryContainer : s.error;
            button->resize(120, 40);
            const QImage image = button->grab().toImage();
            // Six pixels from the left edge and at half of the 40 pixels' height: past the edge,
            // clear of the rounded corners and left of the centred label, so only the ground is
            // there.
            QCOMPARE(image.pixelColor(6, 20).rgb(), expected.rgb());
        }
    }

    void subNavPill_data()
    {
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("with badge") << 3 << "我的，3";
        QTest::newRow("without badge") << 0 << "我的";
    }
    void subNavPill()
    {
        QFETCH(int, badge);
        QFETCH(QString, accessible);
        SubNav nav({{u"all"_s, u"全部"_s, 0, QIcon()}, {u"mine"_s, u"我的"_s, badge, QIcon()}}, u"all"_s);
        SubNavPill *pill = nav.pills().at(1);
        QCOMPARE(pill->accessibleName(), accessible);
        // With a count of 0 there is no badge at all, not one that says 0, and the spoken name
        // leaves the number out as well.
        QCOMPARE(pill->badge() != nullptr, badge > 0);
        QSignalSpy selected(&nav, &SubNav::selected);
        pill->activate();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), u"mine"_s);
        // The caller decides: the row keeps its current pill until told.
        QVERIFY(nav.pills().at(0)->isSelected());
        nav.setCurrentId(u"mine"_s);
        QVERIFY(nav.pills().at(1)->isSelected());
        // Announced as page tabs with their selected state.
        for (SubNavPill *p : nav.pills()) {
            QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(p);
            QVERIFY(a11y);
            QCOMPARE(a11y->role(), QAccessible::PageTab);
            QCOMPARE(bool(a11y->state().selected), p->isSelected());
        }
    }

    // A row wider than its view keeps the current pill in sight: when it is chosen and when the
    // view is narrowed.
    void subNavRevealsTheCurrentPill()
    {
        QList<SubNavItem> items;
        for (int i = 0; i < 10; ++i)
            items.append({u"e%1"_s.arg(i), u"預約項目 %1"_s.arg(i), 0, QIcon()});
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *nav = new SubNav(items, u"e9"_s);
        layout->addWidget(nav);
        window.resize(400, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The visible region is cut off by the scrolling view, so it equals the pill's rectangle
        // only when the whole pill is in sight. A pill shown in part does not count.
        const auto shown = [nav](int i) {
            SubNavPill *pill = nav->pills().at(i);
            return pill->visibleRegion().boundingRect() == pill->rect();
        };
        QTRY_VERIFY(shown(9));
        // Proves that the row really is wider than the view. If all ten pills fitted, the checks
        // below would hold without any scrolling.
        QVERIFY(!shown(0));
        nav->setCurrentId(u"e0"_s);
        // Checked without waiting: choosing a pill has to scroll it into view within the call.
        // After the resize below the layout needs the event loop first.
        QVERIFY(shown(0));
        nav->setCurrentId(u"e6"_s);
        QVERIFY(shown(6));
        window.resize(250, 80);
        QTRY_VERIFY(shown(6));
    }

    void listRowFill()
    {
        ListRow inert(u"標題"_s, new QWidget);
        QCOMPARE(inert.rowHeight(), 56);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is sent directly, so the test does not depend on where the real pointer is. A
        // row that cannot be tapped must not react, and its fill stays fully transparent.
        QCoreApplication::sendEvent(&inert, &enter);
        QCOMPARE(inert.currentFill().alpha(), 0);

        ListRow row(u"標題"_s, new QWidget, QString());
        QCOMPARE(row.rowHeight(), 64); // an empty subtitle still counts for the height
        row.setTappable(true);
        QCoreApplication::sendEvent(&row, &enter);
        QCOMPARE(row.currentFill(), currentTokens().rowHover);
        row.setSelected(true);
        // The pointer is still counted as over the row, so this also shows that the selected fill
        // goes before the hover fill.
        QCOMPARE(row.currentFill(), currentTokens().selectedFill);
    }

    // As painted: the selection bar down the left edge where the row can hold it, the divider
    // on the bottom pixel row only.
    void listRowBarAndDivider()
    {
        ListRow row(u"標題"_s, new QWidget);
        row.resize(240, row.rowHeight());
        const int h = row.height();
        row.setSelected(true);
        const QImage plain = row.grab().toImage();
        QCOMPARE(plain.pixelColor(1, h / 2), currentScheme().primary);
        // Column 235 of 240 is clear of the bar and the title. Without a divider the last two
        // pixel rows are alike there, which makes the differences below count.
        QCOMPARE(plain.pixelColor(235, h - 1), plain.pixelColor(235, h - 2));

        row.setDivider(true);
        QVERIFY(row.hasDivider());
        const QImage divided = row.grab().toImage();
        QVERIFY(divided.pixelColor(235, h - 1) != plain.pixelColor(235, h - 1));
        QCOMPARE(divided.pixelColor(235, h - 2), plain.pixelColor(235, h - 2));

        row.setDivider(false);
        row.setRowHeight(12); // too short for the bar: the fill alone
        const QImage low = row.grab().toImage();
        QCOMPARE(low.height(), 12);
        // The left edge has the same colour as the right one, so no bar was drawn and the fill
        // covers the whole width.
        QCOMPARE(low.pixelColor(1, 6), low.pixelColor(235, 6));
    }

    // Switching on saves at once and says so; switching off asks first, and a "no" saves and
    // shows nothing.
    void pillSwitchChangeAsksOnlyBeforeOff()
    {
        QWidget context;
        ProbeSwitch probe;
        // Empty while the change is under way, so "not finished yet" can be told from a finished
        // change that answered false.
        std::optional<bool> result;
        QCoro::connect(changePillSwitch(&context, true, probe.change()), &context, [&result](bool r) { result = r; });
        QCOMPARE(probe.asked, 0);
        QCOMPARE(probe.saved, QList<bool>{true});
        // The save is still held. The change may report and show its snack only once the save has
        // ended.
        QVERIFY(!result);
        Q_EMIT probe.saving.opened();
        QTRY_VERIFY(result);
        QVERIFY(*result);
        QCOMPARE(probe.snacks, (Snacks{{u"已開啟"_s, false}}));

        result.reset();
        probe.answer = false;
        QCoro::connect(changePillSwitch(&context, false, probe.change()), &context, [&result](bool r) { result = r; });
        QCOMPARE(probe.asked, 1);
        // The question is open and nothing more has been saved: the save must not start before the
        // answer.
        QCOMPARE(probe.saved.size(), 1);
        Q_EMIT probe.question.opened();
        QTRY_VERIFY(result);
        QVERIFY(!*result);
        QCOMPARE(probe.saved.size(), 1);
        QCOMPARE(probe.snacks.size(), 1);

        result.reset();
        probe.answer = true;
        QCoro::connect(changePillSwitch(&context, false, probe.change()), &context, [&result](bool r) { result = r; });
        QCOMPARE(probe.asked, 2);
        Q_EMIT probe.question.opened();
        // The save has to have begun before its gate is opened. An emission made earlier would be
        // missed and the change would never end.
        QTRY_COMPARE(probe.saved, (QList<bool>{true, false}));
        Q_EMIT probe.saving.opened();
        QTRY_VERIFY(result);
        QVERIFY(*result);
        QCOMPARE(probe.snacks.last(), (std::pair<QString, bool>(u"已關閉"_s, false)));
    }

    // Any failure of the save, a refusal or one of no known kind, is told in an error snack
    // after the prefix, and the change reports false.
    void pillSwitchChangeTellsFailures_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("snack");
        QTest::newRow("refused") << int(SaveOutcome::refused) << u"無法變更：伺服器忙碌"_s;
        QTest::newRow("unknown failure") << int(SaveOutcome::oddFailure) << u"無法變更：其他錯誤"_s;
    }
    void pillSwitchChangeTellsFailures()
    {
        QFETCH(int, outcome);
        QFETCH(QString, snack);
        QWidget context;
        ProbeSwitch probe;
        // Set before the change starts, as switching on asks nothing and goes straight to the
        // save.
        probe.outcome = SaveOutcome(outcome);
        std::optional<bool> result;
        QCoro::connect(changePillSwitch(&context, true, probe.change()), &context, [&result](bool r) { result = r; });
        Q_EMIT probe.saving.opened();
        QTRY_VERIFY(result);
        QVERIFY(!*result);
        // Exactly one snack, marked as an error. The text for a successful change must not appear
        // beside it.
        QCOMPARE(probe.snacks, (Snacks{{snack, true}}));
    }

    // When the context goes during the question nothing is saved; when it goes during the save
    // the save still counts, and nothing is shown either way.
    void pillSwitchChangeOutlivesItsContext()
    {
        // Receives the results in place of the context. A connection bound to the context would
        // end with it, and the test could not learn how the change went.
        QObject receiver;
        ProbeSwitch probe;
        std::optional<bool> result;
        auto context = std::make_unique<QWidget>();
        QCoro::connect(changePillSwitch(context.get(), false, probe.change()), &receiver,
                       [&result](bool r) { result = r; });
        QCOMPARE(probe.asked, 1);
        // Gone before the answer, which is yes by default. Nothing was confirmed by a view that
        // still exists, so the change ends with false and without a save.
        context.reset();
        Q_EMIT probe.question.opened();
        QTRY_VERIFY(result);
        QVERIFY(!*result);
        QVERIFY(probe.saved.isEmpty());

        result.reset();
        context = std::make_unique<QWidget>();
        QCoro::connect(changePillSwitch(context.get(), true, probe.change()), &receiver,
                       [&result](bool r) { result = r; });
        QCOMPARE(probe.saved, QList<bool>{true});
        context.reset();
        Q_EMIT probe.saving.opened();
        QTRY_VERIFY(result);
        // The value did reach its destination, so the change reports true, though there is no view
        // left to show a snack on.
        QVERIFY(*result);
        QVERIFY(probe.snacks.isEmpty());
    }

    // A layout emptied for a rebuild by a click on one of its own buttons: the old widgets, the
    // nested ones too, leave the view at once and live until the click has run to its end.
    void clearLayoutForRebuild()
    {
        QWidget view;
        auto *column = new QVBoxLayout(&view);
        auto *button = new QPushButton(u"重新整理"_s);
        column->addWidget(button);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(u"內層"_s));
        column->addLayout(row);
        column->addStretch(1);
        // These pointers turn null when the widgets are deleted, so the test can see both that
        // they live during the click and that they are gone later.
        QPointer<QPushButton> sender(button);
        QPointer<QLabel> inner(view.findChild<QLabel *>());
        QVERIFY(inner);
        bool aliveInClick = false;
        connect(button, &QPushButton::clicked, &view, [&] {
            // The button is still in the middle of emitting clicked. Deleting it here would leave
            // its own code running on a destroyed object, so it may only be taken out, hidden and
            // marked for deletion.
            clearLayout(column);
            aliveInClick = sender && inner && sender->isHidden() && !sender->parentWidget() && !inner->parentWidget();
            column->addWidget(new QLabel(u"新的"_s));
        });
        view.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(aliveInClick);
        // The inner row and the stretch are gone too; the new label is the only item.
        QCOMPARE(column->count(), 1);
        const QList<QWidget *> shown = view.findChildren<QWidget *>();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(shown.first())->text(), u"新的"_s);
        // Deferred deletions are carried out only by an event loop or when asked for by their
        // event type, as here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sender);
        QVERIFY(!inner);
    }

    void toolbarSearchClear()
    {
        ToolbarSearch search(u"搜尋"_s);
        QSignalSpy changed(&search, &ToolbarSearch::changed);
        QTest::keyClicks(search.lineEdit(), u"ab"_s);
        // One signal for each key typed.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().first().toString(), u"ab"_s);
        QVERIFY(search.clearAction()->isVisible());
        changed.clear();
        search.clearAction()->trigger();
        // Clearing counts as one change with an empty text, so a list filtered by the search goes
        // back to showing everything.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QString());
        QVERIFY(search.text().isEmpty());
        QVERIFY(!search.clearAction()->isVisible());
    }

    void copyField()
    {
        QWidget window;
        auto *v = new QVBoxLayout(&window);
        auto *empty = new CopyField(QString(), u"服務網址"_s);
        // The label starts with a blank because it is joined directly to a Chinese word: "複製" and
        // " Webhook URL" give "複製 Webhook URL". The Chinese label above needs none.
        auto *field = new CopyField(u"https://shop.example/webhook"_s, u" Webhook URL"_s);
        v->addWidget(empty);
        v->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An empty value shows a dash, and the button is off so that the dash or nothing at all
        // cannot be copied.
        QCOMPARE(empty->shownText(), u"—"_s);
        QVERIFY(!empty->copyButton()->isEnabled());
        QVERIFY(field->copyButton()->toolTip().contains(u"複製 Webhook URL"_s));
        field->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"https://shop.example/webhook"_s);
        QCOMPARE(ToastHost::find(&window)->message(), u"已複製 Webhook URL"_s);
    }

    // Only http and https addresses may reach the opener. The last column tells whether this one
    // does, and the call succeeds only when it does and the opener agrees.
    void openUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("https") << "https://dash.cloudflare.com/" << true << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/x" << true << true;
        QTest::newRow("opener refuses") << "https://example.com/a" << false << true;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("script") << "javascript:alert(1)" << true << false;
        QTest::newRow("custom scheme") << "tovalia://open" << true << false;
        QTest::newRow("relative") << "/v1/status" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void openUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, openerAnswer);
        QFETCH(bool, handedOver);
        RecordingOpener opener;
        opener.answer = openerAnswer;
        setUrlOpener(&opener);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool opened = tovalia::openUrl(&window, address);
        // Taken out before the checks: a failed check leaves the method at once, and the app would
        // keep a pointer to an opener that no longer exists.
        setUrlOpener(nullptr);
        QCOMPARE(opener.opened.size(), handedOver ? 1 : 0);
        QCOMPARE(opened, handedOver && openerAnswer);
        ToastHost *host = ToastHost::find(&window);
        if (opened) {
            // A toast host need not have been made at all when there was nothing to tell.
            QVERIFY(!host || !host->isShowing());
        } else {
            QVERIFY(host && host->isShowing());
            // The address is part of the message, so the user can still copy it out or type it by
            // hand.
            QCOMPARE(host->message(), u"無法開啟瀏覽器："_s + address);
        }
    }

    void openUrlFromAViewThatIsGone()
    {
        RecordingOpener opener;
        // Refused, so that both calls have a failure to tell and no visible view to tell it on.
        opener.answer = false;
        setUrlOpener(&opener);
        QWidget hidden;
        QVERIFY(!tovalia::openUrl(&hidden, u"https://example.com"_s));
        QVERIFY(!tovalia::openUrl(nullptr, u"https://example.com"_s));
        setUrlOpener(nullptr);
        // No toast host is made for a view that is not shown. Both addresses were still handed to
        // the opener, as the view matters only for the message.
        QVERIFY(!ToastHost::find(&hidden));
        QCOMPARE(opener.opened.size(), 2);
    }
};

// Makes the program's main function with the application object the widgets need. The generated
// file is included after it because Gate and TestKit declare Q_OBJECT in this source and not in a
// header.
QTEST_MAIN(TestKit)
#include "tst_kit.moc"
