// The decisions of the auto-reply and reply-rule cards: adding and removing skip keywords, the
// texts of their counter and of the update notice, and the auto-close choices.
#include "models/settings/reply_rules.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Joins copies of the whole piece, so the count is in pieces, not in QChar units: "😀" taken 100
// times is 200 UTF-16 units, and "%2" taken 51 times is 102 characters.
QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The entries k0 to k(count-1) all differ, so a list built here meets the size limit without also
// tripping the check for repeats.
QStringList numbered(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(u"k%1"_s.arg(i));
    return out;
}

} // namespace

class TestReplyRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the list, the input, the list after, the message, whether the input is emptied.
    void addsKeywords_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("trimmed and added") << QStringList{u"抽獎"_s} << u"  會員卡 "_s
                                           << QStringList{u"抽獎"_s, u"會員卡"_s} << QString() << true;
        // A repeat adds nothing but still empties the input, unlike the rows below that break a
        // limit and leave the text for correction.
        QTest::newRow("repeat with blanks") << QStringList{u"抽獎"_s} << u"  抽獎 "_s << QStringList{u"抽獎"_s}
                                            << u"「抽獎」已經在清單裡"_s << true;
        QTest::newRow("repeat in another case") << QStringList{u"abc"_s} << u"AbC"_s << QStringList{u"abc"_s}
                                                << u"「AbC」已經在清單裡"_s << true;
        // The repeat is dropped silently because 集點 was added; the message is for input that
        // yields nothing new.
        QTest::newRow("repeat beside a new one: no message")
            << QStringList{u"抽獎"_s} << u"抽獎\r集點"_s << QStringList{u"抽獎"_s, u"集點"_s} << QString() << true;
        // Pieces are compared with those accepted before them, ignoring case, and the first
        // spelling is the one stored.
        QTest::newRow("repeats inside the input count once")
            << QStringList{} << u"OK\rok\r\rOk"_s << QStringList{u"OK"_s} << QString() << true;
        QTest::newRow("every kind of line break")
            << QStringList{} << u"甲\r\n乙\n\n丙\r丁"_s << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s} << QString() << true;
        const QString longPiece = repeated(u"長"_s, 101);
        // Pieces are taken in order and the first one over the limit stops the run: 甲 and 乙 are
        // stored, 丙 is never reached. The message quotes the first 12 characters of the long
        // piece.
        QTest::newRow("too long after two: those stay, the text too")
            << QStringList{} << u"甲\r乙\r"_s + longPiece + u"\r丙"_s << QStringList{u"甲"_s, u"乙"_s}
            << u"「"_s + repeated(u"長"_s, 12) + u"…」太長（上限 100 字）"_s << false;
        // The limit counts code points: these 100 emoji take 200 UTF-16 units and would be refused
        // if size() were compared.
        QTest::newRow("100 code points of pairs fit")
            << QStringList{} << repeated(u"😀"_s, 100) << QStringList{repeated(u"😀"_s, 100)} << QString() << true;
        QTest::newRow("101 pairs: shortened whole")
            << QStringList{} << repeated(u"😀"_s, 101) << QStringList{}
            << u"「"_s + repeated(u"😀"_s, 12) + u"…」太長（上限 100 字）"_s << false;
        // The quoted keyword itself holds a placeholder, so filling in the limit with a second
        // arg() call after it would overwrite parts of the user's text. Twelve characters of it
        // are six copies of "%2".
        QTest::newRow("a keyword holding %2 stays as typed")
            << QStringList{} << repeated(u"%2"_s, 51) << QStringList{}
            << u"「"_s + repeated(u"%2"_s, 6) + u"…」太長（上限 100 字）"_s << false;
        // With 199 stored, 新 becomes number 200 and is kept; 再一個 is refused and the input stays.
        QTest::newRow("the 200th fits, the 201st not")
            << numbered(199) << u"新\r再一個"_s << numbered(199) + QStringList{u"新"_s} << u"最多 200 個關鍵字"_s << false;
    }
    void addsKeywords()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, input);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        QFETCH(bool, cleared);
        const KeywordAddition a = addKeywords(existing, input);
        QVERIFY(a.ran);
        QCOMPARE(a.keywords, after);
        // A row with an empty string expects no message, since value_or turns an absent error into
        // the same value.
        QCOMPARE(a.error.value_or(QString()), error);
        QCOMPARE(a.clearInput, cleared);
    }

    // Blanks and line breaks alone do nothing at all.
    void blankInputDoesNothing()
    {
        for (const QString &input : {QString(), u"   "_s, u"\r\n \r"_s}) {
            const KeywordAddition a = addKeywords({u"抽獎"_s}, input);
            QVERIFY(!a.ran);
            QVERIFY(!a.error);
            QVERIFY(!a.clearInput);
        }
    }

    void removesTheFirstEqualEntry()
    {
        QCOMPARE(removeKeyword({u"a"_s, u"b"_s, u"a"_s}, u"a"_s), (QStringList{u"b"_s, u"a"_s}));
        // Removal compares exactly, whereas adding treats "abc" and "AbC" as the same keyword.
        QCOMPARE(removeKeyword({u"a"_s}, u"A"_s), QStringList{u"a"_s});
    }

    void fullAndCounted()
    {
        QVERIFY(!keywordListFull(numbered(199)));
        QVERIFY(keywordListFull(numbered(200)));
        QCOMPARE(keywordCountText(200), u"共 200 個（上限 200）"_s);
        // Exactly 12 characters are shown whole; the ellipsis belongs to longer keywords only.
        QCOMPARE(keywordShown(repeated(u"字"_s, 12)), repeated(u"字"_s, 12));
    }

    void updateNotice_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<QString>("text");
        QTest::newRow("owner") << u"0.12.4"_s << true << u"目前 0.12.4。可以在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s;
        QTest::newRow("manager") << u"0.12.4"_s << false << u"目前 0.12.4。請通知店主在「設定 › 雲端客服」更新。"_s;
        // A blank version is shown as 舊版 in its place in the sentence.
        QTest::newRow("no version") << u" "_s << false << u"目前 舊版。請通知店主在「設定 › 雲端客服」更新。"_s;
    }
    void updateNotice()
    {
        QFETCH(QString, version);
        QFETCH(bool, canUpdate);
        QFETCH(QString, text);
        QCOMPARE(keywordUpdateNotice(version, canUpdate), text);
        QCOMPARE(keywordUpdateTitle(), u"需要先把雲端客服更新到 0.13.1"_s);
    }

    void autoCloseTexts()
    {
        QCOMPARE(autoCloseChoices(), (QList<int>{0, 2, 4, 8, 12, 24, 48, 72}));
        QCOMPARE(autoCloseLabel(0), u"關閉"_s);
        // Six hours is not among the choices above, yet the texts must still work for such a
        // value.
        QCOMPARE(autoCloseLabel(6), u"6 小時"_s);
        QCOMPARE(autoCloseSubtitle(6), u"顧客最後一則訊息超過 6 小時沒有新進度，自動結案並交回 AI 回覆"_s);
        QCOMPARE(autoCloseSubtitle(0), u"關閉：轉為「待人工」的對話會一直等你處理"_s);
    }
};

QTEST_GUILESS_MAIN(TestReplyRules)
#include "tst_reply_rules.moc"
