// The layout check finds what a user would see wrong, and passes a window that is right.
#include "layout_check.h"

#include "widgets/common/kit_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A shown window with a column layout, to build each case in.
struct Window {
    // Must be declared before column, whose initialiser takes its address. It lives on the stack
    // of the test, and widgets added through the layout become its children, so they are created
    // with new and deleted with it when the case ends.
    QWidget root;
    QVBoxLayout *column = new QVBoxLayout(&root);
    // The cases count on the 300 pixel width: one places a child that ends at 350, another has
    // content 600 wide.
    Window() { root.resize(300, 200); }
    void show()
    {
        root.show();
        // Waits until the window is on screen, so that the layouts have run and the check reads
        // real geometry. A failure here marks the test as failed but returns from this helper
        // only.
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
};

// Joins path and description as "path: what", one string per issue, so a test can search it for a
// phrase and print the list when it fails.
QStringList issueTexts(QWidget *window)
{
    QStringList out;
    for (const LayoutIssue &issue : layoutIssues(window))
        out << issue.path + u": "_s + issue.what;
    return out;
}

} // namespace

class TestLayoutCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsWhatIsWrong_data()
    {
        // The first column picks the branch in the test below, the second is the phrase its issue
        // must contain. Both columns hold QString, so the values need the _s suffix. A new row
        // needs a branch of the same name: without one the window stays empty, no issue is found
        // and the row fails.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected"); // part of the one issue found
        QTest::newRow("a body with content and no height") << u"empty-body"_s << u"shows no height"_s;
        QTest::newRow("a label cut short") << u"cut-label"_s << u"needs"_s;
        QTest::newRow("an ellipsis without a tool tip") << u"elided"_s << u"ellipsis"_s;
        QTest::newRow("a child beyond its parent") << u"outside"_s << u"outside its parent"_s;
        QTest::newRow("two siblings on top of each other") << u"overlap"_s << u"overlaps"_s;
        QTest::newRow("content wider than a view that does not scroll across") << u"wide"_s << u"can scroll to"_s;
        QTest::newRow("a hint cut short in an empty field") << u"placeholder"_s << u"placeholder"_s;
        QTest::newRow("a card past its page's margin") << u"margin"_s << u"margins"_s;
        QTest::newRow("a label above the centre of its field") << u"row"_s << u"above the centre"_s;
    }
    void findsWhatIsWrong()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        Window w;
        if (fault == u"empty-body") {
            auto *scroll = new QScrollArea;
            auto *content = new QWidget;
            (new QVBoxLayout(content))->addWidget(new QLabel(u"預約表單"_s));
            scroll->setWidget(content);
            scroll->setFixedHeight(0);
            w.column->addWidget(scroll);
            w.column->addStretch();
        } else if (fault == u"cut-label") {
            auto *label = new QLabel(u"一段放不下的很長很長很長的說明文字"_s);
            // 17 characters in 40 pixels, and QLabel does not wrap unless told to, so the text is
            // cut.
            label->setFixedWidth(40);
            w.column->addWidget(label);
        } else if (fault == u"elided") {
            auto *text = new KitText(u"一段放不下的很長很長很長的說明文字"_s);
            // With one line allowed and 60 pixels of width the text is elided. No tool tip is set,
            // which is the fault; the passing test has the same text with one.
            text->setMaxLines(1);
            text->setFixedWidth(60);
            w.column->addWidget(text);
        } else if (fault == u"placeholder") {
            auto *edit = new QLineEdit;
            edit->setPlaceholderText(u"YYYY-MM-DD 或 MM-DD，例如 1990-05-20"_s);
            edit->setFixedWidth(80);
            w.column->addWidget(edit);
        } else if (fault == u"margin") {
            // A card that asks for more than its page has reaches into the page's margin.
            auto *page = new QWidget;
            page->setFixedWidth(200);
            auto *pageColumn = new QVBoxLayout(page);
            pageColumn->setContentsMargins(24, 24, 24, 24);
            auto *card = new QWidget;
            // The page leaves 200 - 24 - 24 = 152 pixels for a card that needs at least 170. The
            // card starts at 24 and ends at 194: past the margin, which begins at 176, but still
            // inside the page, so it is not also reported as outside its parent.
            card->setMinimumWidth(170);
            pageColumn->addWidget(card);
            w.column->addWidget(page);
        } else if (fault == u"row") {
            auto *row = new QHBoxLayout;
            auto *label = new KitText(u"加多少時間"_s);
            // Top alignment holds the label above the middle of the 44 pixel field. The passing
            // test builds the same row with Qt::AlignVCenter.
            row->addWidget(label, 0, Qt::AlignTop);
            auto *field = new QLineEdit;
            field->setFixedHeight(44);
            row->addWidget(field);
            w.column->addLayout(row);
        } else if (fault == u"outside") {
            auto *child = new QWidget(&w.root);
            // The child is not in the layout, so this geometry stays. It ends at 250 + 100 = 350,
            // 50 pixels beyond the window's width.
            child->setGeometry(250, 10, 100, 20);
        } else if (fault == u"overlap") {
            auto *row = new QWidget;
            auto *a = new QPushButton(u"甲"_s, row);
            auto *b = new QPushButton(u"乙"_s, row);
            auto *h = new QHBoxLayout(row);
            h->addWidget(a);
            h->addWidget(b);
            w.column->addWidget(row);
            // Shown before the button is moved, because showing the window runs the layout, which
            // would put the button back. That is why this branch checks for itself and returns
            // early.
            w.show();
            b->move(a->pos() + QPoint(4, 0)); // as a layout that lost track of its items would leave them
            const QStringList issues = issueTexts(&w.root);
            QVERIFY2(issues.size() == 1 && issues.first().contains(expected), qPrintable(issues.join(u'\n')));
            return;
        } else if (fault == u"wide") {
            auto *scroll = new QScrollArea;
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *content = new QWidget;
            content->setFixedSize(600, 40);
            (new QVBoxLayout(content))->addWidget(new QLabel(u"表格"_s));
            scroll->setWidget(content);
            w.column->addWidget(scroll);
            w.show();
            // Also done after showing, as the scroll area sets this range itself when it is laid
            // out. Hiding the bar alone leaves the range in place, and the view could still be
            // scrolled from code.
            scroll->horizontalScrollBar()->setRange(0, 0); // as a view that cannot be scrolled across
            const QStringList issues = issueTexts(&w.root);
            QVERIFY2(issues.size() == 1 && issues.first().contains(expected), qPrintable(issues.join(u'\n')));
            return;
        }
        w.show();
        const QStringList issues = issueTexts(&w.root);
        // Exactly one issue is allowed, so a case that sets off a second finding fails too. The
        // size test comes first and keeps first() from being called on an empty list.
        QVERIFY2(issues.size() == 1 && issues.first().contains(expected), qPrintable(issues.join(u'\n')));
    }

    // Holds the sound counterpart of several faults above in one window, and expects no issue at
    // all. It guards against a check that reports too much.
    void passesWhatIsRight()
    {
        Window w;
        w.column->addWidget(new QLabel(u"標題"_s));
        auto *elided = new KitText(u"一段放不下的很長很長很長的說明文字"_s);
        elided->setMaxLines(1);
        elided->setFixedWidth(60);
        elided->setToolTip(elided->text()); // elided on purpose, whole in its tool tip
        w.column->addWidget(elided);
        auto *wrapped = new QLabel(u"一段會換行的說明文字，一段會換行的說明文字，一段會換行的說明文字"_s);
        // Wrapping lets the long text grow in height instead of being cut at the side.
        wrapped->setWordWrap(true);
        w.column->addWidget(wrapped);
        auto *scroll = new QScrollArea;
        // The content now follows the width of the view, while its 30 rows go beyond the height.
        // That must pass, since the view can scroll down to them.
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        for (int i = 0; i < 30; ++i)
            list->addWidget(new QLabel(u"第 %1 列"_s.arg(i)));
        scroll->setWidget(content);
        w.column->addWidget(scroll, 1);
        auto *row = new QHBoxLayout; // a label and its field, centred on one line
        row->addWidget(new KitText(u"加價"_s), 0, Qt::AlignVCenter);
        auto *price = new QLineEdit;
        price->setFixedHeight(44);
        price->setPlaceholderText(u"0"_s);
        row->addWidget(price, 1);
        w.column->addLayout(row);
        w.column->addWidget(new QPushButton(u"完成"_s));
        w.show();
        QVERIFY2(issueTexts(&w.root).isEmpty(), qPrintable(issueTexts(&w.root).join(u'\n')));
        // Runs the same window through checkLayout() as well, after the check above, which can
        // name the issues if there are any.
        QVERIFY(checkLayout(&w.root, u"layout-check-clean"_s));
    }
};

// Gives this test its own main() with an application object; the moc include below serves the
// Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestLayoutCheck)
#include "tst_layout_check.moc"
