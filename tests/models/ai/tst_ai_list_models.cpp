/*
 * Checks how the list models for documents and missed questions carry a new list over into the
 * rows already shown. A model is filled, signal spies are attached, then a new list, a selection
 * or a busy state is set, and the emitted signals are compared with the rows that should be
 * affected. This matters because a model reset makes a view lose its selection and current item.
 * In most cases a model tester watches the model as well and fails the test when signals and
 * contents disagree.
 */
#include "models/ai/ai_list_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;

namespace {

// The update time depends on the id alone, so two documents built with the same id and defaults
// are equal. The merge cases need this to demand that unchanged rows send no change signal.
KbDoc doc(qint64 id, const char *title, const char *status = "active")
{
    KbDoc d;
    d.id = id;
    d.title = QString::fromUtf8(title);
    d.status = QString::fromUtf8(status);
    d.updatedAt = 1000 + id;
    return d;
}

QList<KbDoc> docs(const QList<qint64> &ids)
{
    QList<KbDoc> out;
    for (qint64 id : ids)
        out << doc(id, "文件");
    return out;
}

// The question text comes from the id, so a case can vary count and status while the row stays
// recognisable as the same question.
AiMiss miss(qint64 id, qint64 count = 1, const char *status = "open")
{
    AiMiss m;
    m.id = id;
    m.question = QStringLiteral("問題 %1").arg(id);
    m.count = count;
    m.status = QString::fromUtf8(status);
    return m;
}

// What a model sent: rows removed, inserted, moved and changed (first rows of each), and resets.
struct Signals {
    // Counting starts when this object is made. The tests create it after the first fill, so
    // signals from that fill are not included.
    explicit Signals(QAbstractItemModel *model)
        : removed(model, &QAbstractItemModel::rowsRemoved), inserted(model, &QAbstractItemModel::rowsInserted),
          moved(model, &QAbstractItemModel::rowsMoved), changed(model, &QAbstractItemModel::dataChanged),
          resets(model, &QAbstractItemModel::modelReset)
    {
    }
    // One dataChanged signal can cover a range of rows. This spreads every range into single rows
    // in the order sent, so a test does not depend on how the model groups neighbouring rows.
    QList<int> changedRows() const
    {
        QList<int> out;
        for (const QList<QVariant> &c : changed)
            for (int r = c[0].toModelIndex().row(); r <= c[1].toModelIndex().row(); ++r)
                out << r;
        return out;
    }
    QSignalSpy removed, inserted, moved, changed, resets;
};

} // namespace

class TestAiListModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new list is merged row by row into what is shown: the rows end in the new order with
    // the new contents, and no case resets the model.
    void mergeKeepsRows_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("moved");
        QTest::newRow("same") << QList<qint64>{1, 2, 3} << QList<qint64>{1, 2, 3} << 0 << 0 << 0;
        QTest::newRow("one leaves") << QList<qint64>{1, 2, 3, 4} << QList<qint64>{1, 3, 4} << 1 << 0 << 0;
        // The counts in this table are signals, not rows: the run 2, 3, 4 leaves in a single
        // removal.
        QTest::newRow("a run leaves") << QList<qint64>{1, 2, 3, 4, 5} << QList<qint64>{1, 5} << 1 << 0 << 0;
        QTest::newRow("new ones on top") << QList<qint64>{1, 2} << QList<qint64>{8, 9, 1, 2} << 0 << 1 << 0;
        // Moving 4 to the top is one move. Shifting 1, 2 and 3 down one by one would take three.
        QTest::newRow("one moves up") << QList<qint64>{1, 2, 3, 4} << QList<qint64>{4, 1, 2, 3} << 0 << 0 << 1;
        // Traced: 2 and 4 leave separately, which gives 2 removals and 1, 3, 5. Then 5 moves to
        // the top, 7 is inserted after it, 3 moves above 1, and 6 is added at the end: 2 moves and
        // 2 insertions.
        QTest::newRow("all at once") << QList<qint64>{1, 2, 3, 4, 5} << QList<qint64>{5, 7, 3, 1, 6} << 2 << 2 << 2;
        QTest::newRow("filtered away") << QList<qint64>{1, 2, 3} << QList<qint64>{} << 1 << 0 << 0;
        QTest::newRow("from none") << QList<qint64>{} << QList<qint64>{3, 2, 1} << 0 << 1 << 0;
    }
    void mergeKeepsRows()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, moved);
        KbDocListModel model;
        // The tester must exist before the first setDocs() so that it follows the model from
        // empty. Its findings count as failures of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDocs(docs(before));
        Signals spy(&model);
        model.setDocs(docs(after));
        QCOMPARE(model.ids(), after);
        QCOMPARE(spy.removed.size(), removed);
        QCOMPARE(spy.inserted.size(), inserted);
        QCOMPARE(spy.moved.size(), moved);
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(spy.changed.size(), 0); // the rows that stayed show alike
    }

    // A document that changes is reported alone, where it stands after the merge; a list with an
    // id twice is taken whole.
    void changedRowsAndTheirRoles()
    {
        KbDocListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDocs({doc(1, "營業時間"), doc(2, ""), doc(3, "菜單")});
        QCOMPARE(model.index(1).data().toString(), "（未命名）");
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), "營業時間，文字，AI 參考：啟用中");

        Signals spy(&model);
        // Document 3 goes to the top, which pushes the others down, and document 2 is now
        // disabled. Only 2 has new contents, so just row 2, its place after the merge, is
        // reported; a change of place alone is not a data change.
        model.setDocs({doc(3, "菜單"), doc(1, "營業時間"), doc(2, "", "disabled")});
        QCOMPARE(model.ids(), (QList<qint64>{3, 1, 2}));
        QCOMPARE(spy.changedRows(), QList<int>{2});
        QVERIFY(!model.index(2).data(AiRowsModel::ActiveRole).toBool());
        QCOMPARE(model.index(2).data(Qt::AccessibleTextRole).toString(), "（未命名），文字，AI 參考：已停用");

        KbDoc twice = doc(3, "再一次");
        // Rows are matched by id, which is ambiguous when two share one. The model then resets and
        // keeps both rows.
        model.setDocs({doc(3, "菜單"), twice});
        QCOMPARE(spy.resets.size(), 1);
        QCOMPARE(model.rowCount(), 2);
    }

    // The switches in flight and the busy tab change only the rows they concern.
    void togglingAndBusyMarkTheirRows()
    {
        KbDocListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDocs(docs({1, 2, 3, 4}));
        Signals spy(&model);
        // The set holds document ids, not rows: id 3 stands in row 2.
        model.setToggling({3});
        QCOMPARE(spy.changedRows(), QList<int>{2});
        QVERIFY(model.index(2).data(AiRowsModel::BusyRole).toBool());
        QVERIFY(!model.index(1).data(AiRowsModel::BusyRole).toBool());
        spy.changed.clear();
        model.setToggling({3}); // no change
        QCOMPARE(spy.changed.size(), 0);
        // The new set replaces the old one, so two rows change: row 0 becomes busy and row 2 stops
        // being busy.
        model.setToggling({1});
        QCOMPARE(spy.changedRows(), (QList<int>{0, 2}));
        spy.changed.clear();
        // The busy state of the whole tab reaches rows that are not being switched too, so all
        // four are reported and row 3 reads as busy.
        model.setBusy(true);
        QCOMPARE(spy.changedRows(), (QList<int>{0, 1, 2, 3}));
        QVERIFY(model.index(3).data(AiRowsModel::BusyRole).toBool());
        QCOMPARE(spy.resets.size(), 0);
    }

    // The question shown beside the list and the questions in flight change only their rows;
    // the rows keep their place when the store's list changes around them.
    void missesSelectionAndBusy()
    {
        AiMissListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMisses({miss(1, 5), miss(2, 3), miss(3, 1)});
        Signals spy(&model);
        model.setSelectedId(2);
        QCOMPARE(spy.changedRows(), QList<int>{1});
        QVERIFY(model.index(1).data(AiRowsModel::SelectedRole).toBool());
        spy.changed.clear();
        // Both the row that loses the selection and the one that gains it must be repainted.
        model.setSelectedId(3);
        QCOMPARE(spy.changedRows(), (QList<int>{1, 2}));
        spy.changed.clear();
        // Here the busy state is a set of question ids, unlike the single flag of the document
        // model.
        model.setBusy({1});
        QCOMPARE(spy.changedRows(), QList<int>{0});
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), "問題 1，轉真人，被問 5 次");

        spy.changed.clear();
        // Question 3 goes from count 1 to 2 and moves from row 2 to row 1 as question 1 leaves.
        // The change is reported at the new row, and the selection is found there again because it
        // is kept by id.
        model.setMisses({miss(2, 3), miss(3, 2)}); // 1 answered, 3 asked again
        QCOMPARE(model.ids(), (QList<qint64>{2, 3}));
        QCOMPARE(spy.removed.size(), 1);
        QCOMPARE(spy.changedRows(), QList<int>{1});
        QVERIFY(model.index(1).data(AiRowsModel::SelectedRole).toBool());
        QCOMPARE(spy.resets.size(), 0);
    }

    void hotQuestions_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hot");
        // A question is hot from 3 times on and only while open. The other two rows each break one
        // of the conditions.
        QTest::newRow("asked 3 times, open") << qint64(3) << "open" << true;
        QTest::newRow("asked 3 times, resolved") << qint64(3) << "resolved" << false;
        QTest::newRow("asked twice, open") << qint64(2) << "open" << false;
    }
    void hotQuestions()
    {
        QFETCH(qint64, count);
        QFETCH(QString, status);
        QFETCH(bool, hot);
        AiMiss m = miss(1, count);
        m.status = status;
        QCOMPARE(missIsHot(m), hot);
    }
};

QTEST_MAIN(TestAiListModels)
#include "tst_ai_list_models.moc"
