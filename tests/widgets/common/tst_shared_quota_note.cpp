// The note under a Neurons gauge when sibling workspaces share the quota: its three lines, the
// siblings' figures on hover, and every line shown whole in both themes.
#include "layout_check.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shared_quota.h"

#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

class TestSharedQuotaNote : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanupTestCase() { theme.reset(); }

    void lines()
    {
        const SharedQuota q(2999.5, 10000, {{"ws-2", "二店", 4500.4}, {"ws-3", "", std::nullopt}});
        SharedQuotaNote note(q);
        QCOMPARE(note.summaryView()->text(), q.summary());
        QVERIFY(note.summaryView()->toolTip().contains("其他官方帳號：二店 4,500、（未命名店家）（無法取得）"));
        QCOMPARE(note.partialView()->text(), "部分官方帳號的用量無法取得");
        QVERIFY(!SharedQuotaNote(SharedQuota(1, 10, {{"ws-2", "二店", 1.0}})).partialView());
        // A shop name is plain text, in the hover list too.
        const SharedQuotaNote tagged(SharedQuota(1, 10, {{"ws-2", "<b>二店</b>", 1.0}}));
        QVERIFY(tagged.summaryView()->toolTip().contains(u"&lt;b&gt;二店&lt;/b&gt;"_s));
        QCOMPARE(tagged.summaryView()->textFormat(), Qt::PlainText);
    }

    // Every line shows whole at the widths the usage card gives it, light and dark.
    void showsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const int width : {320, 460, 640})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(u"%1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s))) << width << dark;
    }
    void showsWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        QWidget window;
        window.setFixedWidth(width);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        auto *note = new SharedQuotaNote(
            SharedQuota(3120, 10000, {{"ws-2", "小島咖啡 二店", 2400.0}, {"ws-3", "小島咖啡 老店", std::nullopt}}));
        column->addWidget(note);
        column->addStretch();
        // A window takes the height its content needs at its width, as a scrolling page gives it.
        window.resize(width, window.heightForWidth(width));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(checkLayout(&window, u"shared-quota-note-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        QVERIFY(note->partialView()->isVisible());
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestSharedQuotaNote)
#include "tst_shared_quota_note.moc"
