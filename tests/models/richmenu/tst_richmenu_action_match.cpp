// Standard actions recognised in an area's action and turned into one; the text forms of an area
// and of an issue.
#include "models/richmenu/richmenu_models.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The page stays unset, so no row built through here can exercise a page target, not even one
// whose type is page.
RichMenuAction actionOf(const QString &type, const QString &label, const QString &data, const QString &uri,
                        const QString &text)
{
    RichMenuAction a;
    a.type = type;
    a.label = label;
    a.data = data;
    a.uri = uri;
    a.text = text;
    return a;
}

// Flattens the six fields into one string so a single comparison covers them all and a failure
// shows the whole action. Empty fields keep their place between the bars, and an unset page reads
// none: the book row gives postback|立即預約|action=book|||none.
QString describe(const RichMenuAction &a)
{
    return QStringList{a.type, a.label, a.data, a.uri, a.text, a.page ? QString::number(*a.page) : u"none"_s}.join(
        u'|');
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus _data and runs it once per row,
// so the two must be renamed together.
class TestRichMenuActionMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void match_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("text");
        // Holds the label of the expected standard action, not the short key that toAction_data
        // uses.
        QTest::addColumn<QString>("key"); // or "none"

        // An extra parameter after the action does not prevent recognition, and the empty label
        // shows that postbacks are matched by their data.
        QTest::newRow("book with more") << "postback" << "" << "action=book&src=rm" << "" << "" << "立即預約";
        QTest::newRow("noop") << "postback" << "首頁" << "action=noop" << "" << "" << "目前分頁";
        // Hours is made as a message, so a postback carrying action=hours matches nothing, even
        // with the right label.
        QTest::newRow("retired hours") << "postback" << "營業時間" << "action=hours" << "" << "" << "none";
        QTest::newRow("map is no postback") << "postback" << "" << "action=map" << "" << "" << "none";
        QTest::newRow("other data") << "postback" << "" << "hello" << "" << "" << "none";
        // Blanks and line breaks around a message text are ignored, unlike those around a link's
        // label further down.
        QTest::newRow("hours with blanks") << "message" << "" << "" << "" << " 營業時間 \n" << "營業時間";
        QTest::newRow("faq") << "message" << "問" << "" << "" << "常見問題" << "常見問題";
        QTest::newRow("other text") << "message" << "" << "" << "" << "營業時間？" << "none";
        QTest::newRow("message naming a postback row") << "message" << "" << "" << "" << "立即預約" << "none";
        // A link is recognised by its label alone, so any address, or none, gives the same result.
        QTest::newRow("map link whatever its address") << "uri" << "門市地址" << "" << "https://x.tw" << "" << "門市地址";
        QTest::newRow("map link without address") << "uri" << "門市地址" << "" << "" << "" << "門市地址";
        QTest::newRow("label must be exact") << "uri" << " 門市地址" << "" << "https://x.tw" << "" << "none";
        // The type decides which field is looked at: label, data and text would each fit a
        // standard action here, yet nothing matches.
        QTest::newRow("page") << "page" << "門市地址" << "action=book" << "" << "營業時間" << "none";
        QTest::newRow("unknown type") << "camera" << "" << "action=book" << "" << "" << "none";
    }
    void match()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, data);
        QFETCH(QString, uri);
        QFETCH(QString, text);
        QFETCH(QString, key);
        const auto found = StandardAction::match(actionOf(type, label, data, uri, text));
        QCOMPARE(found ? found->label : u"none"_s, key);
    }

    void toAction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mapUrl");
        // A QVariant can be invalid, which keeps "no label given" apart from a label that is an
        // empty text.
        QTest::addColumn<QVariant>("label"); // a text, or nothing for the row's own label
        QTest::addColumn<QString>("action");

        QTest::newRow("book") << "book" << "https://m" << QVariant() << "postback|立即預約|action=book|||none";
        QTest::newRow("contact labelled") << "contact" << "" << QVariant(u"找我們"_s)
                                          << "postback|找我們|action=contact|||none";
        QTest::newRow("noop") << "noop" << "" << QVariant(u"首頁"_s) << "postback|首頁|action=noop|||none";
        QTest::newRow("hours") << "hours" << "" << QVariant() << "message|營業時間|||營業時間|none";
        // A custom label replaces only the label; the text sent stays 常見問題, which is what match
        // goes by.
        QTest::newRow("faq labelled") << "faq" << "" << QVariant(u"Q&A"_s) << "message|Q&A|||常見問題|none";
        QTest::newRow("map trimmed") << "map" << " https://maps.example/s " << QVariant()
                                     << "uri|門市地址||https://maps.example/s||none";
        QTest::newRow("map without address") << "map" << "  " << QVariant() << "uri|門市地址||https://||none";
    }
    // Builds the action, then passes it back through match. A relabelled map is expected to come
    // back unrecognised, because its label is its only mark.
    void toAction()
    {
        QFETCH(QString, key);
        QFETCH(QString, mapUrl);
        QFETCH(QVariant, label);
        QFETCH(QString, action);
        const auto row = StandardAction::byKey(key);
        // Leaves the slot on an unknown key, before the row is dereferenced.
        QVERIFY(row);
        const RichMenuAction made = row->toAction(mapUrl, label.isValid() ? std::optional(label.toString())
                                                                          : std::nullopt);
        QCOMPARE(describe(made), action);
        // What is made is recognised as the row it came from.
        QCOMPARE(StandardAction::match(made).value_or(StandardAction{}).key,
                 key == u"map" && label.isValid() ? QString() : key);
    }

    void textForms()
    {
        RichMenuAction uri;
        uri.type = u"uri"_s;
        QCOMPARE((RichMenuArea{10, 20, 300, 200, uri}).toString(), u"Area(10,20 300x200 uri)"_s);
        QCOMPARE((RichMenuArea{}).toString(), u"Area(0,0 0x0 postback)"_s);

        // Area indexes count from zero but are shown from one, so index 2 reads 區塊 3. An issue
        // without an area index has no such prefix.
        QCOMPARE((RichMenuIssue{2, 0, u"label"_s, u"請填寫按鈕名稱"_s, false}).toString(), u"區塊 3：請填寫按鈕名稱"_s);
        QCOMPARE((RichMenuIssue{std::nullopt, 0, u"page_name"_s, u"請填寫分頁名稱"_s, false}).toString(),
                 u"請填寫分頁名稱"_s);
    }

    // Areas whose actions differ only in the target page are different areas; copyWith cannot
    // clear a page.
    void pageTargetsCount()
    {
        RichMenuAction a;
        a.type = u"page"_s;
        // Zero is a real target, distinct from an unset page.
        a.page = 0;
        const RichMenuArea first{0, 0, 100, 100, a};
        const RichMenuArea second{0, 0, 100, 100, a.copyWith({.page = 1})};
        QCOMPARE_NE(first, second);
        QCOMPARE(first, (RichMenuArea{0, 0, 100, 100, a}));
        // In copyWith an empty optional means "keep the current value", so page 0 survives both an
        // explicit nullopt and a change to another field.
        QCOMPARE(a.copyWith({.page = std::nullopt}).page, 0);
        QCOMPARE(a.copyWith({.label = u"x"_s}).page, 0);
    }
};

QTEST_APPLESS_MAIN(TestRichMenuActionMatch)
#include "tst_richmenu_action_match.moc"
