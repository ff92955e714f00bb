/*
 * Checks the command palette on two levels: the list behind it and the widget that shows it. The
 * list tests call paletteItems() and CommandPaletteModel directly with a role, a query and a set
 * of shell actions, then compare ids, titles, order and scroll offsets. The widget tests open the
 * palette over a real window with showCommandPalette(), drive its search field with key events and
 * hold it in a QPointer, which turns null once the palette has deleted itself. Fades are moved
 * along by setting the animation's time, so the tests need not sit through them.
 */
#include "widgets/shell/command_palette.h"
#include "models/shell/command_palette_model.h"
#include "widgets/common/desktop_compositing.h"
#include "widgets/common/kbd_hint.h"

#include "layout_check.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QApplication>
#include <QInputMethodEvent>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Text typed through an input method, as Chinese is: committed into the focused field.
void commitText(QWidget *field, const QString &text)
{
    // The event lives on the stack, which sendEvent() allows: it is handled before the call
    // returns, so callers can read the field's new text right after commitText().
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// Builds the shell's actions with callbacks that write their own name into log. The pointer is
// kept inside the callbacks, so a log passed in has to outlive the returned list; with the default
// null the callbacks do nothing.
QList<PaletteAction> actions(int workspaces, AddOaState add = AddOaState::Available, QStringList *log = nullptr)
{
    ShellPaletteCallbacks cb;
    // Makes one callback per name. The inner lambda copies log and what, because it is run long
    // after this function's locals are gone.
    auto note = [log](const QString &what) {
        return [log, what] {
            if (log)
                *log << what;
        };
    };
    cb.reload = note(u"reload"_s);
    cb.recheck = note(u"recheck"_s);
    cb.logout = note(u"logout"_s);
    cb.addAccount = note(u"add"_s);
    cb.switchShop = note(u"switch"_s);
    return shellPaletteActions(cb, add, workspaces);
}

// Titles in list order, pages and actions alike, so tests can check both presence and position.
QStringList titles(const QList<PaletteItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.title;
    return out;
}

// Ids of the pages alone: an action carries no entryId and is skipped, so this list can be shorter
// than items.
QStringList entryIds(const QList<PaletteItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        if (i.entryId)
            out << *i.entryId;
    return out;
}

} // namespace

class TestCommandPalette : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pages come first and actions after them. An owner gets 33 pages, at 0 to 32, and two
    // workspaces give five actions, at 33 to 37, with the shop switch last.
    void blankQueryShowsEverything()
    {
        const NavView view = NavView::forRole(u"owner"_s);
        // A null string and one of three spaces must give the same list, since the query is
        // trimmed before it is matched.
        for (const QString &q : {QString(), u"   "_s}) {
            const auto items = paletteItems(view, {}, actions(2), {}, q, true);
            QCOMPARE(items.size(), 33 + 5);
            QCOMPARE(*items.first().entryId, u"dashboard.home"_s);
            QCOMPARE(entryIds(items).size(), 33);
            QVERIFY(items[32].entryId && !items[33].entryId);
            QCOMPARE(items.last().title, u"切換店家"_s);
            QCOMPARE(items.last().subtitle, u"動作"_s);
        }
    }

    // Each row names the exact pages and actions a query may find. An empty list is an expectation
    // too: "CRM" has to find two pages and no action, "Logout" one action and no page.
    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("actionTitles");
        QTest::newRow("id") << u"bookings.rules"_s << QStringList{u"bookings.rules"_s} << QStringList{};
        QTest::newRow("keyword") << u"CRM"_s << QStringList{u"customers.list"_s, u"settings.webhooks"_s} << QStringList{};
        QTest::newRow("title, trimmed") << u"  營業時間 "_s << QStringList{u"bookings.hours"_s} << QStringList{};
        QTest::newRow("action keyword") << u"Logout"_s << QStringList{} << QStringList{u"登出"_s};
        QTest::newRow("description") << u"刮痧"_s << QStringList{u"bookings.addons"_s} << QStringList{};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{} << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, actionTitles);
        // One workspace leaves the shop switch out of the actions, so it cannot turn up in the
        // results.
        const auto items = paletteItems(NavView::forRole(u"owner"_s), {}, actions(1), {}, query, true);
        QCOMPARE(entryIds(items), ids);
        // The counterpart of entryIds(): items without an id are the actions. Comparing both lists
        // means an unexpected match of either sort fails the row.
        QStringList acts;
        for (const auto &i : items)
            if (!i.entryId)
                acts << i.title;
        QCOMPARE(acts, actionTitles);
    }

    // What Enter opens: a title that is the query, or starts with it, ranks before a page or an
    // action that holds the query only in a keyword or its description.
    void titleMatchesRankFirst_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");
        QTest::newRow("a page's title starts with it") << u"預約"_s << u"預約日曆"_s;
        // Pages stand before actions in the unfiltered list, so here the ranking by title has to
        // lift the action above any page that merely mentions the word.
        QTest::newRow("an action's whole title") << u"登出"_s << u"登出"_s;
        // The query is the second half of this title, so a match inside a title has to count and
        // not just one at its start.
        QTest::newRow("a title holds it") << u"報表"_s << u"營運報表"_s;
        QTest::newRow("only keywords hold it") << u"CRM"_s << u"顧客名冊"_s;
    }
    void titleMatchesRankFirst()
    {
        QFETCH(QString, query);
        QFETCH(QString, first);
        const auto items = paletteItems(NavView::forRole(u"owner"_s), {}, actions(2), {}, query, true);
        // first() on an empty list is undefined, so the emptiness check has to come before it.
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.first().title, first);
    }

    // Compares the results of the same word in two cases. Without the check that something was
    // found, two empty lists would pass as equal.
    void caseInsensitive()
    {
        const NavView view = NavView::forRole(u"owner"_s);
        const auto upper = paletteItems(view, {}, {}, {}, u"LINE"_s, true);
        const auto lower = paletteItems(view, {}, {}, {}, u"line"_s, true);
        QVERIFY(!upper.isEmpty());
        QCOMPARE(entryIds(upper), entryIds(lower));
        // The group title "LINE 官方帳號" finds the line group's entries.
        QVERIFY(entryIds(upper).contains(u"line.richmenu"_s));
    }

    // Shortcut numbers belong to groups, not to rows: the first page of a group the role can see
    // carries the label, and the numbering skips groups the role does not have. That is why
    // settings is 3 for staff.
    void shortcutLabels()
    {
        // A staff member sees overview, bookings and settings: their first entries are numbered 1-3.
        const auto items = paletteItems(NavView::forRole(u"staff"_s), {}, {}, {}, QString(), true);
        // Reading entryId without a check is fine here because no actions were passed in, so the
        // items are pages.
        QStringList labelled;
        for (const auto &i : items)
            if (i.shortcutLabel)
                labelled << *i.entryId + u'=' + *i.shortcutLabel;
        QCOMPARE(labelled, (QStringList{u"dashboard.home=⌘1"_s, u"bookings.calendar=⌘2"_s, u"settings.account=⌘3"_s}));

        // The last argument picks the style of the label: true gives "⌘1", false gives "Ctrl+1".
        const auto owner = paletteItems(NavView::forRole(u"owner"_s), {}, {}, {}, QString(), false);
        QCOMPARE(*owner[0].shortcutLabel, u"Ctrl+1"_s);
        // The second row is still in the first group, so it gets no label.
        QVERIFY(!owner[1].shortcutLabel);
        // "staff.list" is the first (and only) entry of the fifth group.
        for (const auto &i : owner)
            if (i.entryId == u"staff.list"_s)
                QCOMPARE(*i.shortcutLabel, u"Ctrl+5"_s);
    }

    // Follows one page through the list: the badge is looked up by entry id in the map passed in,
    // and run() hands that same id to the go callback.
    void itemFields()
    {
        QStringList went;
        auto go = [&went](const QString &id) { went << id; };
        const auto items = paletteItems(NavView::forRole(u"owner"_s), go, {}, {{u"inbox.all"_s, 5}}, u"收件匣"_s, true);
        // The query has to narrow the list to a single item, as the checks below read index 0.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].subtitle, u"客服 · 顧客訊息、轉真人對話與回覆"_s);
        QCOMPARE(items[0].badge, 5);
        items[0].run();
        QCOMPARE(went, (QStringList{u"inbox.all"_s}));
    }

    // A default NavView brings no pages, so the positions checked here are those of the actions
    // themselves: reload at 0, logout at 2, adding an account at 3. Switching shops needs at least
    // two workspaces, and AddOaState::Hidden takes the add action out.
    void shellActions()
    {
        QCOMPARE(titles(paletteItems({}, {}, actions(1), {}, {}, true)).contains(u"切換店家"_s), false);
        QCOMPARE(titles(paletteItems({}, {}, actions(2), {}, {}, true)).contains(u"切換店家"_s), true);
        QCOMPARE(titles(paletteItems({}, {}, actions(2, AddOaState::Hidden), {}, {}, true)).contains(u"新增 LINE 官方帳號"_s),
                 false);
        const QStringList order = titles(paletteItems({}, {}, actions(3), {}, {}, true));
        QCOMPARE(order.first(), u"重新整理"_s);
        QCOMPARE(order.at(2), u"登出"_s);
        QCOMPARE(order.at(3), u"新增 LINE 官方帳號"_s);
    }

    // Moving past either end comes out at the other: from 0 one step up lands on n - 1, and one
    // step down from there is 0 again.
    void selectionWraps()
    {
        CommandPaletteModel model(NavView::forRole(u"staff"_s), {}, actions(1), {}, true);
        const int n = int(model.items().size());
        QCOMPARE(model.selected(), 0);
        model.move(-1);
        QCOMPARE(model.selected(), n - 1);
        model.move(1);
        QCOMPARE(model.selected(), 0);
        model.move(1);
        model.move(1);
        QCOMPARE(model.selected(), 2);
        // Any change of the text goes back to the first result.
        model.setQuery(u"預約"_s);
        QCOMPARE(model.selected(), 0);
        // Leaves the first row before the text changes again, so that the 0 checked next has to
        // come from setQuery().
        model.move(1);
        model.setQuery(u"預"_s);
        QCOMPARE(model.selected(), 0);

        // With no results there is nothing to wrap around. A move must then keep the selection at
        // 0, and selectedItem() must be null instead of pointing past the end of the list.
        model.setQuery(u"zzz"_s);
        model.move(1);
        QCOMPARE(model.selected(), 0);
        QVERIFY(!model.selectedItem());
        QCOMPARE(model.noResultsText(), u"找不到「zzz」"_s);
    }

    // The arguments are the row, the present scroll offset and the height of the view; the result
    // is the smallest scroll that shows the whole row.
    void revealOffset()
    {
        // Row i spans 8 + 56i … 8 + 56(i+1).
        QCOMPARE(CommandPaletteModel::revealOffset(0, 100, 300), 8);
        // Row 3 spans 176 to 232, inside 0 to 300, so the offset stays as it is.
        QCOMPARE(CommandPaletteModel::revealOffset(3, 0, 300), 0);
        // Row 6 ends at 8 + 7 · 56 = 400, below the view's 300, so the offset becomes 100 and the
        // row's end meets the view's.
        QCOMPARE(CommandPaletteModel::revealOffset(6, 0, 300), 8 + 7 * 56 - 300);
        // Row 2 spans 120 to 176 and the view shows 50 to 350, so an offset other than 0 is kept
        // as well.
        QCOMPARE(CommandPaletteModel::revealOffset(2, 50, 300), 50);
    }

    void panelPlacement()
    {
        // Centred, at most 620 × 520, 24 from the edges, a quarter of the free height above.
        QCOMPARE(CommandPalette::panelRect(QSize(1000, 800), 400), QRect(190, 24 + (752 - 400) / 4, 620, 400));
        // Here the window is the limit: 500 - 48 = 452 wide and 400 - 48 = 352 high. The wanted
        // 900 is cut to 352, no free height remains, and the top stays at 24.
        QCOMPARE(CommandPalette::panelRect(QSize(500, 400), 900), QRect(24, 24, 452, 352));
    }

    // A chosen page opens only after the palette has begun to close. The callback itself records
    // isClosing(), since a check after the key press could not tell which came first.
    void paletteRunsAfterClosing()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList went;
        bool closedFirst = false;
        // Declared before the call that fills it, because the callback captures it by reference
        // and reads it when Enter is pressed.
        QPointer<CommandPalette> palette;
        palette = showCommandPalette(&window, actions(1), {}, NavView::forRole(u"owner"_s),
                                     [&](const QString &id) {
                                         went << id;
                                         closedFirst = palette && palette->isClosing();
                                     });
        QSignalSpy closed(palette.data(), &CommandPalette::closed);
        // Focus arrives through the event loop, so it is waited for before the typing starts.
        QTRY_VERIFY(palette->searchField()->hasFocus());
        QTest::keyClicks(palette->searchField(), u"rules"_s);
        // Down and then Up end on the first result again, which shows that the arrow keys work
        // from within the search field without changing what Enter opens.
        QTest::keyClick(palette->searchField(), Qt::Key_Down);
        QTest::keyClick(palette->searchField(), Qt::Key_Up);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QCOMPARE(went, (QStringList{u"bookings.rules"_s}));
        QVERIFY(closedFirst);
        QCOMPARE(closed.size(), 1);
        // Jumps to the end of the fade, which finishes the animation. The deletion that follows
        // needs the event loop, hence the QTRY below.
        palette->fadeAnimation()->setCurrentTime(palette->fadeAnimation()->duration());
        QTRY_VERIFY(!palette);
    }

    // With nothing found, Enter has nothing to run and must leave the palette open, while Escape
    // closes it without calling the callback. The message quotes the query without the blanks
    // around it.
    void paletteEscAndNoResults()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int ran = 0;
        QPointer<CommandPalette> palette =
            showCommandPalette(&window, actions(1), {}, NavView::forRole(u"owner"_s), [&](const QString &) { ++ran; });
        QTRY_VERIFY(palette->searchField()->hasFocus());
        commitText(palette->searchField(), u"  找不到的東西 "_s);
        QVERIFY(palette->showsNoResults());
        QCOMPARE(palette->noResultsText(), u"找不到「找不到的東西」"_s);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QVERIFY(!palette->isClosing());
        QTest::keyClick(palette->searchField(), Qt::Key_Escape);
        QVERIFY(palette->isClosing());
        QCOMPARE(ran, 0);
    }

    // Opening and closing fade the palette and scale its panel between 0.98 and 1 over 160 ms.
    void paletteFadesAndScales()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<CommandPalette> palette =
            showCommandPalette(&window, actions(1), {}, NavView::forRole(u"owner"_s), [](const QString &) {});
        QVariantAnimation *fade = palette->fadeAnimation();
        QCOMPARE(fade->duration(), 160);
        // Waits until the animation runs before its time is set, because starting it resets the
        // time to 0.
        QTRY_COMPARE(fade->state(), QAbstractAnimation::Running);
        fade->setCurrentTime(0);
        QCOMPARE(palette->panelScale(), 0.98);
        fade->setCurrentTime(fade->duration());
        QCOMPARE(palette->panelScale(), 1.0);
        // Taken at scale 1, as the measure for the shrunken panel below.
        const QRect full = palette->panel()->geometry();
        QTest::keyClick(palette->searchField(), Qt::Key_Escape);
        // Halfway, at 80 of 160 ms, the scale must lie strictly between its two ends. No events
        // are processed between setting the time and reading the scale, so the clock cannot move
        // it on.
        fade->setCurrentTime(fade->duration() / 2);
        const qreal half = palette->panelScale();
        QVERIFY(half > 0.98 && half < 1.0);
        QVERIFY(palette->panel()->width() < full.width());
        // The panel shrinks around its centre. Whole pixels can shift the centre of a rectangle a
        // little, hence the leeway of 2.
        QVERIFY((palette->panel()->geometry().center() - full.center()).manhattanLength() <= 2);
        fade->setCurrentTime(fade->duration());
        QTRY_VERIFY(!palette);
    }

    // The scrim over the window is see-through only where the desktop blends windows; elsewhere
    // the palette paints the window under its scrim itself, never black.
    void backdropFollowsTheDesktop_data()
    {
        QTest::addColumn<bool>("composites");
        QTest::newRow("compositing") << true;
        QTest::newRow("bare X server") << false;
    }
    void backdropFollowsTheDesktop()
    {
        QFETCH(bool, composites);
        // Stands in for asking the desktop, so both rows run on any machine. It has to be set
        // before the palette is created, whose translucency is checked against it.
        setDesktopCompositesProbe([composites] { return composites; });
        QWidget window;
        window.setAutoFillBackground(true);
        // A plain white window gives the pixel check below a known colour to start from.
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<CommandPalette> palette =
            showCommandPalette(&window, actions(1), {}, NavView::forRole(u"owner"_s), [](const QString &) {});
        QVERIFY(QTest::qWaitForWindowExposed(palette));
        QCOMPARE(palette->isSeeThrough(), composites);
        QCOMPARE(palette->testAttribute(Qt::WA_TranslucentBackground), composites);
        QCOMPARE(palette->geometry().size(), window.size());
        const QImage shot = palette->grab().toImage();
        // The panel keeps 24 from the edges, so a point 6 from the left and the bottom shows the
        // scrim and nothing else. 107 is 0.42 · 255.
        const QRgb beside = shot.pixel(6, palette->height() - 6);
        if (composites) {
            // The scrim alone, at 0.42: the window shows through it.
            QVERIFY(qAbs(qAlpha(beside) - 107) <= 1);
        } else {
            // White under the scrim of ink 0x0A120E at 0.42.
            QCOMPARE(qAlpha(beside), 255);
            // Red is 255 · 0.58 + 10 · 0.42 = 152 and green 255 · 0.58 + 18 · 0.42 = 155, each
            // with 3 to spare for rounding.
            QVERIFY2(qAbs(qRed(beside) - 152) <= 3 && qAbs(qGreen(beside) - 155) <= 3,
                     qPrintable(QColor(beside).name()));
        }
        QVERIFY(checkLayout(palette, composites ? u"palette-composited"_s : u"palette-bare"_s));
        // The probe was not installed for this window alone, so it is cleared before the test
        // ends.
        setDesktopCompositesProbe({});
        QTest::keyClick(palette->searchField(), Qt::Key_Escape);
        palette->fadeAnimation()->setCurrentTime(palette->fadeAnimation()->duration());
        QTRY_VERIFY(!palette);
    }

    // Covers the drawn key caps and the text forms of shortcuts. The flag chooses between symbols
    // set side by side, as in "⌘S", and names joined by a plus, as in "Ctrl+S".
    void keyCaps()
    {
        KbdHint hint({u"⌘"_s, u"K"_s});
        const auto caps = hint.capRects();
        QCOMPARE(caps.size(), 2);
        QVERIFY(caps[0].width() >= 20 && caps[0].height() == 20);
        // The rectangles use floating-point coordinates, where right() is the true edge and not
        // one pixel short of it as in QRect, so the gap is exactly 3.
        QCOMPARE(caps[1].left() - caps[0].right(), 3.0);
        QCOMPARE(shortcutModifierKey(true), u"⌘"_s);
        QCOMPARE(shortcutModifierKey(false), u"Ctrl"_s);
        QCOMPARE(shortcutComboText(u"S"_s, true), u"⌘S"_s);
        QCOMPARE(shortcutComboText(u"S"_s, false), u"Ctrl+S"_s);
        QCOMPARE(altComboText(u"↑"_s, true), u"⌥↑"_s);
        QCOMPARE(altComboText(u"↑"_s, false), u"Alt+↑"_s);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCommandPalette)
#include "tst_command_palette.moc"
