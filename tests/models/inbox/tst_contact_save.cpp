/*
 * Checks how a saved contact's reply is merged into the contact on screen. Each row pairs a reply
 * with the full contact expected afterwards; the test lays the reply over the fixed contact from
 * shown() and compares both as JSON.
 */
#include "models/inbox/contact_save.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using tovalia::test::parse;

class TestContactSave : public QObject {
    Q_OBJECT

    static Contact shown()
    {
        // Every field that the expected JSON lists is filled, so one lost in the merge shows up as
        // a difference.
        Contact c;
        c.lineUserId = QStringLiteral("Uabc");
        c.displayName = QStringLiteral("阿布");
        c.pictureUrl = QStringLiteral("https://p/abu");
        c.phone = QStringLiteral("02-1234");
        c.tags = {QStringLiteral("熟客")};
        c.note = QStringLiteral("不吃辣");
        c.followed = true;
        c.staffMemberId = 4;
        return c;
    }

private Q_SLOTS:
    // Each row: the reply's contact and the contact shown after it, as JSON.
    void laidOverTheShownContact_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("after");
        // The same contact as shown(), written as JSON; change the two together.
        const QByteArray all = R"({"line_user_id":"Uabc","display_name":"阿布","picture_url":"https://p/abu",)"
                               R"("phone":"02-1234","tags":["熟客"],"note":"不吃辣","followed":true,"staff_member_id":4})";
        // Members missing from the reply keep their shown value.
        QTest::newRow("only the saved phone") << QByteArray(R"({"line_user_id":"Uabc","phone":"0912"})")
                                              << QByteArray(all).replace("02-1234", "0912");
        // An empty or null name or picture is ignored, while the next row shows that phone and
        // note do get cleared that way.
        QTest::newRow("empty or null name and picture") << QByteArray(R"({"display_name":"","picture_url":null})") << all;
        QTest::newRow("a cleared phone and note") << QByteArray(R"({"phone":"","note":null})")
                                                  << QByteArray(all).replace("02-1234", "").replace("不吃辣", "");
        // An empty tag list and a null staff link are real values and replace the old ones.
        QTest::newRow("a new name, tags, follow and staff link")
            << QByteArray(R"({"display_name":"布布","tags":[],"followed":false,"staff_member_id":null})")
            << QByteArray(R"({"line_user_id":"Uabc","display_name":"布布","picture_url":"https://p/abu",)"
                          R"("phone":"02-1234","tags":[],"note":"不吃辣","followed":false,"staff_member_id":null})");
    }

    void laidOverTheShownContact()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, after);
        QCOMPARE(contactAfterSave(shown(), parse(reply)).toJson(), parse(after));
    }
};

QTEST_GUILESS_MAIN(TestContactSave)
#include "tst_contact_save.moc"
