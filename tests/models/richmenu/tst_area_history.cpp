/*
 * Edits are recorded into an AreaHistory as a before list and an after list, and the tests check
 * which of them become one step, what undo and redo give back, and what gets dropped. Each test
 * builds its own history, but they share one ManualClock, which moves when a test advances it.
 * Records without an advance between them therefore fall at the same moment, and what keeps them
 * apart is the page, the key or a seal, not time.
 */
#include "manual_clock.h"
#include "models/richmenu/area_history.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// The undo and redo history of area edits, with time from a manual clock.
class TestAreaHistory : public QObject {
    Q_OBJECT

    ManualClock clock;

    // The x alone tells one state from another, so areasAt(10) made twice gives two separate but
    // equal lists.
    static QList<RichMenuArea> areasAt(int x)
    {
        RichMenuArea a;
        a.x = x;
        a.w = 100;
        a.h = 100;
        return {a};
    }

private Q_SLOTS:
    void mergesWithinTheWindow_data()
    {
        QTest::addColumn<QList<qint64>>("pauses"); // before each of the edits after the first
        QTest::addColumn<int>("steps");
        QTest::newRow("a burst 0.5 s apart") << QList<qint64>{500, 500, 500, 500} << 1;
        // The edits fall at 0, 500, 1000, 2300 and 2800 ms, which makes one step of three and one
        // of two.
        QTest::newRow("a 1.3 s pause before the fourth") << QList<qint64>{500, 500, 1300, 500} << 2;
        // The third edit comes 2400 ms after the first and still merges, so the window runs from
        // the latest edit, not from the start of the step.
        QTest::newRow("exactly 1.2 s still merges") << QList<qint64>{1200, 1200} << 1;
        QTest::newRow("1.201 s does not") << QList<qint64>{1201} << 2;
    }

    void mergesWithinTheWindow()
    {
        QFETCH(QList<qint64>, pauses);
        QFETCH(int, steps);
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(10), "移動 1", "nudge");
        for (int i = 0; i < pauses.size(); ++i) {
            clock.advance(pauses.at(i));
            history.record("p1", areasAt(10 * (i + 1)), areasAt(10 * (i + 2)), QStringLiteral("移動 %1").arg(i + 2), "nudge");
        }
        QCOMPARE(history.undoStack().size(), steps);
        // A merged step carries the label of its newest edit: four pauses mean five edits and "移動
        // 5".
        QCOMPARE(history.undoLabel(), QStringLiteral("移動 %1").arg(pauses.size() + 1));
        // The merged step keeps the first edit's before list, so a single undo goes all the way
        // back.
        if (steps == 1)
            QCOMPARE(history.undoStack().first().before, areasAt(0));
    }

    // Different key, page or a seal in between: no merge; no key: never.
    void keepsStepsApart()
    {
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(10), "a", "nudge");
        history.record("p2", areasAt(0), areasAt(10), "b", "nudge");
        history.record("p2", areasAt(10), areasAt(20), "c", "type");
        history.seal();
        history.record("p2", areasAt(20), areasAt(30), "d", "type");
        history.record("p2", areasAt(30), areasAt(40), "e");
        history.record("p2", areasAt(40), areasAt(50), "f");
        QCOMPARE(history.undoStack().size(), 6);
    }

    void nothingChangedRecordsNothing()
    {
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(10), "移動區塊");
        // This leaves one step to redo. A recorded edit would clear it, so canRedo() below proves
        // that nothing was recorded.
        QVERIFY(history.undo());
        const QList<RichMenuArea> same = areasAt(10);
        history.record("p1", same, same, "靠左對齊");
        history.record("p1", areasAt(10), areasAt(10), "靠左對齊");
        QVERIFY(history.canRedo());
        QVERIFY(!history.canUndo());
    }

    void typingBackLeavesNoStep()
    {
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(5), "舊", "x");
        QVERIFY(history.undo());
        QVERIFY(history.canRedo());
        history.record("p1", areasAt(0), areasAt(1), "編輯 X", "x");
        clock.advance(300);
        // Merged with the edit before it this is 0 to 0, no change at all, so the step goes away.
        // The redo that the first of the two edits cleared does not come back.
        history.record("p1", areasAt(1), areasAt(0), "編輯 X", "x");
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
    }

    void keepsAHundredSteps()
    {
        AreaHistory history(&clock);
        for (int i = 0; i < 101; ++i)
            history.record("p1", areasAt(i), areasAt(i + 1), QString::number(i));
        QCOMPARE(history.undoStack().size(), AreaHistory::kLimit);
        // The oldest step, "0", made room for the 101st.
        QCOMPARE(history.undoStack().first().label, QStringLiteral("1"));
        for (int i = 0; i < 100; ++i)
            QVERIFY(history.undo());
        QVERIFY(!history.canUndo());
        QVERIFY(!history.undo());
        QCOMPARE(history.redoLabel(), QStringLiteral("1"));
    }

    void undoRedoAndANewEdit()
    {
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(10), "a");
        history.record("p1", areasAt(10), areasAt(20), "b");
        const std::optional<AreaEdit> undone = history.undo();
        QVERIFY(undone);
        QCOMPARE(undone->before, areasAt(10));
        QCOMPARE(history.redoLabel(), QStringLiteral("b"));
        QCOMPARE(history.redo()->after, areasAt(20));
        QVERIFY(history.undo());
        // The undo above left the areas at 10, so "c" starts there and "b" can no longer be
        // redone.
        history.record("p1", areasAt(10), areasAt(30), "c");
        QVERIFY(!history.canRedo());
        QCOMPARE(history.redoLabel(), std::nullopt);
        QCOMPARE(history.undoLabel(), QStringLiteral("c"));
    }

    void forgetsOnePage()
    {
        AreaHistory history(&clock);
        history.record("p1", areasAt(0), areasAt(1), "1");
        history.record("p3", areasAt(0), areasAt(1), "3");
        history.record("p2", areasAt(0), areasAt(1), "2");
        history.record("p3", areasAt(1), areasAt(2), "3b");
        history.record("p1", areasAt(1), areasAt(2), "1b");
        QVERIFY(history.undo()); // 1b
        QVERIFY(history.undo()); // 3b
        // Steps of p3 lie on both stacks by now: "3" to undo and "3b" to redo. The others keep
        // their order.
        history.forgetPage("p3");
        QStringList undo;
        for (const AreaEdit &e : history.undoStack())
            undo << e.label;
        QCOMPARE(undo, QStringList({"1", "2"}));
        QCOMPARE(history.redoStack().size(), 1);
        QCOMPARE(history.redoLabel(), QStringLiteral("1b"));
        history.clear();
        QVERIFY(!history.canUndo() && !history.canRedo());
    }
};

QTEST_GUILESS_MAIN(TestAreaHistory)
#include "tst_area_history.moc"
