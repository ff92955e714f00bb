// The booking list as a busy shop uses it: the demo service (started beside this program, from the
// same build) holds N more bookings (3,000 unless given) in the two weeks the list opens on; the
// console signs in and opens the list at a desk's size, later at a phone's. Timed, each from the
// input to the list painted again: a keystroke in the search field that narrows the rows (a surname), the one that
// clears it again, and a reload that finds nothing changed (the change pulse's silent reload, its
// reply from the service included). The reload also reports the longest the UI thread was held up
// and the row signals the list's model sent (none when nothing changed). Medians are printed.
//
//   bench_ui_booking_list [BOOKINGS] [RUNS]
#include "bench_demo_console.h"
#include "bench_timing.h"
#include "widgets/booking/booking_list_tab.h"
#include "widgets/booking/booking_list_table.h"
#include "widgets/booking/booking_list_toolbar.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/toolbar_search.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>
#include <QListView>
#include <QPointer>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

// What the list's model told its view.
struct RowSignals {
    int changed = 0, inserted = 0, removed = 0, moved = 0, layouts = 0, resets = 0;
    int total() const { return changed + inserted + removed + moved + layouts + resets; }
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Counts the paints of a view's viewport.
class ViewportPaints : public QObject {
public:
    int paints = 0;
    void watch(QAbstractItemView *view)
    {
        if (m_view)
            m_view->viewport()->removeEventFilter(this);
        m_view = view;
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QPointer<QAbstractItemView> m_view;
};

// Gives the input, then runs the event loop until the list has painted (the view lays its rows
// out and asks for the paint on later passes of the loop, or paints at once when it scrolls),
// and the passes after.
void inputUntilPainted(const ViewportPaints &counter, const std::function<void()> &input)
{
    const int before = counter.paints;
    input();
    spinUntil([&] { return counter.paints > before; }, 2000);
    settle();
}

void typeKey(QLineEdit *edit, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 3000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    DemoServiceProcess service;
    if (!service.start({u"--bookings"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    DemoConsole console(service.accountServer());
    if (!console.ready())
        return 1;
    console.go(u"bookings.list"_s);
    BookingListTab *tab = nullptr;
    const bool ok = spinUntil([&] {
        if (!tab)
            tab = console.home()->findChild<BookingListTab *>();
        return tab && tab->isVisible() && tab->loaded() && !tab->isLoading();
    }, 60000);
    if (!ok) {
        std::fprintf(stderr, "the list did not load\n");
        return 1;
    }
    settle();
    QLineEdit *edit = tab->toolbar()->search()->lineEdit();
    ViewportPaints painted;
    painted.watch(tab->table()->view());
    QAbstractItemModel *model = tab->table()->model();
    RowSignals seen;
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) {
        seen.changed += b.row() - a.row() + 1;
    });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int a, int b) { seen.inserted += b - a + 1; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int a, int b) { seen.removed += b - a + 1; });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, [&] { ++seen.moved; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++seen.layouts; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++seen.resets; });
    std::printf("%d bookings loaded, %d shown (%d list lines), window %dx%d\n", int(tab->loaded()->size()),
                int(tab->shown().size()), model->rowCount(), console.home()->width(), console.home()->height());

    const QString surname = u"陳"_s;
    // Typing the surname into an empty search, then taking it back with Backspace; the medians of both.
    int narrowed = 0;
    const auto keystrokes = [&] {
        const double typed = medianMs(
            runs,
            [&] {
                tab->setSearch(QString());
                settle();
            },
            [&] {
                inputUntilPainted(painted, [&] { typeKey(edit, Qt::Key_unknown, surname); });
                narrowed = int(tab->shown().size());
            });
        const double erased = medianMs(
            runs,
            [&] {
                tab->setSearch(surname);
                settle();
            },
            [&] { inputUntilPainted(painted, [&] { typeKey(edit, Qt::Key_Backspace, QString()); }); });
        return std::pair{typed, erased};
    };
    const auto [narrow, widen] = keystrokes();
    std::printf("keystroke \"%s\" (%d -> %d bookings): %.2f ms median of %d\n", qPrintable(surname),
                int(tab->loaded()->size()), narrowed, narrow, runs);
    std::printf("keystroke Backspace (%d -> %d bookings): %.2f ms median of %d\n", narrowed,
                int(tab->shown().size()), widen, runs);

    tab->setSearch(QString());
    settle();
    seen = {};
    std::vector<double> holdUps;
    const double reload = medianMs(
        runs, [&] { app.longest.ms = 0; },
        [&] {
            awaitTask([](BookingListTab *t) -> QCoro::Task<bool> {
                co_await t->load(true);
                co_return true;
            }(tab));
            settle();
            holdUps.push_back(app.longest.ms);
        });
    std::sort(holdUps.begin(), holdUps.end());
    std::printf("reload that changes nothing (%d bookings): %.2f ms median of %d, longest UI hold-up %.2f ms "
                "median; row signals over all runs: %d changed, %d inserted, %d removed, %d moves, %d layouts, "
                "%d resets\n",
                int(tab->loaded()->size()), reload, runs, holdUps[holdUps.size() / 2], seen.changed, seen.inserted,
                seen.removed, seen.moved, seen.layouts, seen.resets);

    // The phone arrangement, in a window narrow enough for it.
    for (int width = 760; width >= 360 && !tab->isPhone(); width -= 40) {
        console.home()->resize(width, 860);
        settle();
    }
    if (!tab->isPhone()) {
        std::printf("no phone arrangement at these widths\n");
        return 0;
    }
    painted.watch(tab->phoneList()->view());
    const auto [phoneNarrow, phoneWiden] = keystrokes();
    std::printf("phone list (window %d wide): keystroke \"%s\" %.2f ms, Backspace %.2f ms, medians of %d\n",
                console.home()->width(), qPrintable(surname), phoneNarrow, phoneWiden, runs);
    return 0;
}
