#include "core/ui_prefs.h"
#include "memory_secure_store.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QCoro/QCoroSignal>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kKey = QString::fromLatin1(keys::kUiPrefs);

// Holds operations of the store until it is opened.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// A store whose reads take their value at once but answer only when the gate opens (so a write
// can land in between), and whose writes may wait for the gate as well.
class GatedStore : public MemorySecureStore {
public:
    Gate gate;
    bool holdReads = false;
    bool holdWrites = false;
    int writesStarted = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value = co_await MemorySecureStore::read(key);
        if (holdReads)
            co_await qCoro(&gate, &Gate::opened);
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        ++writesStarted;
        if (holdWrites)
            co_await qCoro(&gate, &Gate::opened);
        co_await MemorySecureStore::write(key, value);
    }
};

} // namespace

class TestUiPrefs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("stored"); // null: nothing stored
        QTest::addColumn<bool>("failRead");
        QTest::addColumn<OaSwitchMode>("mode");
        QTest::newRow("nothing stored") << QString() << false << OaSwitchMode::Dropdown;
        QTest::newRow("tabs") << R"({"oa_switch_mode":"tabs"})" << false << OaSwitchMode::Tabs;
        QTest::newRow("dropdown") << R"({"oa_switch_mode":"dropdown"})" << false << OaSwitchMode::Dropdown;
        QTest::newRow("Tabs") << R"({"oa_switch_mode":"Tabs"})" << false << OaSwitchMode::Dropdown;
        QTest::newRow("tab") << R"({"oa_switch_mode":"tab"})" << false << OaSwitchMode::Dropdown;
        QTest::newRow("not text") << R"({"oa_switch_mode":1})" << false << OaSwitchMode::Dropdown;
        QTest::newRow("no member") << R"({"other":"tabs"})" << false << OaSwitchMode::Dropdown;
        QTest::newRow("not json") << "tabs" << false << OaSwitchMode::Dropdown;
        QTest::newRow("list") << R"(["tabs"])" << false << OaSwitchMode::Dropdown;
        QTest::newRow("number") << "7" << false << OaSwitchMode::Dropdown;
        QTest::newRow("read fails") << R"({"oa_switch_mode":"tabs"})" << true << OaSwitchMode::Dropdown;
    }
    void parse()
    {
        QFETCH(QString, stored);
        QFETCH(bool, failRead);
        QFETCH(OaSwitchMode, mode);
        MemorySecureStore store;
        if (!stored.isNull())
            store.values.insert(kKey, stored);
        if (failRead)
            store.failReads.insert(kKey);
        UiPrefs prefs(&store);
        QSignalSpy changed(&prefs, &UiPrefs::changed);
        QVERIFY(!prefs.isLoaded());
        QCOMPARE(prefs.oaSwitchMode(), OaSwitchMode::Dropdown);

        await(prefs.load());
        QVERIFY(prefs.isLoaded());
        QCOMPARE(prefs.oaSwitchMode(), mode);
        QCOMPARE(changed.count(), 1);

        // Later loads start nothing.
        await(prefs.load());
        QCOMPARE(store.log, QStringList{"read:" + kKey});
        QCOMPARE(changed.count(), 1);
        // Nothing was written back.
        QCOMPARE(store.values.value(kKey), stored);
    }

    void changeAfterLoad()
    {
        MemorySecureStore store;
        store.values.insert(kKey, R"({"a":1,"oa_switch_mode":"dropdown","b":[true]})");
        UiPrefs prefs(&store);
        await(prefs.load());
        QSignalSpy changed(&prefs, &UiPrefs::changed);

        // The mode already in force: nothing written, no one told.
        await(prefs.setOaSwitchMode(OaSwitchMode::Dropdown));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.log.count("write:" + kKey), 0);

        // Other members are kept, in their order.
        await(prefs.setOaSwitchMode(OaSwitchMode::Tabs));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefs.oaSwitchMode(), OaSwitchMode::Tabs);
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"a":1,"oa_switch_mode":"tabs","b":[true]})"));

        await(prefs.setOaSwitchMode(OaSwitchMode::Tabs));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.log.count("write:" + kKey), 1);
    }

    void changeAfterIgnoredValue()
    {
        MemorySecureStore store;
        store.values.insert(kKey, "[1,2]");
        UiPrefs prefs(&store);
        await(prefs.load());
        await(prefs.setOaSwitchMode(OaSwitchMode::Tabs));
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"oa_switch_mode":"tabs"})"));
    }

    void choiceBeforeLoadFinishes()
    {
        GatedStore store;
        store.values.insert(kKey, R"({"theme":"dark","oa_switch_mode":"dropdown"})");
        store.holdReads = true;
        UiPrefs prefs(&store);
        QSignalSpy changed(&prefs, &UiPrefs::changed);

        auto loading = prefs.load();
        auto again = prefs.load(); // waits for the same load
        QVERIFY(!prefs.isLoaded());

        // The choice is told at once and written at once, before the load is done.
        await(prefs.setOaSwitchMode(OaSwitchMode::Tabs));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"oa_switch_mode":"tabs"})"));

        store.gate.open();
        await(std::move(loading));
        await(std::move(again));
        QVERIFY(prefs.isLoaded());
        QCOMPARE(changed.count(), 2);
        // The stored value read afterwards does not undo the choice, and the stored members
        // that the early write left out are written back.
        QCOMPARE(prefs.oaSwitchMode(), OaSwitchMode::Tabs);
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"theme":"dark","oa_switch_mode":"tabs"})"));
        QCOMPARE(store.log, QStringList({"read:" + kKey, "write:" + kKey, "write:" + kKey}));
    }

    void defaultChosenBeforeLoadIsWritten()
    {
        GatedStore store;
        store.values.insert(kKey, R"({"oa_switch_mode":"tabs"})");
        store.holdReads = true;
        UiPrefs prefs(&store);
        auto loading = prefs.load();

        // Before the load every change is written, even one that matches the current mode.
        await(prefs.setOaSwitchMode(OaSwitchMode::Dropdown));
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"oa_switch_mode":"dropdown"})"));
        store.gate.open();
        await(std::move(loading));
        QCOMPARE(prefs.oaSwitchMode(), OaSwitchMode::Dropdown);
        // Nothing else was stored, so nothing more is written.
        QCOMPARE(store.log.count("write:" + kKey), 1);
    }

    void writeFailure()
    {
        MemorySecureStore store;
        store.failWrites.insert(kKey);
        UiPrefs prefs(&store);
        await(prefs.load());
        QSignalSpy changed(&prefs, &UiPrefs::changed);
        QTest::ignoreMessage(QtDebugMsg, "UiPrefs: 無法儲存偏好設定：無法存取安全儲存：測試故障");
        await(prefs.setOaSwitchMode(OaSwitchMode::Tabs));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefs.oaSwitchMode(), OaSwitchMode::Tabs); // kept for this run
        QVERIFY(!store.values.contains(kKey));
    }

    void writesInOrder()
    {
        GatedStore store;
        UiPrefs prefs(&store);
        await(prefs.load());
        store.holdWrites = true;

        // Quick changes while a write is in progress end with the last choice stored.
        auto first = prefs.setOaSwitchMode(OaSwitchMode::Tabs);
        auto second = prefs.setOaSwitchMode(OaSwitchMode::Dropdown);
        auto third = prefs.setOaSwitchMode(OaSwitchMode::Tabs);
        QCOMPARE(store.writesStarted, 1); // the others wait for it

        store.holdWrites = false;
        store.gate.open();
        await(std::move(first));
        await(std::move(second));
        await(std::move(third));
        QCOMPARE(store.values.value(kKey), QStringLiteral(R"({"oa_switch_mode":"tabs"})"));
        // The two waiting changes went out in one write.
        QCOMPARE(store.writesStarted, 2);
    }
};

QTEST_GUILESS_MAIN(TestUiPrefs)
#include "tst_ui_prefs.moc"
