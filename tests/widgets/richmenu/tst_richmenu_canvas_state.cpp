// The canvas's interaction core driven with synthetic view positions, and the painters drawn on
// small pictures.
#include "widgets/richmenu/richmenu_canvas_state.h"
#include "widgets/richmenu/richmenu_painters.h"

#include <QPainter>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

using Op = RichMenuCanvasState::Op;
using Handle = RichMenuCanvasState::Handle;

// Sets the geometry only. Other members, such as action, keep what a default-constructed area
// holds.
RichMenuArea areaAt(int x, int y, int w, int h)
{
    RichMenuArea a;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    return a;
}

// The page's side of the canvas: the selection it was handed and the commits it took.
struct Page {
    QList<RichMenuArea> areas;
    QList<int> selection;
    bool snap = false;
    bool drawMode = false;
    bool readOnly = false;
    // Counts the calls rather than the changes, so a test can tell that an unchanged selection was
    // not reported again.
    int selectCalls = 0;
    QList<std::pair<QList<RichMenuArea>, QString>> commits;
    // Areas the canvas asked to create. They are recorded here and not added to areas, so a drawn
    // area never becomes one that later presses can hit.
    QList<RichMenuArea> created;
    RichMenuCanvasState canvas;

    // At the default scale of 0.4 one view pixel is 2.5 page pixels, which is the factor behind
    // most of the numbers in the tests below.
    explicit Page(QList<RichMenuArea> list, double scale = 0.4) : areas(std::move(list))
    {
        push();
        canvas.setScale(scale);
    }
    // Hands the canvas a fresh snapshot of all inputs. Changing a member such as snap, readOnly or
    // selection has no effect on the canvas until this is called.
    void push()
    {
        RmCanvasInputs in;
        in.areas = areas;
        in.selection = selection;
        in.snap = snap;
        in.drawMode = drawMode;
        in.readOnly = readOnly;
        // Runs inside the canvas's own pointer handling and pushes the new selection straight
        // back, so the canvas must cope with setInputs() in the middle of a gesture, as during a
        // band selection.
        in.select = [this](const QList<int> &s) {
            ++selectCalls;
            selection = s;
            push();
        };
        // Stores the new areas and pushes them back, so the following gesture starts from the
        // committed positions. The third argument is ignored here.
        in.commit = [this](const QList<RichMenuArea> &a, const QString &label, const std::optional<QString> &) {
            commits.append({a, label});
            areas = a;
            push();
        };
        // A read-only page leaves create empty, so the canvas has to do without that callback.
        if (!readOnly)
            in.create = [this](const RichMenuArea &a) { created.append(a); };
        canvas.setInputs(in);
    }
    // The view position of a page position.
    QPointF view(double x, double y) const
    {
        // The inverse of the canvas's toReal(): scale first, then add the margin, which is in view
        // pixels and does not scale. At 0.4 with a margin of 14, page position (300, 300) becomes
        // view position (134, 134).
        return {x * canvas.scale() + RichMenuCanvasState::kMargin, y * canvas.scale() + RichMenuCanvasState::kMargin};
    }
    // One whole gesture with the primary button: press, a stop halfway, the end point, release.
    // Both points are in view pixels, so callers convert page positions with view() first.
    void drag(QPointF from, QPointF to, bool shift = false)
    {
        canvas.pointerDown(from, true, shift);
        canvas.onMove((from + to) / 2);
        canvas.onMove(to);
        canvas.pointerUp();
    }
};

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Runs of painted pixels along one row or column.
int runsAlong(const QImage &image, bool row, int at)
{
    int runs = 0;
    bool inside = false;
    const int length = row ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const bool painted = qAlpha(row ? image.pixel(i, at) : image.pixel(at, i)) > 0;
        if (painted && !inside)
            ++runs;
        // Remembering the previous pixel makes a run count once, at its first painted pixel.
        inside = painted;
    }
    return runs;
}

} // namespace

class TestRichMenuCanvasState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometry()
    {
        Page page({areaAt(0, 0, 100, 100)});
        for (double scale : {0.2, 0.4, 1.0}) {
            page.canvas.setScale(scale);
            // View position (14, 14) is the page's origin at every scale, because the margin is
            // taken off before dividing by the scale.
            QCOMPARE(page.canvas.toReal({14, 14}), QPointF(0, 0));
        }
        page.canvas.setScale(0.4);
        // View (4, 2) lies in the margin: (4 − 14) / 0.4 = −25 and (2 − 14) / 0.4 = −30, both
        // clamped to the page's edge at 0.
        QCOMPARE(page.canvas.clampReal(page.canvas.toReal({4, 2})), QPointF(0, 0));
        // The four numbers are left, top, right and bottom, not a width and height. The corners
        // come in any order and are clamped to the page: −30 becomes 0 and 2000 becomes 1686.
        QCOMPARE(page.canvas.realBox({10, 10}, {-30, 2000}, false), (RmBox{0, 10, 10, 1686}));
        // With snapping on, the edges go to the nearest ten: 1234 to 1230, 1 to 0, and the halfway
        // value 5 up to 10.
        QCOMPARE(page.canvas.realBox({1234, 5}, {1, 1}, true), (RmBox{0, 0, 1230, 10}));

        // The layout: the width decides unless a bounded height is tighter.
        QCOMPARE(page.canvas.layout(2528, std::nullopt), 1.0);
        // Width gives (2528 − 28) / 2500 = 1.0, height gives (871 − 28) / 1686 = 0.5, and the
        // smaller one wins. The 28 is the margin on both sides.
        QCOMPARE(page.canvas.layout(2528, 871), 0.5);
        // A width of 50 would leave 22 view pixels after the margins; the page is never laid out
        // narrower than 80.
        QCOMPARE(page.canvas.layout(50, std::nullopt), 80.0 / 2500);

        page.selection = {3, -1, 7, 3};
        page.areas = {areaAt(0, 0, 10, 10), areaAt(0, 0, 10, 10), areaAt(0, 0, 10, 10), areaAt(0, 0, 10, 10),
                      areaAt(0, 0, 10, 10)};
        page.push();
        // With five areas, −1 and 7 point at nothing and are dropped. Order and duplicates are
        // kept, so 3 stays twice.
        QCOMPARE(page.canvas.sel(), QList<int>({3, 3}));
    }

    void aShortPressIsAClick()
    {
        Page page({areaAt(100, 100, 500, 500), areaAt(1000, 100, 500, 500)});
        page.selection = {0, 1};
        page.push();
        const QPointF down = page.view(300, 300);
        page.canvas.pointerDown(down, true, false);
        QCOMPARE(page.canvas.pendingOp(), Op::move);
        // Pressing a member of a multi-selection must not collapse it at once, or the group could
        // never be dragged. The collapse waits for a release that comes without a move.
        QVERIFY(page.canvas.collapseOnUp());
        page.canvas.onMove(down + QPointF(2.9, 0));
        // At 2.9 view pixels the move is still only pending: no operation runs and there is no
        // preview.
        QCOMPARE(page.canvas.op(), Op::none);
        QVERIFY(!page.canvas.preview());
        page.canvas.pointerUp();
        QVERIFY(page.commits.isEmpty());
        // The release collapsed the multi-selection onto the pressed area.
        QCOMPARE(page.selection, QList<int>({0}));

        // Three view pixels start the move.
        page.canvas.pointerDown(down, true, false);
        page.canvas.onMove(down + QPointF(3, 0));
        QCOMPARE(page.canvas.op(), Op::move);
        page.canvas.cancel();
    }

    void moveCommitsOnceOnRelease()
    {
        Page page({areaAt(100, 100, 500, 500), areaAt(1000, 100, 500, 500), areaAt(100, 1000, 300, 300)});
        page.selection = {0, 1};
        page.push();
        const QList<RichMenuArea> before = page.areas;
        page.canvas.pointerDown(page.view(300, 300), true, false);
        page.canvas.onMove(page.view(350, 300));
        page.canvas.onMove(page.view(400, 340));
        // While dragging the page's areas stay as they were.
        QCOMPARE(page.areas, before);
        // The preview alone carries the dragged position: the pointer went from page x 300 to 400,
        // so the area's 100 becomes 200.
        QCOMPARE(page.canvas.preview()->at(0).x, 200);
        page.canvas.pointerUp();
        QCOMPARE(page.commits.size(), 1);
        QCOMPARE(page.commits.at(0).second, u"移動 2 個區塊"_s);
        // The whole gesture moved by (100, 40) page pixels. Both selected areas shift by the same
        // amount, so their distance stays 900.
        QCOMPARE(page.areas.at(0), areaAt(200, 140, 500, 500));
        QCOMPARE(page.areas.at(1), areaAt(1100, 140, 500, 500));
        QCOMPARE(page.areas.at(2), before.at(2));
        QVERIFY(!page.canvas.preview());
        QVERIFY(page.canvas.guideXs().isEmpty());

        // One area, back and forth to where it was: nothing to commit.
        page.selection = {2};
        page.push();
        page.canvas.pointerDown(page.view(200, 1100), true, false);
        page.canvas.onMove(page.view(260, 1100));
        // The pointer went 24 view pixels out, well past the click threshold, so a move really
        // ran. It ends with a zero offset, and the count of commits stays at 1.
        page.canvas.onMove(page.view(200, 1100));
        page.canvas.pointerUp();
        QCOMPARE(page.commits.size(), 1);
        page.drag(page.view(200, 1100), page.view(260, 1100));
        // The label follows the number of areas moved: a single one has no count in it.
        QCOMPARE(page.commits.constLast().second, u"移動區塊"_s);
    }

    void snapThresholdFollowsTheScale()
    {
        // Another area's left edge 18 page pixels right of the dragged one's: pulled at 0.4 (20),
        // not at 1.0 (8).
        for (auto [scale, snapped] : {std::pair{0.4, true}, std::pair{1.0, false}}) {
            Page page({areaAt(100, 100, 200, 200), areaAt(118, 900, 200, 200)}, scale);
            page.snap = true;
            page.selection = {0};
            page.push();
            // The drag is purely vertical, so x can only change through the pull of the other
            // area's edge. 118 is also no multiple of ten, so rounding to tens could not produce
            // it.
            page.drag(page.view(200, 200), page.view(200, 300) + QPointF(0, 0.3));
            QCOMPARE(page.areas.at(0).x == 118, snapped);
        }
    }

    void aMoveBeforeTheLayoutIsIgnored()
    {
        // Scale 0 stands for a canvas not laid out yet. View distances cannot be turned into page
        // distances then, so the gesture must never leave its pending state.
        Page page({areaAt(100, 100, 500, 500)}, 0);
        page.selection = {0};
        page.push();
        page.canvas.pointerDown({100, 100}, true, false);
        page.canvas.onMove({300, 300});
        QCOMPARE(page.canvas.op(), Op::none);
        page.canvas.pointerUp();
        QVERIFY(page.commits.isEmpty());
    }

    void resizeByTheTopHandle()
    {
        Page page({areaAt(500, 500, 600, 400)});
        page.selection = {0};
        page.push();
        const QRectF r = page.canvas.toView(page.areas.at(0));
        const QPointF top(r.center().x(), r.top());
        // The handle reaches beyond its drawn point: a press 9 view pixels off in both directions
        // still hits it.
        QCOMPARE(page.canvas.hitHandle(top + QPointF(9, -9)), Handle::t);
        page.drag(top, top + QPointF(30, -40));
        QCOMPARE(page.commits.size(), 1);
        QCOMPARE(page.commits.at(0).second, u"縮放區塊"_s);
        // The top edge moves by −40 / 0.4 = −100, so y goes from 500 to 400 and the height from
        // 400 to 500, which leaves the bottom at 900. The 30 pixels sideways do nothing, since
        // this handle only moves the top edge.
        QCOMPARE(page.areas.at(0), areaAt(500, 400, 600, 500));

        // A small area on screen has corner handles only.
        Page small({areaAt(500, 500, 100, 400)});
        small.selection = {0};
        small.push();
        // 100 page pixels are 40 on screen, too narrow for the edge handles, although the height
        // of 160 would have room.
        QCOMPARE(small.canvas.handles().size(), 4);
    }

    void bandSelection()
    {
        Page page({areaAt(100, 100, 200, 200), areaAt(500, 100, 200, 200), areaAt(900, 100, 200, 200),
                   areaAt(100, 900, 200, 200)});
        page.selection = {3};
        page.push();
        // With Shift: the earlier selection first, covered areas after it.
        page.canvas.pointerDown(page.view(50, 50), true, true);
        page.canvas.onMove(page.view(600, 400));
        // The band ends at x 600, halfway through area 1 (500 to 700). Touching an area is enough;
        // it need not be enclosed.
        QCOMPARE(page.selection, QList<int>({3, 0, 1}));
        page.canvas.onMove(page.view(1000, 400));
        QCOMPARE(page.selection, QList<int>({3, 0, 1, 2}));
        // Back again: the base stays, only the uncovered drop.
        page.canvas.onMove(page.view(60, 60));
        // The band is always joined to the selection held at the press, not to the one of the
        // previous move. Otherwise areas could be added but never dropped again.
        QCOMPARE(page.selection, QList<int>({3}));
        page.canvas.pointerUp();

        // Without Shift the selection is cleared at the press; a band over exactly the selection
        // does not hand it over again.
        page.canvas.pointerDown(page.view(50, 50), true, false);
        QVERIFY(page.selection.isEmpty());
        page.canvas.onMove(page.view(400, 400));
        QCOMPARE(page.selection, QList<int>({0}));
        const int calls = page.selectCalls;
        page.canvas.onMove(page.view(420, 420));
        // The wider band still touches area 0 alone, so the selection is the same and select is
        // not called.
        QCOMPARE(page.selectCalls, calls);
        page.canvas.pointerUp();
    }

    void clicksAndShift()
    {
        Page page({areaAt(100, 100, 500, 500), areaAt(300, 300, 500, 500)});
        // The topmost (last) area wins where two lie over each other, until one is selected.
        page.canvas.pointerDown(page.view(400, 400), true, false);
        page.canvas.pointerUp();
        // (400, 400) lies in both areas, and area 1 is drawn last.
        QCOMPARE(page.selection, QList<int>({1}));
        page.canvas.pointerDown(page.view(150, 150), true, true);
        page.canvas.pointerUp();
        // (150, 150) lies in area 0 only. Shift appends it, so it becomes the last selected one.
        QCOMPARE(page.selection, QList<int>({1, 0}));
        // Where both lie, the last selected is hit first: Shift takes it out again.
        page.canvas.pointerDown(page.view(400, 400), true, true);
        // A press that takes an area out of the selection must not leave a move pending on it.
        QCOMPARE(page.canvas.pendingOp(), Op::none);
        page.canvas.pointerUp();
        QCOMPARE(page.selection, QList<int>({1}));
        // Not the primary button: nothing.
        page.canvas.pointerDown(page.view(2000, 1500), false, false);
        // The position is empty ground, where a primary press would have cleared the selection.
        QCOMPARE(page.selection, QList<int>({1}));
    }

    void drawMode()
    {
        Page page({areaAt(100, 100, 500, 500)});
        page.drawMode = true;
        page.snap = true;
        page.push();
        page.drag(page.view(1003, 604), page.view(1398, 1002));
        QCOMPARE(page.created.size(), 1);
        // Each corner is snapped by itself: (1003, 604) to (1000, 600) and (1398, 1002) to (1400,
        // 1000), which gives 400 × 400.
        QCOMPARE(page.created.at(0).x, 1000);
        QCOMPARE(page.created.at(0).y, 600);
        QCOMPARE(page.created.at(0).w, 400);
        QCOMPARE(page.created.at(0).h, 400);
        // The number is one more than the count of areas the page already has.
        QCOMPARE(page.created.at(0).action.label, u"按鈕 2"_s);

        // Smaller than 50 × 50: nothing; a click on an area selects it alone.
        page.drag(page.view(1000, 600), page.view(1040, 900));
        QCOMPARE(page.created.size(), 1);
        page.canvas.pointerDown(page.view(200, 200), true, false);
        page.canvas.pointerUp();
        QCOMPARE(page.selection, QList<int>({0}));
        page.canvas.pointerDown(page.view(2000, 1500), true, false);
        page.canvas.pointerUp();
        QVERIFY(page.selection.isEmpty());

        // Read-only: no drawing, no moving.
        page.readOnly = true;
        page.selection = {0};
        page.push();
        // Starts on the selected area with draw mode still on, so it would either draw or move if
        // the page were editable.
        page.drag(page.view(200, 200), page.view(900, 900));
        QVERIFY(page.commits.isEmpty());
        QCOMPARE(page.created.size(), 1);
    }

    void newInputsClearAStaleHover()
    {
        Page page({areaAt(100, 100, 500, 500), areaAt(1000, 100, 500, 500)});
        // Index 1 is valid now, but the next push leaves a single area, so keeping it would point
        // past the end of the list.
        page.canvas.setHovered(1);
        page.areas = {areaAt(100, 100, 500, 500)};
        page.push();
        QVERIFY(!page.canvas.hovered());
    }

    // ---- Painters -----------------------------------------------------------------------------

    void stageDots()
    {
        QImage one = blank(20, 20);
        QPainter p(&one);
        StagePainter(Qt::black).paint(p, one.size());
        // The painter has to be ended before the image is read or compared; the painter tests
        // below follow the same order.
        p.end();
        QVERIFY(qAlpha(one.pixel(9, 9)) > 0);
        QCOMPARE(qAlpha(one.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(one.pixel(18, 18)), 0);

        QImage none = blank(27, 9);
        QPainter q(&none);
        StagePainter(Qt::black).paint(q, none.size());
        q.end();
        // An image only 9 high has no room for a dot, so the result equals an untouched one.
        QCOMPARE(none, blank(27, 9));

        QVERIFY(!StagePainter(Qt::black).shouldRepaint(StagePainter(Qt::black)));
        QVERIFY(StagePainter(Qt::black).shouldRepaint(StagePainter(Qt::white)));
        QCOMPARE(StagePainter::dotColor(true).rgba(), 0x1FFFFFFFu);
        QCOMPARE(StagePainter::dotColor(false).rgba(), 0x14000000u);
    }

    void dashedOutline()
    {
        QImage image = blank(20, 10);
        QPainter p(&image);
        DashedRectPainter(Qt::black).paint(p, image.size());
        p.end();
        // The bottom edge, drawn from its right end: dashes 20–15, 11–6, 2–0.
        QCOMPARE(runsAlong(image, true, 9), 3);
        QCOMPARE(qAlpha(image.pixel(17, 9)) > 0, true);
        QCOMPARE(qAlpha(image.pixel(13, 9)), 0);

        QImage empty = blank(20, 10);
        QPainter q(&empty);
        // The size passed in decides, not the image: with no width nothing may be drawn.
        DashedRectPainter(Qt::black).paint(q, QSizeF(0, 10));
        q.end();
        QCOMPARE(empty, blank(20, 10));
    }

    void grid()
    {
        // Drawn at a tenth of the page size. Lines every 250 page pixels give 9 inside a width of
        // 2500, 3 inside 843 and 6 inside 1686; the page's own edges get none.
        for (auto [height, rows] : {std::pair{843, 3}, std::pair{1686, 6}}) {
            QImage image = blank(250, int(std::ceil(height / 10.0)));
            QPainter p(&image);
            GridPainter(Qt::black, height).paint(p, image.size());
            p.end();
            // Row 3 and column 3 lie between lines, so each count meets only the lines that cross
            // it.
            QCOMPARE(runsAlong(image, true, 3), 9);
            QCOMPARE(runsAlong(image, false, 3), rows);
        }
        QVERIFY(!GridPainter(Qt::black, 843).shouldRepaint(GridPainter(Qt::black, 843)));
        QVERIFY(GridPainter(Qt::black, 843).shouldRepaint(GridPainter(Qt::black, 1686)));
    }

    void thumb()
    {
        const QList<RichMenuArea> areas{areaAt(0, 0, 1250, 843)};
        QImage image = blank(100, 68);
        QPainter p(&image);
        ThumbPainter(areas, 1686, Qt::blue, Qt::red).paint(p, image.size());
        p.end();
        // The scale is 100 / 2500 = 0.04, so the area covers about 50 × 34 pixels from the corner.
        // (20, 15) is inside it and (70, 50) is not.
        QCOMPARE(image.pixelColor(20, 15), QColor(Qt::blue));
        QCOMPARE(qAlpha(image.pixel(70, 50)), 0);

        const ThumbPainter before(areas, 1686, Qt::blue, Qt::red);
        // A different page height alone asks for no repaint, unlike a new colour or a new list.
        QVERIFY(!ThumbPainter(areas, 843, Qt::blue, Qt::red).shouldRepaint(before));
        QVERIFY(ThumbPainter(areas, 1686, Qt::green, Qt::red).shouldRepaint(before));
        const QList<RichMenuArea> equal{areaAt(0, 0, 1250, 843)};
        // Same contents, but a list built separately. It counts as changed, so the comparison is
        // not by value.
        QVERIFY(ThumbPainter(equal, 1686, Qt::blue, Qt::red).shouldRepaint(before));
    }

    void overlay()
    {
        const QRectF frame(20, 20, 60, 40);
        QImage image = blank(100, 80);
        QPainter p(&image);
        OverlayPainter(frame, {}, 2500, 1686, QFont()).paint(p, image.size());
        p.end();
        // Outside the frame lies a shade of alpha 0x99, inside it stays clear, and the frame's
        // left edge at x 20 is white.
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0x99);
        QCOMPARE(qAlpha(image.pixel(50, 40)), 0);
        QCOMPARE(image.pixelColor(20, 40), QColor(Qt::white));

        const QList<RichMenuArea> areas{areaAt(0, 0, 2500, 1686)};
        const OverlayPainter before(frame, areas, 2500, 1686, QFont());
        QVERIFY(!OverlayPainter(frame, areas, 2500, 1686, QFont()).shouldRepaint(before));
        QVERIFY(OverlayPainter(frame, areas, 2500, 843, QFont()).shouldRepaint(before));
        QVERIFY(OverlayPainter(frame.adjusted(1, 0, 0, 0), areas, 2500, 1686, QFont()).shouldRepaint(before));

        // With an area: its outline and its number pill inside the frame.
        QImage withArea = blank(100, 80);
        QPainter q(&withArea);
        OverlayPainter(frame, areas, 2500, 1686, QFont()).paint(q, withArea.size());
        q.end();
        // Without areas the inside of the frame is fully transparent, so paint here can only come
        // from the area.
        QVERIFY(qAlpha(withArea.pixel(34, 34)) > 0);
    }
};

// Supplies main() with an application object, which QFont needs. The class is declared in this
// .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestRichMenuCanvasState)
#include "tst_richmenu_canvas_state.moc"
