// What the services tab says of a service, without a window: the duration and price lines, the
// tags of its rules and the footer's words on who serves it.
#include "models/catalogue/service_cards.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;


namespace {

// Leaves the service's own duration and price unset, so a text built from the result can come from
// the variants alone. Every variant gets the same name, since the card's lines are compared by
// minutes and price.
Service withVariants(const QList<std::pair<qint64, qint64>> &durationAndPrice)
{
    Service s;
    s.id = 1;
    s.name = u"剪髮"_s;
    for (const auto &[duration, price] : durationAndPrice) {
        ServiceVariant v;
        v.name = u"方案"_s;
        v.durationMin = duration;
        v.price = price;
        s.variants.append(v);
    }
    return s;
}

} // namespace

class TestServiceCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationAndPrice_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("shown");

        // One object feeds two rows. Streaming it into a row stores a copy, so setting the price
        // to 0 further down does not reach back into the first row.
        Service plain;
        plain.durationMin = 60;
        plain.price = 600;
        plain.priceNote = u"起"_s;
        QTest::newRow("own price with its note") << plain << u"1 小時"_s << u"NT$600 起"_s << true;
        // The note is still set here. With a price of 0 the placeholder replaces the whole text,
        // so the note must not trail after it, and `shown` turns false.
        plain.price = 0;
        QTest::newRow("free") << plain << u"1 小時"_s << u"不顯示價格"_s << false;
        // Each end of the duration range picks its own unit (45 minutes, then 120 as two hours),
        // while the currency sign stands once before the lower price and thousands are grouped.
        QTest::newRow("variant range") << withVariants({{45, 980}, {120, 12500}}) << u"45 分鐘–2 小時"_s
                                       << u"NT$980–12,500"_s << true;
        QTest::newRow("hour and a half") << withVariants({{60, 1200}, {90, 1800}}) << u"1 小時–1 小時 30 分"_s
                                         << u"NT$1,200–1,800"_s << true;
        // Equal ends collapse to a single value instead of a range such as 800–800.
        QTest::newRow("one price for every variant") << withVariants({{30, 800}, {30, 800}}) << u"30 分鐘"_s
                                                     << u"NT$800"_s << true;
        // The variants' prices stand for the service's own, which then does not count.
        Service freeVariants = withVariants({{30, 0}, {60, 0}});
        freeVariants.price = 500;
        QTest::newRow("variants all free") << freeVariants << u"30 分鐘–1 小時"_s << u"不顯示價格"_s << false;
    }

    void durationAndPrice()
    {
        QFETCH(Service, service);
        QFETCH(QString, duration);
        QFETCH(QString, price);
        QFETCH(bool, shown);
        QCOMPARE(serviceDurationText(service), duration);
        const ServicePriceText text = servicePriceText(service);
        QCOMPARE(text.text, price);
        QCOMPARE(text.shown, shown);
    }

    void tags()
    {
        // Keeps the order of the tags, so the comparisons below fix their sequence as well as
        // their wording.
        const auto texts = [](const Service &s) {
            QStringList out;
            for (const ServiceTag &tag : serviceTags(s))
                out << tag.text;
            return out;
        };
        Service s;
        s.approval = ApprovalMode::manual;
        // With a start and no end the tag closes on the wave mark; `windowTo` alone, further down,
        // opens with it.
        s.windowFrom = u"2026-07-01"_s;
        s.bufferAfter = 10;
        QCOMPARE(texts(s), (QStringList{u"人工確認"_s, u"期間限定 2026-07-01～"_s, u"預約後間隔 10 分"_s}));
        QCOMPARE(serviceTags(s).at(0).tone, StatusTone::warning);
        QCOMPARE(serviceTags(s).at(1).tone, StatusTone::info);

        // Staff prices only count where someone is chosen; the shop's default approval has no tag.
        Service direct;
        direct.resourceMode = ResourceMode::none;
        direct.staffAdjust.insert(3, StaffAdjust{});
        direct.approval = ApprovalMode::byDefault;
        QVERIFY(serviceTags(direct).isEmpty());

        Service chosen = direct;
        chosen.resourceMode = ResourceMode::choose;
        // Makes two entries, 3 and 4, both with default adjustments. The expected tag says 2, so
        // it counts entries and does not look for a price or minutes other than 0.
        chosen.staffAdjust.insert(4, StaffAdjust{});
        chosen.approval = ApprovalMode::autoConfirm;
        chosen.windowTo = u"2026-08-31"_s;
        // One limit of the service's own is enough for the tag about custom notice and days; the
        // minimum notice stays unset.
        chosen.maxDaysAhead = 14;
        // Two buffers share one tag, before and then after (5/10). A single buffer gets its own
        // wording, as `s` and `before` show.
        chosen.bufferBefore = 5;
        chosen.bufferAfter = 10;
        QCOMPARE(texts(chosen), (QStringList{u"人員分價 2 位"_s, u"自動確認"_s, u"期間限定 ～2026-08-31"_s,
                                            u"自訂提前／天數"_s, u"前後間隔 5/10 分"_s}));
        QCOMPARE(serviceTags(chosen).at(0).tone, StatusTone::brand);
        QCOMPARE(serviceTags(chosen).at(1).tone, StatusTone::success);

        Service before;
        before.bufferBefore = 15;
        QCOMPARE(texts(before), QStringList{u"預約前間隔 15 分"_s});
    }

    void footerWords()
    {
        Service s;
        s.resourceMode = ResourceMode::choose;
        // The head count comes from the caller: the service holds no resource ids here, yet the
        // text says 5.
        QCOMPARE(serviceAssignText(s, 5), u"顧客選擇・5 位／個"_s);
        QCOMPARE(serviceModeText(s, {u"小美"_s, u"阿哲"_s}), u"顧客選擇：小美、阿哲"_s);
        s.resourceMode = ResourceMode::autoAssign;
        QCOMPARE(serviceAssignText(s, 2), u"自動安排・2 位／個"_s);
        QCOMPARE(serviceModeText(s, {}), u"自動安排：尚未選資源"_s);
    }
};

QTEST_APPLESS_MAIN(TestServiceCards)
#include "tst_service_cards.moc"
