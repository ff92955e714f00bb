#include "core/memory_release.h"

#include <QtTest>
#include <atomic>

using namespace tovalia;

class TestMemoryRelease : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setFreedMemoryRelease({}); }

    // Asks made close together end in one release, run away from the UI thread; a later ask runs
    // it again; with none set an ask does nothing.
    void asksCloseTogetherReleaseOnce()
    {
        releaseFreedMemorySoon();
        auto runs = std::make_shared<std::atomic<int>>(0);
        auto elsewhere = std::make_shared<std::atomic<bool>>(false);
        QThread *ui = QThread::currentThread();
        setFreedMemoryRelease([runs, elsewhere, ui] {
            elsewhere->store(QThread::currentThread() != ui);
            ++*runs;
        }, 0);
        for (int i = 0; i < 3; ++i)
            releaseFreedMemorySoon();
        QTRY_COMPARE(runs->load(), 1);
        QVERIFY(elsewhere->load());
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(runs->load(), 1);

        releaseFreedMemorySoon();
        QTRY_COMPARE(runs->load(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMemoryRelease)
#include "tst_memory_release.moc"
