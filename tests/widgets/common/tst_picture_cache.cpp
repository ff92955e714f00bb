#include "fake_cloud_service.h"
#include "test_images.h"
#include "widgets/common/picture_cache.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestPictureCache : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> server;
    std::unique_ptr<QNetworkAccessManager> nam;

    QString address(const QString &path) const { return server->baseUrl().toString() + path; }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FakeCloudService>();
        QVERIFY(server->start());
        nam = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        nam.reset();
        server.reset();
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://profile.example.com/a.png" << true;
        QTest::newRow("http remote") << "http://profile.example.com/a.png" << false;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.png" << true;
        QTest::newRow("http localhost") << "http://localhost/a.png" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]/a.png" << true;
        QTest::newRow("user info") << "https://me:secret@profile.example.com/a.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://profile.example.com/a.png" << false;
        QTest::newRow("no host") << "https:///a.png" << false;
        QTest::newRow("relative") << "/a.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    void allowedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(listPictureAllowed(address), allowed);
        PictureCache cache(nam.get());
        QVERIFY(cache.picture(address, 40).isNull());
        QCOMPARE(cache.fetching(address), allowed);
    }

    void oneRequestForManyRows()
    {
        server->on(QStringLiteral("GET /shared.png"), [](const RecordedRequest &) {
            return FakeReply::raw(pngBytes(16, 16), 200, "image/png").after(50);
        });
        const QString url = address(QStringLiteral("/shared.png"));
        PictureCache cache(nam.get());
        QSignalSpy settled(&cache, &PictureCache::settled);
        // Two rows with the same address, painted before the picture is there.
        QVERIFY(cache.picture(url, 42).isNull());
        QVERIFY(cache.picture(url, 42).isNull());
        QVERIFY(cache.fetching(url));
        QVERIFY(settled.wait(5000));
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.first().at(0).toString(), url);
        QCOMPARE(settled.first().at(1).toBool(), true);
        const QImage picture = cache.picture(url, 42);
        QCOMPARE(picture.size(), QSize(16, 16)); // never scaled up
        QCOMPARE(picture.pixelColor(8, 8), QColor(Qt::red));
        QVERIFY(!cache.fetching(url));
        QCOMPARE(server->count(QStringLiteral("GET /shared.png")), 1);

        // No credentials travel with a picture.
        const RecordedRequest request = server->requestsFor(QStringLiteral("GET /shared.png")).first();
        QVERIFY(!request.hasHeader("authorization"));
        QVERIFY(!request.hasHeader("cookie"));
    }

    void wideBoxAndSquareFromOneFetch()
    {
        // Blue, red and green thirds: the box keeps the middle of a wide picture.
        QImage wide(900, 200, QImage::Format_RGB32);
        wide.fill(Qt::red);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 900; ++x)
                if (x < 300 || x >= 600)
                    wide.setPixelColor(x, y, x < 300 ? QColor(Qt::blue) : QColor(Qt::green));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
        server->on(QStringLiteral("GET /wide.png"), [png](const RecordedRequest &) {
            return FakeReply::raw(png, 200, "image/png").after(50);
        });
        const QString url = address(QStringLiteral("/wide.png"));
        PictureCache cache(nam.get());
        QSignalSpy settled(&cache, &PictureCache::settled);
        QVERIFY(cache.picture(url, QSize(120, 80)).isNull());
        QVERIFY(cache.picture(url, 40).isNull());
        QVERIFY(settled.wait(5000));
        const QImage box = cache.picture(url, QSize(120, 80));
        QCOMPARE(box.size(), QSize(120, 80));
        QCOMPARE(box.pixelColor(60, 40), QColor(Qt::red));
        QCOMPARE(cache.picture(url, 40).size(), QSize(40, 40));
        QCOMPARE(server->count(QStringLiteral("GET /wide.png")), 1);
    }

    void failuresKeepNoPicture_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("too large") << 200 << QByteArray(PictureCache::kMaxPictureBytes + 1, 'x');
        QTest::newRow("not a picture") << 200 << QByteArray("<html>hello</html>");
        QTest::newRow("missing") << 404 << pngBytes(16, 16);
        QTest::newRow("server error") << 500 << QByteArray("oops");
    }

    void failuresKeepNoPicture()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->on(QStringLiteral("GET /bad.png"),
                   [status, body](const RecordedRequest &) { return FakeReply::raw(body, status, "image/png"); });
        const QString url = address(QStringLiteral("/bad.png?") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        PictureCache cache(nam.get());
        QSignalSpy settled(&cache, &PictureCache::settled);
        QVERIFY(cache.picture(url, 42).isNull());
        QVERIFY(settled.wait(5000));
        QCOMPARE(settled.first().at(1).toBool(), false);
        QVERIFY(cache.failed(url));
        // A failed address is not asked for again on the next paints.
        QVERIFY(cache.picture(url, 42).isNull());
        QVERIFY(!cache.fetching(url));
        QCOMPARE(server->count(QStringLiteral("GET /bad.png")), 1);
    }

    void endsWithRequestsInFlight()
    {
        server->on(QStringLiteral("GET /hang.png"), [](const RecordedRequest &) { return FakeReply::hang(); });
        server->on(QStringLiteral("GET /slow.png"), [](const RecordedRequest &) {
            return FakeReply::raw(pngBytes(1200, 1200), 200, "image/png");
        });
        int delivered = 0;
        QObject context;
        {
            PictureCache cache(nam.get());
            connect(&cache, &PictureCache::settled, &context, [&delivered] { ++delivered; });
            cache.picture(address(QStringLiteral("/hang.png")), 42);
            QTRY_COMPARE(server->count(QStringLiteral("GET /hang.png")), 1);
        }
        // Gone while its picture is being decoded.
        auto *cache = new PictureCache(nam.get());
        connect(cache, &PictureCache::settled, &context, [&delivered] { ++delivered; });
        bool decoding = false;
        {
            QObject step;
            connect(nam.get(), &QNetworkAccessManager::finished, &step, [&] {
                decoding = cache->fetching(address(QStringLiteral("/slow.png")));
                delete cache;
            }, Qt::QueuedConnection);
            cache->picture(address(QStringLiteral("/slow.png")), 42);
            QTRY_VERIFY_WITH_TIMEOUT(decoding, 5000);
        }
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        QCOMPARE(delivered, 0);
    }
};

QTEST_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
