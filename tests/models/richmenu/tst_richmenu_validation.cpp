/*
 * Tests the rich menu validators, from a single area's rules up to a page's and a group's, and the
 * issue list they return. Most tests build a menu that breaks one rule, run the validator and
 * compare the full list of messages in order, so an extra, missing or reordered issue fails as
 * well. Table-driven tests pair a `_data` slot, which fills the rows, with a slot of the same name
 * that runs once per row. Starting from an area that raises no issue keeps each expected list down
 * to the rule under test.
 */
#include "models/richmenu/richmenu_models.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Builds an area that passes validation as it stands: 500×500 at the origin fits the 2500-wide
// menu, and the message action has both a label and a text. Rows change one thing at a time, so a
// new mandatory field must be filled in here too, or the rows expecting an empty list start to
// fail.
RichMenuArea validArea(int x = 0, int y = 0, int w = 500, int h = 500)
{
    RichMenuArea a;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.action.type = u"message"_s;
    a.action.label = u"預約"_s;
    a.action.text = u"預約"_s;
    return a;
}

// Flattens issues to their messages, keeping the validator's order. The " (warning)" suffix puts
// severity into the comparison, so an error that turns into a warning, or the reverse, fails the
// test even when its text is unchanged.
QStringList messagesOf(const RichMenuIssueList &issues)
{
    QStringList out;
    for (const RichMenuIssue &issue : issues)
        out.append(issue.message + (issue.warning ? u" (warning)"_s : QString()));
    return out;
}

} // namespace

// Qt Test finds the tests through the meta-object, so they have to stay private slots, and a
// `_data` slot must keep the exact name of the test it feeds.
class TestRichMenuValidation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void counting()
    {
        // The emoji is a surrogate pair: three characters but four UTF-16 units. `charCount`
        // therefore counts code points, not `size()`.
        QCOMPARE(charCount(u"早安😀"_s), 3);
        QCOMPARE(u"早安😀"_s.size(), 4);
        // A letter and its combining accent count as two, so the count is by code point and not by
        // visible glyph.
        QCOMPARE(charCount(u"e\u0301"_s), 2);
        QCOMPARE(charCount(QString()), 0);
    }

    void httpsLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https") << u"https://x.tw/a"_s << true;
        QTest::newRow("capital scheme") << u"HTTPS://x.tw/a"_s << true;
        QTest::newRow("unescaped characters") << u"https://x.tw/小島?q=|"_s << true;
        QTest::newRow("http") << u"http://x.tw"_s << false;
        QTest::newRow("no host") << u"https:///a"_s << false;
        QTest::newRow("trailing space") << u"https://x.tw "_s << false;
        QTest::newRow("leading space") << u" https://x.tw"_s << false;
        QTest::newRow("bad port") << u"https://x.tw:port/"_s << false;
        QTest::newRow("no scheme") << u"x.tw/a"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void httpsLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidHttpsUrl(text), valid);
    }

    void groupRules()
    {
        RichMenuGroup g;
        g.name = u"   "_s;
        QCOMPARE(messagesOf(validateGroup(g)), QStringList({u"請填寫選單名稱"_s, u"至少需要 1 頁"_s}));
        // 301 spaces break two rules at once: the name is blank, yet its length is taken
        // untrimmed. `mid(0, 2)` drops the message about missing pages, since the group still has
        // none.
        g.name = QString(301, u' ');
        QCOMPARE(messagesOf(validateGroup(g)).mid(0, 2), QStringList({u"請填寫選單名稱"_s, u"選單名稱最多 300 字"_s}));

        g.name = u"春季"_s;
        for (int i = 0; i < 11; ++i) {
            RichMenu page(u"第 %1 頁"_s.arg(i + 1), u"large"_s);
            page.areas = {validArea()};
            g.pages.append(page);
        }
        const RichMenuIssueList issues = validateGroup(g);
        QCOMPARE(messagesOf(issues), QStringList({u"每組最多 10 頁"_s}));
        // An issue about the group as a whole carries neither index. The comparison above returns
        // on failure, so the list is known to hold one entry here.
        QVERIFY(!issues.constFirst().pageIndex && !issues.constFirst().areaIndex);
    }

    void pageRules_data()
    {
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("chatBar");
        QTest::addColumn<int>("areas");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("fine") << u"主選單"_s << QString(14, u'選') << 1 << QStringList();
        QTest::newRow("blank") << u" "_s << u" "_s << 0
                               << QStringList({u"請填寫分頁名稱"_s, u"請填寫選單列文字"_s, u"至少需要 1 個按鈕區塊"_s});
        // Both texts are one character over their limits, 31 against 30 and 15 against 14.
        QTest::newRow("long") << QString(31, u'頁') << QString(15, u'選') << 1
                              << QStringList({u"分頁名稱最多 30 字"_s, u"選單列文字最多 14 字"_s});
        // 13 characters plus an emoji make 14 characters but 15 UTF-16 units, so this row fails if
        // the limit is measured with `size()`.
        QTest::newRow("emoji counts once") << u"主選單"_s << QString(13, u'選') + u"😀"_s << 1 << QStringList();
    }

    void pageRules()
    {
        QFETCH(QString, pageName);
        QFETCH(QString, chatBar);
        QFETCH(int, areas);
        QFETCH(QStringList, messages);
        RichMenu page(pageName, u"large"_s);
        page.chatBarText = chatBar;
        for (int i = 0; i < areas; ++i)
            page.areas.append(validArea(i * 500));
        QCOMPARE(messagesOf(validateRichMenu(page, 1, 0)), messages);
    }

    void tooManyAreasAndOverlaps()
    {
        RichMenu page(u"主選單"_s, u"large"_s);
        // Lays 21 areas in rows of five. The last, i = 20, sits at x 0, y 1200 and ends at y 1500,
        // so the areas neither overlap nor leave the menu.
        for (int i = 0; i < 21; ++i)
            page.areas.append(validArea((i % 5) * 500, (i / 5) * 300, 500, 300));
        QVERIFY(messagesOf(validateRichMenu(page, 1, 0)).contains(u"最多 20 個按鈕區塊"_s));

        // Three areas over one another: 2 and 3 against 1, each once; touching is no overlap.
        page.areas = {validArea(0, 0, 600, 600), validArea(100, 100, 600, 600), validArea(200, 200, 600, 600),
                      validArea(800, 0, 100, 100)};
        const RichMenuIssueList issues = validateRichMenu(page, 1, 0);
        // Area 3 also covers part of area 2, but an area gets at most one overlap warning, naming
        // the earliest area it meets.
        QCOMPARE(messagesOf(issues), QStringList({u"與區塊 1 重疊，重疊處只有一個按鈕會生效 (warning)"_s,
                                                  u"與區塊 1 重疊，重疊處只有一個按鈕會生效 (warning)"_s}));
        QCOMPARE(issues.at(0).areaIndex, 1);
        QCOMPARE(issues.at(1).areaIndex, 2);
        QCOMPARE(issues.at(1).field, u"overlap"_s);
        QVERIFY(issues.errors().isEmpty());
    }

    // The overlap warnings as "area:earlier area" (both counted from 1), in the order given.
    void overlaps_data()
    {
        QTest::addColumn<QList<RichMenuArea>>("areas");
        QTest::addColumn<QString>("expected");

        // Area 4 spans both area 1 and area 2 and is reported against 1, the lowest number,
        // although area 2 lies further left. A search ordered by position must still answer in
        // list order.
        QTest::newRow("later areas to the left of earlier ones")
            << QList<RichMenuArea>{validArea(1000, 0, 100, 100), validArea(0, 0, 50, 50), validArea(1050, 50, 500, 500),
                                   validArea(0, 0, 2000, 10)}
            << u"3:1 4:1"_s;
        // These rows fit a strict edge test, where each area starts before the other ends. With no
        // width at x 50, 50 < 100 and 0 < 50 hold, so it overlaps. A width of -20 at x 60 ends at
        // 40, and 60 < 100 and 0 < 40 hold too. Two zero-width areas at x 50 fail on 50 < 50.
        QTest::newRow("no width, inside another") << QList<RichMenuArea>{validArea(0, 0, 100, 100), validArea(50, 10, 0, 10)}
                                                  << u"2:1"_s;
        QTest::newRow("negative width, inside another")
            << QList<RichMenuArea>{validArea(0, 0, 100, 100), validArea(60, 10, -20, 10)} << u"2:1"_s;
        QTest::newRow("negative width first")
            << QList<RichMenuArea>{validArea(60, 10, -20, 10), validArea(0, 0, 100, 100)} << u"2:1"_s;
        QTest::newRow("two of no width") << QList<RichMenuArea>{validArea(50, 0, 0, 10), validArea(50, 0, 0, 10)}
                                         << QString();
        QTest::newRow("touching") << QList<RichMenuArea>{validArea(0, 0, 100, 100), validArea(100, 0, 100, 100),
                                                         validArea(0, 100, 100, 100)}
                                  << QString();

        // Pages read from a reply may hold any number of areas.
        constexpr int n = 20000;
        QList<RichMenuArea> stairs, reversed, pile, grid;
        QStringList eachOnThePrevious, eachOnTheFirst;
        for (int k = 0; k < n; ++k) {
            // Steps of 5 with a width of 10 make each area overlap its direct neighbours and
            // merely touch the next ones: area k ends at 5k + 10, where area k + 2 begins. The
            // earliest match is thus the previous area, which a plain scan from the start reaches
            // last, after up to 19999 comparisons.
            stairs.append(validArea(5 * k, 0, 10, 10));
            reversed.append(validArea(5 * (n - k), 0, 10, 10));
            pile.append(validArea(100, 100, 300, 300));
            // 200 columns by 100 rows of 10×10 cells that share edges, so no warning is expected.
            grid.append(validArea((k % 200) * 10, (k / 200) * 10, 10, 10));
            if (k > 0) {
                eachOnThePrevious.append(u"%1:%2"_s.arg(k + 1).arg(k));
                eachOnTheFirst.append(u"%1:1"_s.arg(k + 1));
            }
        }
        QTest::newRow("20000: each over the one before") << stairs << eachOnThePrevious.join(u' ');
        QTest::newRow("20000: each over the one before, right to left") << reversed << eachOnThePrevious.join(u' ');
        QTest::newRow("20000: all in one place") << pile << eachOnTheFirst.join(u' ');
        QTest::newRow("20000: a grid, none") << grid << QString();
    }
    void overlaps()
    {
        QFETCH(QList<RichMenuArea>, areas);
        QFETCH(QString, expected);
        RichMenu page(u"主選單"_s, u"large"_s);
        page.areas = areas;
        QStringList found;
        // Other issues are skipped on purpose: these pages break the limit of 20 areas, and some
        // areas have no width or lie outside the menu.
        for (const RichMenuIssue &issue : validateRichMenu(page, 1, 0))
            if (issue.field == u"overlap") {
                const QString prefix = u"與區塊 "_s;
                QVERIFY(issue.message.startsWith(prefix));
                // The message names the earlier area right after the prefix, so the text up to the
                // next space is its number. `areaIndex` counts from 0, hence the + 1.
                found.append(u"%1:%2"_s.arg(*issue.areaIndex + 1).arg(issue.message.mid(prefix.size()).section(u' ', 0, 0)));
            }
        QCOMPARE(found.join(u' '), expected);
    }

    void areaRules_data()
    {
        QTest::addColumn<RichMenuArea>("area");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("messages");

        const RichMenuArea ok = validArea();
        QTest::newRow("fine") << ok << 1686 << QStringList();
        // 2000 + 500 ends exactly on the 2500 edge and is allowed; the next rows go one past it.
        QTest::newRow("right edge") << ok.copyWith({.x = 2000, .w = 500}) << 1686 << QStringList();
        QTest::newRow("past the edge, large") << ok.copyWith({.x = 2000, .w = 501}) << 1686
                                              << QStringList({u"超出選單範圍（2500×1686）"_s});
        QTest::newRow("past the edge, small") << ok.copyWith({.x = 2000, .w = 501}) << 843
                                              << QStringList({u"超出選單範圍（2500×843）"_s});
        // The area is also outside the menu, but only the size error is expected: the bounds
        // message is not added for an area without a valid size.
        QTest::newRow("no width, outside") << ok.copyWith({.x = 3000, .w = 0}) << 1686
                                           << QStringList({u"寬高必須大於 0"_s});

        RichMenuAction label = ok.action;
        label.label = QString(21, u'字');
        QTest::newRow("long label") << ok.copyWith({.action = label}) << 1686
                                    << QStringList({u"按鈕名稱最多 20 字（目前 21 字）"_s});
        label.label = u"  "_s;
        QTest::newRow("blank label") << ok.copyWith({.action = label}) << 1686 << QStringList({u"請填寫按鈕名稱"_s});

        RichMenuAction postback{u"postback"_s, u"常見問題"_s, u"action=faq"_s, {}, {}, {}};
        QTest::newRow("retired postback")
            << ok.copyWith({.action = postback}) << 1686
            << QStringList({u"「action=faq」已停用，請改用常用動作「營業時間」或「常見問題」（傳送文字，由 AI 回答） (warning)"_s});
        // 413 characters in all. Only the length error is expected, without a warning about
        // retired data.
        postback.data = u"action=hours&"_s + QString(400, u'x');
        QTest::newRow("long postback") << ok.copyWith({.action = postback}) << 1686
                                       << QStringList({u"postback 資料最多 300 字"_s});
        postback.data = u" "_s;
        QTest::newRow("empty postback") << ok.copyWith({.action = postback}) << 1686
                                        << QStringList({u"請填寫 postback 資料，或從「常用動作」選擇"_s});

        RichMenuAction link{u"uri"_s, u"官網"_s, {}, {}, {}, {}};
        link.uri = u"http://x.tw"_s;
        // Longer than a message text may be, yet it raises nothing, because a text is checked only
        // for message actions.
        link.text = QString(400, u'x'); // not its field
        QTest::newRow("http link") << ok.copyWith({.action = link}) << 1686
                                   << QStringList({u"請填寫完整的 https:// 網址"_s});
        // The address limit counts UTF-16 units, unlike the character limits above: 508 characters
        // would pass a limit of 1000.
        link.uri = u"https://x.tw/"_s + u"😀"_s.repeated(495); // 508 characters, 1003 units
        QTest::newRow("link over 1000 units") << ok.copyWith({.action = link}) << 1686
                                              << QStringList({u"網址最多 1000 字元"_s});

        RichMenuAction message{u"message"_s, u"問"_s, {}, {}, {}, {}};
        message.text = u" "_s;
        QTest::newRow("empty message") << ok.copyWith({.action = message}) << 1686
                                       << QStringList({u"請填寫要傳送的文字"_s});
        message.text = QString(301, u'x');
        QTest::newRow("long message") << ok.copyWith({.action = message}) << 1686
                                      << QStringList({u"文字最多 300 字"_s});

        RichMenuAction other{u"camera"_s, u"拍照"_s, {}, {}, {}, {}};
        QTest::newRow("other type") << ok.copyWith({.action = other}) << 1686
                                    << QStringList({u"不支援的動作類型「camera」"_s});
    }

    void areaRules()
    {
        QFETCH(RichMenuArea, area);
        QFETCH(int, height);
        QFETCH(QStringList, messages);
        // The arguments after the area are its index, the menu height, the number of pages and the
        // index of the page it is on. Index 3 and page 1 differ, so swapping them in an issue
        // would show.
        const RichMenuIssueList issues = validateArea(area, 3, height, 2, 1);
        QCOMPARE(messagesOf(issues), messages);
        for (const RichMenuIssue &issue : issues) {
            QCOMPARE(issue.areaIndex, 3);
            QCOMPARE(issue.pageIndex, 1);
        }
    }

    void pageActions_data()
    {
        QTest::addColumn<std::optional<qint64>>("target");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("none") << std::optional<qint64>() << QStringList({u"請選擇要切換到哪一頁"_s});
        QTest::newRow("negative") << std::optional<qint64>(-1) << QStringList({u"請選擇要切換到哪一頁"_s});
        // Targets count from 0 and messages from 1: target 2 in a group of two pages is reported
        // as page 3.
        QTest::newRow("third of two") << std::optional<qint64>(2)
                                      << QStringList({u"切換的分頁不存在（第 3 頁），請重新選擇"_s});
        QTest::newRow("its own page") << std::optional<qint64>(0)
                                      << QStringList({u"這個按鈕切換到目前這一頁，點了不會有變化 (warning)"_s});
        QTest::newRow("the other page") << std::optional<qint64>(1) << QStringList();
    }

    void pageActions()
    {
        QFETCH(std::optional<qint64>, target);
        QFETCH(QStringList, messages);
        RichMenuArea a = validArea();
        // Starts from an empty action so that no message text is left over; the label is set again
        // because a blank one would add its own error.
        a.action = RichMenuAction();
        a.action.type = u"page"_s;
        a.action.label = u"下一頁"_s;
        a.action.page = target;
        QCOMPARE(messagesOf(validateArea(a, 0, 1686, 2, 0)), messages);
    }

    void issueListsAndText()
    {
        // The fields are area index, page index, field, message and warning flag. The first entry
        // belongs to no page, so `forPage(1)` leaves it out and returns the last two of page 1's
        // kind plus none from the group.
        const RichMenuIssueList issues{
            {std::nullopt, std::nullopt, u"name"_s, u"請填寫選單名稱"_s, false},
            {0, 1, u"label"_s, u"請填寫按鈕名稱"_s, false},
            {1, 1, u"overlap"_s, u"重疊"_s, true},
            {std::nullopt, 0, u"page_name"_s, u"請填寫分頁名稱"_s, false},
        };
        QCOMPARE(issues.errors().size(), 3);
        QCOMPARE(issues.forPage(1).size(), 2);
        QCOMPARE(issues.forPage(1).errors().size(), 1);
        // The text names the area, counted from 1, when there is one, and leaves out the page.
        QCOMPARE(issues.at(1).toString(), u"區塊 1：請填寫按鈕名稱"_s);
        QCOMPARE(issues.at(3).toString(), u"請填寫分頁名稱"_s);
    }
};

// Runs the tests with a `QCoreApplication`, so no display is needed. The moc output has to be
// included below because the `Q_OBJECT` class is defined in a source file.
QTEST_GUILESS_MAIN(TestRichMenuValidation)
#include "tst_richmenu_validation.moc"
