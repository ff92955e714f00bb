// The store settings model: the readers' shared rules, the tests that tell an older cloud service,
// the written form of each section, the comparison that decides what a save sends, and the
// opening-hours preview.
#include "core/api_exception.h"
#include "fake_settings_service.h"
#include "models/settings/settings_models.h"
#include "test_json.h"
#include "workspace_fixture.h"

#include <QSet>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The QString constructor taking a size and a character gives 32 equal letters, so each id is 33
// characters long and the two differ in every letter after the U.
const QString kIdA = u"U"_s + QString(32, u'a');
const QString kIdB = u"U"_s + QString(32, u'b');

StoreSettings read(const QByteArray &document) { return StoreSettings::fromJson(parse(document)); }

} // namespace

// QObject has to stay the first base, as moc requires. The fixture, a private base here, supplies
// the cloud and api members that the last test uses.
class TestSettingsModels : public QObject, WorkspaceFixture {
    Q_OBJECT

private Q_SLOTS:
    // An empty document: every key its default, and the service recognised as one without the
    // newer keys.
    void anEmptyDocumentGivesTheDefaults()
    {
        // A root that is null or a list must read exactly like an empty object instead of
        // throwing.
        for (const QByteArray &doc : {QByteArray("{}"), QByteArray("null"), QByteArray("[1]")}) {
            const StoreSettings s = read(doc);
            QCOMPARE(s.shop.name, QString());
            QCOMPARE(s.shop.phone, QString());
            QCOMPARE(s.shop.address, QString());
            QCOMPARE(s.shop.mapUrl, QString());
            QCOMPARE(s.shop.visible, ShopVisibility());
            // The comparison above only shows that the value equals a default-built one; this pins
            // that default as everything visible.
            QVERIFY(s.shop.visible.name && s.shop.visible.phone && s.shop.visible.address && s.shop.visible.mapUrl
                    && s.shop.visible.hours);
            QVERIFY(s.autoReply.enabled);
            // The list is absent, not empty. That difference is what later decides whether the key
            // is written.
            QVERIFY(!s.autoReply.skipKeywords);
            QCOMPARE(s.notify.handoffUserIds, QString());
            QVERIFY(s.notify.notifyResource);
            QVERIFY(s.notify.aiAlert);
            QVERIFY(!s.supportsNotify());
            // The value of aiAlert is true by default even when the key is missing, so support has
            // to be told from the document and not from the field.
            QVERIFY(!s.supportsAiAlert());
            QVERIFY(!s.supportsShopHours());
            QVERIFY(!s.supportsShopVisibility());
            QVERIFY(!s.supportsAutoClose());
            QVERIFY(!s.supportsSkipKeywords());
            // Even for a null or list root the kept copy is an object, so sections can be set in
            // it when it is written.
            QCOMPARE(s.raw, Json::object());
        }
    }

    void booleansReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("text 0") << QByteArray(R"("0")") << false;
        QTest::newRow("text 1") << QByteArray(R"("1")") << true;
        QTest::newRow("text TRUE") << QByteArray(R"("TRUE")") << true;
        // Text counts as true only when it is "1" or "true" in any letter case. Other words are
        // false rather than the default, and blanks are not trimmed, as the next row shows.
        QTest::newRow("text yes") << QByteArray(R"("yes")") << false;
        QTest::newRow("text true with blanks") << QByteArray(R"(" true")") << false;
        // Numbers follow the zero test, so 2 is true and both 0 and 0.0 are false.
        QTest::newRow("number 2") << QByteArray("2") << true;
        QTest::newRow("number 0") << QByteArray("0") << false;
        QTest::newRow("number 0.0") << QByteArray("0.0") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("list") << QByteArray("[]") << true;
        // The empty bytes stand for a document without the key. The three fields read in the test
        // all default to true, so that is the result expected here.
        QTest::newRow("missing") << QByteArray() << true;
    }
    void booleansReadLeniently()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        Json notify = with("notify_resource", value);
        // The same rule is checked through one boolean of each of three readers, so a reader that
        // goes its own way fails on its own line.
        QCOMPARE(NotifySettings::fromJson(notify).notifyResource, expected);
        QCOMPARE(ShopVisibility::fromJson(with("hours", value)).hours, expected);
        QCOMPARE(AutoReplySettings::fromJson(with("enabled", value)).enabled, expected);
    }

    void textsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        // Reading keeps the surrounding blanks.
        QTest::newRow("text kept as it is") << QByteArray(R"(" 小島 ")") << u" 小島 "_s;
        QTest::newRow("number") << QByteArray("7") << u"7"_s;
        QTest::newRow("boolean") << QByteArray("true") << u"true"_s;
        // Values that are neither text nor null come out as their JSON text, so a list of one
        // number becomes "[1]".
        QTest::newRow("list") << QByteArray("[1]") << u"[1]"_s;
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("missing") << QByteArray() << QString();
    }
    void textsReadLeniently()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(ShopInfo::fromJson(with("phone", value)).phone, expected);
        QCOMPARE(AutoReplySettings::fromJson(with("greeting", value)).greeting, expected);
        QCOMPARE(NotifySettings::fromJson(with("booking_user_ids", value)).bookingUserIds, expected);
    }

    // The tests by which the editor recognises an older service, made on the document's keys.
    void olderServicesAreRecognisedByTheirKeys_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("aiAlert");
        QTest::addColumn<bool>("shopHours");
        QTest::addColumn<bool>("visibility");
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<bool>("skipKeywords");
        QTest::newRow("everything")
            << QByteArray(R"({"notify":{"ai_alert":true},"shop":{"visible":{"hours":false}},"inbox":{},)"
                          R"("auto_reply":{"skip_keywords":[]}})")
            << true << true << true << true << true << true;
        // For notify the presence of the key is enough, whatever its value, while the alert needs
        // an object that holds its own key.
        QTest::newRow("notify null") << QByteArray(R"({"notify":null})") << true << false << false << false << false
                                     << false;
        QTest::newRow("notify without the alert") << QByteArray(R"({"notify":{"handoff_user_ids":""}})") << true
                                                  << false << false << false << false << false;
        // The text contains the very name of the key, so a search in a string must not pass for a
        // key lookup.
        QTest::newRow("notify a text holding the key") << QByteArray(R"({"notify":"ai_alert"})") << true << false
                                                       << false << false << false << false;
        // Visibility and opening hours are separate answers: a visible object without "hours"
        // supports the first but not the second.
        QTest::newRow("visibility without hours") << QByteArray(R"({"shop":{"visible":{"name":true}}})") << false
                                                  << false << false << true << false << false;
        // "hours" appears here as a list element, not as a key, and the list does not count as a
        // visible object either.
        QTest::newRow("visibility not an object") << QByteArray(R"({"shop":{"visible":["hours"]}})") << false
                                                  << false << false << false << false << false;
        QTest::newRow("shop a text") << QByteArray(R"({"shop":"小島咖啡"})") << false << false << false << false
                                     << false << false;
        // Here the shape matters, unlike notify: the inbox must be an object and the skip keywords
        // a list before they count as supported.
        QTest::newRow("inbox and keywords of other shapes")
            << QByteArray(R"({"inbox":[],"auto_reply":{"skip_keywords":"謝謝"}})") << false << false << false << false
            << false << false;
    }
    void olderServicesAreRecognisedByTheirKeys()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, notify);
        QFETCH(bool, aiAlert);
        QFETCH(bool, shopHours);
        QFETCH(bool, visibility);
        QFETCH(bool, autoClose);
        QFETCH(bool, skipKeywords);
        const StoreSettings s = read(document);
        QCOMPARE(s.supportsNotify(), notify);
        QCOMPARE(s.supportsAiAlert(), aiAlert);
        QCOMPARE(s.supportsShopHours(), shopHours);
        QCOMPARE(s.supportsShopVisibility(), visibility);
        QCOMPARE(s.supportsAutoClose(), autoClose);
        QCOMPARE(s.supportsSkipKeywords(), skipKeywords);
    }

    // A section of the wrong shape reads as an empty one, so its keys take their defaults.
    void aSectionOfAnotherShapeIsEmpty()
    {
        const StoreSettings s = read(R"({"shop":"小島咖啡","auto_reply":[1],"notify":5})");
        QCOMPARE(s.shop.name, QString());
        QCOMPARE(s.shop.visible, ShopVisibility());
        QVERIFY(s.autoReply.enabled);
        QVERIFY(!s.autoReply.skipKeywords);
        QVERIFY(s.notify.aiAlert);
        // The rule also holds one level down, for the object nested inside the shop section.
        QCOMPARE(ShopInfo::fromJson(parse(R"({"visible":"x"})")).visible, ShopVisibility());
    }

    void skipKeywordsArePresentOnlyAsAList_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("words");
        // An empty list is present: it says that the service knows the key and that no keyword is
        // set.
        QTest::newRow("empty list") << QByteArray("[]") << true << QStringList();
        // Elements that are not text are converted rather than dropped, so 7 becomes "7" and the
        // list keeps its length.
        QTest::newRow("text and number") << QByteArray(R"(["謝謝",7,true])") << true
                                         << QStringList{u"謝謝"_s, u"7"_s, u"true"_s};
        QTest::newRow("missing") << QByteArray() << false << QStringList();
        QTest::newRow("null") << QByteArray("null") << false << QStringList();
        QTest::newRow("text") << QByteArray(R"("謝謝")") << false << QStringList();
    }
    void skipKeywordsArePresentOnlyAsAList()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(QStringList, words);
        const AutoReplySettings a = AutoReplySettings::fromJson(with("skip_keywords", value));
        QCOMPARE(bool(a.skipKeywords), present);
        QCOMPARE(a.skipKeywords.value_or(QStringList()), words);
        // An absent list is left out on writing, so reading a document without the key and writing
        // it back does not introduce it.
        QCOMPARE(a.toJson().contains("skip_keywords"), present);
    }

    // Each section is written with every key it knows, in its fixed order.
    void sectionsAreWrittenInTheirKeyOrder()
    {
        ShopInfo shop;
        shop.name = u"小島咖啡"_s;
        shop.mapUrl = u"https://maps.example.com"_s;
        // The arguments go by position, name, phone, address, map and hours, and nullopt keeps the
        // current value; the false therefore hides the phone.
        shop.visible = shop.visible.copyWith(std::nullopt, false);
        // Comparing the dumped text checks the order of the keys as well as their values.
        QCOMPARE(dumpJson(shop.toJson()),
                 "{\"name\":\"小島咖啡\",\"phone\":\"\",\"address\":\"\",\"map_url\":\"https://maps.example.com\","
                 R"("visible":{"name":true,"phone":false,"address":true,"map_url":true,"hours":true}})");
        AutoReplySettings reply;
        reply.greeting = u"歡迎"_s;
        // With no list set, "skip_keywords" is missing altogether; once it is set below, it comes
        // last.
        QCOMPARE(dumpJson(reply.toJson()),
                 R"({"enabled":true,"greeting":"歡迎","handoff_message":"","fallback_message":""})");
        reply.skipKeywords = QStringList{u"謝謝"_s, u"7"_s};
        QCOMPARE(dumpJson(reply.toJson()),
                 R"({"enabled":true,"greeting":"歡迎","handoff_message":"","fallback_message":"","skip_keywords":["謝謝","7"]})");
        NotifySettings notify;
        notify.aiAlert = false;
        QCOMPARE(dumpJson(notify.toJson()),
                 R"({"handoff_user_ids":"","booking_user_ids":"","notify_resource":true,"ai_alert":false})");
    }

    // The recipient lists go out in their stored form, whatever the user typed between the ids.
    void recipientListsAreWrittenNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // Walked through: A, a comma with a line break, B, another comma and A again give "A,B".
        // Order of first appearance is kept and the repeat is dropped.
        QTest::newRow("ideographic comma, line break, repeat")
            << kIdA + u"、\n"_s + kIdB + u"、"_s + kIdA << kIdA + u","_s + kIdB;
        // A run of mixed separators counts as one break, so no empty entry ends up between the
        // ids.
        QTest::newRow("full-width comma and semicolons") << u" "_s + kIdA + u"，；;"_s + kIdB + u" "_s
                                                         << kIdA + u","_s + kIdB;
        QTest::newRow("trailing comma") << kIdA + u","_s << kIdA;
        // Blanks alone give an empty string, not a list holding a blank id.
        QTest::newRow("blank") << u" \n "_s << QString();
    }
    void recipientListsAreWrittenNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        NotifySettings n;
        // Both fields get the same typed text, since the two lists are normalised alike and
        // independently.
        n.handoffUserIds = typed;
        n.bookingUserIds = typed;
        const Json out = n.toJson();
        QCOMPARE(jsonString(out.at("handoff_user_ids")), written);
        QCOMPARE(jsonString(out.at("booking_user_ids")), written);
    }

    // The copy of the document leaves out "business_hours" and keeps every other member in its
    // order; writing sets the three sections in their places.
    void theDocumentCopyKeepsWhatItDoesNotKnow()
    {
        const StoreSettings s =
            read(R"({"ai":{"enabled":true},"business_hours":{"mon":"9-18"},"notify":{"ai_alert":false,"extra":1},)"
                 R"("inbox":{"auto_close_hours":24,"other":true},"webhook_forwards":[]})");
        // Unknown members inside a known section, such as "extra", are still in the copy at this
        // point; they go only when the section is written.
        QCOMPARE(dumpJson(s.raw), R"({"ai":{"enabled":true},"notify":{"ai_alert":false,"extra":1},)"
                                  R"("inbox":{"auto_close_hours":24,"other":true},"webhook_forwards":[]})");
        const Json written = s.toJson();
        QStringList keys;
        for (auto it = written.begin(); it != written.end(); ++it)
            keys << QString::fromStdString(it.key());
        // notify is replaced where it stood. shop and auto_reply were not in the document, so they
        // are added at the end, in that order.
        QCOMPARE(keys, (QStringList{u"ai"_s, u"notify"_s, u"inbox"_s, u"webhook_forwards"_s, u"shop"_s, u"auto_reply"_s}));
        // The whole section is replaced by the model's form: "extra" is gone, the missing keys
        // appear with their defaults, and the false that was read survives.
        QCOMPARE(dumpJson(written.at("notify")),
                 R"({"handoff_user_ids":"","booking_user_ids":"","notify_resource":true,"ai_alert":false})");
        // The model only reads the inbox, so its unknown member "other" passes through unchanged.
        QCOMPARE(written.at("inbox"), s.raw.at("inbox"));
    }

    // A save sends the sections whose written form differs, this model's, in a fixed order.
    void diffNamesTheChangedSections_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("sections");
        // IDS is a marker that withIds replaces, so each row can vary one part of the same
        // document.
        const QByteArray base = R"({"shop":{"name":"A"},"notify":{"handoff_user_ids":"IDS"},"booking":{"x":1},)"
                                R"("business_hours":{"mon":"9"}})";
        // Works on a copy of the base. A non-empty extra takes the place of the whole shop member,
        // which is how a row changes two sections at once.
        const auto withIds = [&](const QString &ids, const QByteArray &extra = QByteArray()) {
            QByteArray doc = base;
            doc.replace("IDS", ids.toUtf8());
            if (!extra.isEmpty())
                doc.replace(R"("shop":{"name":"A"})", extra);
            return doc;
        };
        QTest::newRow("only opening hours")
            << withIds(kIdA) << QByteArray(withIds(kIdA)).replace(R"("mon":"9")", R"("mon":"10")") << QStringList();
        // booking does stay in the copy of the document, but a diff looks only at the three
        // sections the model writes.
        QTest::newRow("only booking") << withIds(kIdA) << QByteArray(withIds(kIdA)).replace(R"("x":1)", R"("x":2)")
                                      << QStringList();
        // The written forms are compared, not the typed ones: "A," and "A" both become "A", so
        // there is nothing to send.
        QTest::newRow("ids differing by a trailing comma") << withIds(kIdA) << withIds(kIdA + u","_s)
                                                          << QStringList();
        // Stating a default changes nothing, because the side without the key is written with the
        // same value.
        QTest::newRow("a default written out") << QByteArray(R"({"shop":{"name":"A"}})")
                                               << QByteArray(R"({"shop":{"name":"A","visible":{"hours":true}}})")
                                               << QStringList();
        QTest::newRow("another recipient") << withIds(kIdA) << withIds(kIdA + u","_s + kIdB)
                                           << QStringList{u"notify"_s};
        // Both names are expected in the diff's own order, shop before notify.
        QTest::newRow("shop and recipients") << withIds(kIdA) << withIds(kIdB, R"("shop":{"name":"B"})")
                                             << QStringList{u"shop"_s, u"notify"_s};
        // Absent and empty differ: one side is written without "skip_keywords" and the other with
        // an empty list, so the section counts as changed.
        QTest::newRow("skip keywords appear") << QByteArray("{}") << QByteArray(R"({"auto_reply":{"skip_keywords":[]}})")
                                              << QStringList{u"auto_reply"_s};
    }
    void diffNamesTheChangedSections()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, sections);
        const StoreSettings old = read(before);
        const StoreSettings edited = read(after);
        // The receiver supplies the values and the argument is only the baseline; swapping them
        // would send the old values back.
        const Json diff = edited.diff(old);
        QStringList names;
        for (auto it = diff.begin(); it != diff.end(); ++it) {
            names << QString::fromStdString(it.key());
            // A changed section is sent complete, not just the keys in it that differ.
            QCOMPARE(it.value(), edited.toJson().at(it.key()));
        }
        QCOMPARE(names, sections);
        // Swapping the sides changes the values but not the number of sections that differ.
        QCOMPARE(old.diff(edited).size(), diff.size());
        QCOMPARE(edited.diff(edited), Json::object());
    }

    void visibilityIsAValue()
    {
        const ShopVisibility all;
        // The fifth argument is the hours flag, and the four before it are left as they are.
        const ShopVisibility noHours = all.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        QVERIFY(!noHours.hours);
        QVERIFY(noHours.name && noHours.phone && noHours.address && noHours.mapUrl);
        QVERIFY(noHours != all);
        QCOMPARE(noHours.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, true), all);
        QCOMPARE(all.copyWith(), all);
        const ShopVisibility noMap = all.copyWith(std::nullopt, std::nullopt, std::nullopt, false);
        QVERIFY(!noMap.mapUrl && noMap.hours);
        // A value rebuilt from its own JSON must hash like the original, or it would not be found
        // in a hashed container.
        QCOMPARE(qHash(ShopVisibility::fromJson(noHours.toJson())), qHash(noHours));
        // The fourth element equals noMap though it is built separately. The size of 3 thus needs
        // equality and hash to agree.
        const QSet<ShopVisibility> set{all, noHours, noMap, all.copyWith(std::nullopt, std::nullopt, std::nullopt, false)};
        QCOMPARE(set.size(), 3);
    }

    void hoursPreviewLines()
    {
        // Unlike the visibility flags, a missing "configured" reads as false.
        const HoursPreview none = HoursPreview::fromJson(parse(R"({"ok":true})"));
        QVERIFY(!none.configured);
        QCOMPARE(none.lines(), QStringList());
        // "configured" is given as text here and goes through the same lenient reading as the
        // section flags.
        const HoursPreview p =
            HoursPreview::fromJson(parse(R"({"configured":"true","text":" 12/19（五）09:00–18:00 \r\n\n  12/20（六）公休\n "})"));
        QVERIFY(p.configured);
        // Each line is trimmed and blank ones are dropped, so the mix of line ends leaves two
        // entries.
        QCOMPARE(p.lines(), (QStringList{u"12/19（五）09:00–18:00"_s, u"12/20（六）公休"_s}));
    }

    // Over the service: the preview, none where the service does not offer it, any other failure
    // thrown.
    void hoursPreviewOverTheService()
    {
        // The cloud has to be started first, because the next line dereferences it to attach the
        // settings service.
        QVERIFY(startCloud());
        FakeSettingsService *settings = FakeSettingsService::serve(*cloud);
        signInTo(shopWorkspace());
        // No preview has been given to the fake yet, so the load finishes with an empty optional
        // instead of failing.
        QVERIFY(!await(HoursPreview::load(api.get())));
        // Set after the service was attached and the user signed in; the next request already gets
        // it.
        settings->hoursPreview = parse(R"({"configured":true,"text":"週一 09:00–18:00"})");
        const auto preview = await(HoursPreview::load(api.get()));
        QVERIFY(preview && preview->configured);
        QCOMPARE(preview->lines(), QStringList{u"週一 09:00–18:00"_s});
        QCOMPARE(cloud->requestsFor(u"GET /v1/ai/hours-preview"_s).last().path, u"/v1/ai/hours-preview"_s);
        // A 404 with a code other than not_found is a real failure. Reading every 404 as "no
        // preview" would hide a wrong route.
        cloud->script(u"GET /v1/ai/hours-preview"_s, FakeReply::error(404, u"no_route"_s, u"找不到"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(HoursPreview::load(api.get()))));
        // The reverse case: the code not_found under status 500 must throw too, so neither the
        // status nor the code is enough alone.
        cloud->script(u"GET /v1/ai/hours-preview"_s, FakeReply::error(500, u"not_found"_s, u"壞了"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(HoursPreview::load(api.get()))));
        endWorkspace();
    }
};

QTEST_MAIN(TestSettingsModels)
#include "tst_settings_models.moc"
