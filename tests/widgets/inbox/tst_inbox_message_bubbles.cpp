/*
 * Checks how an inbox message turns into what the user sees: sender header, body text, status
 * column, day and clock labels, colours, and the geometry and painting of a bubble. Most tests are
 * table driven: a data function lists rows, and its partner builds a message from JSON, calls one
 * helper and compares the result with the row. The later tests construct MessageBubble objects and
 * examine their layout, hit testing and pixels directly. Times are given as local wall clock
 * values, so they rely on the process time zone that is fixed before the first row is built.
 */
#include "theme/app_theme.h"
#include "widgets/inbox/inbox_message_bubbles.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <ctime>

using namespace tovalia;

namespace {

// Keys in extra replace the defaults because they are copied in last: passing a "text" entry
// overrides "hi", while a call without one keeps it. Going through Message::fromJson means the
// tests use the JSON field names, such as msg_type and send_status, instead of setting members.
Message msg(const char *direction, Json extra = Json::object())
{
    Json m = {{"id", 1}, {"direction", direction}, {"text", "hi"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return Message::fromJson(m);
}

// Without an explicit time spec, QDateTime reads the date and time in the system zone, so the
// instant it stands for depends on the TZ set in initTestCase.
QDateTime local(int y, int mo, int d, int h = 12, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

} // namespace

// Qt Test runs the private slots in declaration order, and calls a slot named with the suffix
// _data before the test of the same name to fill its rows. Renaming one of a pair without the
// other leaves the test without its table.
class TestInboxWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before any test or data function, so dates built later in the rows
    // already use this zone.
    void initTestCase()
    {
        // Any zone but Taipei's: the inbox shows the computer's own time.
        qputenv("TZ", "America/Los_Angeles");
        // Makes the C library reread TZ; changing the environment variable alone may leave an
        // already loaded zone in use.
        tzset();
    }

    void colors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("border"); // invalid: none

        const AppTheme &l = AppTheme::light();
        const AppTheme &d = AppTheme::dark();
        QTest::newRow("auto dark") << true << "auto" << true << QColor("#15291F") << QColor("#CDEBDC")
                                   << QColor("#1F3F2F");
        QTest::newRow("ai light") << false << "ai" << true << QColor("#E2F1E8") << QColor("#0A4A2E")
                                  << QColor("#CBE5D6");
        QTest::newRow("person light") << false << "ann@shop.tw" << true << QColor("#0E7A4D") << QColor(Qt::white)
                                      << QColor();
        // An empty sender on an outgoing message must get the colours of a person, not the
        // automated ones.
        QTest::newRow("person dark") << true << "" << true << QColor("#1C6A47") << QColor("#F1FAF5") << QColor();
        QTest::newRow("incoming light") << false << "" << false << QColor(Qt::white) << l.scheme.onSurface
                                        << l.tokens.border;
        // The sender here is "broadcast", yet the incoming palette is expected: direction decides
        // before the sender does.
        QTest::newRow("incoming dark") << true << "broadcast" << false << QColor("#1F2623") << d.scheme.onSurface
                                       << QColor("#2A322E");
    }

    void colors()
    {
        QFETCH(bool, dark);
        QFETCH(QString, sender);
        QFETCH(bool, outgoing);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QFETCH(QColor, border);
        // The sender is first reduced to an automated or not flag, so "ai" and "auto" reach the
        // colour choice as the same input.
        const BubbleColors c =
            BubbleColors::of(dark ? AppTheme::dark() : AppTheme::light(), isAutomatedSender(sender), outgoing);
        QCOMPARE(c.background, background);
        QCOMPARE(c.text, text);
        // A missing border becomes an invalid QColor, which matches the default QColor() that the
        // borderless rows store.
        QCOMPARE(c.border.value_or(QColor()), border);
    }

    // Senders with a pill also have a group key, and "ai" and "auto" share one. The rows without a
    // pill expect an empty key; their label is the address itself, or a fixed word for the empty
    // and "system" senders.
    void senderHeaders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("pill");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("group");
        QTest::newRow("ai") << "ai" << true << "AI 回覆" << "ai";
        QTest::newRow("auto") << "auto" << true << "自動回覆" << "ai";
        QTest::newRow("broadcast") << "broadcast" << true << "群發" << "customers";
        QTest::newRow("person") << "ann@shop.tw" << false << "ann@shop.tw" << "";
        QTest::newRow("empty") << "" << false << "客服" << "";
        QTest::newRow("system") << "system" << false << "系統" << "";
    }

    void senderHeaders()
    {
        QFETCH(QString, sender);
        const SenderHeader h = senderHeader(msg("out", {{"sender", sender.toStdString()}}));
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(h.pill, "pill");
        QTEST(h.label, "label");
        QTEST(h.groupKey, "group");
    }

    // A note's scheme swaps the primary roles for the warning colours, with onPrimary taken from
    // onTertiary, while surface must stay that of the theme.
    void noteColours()
    {
        for (const AppTheme *t : {&AppTheme::light(), &AppTheme::dark()}) {
            const ColorScheme s = noteScheme(*t);
            QCOMPARE(s.primary, t->tokens.warning);
            QCOMPARE(s.onPrimary, t->scheme.onTertiary);
            QCOMPARE(s.primaryContainer, t->tokens.warningContainer);
            QCOMPARE(s.onPrimaryContainer, t->tokens.onWarningContainer);
            QCOMPARE(s.surface, t->scheme.surface);
        }
    }

    // A message that is not plain text shows a placeholder when its text is empty or exactly one
    // bracketed token; anything beyond the token keeps the text as written. Incoming placeholders
    // are a full sentence about the customer, while the outgoing one is just the bracketed label.
    void bodies_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        using K = BubbleBody::Kind;
        QTest::newRow("incoming image") << "in" << "image" << "[圖片]" << false << int(K::placeholder)
                                        << "顧客傳送了圖片（請在 LINE 官方帳號後台查看）";
        QTest::newRow("outgoing location empty") << "out" << "location" << "" << false << int(K::placeholder)
                                                 << "[位置資訊]";
        QTest::newRow("sticker with words") << "in" << "sticker" << "[貼圖] 好" << false << int(K::text)
                                            << "[貼圖] 好";
        QTest::newRow("sticker one word") << "in" << "sticker" << "[好]" << false << int(K::placeholder)
                                          << "顧客傳送了貼圖（請在 LINE 官方帳號後台查看）";
        // The token must match the whole string. In QRegularExpression a pattern ending in $ also
        // matches before a final newline, and this row would expose that.
        QTest::newRow("token then newline") << "in" << "image" << "[圖片]\n" << false << int(K::text) << "[圖片]\n";
        QTest::newRow("unknown type") << "in" << "beacon" << "" << false << int(K::placeholder)
                                      << "顧客傳送了訊息（請在 LINE 官方帳號後台查看）";
        // The same token that becomes a placeholder for type "image" stays literal when the type
        // is "text".
        QTest::newRow("text kept") << "in" << "text" << "[圖片]" << false << int(K::text) << "[圖片]";
        QTest::newRow("markup as is") << "in" << "text" << "<b>hi</b>" << false << int(K::text) << "<b>hi</b>";
        // Deletion wins over the content: the original text must not appear in the result.
        QTest::newRow("deleted") << "in" << "text" << "秘密" << true << int(K::deleted) << "顧客已收回訊息";
    }

    void bodies()
    {
        QFETCH(QString, direction);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, deleted);
        // The QByteArray from toUtf8() lives until the end of the full expression, so the pointer
        // stays valid while msg() reads it.
        const BubbleBody b = bubbleBody(msg(direction.toUtf8().constData(), {{"msg_type", type.toStdString()},
                                                                             {"text", text.toStdString()},
                                                                             {"deleted", deleted}}));
        QTEST(int(b.kind), "kind");
        QTEST(b.text, "shown");
    }

    void typeIcons()
    {
        QCOMPARE(typeIcon("image"), Icon::image);
        QCOMPARE(typeIcon("video"), Icon::videoCamera);
        QCOMPARE(typeIcon("audio"), Icon::microphone);
        QCOMPARE(typeIcon("file"), Icon::paperClip);
        QCOMPARE(typeIcon("location"), Icon::placePin);
        QCOMPARE(typeIcon("sticker"), Icon::smile);
        // A type without its own icon falls back to the speech bubble.
        QCOMPARE(typeIcon("flex"), Icon::speechBubble);
    }

    // The rows fix the precedence: an unknown, failed or still sending state hides the delivery
    // label, and an incoming message shows no status whatever its fields say. A delivery value
    // other than push or reply gives no label.
    void statusColumn_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("sendStatus");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<int>("state"); // LocalSendState
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        using K = BubbleStatus::Kind;
        const int none = int(LocalSendState::none);
        QTest::newRow("unknown beats reply")
            << "out" << "unknown" << "reply" << none << int(K::unconfirmed) << "未確認送達"
            << "已送出，但 LINE 沒有及時回應，無法確認是否送達（不會自動改用 Push 重送，以免顧客收到兩次）";
        QTest::newRow("push") << "out" << "" << "push" << none << int(K::delivery) << "Push"
                              << "以 Push API 傳送：計入每月訊息額度";
        QTest::newRow("reply") << "out" << "sent" << "reply" << none << int(K::delivery) << "免費回覆"
                               << "以 Reply API 傳送：免費，不計入每月訊息額度";
        QTest::newRow("odd delivery") << "out" << "sent" << "carrier" << none << int(K::none) << "" << "";
        QTest::newRow("server failed") << "out" << "failed" << "reply" << none << int(K::failed) << "傳送失敗" << "";
        QTest::newRow("sending") << "out" << "" << "reply" << int(LocalSendState::sending) << int(K::sending)
                                 << "傳送中" << "";
        QTest::newRow("local failed") << "out" << "" << "" << int(LocalSendState::failed) << int(K::failed)
                                      << "傳送失敗" << "";
        QTest::newRow("incoming") << "in" << "unknown" << "push" << none << int(K::none) << "" << "";
    }

    void statusColumn()
    {
        QFETCH(QString, direction);
        QFETCH(QString, sendStatus);
        QFETCH(QString, delivery);
        QFETCH(int, state);
        Message m = msg(direction.toUtf8().constData(),
                        {{"send_status", sendStatus.toStdString()}, {"delivery", delivery.toStdString()},
                         {"created_at", local(2025, 3, 5, 9, 7).toSecsSinceEpoch()}});
        // The local state is set on the parsed message because these rows describe sending
        // progress on this computer, apart from the server's send_status.
        m.localState = LocalSendState(state);
        const BubbleStatus s = bubbleStatus(m);
        QTEST(int(s.kind), "kind");
        QTEST(s.text, "text");
        QTEST(s.tooltip, "tooltip");
        // The time is expected in every row, including those whose kind is none.
        QCOMPARE(s.time, QStringLiteral("09:07"));
        const MessageBubble bubble(m, {});
        QCOMPARE(bubble.opacity(), m.localState == LocalSendState::sending ? 0.7 : 1.0);
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        // Half past midnight makes 4 March only thirty minutes old, so the rows prove that days
        // are counted by calendar date and not by elapsed hours.
        const QDateTime now = local(2025, 3, 5, 0, 30);
        QTest::newRow("today") << QDate(2025, 3, 5) << now << "今天";
        QTest::newRow("yesterday") << QDate(2025, 3, 4) << now << "昨天";
        QTest::newRow("this year") << QDate(2025, 1, 6) << now << "1 月 6 日（週一）";
        QTest::newRow("other year") << QDate(2024, 12, 31) << now << "2024 年 12 月 31 日（週二）";
        QTest::newRow("two days back") << QDate(2025, 3, 3) << now << "3 月 3 日（週一）";
        // The yesterday rule comes before the year rule: 31 December seen from 1 January is one
        // day back, though the year differs. One day earlier, the next row falls through to the
        // form with the year.
        QTest::newRow("new year's eve is yesterday") << QDate(2024, 12, 31) << local(2025, 1, 1, 8) << "昨天";
        QTest::newRow("30 December carries the year")
            << QDate(2024, 12, 30) << local(2025, 1, 1, 8) << "2024 年 12 月 30 日（週一）";
        // Qt numbers Sunday as 7, not 0, so this row guards the end of the weekday lookup.
        QTest::newRow("sunday") << QDate(2025, 3, 2) << now << "3 月 2 日（週日）";
    }

    void dayLabels()
    {
        QFETCH(QDate, date);
        QFETCH(QDateTime, now);
        QTEST(dayLabel(date, now), "label");
        QTEST(DateSeparator(date).label(now), "label");
    }

    void clockTimes()
    {
        // A message without a time gives an empty string instead of a made-up clock value.
        QCOMPARE(clockTime(std::nullopt), QString());
        QCOMPARE(clockTime(local(2025, 3, 5, 7, 4)), QStringLiteral("07:04"));
        QCOMPARE(clockTime(local(2025, 3, 5, 23, 59)), QStringLiteral("23:59"));
        // An instant given in UTC shows in the computer's own zone (UTC−8 in March before the switch).
        QCOMPARE(clockTime(QDateTime(QDate(2025, 3, 5), QTime(20, 15), Qt::UTC)), QStringLiteral("12:15"));
    }

    void failedRowAndActions()
    {
        Message m = msg("out", {{"send_status", "failed"}, {"error", ""}});
        // An empty error falls back to a general sentence; a non-empty one is shown unchanged.
        QCOMPARE(failedText(m), QStringLiteral("訊息沒有送達顧客"));
        m.error = QStringLiteral("額度不足");
        QCOMPARE(failedText(m), QStringLiteral("額度不足"));

        const MessageBubble withBoth(m, {.startsGroup = true, .maxWidth = 300, .canRetry = true, .canDiscard = true});
        const MessageBubble::Layout l = withBoth.layout(600);
        QVERIFY(!l.errorRow.isEmpty() && !l.retry.isEmpty() && !l.discard.isEmpty());
        QVERIFY(l.discard.right() <= l.retry.left());
        QVERIFY(l.errorRow.width() <= 380 && qFuzzyCompare(l.errorRow.right(), 600 - MessageBubble::kSidePadding));
        // hitTest is given the same width as layout, since the rectangles move with it; with
        // another width these centres could miss their targets.
        QCOMPARE(withBoth.hitTest(l.retry.center(), 600), MessageBubble::Hit::retry);
        QCOMPARE(withBoth.hitTest(l.discard.center(), 600), MessageBubble::Hit::discard);
        QCOMPARE(withBoth.hitTest(l.text.center(), 600), MessageBubble::Hit::text);
        QVERIFY(!l.header.isEmpty()); // the first outgoing message of a group carries the sender

        // Without the retry and discard options the error row remains but both button rectangles
        // are empty. A bubble that does not start a group also loses its header and gets a gap of
        // 3 instead of 10.
        const MessageBubble none(m, {.startsGroup = false, .maxWidth = 300});
        const auto n = none.layout(600);
        QVERIFY(!n.errorRow.isEmpty() && n.retry.isEmpty() && n.discard.isEmpty() && n.header.isEmpty());
        QCOMPARE(none.topGap(), 3.0);
        QCOMPARE(withBoth.topGap(), 10.0);
    }

    void widths()
    {
        // Five characters repeated 40 times give 200, enough to push the bubble against its width
        // limit.
        const QString longText = QString(QStringLiteral("很長的訊息")).repeated(40);
        const MessageBubble bubble(msg("in", {{"text", longText.toStdString()}}),
                                   {.maxWidth = 300, .avatarColumn = true, .showAvatar = true});
        const auto l = bubble.layout(800);
        QVERIFY(l.bubble.width() <= 300);
        QCOMPARE(l.bubble.left(), MessageBubble::kSidePadding + MessageBubble::kAvatarColumn);
        QVERIFY(!l.avatar.isEmpty());
        // The status sits on the inner side of the bubble: right of an incoming one, left of an
        // outgoing one.
        QVERIFY(l.status.left() > l.bubble.right());

        const MessageBubble out(msg("out", {{"text", longText.toStdString()}}), {.maxWidth = 300});
        const auto o = out.layout(800);
        QCOMPARE(o.bubble.right(), 800 - MessageBubble::kSidePadding);
        QVERIFY(o.status.right() < o.bubble.left());

        const MessageBubble note(msg("note", {{"text", longText.toStdString()}}), {.maxWidth = 300});
        const auto nl = note.layout(800);
        // Notes do not follow maxWidth: despite the 300 passed in, the bubble is 420 wide and
        // centred in 800, so it spans 190 to 610.
        QCOMPARE(nl.bubble.width(), 420.0);
        QCOMPARE(nl.bubble.center().x(), 400.0);
        QCOMPARE(note.selectableText(), longText);
    }

    void paintsEveryForm()
    {
        // Each form paints without a window, in both themes.
        QList<Message> all = {msg("in"), msg("out", {{"sender", "ai"}}), msg("note", {{"sender", "a@b.tw"}}),
                              msg("system", {{"created_at", 1'741'200'000}}),
                              msg("out", {{"send_status", "failed"}})};
        for (const AppTheme *t : {&AppTheme::light(), &AppTheme::dark()}) {
            for (const Message &m : all) {
                const MessageBubble b(m, {.canRetry = true, .canDiscard = true});
                const auto l = b.layout(500);
                // The height can be fractional, so it is rounded up to keep the last partial row
                // of pixels inside the image.
                QImage img(500, int(std::ceil(l.height)), QImage::Format_ARGB32_Premultiplied);
                // Starting from full transparency lets the alpha test below tell painted pixels
                // from untouched ones.
                img.fill(Qt::transparent);
                QPainter p(&img);
                b.paint(p, 500, *t);
                // Painting must end before the image is read, so that the painter no longer holds
                // it.
                p.end();
                // System messages are exempt from the pixel check; for them the test only requires
                // that layout and paint run through.
                QVERIFY(img.pixelColor(l.bubble.center().toPoint()).alpha() > 0 || m.direction == "system");
            }
        }
    }
};

// Creates the application object before running the slots. The moc include has to follow the
// class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestInboxWidgets)
#include "tst_inbox_message_bubbles.moc"
