/*
 * Checks the geometry behind a menu editor: snapping, dragging and resizing areas, the layout
 * commands, and the generators that cut a page or an area into cells. The table-driven tests come
 * in pairs, a _data() slot with the rows and a slot that runs one row and compares the outcome as
 * text made by describe(). Each test builds its own areas, so no order of the slots matters. Where
 * no valid index or no offset is left, moving, deleting, aligning and distributing must return the
 * given list itself, which isSharedWith() shows.
 */
#include "models/richmenu/richmenu_models.h"
#include "models/richmenu/richmenu_tools.h"

#include <QtTest>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

using Areas = QList<RichMenuArea>;

// Heights of the two page sizes in pixels. The small height is half the large one, so 843 is also
// the middle line of a large page.
constexpr int kLarge = 1686;
constexpr int kSmall = 843;

// The action keeps its defaults apart from the label, which makes it possible to follow an area
// through a command.
RichMenuArea area(int x, int y, int w, int h, const QString &label = QString())
{
    RichMenuArea a{x, y, w, h, {}};
    a.action.label = label;
    return a;
}

// "(x,y,w,h)" per area, with the action's label when it has one.
QString describe(const Areas &areas)
{
    QStringList parts;
    for (const RichMenuArea &a : areas) {
        QString s = u"(%1,%2,%3,%4)"_s.arg(a.x).arg(a.y).arg(a.w).arg(a.h);
        if (!a.action.label.isEmpty())
            s += a.action.label;
        parts << s;
    }
    return parts.join(u' ');
}

// An empty list gives "[]", so a row can expect "no guides" or "no tracks" explicitly.
QString describe(const QList<int> &ints)
{
    QStringList parts;
    for (int v : ints)
        parts << QString::number(v);
    return u'[' + parts.join(u',') + u']';
}

// Prints the four edges, not a position and a size: right and bottom are coordinates.
QString describe(const RmBox &b) { return u"%1,%2,%3,%4"_s.arg(b.left).arg(b.top).arg(b.right).arg(b.bottom); }

} // namespace


// Coordinates are page pixels counted from the top left. Several tables use an empty expected text
// to mean that the same list comes back, so a row that expects a change must spell out its areas.
class TestRichMenuTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Placing helpers of the model library -----------------------------------------------

    void snapToGrid_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("snapped");
        // Tens are rounded: 95.49 becomes 95 and gives 950, while 95.5 in the next row becomes 96
        // and gives 960.
        QTest::newRow("954.9") << 954.9 << 950;
        QTest::newRow("955 half up") << 955.0 << 960;
        // −0.5 tens becomes −1, so negative halves go away from zero, as positive ones do.
        QTest::newRow("-5 half away from zero") << -5.0 << -10;
        QTest::newRow("-4.9") << -4.9 << 0;
        QTest::newRow("-15") << -15.0 << -20;
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("1250") << 1250.0 << 1250;
        // The value would not fit an int, so it ends at 2^30 = 1073741824. That limit is not a
        // multiple of 10: a saturated result does not lie on the grid.
        QTest::newRow("huge saturates") << 1e300 << (1 << 30);
        QTest::newRow("huge negative saturates") << -1e300 << -(1 << 30);
        // Converting a NaN to int is undefined in C++, so it needs a defined result of its own, 0.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
    }
    void snapToGrid()
    {
        QFETCH(double, v);
        QFETCH(int, snapped);
        QCOMPARE(snap10(v), snapped);
    }

    void newArea_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<Areas>("areas");
        QTest::addColumn<QString>("expected");

        // The centred position on the grid: (2500 − 600) / 2 = 950, and (843 − 420) / 2 = 211.5,
        // which snaps to 210. On the large page (1686 − 500) / 2 = 593 snaps to 590.
        QTest::newRow("empty small page") << u"small"_s << Areas{} << "(950,210,600,420)按鈕 1";
        QTest::newRow("empty large page") << u"large"_s << Areas{} << "(950,590,600,500)按鈕 1";
        // A position counts as taken when an area has the same top left corner, whatever its size.
        // The new area then moves 60 right and down, and its number is the count of areas plus
        // one.
        QTest::newRow("taken once") << u"large"_s << Areas{area(950, 590, 10, 10)} << "(1010,650,600,500)按鈕 2";
        // Both coordinates must match one area: here x comes from one and y from another, so the
        // place is free.
        QTest::newRow("same x only is free") << u"large"_s << Areas{area(950, 0, 10, 10), area(0, 590, 10, 10)}
                                             << "(950,590,600,500)按鈕 3";
        // The search starts again at (950, 210) and shifts twice, although the taken places are
        // listed in the opposite order.
        QTest::newRow("cascade") << u"small"_s << Areas{area(1010, 270, 1, 1), area(950, 210, 1, 1)}
                                 << "(1070,330,600,420)按鈕 3";
        // On a large page the cascade reaches (1900, 1186) after 16 steps and stays there; the
        // position is used after 20 shifts even though it is taken.
        Areas full;
        // Takes all places of the cascade. The limits are 2500 − 600 = 1900 and 1686 − 500 = 1186;
        // y reaches its limit at k = 10 and x at k = 16. These are 17 areas, so the new one is
        // number 18.
        for (int k = 0; k <= 16; ++k)
            full.append(area(std::min(950 + 60 * k, 1900), std::min(590 + 60 * k, 1186), 1, 1));
        QTest::newRow("after 20 shifts") << u"large"_s << full << "(1900,1186,600,500)按鈕 18";
    }
    void newArea()
    {
        QFETCH(QString, size);
        QFETCH(Areas, areas);
        QFETCH(QString, expected);
        const RichMenuArea a = newAreaFor(size, areas);
        QCOMPARE(describe({a}), expected);
        // Compares the whole action, while the text above shows just its label.
        QCOMPARE(a.action, defaultActionFor(int(areas.size()) + 1));
    }

    void defaultAction()
    {
        const RichMenuAction a = defaultActionFor(3);
        QCOMPARE(a.type, u"message"_s);
        QCOMPARE(a.label, u"按鈕 3"_s);
        // A message button sends its own label as text until it is edited, so both must carry the
        // same number.
        QCOMPARE(a.text, u"按鈕 3"_s);
        QVERIFY(a.data.isEmpty());
        QVERIFY(a.uri.isEmpty());
        QCOMPARE(a.page, std::nullopt);
    }

    void splitting_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("n");
        // Compared for totals from 0 up, since the test calls splitEven for those alone. The rows
        // with a negative total test splitEvenSigned.
        QTest::addColumn<QString>("even");   // splitEven
        QTest::addColumn<QString>("withSign"); // splitEvenSigned

        QTest::newRow("10 in 3") << 10 << 3 << "[4,3,3]" << "[4,3,3]";
        QTest::newRow("2 in 3") << 2 << 3 << "[1,1,0]" << "[1,1,0]";
        QTest::newRow("9 in 3") << 9 << 3 << "[3,3,3]" << "[3,3,3]";
        QTest::newRow("0 in 2") << 0 << 2 << "[0,0]" << "[0,0]";
        QTest::newRow("7 in 1") << 7 << 1 << "[7]" << "[7]";
        // A count of zero or less gives an empty list; the total must not be divided by it.
        QTest::newRow("7 in 0") << 7 << 0 << "[]" << "[]";
        QTest::newRow("7 in -1") << 7 << -1 << "[]" << "[]";
        // −10 / 3 is −3 with a remainder of −1, and the remainder goes to the earliest parts one
        // unit each: −4, −3, −3, which adds up to −10 again.
        QTest::newRow("-10 in 3") << -10 << 3 << "[-3,-3,-3]" << "[-4,-3,-3]";
        QTest::newRow("-1 in 2") << -1 << 2 << "[0,0]" << "[-1,0]";
        QTest::newRow("-10 in 0") << -10 << 0 << "[]" << "[]";
        QTest::newRow("lowest int") << INT_MIN << 2 << "[-1073741824,-1073741824]" << "[-1073741824,-1073741824]";
        QTest::newRow("lowest int in 1") << INT_MIN << 1 << "" << "[-2147483648]";
        // −2147483648 / 3 is −715827882 with a remainder of −2, so the first two parts get one
        // more. The total must not be negated on the way, as its positive counterpart does not fit
        // an int.
        QTest::newRow("lowest int in 3") << INT_MIN << 3 << "" << "[-715827883,-715827883,-715827882]";
    }
    void splitting()
    {
        QFETCH(int, total);
        QFETCH(int, n);
        QFETCH(QString, even);
        QFETCH(QString, withSign);
        QCOMPARE(describe(splitEvenSigned(total, n)), withSign);
        if (total >= 0)
            QCOMPARE(describe(splitEven(total, n)), even);
    }

    // ---- Boxes and moves --------------------------------------------------------------------

    void boxes()
    {
        const RichMenuArea a = area(100, 200, 300, 400);
        QCOMPARE(describe(RmBox::of(a)), u"100,200,400,600"_s);
        QCOMPARE(RmBox::of(a).width(), 300);
        QCOMPARE(RmBox::of(a).height(), 400);
        QCOMPARE(RmBox::unionOf({a}), RmBox::of(a));
        // Takes the smallest left and top and the largest right and bottom, which may come from
        // different areas: 50 from the second, 200 from the first, 1005 from the third and 710
        // from the second.
        QCOMPARE(describe(RmBox::unionOf({a, area(50, 700, 10, 10), area(1000, 250, 5, 5)})), u"50,200,1005,710"_s);
        // Without areas the starting values remain: an inverted box whose left lies far right of
        // its right. Code that uses the union has to expect it for an empty selection.
        QCOMPARE(describe(RmBox::unionOf({})), u"1073741824,1073741824,-1073741824,-1073741824"_s);
    }

    void boxHits_data()
    {
        QTest::addColumn<RmBox>("box");
        QTest::addColumn<QString>("hit");

        // Touching is not hitting: the box ends at x = 400, where area 1 begins. One more pixel in
        // the next row takes it in.
        QTest::newRow("right edge on an area's x") << RmBox{0, 0, 400, 1000} << "[0,2]";
        QTest::newRow("one past it") << RmBox{0, 0, 401, 1000} << "[0,1,2]";
        QTest::newRow("top edge on an area's bottom") << RmBox{0, 300, 2500, 1686} << "[2]";
        // The box lies wholly within area 0 and contains none of its corners, so the test has to
        // be one of overlap.
        QTest::newRow("inside an area") << RmBox{150, 150, 160, 160} << "[0]";
        QTest::newRow("everything") << RmBox{0, 0, 2500, 1686} << "[0,1,2]";
        QTest::newRow("empty space") << RmBox{1000, 1000, 1200, 1200} << "[]";
        // The union of an empty selection can be passed on as it is and hits nothing.
        QTest::newRow("inverted box") << RmBox::unionOf({}) << "[]";
    }
    void boxHits()
    {
        QFETCH(RmBox, box);
        QFETCH(QString, hit);
        const Areas areas = {area(100, 100, 200, 200), area(400, 100, 100, 100), area(100, 400, 50, 50)};
        QCOMPARE(describe(areasInBox(areas, box)), hit);
    }

    void move_data()
    {
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("expected"); // empty: the given list itself

        // The limit applies to the box around the selection. Its left edge is at 100, so −150 is
        // cut to −100 for both areas and the distance between them stays the same.
        QTest::newRow("stopped together at the left")
            << QList<int>{0, 1} << -150 << 0 << kLarge << "(0,0,100,100) (800,200,100,100) (2300,1500,200,186)";
        QTest::newRow("both ways") << QList<int>{1} << 30 << -20 << kLarge
                                   << "(100,0,100,100) (930,180,100,100) (2300,1500,200,186)";
        // The area ends at 910, not 920: a repeated index must not add the offset twice.
        QTest::newRow("an index twice moves once")
            << QList<int>{1, 1} << 10 << 0 << kLarge << "(100,0,100,100) (910,200,100,100) (2300,1500,200,186)";
        // The bottom edge is at 300, which leaves 843 − 300 = 543 of the 700 asked for: 200 + 543
        // = 743.
        QTest::newRow("bottom of a small page")
            << QList<int>{1} << 0 << 700 << kSmall << "(100,0,100,100) (900,743,100,100) (2300,1500,200,186)";
        // Area 0 already touches the top, so nothing is left of the offset for the whole
        // selection, although area 1 alone had room to move up.
        QTest::newRow("offset cut to nothing at the top") << QList<int>{0, 1} << 0 << -300 << kLarge << "";
        QTest::newRow("offset cut to nothing in the corner") << QList<int>{2} << 50 << 10 << kLarge << "";
        QTest::newRow("no offset") << QList<int>{0} << 0 << 0 << kLarge << "";
        QTest::newRow("only indices out of range") << QList<int>{3, -1} << 10 << 10 << kLarge << "";
        QTest::newRow("no indices") << QList<int>{} << 10 << 10 << kLarge << "";
    }
    void move()
    {
        QFETCH(QList<int>, indices);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, height);
        QFETCH(QString, expected);
        const Areas areas = {area(100, 0, 100, 100), area(900, 200, 100, 100), area(2300, 1500, 200, 186)};
        const Areas before = areas;
        const Areas moved = moveAreasBy(areas, indices, dx, dy, height);
        if (expected.isEmpty()) {
            // Compares the data the lists share, not their values: a copy with equal areas would
            // fail here.
            QVERIFY(moved.isSharedWith(areas));
        } else {
            QVERIFY(!moved.isSharedWith(areas));
            QCOMPARE(describe(moved), expected);
        }
        QCOMPARE(areas, before);
    }

    void moveWiderThanTheImage()
    {
        // The lower bound wins when the bounds cross: a box wider than the image stays at 0.
        const Areas wide = {area(0, 0, 2600, 100)};
        // The offset may go no lower than 0 and no higher than 2500 − 2600 = −100. These limits
        // cross, so the order in which they are applied decides, and the left border must win.
        QVERIFY(moveAreasBy(wide, {0}, -10, 0, kLarge).isSharedWith(wide));
    }

    // ---- Snapping ---------------------------------------------------------------------------

    void candidates()
    {
        const SnapCandidates none = snapCandidates({}, kSmall);
        // The lines of the page come first: near border, far border, middle. Half of 843 is cut to
        // 421.
        QCOMPARE(none.xs, (QList<int>{0, 2500, 1250}));
        QCOMPARE(none.ys, (QList<int>{0, 843, 421}));

        const SnapCandidates some =
            snapCandidates({area(0, 843, 75, 101), area(1250, 0, 100, 1686), area(2400, 10, 100, 21)}, kLarge);
        // Each area offers its start, end and middle, and a line already in the list is not added
        // again. The first area brings 75 and 37, as its 0 is known and 37.5 is cut. The order
        // matters because nearestSnap keeps the earlier candidate in a tie.
        QCOMPARE(some.xs, (QList<int>{0, 2500, 1250, 75, 37, 1350, 1300, 2400, 2450}));
        QCOMPARE(some.ys, (QList<int>{0, 1686, 843, 944, 893, 10, 31, 20}));

        // 20,000 areas (k, k, 2, 2): each brings k + 2 anew, k and k + 1 came before; the page's
        // own lines come first.
        Areas many;
        // 60,000 lines are offered on each axis and 20,002 different ones remain.
        for (int k = 0; k < 20000; ++k)
            many.append(area(k, k, 2, 2));
        const SnapCandidates lines = snapCandidates(many, kLarge);
        // Area 0 offers 0, 2 and 1 in this order, hence the 2 before the 1. From then on each area
        // adds its end k + 2.
        QList<int> xs{0, 2500, 1250, 2, 1};
        QList<int> ys{0, 1686, 843, 2, 1};
        for (int v = 3; v <= 20001; ++v) {
            // The page's own lines already stand at the front and must not appear a second time.
            if (v != 2500 && v != 1250)
                xs.append(v);
            if (v != 1686 && v != 843)
                ys.append(v);
        }
        QCOMPARE(lines.xs, xs);
        QCOMPARE(lines.ys, ys);
    }

    void nearest_data()
    {
        QTest::addColumn<QList<double>>("edges");
        QTest::addColumn<QList<int>>("candidates");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("expected"); // "offset→candidate" or "none"

        // 95 and 105 are both 5 away from the edge; only a strictly smaller distance replaces the
        // first find.
        QTest::newRow("tie keeps the earlier candidate") << QList<double>{100} << QList<int>{95, 105} << 8.0 << "-5→95";
        // Both pairs are 3 apart. The edges form the outer order, so 100 with 97 wins, although
        // 203 comes first among the candidates.
        QTest::newRow("tie keeps the earlier edge") << QList<double>{100, 200} << QList<int>{203, 97} << 8.0 << "-3→97";
        QTest::newRow("a later edge strictly nearer wins") << QList<double>{100, 200} << QList<int>{96, 201} << 8.0
                                                           << "1→201";
        // The threshold itself still snaps: a distance of 8 passes with a threshold of 8, and 9 in
        // the next row does not.
        QTest::newRow("exactly the threshold snaps") << QList<double>{100} << QList<int>{108} << 8.0 << "8→108";
        QTest::newRow("beyond the threshold") << QList<double>{100} << QList<int>{109, 91} << 8.0 << "none";
        // Edges may lie between pixels, so the offset is a real number and must not be rounded
        // here.
        QTest::newRow("real edge") << QList<double>{99.5} << QList<int>{100} << 0.5 << "0.5→100";
        QTest::newRow("no candidates") << QList<double>{100} << QList<int>{} << 8.0 << "none";
        QTest::newRow("no edges") << QList<double>{} << QList<int>{100} << 8.0 << "none";
    }
    void nearest()
    {
        QFETCH(QList<double>, edges);
        QFETCH(QList<int>, candidates);
        QFETCH(double, threshold);
        QFETCH(QString, expected);
        const auto n = nearestSnap(edges, candidates, threshold);
        QCOMPARE(n ? QString::number(n->offset) + u'→' + QString::number(n->candidate) : u"none"_s, expected);
    }

    void move_snapped_data()
    {
        QTest::addColumn<RmBox>("box");
        QTest::addColumn<int>("height");
        QTest::addColumn<Areas>("others");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("expected"); // "dx dy [guide xs] [guide ys]"

        // −7.5 becomes −7: halves of an offset go up here, while halves on the grid go away from
        // zero. The other area's left edge is close, but with snapping off no guide may appear.
        QTest::newRow("snap off: rounded, no grid, no guides")
            << RmBox{100, 100, 300, 200} << kLarge << Areas{area(110, 100, 10, 10)} << false << 12.4 << -7.5 << 8.0
            << "12 -7 [] []";
        // The limits hold without snapping too: the box is already at the left border, and below
        // it are 843 − 800 = 43 pixels.
        QTest::newRow("snap off: inside the image")
            << RmBox{0, 700, 100, 800} << kSmall << Areas{} << false << -30.0 << 200.0 << 8.0 << "0 43 [] []";
        // No line lies within 4 pixels of an edge or the centre, so the grid of 10 takes over and
        // 13 becomes 10. The grid shows no guide.
        QTest::newRow("nothing near: the grid")
            << RmBox{100, 100, 300, 200} << kLarge << Areas{} << true << 13.0 << 0.0 << 4.0 << "10 0 [] []";
        // The centre would be at 100 + 1145 = 1245, 5 short of the middle line, so the offset
        // grows to 1150. The top still lies on the page's upper border, which gives the guide 0.
        QTest::newRow("centre onto the middle line")
            << RmBox{0, 0, 200, 100} << kLarge << Areas{} << true << 1145.0 << 0.0 << 8.0 << "1150 0 [1250] [0]";
        // The bottom would be at 497 and is pulled 3 further to 500. Edges of the moving box may
        // meet any line of another area, not just its counterpart.
        QTest::newRow("bottom onto another area's top")
            << RmBox{0, 0, 200, 100} << kLarge << Areas{area(1000, 500, 100, 100)} << true << 0.0 << 397.0 << 4.0
            << "0 400 [0] [500]";
        // The centre lies at 150.5 and would need an offset of 1099.5. Whole pixels give 1100 and
        // a centre of 1250.5, so a guide is kept when it is less than a pixel off.
        QTest::newRow("odd width: the centre guide within 1")
            << RmBox{0, 0, 301, 100} << kLarge << Areas{} << true << 1099.25 << 0.0 << 8.0 << "1100 0 [1250] [0]";
        // The left edge snaps from 2440 to 2450, but the right border allows an offset of 2500 −
        // 2300 = 1200. The left edge ends at 2200, far from its guide, so guides have to be
        // checked again after the limit.
        QTest::newRow("past the right border: flush, the far guide dropped")
            << RmBox{1000, 0, 1300, 100} << kLarge << Areas{area(2450, 1000, 50, 50)} << true << 1440.0 << 0.0 << 10.0
            << "1200 0 [] [0]";
        // The left edge snapped to 2500 and the limit moved it away, but now the right edge lies
        // on that line. A guide stays if any line of the box ends on it.
        QTest::newRow("past the right border onto the edge: guide kept")
            << RmBox{1000, 0, 1300, 100} << kLarge << Areas{} << true << 1505.0 << 0.0 << 8.0 << "1200 0 [2500] [0]";
        QTest::newRow("onto the bottom of a small page")
            << RmBox{0, 0, 100, 100} << kSmall << Areas{area(500, 900, 10, 10)} << true << 0.0 << 745.0 << 8.0
            << "0 743 [0] [843]";
        // The bottom snaps from 908 to 910, a line of an area below the small page. The limit of
        // 743 puts it at 843 instead, so the guide at 910 goes.
        QTest::newRow("past the bottom of a small page: the far guide dropped")
            << RmBox{0, 0, 100, 100} << kSmall << Areas{area(500, 900, 10, 10)} << true << 0.0 << 808.0 << 8.0
            << "0 743 [0] []";
    }
    void move_snapped()
    {
        QFETCH(RmBox, box);
        QFETCH(int, height);
        QFETCH(Areas, others);
        QFETCH(bool, snap);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, threshold);
        QFETCH(QString, expected);
        const SnapResult r = snapMove(box, height, others, snap, dx, dy, threshold);
        QCOMPARE(u"%1 %2 "_s.arg(r.dx).arg(r.dy) + describe(r.guideXs) + u' ' + describe(r.guideYs), expected);
    }

    void resize_data()
    {
        QTest::addColumn<QString>("handle"); // the moved edges: l, r, t, b
        QTest::addColumn<RichMenuArea>("start");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("expected"); // "area [guide xs] [guide ys]"

        const RichMenuArea a = area(100, 100, 200, 200);
        // The right edge would pass the left one. It stops at 100 + 50 = 150, the minimum width,
        // and the area does not flip over.
        QTest::newRow("right past the left edge stops at 50")
            << u"r"_s << a << kLarge << false << -500.0 << 0.0 << 8.0 << "(100,100,50,200) [] []";
        // The left edge is the moving one, so the right edge stays at 300 and the left stops at
        // 300 − 50 = 250.
        QTest::newRow("left past the right edge stops at 50")
            << u"l"_s << a << kLarge << true << 500.0 << 0.0 << 8.0 << "(250,100,50,200) [] []";
        QTest::newRow("bottom below a large image")
            << u"b"_s << area(100, 1500, 200, 100) << kLarge << false << 0.0 << 500.0 << 8.0 << "(100,1500,200,186) [] []";
        QTest::newRow("bottom below a small image")
            << u"b"_s << area(0, 700, 100, 100) << kSmall << true << 0.0 << 100.0 << 8.0 << "(0,700,100,143) [] []";
        // The top goes to 845 and snaps to 843. The bottom at 1200 stays, so the height grows to
        // 357.
        QTest::newRow("top onto the centre line")
            << u"t"_s << area(100, 900, 200, 300) << kLarge << true << 0.0 << -55.0 << 4.0 << "(100,843,200,357) [] [843]";
        QTest::newRow("nothing near: the grid")
            << u"r"_s << a << kLarge << true << 17.0 << 0.0 << 4.0 << "(100,100,220,200) [] []";
        // 110.5 rounds to 111 and the right edge stays at 300, which leaves a width of 189. The
        // rounding is done on the edge, so position and width cannot drift apart.
        QTest::newRow("without snap: rounded")
            << u"l"_s << a << kLarge << false << 10.5 << 0.0 << 8.0 << "(111,100,189,200) [] []";
        // The left edge snaps from 1245 to 1250, but the minimum width keeps it at 1060 − 50 =
        // 1010, so the guide no longer applies.
        QTest::newRow("a guide the limit moved away from is dropped")
            << u"l"_s << area(1000, 100, 60, 200) << kLarge << true << 245.0 << 0.0 << 8.0 << "(1010,100,50,200) [] []";
        // The axes are handled apart: the left edge snaps from 3 to the border at 0 with a guide,
        // while the top finds no line near 497 and takes the grid at 500.
        QTest::newRow("top-left corner")
            << u"lt"_s << area(500, 500, 400, 400) << kLarge << true << -497.0 << -3.0 << 8.0 << "(0,500,900,400) [0] []";
        QTest::newRow("left past the image")
            << u"l"_s << a << kLarge << false << -300.0 << 0.0 << 8.0 << "(0,100,300,200) [] []";
        // A small area against a border: the picture's bound wins over the 50-pixel minimum.
        QTest::newRow("small at the bottom right: bottom-right")
            << u"rb"_s << area(1915, 1652, 85, 34) << kLarge << false << 10.0 << 10.0 << 8.0 << "(1915,1652,95,34) [] []";
        // The right edge goes from 2003 back to 2000 on the grid. The bottom snaps from 1689 to
        // the border, so one axis has a guide and the other none.
        QTest::newRow("small at the bottom right, snapped: bottom-right")
            << u"rb"_s << area(1915, 1652, 85, 34) << kLarge << true << 3.0 << 3.0 << 8.0 << "(1915,1652,85,34) [] [1686]";
        // The minimum would put the right edge at 2470 + 50 = 2520. It stays at 2500, and the area
        // keeps its 30 pixels.
        QTest::newRow("small at the right: right") << u"r"_s << area(2470, 100, 30, 200) << kLarge << false << -10.0
                                                   << 0.0 << 8.0 << "(2470,100,30,200) [] []";
        // The minimum would put the left edge at 30 − 50 = −20, and the border holds it at 0.
        // Applying the two limits in the other order would push the area off the page.
        QTest::newRow("small at the left: left")
            << u"l"_s << area(0, 500, 30, 100) << kLarge << false << 20.0 << 0.0 << 8.0 << "(0,500,30,100) [] []";
        QTest::newRow("small at the top: top")
            << u"t"_s << area(100, 0, 100, 40) << kLarge << false << 0.0 << 10.0 << 8.0 << "(100,0,100,40) [] []";
        QTest::newRow("small at the bottom of a small page: bottom")
            << u"b"_s << area(0, 820, 100, 23) << kSmall << false << 0.0 << -5.0 << 8.0 << "(0,820,100,23) [] []";
        QTest::newRow("small at the top left: top-left")
            << u"lt"_s << area(0, 0, 30, 30) << kLarge << false << 5.0 << 5.0 << 8.0 << "(0,0,30,30) [] []";
        // Both axes meet the conflict at once: the right edge is held at 2500 instead of 2530 and
        // the top at 0 instead of −20.
        QTest::newRow("small at the top right: top-right")
            << u"rt"_s << area(2480, 0, 20, 30) << kLarge << false << -5.0 << 5.0 << 8.0 << "(2480,0,20,30) [] []";
        QTest::newRow("small at the bottom left: bottom-left")
            << u"lb"_s << area(0, 1660, 40, 26) << kLarge << false << 10.0 << -10.0 << 8.0 << "(0,1660,40,26) [] []";
    }
    void resize()
    {
        QFETCH(QString, handle);
        QFETCH(RichMenuArea, start);
        QFETCH(int, height);
        QFETCH(bool, snap);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, threshold);
        QFETCH(QString, expected);
        // The fields are filled by position: left, right, top, bottom. A corner handle such as
        // "lt" sets two of them.
        const RmEdges edges{handle.contains(u'l'), handle.contains(u'r'), handle.contains(u't'), handle.contains(u'b')};
        const ResizeResult r = snapResize(start, edges, height, {}, dx, dy, threshold, snap);
        QCOMPARE(describe({r.area}) + u' ' + describe(r.guideXs) + u' ' + describe(r.guideYs), expected);
        // Resizing changes geometry alone; what the button does has to survive it.
        QCOMPARE(r.area.action, start.action);
        // Whatever the handle, the area ends inside the picture.
        QVERIFY(r.area.x >= 0 && r.area.y >= 0 && r.area.x + r.area.w <= kRichMenuWidth && r.area.y + r.area.h <= height);
    }

    void resizeAgainstOthers()
    {
        // The right edge pulled onto another area's left edge; the others are candidates only.
        const RichMenuArea other = area(600, 0, 100, 100);
        // The right edge goes to 596 and snaps to 600. The top at 100 lies exactly on the other
        // area's bottom, yet it shows no guide, because edges that do not move take no part.
        const ResizeResult r = snapResize(area(100, 100, 200, 200), {.right = true}, kLarge, {other}, 296.0, 0.0, 8.0, true);
        QCOMPARE(describe({r.area}), u"(100,100,500,200)"_s);
        QCOMPARE(r.guideXs, QList<int>{600});
        QVERIFY(r.guideYs.isEmpty());
    }

    // ---- Layout commands --------------------------------------------------------------------

    void deleting()
    {
        Areas five;
        for (int i = 0; i < 5; ++i)
            five.append(area(i * 100, 0, 50, 50, QString::number(i)));
        // Indices mean positions in the given list. Removing 0 first must not shift what 2 refers
        // to, and their order must not matter.
        QCOMPARE(describe(deleteAreas(five, {2, 0})), u"(100,0,50,50)1 (300,0,50,50)3 (400,0,50,50)4"_s);
        // A repeated index removes one area, and 9 is ignored.
        QCOMPARE(describe(deleteAreas(five, {4, 4, 9})), describe(five.mid(0, 4)));
        QVERIFY(deleteAreas(five, {5, -1}).isSharedWith(five));
        QVERIFY(deleteAreas(five, {0, 1, 2, 3, 4}).isEmpty());
    }

    void duplicating_data()
    {
        QTest::addColumn<Areas>("areas");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("added"); // the appended areas
        QTest::addColumn<QString>("newIndices");

        QTest::newRow("40 right and down") << Areas{area(100, 100, 200, 200, u"a"_s)} << QList<int>{0} << kLarge
                                           << "(140,140,200,200)a" << "[1]";
        // 1990 + 40 = 2030 would pass the right border, so the copy stops at 2500 − 500 = 2000.
        // The other axis still moves by its full 40.
        QTest::newRow("kept inside on the right") << Areas{area(1990, 0, 500, 100)} << QList<int>{0} << kLarge
                                                  << "(2000,40,500,100)" << "[1]";
        QTest::newRow("kept inside at the bottom of a small page")
            << Areas{area(0, 800, 100, 43)} << QList<int>{0} << kSmall << "(40,800,100,43)" << "[1]";
        // Copies follow the order of the selection, not of the list. Both copies of area 1 land on
        // the same place, as the shift is measured from the original.
        QTest::newRow("selection order, an index twice copied twice")
            << Areas{area(0, 0, 50, 50, u"a"_s), area(500, 0, 50, 50, u"b"_s)} << QList<int>{1, 0, 1} << kLarge
            << "(540,40,50,50)b (40,40,50,50)a (540,40,50,50)b" << "[2,3,4]";
        QTest::newRow("out of range skipped") << Areas{area(0, 0, 50, 50)} << QList<int>{3, -1} << kLarge << "" << "[]";
        Areas nineteen;
        for (int i = 0; i < 19; ++i)
            nineteen.append(area(i * 60, 0, 50, 50, QString::number(i)));
        // There is room for one more area, and the first index of the selection gets it: 4, not
        // the lowest.
        QTest::newRow("only up to 20 areas") << nineteen << QList<int>{4, 0, 1} << kLarge << "(280,40,50,50)4" << "[19]";
        // The row above keeps its own list of 19, because QList detaches when this one is changed.
        nineteen.append(area(0, 500, 50, 50));
        QTest::newRow("none at 20") << nineteen << QList<int>{0} << kLarge << "" << "[]";
    }
    void duplicating()
    {
        QFETCH(Areas, areas);
        QFETCH(QList<int>, indices);
        QFETCH(int, height);
        QFETCH(QString, added);
        QFETCH(QString, newIndices);
        const AreaChange edit = duplicateAreas(areas, indices, height);
        // The originals must stay in front untouched, otherwise newIndices would not point at the
        // copies.
        QCOMPARE(edit.areas.mid(0, areas.size()), areas);
        QCOMPARE(describe(edit.areas.mid(areas.size())), added);
        QCOMPARE(describe(edit.newIndices), newIndices);
    }

    void aligning_data()
    {
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<RmAlign>("align");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("toCanvas");
        QTest::addColumn<QString>("expected"); // empty: the given list itself

        // Areas: 0 (100,100,200,100), 1 (500,300,101,50), 2 (900,600,300,101), 3 (2400,700,100,100).
        QTest::newRow("h centre on the canvas") << QList<int>{1} << RmAlign::HCenter << kLarge
                                                                        << true << "1:(1200,300,101,50)";
        // A single area would be its own anchor and could not move, so it takes the page as
        // reference even with toCanvas off.
        QTest::newRow("one index aligns to the canvas") << QList<int>{2} << RmAlign::Left << kLarge << false
                                                        << "2:(0,600,300,101)";
        // The first index is the anchor, here area 1 with its right edge at 601. The others get x
        // = 601 − 200 = 401 and 601 − 300 = 301.
        QTest::newRow("right to the anchor, the anchor stays")
            << QList<int>{1, 0, 2} << RmAlign::Right << kLarge << false << "0:(401,100,200,100) 2:(301,600,300,101)";
        QTest::newRow("left to the anchor") << QList<int>{0, 2} << RmAlign::Left << kLarge << false << "2:(100,600,300,101)";
        // Half the difference of the heights is rounded, not the final position: (50 − 101) / 2 =
        // −25.5 becomes −26, so y = 300 − 26 = 274. Rounding 274.5 itself would give 275.
        QTest::newRow("v middle to the anchor, halves away from zero")
            << QList<int>{1, 0, 2} << RmAlign::VMiddle << kLarge << false << "0:(100,275,200,100) 2:(900,274,300,101)";
        QTest::newRow("top to the canvas") << QList<int>{0, 1} << RmAlign::Top << kLarge << true
                                           << "0:(100,0,200,100) 1:(500,0,101,50)";
        QTest::newRow("bottom of a small canvas") << QList<int>{0, 2} << RmAlign::Bottom << kSmall << true
                                                  << "0:(100,743,200,100) 2:(900,742,300,101)";
        QTest::newRow("h centre to the anchor") << QList<int>{0, 1} << RmAlign::HCenter << kLarge << false
                                                << "1:(150,300,101,50)";
        // The left edge of the anchor is at 2400, where an area 300 wide would leave the page. It
        // ends at 2500 − 300 = 2200, no longer aligned but inside.
        QTest::newRow("kept inside the image") << QList<int>{3, 2} << RmAlign::Left << kLarge << false
                                               << "2:(2200,600,300,101)";
        QTest::newRow("v middle of the canvas") << QList<int>{2, 3} << RmAlign::VMiddle << kLarge << true
                                                << "2:(900,793,300,101) 3:(2400,793,100,100)";
        QTest::newRow("the anchor given twice stays") << QList<int>{1, 1} << RmAlign::Left << kLarge << false << "-";
        // Invalid indices are dropped before the anchor is chosen, so area 1 becomes the anchor
        // and not the 9 in front of it.
        QTest::newRow("out of range ignored") << QList<int>{9, 1, -1, 0} << RmAlign::Top << kLarge << false
                                              << "0:(100,300,200,100)";
        QTest::newRow("nothing valid") << QList<int>{9} << RmAlign::Top << kLarge << true << "";
    }
    void aligning()
    {
        QFETCH(QList<int>, indices);
        QFETCH(RmAlign, align);
        QFETCH(int, height);
        QFETCH(bool, toCanvas);
        QFETCH(QString, expected);
        const Areas areas = {area(100, 100, 200, 100), area(500, 300, 101, 50), area(900, 600, 300, 101),
                             area(2400, 700, 100, 100)};
        const Areas result = alignAreas(areas, indices, align, height, toCanvas);
        // An empty text demands the same shared list, while "-" just demands that no area has
        // changed.
        if (expected.isEmpty()) {
            QVERIFY(result.isSharedWith(areas));
            return;
        }
        // The areas that changed, as "index:(x,y,w,h)".
        QStringList changed;
        for (int i = 0; i < int(areas.size()); ++i) {
            if (result.at(i) != areas.at(i))
                changed << QString::number(i) + u':' + describe({result.at(i)});
        }
        QCOMPARE(changed.isEmpty() ? u"-"_s : changed.join(u' '), expected);
    }

    // Coordinates at the limit of what a reply may hold: an edge is a coordinate plus a size, and
    // the arithmetic over two edges stays exact.
    void extremeCoordinates()
    {
        constexpr int big = kRichMenuCoordLimit;
        const Areas far = {area(-big, 0, 1, 100), area(big, 0, big, 100)};
        const RmBox box = RmBox::unionOf(far);
        // The box goes from −big to big + big, so its width is three times the limit and is
        // compared in 64 bits.
        QCOMPARE(box.width(), qint64(big) * 3);
        // Dragged far right as the canvas does it, the group wider than the image ends at the
        // left border.
        for (bool snap : {false, true}) {
            // The offset is 2^31, one more than the largest int, so it has to be limited before it
            // is converted.
            const SnapResult moved = snapMove(box, kLarge, {}, snap, 2147483648.0, 0.0, 8.0);
            QCOMPARE(moved.dy, 0);
            // The lower limit wins for a group this wide: it moves by +big, which brings its left
            // edge from −big to 0 and the second area to 2·big.
            QCOMPARE(describe(moveAreasBy(far, {0, 1}, moved.dx, moved.dy, kLarge)),
                     u"(0,0,1,100) (%1,0,%2,100)"_s.arg(2 * big).arg(big));
        }

        // Right and bottom to an anchor at the far end, of an area of negative size: kept in range.
        const Areas negative = {area(big, big, big, big), area(0, 0, -big, -big)};
        const Areas right = alignAreas(negative, {0, 1}, RmAlign::Right, kLarge, false);
        // The right edge of the anchor is 2·big, and a width of −big asks for x = 3·big. The limit
        // 2500 − (−big) = 2500 + big cuts it off.
        QCOMPARE(right.at(1).x, kRichMenuWidth + big);
        const Areas bottom = alignAreas(negative, {0, 1}, RmAlign::Bottom, kLarge, false);
        QCOMPARE(bottom.at(1).y, kLarge + big);
        const Areas centre = alignAreas(negative, {0, 1}, RmAlign::HCenter, kLarge, false);
        // The centre asks for big + (big + big) / 2 = 2·big and meets the same limit.
        QCOMPARE(centre.at(1).x, kRichMenuWidth + big);

        // Resizing an area whose right edge is past the int range of the old arithmetic.
        const ResizeResult resized = snapResize(area(-big, 0, -big, 100), {.left = true}, kLarge, {}, 0.0, 0.0, 8.0, false);
        // The right edge is −big − big and stays. The left edge is held at 0, so the width comes
        // out as −2·big: a negative size is carried through and not turned round.
        QCOMPARE(describe({resized.area}), u"(0,0,%1,100)"_s.arg(-2 * big));
    }

    void centreOfAWideArea()
    {
        // (2500 − 601) / 2 = 949.5, rounded away from zero.
        const Areas areas = {area(0, 0, 601, 100)};
        QCOMPARE(alignAreas(areas, {0}, RmAlign::HCenter, kLarge, true).at(0).x, 950);
    }

    void distributing_data()
    {
        QTest::addColumn<Areas>("areas");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("expected"); // empty: the given list itself

        const Areas three = {area(0, 0, 100, 50), area(200, 100, 100, 50), area(1000, 200, 100, 50)};
        // The outer areas stay. From 0 to 1100 there are 1100 − 300 = 800 free pixels, so two gaps
        // of 400 put the middle one at 100 + 400 = 500.
        QTest::newRow("middle to the centre") << three << QList<int>{0, 1, 2} << true
                                              << "(0,0,100,50) (500,100,100,50) (1000,200,100,50)";
        // The selection is reduced to valid, distinct indices and sorted by position, so the order
        // of clicking has no effect.
        QTest::newRow("any order, repeats once") << three << QList<int>{2, 0, 2, 1, 7} << true
                                                 << "(0,0,100,50) (500,100,100,50) (1000,200,100,50)";
        // 1101 − 300 = 801 free pixels give gaps of 401 and 400, and the middle area starts at 100
        // + 401 = 501.
        QTest::newRow("uneven gaps: the earlier larger")
            << Areas{area(0, 0, 100, 50), area(200, 0, 100, 50), area(1001, 0, 100, 50)} << QList<int>{0, 1, 2} << true
            << "(0,0,100,50) (501,0,100,50) (1001,0,100,50)";
        // Sorted by y the order is 1, 2, 0. The span of 610 less 130 of heights leaves 480, so the
        // middle one goes to 100 + 240 = 340. The result keeps the order of the list.
        QTest::newRow("vertical") << Areas{area(0, 600, 50, 10), area(0, 0, 50, 100), area(0, 90, 50, 20)}
                                  << QList<int>{0, 1, 2} << false << "(0,600,50,10) (0,0,50,100) (0,340,50,20)";
        // The span of 200 is shorter than the widths together, 300. The free space of −100 becomes
        // two gaps of −50, so each pair overlaps equally.
        QTest::newRow("negative free space: equal overlaps")
            << Areas{area(0, 0, 100, 50), area(10, 0, 100, 50), area(100, 0, 100, 50)} << QList<int>{0, 1, 2} << true
            << "(0,0,100,50) (50,0,100,50) (100,0,100,50)";
        // Areas 0 and 2 both start at 100. The lower index counts as earlier, so area 0 is the
        // middle one and moves, although 2 was selected first.
        QTest::newRow("equal starts by index")
            << Areas{area(100, 0, 100, 50), area(0, 0, 100, 50), area(100, 9, 100, 50)} << QList<int>{2, 1, 0} << true
            << "(50,0,100,50) (0,0,100,50) (100,9,100,50)";
        QTest::newRow("untouched areas stay")
            << Areas{area(0, 0, 10, 10), area(5, 5, 5, 5), area(20, 0, 10, 10), area(100, 0, 10, 10)} << QList<int>{0, 2, 3}
            << true << "(0,0,10,10) (5,5,5,5) (50,0,10,10) (100,0,10,10)";
        // Fewer than three different areas leave nothing between the outer ones to move, so the
        // same list comes back.
        QTest::newRow("two distinct") << three << QList<int>{0, 1, 1, 0} << true << "";
        QTest::newRow("two valid") << three << QList<int>{0, 1, 3} << true << "";
    }
    void distributing()
    {
        QFETCH(Areas, areas);
        QFETCH(QList<int>, indices);
        QFETCH(bool, horizontal);
        QFETCH(QString, expected);
        const Areas result = distributeAreas(areas, indices, horizontal);
        if (expected.isEmpty())
            QVERIFY(result.isSharedWith(areas));
        else
            QCOMPARE(describe(result), expected);
    }

    // ---- Grid generator ---------------------------------------------------------------------

    void ratioDistribution_data()
    {
        QTest::addColumn<int>("extent");
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<QString>("expected");
        // Each share is 833.33, cut to 833. The pixel left over goes to the first track, as all
        // fractions are equal.
        QTest::newRow("2500 by 1:1:1") << 2500 << QList<double>{1, 1, 1} << "[834,833,833]";
        // The pixel left over goes to the largest fraction, not to the first track: 833.33 and
        // 1666.67 become 833 and 1667.
        QTest::newRow("2500 by 1:2") << 2500 << QList<double>{1, 2} << "[833,1667]";
        QTest::newRow("2500 by 1:2:1") << 2500 << QList<double>{1, 2, 1} << "[625,1250,625]";
        QTest::newRow("1686 by 2:1:1") << 1686 << QList<double>{2, 1, 1} << "[843,422,421]";
        // Six shares of 140.5 are cut to 840 in total, and the three pixels left go to the first
        // three tracks.
        QTest::newRow("843 in six") << 843 << QList<double>(6, 1.0) << "[141,141,141,140,140,140]";
        // Equal fractions: the earlier tracks take the pixels left.
        QTest::newRow("ties in track order") << 10 << QList<double>{1, 1, 1, 1} << "[3,3,2,2]";
        // A track of size 0 is allowed at this level; the minimum of 50 is the concern of
        // resolveTrackSizes.
        QTest::newRow("a vanishing share") << 2500 << QList<double>{1e-300, 1} << "[0,2500]";
        // Dividing by an infinite sum would give no usable shares, so the ratios are dropped
        // altogether.
        QTest::newRow("ratios that are no numbers share evenly")
            << 10 << QList<double>{std::numeric_limits<double>::infinity(), 1} << "[5,5]";
    }
    void ratioDistribution()
    {
        QFETCH(int, extent);
        QFETCH(QList<double>, ratios);
        QFETCH(QString, expected);
        QCOMPARE(describe(distributeByRatio(extent, ratios)), expected);
    }

    void trackSizes_data()
    {
        QTest::addColumn<QString>("inputs"); // the texts joined by "|"
        QTest::addColumn<int>("extent");
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected"); // the sizes, or the message

        const QString rowsTooMany = u"像素總和是 1600，需要剛好等於 1686（或留一格空白自動補齊）"_s;
        // A blank text is an automatic track: 1686 − 300 = 1386 is shared by two, 693 each.
        QTest::newRow("automatic rows share the rest") << "300||" << kLarge << true << "列" << "[300,693,693]";
        QTest::newRow("px suffix") << "300px||" << kLarge << true << "列" << "[300,693,693]";
        QTest::newRow("PX suffix with spaces") << " 300 PX ||" << kLarge << true << "列" << "[300,693,693]";
        // Without a number in front the suffix counts as blank, so all three tracks are automatic:
        // 1686 / 3 = 562.
        QTest::newRow("px alone is automatic") << "px||" << kLarge << true << "列" << "[562,562,562]";
        QTest::newRow("uneven rest, earlier first") << "|1000|" << kLarge << true << "列" << "[343,1000,343]";
        QTest::newRow("all given, exact") << "843|843" << kLarge << true << "列" << "[843,843]";
        QTest::newRow("all given, short") << "800|400|400" << kLarge << true << "列" << rowsTooMany;
        // An automatic track must get at least 50 pixels. 1686 − 1600 = 86 will do, while 1686 −
        // 1650 = 36 in the next row gives a message.
        QTest::newRow("rest of 86 is enough") << "1600|" << kLarge << true << "列" << "[1600,86]";
        QTest::newRow("rest of 36 is not")
            << "1650|" << kLarge << true << "列" << "像素總和 1650 太大，剩下的空間不夠分給 1 個自動列（總寬高 1686）";
        QTest::newRow("given beyond the extent")
            << "3000||" << 2500 << true << "欄" << "像素總和 3000 太大，剩下的空間不夠分給 2 個自動欄（總寬高 2500）";
        QTest::newRow("hexadecimal") << "0x10|" << kLarge << true << "列" << "第 1 列請輸入正整數像素";
        // The message counts tracks from 1, so the second text is named as 2.
        QTest::newRow("zero") << "|0" << kLarge << true << "列" << "第 2 列請輸入正整數像素";
        QTest::newRow("negative") << "-5|" << kLarge << true << "欄" << "第 1 欄請輸入正整數像素";
        QTest::newRow("fraction") << "|12.5|" << kLarge << true << "列" << "第 2 列請輸入正整數像素";
        QTest::newRow("beyond 64 bits") << "|99999999999999999999" << kLarge << true << "列" << "第 2 列請輸入正整數像素";
        // Each entry is the largest signed 64-bit number and so is still accepted as one. Their
        // sum exceeds that range and must be printed exactly in the message, not wrapped round.
        QTest::newRow("huge entries sum past 64 bits")
            << "9223372036854775807|9223372036854775807" << kLarge << true << "列"
            << "像素總和是 18446744073709551614，需要剛好等於 1686（或留一格空白自動補齊）";
        // 1230 + 1230 + 40 is exactly 2500, so the minimum has to be checked even when the sum is
        // right.
        QTest::newRow("exact but one too small") << "1230|1230|40" << 2500 << true << "欄" << "第 3 欄只有 40px，至少要 50 px";

        QTest::newRow("ratios") << "2|1|1" << kLarge << false << "列" << "[843,422,421]";
        QTest::newRow("blank ratios are 1") << " | 2 |" << 2500 << false << "欄" << "[625,1250,625]";
        for (const QString &bad : {u"0"_s, u"-1"_s, u"abc"_s, u"1:2"_s, u"inf"_s, u"nan"_s})
            QTest::addRow("ratio %s", qPrintable(bad)) << "|" + bad + "|" << kLarge << false << "列" << "第 2 列的比例請輸入正數";
        // Every ratio and their sum are finite, but 2500 times 1.7e308 is beyond double. The track
        // whose share overflows is the one named.
        QTest::newRow("ratio whose share is no number")
            << "1e300|1.7e308|1" << 2500 << false << "欄" << "第 2 欄的比例請輸入正數";
        // 290 / 6 gives 49, 49 and four times 48. All are too small, and the first one is
        // reported.
        QTest::newRow("six columns of 290") << "|||||" << 290 << false << "欄" << "第 1 欄只有 49px，至少要 50 px";
    }
    void trackSizes()
    {
        QFETCH(QString, inputs);
        QFETCH(int, extent);
        QFETCH(bool, pixels);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        // split() keeps empty parts, so "300||" gives three texts and the number of separators
        // sets the number of tracks.
        const TrackResult r = resolveTrackSizes(inputs.split(u'|'), extent, pixels, unit);
        QCOMPARE(r.ok() ? describe(r.sizes) : *r.error, expected);
        if (r.ok())
            QCOMPARE(std::accumulate(r.sizes.cbegin(), r.sizes.cend(), 0), extent);
    }

    void readingOrder()
    {
        const Areas areas = {area(500, 100, 10, 10, u"c"_s), area(0, 100, 10, 10, u"b"_s), area(900, 0, 10, 10, u"a"_s),
                             area(0, 100, 10, 10, u"b2"_s)};
        QStringList labels;
        for (const RichMenuAction &a : actionsInReadingOrder(areas))
            labels << a.label;
        // Sorted by y and then by x. "b" and "b2" share one position and keep the order of the
        // list, so the sort has to be stable.
        QCOMPARE(labels, QStringList({u"a"_s, u"b"_s, u"b2"_s, u"c"_s}));
    }

    void gridCells()
    {
        const QList<RichMenuAction> carried = {area(0, 0, 1, 1, u"舊"_s).action};
        // The track sizes add up to the sides of the box, 100 + 200 and 120 + 180. Cells run row
        // by row; the first takes the single carried action, and the rest get default actions
        // numbered from 5.
        const Areas cells = gridAreas(RmBox{100, 200, 400, 500}, {100, 200}, carried, {120, 180}, 5);
        QCOMPARE(describe(cells), u"(100,200,100,120)舊 (200,200,200,120)按鈕 5 (100,320,100,180)按鈕 6 (200,320,200,180)按鈕 7"_s);
        QCOMPARE(cells.at(1).action, defaultActionFor(5));
    }

    // The generator over a page: the scope chooses the bounds, the areas that stay and the actions
    // carried; the cells are numbered on from the areas that stay.
    void grid_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("pageAreas"); // area i: (i·120, 0, 100, 100) labelled "舊 i"
        QTest::addColumn<int>("selected");  // -1: none
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("cells"); // the new cells, or the message
        QTest::addColumn<QString>("newIndices");

        // The scope travels through the table as an int and is turned back into RmGridScope when
        // the setup is filled.
        const int all = int(RmGridScope::replaceAll);
        const int add = int(RmGridScope::add);
        QTest::newRow("small page") << "small" << 0 << -1 << all << true << 1 << 3
                                    << "(0,0,834,843)按鈕 1 (834,0,833,843)按鈕 2 (1667,0,833,843)按鈕 3" << "[0,1,2]";
        QTest::newRow("large page")
            << "large" << 0 << -1 << all << true << 2 << 3
            << "(0,0,834,843)按鈕 1 (834,0,833,843)按鈕 2 (1667,0,833,843)按鈕 3 "
               "(0,843,834,843)按鈕 4 (834,843,833,843)按鈕 5 (1667,843,833,843)按鈕 6"
            << "[0,1,2,3,4,5]";
        // Three areas stay, so the labels go on at 4, while the zero-based indices of the new
        // cells start at 3.
        QTest::newRow("added after 3") << "large" << 3 << -1 << add << true << 2 << 2
                                       << "(0,0,1250,843)按鈕 4 (1250,0,1250,843)按鈕 5 (0,843,1250,843)按鈕 6 "
                                          "(1250,843,1250,843)按鈕 7"
                                       << "[3,4,5,6]";
        // The old actions in reading order: area 3 sits highest, then 0, 1, 2 left to right.
        QTest::newRow("replacing 4, keeping")
            << "large" << 4 << -1 << all << true << 2 << 3
            << "(0,0,834,843)舊 3 (834,0,833,843)舊 0 (1667,0,833,843)舊 1 "
               "(0,843,834,843)舊 2 (834,843,833,843)按鈕 1 (1667,843,833,843)按鈕 2"
            << "[0,1,2,3,4,5]";
        QTest::newRow("replacing 4, not keeping")
            << "large" << 4 << -1 << all << false << 1 << 2 << "(0,0,1250,1686)按鈕 1 (1250,0,1250,1686)按鈕 2" << "[0,1]";
        // The selected area (240, 0, 100, 100) is replaced by its four cells. Four other areas
        // stay, so labels go on at 5 and indices at 4, and its action moves to the first cell.
        QTest::newRow("inside the selected, keeping")
            << "large" << 5 << 2 << int(RmGridScope::insideSelected) << true << 2 << 2
            << "(240,0,50,50)舊 2 (290,0,50,50)按鈕 5 (240,50,50,50)按鈕 6 (290,50,50,50)按鈕 7" << "[4,5,6,7]";
        // 18 staying areas and 4 cells make 22, and the message names that total. The next row
        // stops at exactly 20, which is still allowed.
        QTest::newRow("22 areas") << "large" << 18 << -1 << add << true << 2 << 2
                                  << "會有 22 個區塊，超過 LINE 上限 20 個，請減少列數或欄數" << "";
        QTest::newRow("20 areas") << "large" << 18 << -1 << add << true << 1 << 2
                                  << "(0,0,1250,1686)按鈕 19 (1250,0,1250,1686)按鈕 20" << "[18,19]";
        // 100 in three columns gives 34, 33 and 33, all below the minimum of 50.
        QTest::newRow("too narrow inside") << "large" << 5 << 1 << int(RmGridScope::insideSelected) << true << 1 << 3
                                           << "第 1 欄只有 34px，至少要 50 px" << "";
    }
    void grid()
    {
        QFETCH(QString, size);
        QFETCH(int, pageAreas);
        QFETCH(int, selected);
        QFETCH(int, scope);
        QFETCH(bool, keep);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QString, cells);
        QFETCH(QString, newIndices);
        Areas areas;
        // Area 3 sits 10 pixels above the others, which puts it first in reading order and makes
        // that order differ from the order of the list.
        for (int i = 0; i < pageAreas; ++i)
            areas.append(area(i * 120, i == 3 ? -10 : 0, 100, 100, u"舊 %1"_s.arg(i)));
        const std::optional<int> sel = selected < 0 ? std::nullopt : std::optional<int>(selected);
        // The starting setup has to come first, since the four fields under test overwrite its
        // values and the rest of it stays as proposed.
        RmGridSetup setup = richMenuGridStart(size, areas, sel);
        setup.scope = RmGridScope(scope);
        setup.keepActions = keep;
        setup.rows = rows;
        setup.columns = columns;
        const RmGridOutcome out = computeRichMenuGrid(size, areas, sel, setup);
        // Without a result the column of cells holds the expected message, and there are no areas
        // to look at.
        if (!out.result) {
            QCOMPARE(out.error, cells);
            return;
        }
        const RichMenuGridResult &r = *out.result;
        // The areas that stay come first, unchanged, and the new cells follow; the two parts are
        // compared separately.
        const int kept = int(out.staying.size());
        QCOMPARE(r.areas.mid(0, kept), out.staying);
        QCOMPARE(describe(r.areas.mid(kept)), cells);
        QCOMPARE(describe(r.newIndices), newIndices);
    }

    void splitOne_data()
    {
        QTest::addColumn<RichMenuArea>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<QString>("expected"); // "none" when not possible

        const RichMenuArea a = area(100, 200, 120, 301, u"原"_s);
        // The first tile keeps the action of the area, and the others get default actions numbered
        // from the 7 passed in.
        QTest::newRow("two side by side") << a << 2 << true << "(100,200,60,301)原 (160,200,60,301)按鈕 7";
        QTest::newRow("three side by side: 40 too small") << a << 3 << true << "none";
        // 301 stacked in three gives 101, 100 and 100, so the tiles start at 200, 301 and 401.
        QTest::newRow("three stacked, the larger first")
            << a << 3 << false << "(100,200,120,101)原 (100,301,120,100)按鈕 7 (100,401,120,100)按鈕 8";
        QTest::newRow("exactly 50") << area(0, 0, 100, 50) << 2 << true << "(0,0,50,50) (50,0,50,50)按鈕 7";
        // 99 splits into 50 and 49. The last tile is the smallest, and it alone makes the split
        // impossible.
        QTest::newRow("49 in the last tile") << area(0, 0, 99, 50) << 2 << true << "none";
        QTest::newRow("one") << a << 1 << true << "(100,200,120,301)原";
        // Counts of 0 and 1 ask for no cut and give the area back as it is, action included.
        QTest::newRow("zero") << a << 0 << false << "(100,200,120,301)原";
        QTest::newRow("an enormous count") << a << INT_MAX << true << "none";
    }
    void splitOne()
    {
        QFETCH(RichMenuArea, start);
        QFETCH(int, count);
        QFETCH(bool, sideBySide);
        QFETCH(QString, expected);
        const auto tiles = splitArea(start, count, sideBySide, 7);
        QCOMPARE(tiles ? describe(*tiles) : u"none"_s, expected);
        // Tile 1 exists only after a real split, so the single-tile rows skip this comparison.
        if (tiles && tiles->size() > 1)
            QCOMPARE(tiles->at(1).action, defaultActionFor(7));
    }

    void splitInPlace_data()
    {
        QTest::addColumn<int>("pageAreas");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("expected");  // the areas from `index` on; "none" when not possible
        QTest::addColumn<QString>("newIndices");

        // Area i of the page is (i·100, 0, 120, 300) labelled i; the page holds `pageAreas` of them.
        QTest::newRow("120 wide into 2") << 3 << 1 << 2 << true
                                         << "(100,0,60,300)1 (160,0,60,300)按鈕 4 (200,0,120,300)2" << "[1,2]";
        QTest::newRow("120 wide into 3") << 3 << 1 << 3 << true << "none" << "";
        QTest::newRow("stacked into 3, numbered on")
            << 3 << 2 << 3 << false << "(200,0,120,100)2 (200,100,120,100)按鈕 4 (200,200,120,100)按鈕 5" << "[2,3,4]";
        // The split area itself drops out of the count: 18 − 1 + 3 = 20 is still allowed, while 18
        // − 1 + 4 = 21 in the next row is not.
        QTest::newRow("18 areas into 3 makes 20") << 18 << 17 << 3 << false
                                                  << "(1700,0,120,100)17 (1700,100,120,100)按鈕 19 (1700,200,120,100)按鈕 20"
                                                  << "[17,18,19]";
        QTest::newRow("18 areas into 4 makes 21") << 18 << 0 << 4 << false << "none" << "";
        QTest::newRow("index out of range") << 3 << 3 << 2 << true << "none" << "";
        QTest::newRow("negative index") << 3 << -1 << 2 << true << "none" << "";
        // The new total, 3 − 1 + INT_MAX, would not fit an int, so such a count must be refused
        // without relying on that sum in int.
        QTest::newRow("an enormous count") << 3 << 0 << INT_MAX << true << "none" << "";
    }
    void splitInPlace()
    {
        QFETCH(int, pageAreas);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(bool, horizontal);
        QFETCH(QString, expected);
        QFETCH(QString, newIndices);
        Areas areas;
        for (int i = 0; i < pageAreas; ++i)
            areas.append(area(i * 100, 0, 120, 300, QString::number(i)));
        const Areas before = areas;
        const auto edit = splitAreaAt(areas, index, count, horizontal);
        QCOMPARE(areas, before);
        if (!edit) {
            QCOMPARE(u"none"_s, expected);
            return;
        }
        // Areas in front of the split one keep their places, so indices below it stay valid for
        // the caller.
        QCOMPARE(edit->areas.mid(0, index), areas.mid(0, index));
        QCOMPARE(describe(edit->areas.mid(index)), expected);
        QCOMPARE(describe(edit->newIndices), newIndices);
    }
};

QTEST_GUILESS_MAIN(TestRichMenuTools)
#include "tst_richmenu_tools.moc"
