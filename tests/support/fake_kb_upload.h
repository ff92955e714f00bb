// The knowledge upload of a shop's cloud service: POST "/v1/kb/upload" takes a file's bytes with
// its "Content-Type", "X-File-Name" and "X-Title" (both percent-encoded), converts it to text and
// stores it as a file document of the FakeAiService. Text, Markdown, CSV and HTML bodies are
// converted for real (HTML without its tags); PDF and Word files get a short stand-in text.
// Failures and delays are scripted on the route as usual ("convert_failed" is a 422).
#pragma once

#include "fake_ai_service.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tovalia::test {

class FakeKbUpload : public QObject {
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("POST /v1/kb/upload");

    // Registers the route on `cloud` (which owns this object), storing into `ai`.
    FakeKbUpload(FakeCloudService &cloud, FakeAiService &ai);

    // The text a body of this content type converts to.
    static QString convert(const QByteArray &body, const QString &contentType, const QString &fileName);
    // A header value decoded from its percent-encoding.
    static QString decodeHeader(const QByteArray &value);

    // When set, a successful upload answers {"ok":true} without a document.
    bool answerWithoutDoc = false;
    // Standing replies by decoded file name, given instead of a conversion (e.g. a 422
    // "convert_failed" for one file of a run).
    QHash<QString, FakeReply> repliesFor;
};

} // namespace tovalia::test
