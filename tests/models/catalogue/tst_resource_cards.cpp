// What the resources tab says of a resource, without a window: the groups by type, the group's
// subtitle, the capacity line, the staff pill, the notification footer and the delete question.
#include "models/catalogue/resource_cards.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;


namespace {

// The name is derived from the id, with "R0" for a resource that has none. The defaults give an
// active staff resource, the case most of these tests start from.
Resource resource(std::optional<qint64> id, ResourceType type = ResourceType::staff, bool active = true)
{
    Resource r;
    r.id = id;
    r.name = u"R"_s + QString::number(id.value_or(0));
    r.type = type;
    r.active = active;
    return r;
}

// Builds "U" and 32 hexadecimal digits padded with zeros: lineId(1) is "U", 31 zeros and a 1.
// Different small numbers thus give different ids of the same length.
QString lineId(int n) { return u"U%1"_s.arg(n, 32, 16, QLatin1Char('0')); }

} // namespace

// The slots share no state. Most compare finished texts, so a change of wording or punctuation in
// the tested functions has to be made here too.
class TestResourceCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groupsFollowTheTypeOrder()
    {
        // The types come in as other, seat, room, staff, seat and must go out as staff, seat,
        // other, whatever the order of the input. Within the seat group the input order stays, so
        // id 4 follows id 2.
        const QList<Resource> resources{resource(1, ResourceType::other), resource(2, ResourceType::seat),
                                        resource(std::nullopt, ResourceType::room), resource(3, ResourceType::staff),
                                        resource(4, ResourceType::seat)};
        const QList<ResourceGroup> groups = resourceGroups(resources);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].type, ResourceType::staff);
        QCOMPARE(groups[1].type, ResourceType::seat);
        QCOMPARE(groups[1].resources.size(), 2);
        QCOMPARE(groups[1].resources[1].id, std::optional<qint64>(4));
        QCOMPARE(groups[2].type, ResourceType::other);
        // A resource not saved yet has no card and makes no group.
        QVERIFY(resourceGroups({resource(std::nullopt, ResourceType::room)}).isEmpty());
    }

    void subtitleAndCapacity()
    {
        // The count of active resources is shown even when it is 0, while the part for inactive
        // ones is left out when there are none.
        QCOMPARE(resourceGroupSubtitle({resource(1), resource(2), resource(3, ResourceType::staff, false)}),
                 u"2 個啟用中・1 個停用"_s);
        QCOMPARE(resourceGroupSubtitle({resource(1), resource(2)}), u"2 個啟用中"_s);
        QCOMPARE(resourceGroupSubtitle({resource(1, ResourceType::staff, false)}), u"0 個啟用中・1 個停用"_s);
        Resource r = resource(1);
        // The comma expression sets the capacity first and then passes r itself. Capacity 0 reads
        // the same as 1, one party at a time, so a zero never appears in the text.
        for (qint64 capacity : {0, 1})
            QCOMPARE(resourceCapacityText((r.capacity = capacity, r)), u"一次接一組"_s);
        r.capacity = 4;
        QCOMPARE(resourceCapacityText(r), u"同時可接 4 組"_s);
    }

    void staffAndNotice_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("member"); // 0 none in the list, 1 notifying, 2 not notifying
        QTest::addColumn<QString>("staffName");
        QTest::addColumn<QString>("lineIds");
        // An empty optional means that no pill is shown, which is different from a pill with an
        // empty text. The cells are written as std::optional<QString> to match the column type
        // exactly.
        QTest::addColumn<std::optional<QString>>("pill");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("on");
        // Three entries with two kinds of separator, one id given twice. The notice expects 3
        // people, so entries are counted as written and repeats are not merged.
        const QString twice = lineId(1) + u","_s + lineId(1) + u"、"_s + lineId(2);
        QTest::newRow("no ids") << true << false << 0 << QString() << QString() << std::optional<QString>()
                                << u"未設定預約通知"_s << false;
        QTest::newRow("repeated ids count") << true << false << 0 << QString() << twice << std::optional<QString>()
                                            << u"預約通知 3 人"_s << true;
        // Without staff support the link and the member are ignored: there is no pill, and the
        // notice falls back to counting the LINE ids of the resource.
        QTest::newRow("without staff support") << false << true << 1 << u"阿哲"_s << lineId(1)
                                               << std::optional<QString>() << u"預約通知 1 人"_s << true;
        // The name in the member list wins over the name stored with the resource.
        QTest::newRow("member notifies") << true << true << 1 << u"舊名"_s << QString()
                                         << std::optional<QString>(u"員工：阿哲"_s) << u"預約通知：開"_s << true;
        // For a linked resource the member's own setting decides. The notice is off here although
        // the resource still has a LINE id, which would count as one person without the link.
        QTest::newRow("member does not") << true << true << 2 << QString() << lineId(1)
                                         << std::optional<QString>(u"員工：阿哲"_s) << u"預約通知：關"_s << false;
        // When the linked member is not in the list, the stored name fills the pill, or a general
        // "linked" text if that is empty as well. The notice refers to the staff list and stays
        // on.
        QTest::newRow("member missing, own name") << true << true << 0 << u"小雯"_s << QString()
                                                  << std::optional<QString>(u"員工：小雯"_s) << u"預約通知：依員工名單"_s << true;
        QTest::newRow("member missing, no name") << true << true << 0 << QString() << QString()
                                                 << std::optional<QString>(u"員工：已連結"_s) << u"預約通知：依員工名單"_s << true;
    }

    void staffAndNotice()
    {
        QFETCH(bool, supported);
        QFETCH(bool, linked);
        QFETCH(int, member);
        QFETCH(QString, staffName);
        QFETCH(QString, lineIds);
        QFETCH(std::optional<QString>, pill);
        QFETCH(QString, notice);
        QFETCH(bool, on);
        Resource r = resource(1);
        if (linked)
            r.staffMemberId = 7;
        r.staffName = staffName;
        r.lineUserIds = lineIds;
        // Stays empty for member 0, the case of a link whose member cannot be found. Otherwise the
        // member gets id 7, the same as the link set above.
        std::optional<StaffMember> found;
        if (member) {
            found = StaffMember{};
            found->id = 7;
            found->name = u"阿哲"_s;
            found->notifyBooking = member == 1;
        }
        QCOMPARE(resourceStaffPillText(r, supported, found), pill);
        const ResourceNotice got = resourceNotice(r, supported, found);
        QCOMPARE(got.text, notice);
        QCOMPARE(got.on, on);
    }

    void deleteQuestion()
    {
        // This text closes the question in both cases. The line naming the services comes before
        // it only when there are some, so an unused resource gets no empty list.
        const QString rest = u"刪除後顧客將無法再預約它，它的可預約時段也會一併刪除。\n若只是暫時不開放，建議改用「停用」或到「營業時間與店休」新增休假。"_s;
        QCOMPARE(resourceDeleteMessage({u"剪髮"_s, u"染髮"_s}), u"這個資源目前用於：剪髮、染髮。\n"_s + rest);
        QCOMPARE(resourceDeleteMessage({}), rest);
    }
};

// A QCoreApplication is enough, since only texts and values are checked.
QTEST_GUILESS_MAIN(TestResourceCards)
#include "tst_resource_cards.moc"
