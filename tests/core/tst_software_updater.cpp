#include "core/platform_services.h"
#include "core/software_updater.h"
#include "test_util.h"

#include <QCoro/QCoroTimer>

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// A host end answering from a table; methods not in it get no answer (not implemented).
class TableChannel final : public MethodChannel {
public:
    QVariantMap answers;
    QStringList calls;
    bool later = false; // answer on a later turn of the event loop
    QString name() const override { return QStringLiteral("tovalia/updater"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        calls << method;
        // The answer is looked up before any wait, so changing the table later does not affect a
        // call under way. An unknown method gives an invalid QVariant.
        const QVariant answer = answers.value(method);
        if (later)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }
};

} // namespace

class TestSoftwareUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("nothing") << QVariant() << false;
        // QVariant::toBool() would turn the text "yes" into true, so the expected false requires a
        // check of the answer's type.
        QTest::newRow("not a boolean") << QVariant(QStringLiteral("yes")) << false;
    }
    void answers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, expected);
        TableChannel channel;
        channel.answers.insert("checkForUpdates", answer);
        SoftwareUpdater updater(&channel);
        QCOMPARE(await(updater.checkForUpdates()), expected);
    }

    void availabilityIsAskedOnce()
    {
        TableChannel channel;
        SoftwareUpdater updater(&channel);
        QCOMPARE(await(updater.autoUpdateAvailable()), false);
        channel.answers.insert("isAvailable", true);
        // The first question got no answer, and that counts as a lasting "no": the entry added
        // since is not seen, and the log holds a single call.
        QCOMPARE(await(updater.autoUpdateAvailable()), false);
        QCOMPARE(channel.calls, QStringList{"isAvailable"});

        AbsentChannel absent(QStringLiteral("tovalia/updater"));
        SoftwareUpdater none(&absent);
        QCOMPARE(await(none.autoUpdateAvailable()), false);
        QCOMPARE(await(none.checkForUpdates()), false);
    }

    void updaterGoneWhileTheHostAnswers()
    {
        TableChannel channel;
        channel.answers.insert("isAvailable", true);
        // The delay keeps the question suspended while the updater is destroyed. The channel
        // outlives both, so the task can still finish with the host's answer.
        channel.later = true;
        auto updater = std::make_unique<SoftwareUpdater>(&channel);
        setSoftwareUpdater(updater.get());
        auto asking = updater->autoUpdateAvailable();
        updater.reset();
        // The destructor withdraws the updater from the global pointer, which would otherwise
        // dangle.
        QCOMPARE(softwareUpdater(), nullptr);
        QCOMPARE(await(std::move(asking)), true);

        // Another updater in its place is not cleared by the end of an older one.
        SoftwareUpdater current(&channel);
        setSoftwareUpdater(&current);
        { SoftwareUpdater older(&channel); }
        QCOMPARE(softwareUpdater(), &current);
    }
};

QTEST_GUILESS_MAIN(TestSoftwareUpdater)
#include "tst_software_updater.moc"
