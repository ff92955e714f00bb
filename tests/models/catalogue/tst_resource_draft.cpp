// The record the resource editor saves, the colour it suggests and when its data count as changed.
#include "models/catalogue/resource_draft.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Only the colour matters to the suggestion, so the resource has neither a name nor an id.
Resource colored(const QString &color)
{
    Resource r;
    r.color = color;
    return r;
}

StaffMember member(qint64 id, const QString &name, const QString &lineName = {})
{
    StaffMember m;
    m.id = id;
    m.name = name;
    m.lineName = lineName;
    return m;
}

} // namespace

// Most slots fill a ResourceDraftInput, turn it into a Resource with buildResourceDraft and check
// the result. The dirty check builds on the same step, comparing such a draft with the saved
// record, so a change in how drafts are normalised affects both.
class TestResourceDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suggestedColour()
    {
        // With no resources the first choice is suggested. Once that and the blue one are taken,
        // the next suggestion is the orange one.
        QCOMPARE(suggestResourceColor({}), u"#06A94D"_s);
        // Stored colours count whatever their case.
        QCOMPARE(suggestResourceColor({colored(u"#06A94D"_s), colored(u"#2f6fde"_s)}), u"#E8590C"_s);
        QList<Resource> all;
        for (const QString &c : resourceSwatchColors())
            all << colored(c.toLower());
        // With every swatch in use there is no free colour left, and the suggestion goes back to
        // the first one instead of coming out empty.
        QCOMPARE(suggestResourceColor(all), u"#06A94D"_s);
        QVERIFY(sameResourceColor(u"#2f6fde"_s, u"#2F6FDE"_s));
    }

    void newDraftIsTrimmedAndNormalised()
    {
        ResourceDraftInput in;
        in.nameText = u"  A 包廂 "_s;
        in.descriptionText = u" 四人 \n"_s;
        // The same id twice, with a blank line and a leading space between. It must be stored once
        // and without the spaces.
        in.lineIdsText = u"U"_s + QString(32, u'a') + u"\n\n U"_s + QString(32, u'a');
        in.type = ResourceType::room;
        in.capacity = 4;
        in.color = u"#0B7285"_s;
        in.staffSupported = true;
        in.staffId = 41; // ignored: not a person
        const Resource r = buildResourceDraft(in);
        QCOMPARE(r.name, u"A 包廂"_s);
        QCOMPARE(r.description, u"四人"_s);
        QCOMPARE(r.lineUserIds, u"U"_s + QString(32, u'a'));
        QCOMPARE(r.type, ResourceType::room);
        QCOMPARE(r.capacity, 4);
        QVERIFY(!r.id);
        QCOMPARE(r.sort, 0);
        QVERIFY(!r.staffMemberId);
        // The draft has no member but does carry the staff fields, so its JSON holds the key with
        // null. That differs from leaving the key out, which is what happens without staff
        // support.
        QVERIFY(r.staffFields);
        QVERIFY(r.toJson().contains("staff_member_id"));
        QVERIFY(r.toJson()["staff_member_id"].is_null());
    }

    void linkedDraftFollowsTheMember()
    {
        Resource base;
        base.id = 7;
        base.sort = 30;
        base.name = u"舊名"_s;
        base.staffMemberId = 41;
        base.staffName = u"阿哲"_s;
        base.staffLineName = u"Zhe"_s;
        ResourceDraftInput in;
        // The id 7 and the sort value 30 come from the base record and have no input of their own;
        // losing them would turn an edit into a new record.
        in.base = base;
        in.nameText = u"舊名"_s;
        in.staffSupported = true;
        in.staffId = 42;
        in.staff = member(42, u" "_s, u"Wen"_s);
        Resource r = buildResourceDraft(in);
        QCOMPARE(r.name, u"Wen"_s); // the label: the LINE name when the name is blank
        // The member's name is kept as it is, blank included. Only the resource's own name falls
        // back to the LINE name.
        QCOMPARE(r.staffName, u" "_s);
        QCOMPARE(r.staffMemberId, std::optional<qint64>(42));
        QCOMPARE(r.id, std::optional<qint64>(7));
        QCOMPARE(r.sort, 30);

        // Without a member object the stored staff name stays.
        in.staff.reset();
        in.staffId = 41;
        r = buildResourceDraft(in);
        QCOMPARE(r.name, u"舊名"_s);
        QCOMPARE(r.staffName, u"阿哲"_s);

        // Without staff support nothing links.
        in.staffSupported = false;
        // The input still holds staff id 41 and the base still has a link and both names. All of
        // them must be gone from the draft, and the JSON must not mention the member.
        r = buildResourceDraft(in);
        QVERIFY(!r.staffMemberId);
        QCOMPARE(r.staffName, QString());
        QCOMPARE(r.staffLineName, QString());
        QVERIFY(!r.toJson().contains("staff_member_id"));
    }

    void infoDirty()
    {
        Resource saved;
        saved.id = 3;
        saved.name = u"二樓包廂"_s;
        saved.type = ResourceType::room;
        // The saved text holds one id twice, split by a full-width comma, while the input holds it
        // once. The draft must still count as unchanged, so the ids are compared by meaning and
        // not as text.
        saved.lineUserIds = u"U"_s + QString(32, u'b') + u"，U"_s + QString(32, u'b');
        ResourceDraftInput in;
        in.base = saved;
        in.nameText = saved.name;
        in.type = saved.type;
        in.lineIdsText = u"U"_s + QString(32, u'b');
        QVERIFY(!resourceInfoDirty(buildResourceDraft(in), saved, std::nullopt));
        in.capacity = 2;
        QVERIFY(resourceInfoDirty(buildResourceDraft(in), saved, std::nullopt));

        // A new one: anything entered, or a member chosen.
        QVERIFY(!resourceInfoDirty(buildResourceDraft({}), std::nullopt, std::nullopt));
        // The draft is as empty as the one before; the chosen member is passed separately and is
        // enough to make it dirty.
        QVERIFY(resourceInfoDirty(buildResourceDraft({}), std::nullopt, 41));
    }

    void servicesUsingIt()
    {
        Service a;
        a.name = u"剪髮"_s;
        a.resourceMode = ResourceMode::choose;
        a.resourceIds = {3, 4};
        // All three services list resource 3 and differ only in name and mode. This one is left
        // out because its mode uses no resources, so the ids it still holds do not count.
        Service b = a;
        b.name = u"洗髮"_s;
        b.resourceMode = ResourceMode::none;
        Service c = a;
        c.name = u"染髮"_s;
        c.resourceMode = ResourceMode::autoAssign;
        QCOMPARE(servicesUsingResource({a, b, c}, 3), (QStringList{u"剪髮"_s, u"染髮"_s}));
        QCOMPARE(servicesUsingResource({a, b, c}, 9), QStringList());
    }
};

// Unlike the guiless variant, this macro creates the application object that fits the Qt modules
// the test is built with, such as a QGuiApplication when Qt GUI is used.
QTEST_MAIN(TestResourceDraft)
#include "tst_resource_draft.moc"
