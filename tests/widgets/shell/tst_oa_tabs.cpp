/*
 * Checks a strip of workspace tabs, with its badges and avatars, from free functions given exact
 * numbers up to shown widgets driven by events. Helpers build the entries and put the strip into a
 * page; a test that reads positions first waits for the window to be exposed, since geometry is
 * settled only by layout. Results that arrive with a later turn of the event loop are polled with
 * the QTRY macros, while plain comparisons state what must hold at once. Animations are not waited
 * for: the tests set their current time by hand.
 */
#include "fake_cloud_service.h"
#include "widgets/common/kit_text.h"
#include "widgets/shell/oa_badge.h"
#include "widgets/shell/oa_tabs.h"

#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

OaTabEntry tab(const QString &id, bool current = false, int badge = 0, int pulse = 0)
{
    OaTabEntry e;
    e.workspaceId = id;
    e.name = u"店"_s + id;
    e.current = current;
    e.badge = badge;
    e.pulse = pulse;
    return e;
}

// The ids are the indexes as text, so many(14, 10) gives "0" to "13" with "10" current. An index
// outside the list leaves no tab current.
QList<OaTabEntry> many(int n, int current = 0)
{
    QList<OaTabEntry> list;
    for (int i = 0; i < n; ++i)
        list << tab(QString::number(i), i == current);
    return list;
}

// A strip inside a page that scrolls vertically, to see where wheel turns go.
struct Host {
    QWidget page;
    // Owned by the page: the bar is made without a parent and gets one from the page's layout. It
    // must not be deleted by a test or used after the Host is gone.
    OaTabsBar *bar;
    int pageWheels = 0;

    Host(const QList<OaTabEntry> &entries, int width, AddOaState add = AddOaState::Available)
    {
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        bar = new OaTabsBar(entries, add, nullptr);
        column->addWidget(bar);
        column->addStretch(1);
        page.resize(width, 300);
        page.show();
    }
};

// Sends a wheel turn; true when something took it (an event left unaccepted goes on to what
// lies behind the strip).
bool wheel(QWidget *target, const QPoint &angle)
{
    const QPoint pos = target->rect().center();
    // The pixel delta is left null, so only the angle can move the strip.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the event may live on the stack and its accepted
    // flag is final here.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies rows, and its
// partner runs once for each row.
class TestOaTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of each step, and the limit itself belongs to the wider side: 599
    // gives 16 but 600 gives 24, 899 still 24 but 900 gives 32.
    void margins_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::newRow("599") << 599 << 16;
        QTest::newRow("600") << 600 << 24;
        QTest::newRow("899") << 899 << 24;
        QTest::newRow("900") << 900 << 32;
    }
    void margins()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        QCOMPARE(oaTabsMargin(width), margin);
        Host host({tab(u"a"_s, true), tab(u"b"_s)}, width);
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        QCOMPARE(host.bar->margin(), margin);
        // Without arrows the first tab starts at the margin.
        QTRY_COMPARE(host.bar->tabs().first()->mapTo(host.bar, QPoint(0, 0)).x(), margin);
    }

    void arrowsAndScrolling()
    {
        // The arguments are the offset and its maximum. Half a pixel short of the end counts as
        // the end: at 499.5 of 500 the right arrow is already off.
        QCOMPARE(oaArrowFlags(0, 500), (OaArrowFlags{false, true}));
        QCOMPARE(oaArrowFlags(1.5, 500), (OaArrowFlags{true, true}));
        QCOMPARE(oaArrowFlags(499.5, 500), (OaArrowFlags{true, false}));
        // Targets are cut to the range: 400 + 240 = 640 becomes 500, and 100 - 240 = -140 becomes
        // 0.
        QCOMPARE(oaScrollTarget(400, 240, 500), 500.0);
        QCOMPARE(oaScrollTarget(100, -240, 500), 0.0);
        // The second point is halved and its sign turned, so -120 gives 60. The first point counts
        // in full: -30 across gives 30, and the 4 down is left out.
        QCOMPARE(oaWheelDelta(QPoint(), QPoint(0, -120)), 60.0);
        QCOMPARE(oaWheelDelta(QPoint(-30, 4), QPoint()), 30.0);

        Host host(many(12), 500);
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        OaTabsBar *bar = host.bar;
        QTRY_VERIFY(bar->rightArrowShown());
        QVERIFY(bar->maxScrollOffset() > 0);
        bar->jumpTo(0);
        QTRY_VERIFY(!bar->leftArrowShown());
        QVERIFY(!bar->rightArrow()->isHidden());

        // A right-arrow press 100 before the end scrolls by 100 only.
        bar->jumpTo(bar->maxScrollOffset() - 100);
        bar->rightArrow()->click();
        QVariantAnimation *anim = bar->scrollAnimation();
        QCOMPARE(anim->duration(), 160);
        // Setting the time to the full duration applies the end value at once, so the offset can
        // be compared without polling. The arrows are polled because they may follow later.
        anim->setCurrentTime(160);
        QCOMPARE(bar->scrollOffset(), bar->maxScrollOffset());
        QTRY_VERIFY(!bar->rightArrowShown());
        QVERIFY(bar->leftArrowShown());

        // A wheel turn over the strip moves it sideways and goes no further.
        bar->jumpTo(0);
        // The pointer can be over the viewport or over the bar itself, so both are tried on the
        // same offset: 0 + 60, then 60 - 60 = 0.
        QVERIFY(wheel(bar->scrollArea()->viewport(), QPoint(0, -120)));
        QCOMPARE(bar->scrollOffset(), 60.0);
        QVERIFY(wheel(bar, QPoint(0, 120)));
        QCOMPARE(bar->scrollOffset(), 0.0);
    }

    // With nothing to scroll, the strip must leave the turn unaccepted, or the page behind it
    // could not scroll while the pointer is over the tabs.
    void fittingStripPassesTheWheelOn()
    {
        Host host({tab(u"a"_s, true), tab(u"b"_s)}, 900);
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        // The arrows are expected to stay away, so there is no change to poll for. One pass of the
        // event loop lets pending work run before their absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!host.bar->leftArrowShown() && !host.bar->rightArrowShown());
        QVERIFY(!wheel(host.bar->scrollArea()->viewport(), QPoint(0, -120)));
        QVERIFY(!wheel(host.bar, QPoint(0, -120)));
        QCOMPARE(host.bar->scrollOffset(), 0.0);
    }

    void revealsTheCurrentTab()
    {
        Host host(many(14, 10), 500);
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        OaTab *current = host.bar->tabFor(u"10"_s);
        QTRY_VERIFY(host.bar->scrollOffset() > 0);
        const int centre = current->mapTo(host.bar->scrollArea()->viewport(), QPoint(current->width() / 2, 0)).x();
        // One pixel is allowed for the halving of odd widths. A tab too near the end cannot be
        // centred, so resting at the maximum offset passes as well.
        QVERIFY(std::abs(centre - host.bar->scrollArea()->viewport()->width() / 2) <= 1 ||
                host.bar->scrollOffset() == host.bar->maxScrollOffset());
    }

    void tabTexts()
    {
        OaTabEntry e = tab(u"a"_s, false, 3);
        QCOMPARE(oaTabTooltip(e), u"店a\n有 3 則新訊息與待確認預約"_s);
        QCOMPARE(oaTabAccessibleName(e), u"店a，有 3 則新訊息與待確認預約"_s);
        e.subtitle = u"第 2 個官方帳號"_s;
        // With the count back at 0 the message line goes, and the subtitle stands on the tooltip's
        // second line.
        e.badge = 0;
        QCOMPARE(oaTabTooltip(e), u"店a\n第 2 個官方帳號"_s);
        QCOMPARE(oaTabAccessibleName(tab(u"b"_s, true)), u"店b，目前"_s);
    }

    void tabsAndSignals()
    {
        Host host({tab(u"a"_s, true), tab(u"b"_s, false, 100, 1)}, 900);
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        OaTabsBar *bar = host.bar;
        OaTab *current = bar->tabFor(u"a"_s);
        OaTab *other = bar->tabFor(u"b"_s);
        QVERIFY(!current->isClickable());
        QCOMPARE(current->focusPolicy(), Qt::NoFocus);
        QVERIFY(current->badge()->isHidden());
        QCOMPARE(current->accessibleName(), u"店a，目前"_s);
        QVERIFY(current->isSelected());
        QCOMPARE(other->badge()->text(), u"99+"_s);
        QCOMPARE(other->focusPolicy(), Qt::StrongFocus);

        QSignalSpy selected(bar, &OaTabsBar::workspaceSelected);
        QSignalSpy add(bar, &OaTabsBar::addRequested);
        // Called directly rather than by a click, which shows that activate() itself emits nothing
        // for the current tab.
        current->activate();
        QCOMPARE(selected.size(), 0);
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), u"b"_s);
        // addTab() is null in the Hidden state, as checked further down, so the pointer is tested
        // before it is used.
        QVERIFY(bar->addTab());
        QCOMPARE(bar->addTab()->accessibleName(), u"新增 LINE 官方帳號"_s);
        QTest::keyClick(bar->addTab(), Qt::Key_Space);
        QCOMPARE(add.size(), 1);

        // The count falls from 100 to 2 but the counter stays at 1, so nothing plays. The next
        // call keeps the count and moves the counter to 2, which starts the pulse.
        bar->setEntries({tab(u"a"_s, true), tab(u"b"_s, false, 2, 1)}, AddOaState::Hidden);
        QVERIFY(!bar->addTab());
        QCOMPARE(bar->tabFor(u"b"_s), other); // the same tab, so its badge keeps its pulse counter
        QVERIFY(!other->badge()->isPulsing());
        bar->setEntries({tab(u"a"_s, true), tab(u"b"_s, false, 2, 2)}, AddOaState::Hidden);
        QVERIFY(other->badge()->isPulsing());
    }

    void badgePulse()
    {
        OaBadge badge(0, 5, false);
        QVERIFY(badge.isHidden());
        QCOMPARE(badge.sizeHint(), QSize(0, 0));
        // A changed counter while the count is 0 plays nothing; the count alone neither.
        badge.setValues(0, 6);
        QVERIFY(!badge.isPulsing());
        // The badge took in counter 6 while it was hidden, so showing a count with the same 6 is
        // no change and plays no late pulse.
        badge.setValues(2, 6);
        QVERIFY(!badge.isPulsing());
        QCOMPARE(badge.text(), u"2"_s);
        badge.setValues(2, 7);
        QVERIFY(badge.isPulsing());
        QCOMPARE(badge.animation()->duration(), 1400);
        // Restarts a pulse in progress.
        badge.animation()->setCurrentTime(700);
        badge.setValues(99, 8);
        QVERIFY(badge.animation()->currentTime() < 700);
        QCOMPARE(badge.text(), u"99"_s);
        // 99 is the last count written in full. Only the text changes here, as the counter stays
        // at 8.
        badge.setValues(100, 8);
        QCOMPARE(badge.text(), u"99+"_s);
        badge.animation()->setCurrentTime(1400);
        QVERIFY(!badge.isPulsing());

        // Three pulses in one run: 1 at the ends, 1.22 in mid-pulse.
        QCOMPARE(OaBadge::pulseScale(0), 1.0);
        // Each pulse takes a third of the run, so the first peaks at 1/6 and the second at 3/6.
        QCOMPARE(OaBadge::pulseScale(1.0 / 6), 1.22);
        QCOMPARE(OaBadge::pulseScale(0.5), 1.22);
        QCOMPARE(OaBadge::pulseScale(1), 1.0);
        QCOMPARE(OaBadge::glowOpacity(0), 0.45);
        QCOMPARE(OaBadge::glowSpread(1.0 / 6), 3.0);

        // The counter given at construction is only a starting value and plays nothing, even with
        // a count of 3.
        OaBadge first(3, 1, true);
        QVERIFY(!first.isPulsing());
        QCOMPARE(first.bodyRect().size(), QSizeF(10, 10));
    }

    void avatarFallsBackToTheMark()
    {
        FakeCloudService server;
        QVERIFY(server.start());
        server.on(u"GET /pic.png"_s, [](const RecordedRequest &) { return FakeReply::raw("nope", 404); });
        QNetworkAccessManager nam;
        OaAvatar failing(server.baseUrl().toString() + u"/pic.png"_s, &nam);
        // The constructor has already started the request, but its reply can only arrive through
        // the event loop, so the spy still catches the signal.
        QSignalSpy settled(&failing, &OaAvatar::pictureSettled);
        QVERIFY(failing.fetchStarted());
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(settled.first().first().toBool(), false);
        QVERIFY(!failing.hasPicture());

        OaAvatar none(QString(), &nam);
        QVERIFY(!none.fetchStarted());
        // Only web addresses are fetched; a file address must not start a request.
        OaAvatar notWeb(u"file:///etc/passwd"_s, &nam);
        QVERIFY(!notWeb.fetchStarted());
        QCOMPARE(none.sizeHint(), QSize(22, 22));
    }

    void linePicture()
    {
        CloudStatus status;
        status.raw = Json{{"line_bot", {{"picture_url", "https://profile.line-scdn.net/x"}}}};
        QCOMPARE(linePictureOf(status), std::optional<QString>(u"https://profile.line-scdn.net/x"_s));
        status.raw = Json{{"line_bot", {{"picture_url", ""}}}};
        QCOMPARE(linePictureOf(status), std::nullopt);
        // A number where text is expected gives no picture instead of an exception, and an absent
        // status is treated the same way.
        status.raw = Json{{"line_bot", {{"picture_url", 5}}}};
        QCOMPARE(linePictureOf(status), std::nullopt);
        QCOMPARE(linePictureOf(std::nullopt), std::nullopt);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestOaTabs)
#include "tst_oa_tabs.moc"
