// A busy bar's frames: the animator's timer runs while the bar shows busy, and the animation the
// platform style starts for such a bar ends at its first frame, so the bar is not repainted twice
// over; under the house style a frame repaints where the band was and is, not the whole bar.
#include "widgets/common/busy_bar_animator.h"

#include "theme/app_style.h"
#include "theme/theme_manager.h"

#include <QAbstractAnimation>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

using namespace tovalia;

class TestBusyBarAnimator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyItsOwnFrames()
    {
        const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(style);
        QProgressBar bar;
        bar.setStyle(style.get());
        bar.setRange(0, 0);
        bar.resize(300, 2);
        auto *animator = new BusyBarAnimator(&bar);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(animator->timer().isActive());
        QCOMPARE(animator->timer().interval(), BusyBarAnimator::kFrameMs);
        const auto running = [&bar] {
            int n = 0;
            for (const QAbstractAnimation *a : bar.findChildren<QAbstractAnimation *>())
                n += a->state() == QAbstractAnimation::Running;
            return n;
        };
        // The style started its own; its first update goes unaccepted and ends it.
        QTRY_COMPARE(running(), 0);
        QEvent update(QEvent::StyleAnimationUpdate);
        update.setAccepted(false);
        QCoreApplication::sendEvent(&bar, &update);
        QVERIFY(!update.isAccepted());
        QVERIFY(animator->timer().isActive());

        bar.setRange(0, 100);
        bar.setValue(40);
        animator->sync();
        QVERIFY(!animator->timer().isActive());
        bar.setRange(0, 0);
        bar.hide();
        animator->sync();
        QVERIFY(!animator->timer().isActive());
    }

    void framesRepaintTheBand()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        QProgressBar bar;
        bar.setRange(0, 0);
        bar.setTextVisible(false);
        bar.resize(1200, 2);
        auto *animator = new BusyBarAnimator(&bar);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(qobject_cast<const AppStyle *>(bar.style()));
        const QRect track = bar.rect();
        QCOMPARE(animator->frameRegion(), QRegion(track)); // the first frame paints it whole
        for (int frame = 0; frame < 3; ++frame) {
            const QRegion region = animator->frameRegion();
            const QRect band = AppStyle::busyBand(QRectF(track)).toAlignedRect() & track;
            QVERIFY(region != QRegion(track));
            QVERIFY(track.contains(region.boundingRect()));
            QVERIFY(band.isEmpty() || region.contains(band));
        }
        bar.resize(800, 2);
        QCOMPARE(animator->frameRegion(), QRegion(bar.rect())); // a new size: whole again
    }
};

QTEST_MAIN(TestBusyBarAnimator)
#include "tst_busy_bar_animator.moc"
