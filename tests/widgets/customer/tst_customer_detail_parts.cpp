/*
 * Exercises the building blocks of the customer detail one at a time: the tag editor and its
 * dialog, the stats grid, the booking tile and a few small text widgets. Each slot builds its own
 * widget from literal data or JSON and reads back texts, colours and geometry, so no slot depends
 * on another and no service is needed. Slots with a twin ending in _data run once per row of its
 * table. Where time matters a fixed `now` is handed in, which keeps the border between past and
 * future the same on whatever day the tests run.
 */
#include "models/customer/customer_tag_store.h"
#include "theme/theme_manager.h"
#include "widgets/common/status_pill.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The texts a view shows, in order: its kit texts and its pills.
QStringList shownTexts(QWidget *root)
{
    // Works on a widget that was never shown: isVisibleTo(root) asks whether it would show if root
    // did, so only parts that are hidden on purpose drop out. The order is that of the object
    // tree, not of the screen, and texts of plain buttons or line edits are not collected.
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *t = qobject_cast<KitText *>(w))
            out << t->text();
        else if (auto *pill = qobject_cast<StatusPill *>(w))
            out << pill->label();
    }
    return out;
}

// A fixed-width window holding `view` at its full width.
std::unique_ptr<QWidget> hostAt(int width, QWidget *view)
{
    // The layout makes `view` a child of the host, so the returned pointer owns both. Callers pass
    // a bare `new` and must keep the host alive for as long as they read from the view.
    auto host = std::make_unique<QWidget>();
    host->setFixedWidth(width);
    auto *row = new QHBoxLayout(host.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view);
    host->show();
    return host;
}

} // namespace

class TestCustomerCommon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The callback gets the full new list and the editor does not apply it itself. Removing "VIP"
    // drops both copies, so {VIP, 新客, VIP} is reported as {新客}, while tags() still holds the three
    // entries.
    void editorReportsWholeLists()
    {
        QList<QStringList> reported;
        CustomerTagStore store;
        CustomerTagsEditor editor({"VIP", "新客", "VIP"}, [&](const QStringList &t) { reported.append(t); }, true, &store);
        editor.removeButton(QStringLiteral("VIP"))->click();
        QCOMPARE(reported, QList<QStringList>{QStringList{"新客"}});
        QCOMPARE(editor.tags(), (QStringList{"VIP", "新客", "VIP"})); // the owner keeps the list

        editor.openAddDialog();
        QVERIFY(editor.addDialog());
        // A tag the customer already has is not reported, so the count stays at the one report
        // from the removal.
        editor.addDialog()->submit(QStringLiteral("VIP"));
        QCOMPARE(reported.size(), 1);
        editor.openAddDialog();
        // The text is trimmed, and "vip" differs from "VIP" in case, so it counts as a new tag. It
        // is appended to the list the editor still holds, the old three entries, which makes four;
        // the store learns the name too.
        editor.addDialog()->submit(QStringLiteral("  vip "));
        QCOMPARE(reported.last(), (QStringList{"VIP", "新客", "VIP", "vip"}));
        QVERIFY(store.names().contains(QStringLiteral("vip")));
    }

    // Without editing there is no remove button at all, the add button stays but is disabled, and
    // openAddDialog() opens nothing. Turning editing on later brings the remove buttons back, and
    // none of this may call the callback, since no tag has changed.
    void readOnlyEditor()
    {
        int reported = 0;
        CustomerTagsEditor editor({"VIP"}, [&](const QStringList &) { ++reported; }, false, nullptr);
        QVERIFY(!editor.removeButton(QStringLiteral("VIP")));
        QVERIFY(!editor.addButton()->isEnabled());
        editor.openAddDialog();
        QVERIFY(!editor.addDialog());
        editor.setEditable(true);
        QVERIFY(editor.removeButton(QStringLiteral("VIP")));
        QCOMPARE(reported, 0);
    }

    void addDialogSuggestions()
    {
        // The list holds 4 + 60 = 64 names. "回購" is already on the customer, which leaves 63
        // suggestions; suggestions() gives all the matches, not just those that get a chip.
        QStringList known{"VIP", "ViPer", "新客", "回購"};
        for (int i = 0; i < 60; ++i)
            known.append(QStringLiteral("t%1").arg(i));
        AddTagDialog dialog({"回購"}, known);
        QCOMPARE(dialog.suggestions().size(), 63);
        // Matching ignores case and looks inside the name, so "ip" finds "VIP" and "ViPer" but
        // none of "t0" to "t59".
        QTest::keyClicks(dialog.field(), "ip");
        QCOMPARE(dialog.suggestions(), (QStringList{"VIP", "ViPer"}));
        QSignalSpy chosen(&dialog, &AddTagDialog::chosen);
        // Blanks alone are no tag: Return must not emit chosen. The spy has to exist before the
        // key is pressed, or it would miss a signal.
        dialog.field()->setText(QStringLiteral("   "));
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QCOMPARE(chosen.size(), 0);
        // The limit holds for text set by code as well: 25 letters are cut to 20.
        dialog.field()->setText(QString(25, u'a'));
        QCOMPARE(dialog.field()->text().size(), 20);
    }

    // The suggestions show in whole rows: all of them while they fit in three, else three rows
    // with the rest under them to scroll to; never a row cut in half.
    void addDialogShowsWholeRowsOfSuggestions_data()
    {
        QTest::addColumn<int>("tags");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a few") << 3 << false;
        QTest::newRow("many") << 40 << true;
    }
    void addDialogShowsWholeRowsOfSuggestions()
    {
        QFETCH(int, tags);
        QFETCH(bool, scrolls);
        QStringList known;
        for (int i = 0; i < tags; ++i)
            known.append(u"標籤%1"_s.arg(i));
        AddTagDialog dialog({}, known);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The suggestions' own scroll, inside the dialog's body.
        QScrollArea *scroll = nullptr;
        // The dialog's body can be a scroll area itself, so the outer one is told apart by holding
        // another scroll area inside; the innermost is wanted.
        for (QScrollArea *area : dialog.findChildren<QScrollArea *>())
            if (area->widget() && area->widget()->findChildren<QScrollArea *>().isEmpty())
                scroll = area;
        QVERIFY(scroll);
        // One chip stands for all, since just its height is needed as the height of a row; the
        // loop simply keeps the last one found.
        QPushButton *chip = nullptr;
        for (auto *b : scroll->widget()->findChildren<QPushButton *>())
            chip = b;
        QVERIFY(chip);
        const int row = chip->height();
        const int gap = AddTagDialog::kSuggestionRowGap;
        // n rows take n * row + (n - 1) * gap, so adding one gap gives a multiple of row + gap
        // exactly when no row is cut. With rows of 30 and a gap of 8, three rows take 106, and 106
        // + 8 = 114 = 3 * 38. It is polled because the layout may settle some events after the
        // dialog is exposed.
        QVERIFY2(QTest::qWaitFor([&] {
            const int shown = scroll->viewport()->height();
            return (shown + gap) % (row + gap) == 0 && (scrolls ? shown == 3 * row + 2 * gap
                                                                 : shown == scroll->widget()->height());
        }), qPrintable(u"%1 shown, rows of %2"_s.arg(scroll->viewport()->height()).arg(row)));
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
    }

    // Typing and pasting stop at 20 user-perceived characters; an emoji sequence is one.
    void addDialogKeepsTwentyCharacters()
    {
        // Two ways in are tried: single key clicks, and insert(), which brings the whole text at
        // once as a paste does. Both keep the first 20 characters and drop the rest.
        AddTagDialog dialog({}, {});
        QTest::keyClicks(dialog.field(), QString(25, u'a'));
        QCOMPARE(dialog.field()->text(), QString(20, u'a'));
        dialog.field()->clear();
        dialog.field()->insert(QString(30, u'b'));
        QCOMPARE(dialog.field()->text(), QString(20, u'b'));
        dialog.field()->clear();
        // The family is three emoji held together by two joiners: 3 * 2 + 2 = 8 UTF-16 units but
        // one character to the reader. After 19 letters the first family is the twentieth
        // character and fits, giving 27 units; the second is dropped whole. A limit counted in
        // units would cut the sequence apart.
        const QString family = u"👨‍👩‍👧"_s;
        QTest::keyClicks(dialog.field(), QString(19, u'c'));
        dialog.field()->insert(family + family);
        QCOMPARE(dialog.field()->text(), QString(19, u'c') + family);
    }

    // Of 63 known names "vip" is left out as the customer's own, so 62 could be offered and 40 get
    // a chip. Leaving out compares exactly, which is why "VIP" is still offered, while the search
    // ignores case.
    void addDialogShowsAtMostFortyChips()
    {
        QStringList known{"VIP", "ViPer", "vip"};
        for (int i = 0; i < 60; ++i)
            known.append(u"標籤%1"_s.arg(i));
        AddTagDialog dialog({"vip"}, known);
        // Keeps to buttons whose text is a known tag, so the dialog's own buttons do not count.
        // The dialog is never shown, hence isVisibleTo.
        const auto chips = [&] {
            QStringList shown;
            for (auto *b : dialog.findChildren<QAbstractButton *>())
                if (b->isVisibleTo(&dialog) && known.contains(b->text()))
                    shown << b->text();
            return shown;
        };
        QCOMPARE(chips().size(), 40);
        QTest::keyClicks(dialog.field(), "iP");
        QCOMPARE(chips(), (QStringList{"VIP", "ViPer"})); // never one the customer has
        QVERIFY(shownTexts(&dialog).contains(u"既有標籤"_s));
        // The keys are added to what is there, so the field now reads "iPzz" and nothing matches;
        // the heading has to go along with the last chip.
        QTest::keyClicks(dialog.field(), "zz");
        QVERIFY(chips().isEmpty());
        QVERIFY(!shownTexts(&dialog).contains(u"既有標籤"_s));
    }

    void statsGridColumnsFollowTheWidth_data()
    {
        // 759 and 760 sit on both sides of the full grid's switch from three columns to six. The
        // compact rows show that a wide area does not add columns there.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tiles");
        QTest::newRow("759") << false << 759 << 3 << 6;
        QTest::newRow("760") << false << 760 << 6 << 6;
        QTest::newRow("compact, narrow") << true << 300 << 2 << 4;
        QTest::newRow("compact, wide") << true << 1000 << 2 << 4;
    }

    void statsGridColumnsFollowTheWidth()
    {
        QFETCH(bool, compact);
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, tiles);
        auto *grid = new CustomerStatsGrid(Customer{}, compact, QDateTime::fromSecsSinceEpoch(1'700'000'000));
        auto host = hostAt(width, grid);
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QCOMPARE(grid->width(), width);
        QCOMPARE(grid->columns(), columns);
        QCOMPARE(grid->tileViews().size(), tiles);
        const QList<QWidget *> &views = grid->tileViews();
        // Columns are 8 apart: at 760 with six columns (760 - 40) / 6 = 120. At 759 with three,
        // 743 / 3 leaves a remainder that the layout spreads over the tiles, hence the tolerance
        // of one pixel.
        const int tileWidth = (width - (columns - 1) * 8) / columns;
        for (int i = 0; i < tiles; ++i) {
            QVERIFY(qAbs(views[i]->width() - tileWidth) <= 1);
            // views[i % columns] is the tile at the top of the same column and i / columns the
            // row. With three columns tile 4 stands under tile 1, one tile height and 8 lower, so
            // this also demands rows of equal height.
            QCOMPARE(views[i]->y(), views[i % columns]->y() + (i / columns) * (views[0]->height() + 8));
        }
        // QRect's right() and bottom() name the last pixel inside, hence width - 1 for a tile that
        // ends flush with the grid and + 1 for the height needed.
        QCOMPARE(views.last()->geometry().right(), width - 1);
        QVERIFY(grid->height() >= views.last()->geometry().bottom() + 1);
    }

    // No no-shows: "0 次" in the text colour; one or more: the danger colour.
    void statsGridNoShowColour()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        // Tile 2 is the no-show tile, and its second text is the value, after the label. Text and
        // colour are copied into the pair before the host, and the grid with it, is destroyed on
        // return.
        const auto valueOf = [&](qint64 noShows) {
            auto *grid = new CustomerStatsGrid(Customer::fromJson({{"no_show_count", noShows}}), false, now);
            auto host = hostAt(800, grid);
            QList<KitText *> texts = grid->tileViews()[2]->findChildren<KitText *>();
            return std::pair(texts[1]->text(), texts[1]->currentColor());
        };
        QCOMPARE(valueOf(0), std::pair(u"0 次"_s, currentTheme().scheme.onSurface));
        QCOMPARE(valueOf(2), std::pair(u"2 次"_s, toneSolid(StatusTone::danger)));
    }

    void bookingTileShows_data()
    {
        QTest::addColumn<QByteArray>("booking"); // JSON, "start_at" relative to now
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QStringList>("shows");
        QTest::addColumn<QStringList>("hides");
        QTest::addColumn<int>("tone");
        QTest::newRow("no start") << R"({"id":1,"status":"pending"})"_ba << false
                                  << QStringList{"", "—", "—", "待確認"} << QStringList{} << int(StatusTone::warning);
        // Of six answers the first four show and the rest are left out; the amount is written with
        // a thousands separator.
        QTest::newRow("six answers, full")
            << R"({"id":2,"status":"confirmed","code":"B7","amount":1200,"resource_name":"小林","customer_confirmed_at":5,
                  "field_list":[{"label":"a","value_text":"1"},{"label":"b","value_text":"2"},{"label":"c","value_text":"3"},
                  {"label":"d","value_text":"4"},{"label":"e","value_text":"5"},{"label":"f","value_text":"6"}]})"_ba
            << false << QStringList{"小林 · 代碼 B7", "a：1", "d：4", "NT$ 1,200", "顧客已確認會到"}
            << QStringList{"e：5", "f：6"} << int(StatusTone::brand);
        // The compact tile keeps the resource name alone: code, answers, amount and the customer's
        // confirmation are dropped.
        QTest::newRow("six answers, compact")
            << R"({"id":3,"status":"confirmed","code":"B7","amount":1200,"resource_name":"小林","customer_confirmed_at":5,
                  "field_list":[{"label":"a","value_text":"1"}]})"_ba
            << true << QStringList{"小林"} << QStringList{"a：1", "NT$ 1,200", "顧客已確認會到", "小林 · 代碼 B7"}
            << int(StatusTone::brand);
        // Once the customer has checked in, the earlier confirmation says nothing new and is not
        // shown, though customer_confirmed_at is set.
        QTest::newRow("checked in, confirmed by the customer")
            << R"({"id":4,"status":"checked_in","customer_confirmed_at":5})"_ba << false << QStringList{"已報到"}
            << QStringList{"顧客已確認會到"} << int(StatusTone::brand);
        // A status without a label of its own is shown as it came, in the neutral tone.
        QTest::newRow("unknown status") << R"({"id":5,"status":"on_hold"})"_ba << false << QStringList{"on_hold"}
                                        << QStringList{} << int(StatusTone::neutral);
    }

    void bookingTileShows()
    {
        QFETCH(QByteArray, booking);
        QFETCH(bool, compact);
        QFETCH(QStringList, shows);
        QFETCH(QStringList, hides);
        QFETCH(int, tone);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        CustomerBookingTile tile(UpcomingBooking::fromJson(Json::parse(booking.toStdString())), {}, compact, now);
        const QStringList texts = shownTexts(&tile);
        for (const QString &t : shows)
            QVERIFY2(texts.contains(t), qPrintable(t + u" in "_s + texts.join(u'|')));
        for (const QString &t : hides)
            QVERIFY2(!texts.contains(t), qPrintable(t));
        QCOMPARE(int(tile.findChild<StatusPill *>()->tone()), tone);
    }

    // A booking starting in a minute wears the bookings colours; one that started a minute ago is muted.
    void bookingTileDateColours()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        // `offset` is in seconds from `now`. The first text in the block named "dateBlock" is the
        // month, and its colour tells a coming booking from a past one.
        const auto monthColour = [&](qint64 offset) {
            CustomerBookingTile tile(UpcomingBooking::fromJson({{"id", 1}, {"start_at", now.toSecsSinceEpoch() + offset}}),
                                     {}, false, now);
            return tile.findChild<QWidget *>(u"dateBlock"_s)->findChildren<KitText *>().first()->currentColor();
        };
        QCOMPARE(monthColour(60), currentTokens().groupColor(u"bookings"_s).solid);
        QCOMPARE(monthColour(-60), currentTheme().scheme.onSurfaceVariant);
    }

    // Without a start there is a dash. Month and day are written without leading zeros, with the
    // weekday between date and time, and the line puts two spaces before the service.
    void bookingWhen()
    {
        QCOMPARE(fmtBookingWhen(std::nullopt), u"—"_s);
        const QDateTime start(QDate(2024, 3, 7), QTime(14, 30)); // local time
        QCOMPARE(fmtBookingWhen(start), u"3/7（週四）14:30"_s);
        NextBookingLine line(start, u"剪髮"_s);
        QCOMPARE(line.text(), u"3/7（週四）14:30  剪髮"_s);
    }

    void noPermissionNotice()
    {
        CustomerNoPermission notice(u"群發訊息"_s);
        QCOMPARE(shownTexts(&notice), (QStringList{"你的帳號沒有這個權限", "「群發訊息」需要店主或店長開放權限，請聯絡店主。"}));
        QVERIFY(notice.findChildren<QAbstractButton *>().isEmpty());
    }

    // The button's "編輯" is missing from the expected texts because shownTexts does not collect
    // buttons. The trailing widget ends at the right edge, pixel 399 of 400, and the child starts
    // below it at full width.
    void sectionFrame()
    {
        auto *trailing = new QPushButton(u"編輯"_s);
        auto *child = new QWidget;
        CustomerSection section(u"標籤"_s, QIcon(), child, trailing, u"說明"_s);
        section.setFixedWidth(400);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QCOMPARE(shownTexts(&section), (QStringList{"標籤", "說明"}));
        QCOMPARE(child->width(), 400);
        QVERIFY(child->y() > trailing->geometry().bottom());
        QCOMPARE(trailing->geometry().right(), 399);
    }

    void statsGrid_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("compact") << true << QStringList{"到店", "消費", "未到", "最近到店"};
        QTest::newRow("full") << false << QStringList{"到店", "消費", "未到", "最近到店", "顧客取消", "首次到店"};
    }

    // tilesFor computes the tiles as plain data, so no grid is built. No last visit was given,
    // hence the dash, and a customer without no-shows gets no tone at all rather than a neutral
    // one.
    void statsGrid()
    {
        QFETCH(bool, compact);
        QFETCH(QStringList, labels);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const auto tiles = CustomerStatsGrid::tilesFor(
            Customer::fromJson({{"visit_count", 3}, {"total_spent", 12345}, {"no_show_count", 1}}), compact, now);
        QStringList shown;
        for (const auto &t : tiles)
            shown.append(t.label);
        QCOMPARE(shown, labels);
        QCOMPARE(tiles[0].value, QStringLiteral("3 次"));
        QCOMPARE(tiles[1].value, QStringLiteral("NT$ 12,345"));
        QCOMPARE(tiles[2].tone, std::optional(StatusTone::danger));
        QCOMPARE(tiles[3].value, QStringLiteral("—"));
        QCOMPARE(CustomerStatsGrid::tilesFor(Customer{}, true, now)[2].tone, std::nullopt);
    }

    // Whether a booking is future follows from its start against the `now` handed in: 60 seconds
    // ahead is, 60 seconds back is not, and a booking without a start is not either.
    void bookingTileIsOneTapTarget()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        int taps = 0;
        const auto soon = UpcomingBooking::fromJson({{"id", 1}, {"start_at", now.toSecsSinceEpoch() + 60}});
        CustomerBookingTile tile(soon, [&] { ++taps; }, true, now);
        QVERIFY(tile.isFuture());
        tile.click();
        QCOMPARE(taps, 1);
        const auto past = UpcomingBooking::fromJson({{"id", 2}, {"start_at", now.toSecsSinceEpoch() - 60}});
        QVERIFY(!CustomerBookingTile(past, {}, true, now).isFuture());
        QVERIFY(!CustomerBookingTile(UpcomingBooking{}, {}, true, now).isFuture());
        QCOMPARE(bookingTone(QStringLiteral("no_show")), StatusTone::danger);
        QCOMPARE(bookingTone(QStringLiteral("held")), StatusTone::warning);
        QCOMPARE(bookingTone(QStringLiteral("whatever")), StatusTone::neutral);
    }

    // The callback itself reads the clipboard, so the check fails if the callback runs before the
    // id has been copied.
    void lineUserIdBoxCopiesFirst()
    {
        QString seen;
        LineUserIdBox box(QStringLiteral("U1/ab"), [&] { seen = QGuiApplication::clipboard()->text(); });
        box.copyButton()->click();
        QCOMPARE(seen, QStringLiteral("U1/ab"));
        // Without Menlo or Courier the id falls back to the system's fixed-width font.
        QStringList families;
        for (KitText *t : box.findChildren<KitText *>())
            if (t->text() == QStringLiteral("U1/ab"))
                families = t->font().families();
        QCOMPARE(families.mid(0, 3), (QStringList{"Menlo", "Courier", "monospace"}));
        QVERIFY(families.contains(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    }
};

QTEST_MAIN(TestCustomerCommon)
#include "tst_customer_detail_parts.moc"
