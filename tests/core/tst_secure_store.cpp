/*
 * Runs SecureStore on an in-memory backend whose values, log and failure switches the tests set
 * and read directly, so both sides of each call can be checked. Store calls return tasks; await()
 * runs one to its result and awaitFailure() to its error. The cases cover making and replacing the
 * device id, a status kept as two entries that must both be readable, what clearing a session
 * leaves behind, and tasks that outlive the store that started them.
 */
#include "core/secure_store.h"
#include "memory_secure_store.h"
#include "test_util.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deviceId()
    {
        MemorySecureStore backend;
        SecureStore store(&backend);
        const QString id = await(store.deviceId());
        // The anchored pattern must match the whole id, so 32 hex digits inside a longer text do
        // not pass.
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern("[0-9a-f]{32}")).match(id).hasMatch());
        QCOMPARE(await(store.deviceId()), id); // kept

        // An unusable stored id is replaced, and the new one saved, without an error. The
        // eight-digit value below is kept, so a stored id need not have the 32 digits of a new
        // one.
        backend.values.insert(keys::kDeviceId, "short");
        const QString replaced = await(store.deviceId());
        QVERIFY(replaced != "short");
        QCOMPARE(replaced.size(), 32);
        QCOMPARE(backend.values.value(keys::kDeviceId), replaced);

        backend.values.insert(keys::kDeviceId, "12345678");
        QCOMPARE(await(store.deviceId()), QStringLiteral("12345678"));
    }

    void lastStatus()
    {
        MemorySecureStore backend;
        SecureStore store(&backend);
        QCOMPARE(await(store.lastStatus()).has_value(), false);

        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
        await(store.setLastStatus(Json{{"ok", true}, {"b", 1}, {"a", 2}}, at));
        QCOMPARE(backend.values.value(keys::kCheckedAt), QStringLiteral("1700000000123"));
        auto s = await(store.lastStatus());
        QVERIFY(s);
        QCOMPARE(s->checkedAt, at);
        // Members keep the order they were given in; sorted output would start with "a".
        QCOMPARE(dumpJson(s->json), QByteArray(R"({"ok":true,"b":1,"a":2})"));

        const auto damaged = [&](const QString &status, const QString &time) {
            backend.values.insert(keys::kLastStatus, status);
            backend.values.insert(keys::kCheckedAt, time);
            return !await(store.lastStatus()).has_value();
        };
        QVERIFY(damaged("{broken", "1"));
        QVERIFY(damaged("[1,2]", "1"));
        QVERIFY(damaged("{}", "yesterday"));
        // This number fits in 64 bits but lies millions of years ahead, so parsing it is not
        // enough: the time needs a range check too.
        QVERIFY(damaged("{}", "99999999999999999"));

        backend.failReads.insert(keys::kLastStatus);
        // A failed read is passed on as an error and not reported as "no status", unlike the
        // damaged values above.
        QVERIFY(failureIs<SecureStorageError>(awaitFailure(store.lastStatus())));
    }

    void clearSessionDeletesExactlyTheSession()
    {
        MemorySecureStore backend;
        SecureStore store(&backend);
        for (const char *k : {keys::kToken, keys::kLastEmail, keys::kDeviceId, keys::kLastStatus, keys::kCheckedAt,
                              keys::kWorkspaceId, keys::kUiPrefs})
            backend.values.insert(k, "v");
        backend.log.clear();
        await(store.clearSession());
        // The log fixes the order as well as the set: the token goes first, then both halves of
        // the status.
        QCOMPARE(backend.log, (QStringList{"remove:brisel.token", "remove:brisel.last_status", "remove:brisel.checked_at"}));
        QCOMPARE(backend.values.keys(),
                 (QStringList{"brisel.device_id", "brisel.last_email", "brisel.ui_prefs", "brisel.workspace_id"}));
    }

    // The store is a member of its owner, which may end while the keychain works: what is under
    // way finishes on the keychain alone.
    void storeGoneWhileTheKeychainWorks()
    {
        MemorySecureStore backend;
        backend.values.insert(keys::kLastStatus, R"({"ok":true})");
        backend.values.insert(keys::kCheckedAt, "1000");
        // Operations now finish later, so all four tasks below are still under way when the store
        // is destroyed.
        backend.setAsynchronous(true);
        auto store = std::make_unique<SecureStore>(&backend);
        auto deviceId = store->deviceId();
        auto status = store->lastStatus();
        auto written = store->setLastStatus(Json{{"ok", false}}, QDateTime::fromMSecsSinceEpoch(2000));
        auto cleared = store->clearSession();
        store.reset();
        const QString id = await(std::move(deviceId));
        // The read began before the write of 2000, so it still sees 1000.
        QCOMPARE(await(std::move(status))->checkedAt, QDateTime::fromMSecsSinceEpoch(1000));
        await(std::move(written));
        await(std::move(cleared));
        QCOMPARE(backend.values.value(keys::kDeviceId), id);
        // The clearing began last and takes effect after the write, so the newly written status is
        // gone too and only the device id stays.
        QCOMPARE(backend.values.keys(), QStringList{"brisel.device_id"});
    }

    void failuresPassOn()
    {
        MemorySecureStore backend;
        backend.failAll = true;
        SecureStore store(&backend);
        // Reading, writing and removing are each tried once, as each reaches the backend by its
        // own operation.
        QVERIFY(failureIs<SecureStorageError>(awaitFailure(store.token())));
        QVERIFY(failureIs<SecureStorageError>(awaitFailure(store.setToken("t"))));
        QVERIFY(failureIs<SecureStorageError>(awaitFailure(store.clearSession())));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
