// Enter in a dialog: the default button answers it unless the focused field takes it for itself.
#include "layout_check.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/enter_keys.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/spinner.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// A dialog with a field, 「取消」 (a text button) and 「儲存」 (its main action).
struct Form {
    // Members are built in this order and destroyed in reverse. The window comes first because the
    // dialog's parent is taken from it, the field before the dialog that receives it, and the
    // buttons before the spies that watch them. On the way out the dialog goes before the window,
    // so keep the order when adding members.
    QWidget window;
    QLineEdit *field = new QLineEdit;
    AppDialog dialog{u"新增"_s, lineIcon(Icon::add), field, dialogParentOf(&window)};
    QPushButton *cancel = textButton(u"取消"_s);
    QPushButton *save = filledButton(u"儲存"_s);
    QSignalSpy cancelled{cancel, &QPushButton::clicked};
    QSignalSpy saved{save, &QPushButton::clicked};

    Form()
    {
        dialog.setActions({cancel, save});
        field->setFocus();
        window.resize(900, 600);
        window.show();
        dialog.open();
    }
};

// Sends the press and its release straight to the target, so the outcome does not hang on which
// window the desktop made active, and the auto-repeat flag can be set by hand. Delivery is
// synchronous: the spies can be read right after the call. A key event the target leaves
// unaccepted travels on to its parent widgets, which is how Enter in a field can reach the dialog.
void pressEnter(QWidget *target, bool autoRepeat = false, int key = Qt::Key_Return)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, u"\r"_s, autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, u"\r"_s, autoRepeat);
    QApplication::sendEvent(target, &release);
}

} // namespace

// Every test builds its own widgets, so click counts, focus and marks do not carry over from one
// to the next.
class TestDialogEnter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterPressesTheMainActionOnce()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        QVERIFY(tovalia::test::checkLayout(&f.dialog, u"dialog-enter-form"_s));
        QCOMPARE(f.dialog.defaultButton(), f.save);
        pressEnter(f.field);
        QCOMPARE(f.saved.size(), 1);
        // A held key repeats presses: the button is pressed no more.
        pressEnter(f.field, true);
        pressEnter(f.field, true);
        QCOMPARE(f.saved.size(), 1);
        // The keypad's Enter is a different key code from Return and must count as well: the total
        // goes from 1 to 2.
        pressEnter(f.field, false, Qt::Key_Enter);
        QCOMPARE(f.saved.size(), 2);
        QCOMPARE(f.cancelled.size(), 0);
    }

    void busyOrDisabledDefaultIsNotPressed()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        setButtonBusy(f.save, true);
        pressEnter(f.field);
        // Busy is lifted before the button is disabled, so the second Enter meets the disabled
        // state alone and each state has to block the press by itself.
        setButtonBusy(f.save, false);
        f.save->setEnabled(false);
        pressEnter(f.field);
        QCOMPARE(f.saved.size(), 0);
        QCOMPARE(f.cancelled.size(), 0); // nothing pressed in its place
        QVERIFY(f.dialog.isVisible());
    }

    void fieldThatTakesEnterKeepsIt()
    {
        // A picker's search field: Enter searches; the dialog neither closes nor chooses.
        Form f;
        int searched = 0;
        // This connection is what makes the field take Enter for itself; in the other tests the
        // form's field has none, and there Enter goes to the default button.
        QObject::connect(f.field, &QLineEdit::returnPressed, &f.dialog, [&] { ++searched; });
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        pressEnter(f.field);
        QCOMPARE(searched, 1);
        QCOMPARE(f.saved.size(), 0);
        QVERIFY(f.dialog.isVisible());
        // A field may leave its Enter to the dialog all the same.
        setOwnsEnter(f.field, false);
        pressEnter(f.field);
        QCOMPARE(f.saved.size(), 1);
    }

    void compositionKeepsEnter()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        // The preedit text puts the field in the middle of a composition, where Enter belongs to
        // the input method. The later event carries a commit string and no preedit, so it ends the
        // composition, and only then does Enter press the button.
        QInputMethodEvent composing(u"ㄅ"_s, {});
        QApplication::sendEvent(f.field, &composing);
        pressEnter(f.field);
        QCOMPARE(f.saved.size(), 0);
        QInputMethodEvent commit;
        commit.setCommitString(u"不"_s);
        QApplication::sendEvent(f.field, &commit);
        QCOMPARE(f.field->text(), u"不"_s);
        pressEnter(f.field);
        QCOMPARE(f.saved.size(), 1);
    }

    void focusedButtonAnswersEnter()
    {
        Form f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        f.cancel->setFocus();
        // The key goes to the focused button, which is not the default: its own click must win,
        // giving one cancel and no save.
        pressEnter(f.cancel);
        QCOMPARE(f.cancelled.size(), 1);
        QCOMPARE(f.saved.size(), 0);
    }

    void whichButtonIsTheDefault()
    {
        auto *field = new QLineEdit;
        AppDialog dialog(u"選擇"_s, lineIcon(Icon::add), field);
        // Only text buttons: none, so Enter closes nothing.
        auto *cancel = textButton(u"取消"_s);
        QSignalSpy cancelled(cancel, &QPushButton::clicked);
        dialog.setActions({cancel});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.defaultButton());
        field->setFocus();
        pressEnter(field);
        QCOMPARE(cancelled.size(), 0);
        // A default the caller chose wins over the footer's last button.
        auto *keep = outlinedButton(u"保留"_s);
        keep->setDefault(true);
        auto *drop = filledButton(u"刪除"_s);
        dialog.setActions({keep, drop});
        // Visibility counts in choosing the default, as the hidden button below shows, so wait
        // until the new row is on screen before asking.
        QTRY_VERIFY(drop->isVisible());
        QCOMPARE(dialog.defaultButton(), keep);
        keep->setDefault(false);
        QCOMPARE(dialog.defaultButton(), drop);
        // With no button marked, the last one was chosen; once it is hidden the choice falls back
        // to the outlined button before it. An outlined button can thus be the default, while a
        // lone text button above could not.
        drop->hide();
        QCOMPARE(dialog.defaultButton(), keep);
    }

    void ownsEnter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("owns");
        QTest::newRow("plain line field") << u"line"_s << false;
        QTest::newRow("line field whose Enter is connected") << u"line+return"_s << true;
        QTest::newRow("marked") << u"line+mark"_s << true;
        QTest::newRow("connected but marked as not owning") << u"line+return-mark"_s << false;
        QTest::newRow("multi-line text") << u"plain"_s << true;
        QTest::newRow("read-only multi-line text") << u"plain-ro"_s << false;
        QTest::newRow("rich text") << u"rich"_s << true;
        QTest::newRow("button") << u"button"_s << false;
    }

    void ownsEnter()
    {
        QFETCH(QString, kind);
        QFETCH(bool, owns);
        QWidget parent;
        QWidget *w = nullptr;
        // The kind string is a small recipe. For example "line+return-mark" builds a line field,
        // connects its Enter because it contains "+return", then marks it as not owning because it
        // ends in "-mark".
        if (kind.startsWith(u"line")) {
            auto *field = new QLineEdit(&parent);
            if (kind.contains(u"+return"))
                QObject::connect(field, &QLineEdit::returnPressed, &parent, [] {});
            if (kind.endsWith(u"+mark"))
                setOwnsEnter(field);
            if (kind.endsWith(u"-mark"))
                setOwnsEnter(field, false);
            w = field;
        } else if (kind.startsWith(u"plain")) {
            auto *text = new QPlainTextEdit(&parent);
            text->setReadOnly(kind.endsWith(u"-ro"));
            w = text;
        } else if (kind == u"rich") {
            w = new QTextEdit(&parent);
        } else {
            w = filledButton(u"好"_s, &parent);
        }
        // The qualifier is needed: inside the class the plain name would find this test slot
        // instead of the function under test.
        QCOMPARE(tovalia::ownsEnter(w), owns);
    }
};

QTEST_MAIN(TestDialogEnter)
#include "tst_dialog_enter.moc"
