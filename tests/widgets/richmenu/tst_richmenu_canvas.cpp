// The rich-menu canvas as the page hosts it: a fixed space, the page's side played by a small host
// that keeps the areas, the selection and an undo history on a manual clock, and the user's
// presses, moves and keys sent through QTest. The checks look at what the canvas hands the page.
#include "manual_clock.h"
#include "test_images.h"
#include "models/richmenu/area_history.h"
#include "theme/theme_manager.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QBuffer>
#include <QLabel>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

RichMenuArea areaAt(int x, int y, int w, int h)
{
    RichMenuArea a;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.action = defaultActionFor(1);
    return a;
}

struct Commit {
    QList<RichMenuArea> areas;
    QString label;
    std::optional<QString> key;
};

// The page's side: it applies every callback the way the rich-menu page does and hands the canvas
// its new inputs at once.
struct Host {
    std::unique_ptr<RichMenuCanvas> canvas = std::make_unique<RichMenuCanvas>();
    QString size = u"large"_s;
    QList<RichMenuArea> areas;
    QList<int> selection;
    bool snap = true;
    bool drawMode = false;
    bool readOnly = false;
    std::optional<QByteArray> image;
    bool imageLoading = false;

    QList<QList<int>> selects;
    QList<Commit> commits;
    QList<RichMenuArea> added;
    QList<QList<int>> removed;
    int duplicates = 0;
    QList<bool> drawModes;
    test::ManualClock clock;
    AreaHistory history{&clock};

    // The default space gives a large page the scale 0.5 exactly: even menu positions are whole
    // view pixels.
    explicit Host(QList<RichMenuArea> list, QSize space = {1278, 871}) : areas(std::move(list))
    {
        push();
        canvas->resize(space);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    }

    void push()
    {
        RichMenuCanvasConfig c;
        c.core.size = size;
        c.core.areas = areas;
        c.core.selection = selection;
        c.core.readOnly = readOnly;
        c.core.drawMode = drawMode;
        c.core.snap = snap;
        c.core.select = [this](const QList<int> &next) {
            selects.append(next);
            if (next != selection) {
                history.seal();
                selection = next;
                push();
            }
        };
        c.core.commit = [this](const QList<RichMenuArea> &next, const QString &label,
                               const std::optional<QString> &key) {
            commits.append({next, label, key});
            history.record(u"p1"_s, areas, next, label, key);
            areas = next;
            push();
        };
        if (!readOnly)
            c.core.create = [this](const RichMenuArea &area) {
                added.append(area);
                areas.append(area);
                selection = {int(areas.size()) - 1};
                drawMode = false;
                push();
            };
        c.image = image;
        c.imageLoading = imageLoading;
        c.remove = [this](const QList<int> &indices) { removed.append(indices); };
        c.duplicate = [this] { ++duplicates; };
        c.setDrawMode = [this](bool on) {
            drawModes.append(on);
            drawMode = on;
            push();
        };
        canvas->setConfig(c);
    }

    // The widget position of a menu position.
    QPoint at(double x, double y) const { return canvas->widgetPoint({x, y}).toPoint(); }
    QPoint centreOf(int index) const
    {
        const RichMenuArea &a = areas.at(index);
        return at(a.x + a.w / 2.0, a.y + a.h / 2.0);
    }

    void press(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseMove(canvas.get(), p);
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, p);
    }
    void moveTo(QPoint p) { QTest::mouseMove(canvas.get(), p); }
    void release(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, p);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        press(from, mods);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to, mods);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(canvas.get(), k, mods); }
    // Sends one key press and tells whether the canvas took it.
    bool taken(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
};

QList<RichMenuArea> threeAreas()
{
    return {areaAt(100, 100, 500, 500), areaAt(800, 100, 500, 500), areaAt(1500, 100, 500, 500)};
}

} // namespace

class TestRichMenuCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scaleAndSizeFollowTheSpace_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("space");
        QTest::addColumn<double>("scale");
        QTest::newRow("large, height decides") << u"large"_s << QSize(1000, 600) << 572.0 / 1686;
        QTest::newRow("small, width decides") << u"small"_s << QSize(1000, 600) << 972.0 / 2500;
        QTest::newRow("large, narrow") << u"large"_s << QSize(600, 400) << 372.0 / 1686;
        QTest::newRow("exact half") << u"large"_s << QSize(1278, 871) << 0.5;
    }
    void scaleAndSizeFollowTheSpace()
    {
        QFETCH(QString, size);
        QFETCH(QSize, space);
        QFETCH(double, scale);
        Host host({areaAt(0, 0, 2500, 843)}, space);
        host.size = size;
        host.push();
        QCOMPARE(host.canvas->scale(), scale);
        const QRectF canvas = host.canvas->canvasRect();
        QCOMPARE(canvas.size(), QSizeF(2500 * scale + 28, richMenuHeight(size) * scale + 28));
        // Centred in the space (never pushed off its top-left corner).
        QCOMPARE(canvas.left(), std::floor(std::max(0.0, (space.width() - canvas.width()) / 2)));
        QCOMPARE(canvas.top(), std::floor(std::max(0.0, (space.height() - canvas.height()) / 2)));
        // The menu starts 14 pixels inside the canvas.
        QCOMPARE(host.canvas->widgetPoint({0, 0}), canvas.topLeft() + QPointF(14, 14));
    }

    void drawingAddsASnappedArea()
    {
        Host host({areaAt(1500, 900, 600, 500)});
        host.drawMode = true;
        host.push();
        host.press(host.at(13, 27));
        host.moveTo(host.at(100, 200));
        QCOMPARE(host.canvas->drawBoxTooSmall(), false);
        host.moveTo(host.at(268, 391));
        QCOMPARE(host.canvas->coordTagText(), u"X 10  Y 30  ·  260 × 360"_s);
        host.release(host.at(268, 391));
        QCOMPARE(host.added.size(), 1);
        const RichMenuArea &added = host.added.constFirst();
        QCOMPARE(RmBox::of(added), (RmBox{10, 30, 270, 390}));
        QCOMPARE(added.action, defaultActionFor(2));
        QVERIFY(host.commits.isEmpty());

        // Too small: shown in the error colour during the drag, dropped at the release.
        host.drawMode = true;
        host.push();
        host.press(host.at(600, 600));
        host.moveTo(host.at(620, 700));
        host.moveTo(host.at(640, 800));
        QCOMPARE(host.canvas->drawBox().value_or(RmBox{}), (RmBox{600, 600, 640, 800}));
        QVERIFY(host.canvas->drawBoxTooSmall());
        host.release(host.at(640, 800));
        QCOMPARE(host.added.size(), 1);
        QVERIFY(!host.canvas->drawBox());
    }

    void clicksAndDragsOfTheSelection()
    {
        Host host(threeAreas());
        // A press and a release 2 pixels away select the area alone and commit nothing.
        const QPoint first = host.centreOf(0);
        host.press(first);
        host.moveTo(first + QPoint(2, 0));
        host.release(first + QPoint(2, 0));
        QCOMPARE(host.selection, QList<int>({0}));
        QVERIFY(host.commits.isEmpty());
        QCOMPARE(host.canvas->state().pendingOp(), RichMenuCanvasState::Op::none);

        // With all three selected, a click on one leaves it alone selected.
        host.selection = {0, 1, 2};
        host.push();
        host.press(host.centreOf(1));
        QCOMPARE(host.selection, QList<int>({0, 1, 2}));
        host.release(host.centreOf(1));
        QCOMPARE(host.selection, QList<int>({1}));
        QVERIFY(host.commits.isEmpty());

        // A drag from one of three selected areas moves all three as one commit.
        host.selection = {0, 1, 2};
        host.push();
        host.drag(host.centreOf(1), host.centreOf(1) + QPoint(0, 60));
        QCOMPARE(host.commits.size(), 1);
        QCOMPARE(host.commits.constFirst().label, u"移動 3 個區塊"_s);
        QVERIFY(!host.commits.constFirst().key);
        QCOMPARE(host.selection, QList<int>({0, 1, 2}));
        const int dy = host.areas.at(0).y - 100;
        QVERIFY(dy > 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(host.areas.at(i).y, 100 + dy);

        // A drag that ends where it started commits nothing.
        host.press(host.centreOf(0));
        host.moveTo(host.centreOf(0) + QPoint(30, 0));
        host.moveTo(host.centreOf(0));
        host.release(host.centreOf(0));
        QCOMPARE(host.commits.size(), 1);
    }

    void shiftClicksAndBands()
    {
        Host host(threeAreas());
        host.selection = {0};
        host.push();
        // Shift toggles and never drags, even when the pointer moves on.
        host.press(host.centreOf(1), Qt::ShiftModifier);
        host.moveTo(host.centreOf(1) + QPoint(60, 60));
        host.release(host.centreOf(1) + QPoint(60, 60), Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({0, 1}));
        QVERIFY(host.commits.isEmpty());
        host.press(host.centreOf(0), Qt::ShiftModifier);
        host.release(host.centreOf(0), Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({1}));

        // A band without Shift clears the selection at the press; an area that the band only
        // touches along an edge (x 1500) stays out.
        host.press(host.at(50, 700));
        QCOMPARE(host.selection, QList<int>());
        host.moveTo(host.at(900, 400));
        host.moveTo(host.at(1500, 50));
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::band);
        host.release(host.at(1500, 50));
        QCOMPARE(host.selection, QList<int>({0, 1}));

        // With Shift the band adds to the selection.
        host.selection = {2};
        host.push();
        host.drag(host.at(50, 700), host.at(700, 400), Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({2, 0}));
        // Over empty space nothing new is selected, and the selection is asked for only once.
        const qsizetype asked = host.selects.size();
        host.drag(host.at(50, 1000), host.at(2400, 1600), Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({2, 0}));
        QCOMPARE(host.selects.size(), asked);
    }

    void nudgeSteps_data()
    {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("step");
        QTest::newRow("snap") << true << false << 10;
        QTest::newRow("snap, shift") << true << true << 50;
        QTest::newRow("free") << false << false << 1;
        QTest::newRow("free, shift") << false << true << 10;
    }
    void nudgeSteps()
    {
        QFETCH(bool, snap);
        QFETCH(bool, shift);
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QFETCH(int, step);
        Host host(threeAreas());
        host.snap = snap;
        host.selection = {1};
        host.push();
        host.key(Qt::Key_Right, mods);
        host.key(Qt::Key_Down, mods);
        host.key(Qt::Key_Left, mods);
        host.key(Qt::Key_Left, mods);
        host.key(Qt::Key_Up, mods);
        QCOMPARE(host.areas.at(1).x, 800 - step);
        QCOMPARE(host.areas.at(1).y, 100);
        QCOMPARE(host.areas.at(0), threeAreas().at(0));
        QCOMPARE(host.commits.constLast().label, u"微調位置"_s);
        QCOMPARE(host.commits.constLast().key.value_or(QString()), u"nudge"_s);
    }

    void nudgesMergeIntoOneStep()
    {
        Host host({areaAt(0, 100, 500, 500), areaAt(800, 100, 500, 500)});
        host.selection = {0};
        host.push();
        // At the menu's left edge the nudge is handled but moves nothing.
        QVERIFY(host.taken(Qt::Key_Left));
        QVERIFY(host.commits.isEmpty());

        for (int i = 0; i < 3; ++i) {
            host.clock.advance(500);
            host.key(Qt::Key_Right);
        }
        QCOMPARE(host.history.undoStack().size(), 1);
        QCOMPARE(host.history.undoLabel().value_or(QString()), u"微調位置"_s);
        QCOMPARE(host.areas.at(0).x, 30);

        // A click on another area in between starts a new step.
        host.clock.advance(200);
        host.press(host.centreOf(1));
        host.release(host.centreOf(1));
        host.key(Qt::Key_Down);
        QCOMPARE(host.history.undoStack().size(), 2);
        QCOMPARE(host.areas.at(1).y, 110);

        // Several areas stop together at the edge, keeping their spacing.
        host.selection = {0, 1};
        host.push();
        host.key(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(host.areas.at(0).x, 0);
        QCOMPARE(host.areas.at(1).x, 770);
    }

    void tabWalksTheAreas()
    {
        Host host(threeAreas());
        host.key(Qt::Key_Tab);
        QCOMPARE(host.selection, QList<int>({0}));
        host.selection = {};
        host.push();
        host.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({2}));
        host.key(Qt::Key_Tab);
        QCOMPARE(host.selection, QList<int>({0}));
        host.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(host.selection, QList<int>({2}));

        // Without areas Tab is not the canvas's.
        Host empty(QList<RichMenuArea>{});
        empty.key(Qt::Key_Tab);
        QVERIFY(empty.selects.isEmpty());
    }

    void keysOfAnEditableCanvas()
    {
        Host host(threeAreas());
        host.selection = {0, 2};
        host.push();
        host.key(Qt::Key_D, Qt::ControlModifier);
        host.key(Qt::Key_D, Qt::MetaModifier);
        QCOMPARE(host.duplicates, 2);
        host.key(Qt::Key_Delete);
        host.key(Qt::Key_Backspace);
        QCOMPARE(host.removed, QList<QList<int>>({{0, 2}, {0, 2}}));
        host.key(Qt::Key_R);
        QCOMPARE(host.drawMode, true);
        // Escape leaves drawing mode first, then clears the selection, then is not the canvas's.
        QVERIFY(host.taken(Qt::Key_Escape));
        QCOMPARE(host.drawMode, false);
        QCOMPARE(host.selection, QList<int>({0, 2}));
        QVERIFY(host.taken(Qt::Key_Escape));
        QCOMPARE(host.selection, QList<int>());
        QVERIFY(!host.taken(Qt::Key_Escape));
        // Keys that need a selection pass on without one.
        QVERIFY(!host.taken(Qt::Key_Left));
        QVERIFY(!host.taken(Qt::Key_Delete));
        host.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(host.selection, QList<int>({0, 1, 2}));
        host.key(Qt::Key_V);
        QCOMPARE(host.drawModes.constLast(), false);
        QVERIFY(!host.taken(Qt::Key_S, Qt::ControlModifier));
    }

    void readOnlyCanvas()
    {
        Host host(threeAreas());
        host.readOnly = true;
        host.selection = {1};
        host.push();
        for (const Qt::Key k : {Qt::Key_V, Qt::Key_R, Qt::Key_Left, Qt::Key_Down, Qt::Key_Delete})
            QVERIFY(!host.taken(k));
        QVERIFY(!host.taken(Qt::Key_D, Qt::ControlModifier));
        QVERIFY(host.commits.isEmpty() && host.removed.isEmpty() && host.duplicates == 0 && host.drawModes.isEmpty());
        QVERIFY(host.canvas->state().handles().isEmpty());

        host.key(Qt::Key_Tab);
        QCOMPARE(host.selection, QList<int>({2}));
        host.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(host.selection, QList<int>({0, 1, 2}));
        host.key(Qt::Key_Escape);
        QCOMPARE(host.selection, QList<int>());

        // A click selects without dragging; the cursor over an area is the pointing hand.
        host.moveTo(host.centreOf(0));
        QCOMPARE(host.canvas->cursor().shape(), Qt::PointingHandCursor);
        host.drag(host.centreOf(0), host.centreOf(0) + QPoint(80, 0));
        QCOMPARE(host.selection, QList<int>({0}));
        QVERIFY(host.commits.isEmpty());
        QCOMPARE(host.areas, threeAreas());
    }

    void handlesAndCursors()
    {
        // 90 menu pixels are 45 view pixels at this scale: corner handles only.
        Host host({areaAt(100, 100, 90, 600), areaAt(800, 100, 500, 500)});
        host.selection = {0};
        host.push();
        QVERIFY(host.canvas->scale() * 90 < 48);
        QCOMPARE(host.canvas->state().handles().size(), 4);
        host.selection = {1};
        host.push();
        QCOMPARE(host.canvas->state().handles().size(), 8);

        host.moveTo(host.at(800, 350));
        QCOMPARE(host.canvas->cursor().shape(), Qt::SizeHorCursor);
        host.moveTo(host.at(1300, 600));
        QCOMPARE(host.canvas->cursor().shape(), Qt::SizeFDiagCursor);
        host.moveTo(host.centreOf(1));
        QCOMPARE(host.canvas->cursor().shape(), Qt::SizeAllCursor);
        QCOMPARE(host.canvas->hoveredArea().value_or(-1), 1);
        host.moveTo(host.at(2000, 1200));
        QCOMPARE(host.canvas->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!host.canvas->hoveredArea());

        // Grabbing while a move runs; the move's coordinate tag.
        host.selection = {0, 1};
        host.push();
        host.press(host.centreOf(1));
        host.moveTo(host.centreOf(1) + QPoint(20, 0));
        QCOMPARE(host.canvas->cursor().shape(), Qt::ClosedHandCursor);
        QVERIFY(host.canvas->coordTagText().endsWith(u"  ·  2 個"_s));
        QVERIFY(!host.canvas->hoveredArea());
        host.release(host.centreOf(1) + QPoint(20, 0));
        QCOMPARE(host.commits.size(), 1);

        // Drawing mode: the crosshair over the menu, the handle of the selected area still resizes,
        // a click on an area selects it without drawing.
        host.areas = {areaAt(100, 100, 500, 500), areaAt(800, 100, 500, 500)};
        host.selection = {1};
        host.drawMode = true;
        host.push();
        host.moveTo(host.at(2000, 1200));
        QCOMPARE(host.canvas->cursor().shape(), Qt::CrossCursor);
        host.drag(host.at(1300, 600), host.at(1400, 700));
        QCOMPARE(host.commits.size(), 2);
        QCOMPARE(host.commits.constLast().label, u"縮放區塊"_s);
        QVERIFY(host.areas.at(1).w > 500);
        QVERIFY(host.added.isEmpty());
        host.press(host.centreOf(0));
        host.release(host.centreOf(0));
        QCOMPARE(host.selection, QList<int>({0}));
        QVERIFY(host.added.isEmpty());
        QCOMPARE(host.drawMode, true);
    }

    // While an area moves, the areas that stand still are drawn from pictures of them: a frame of
    // the drag shows every area as a frame of the same areas at rest would, the one above the
    // moving area still above it, and a change to the still ones shows at once.
    void aMovingAreaKeepsItsPlaceAmongTheStillOnes()
    {
        Host host({areaAt(100, 100, 800, 800), areaAt(1200, 100, 400, 400), areaAt(1000, 500, 800, 800)});
        host.snap = false;
        host.selection = {1};
        host.push();
        const QPoint offset = host.at(1000, 700) - host.at(1200, 400); // 200 left, 300 down
        const QPoint start = host.centreOf(1);
        // Inside the still area below, inside the one above away from the moved one, where the
        // moved one ends under the one above (away from its label and corner tag), and on the
        // right edge of the one above.
        const QList<QPoint> probes = {host.at(300, 300), host.at(1600, 1100), host.at(1050, 550),
                                      host.at(1800, 1100) - QPoint(1, 0)};
        const auto colours = [&](const QImage &image) {
            QList<QColor> out;
            for (const QPoint &at : probes)
                out.append(image.pixelColor(at));
            return out;
        };

        // What the window shows after the repaints of a move (each of the moving parts alone)
        // is what a whole repaint draws: the moved area leaves no trail.
        const auto shown = [&] {
            QCoreApplication::processEvents();
            return host.canvas->screen()->grabWindow(host.canvas->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto whole = [&] { return host.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };

        host.press(start);
        host.moveTo(start + offset / 2);
        QCoreApplication::processEvents();
        host.moveTo(start + offset);
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::move);
        QCOMPARE(shown(), whole());
        const QList<QColor> dragged = colours(host.canvas->grab().toImage());

        // A still area's look changes during the drag: it shows in the next frame.
        RichMenuCanvasConfig withError = host.canvas->config();
        withError.errorAreas = {2};
        host.canvas->setConfig(withError);
        host.moveTo(start + offset + QPoint(1, 0));
        host.moveTo(start + offset);
        const QList<QColor> flagged = colours(host.canvas->grab().toImage());
        QCOMPARE(flagged.at(0), dragged.at(0));
        QVERIFY(flagged.at(3) != dragged.at(3));
        withError.errorAreas = {};
        host.canvas->setConfig(withError);

        host.release(start + offset);
        QCOMPARE(host.areas.at(1).x, 1000);
        QCOMPARE(host.areas.at(1).y, 400);
        host.moveTo(QPoint(2, 2)); // nothing hovered
        QCOMPARE(colours(host.canvas->grab().toImage()), dragged);
    }

    void aLostReleaseCancelsTheDrag()
    {
        Host host(threeAreas());
        host.press(host.centreOf(0));
        host.moveTo(host.centreOf(0) + QPoint(40, 0));
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::move);
        // The window loses the mouse: a move arrives without the button.
        QMouseEvent move(QEvent::MouseMove, QPointF(host.centreOf(0) + QPoint(60, 0)),
                         host.canvas->mapToGlobal(QPointF(host.centreOf(0) + QPoint(60, 0))), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host.canvas.get(), &move);
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::none);
        QVERIFY(host.commits.isEmpty());
        QCOMPARE(host.canvas->state().shownAreas(), threeAreas());
        QTest::mouseRelease(host.canvas.get(), Qt::LeftButton, {}, host.centreOf(0) + QPoint(60, 0));

        // Hiding the canvas during a drag drops it as well.
        host.press(host.centreOf(1));
        host.moveTo(host.centreOf(1) + QPoint(40, 0));
        host.canvas->hide();
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::none);
        QVERIFY(host.commits.isEmpty());
        host.canvas->show();
        QTest::mouseRelease(host.canvas.get(), Qt::LeftButton, {}, host.centreOf(1));
        QVERIFY(host.commits.isEmpty());
    }

    void backgroundStates()
    {
        Host host(threeAreas());
        QVERIFY(!host.canvas->showsSpinner());
        host.imageLoading = true;
        host.push();
        QVERIFY(host.canvas->showsSpinner());
        host.imageLoading = false;
        host.image = QByteArray("not a picture");
        host.push();
        QTRY_VERIFY(!host.canvas->isDecoding());
        QVERIFY(host.canvas->pictureFailed());
        QVERIFY(!host.canvas->showsSpinner());

        host.image = test::pngBytes(250, 169);
        host.push();
        QTRY_VERIFY(!host.canvas->isDecoding());
        QVERIFY(!host.canvas->pictureFailed());
        QCOMPARE(host.canvas->picture().size(), QSize(250, 169));
        // Painting reads the cached background; a fresh render must not fail.
        QVERIFY(!host.canvas->grab().isNull());
    }

    // A full page's picture is decoded at the width the page is drawn at (in steps), and again,
    // wider, when the canvas grows; the smaller copy shows meanwhile, without a spinner.
    void pictureDecodedAtTheWidthShown()
    {
        Host host(threeAreas());
        host.image = test::pngBytes(2500, 1686);
        host.push();
        QTRY_VERIFY(!host.canvas->isDecoding());
        const int shown = int(std::ceil(2500 * host.canvas->scale() * host.canvas->devicePixelRatioF()));
        QCOMPARE(host.canvas->picture().width(), (shown + 255) / 256 * 256);
        QVERIFY(host.canvas->picture().width() < 2500);

        const int before = host.canvas->picture().width();
        host.canvas->resize(host.canvas->width() * 2, host.canvas->height() * 2);
        QVERIFY(host.canvas->isDecoding());
        QVERIFY(!host.canvas->showsSpinner());
        QCOMPARE(host.canvas->picture().width(), before);
        QTRY_VERIFY(!host.canvas->isDecoding());
        QVERIFY(host.canvas->picture().width() > before);
        QCOMPARE(host.canvas->picture().height() * 2500 / host.canvas->picture().width(), 1686);
    }

    void newInputs()
    {
        Host host(threeAreas());
        host.moveTo(host.centreOf(2));
        QCOMPARE(host.canvas->hoveredArea().value_or(-1), 2);
        host.areas.removeLast();
        host.push();
        QVERIFY(!host.canvas->hoveredArea());
        // Indexes past the areas are skipped.
        host.selection = {7, 1};
        host.push();
        QCOMPARE(host.canvas->state().sel(), QList<int>({1}));
        host.key(Qt::Key_Right);
        QCOMPARE(host.areas.at(1).x, 810);

        // Another page (a new key) drops a drag under way without a commit.
        const qsizetype commits = host.commits.size();
        host.press(host.centreOf(0));
        host.moveTo(host.centreOf(0) + QPoint(40, 0));
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::move);
        RichMenuCanvasConfig next = host.canvas->config();
        next.key = u"canvas-p2-large"_s;
        host.canvas->setConfig(next);
        QCOMPARE(host.canvas->state().op(), RichMenuCanvasState::Op::none);
        host.release(host.centreOf(0) + QPoint(40, 0));
        QCOMPARE(host.commits.size(), commits);
    }

    void hoverRow_data()
    {
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("selected");
        QTest::newRow("tappable") << true << false;
        QTest::newRow("tappable, selected") << true << true;
        QTest::newRow("not tappable") << false << false;
    }
    void hoverRow()
    {
        QFETCH(bool, tappable);
        QFETCH(bool, selected);
        int taps = 0;
        std::function<void()> tap;
        if (tappable)
            tap = [&taps] { ++taps; };
        auto *label = new QLabel(u"第 1 頁"_s);
        RmHoverRow row(label, tap, selected, QMargins(12, 8, 12, 8));
        row.resize(240, 48);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(row.isTappable(), tappable);
        QCOMPARE(row.cursor().shape(), tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&row, &enter);
        QCOMPARE(row.isHovered(), tappable);
        const QImage hovered = row.grab().toImage();
        // The selection bar: 3 wide at the left, 10 short of the top and the bottom.
        const QColor bar = hovered.pixelColor(1, 24);
        QCOMPARE(bar == currentTheme().scheme.primary, selected);
        QVERIFY(hovered.pixelColor(1, 5) != currentTheme().scheme.primary);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        QCOMPARE(row.isHovered(), false);
        QCOMPARE(row.grab().toImage().pixelColor(1, 24) == currentTheme().scheme.primary, selected);
        // Without a tap action the hover tint never shows.
        QCOMPARE(hovered.pixelColor(200, 4) == currentTheme().tokens.rowHover, tappable && !selected);

        // The whole row is the target, the label on it included.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(230, 40));
        QCOMPARE(taps, tappable ? 2 : 0);
    }
};

QTEST_MAIN(TestRichMenuCanvas)
#include "tst_richmenu_canvas.moc"
