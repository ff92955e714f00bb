/*
 * Checks where the settings views put their parts at given widths, mostly at one width on each
 * side of a limit. A test builds a view, hands it to a host window that takes ownership, shows it,
 * and then compares the rectangles of its parts. Visibility and geometry mean something only once
 * the window is shown, so the layout tests go through the host first, while tests of column counts
 * and of a fact's contents need no window. Where a layout pass may still be pending, the first
 * check polls and the later ones read directly.
 */
#include "layout_check.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/shell/field_block.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/status_hero.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A window that holds one view at the width the test gives it.
struct Host {
    // Declared before the layout, because members are initialised in this order and the layout
    // needs the window.
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);

    // The layout gives the view the window as its parent, so a view must come from new and is
    // deleted with the Host.
    explicit Host(QWidget *view)
    {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        layout->addStretch(1);
    }
    // There are no margins, so the width given is also the view's width. The result is returned,
    // not verified here, so that the caller's QVERIFY can end the test.
    bool showAt(int width)
    {
        window.resize(width, 600);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// Each call makes new widgets, so one list serves one HeroFacts. The third fact holds a pill in
// place of text, which mixes both kinds in the grid.
QList<QWidget *> fourFacts()
{
    return {new HeroFact(u"LINE 端設定的 Webhook 網址"_s, u"https://w.example/hook"_s), new HeroFact(u"今日訊息"_s, u"12"_s),
            new HeroFact(u"狀態"_s, QString(), new StatusPill(u"已啟用"_s, StatusTone::success)),
            new HeroFact(u"版本"_s, u"0.12.0"_s)};
}

} // namespace

class TestSettingsKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Four facts change from two columns to four at 640. Fewer facts do not leave empty columns:
    // three at 1000 give 3, and one gives 1.
    void heroFactsColumns_data()
    {
        QTest::addColumn<int>("facts");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("four at 600") << 4 << 600 << 2;
        QTest::newRow("four at 639") << 4 << 639 << 2;
        QTest::newRow("four at 640") << 4 << 640 << 4;
        QTest::newRow("three at 1000") << 3 << 1000 << 3;
        QTest::newRow("one at 300") << 1 << 300 << 1;
    }
    void heroFactsColumns()
    {
        QFETCH(int, facts);
        QFETCH(int, width);
        QFETCH(int, columns);
        // The namespace is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(tovalia::heroFactsColumns(facts, width), columns);
    }

    // Four facts: two columns on two lines at 600, four on one line at 640; every cell exactly
    // (width − 48) / columns wide, each line's later cells right after the one before.
    void heroFactsWrapIntoLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("lines");
        QTest::newRow("600") << 600 << 2 << 2;
        QTest::newRow("640") << 640 << 4 << 1;
    }
    void heroFactsWrapIntoLines()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, lines);
        auto *facts = new HeroFacts(fourFacts());
        Host host(facts);
        QVERIFY(host.showAt(width));
        QTRY_COMPARE(facts->width(), width);
        QCOMPARE(facts->columns(), columns);
        // Cells on one line share a top, so the number of different tops is the number of lines.
        QSet<int> tops;
        for (int i = 0; i < 4; ++i) {
            const QRect cell = facts->cellRect(i);
            // Both widths divide evenly: (600 - 48) / 2 = 276 puts the cells at 24 and 300, and
            // (640 - 48) / 4 = 148 puts them at 24, 172, 320 and 468.
            QCOMPARE(cell.width(), (width - 48) / columns);
            QCOMPARE(cell.left(), 24 + (i % columns) * cell.width());
            tops << cell.top();
            // The fact lies inside its cell and is as tall as the row gave it.
            QVERIFY(cell.contains(facts->facts()[i]->geometry()));
        }
        QCOMPARE(tops.size(), lines);
        QVERIFY(facts->height() >= facts->heightForWidth(width));
        QVERIFY(checkLayout(&host.window, u"hero-facts-%1"_s.arg(width)));
    }

    void oneFactFillsTheWidthLessTheMargins()
    {
        auto *facts = new HeroFacts({new HeroFact(u"店名"_s, u"小島咖啡"_s)});
        Host host(facts);
        QVERIFY(host.showAt(500));
        QTRY_COMPARE(facts->width(), 500);
        // The height is taken from the cell itself, so this fixes only the left edge, the top and
        // the width, 500 - 48 = 452.
        QCOMPARE(facts->cellRect(0), QRect(24, HeroFacts::kVerticalMargin, 452, facts->cellRect(0).height()));
        QCOMPARE(facts->facts()[0]->width(), 452);
    }

    void heroFactShowsItsPillInsteadOfTheValue()
    {
        HeroFact plain(u"網址"_s, u"https://w.example"_s);
        QVERIFY(plain.valueText());
        QCOMPARE(plain.valueText()->text(), u"https://w.example"_s);
        QCOMPARE(plain.valueText()->maxLines(), 1);
        QVERIFY(!plain.valuePill());
        // A value and a pill are both given, and the pill wins: no text label is there, so
        // valueText() is null.
        HeroFact pill(u"Webhook"_s, u"x"_s, new StatusPill(u"未啟用"_s, StatusTone::danger));
        QVERIFY(!pill.valueText());
        QCOMPARE(pill.valuePill()->label(), u"未啟用"_s);
    }

    // The actions stand beside the text from a content width of 600 (the card's padding of 24 on
    // each side not counted), below it when narrower.
    void statusHeroPlacesItsActions_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("beside");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void statusHeroPlacesItsActions()
    {
        QFETCH(int, contentWidth);
        QFETCH(bool, beside);
        QCOMPARE(statusHeroActionsBeside(contentWidth), beside);
        auto *hero = new StatusHero(new IconChip(lineIcon(Icon::link), 52), u"小島咖啡"_s);
        hero->setSubtitle(u"@xiaodao"_s);
        hero->setPills({new StatusPill(u"已連接"_s, StatusTone::success)});
        hero->setActions({outlinedButton(u"重新測試"_s), textButton(u"中斷連接"_s)});
        Host host(hero);
        // The limit counts the content, not the card, so the padding is added on both sides: with
        // 24 each, a content width of 600 needs a card of 648.
        const int width = contentWidth + 2 * StatusHero::kPadding;
        QVERIFY(host.showAt(width));
        QTRY_COMPARE(hero->width(), width);
        QCOMPARE(hero->contentWidth(), contentWidth);
        QCOMPARE(hero->actionsBeside(), beside);
        // The boxes are read only after the actions are visible, as their geometry is not settled
        // before that.
        QTRY_VERIFY(hero->actionsBox()->isVisible());
        const QRect text = hero->textColumn()->geometry();
        const QRect actions = hero->actionsBox()->geometry();
        // Beside means to the right of the text and starting above its bottom edge; without the
        // second check, actions placed lower down would pass too.
        if (beside) {
            QVERIFY(actions.left() >= text.right());
            QVERIFY(actions.top() < text.bottom());
        } else {
            QVERIFY(actions.top() > text.bottom());
        }
        QVERIFY(checkLayout(&host.window, u"status-hero-%1"_s.arg(contentWidth)));
    }

    void statusHeroWithoutActionsShowsTheLeadingViewAndTheText()
    {
        auto *leading = new IconChip(lineIcon(Icon::link), 52);
        auto *hero = new StatusHero(leading, u"尚未連接 LINE 官方帳號"_s);
        Host host(hero);
        // At 700 the content is wide enough for actions beside the text, so the box is hidden for
        // lack of actions and not for lack of room.
        QVERIFY(host.showAt(700));
        QVERIFY(!hero->actionsBox()->isVisible());
        QVERIFY(!hero->subtitleLabel()->isVisible());
        QVERIFY(!hero->pillsBox()->isVisible());
        QVERIFY(leading->isVisible());
        QVERIFY(hero->textColumn()->x() > leading->geometry().right());
        QCOMPARE(hero->titleLabel()->maxLines(), 1);
        // The glow sits on the top-right corner; the card clips it.
        QCOMPARE(hero->glowRect().center(), QPointF(hero->width(), 0));
    }

    void statusHeroFooterStandsUnderARule()
    {
        auto *hero = new StatusHero(new IconChip(lineIcon(Icon::link), 52), u"小島咖啡"_s);
        auto *facts = new HeroFacts(fourFacts());
        hero->setFooter(facts);
        Host host(hero);
        QVERIFY(host.showAt(800));
        QTRY_VERIFY(facts->isVisible());
        // The facts take the card's whole width: their own margins line them up with the text.
        QCOMPARE(facts->width(), hero->width());
        // The column's bottom edge is mapped into the hero's coordinates, because a plain y()
        // counts from the direct parent.
        QVERIFY(facts->y() > hero->textColumn()->mapTo(hero, QPoint(0, hero->textColumn()->height())).y());
        // At 800 the footer is past the limit of 640, so the four facts share one line.
        QCOMPARE(facts->columns(), 4);
    }

    void fieldBlockLinesUpItsSubtitleWithTheTitle()
    {
        auto *child = new QWidget;
        // An empty widget asks for no height of its own; the minimum gives the block a real child
        // to place.
        child->setMinimumHeight(40);
        auto *block = new FieldBlock(u"自動回覆"_s, child);
        block->setSubtitle(u"顧客傳訊息時的回覆"_s);
        block->setIcon(lineIcon(Icon::chat));
        block->setPill(new StatusPill(u"開啟"_s, StatusTone::success));
        Host host(block);
        QVERIFY(host.showAt(500));
        QTRY_VERIFY(block->subtitleLabel()->isVisible());
        QVERIFY(block->chip()->isVisible());
        const int titleX = block->titleLabel()->x();
        QVERIFY(titleX > block->chip()->geometry().right());
        // The label may start left of the title and indent its text with a contents margin, so the
        // sum is where the text begins.
        QCOMPARE(block->subtitleLabel()->x() + block->subtitleLabel()->contentsMargins().left(), titleX);
        // The pill ends the title's line; the child spans the block under the text.
        QVERIFY(block->pill()->x() > block->titleLabel()->geometry().right());
        // QRect::right() is the last column inside the rectangle, so a pill flush with the edge
        // ends at width - 1.
        QCOMPARE(block->pill()->geometry().right(), block->width() - 1);
        QCOMPARE(child->width(), block->width());
        QVERIFY(child->y() > block->subtitleLabel()->geometry().bottom());
        QVERIFY(!block->hasDivider());
        block->setDivider(true);
        // Turning the divider on moves the title down to make room for it. This is polled because
        // the new layout may come with a later event.
        QTRY_COMPARE(block->titleLabel()->y() >= FieldBlock::kDividerSpace, true);
    }

    void fieldBlockWithoutIconOrSubtitle()
    {
        auto *block = new FieldBlock(u"店名"_s, new QWidget);
        Host host(block);
        QVERIFY(host.showAt(400));
        QVERIFY(!block->chip()->isVisible());
        QVERIFY(!block->subtitleLabel()->isVisible());
        // The hidden chip must not leave its gap behind, so the title starts at the block's edge.
        QCOMPARE(block->titleLabel()->x(), 0);
    }

    // Narrow, the pill follows the title on its line, not at the line's far end.
    void settingsBlockPillFollowsTheTitle()
    {
        auto *block = new SettingsBlock(u"標題"_s, new QWidget);
        block->setPill(new StatusPill(u"運作中"_s, StatusTone::success));
        Host host(block);
        QVERIFY(host.showAt(700));
        QTRY_VERIFY(block->pill()->isVisible());
        QVERIFY(block->pillBesideTitle());
        // The extra 1 is needed because right() is the title's last column: a title ending at 89
        // and a pill at 100 leave a gap of 10. A negative gap would mean an overlap.
        const int gap = block->pill()->x() - block->titleLabel()->geometry().right() - 1;
        QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
    }
};

QTEST_MAIN(TestSettingsKit)
#include "tst_settings_kit.moc"
