// The backup and the move of a shop's cloud service in memory: GET "/v1/backup" (a full one with
// "full" = "1"), POST "/v1/backup/restore", and the service-to-service hand-over of a move
// ("/v1/migrate/begin", "/export", "/import", POST and DELETE "/retire"). Two instances on two
// cloud fakes act as the old and the new service of one move.
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <QStringList>

namespace tovalia::test {

class FakeBackupService : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the result.
    static FakeBackupService *serve(FakeCloudService &cloud);

    // The document GET "/v1/backup" answers under "backup"; without "full" = "1", its "history"
    // section is left out.
    Json document;
    // A text member "padding" of this many bytes added to the document as it is sent: a large
    // backup made as bytes, without a large JSON value behind it.
    qint64 paddingBytes = 0;
    // The backup of the last restore and the sections it asked for, and the request's body as sent.
    Json restoredBackup;
    QByteArray restoredBody;
    QStringList restoredSections;

    // Failures the next imports answer with (409 and that code), one per import, in order.
    QStringList importFailures;
    // What a successful import answers: the keys it took and the LINE outcome.
    QStringList imported;
    Json line = Json{{"configured", true}, {"webhook_set", true}, {"test_ok", true}, {"detail", ""}};
    // The keys issued by begin; an import whose bundle was not sealed for the last of them is
    // refused with "migrate_decrypt".
    QStringList issuedKeys;
    int importsTaken = 0;

    // Retire: the address the service handed over to, and whether it was taken back.
    bool retired = false;
    QString retiredTo;
    int retireTakenBack = 0;

    // A document as the cloud service makes it for `shopName`, with a few rows per section.
    static Json sampleDocument(const QString &shopName);

private:
    explicit FakeBackupService(FakeCloudService &cloud);

    FakeReply backup(const RecordedRequest &r) const;
    FakeReply restore(const RecordedRequest &r);
    FakeReply begin();
    FakeReply exportBundle(const RecordedRequest &r) const;
    FakeReply import(const RecordedRequest &r);
    FakeReply retire(const RecordedRequest &r);
    FakeReply takeBack();

    FakeCloudService &m_cloud;
};

} // namespace tovalia::test
