/*
 * Checks the dialog that closes a conversation and the JSON patch its result turns into. The pure
 * parts, `toPatch` and the labels, are tested on values alone, while the rest opens the dialog
 * over a real window through `Opened`, clicks or types as a user would, and then reads what the
 * callback put into `results`. A submitted dialog yields a filled result and a dismissed one an
 * empty optional. The callback may come after the click returns, so those cases wait for `results`
 * to grow before reading it.
 */
#include "widgets/common/callout.h"
#include "widgets/inbox/inbox_close_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QApplication>
#include <QtTest>

using namespace tovalia;

namespace {

// Patches are compared as dumped bytes, so key order and left-out keys count as well as the
// values.
QByteArray patchOf(const CloseResult &r) { return dumpJson(r.toPatch()); }

// A dialog over a window; `results` collects what `done` receives.
struct Opened {
    QWidget window;
    // The list's size tells whether the callback ran; the optional inside tells a submission from
    // a dismissal.
    QList<std::optional<CloseResult>> results;
    // Turns null when the dialog is destroyed, which is how a case sees that it went away after
    // submitting.
    QPointer<CloseConversationDialog> dialog;

    Opened(bool manual, const QString &name)
    {
        window.resize(800, 600);
        window.show();
        // The callback captures `this`, so an `Opened` has to stay where it was built for as long
        // as the dialog can answer.
        dialog = showCloseConversationDialog(&window, manual, name, &window,
                                             [this](std::optional<CloseResult> r) { results.append(r); });
    }
};

} // namespace

class TestInboxCloseDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toPatch_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QByteArray>("patch");
        // A note of blanks alone leaves the `note` key out instead of sending an empty string, and
        // without resuming there is no `mode` key either.
        QTest::newRow("plain") << "booked" << "  " << false << QByteArray(R"({"status":"closed","resolution":"booked"})");
        QTest::newRow("note trimmed") << "resolved" << " 已告知停車 \n" << false
                                      << QByteArray(R"({"status":"closed","resolution":"resolved","note":"已告知停車"})");
        QTest::newRow("resume last") << "spam" << "x" << true
                                     << QByteArray(R"({"status":"closed","resolution":"spam","note":"x","mode":"auto"})");
    }

    void toPatch()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, note);
        QFETCH(bool, resume);
        QTEST(patchOf({resolution, note, resume}), "patch");
    }

    void labels()
    {
        // The order matters beyond display: the button ids used below follow it, so id 0 is
        // `resolved` and id 1 is `booked`.
        QCOMPARE(CloseConversationDialog::resolutions(),
                 (QStringList{"resolved", "booked", "no_action", "spam"}));
        QStringList shown;
        // `later` is not a known resolution; its label is the code itself, so an unknown value
        // still shows something.
        for (const QString &r : CloseConversationDialog::resolutions() + QStringList{"later"})
            shown.append(resolutionLabel(r));
        QCOMPARE(shown, (QStringList{"已解決", "已預約", "無需處理", "垃圾訊息", "later"}));
    }

    void autoConversation()
    {
        Opened o(false, QStringLiteral("陳小姐"));
        QVERIFY(o.dialog->isVisible());
        QVERIFY(o.dialog->isModal());
        QVERIFY(!o.dialog->resumeBox());
        QVERIFY(!o.dialog->findChild<QCheckBox *>());
        QCOMPARE(o.dialog->noticeText(), QStringLiteral("結案後顧客再傳訊息會由 AI 接手回覆。"));
        QCOMPARE(o.dialog->maxWidth(), 480);
        // The untouched state: first resolution chosen, note empty, and no resuming because the
        // conversation was not manual.
        QCOMPARE(o.dialog->current(), (CloseResult{"resolved", "", false}));
        o.dialog->choices()->button(1)->click(); // 已預約
        o.dialog->noteEdit()->setPlainText(QStringLiteral("  "));
        o.dialog->submitButton()->click();
        QTRY_COMPARE(o.results.size(), 1);
        QVERIFY(o.results[0]);
        QCOMPARE(patchOf(*o.results[0]), QByteArray(R"({"status":"closed","resolution":"booked"})"));
        QTRY_VERIFY(!o.dialog);
    }

    // The dialog opens with its first choice focused as by the keyboard, so its ring shows and
    // the arrows and Tab go on from there; the × shows a ring when Tab reaches it.
    void opensWithVisibleFocus()
    {
        Opened o(false, QStringLiteral("陳小姐"));
        QVERIFY(QTest::qWaitForWindowActive(o.dialog));
        QTRY_COMPARE(QApplication::focusWidget(), o.dialog->choices()->button(0));
        QVERIFY(o.dialog->testAttribute(Qt::WA_KeyboardFocusChange));
        QStyleOptionButton option;
        // `initFrom` copies the focus flags from the button and its window, the same flags a style
        // gets when it draws the ring.
        option.initFrom(o.dialog->choices()->button(0));
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
        o.dialog->reject();
    }

    void manualConversation()
    {
        Opened o(true, QStringLiteral("陳小姐"));
        QVERIFY(o.dialog->resumeBox() && o.dialog->resumeBox()->isChecked());
        QVERIFY(o.dialog->current().resumeAi);
        QCOMPARE(patchOf(o.dialog->current()), QByteArray(R"({"status":"closed","resolution":"resolved","mode":"auto"})"));
        // The box starts ticked, so one click unticks it; the notice changes with it and `mode` is
        // missing from the patch below.
        o.dialog->resumeBox()->click();
        QCOMPARE(o.dialog->noticeText(), QStringLiteral("仍維持人工模式：顧客再傳訊息時 AI 不會回覆，需要你處理。"));
        o.dialog->noteEdit()->setPlainText(QStringLiteral(" 已告知停車 "));
        // `current()` hands back the note as typed. The blanks go in `toPatch`, as the submitted
        // patch shows.
        QCOMPARE(o.dialog->current().note, QStringLiteral(" 已告知停車 "));
        o.dialog->submitButton()->click();
        QTRY_COMPARE(o.results.size(), 1);
        QCOMPARE(patchOf(*o.results[0]),
                 QByteArray(R"({"status":"closed","resolution":"resolved","note":"已告知停車"})"));
    }

    void dismissedSendsNothing_data()
    {
        QTest::addColumn<int>("how"); // 0 cancel, 1 close button, 2 Esc
        QTest::newRow("cancel") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("escape") << 2;
    }

    void dismissedSendsNothing()
    {
        QFETCH(int, how);
        Opened o(true, QString());
        o.dialog->noteEdit()->setPlainText(QStringLiteral("x"));
        if (how == 0) {
            o.dialog->cancelButton()->click();
        } else if (how == 1) {
            // The close button has no accessor here, so it is found by its accessible name or
            // tooltip; if several match, the last one wins.
            QAbstractButton *close = nullptr;
            for (auto *b : o.dialog->findChildren<QAbstractButton *>())
                if (b->accessibleName() == QStringLiteral("關閉") || b->toolTip().contains(QStringLiteral("關閉")))
                    close = b;
            QVERIFY(close);
            close->click();
        } else {
            QTest::keyClick(o.dialog, Qt::Key_Escape);
        }
        QTRY_COMPARE(o.results.size(), 1);
        // The callback did run, but with no result, even though a note had been typed.
        QVERIFY(!o.results[0]);
    }

    void noteLimit()
    {
        CloseConversationDialog d(false, QString());
        // 310 characters go in and 300 stay: the text is cut at the limit, not refused.
        d.noteEdit()->setPlainText(QString(310, u'好'));
        QCOMPARE(d.noteEdit()->toPlainText().size(), 300);
        QCOMPARE(d.counter()->text(), QStringLiteral("300/300"));
        // Combined characters count once.
        d.noteEdit()->setPlainText(QStringLiteral("e\u0301"));
        // The letter and its accent are two UTF-16 units, yet the counter shows 1, so it cannot be
        // using `QString::size()`.
        QCOMPARE(d.counter()->text(), QStringLiteral("1/300"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// meta-object to be built.
QTEST_MAIN(TestInboxCloseDialog)
#include "tst_inbox_close_dialog.moc"
