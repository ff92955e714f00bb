#include "core/platform_services.h"
#include "core/software_updater.h"
#include "test_util.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// A host end answering from a table; methods not in it get no answer (not implemented).
class TableChannel final : public MethodChannel {
public:
    QVariantMap answers;
    QStringList calls;
    QString name() const override { return QStringLiteral("tovalia/updater"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        calls << method;
        co_return answers.value(method);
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
        QCOMPARE(await(updater.autoUpdateAvailable()), false);
        QCOMPARE(channel.calls, QStringList{"isAvailable"});

        AbsentChannel absent(QStringLiteral("tovalia/updater"));
        SoftwareUpdater none(&absent);
        QCOMPARE(await(none.autoUpdateAvailable()), false);
        QCOMPARE(await(none.checkForUpdates()), false);
    }
};

QTEST_GUILESS_MAIN(TestSoftwareUpdater)
#include "tst_software_updater.moc"
