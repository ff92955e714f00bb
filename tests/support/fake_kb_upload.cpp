/*
 * Serves knowledge uploads on the fake cloud: a request's bytes are turned into text, stored as a
 * file document of the AI fake, and the stored document is the answer. Refusals come before the
 * store is touched, so a refused upload leaves no document behind. The route keeps a reference to
 * `ai`, which therefore has to outlive the requests.
 */
#include "fake_kb_upload.h"

#include <QRegularExpression>
#include <QUrl>

namespace tovalia::test {

FakeKbUpload::FakeKbUpload(FakeCloudService &cloud, FakeAiService &ai) : QObject(&cloud)
{
    cloud.on(kRoute, [this, &ai](const RecordedRequest &r) {
        const QString type = QString::fromLatin1(r.header("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed();
        const QString name = decodeHeader(r.header("X-File-Name"));
        // Looked up before the body is examined, so a standing reply also wins over the empty-file
        // refusal and nothing is stored.
        if (repliesFor.contains(name))
            return repliesFor.value(name);
        if (r.body.isEmpty())
            return FakeReply::error(400, QStringLiteral("empty_file"), QStringLiteral("檔案是空的"));
        const QString text = convert(r.body, type, name);
        if (text.trimmed().isEmpty())
            return FakeReply::error(422, QStringLiteral("convert_failed"), QStringLiteral("檔案裡沒有文字"));
        QString title = decodeHeader(r.header("X-Title")).trimmed();
        if (title.isEmpty()) {
            // Only the last extension goes: "menu.v2.pdf" gives "menu.v2". A dot at position 0
            // doesn't count, so ".notes" stays whole.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            title = dot > 0 ? name.left(dot) : name;
        }
        const qint64 id = ai.addDoc({{"title", title.toStdString()},
                                     {"source", "file"},
                                     {"file_name", name.toStdString()},
                                     {"mime", type.toStdString()},
                                     {"content", text.toStdString()}});
        // The document is already stored at this point; only the reply lacks it.
        if (answerWithoutDoc)
            return FakeReply::ok();
        return FakeReply::ok({{"doc", ai.doc(id)}});
    });
}

QString FakeKbUpload::decodeHeader(const QByteArray &value) { return QUrl::fromPercentEncoding(value); }

QString FakeKbUpload::convert(const QByteArray &body, const QString &contentType, const QString &fileName)
{
    if (contentType == QLatin1String("text/html")) {
        QString text = QString::fromUtf8(body);
        // Scripts and styles go first, contents included; the tag pattern below would leave their
        // code behind as text.
        text.remove(QRegularExpression(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::CaseInsensitiveOption));
        text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        return text.trimmed();
    }
    if (contentType.startsWith(QLatin1String("text/")))
        return QString::fromUtf8(body);
    return QStringLiteral("【") + fileName + QStringLiteral("】\n這是從檔案轉換出來的文字（共 ")
        + QString::number(body.size()) + QStringLiteral(" 位元組）。");
}

} // namespace tovalia::test
