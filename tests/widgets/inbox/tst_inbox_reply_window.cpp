/*
 * Checks the free-reply countdown from the clock up to the widgets, on a device clock moved by
 * hand so that seconds pass without waiting. ServerClock turns server timestamps into an offset on
 * that device clock, ReplyCountdown derives the time left from it, and the badge and the composer
 * bar turn a countdown into text, tone and line. Moving the device tells nobody: a test has to
 * call tick(), set an expiry or sync the clock before the new time shows.
 */
#include "manual_clock.h"
#include "widgets/inbox/inbox_reply_window.h"

#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Expected once a window has run out while the bar was watching it; kPush is for a bar that saw no
// window or had it withdrawn early.
const QString kExpired = QStringLiteral("免費回覆時間已過，下一則以 Push 傳送（計入額度）");
const QString kPush = QStringLiteral("以 Push 傳送・計入每月訊息額度");

} // namespace

// The device clock is a member so that it outlives the ServerClocks pointing at it, which are
// locals of the test bodies.
class TestInboxReplyWindow : public QObject {
    Q_OBJECT

    ManualClock device{QDateTime::fromMSecsSinceEpoch(1'000'000)};

    // Device seconds now, as a reply window expiry `delta` seconds ahead (whole seconds only).
    qint64 expiryIn(qint64 delta) const { return device.now().toSecsSinceEpoch() + delta; }

private Q_SLOTS:
    // Runs before each data row too, so a row that moves the device cannot shift the next one. It
    // has to be a whole second: expiryIn() drops the milliseconds, and a remainder would spoil
    // exact results such as 12.0 s.
    void init() { device.set(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)); }

    void syncAdoptsOnlyLargeMoves()
    {
        // A small round time keeps the sums readable: 1000.2 s is 1'000'200 ms, sync() adds 500,
        // and minus the device's 1'000'000 that leaves an offset of 700.
        device.set(QDateTime::fromMSecsSinceEpoch(1'000'000));
        ServerClock clock(&device);
        QSignalSpy spy(&clock, &ServerClock::changed);
        clock.sync(Json(1000.2));
        QCOMPARE(clock.offsetMs(), 700);
        QCOMPARE(spy.count(), 1);
        clock.sync(Json(1000.3)); // median of 700 and 800 is 800: only 100 away
        QCOMPARE(clock.offsetMs(), 700);
        QCOMPARE(spy.count(), 1);
        // Strings, null, arrays, zero, negative and absurdly large numbers must leave no sample
        // behind, or they would pull the median.
        for (const Json &ignored : {Json("1000"), Json(-3), Json(), Json(0), Json(1e300), Json::array({5})})
            clock.sync(ignored);
        QCOMPARE(clock.samples().size(), 2);
        QCOMPARE(clock.offsetMs(), 700);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(clock.nowMs(), 1'000'700);
    }

    void medianOfFive()
    {
        // Measurements 100, 900, 300, 700, 500 leave the offset at 0, 900, 300, 700, 500.
        ServerClock clock(&device);
        // Takes off the 500 ms that sync() adds, so the stored sample is exactly `ms`.
        const auto measure = [&](qint64 ms) { clock.sync(Json((device.nowMs() + ms - 500) / 1000.0)); };
        QList<qint64> seen;
        for (qint64 m : {100, 900, 300, 700, 500}) {
            measure(m);
            seen.append(clock.offsetMs());
        }
        // With an even number of samples the upper middle one counts: {100, 900} gives 900, and
        // {100, 300, 700, 900} gives 700. The first sample is stored but, being only 100 away from
        // 0, does not move the offset.
        QCOMPARE(seen, (QList<qint64>{0, 900, 300, 700, 500}));
        // A sixth drops the first: {900, 300, 700, 500, 1300} → 700.
        measure(1300);
        // Samples stay in arrival order, which is what lets the oldest go first; sorting them in
        // place would drop the wrong one.
        QCOMPARE(clock.samples(), (QList<qint64>{900, 300, 700, 500, 1300}));
        QCOMPARE(clock.offsetMs(), 700);
    }

    // A move of 150 is ignored and one of 250 adopted. medianOfFive() narrows this down, since its
    // step from 700 to 500 shows that 200 is already enough.
    void threshold()
    {
        ServerClock a(&device);
        a.sync(Json((device.nowMs() + 150 - 500) / 1000.0));
        QCOMPARE(a.offsetMs(), 0);
        ServerClock b(&device);
        b.sync(Json((device.nowMs() + 250 - 500) / 1000.0));
        QCOMPARE(b.offsetMs(), 250);
    }

    void secondsLeft()
    {
        ServerClock clock(&device);
        QCOMPARE(clock.secondsLeft(std::nullopt), 0.0);
        QCOMPARE(clock.secondsLeft(expiryIn(12)), 12.0);
        QCOMPARE(clock.secondsLeft(expiryIn(-3)), 0.0);
        // Half a second on, expiryIn(12) still names the same second, so the fraction shows up in
        // the result. Time left is not rounded here; that is left to fmtCountdown().
        device.advance(500);
        QCOMPARE(clock.secondsLeft(expiryIn(12)), 11.5);
    }

    // Seconds are rounded up before being split into minutes, so 59.01 becomes 60 and reads 1:00,
    // and 0:00 appears only when nothing is left.
    void countdownText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.01") << 59.01 << "1:00";
        QTest::newRow("600") << 600.0 << "10:00";
        QTest::newRow("0.01") << 0.01 << "0:01";
        QTest::newRow("0.4") << 0.4 << "0:01";
        QTest::newRow("29.2") << 29.2 << "0:30";
        QTest::newRow("65") << 65.0 << "1:05";
        QTest::newRow("0") << 0.0 << "0:00";
        QTest::newRow("negative") << -4.0 << "0:00";
    }
    void countdownText()
    {
        QFETCH(double, seconds);
        QTEST(fmtCountdown(seconds), "text");
    }

    void countdownTicksOnlyWhileOpen()
    {
        ServerClock clock(&device);
        ReplyCountdown countdown(&clock);
        QSignalSpy rebuilds(&countdown, &ReplyCountdown::rebuild);
        QVERIFY(!countdown.isTicking());

        countdown.setExpiresAt(expiryIn(2));
        QVERIFY(countdown.isTicking());
        QCOMPARE(rebuilds.count(), 1);
        // rebuild follows the rounded-up second, not the tick: 1.6 s still counts as 2, 0.9 s
        // becomes 1, and 0.1 s past the end becomes 0, which also stops the timer.
        device.advance(400);
        countdown.tick(); // 1.6 s left: still 2 whole seconds
        QCOMPARE(rebuilds.count(), 1);
        device.advance(700);
        countdown.tick();
        QCOMPARE(rebuilds.count(), 2);
        device.advance(1000);
        countdown.tick();
        QCOMPARE(rebuilds.count(), 3);
        QCOMPARE(rebuilds.last().first().toDouble(), 0.0);
        QVERIFY(!countdown.isTicking());

        // A new offset restarts it: the server is 5 s behind, so the window is open again.
        clock.sync(Json((device.nowMs() - 5000 - 500) / 1000.0));
        // The device is 2.1 s past the start and the server 5 s behind it, so an expiry at 2 s is
        // 4.9 s away again.
        QVERIFY(countdown.isTicking());
        QCOMPARE(rebuilds.count(), 4);

        // A new clock moves the listening to it.
        ServerClock other(&device);
        countdown.setClock(&other);
        // The new clock has no offset, so by its time the window ended 0.1 s ago.
        QVERIFY(!countdown.isTicking());
        // Taken after the swap, so that a rebuild caused by the swap itself is not counted against
        // the old clock.
        const int before = rebuilds.count();
        clock.sync(Json((device.nowMs() + 60'000) / 1000.0));
        clock.sync(Json((device.nowMs() + 60'000) / 1000.0));
        QCOMPARE(rebuilds.count(), before);
    }

    // The ring is full at 30 s or more and uses whole seconds rounded up, like the text: 14.2 s
    // counts as 15, and 15 / 30 is 0.5.
    void ringShare_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("share");
        QTest::newRow("full") << 30.0 << 1.0;
        QTest::newRow("beyond") << 95.0 << 1.0;
        QTest::newRow("half, rounded up") << 14.2 << 0.5;
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("negative") << -1.0 << 0.0;
    }
    void ringShare()
    {
        QFETCH(double, seconds);
        QFETCH(double, share);
        QCOMPARE(ReplyRing::shareOf(seconds), share);
        ReplyRing ring(14, 2);
        ring.setSeconds(seconds);
        QCOMPARE(ring.targetShare(), share);
        if (share > 0) {
            QCOMPARE(ring.animation()->duration(), ReplyRing::kAnimationMs);
            // Jumps to the end of the animation instead of waiting for it; targetShare() is set at
            // once, shownShare() gets there with the animation.
            ring.animation()->setCurrentTime(ReplyRing::kAnimationMs);
            QCOMPARE(ring.shownShare(), share);
        }
    }

    // Exactly 10 s is already a warning. The LL suffix matters, because QTest checks a value's
    // type against its column and a plain int does not match qint64. Tone -1 stands for no pill.
    void badgeTones_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<bool>("withLabel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::newRow("10.0 s warning") << 10'000LL << true << "免費回覆 0:10" << int(StatusTone::warning);
        QTest::newRow("10.5 s success") << 10'500LL << false << "0:11" << int(StatusTone::success);
        QTest::newRow("past") << -1'000LL << true << "" << -1;
    }
    void badgeTones()
    {
        QFETCH(qint64, leftMs);
        QFETCH(bool, withLabel);
        ServerClock clock(&device);
        ReplyWindowBadge badge(&clock, withLabel);
        QVERIFY(!badge.showsPill());
        // An expiry in whole seconds; the device clock stands `leftMs` before it.
        const qint64 expiry = device.now().toSecsSinceEpoch() + 100;
        // An expiry cannot hold half seconds, so the device is moved instead: for 10'500 ms left
        // it stands 10.5 s before the expiry.
        device.set(QDateTime::fromMSecsSinceEpoch(expiry * 1000 - leftMs));
        badge.setExpiresAt(expiry);
        QTEST(badge.text(), "text");
        QFETCH(int, tone);
        QCOMPARE(badge.showsPill(), tone >= 0);
        if (tone >= 0)
            QCOMPARE(int(badge.tone()), tone);
        badge.setExpiresAt(std::nullopt);
        QVERIFY(!badge.showsPill());
        QVERIFY(!badge.countdown()->isTicking());
    }

    void composerBarLines()
    {
        ServerClock clock(&device);

        // A window that runs out while the conversation is open.
        ReplyWindowComposerBar bar(&clock, expiryIn(20));
        QCOMPARE(bar.line(), ReplyWindowComposerBar::Line::active);
        QCOMPARE(bar.text(), "免費回覆 0:20");
        QCOMPARE(bar.tone(), StatusTone::success);
        QVERIFY(bar.sawWindow());
        // 20 s less 11 leaves 9, inside the warning range; another 10 s puts the device 1 s past
        // the end.
        device.advanceSecs(11);
        bar.countdown()->tick();
        QCOMPARE(bar.text(), "免費回覆 0:09");
        QCOMPARE(bar.tone(), StatusTone::warning);
        device.advanceSecs(10);
        bar.countdown()->tick();
        QCOMPARE(bar.line(), ReplyWindowComposerBar::Line::expired);
        QCOMPARE(bar.text(), kExpired);
        QVERIFY(!bar.countdown()->isTicking());

        // Opened after the window closed.
        ReplyWindowComposerBar late(&clock, expiryIn(-3));
        QCOMPARE(late.text(), kPush);
        QVERIFY(!late.sawWindow());
        QVERIFY(!late.countdown()->isTicking());

        // Withdrawn with 12 s left.
        ReplyWindowComposerBar withdrawn(&clock, expiryIn(12));
        QVERIFY(withdrawn.countdown()->isTicking());
        withdrawn.setExpiresAt(std::nullopt);
        QCOMPARE(withdrawn.line(), ReplyWindowComposerBar::Line::push);
        QCOMPARE(withdrawn.text(), kPush);
        QVERIFY(!withdrawn.countdown()->isTicking());

        // Withdrawn with less than a second left counts as run out.
        ReplyWindowComposerBar lastSecond(&clock, expiryIn(1));
        // Leaves 0.7 s of the window. Compare the 12 s case above, where withdrawing gives the
        // push line.
        device.advance(300);
        lastSecond.setExpiresAt(std::nullopt);
        QCOMPARE(lastSecond.text(), kExpired);

        // No window at all: no timer.
        ReplyWindowComposerBar none(&clock);
        QCOMPARE(none.text(), kPush);
        QVERIFY(!none.countdown()->isTicking());
    }

    void composerBarCrossFades()
    {
        ServerClock clock(&device);
        ReplyWindowComposerBar bar(&clock);
        bar.show();
        // The bar has to be on screen before its line changes, so that the change from push to
        // active is faded.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setExpiresAt(expiryIn(5));
        QCOMPARE(bar.line(), ReplyWindowComposerBar::Line::active);
        QCOMPARE(bar.fade()->duration(), ReplyWindowComposerBar::kFadeMs);
        QCOMPARE(bar.fade()->state(), QAbstractAnimation::Running);
        // Reaching the full duration makes a Qt animation stop by itself, so no real time has to
        // pass.
        bar.fade()->setCurrentTime(ReplyWindowComposerBar::kFadeMs);
        QCOMPARE(bar.fade()->state(), QAbstractAnimation::Stopped);
    }
};

QTEST_MAIN(TestInboxReplyWindow)
#include "tst_inbox_reply_window.moc"
