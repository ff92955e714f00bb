// The frame of the full-page booking editors, on a page stack in a shown window: its layouts by
// width, the section list that follows the scroll position, the close rules and the question
// before unsaved changes are thrown away.
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/common/icons.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/status_pill.h"
#include "widgets/layout_check.h"
#include "widgets/widget_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A host as the editors are: it keeps the state (a name field that makes it dirty, a save that
// runs until the test ends it) and passes it to the frame on every change.
class TestEditor : public QWidget {
public:
    // Builds one section for each height, in order, and the name field goes on top of the first.
    // With {500, 300} the first section holds the name field and a 500-pixel filler, the second
    // only a 300-pixel filler. The list must not be empty: the name field is created in the pass
    // for index 0, and rebuild() reads it without a null check.
    TestEditor(const QList<int> &heights, bool withPreview)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new BookingEditorScaffold(this);
        layout->addWidget(frame);
        for (int i = 0; i < heights.size(); ++i) {
            auto *filler = new QWidget;
            // A fixed height keeps a section's size independent of fonts and window width, so a
            // case can decide which sections fit in the view.
            filler->setFixedHeight(heights[i]);
            QList<QWidget *> children{filler};
            if (i == 0) {
                name = new QLineEdit;
                name->setAccessibleName(u"名稱"_s);
                // Each edit of the name goes through the full rebuild, so the frame's dirty flag
                // follows the text without any case having to set it.
                connect(name, &QLineEdit::textChanged, this, [this] { rebuild(); });
                children.prepend(name);
            }
            auto *section = new BookingFormSection(u"段落 %1"_s.arg(i + 1), children);
            sections << BookingEditorSection{u"段落 %1"_s.arg(i + 1), lineIcon(Icon::info), section, {}};
        }
        if (withPreview) {
            preview = new QLabel(u"預覽"_s);
            preview->setMinimumHeight(120);
        }
        frame->setTitle(u"編輯資源"_s);
        frame->setSubtitle(u"阿哲"_s);
        frame->setIcon(lineIcon(Icon::person));
        // The save only counts itself and raises the flag. It never finishes on its own: a case
        // ends it by clearing saving and calling rebuild().
        frame->setOnSave([this] {
            ++saves;
            saving = true;
            rebuild();
        });
        // The pointer is null when no preview was asked for, and it is passed on all the same. The
        // 1 places an inline preview after the first section.
        frame->setPreview(preview, 1);
        // The frame only reports that it was popped; the host removes itself. deleteLater() lets
        // the signal return to the frame, a child of this widget, before both are destroyed.
        connect(frame, &BookingEditorScaffold::popped, this, [this] {
            ++pops;
            deleteLater();
        });
        // Comes last because it hands over the sections and reads the name field, which the lines
        // above have to create first.
        rebuild();
    }

    // Passes the whole state to the frame every time, not just what changed. A case that edits the
    // sections or the saving flag must call this afterwards, otherwise the frame keeps showing the
    // earlier state.
    void rebuild()
    {
        frame->setSections(sections);
        // The field starts empty, so having text is the same as being changed, and deleting the
        // text makes the page clean again.
        frame->setDirty(!name->text().isEmpty());
        frame->setSaving(saving);
    }

    BookingEditorScaffold *frame = nullptr;
    QLineEdit *name = nullptr;
    QLabel *preview = nullptr;
    QList<BookingEditorSection> sections;
    bool saving = false;
    int saves = 0;
    int pops = 0;
};

} // namespace

// Most cases open a TestEditor through open(), act on it with real clicks and keys, and read the
// result from the frame's accessors. The window belongs to the class and is rebuilt for each case,
// so no page or dialog state carries over to the next one.
class TestBookingEditorPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellPageStack> window;
    // Turns null when the editor is destroyed, which is how a case sees that a closed page is
    // really gone and not just hidden. The plain pointer returned by open() must not be used after
    // that point.
    QPointer<TestEditor> editor;

    // Opens the editor on the window's page stack, as the editors are opened.
    TestEditor *open(int width, const QList<int> &heights = {500, 300, 300, 120}, bool withPreview = false,
                     int height = 800)
    {
        window = std::make_unique<ShellPageStack>();
        // The stack needs a base before the push below, because push() is given the base widget
        // and not the stack itself.
        window->setBase(new QLabel(u"主控台"_s));
        window->resize(width, height);
        window->show();
        auto *page = new TestEditor(heights, withPreview);
        ShellPageStack::push(window->base(), page);
        editor = page;
        // Showing and pushing leave layout events in the queue. Handling them here means the cases
        // read final positions and sizes right after open() returns.
        QCoreApplication::processEvents();
        return page;
    }

    // Sets a running jump to its end time, which applies the final value and stops the animation
    // without waiting in real time. It does nothing when no jump is running.
    static void finishJump(BookingEditorScaffold *frame)
    {
        QVariantAnimation *jump = frame->jumpAnimation();
        if (jump->state() == QAbstractAnimation::Running)
            jump->setCurrentTime(jump->duration());
    }

    static QAbstractButton *entryButton(BookingChoiceDialog *dialog, const QString &text)
    {
        return shownButton(dialog, text);
    }

    // Matches the label's whole text, not a part of it, and counts only labels that are really on
    // screen: isVisible() is false while any parent is hidden.
    static bool showsText(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

private Q_SLOTS:
    // Qt Test calls this after each case and each data row, also after one that failed halfway, so
    // a window left open by a failed check still goes away.
    void cleanup()
    {
        window.reset();
        // Carries out every deleteLater() still pending, so an editor popped at the end of a case
        // does not live on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The rows stand on both sides of the two limits. The section list appears at 1000 and the
    // preview pane at 1400, so 999 and 1399 must still have the narrower layout. The last column
    // is 1 when the preview follows the first section and -1 when it sits in the pane.
    void layoutsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("pane");
        QTest::addColumn<int>("inlineAfter");
        QTest::newRow("999") << 999 << false << false << 1;
        QTest::newRow("1000") << 1000 << true << false << 1;
        QTest::newRow("1399") << 1399 << true << false << 1;
        QTest::newRow("1400") << 1400 << true << true << -1;
    }

    void layoutsByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, list);
        QFETCH(bool, pane);
        QFETCH(int, inlineAfter);
        TestEditor *page = open(width, {500, 300, 300, 120}, true);
        BookingEditorScaffold *frame = page->frame;
        QCOMPARE(frame->showsSectionList(), list);
        // The entries exist at every width, also at 999 where the list is not shown. Only their
        // visibility changes, as the next check tells.
        QCOMPARE(frame->navItems().size(), 4);
        QCOMPARE(frame->navItems().first()->isVisible(), list);
        QCOMPARE(frame->showsPreviewPane(), pane);
        QCOMPARE(frame->previewPane()->isVisible(), pane);
        QCOMPARE(frame->inlinePreviewAfter(), inlineAfter);
        // The preview is on screen in all four rows; the width only decides whether it stands in
        // the pane or between the sections.
        QVERIFY(page->preview->isVisible());
        if (pane) {
            QCOMPARE(frame->previewPane()->width(), BookingEditorScaffold::kPaneWidth);
            QVERIFY(frame->previewPane()->isAncestorOf(page->preview));
        } else {
            // Inline after the first section, one gap below it.
            QWidget *first = page->sections[0].child;
            // Mapping the point at y = height() gives the first pixel row below the section, so
            // adding the gap gives exactly the preview's top. Both positions are taken relative to
            // the frame, which makes them comparable although the widgets may have different
            // parents.
            const int below = first->mapTo(frame, QPoint(0, first->height())).y();
            QCOMPARE(page->preview->mapTo(frame, QPoint(0, 0)).y(), below + BookingEditorScaffold::kSectionGap);
        }
        if (list)
            QCOMPARE(frame->navItems().first()->parentWidget()->width(), BookingEditorScaffold::kNavWidth);
        QVERIFY(page->sections[0].child->width() <= BookingEditorScaffold::kMaxContentWidth);
        QCOMPARE(frame->findChild<QWidget *>(u"booking-editor-header"_s)->height(), BookingEditorScaffold::kHeaderHeight);
        QVERIFY(checkLayout(window.get(), u"booking-editor-%1"_s.arg(width)));
    }

    // In a window wider than the column, sections are as tall as their text is at the column's
    // width: text that wraps there is never squeezed into the height of its longer lines.
    void wideWindowKeepsTheColumnsHeights()
    {
        window = std::make_unique<ShellPageStack>();
        window->setBase(new QLabel(u"主控台"_s));
        window->resize(1900, 600);
        window->show();
        // A plain page takes the place of TestEditor here, whose fillers have fixed heights. This
        // case needs sections whose height depends on how their text wraps.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *frame = new BookingEditorScaffold(page);
        layout->addWidget(frame);
        QList<BookingEditorSection> sections;
        for (int i = 0; i < 4; ++i) {
            QList<QWidget *> children;
            // Three long help texts per section make the needed height differ clearly between the
            // full window width of 1900 and the narrower column.
            for (int j = 0; j < 3; ++j)
                children << new BookingFieldLabel(u"欄位 %1"_s.arg(j + 1),
                                                  u"顧客在 LINE 選擇資源時會看到名稱與說明；名稱跟著員工姓名，預約通知用員工名單的開關，"
                                                  u"停用後顧客看不到這個項目，已成立的預約不受影響。"_s);
            sections << BookingEditorSection{u"段落 %1"_s.arg(i + 1), lineIcon(Icon::info),
                                             new BookingFormSection(u"段落 %1"_s.arg(i + 1), children), {}};
        }
        frame->setTitle(u"編輯資源"_s);
        frame->setSections(sections);
        ShellPageStack::push(window->base(), page);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        QVERIFY(sections[0].child->width() <= BookingEditorScaffold::kMaxContentWidth);
        QVERIFY(checkLayout(window.get(), u"booking-editor-wide"_s));
    }

    // With two sections, a place of 9 is cut down to 2, after the last one. A place of 0 means no
    // preview at all: the position reads -1 and the widget is hidden, although the same pointer is
    // still passed.
    void previewAfterIsClamped()
    {
        TestEditor *page = open(1100, {200, 200}, true);
        page->frame->setPreview(page->preview, 9);
        QCOMPARE(page->frame->inlinePreviewAfter(), 2);
        page->frame->setPreview(page->preview, 0);
        QCOMPARE(page->frame->inlinePreviewAfter(), -1);
        QVERIFY(!page->preview->isVisible());
    }

    void scrollSpyFollowsTheColumn()
    {
        // The first section is taller than the window.
        TestEditor *page = open(1100, {1200, 300, 300, 80}, false, 700);
        BookingEditorScaffold *frame = page->frame;
        QScrollBar *bar = frame->column()->verticalScrollBar();
        QCOMPARE(frame->currentSection(), 0);
        QVERIFY(frame->navItems()[0]->isCurrent());

        // Just before the second section's top reaches the 160-pixel line, then on it.
        const int line = BookingEditorScaffold::kSpyLine;
        // Read while the column is still at the top. Scrolling by v moves the section to secondTop
        // - v, so the two values set below put its top at 161 and then at 160, and the section
        // becomes current only at 160.
        const int secondTop = frame->sectionPosition(1).y();
        bar->setValue(secondTop - line - 1);
        QCOMPARE(frame->currentSection(), 0);
        bar->setValue(secondTop - line);
        QCOMPARE(frame->sectionPosition(1).y(), line);
        QCOMPARE(frame->currentSection(), 1);
        QVERIFY(frame->navItems()[1]->isCurrent());
        QVERIFY(!frame->navItems()[0]->isCurrent());

        // The short last section never reaches the line; the end of the column makes it current.
        bar->setValue(bar->maximum());
        // The last section is 80 pixels high in a window of 700, so even at the end of the scroll
        // range its top stays below the line. This makes sure that the next check really exercises
        // the rule for the end of the column.
        QVERIFY(frame->sectionPosition(3).y() > line);
        QCOMPARE(frame->currentSection(), 3);

        // A click on an entry jumps there at once and scrolls over the animation.
        QTest::mouseClick(frame->navItems()[1], Qt::LeftButton);
        // The column still stands at its end, where the scroll position alone would give section
        // 3. The entry clicked therefore has to win from the moment of the click.
        QCOMPARE(frame->currentSection(), 1);
        QCOMPARE(frame->jumpAnimation()->state(), QAbstractAnimation::Running);
        QCOMPARE(frame->jumpAnimation()->duration(), BookingEditorScaffold::kJumpMs);
        QCOMPARE(frame->jumpAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        finishJump(frame);
        // A jump brings the section to the top edge of the column, not to the line that the scroll
        // position is measured against.
        QCOMPARE(frame->sectionPosition(1).y(), frame->column()->mapTo(frame, QPoint(0, 0)).y());
        QCOMPARE(frame->currentSection(), 1);

        // The last entry scrolls as far as the column goes and stays current.
        bar->setValue(0);
        QCOMPARE(frame->currentSection(), 0);
        QTest::mouseClick(frame->navItems()[3], Qt::LeftButton);
        finishJump(frame);
        // The last section cannot reach the top of the column, so the jump stops at the maximum.
        // The animation has to end there with the clicked entry still current.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(frame->currentSection(), 3);
        QVERIFY(checkLayout(window.get(), u"booking-editor-spy"_s));
    }

    void nestedScrollingDoesNotMoveTheSpy()
    {
        TestEditor *page = open(1100, {300, 300, 300});
        auto *inner = new QScrollArea;
        auto *tall = new QWidget;
        tall->setFixedHeight(2000);
        inner->setWidget(tall);
        inner->setFixedHeight(200);
        // Takes over the section about to be replaced. The check after rebuild() that it has no
        // parent shows that the frame releases a dropped section without deleting it, so this
        // pointer is then its only owner. The name field sits in section 0 and stays valid for
        // rebuild().
        std::unique_ptr<QWidget> old(page->sections[1].child);
        page->sections[1].child = new BookingFormSection(u"段落 2"_s, {inner});
        page->rebuild();
        QVERIFY(!old->parent());
        QCoreApplication::processEvents();
        // The inner content is 2000 high in an area of 200, so 1500 is within its range. Taken for
        // the column's own scroll position, such a value would move the current section away from
        // 0.
        inner->verticalScrollBar()->setValue(1500);
        QCOMPARE(page->frame->currentSection(), 0);
    }

    void badgesAndErrorFollowTheHost()
    {
        TestEditor *page = open(1100, {300, 300});
        BookingEditorScaffold *frame = page->frame;
        // The badge is changed in the host's list only; the entry in the frame shows it after
        // rebuild(). Clearing it must take the old text away again, not leave it standing.
        page->sections[1].badge = u"有錯誤"_s;
        page->rebuild();
        QCOMPARE(frame->navItems()[1]->badge(), u"有錯誤"_s);
        page->sections[1].badge.clear();
        page->rebuild();
        QCOMPARE(frame->navItems()[1]->badge(), QString());

        frame->setError(u"請檢查標示紅字的欄位。"_s);
        QCoreApplication::processEvents();
        QWidget *error = frame->errorView();
        QVERIFY(error && error->isVisible());
        QVERIFY(showsText(error, u"請檢查標示紅字的欄位。"_s));
        const int errorTop = error->mapTo(frame, QPoint(0, 0)).y();
        // The bottom of the error plus one gap may not pass the top of the first section, so the
        // message takes up its own space above the sections and does not cover them.
        QVERIFY(errorTop + error->height() + BookingEditorScaffold::kSectionGap <= frame->sectionPosition(0).y());
        // It scrolls with the content.
        frame->column()->verticalScrollBar()->setValue(40);
        QCOMPARE(error->mapTo(frame, QPoint(0, 0)).y(), errorTop - 40);
        QVERIFY(checkLayout(window.get(), u"booking-editor-error"_s));
        // An empty text removes the view itself, and at once: errorView() is null right after the
        // call, so the pointer taken above must not be used any more.
        frame->setError({});
        QVERIFY(!frame->errorView());
    }

    void closingACleanPagePopsIt()
    {
        TestEditor *page = open(1100);
        QSignalSpy popped(page->frame, &BookingEditorScaffold::popped);
        QTest::mouseClick(page->frame->closeButton(), Qt::LeftButton);
        // The signal arrives during the click, so it is compared without waiting. The editor goes
        // away through deleteLater(), which needs the event loop, hence the waiting check that
        // follows.
        QCOMPARE(popped.size(), 1);
        QTRY_VERIFY(!editor);
        QVERIFY(!openedDialogNow());
    }

    void closingADirtyPageAsksFirst_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("close button") << false;
        QTest::newRow("Esc") << true;
    }

    void closingADirtyPageAsksFirst()
    {
        QFETCH(bool, byKey);
        TestEditor *page = open(1100);
        page->name->setFocus();
        QTest::keyClicks(page->name, u"A Zhe"_s);
        QVERIFY(page->frame->isDirty());
        QVERIFY(page->frame->unsavedPill()->isVisible());
        QCOMPARE(page->frame->unsavedPill()->label(), u"尚未儲存"_s);
        QSignalSpy popped(page->frame, &BookingEditorScaffold::popped);

        // Esc goes to the name field, where the focus is while typing, so the key has to get from
        // the field to the frame. Both ways of leaving must end in the same question.
        auto leave = [&] {
            if (byKey)
                QTest::keyClick(page->name, Qt::Key_Escape);
            else
                QTest::mouseClick(page->frame->closeButton(), Qt::LeftButton);
        };
        leave();
        auto *dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"放棄未儲存的變更？"_s));
        QVERIFY(showsText(dialog, u"離開後，這次的修改不會被儲存。"_s));
        QVERIFY(checkLayout(dialog, u"booking-editor-discard"_s));
        QAbstractButton *cancel = shownButton(dialog, u"取消"_s);
        QVERIFY(cancel && shownButton(dialog, u"放棄變更"_s));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        QCoreApplication::processEvents();
        // Cancelling has to leave everything as it was: nothing popped, the page alive, the typed
        // text kept and the page still dirty.
        QCOMPARE(popped.size(), 0);
        QVERIFY(editor);
        QCOMPARE(page->name->text(), u"A Zhe"_s);
        QVERIFY(page->frame->isDirty());

        // Leaving a second time shows that a cancelled question does not block the next one. Only
        // now is the page popped and deleted.
        leave();
        dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QTest::mouseClick(shownButton(dialog, u"放棄變更"_s), Qt::LeftButton);
        QTRY_COMPARE(popped.size(), 1);
        QTRY_VERIFY(!editor);
    }

    void whileSavingNothingLeaves()
    {
        TestEditor *page = open(1100);
        BookingEditorScaffold *frame = page->frame;
        QVERIFY(!frame->progressStrip()->isVisible());
        QTest::keyClicks(page->name, u"Wen"_s);
        QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
        QCOMPARE(page->saves, 1);
        QVERIFY(frame->isSaving());
        QVERIFY(!frame->unsavedPill()->isVisible());
        QVERIFY(frame->progressStrip()->isVisible());
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator without a
        // percentage, which suits a save of unknown length.
        QCOMPARE(frame->progressStrip()->maximum(), 0);
        QVERIFY(!frame->saveButton()->isEnabled());
        QVERIFY(checkLayout(window.get(), u"booking-editor-saving"_s));

        QSignalSpy popped(frame, &BookingEditorScaffold::popped);
        // Tries each way out while the save runs, then a second save. None may open the question,
        // pop the page or raise the save count above 1.
        QTest::mouseClick(frame->closeButton(), Qt::LeftButton);
        QTest::keyClick(page->name, Qt::Key_Escape);
        QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
        QVERIFY(!frame->requestBack());
        QCoreApplication::processEvents();
        QVERIFY(!openedDialogNow());
        QCOMPARE(popped.size(), 0);
        QCOMPARE(page->saves, 1);

        // A failed save leaves it dirty again, with the pill and an idle strip.
        page->saving = false;
        // The name still holds "Wen", so with the saving flag cleared the same rebuild makes the
        // page dirty again without another edit.
        page->rebuild();
        QVERIFY(frame->unsavedPill()->isVisible());
        QVERIFY(!frame->progressStrip()->isVisible());
        QVERIFY(frame->saveButton()->isEnabled());
    }

    void saveIsOfferedWhenNothingChanged()
    {
        TestEditor *page = open(1100);
        QVERIFY(page->frame->saveButton()->isEnabled());
        QVERIFY(!page->frame->unsavedPill()->isVisible());
        QTest::mouseClick(page->frame->saveButton(), Qt::LeftButton);
        QCOMPARE(page->saves, 1);
    }

private:
    // Looks at the windows open at this moment and does not wait, which suits checks that no
    // question appeared. A dialog already answered but still visible does not count.
    static BookingChoiceDialog *openedDialogNow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<BookingChoiceDialog *>(w); d && d->isVisible() && !d->isAnswered())
                return d;
        return nullptr;
    }
};

QTEST_MAIN(TestBookingEditorPage)
#include "tst_booking_editor_page.moc"
