// The booking list section against the in-memory booking back end over HTTP: loading and its
// generations, the range, filters and sort, the stale banner, the table and phone views, and the
// export into a temporary Downloads folder.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "theme/app_theme.h"
#include "core/task_util.h"
#include "recording_url_opener.h"
#include "shown_text.h"
#include "widgets/booking/booking_list_tab.h"
#include "widgets/booking/booking_list_table.h"
#include "widgets/booking/booking_list_toolbar.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/url_opening.h"
#include "widgets/booking/date_range_dialog.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Epoch seconds of a Taipei wall-clock time.
qint64 taipeiSecs(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

Json bookingJson(qint64 start, const QString &name, qint64 quantity = 1, const QString &status = u"confirmed"_s,
                 const QString &phone = {})
{
    return {{"start_at", start},        {"end_at", start + 3600},          {"customer_name", name.toStdString()},
            {"quantity", quantity},      {"status", status.toStdString()}, {"phone", phone.toStdString()},
            {"service_name", "手沖咖啡"}};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBookingListTab : public QObject, BookingViewFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QTemporaryDir> config; // the desktop's settings: no user-dirs file unless a test writes one
    RecordingOpener opener;
    QByteArray oldHome;
    QByteArray oldConfig;

    // The desktop names its download folder `folder` (XDG user-dirs, relative to the home folder).
    void nameDownloadFolder(const QString &folder)
    {
        QFile dirs(config->filePath(u"user-dirs.dirs"_s));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/" + folder.toUtf8() + "\"\n");
    }

    // The download folder cannot be written: a file stands where it would be.
    void blockDownloads()
    {
        QVERIFY(QDir(home->filePath(u"Downloads"_s)).removeRecursively());
        QFile blocker(home->filePath(u"Downloads"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    int listRequests() const { return cloud->count(u"GET /v1/bookings"_s); }

    void signIn(const QString &role)
    {
        signInToShop(shopWorkspace(u"小島咖啡"_s, role));
    }

    // A shown section 1000 wide whose first load has answered.
    BookingListTab *openTab(int width = 1000)
    {
        auto *tab = new BookingListTab(data.get(), window.get());
        tab->resize(width, 700);
        window->resize(width, 700);
        tab->show();
        if (!QTest::qWaitFor([tab] { return !tab->isLoading(); }, 5000))
            qWarning("the list is still loading");
        return tab;
    }

    ToastHost *toasts() const { return ToastHost::find(window.get()); }

private Q_SLOTS:
    void initTestCase()
    {
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        setUrlOpener(&opener);
    }

    void cleanupTestCase()
    {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        setUrlOpener(nullptr);
    }

    void init()
    {
        QVERIFY(startBookingCloud());
        // Wednesday 2025-03-12, 10:00 in Taipei.
        clock.set(QDateTime::fromSecsSinceEpoch(taipeiSecs(2025, 3, 12, 10), Qt::UTC));
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        QVERIFY(QDir(home->path()).mkdir(u"Downloads"_s));
        qputenv("HOME", home->path().toUtf8());
        config = std::make_unique<QTemporaryDir>();
        QVERIFY(config->isValid());
        qputenv("XDG_CONFIG_HOME", config->path().toUtf8());
        opener.opened.clear();
        openWindow(1000, 700);
    }

    void cleanup()
    {
        endViewFixture();
        home.reset();
        config.reset();
    }

    void loadsTheNextTwoWeeksAndFiltersLocally()
    {
        signIn(u"owner"_s);
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12, 9), u"王先生"_s, 1, u"confirmed"_s, u"0912-345-678"_s));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 9), u"陳小姐"_s, 2, u"pending"_s, u"0922-111-222"_s));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 14, 9), u"林先生"_s, 1, u"cancelled"_s));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 30, 9), u"範圍外"_s));
        BookingListTab *tab = openTab();
        const RecordedRequest first = cloud->requestsFor(u"GET /v1/bookings"_s).first();
        QCOMPARE(first.queryValue(u"from"_s), u"2025-03-12"_s);
        QCOMPARE(first.queryValue(u"to"_s), u"2025-03-26"_s);
        QCOMPARE(tab->shown().size(), 3);
        QCOMPARE(tab->table()->look(), BookingListTable::Look::rows);
        QCOMPARE(tab->table()->footerText(), u"共 3 筆"_s);
        QVERIFY(!tab->toolbar()->showsSpinner());

        // Search and chips only redraw.
        const int sent = listRequests();
        QTest::keyClicks(tab->toolbar()->search()->lineEdit(), u"912345"_s);
        QCOMPARE(tab->shown().size(), 1);
        QCOMPARE(tab->table()->footerText(), u"顯示 1 筆（共 3 筆）"_s);
        tab->setSearch(QString());
        tab->chips()->chip(u"pending"_s)->activate();
        tab->chips()->chip(u"confirmed"_s)->activate();
        QCOMPARE(tab->shown().size(), 2);
        QVERIFY(tab->chips()->chip(u"pending"_s)->isSelected());
        QVERIFY(!tab->chips()->chip(u""_s)->isSelected());
        // No held booking: no held chip; a status without bookings is dimmed.
        QVERIFY(!tab->chips()->chip(u"held"_s));
        QVERIFY(tab->chips()->chip(u"no_show"_s)->isDimmed());
        QCOMPARE(tab->chips()->chip(u""_s)->count(), 3);
        tab->chips()->chip(u""_s)->activate();
        QCOMPARE(tab->shown().size(), 3);
        tab->toggleSort(SortCol::quantity);
        QCOMPARE(listRequests(), sent);

        // Nothing passes: the no-match state; clearing brings the rows back.
        tab->setSearch(u"xyz"_s);
        QCOMPARE(tab->table()->look(), BookingListTable::Look::noMatch);
        tab->clearFilters();
        QCOMPARE(tab->table()->look(), BookingListTable::Look::rows);
        QCOMPARE(tab->toolbar()->search()->text(), QString());
    }

    void quickRangeReloadsWithTheSpinner()
    {
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        const int sent = listRequests();
        cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", Json::array()}}).after(200));
        tab->applyQuickRange(QuickRange::thisWeek);
        QCOMPARE(tab->range(), (BookingRange{day(2025, 3, 10), day(2025, 3, 16)}));
        QCOMPARE(tab->toolbar()->rangeControl()->lengthText(), u"7 天"_s);
        QCOMPARE(tab->toolbar()->rangeControl()->spanText(), u"3/10（一） – 3/16（日）"_s);
        QVERIFY(tab->toolbar()->showsSpinner());
        QTRY_VERIFY(!tab->isLoading());
        QVERIFY(!tab->toolbar()->showsSpinner());
        QCOMPARE(listRequests(), sent + 1);
        QCOMPARE(cloud->requestsFor(u"GET /v1/bookings"_s).last().queryValue(u"from"_s), u"2025-03-10"_s);

        // The picker starts on the range and applies a new one.
        DateRangeDialog *picker = tab->openRangePicker();
        QCOMPARE(picker->start(), QDate(2025, 3, 10));
        QCOMPARE(picker->end(), QDate(2025, 3, 16));
        QCOMPARE(picker->firstSelectable(), QDate(2020, 1, 1));
        QCOMPARE(picker->lastSelectable(), QDate(2100, 1, 1));
        picker->pick(QDate(2019, 12, 31)); // outside the bounds: refused
        QVERIFY(!picker->awaitingEnd());
        QCOMPARE(picker->start(), QDate(2025, 3, 10));
        picker->pick(QDate(2025, 4, 2));
        picker->pick(QDate(2025, 3, 28));
        picker->confirm();
        QCOMPARE(tab->range(), (BookingRange{day(2025, 3, 28), day(2025, 4, 2)}));
        QTRY_COMPARE(listRequests(), sent + 2);

        // The empty range offers the 30 days around today.
        QTRY_COMPARE(tab->table()->look(), BookingListTable::Look::empty);
        QList<QPushButton *> buttons = tab->table()->stateView()->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2); // create and the 30 days around today
        for (QPushButton *b : buttons)
            if (b->text() == u"看前後 30 天"_s)
                b->click();
        QCOMPARE(tab->range(), (BookingRange{day(2025, 2, 10), day(2025, 4, 11)}));
    }

    void newestLoadWins()
    {
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        const Json stale = {bookingJson(taipeiSecs(2025, 3, 12, 9), u"舊的"_s)};
        cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", stale}}).after(300));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12, 11), u"新的"_s));
        startDetached(tab->load(), "older load");
        await(tab->load(true));
        QCOMPARE(tab->loaded()->size(), 1);
        QCOMPARE(tab->loaded()->first().customerName, u"新的"_s);
        // The older reply arrives later and is dropped.
        QTest::qWait(450);
        QCOMPARE(tab->loaded()->first().customerName, u"新的"_s);
        QVERIFY(!tab->isLoading());
    }

    void failedLoads()
    {
        signIn(u"owner"_s);
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"server"_s, u"伺服器忙碌"_s));
        BookingListTab *tab = openTab();
        QCOMPARE(tab->table()->look(), BookingListTable::Look::error);
        QVERIFY(qobject_cast<BookingErrorView *>(tab->table()->stateView()));
        QVERIFY(!tab->staleBanner());

        // Retry, then a pulse whose silent reload fails: the rows stay under the banner.
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12, 9), u"王先生"_s));
        tab->table()->stateView()->findChild<QPushButton *>()->click();
        QTRY_COMPARE(tab->table()->look(), BookingListTable::Look::rows);
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"server"_s, u"伺服器忙碌"_s));
        data->markChanged();
        QTRY_VERIFY(tab->staleBanner());
        QCOMPARE(tab->table()->look(), BookingListTable::Look::rows);
        QCOMPARE(tab->loaded()->size(), 1);
        const QList<QLabel *> texts = tab->staleBanner()->findChildren<QLabel *>();
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](QLabel *l) { return l->text() == u"無法更新：伺服器忙碌"_s; }));
        // Hidden or not, a pulse reloads; success removes the banner.
        tab->setShown(false);
        data->markChanged();
        QTRY_VERIFY(!tab->staleBanner());
    }

    void tableColumnsAndSorting()
    {
        signIn(u"owner"_s);
        // One day: 1 and 3 people active, 5 cancelled; and the next day one more.
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 9), u"甲"_s, 1));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 10), u"乙"_s, 3));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 11), u"丙"_s, 5, u"cancelled"_s));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 14, 9), u"丁"_s, 3));
        BookingListTab *tab = openTab();
        BookingListModel *model = tab->table()->model();
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, tab);
        QCOMPARE(model->rowCount(), 6); // two bands and four bookings
        QVERIFY(model->index(0).data(BookingListModel::HeaderRole).toBool());
        QCOMPARE(dayTallyText(dayTally(model->bookings(), day(2025, 3, 13))), u"2 筆・4 位"_s);

        for (const auto &[width, phone, source] : {std::tuple{700, false, false}, {800, false, true}, {900, true, true}}) {
            tab->table()->resize(width, 500);
            QCOMPARE(tab->table()->columns().contains(SortCol::phone), phone);
            QCOMPARE(tab->table()->columns().contains(SortCol::source), source);
        }

        // Head taps: quantity ascending, then descending; no bands off the time sort.
        BookingListHead *head = tab->table()->head();
        QCOMPARE(head->tooltipOf(SortCol::customer), u"依顧客排序"_s);
        const QPoint quantity = head->cellRect(SortCol::quantity).center().toPoint();
        QTest::mouseClick(head, Qt::LeftButton, {}, quantity);
        QCOMPARE(tab->sort().column, SortCol::quantity);
        QVERIFY(tab->sort().ascending);
        QTest::mouseClick(head, Qt::LeftButton, {}, quantity);
        QVERIFY(!tab->sort().ascending);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->bookingAt(0)->customerName, u"丙"_s);
        QCOMPARE(model->bookingAt(1)->customerName, u"丁"_s); // 3 people, the later start first
        QCOMPARE(model->bookingAt(2)->customerName, u"乙"_s);
        QCOMPARE(bookingColumnLabel(SortCol::time, tab->sort().column), u"日期與時間"_s);
        // Painting every row (and the stamps it uses) holds up.
        tab->table()->view()->viewport()->repaint();
    }

    // On the windows a desk has, every head shows its whole label beside its sort mark and stands
    // over its column (the body's scroll bar is left free), the values that are not free text
    // (counts, sources) are whole, and the status chips shown after the load are on screen.
    void tableShowsHeadsAndValuesWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1100") << 1100;
        QTest::newRow("1600") << 1600;
    }
    void tableShowsHeadsAndValuesWhole()
    {
        QFETCH(int, width);
        signIn(u"owner"_s);
        for (int i = 0; i < 16; ++i) {
            Json b = bookingJson(taipeiSecs(2025, 3, 13, 9 + i % 8), u"客人"_s + QString::number(i), 1 + i % 3);
            b["source"] = i % 2 ? "web" : "line";
            fake->addBooking(b);
        }
        window->resize(width, 700);
        BookingListTab *tab = openTab(width);
        BookingListTable *table = tab->table();
        QCOMPARE(table->look(), BookingListTable::Look::rows);
        QListView *view = table->view();
        // More rows than fit: the bar takes room, shown a turn after the rows came.
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());

        BookingListHead *head = table->head();
        const QFontMetricsF headFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
        for (const SortCol col : table->columns()) {
            const QString label = bookingColumnLabel(col, tab->sort().column);
            const QRectF cell = head->cellRect(col);
            QVERIFY2(cell.width() - 20 >= headFont.horizontalAdvance(label) + 17,
                     qPrintable(label + u" in "_s + QString::number(cell.width())));
        }
        // The last head cell ends where the rows end, not over the scroll bar.
        const SortCol last = table->columns().constLast();
        QCOMPARE(qRound(head->cellRect(last).right() + 10), view->viewport()->width());

        const QFontMetricsF small(appFont(textStyle(TextRole::bodySmall)));
        QVERIFY(head->cellRect(SortCol::source).width() - 20 - 20 >= small.horizontalAdvance(bookingSourceLabel(u"web"_s)));

        QVERIFY(tab->chips()->chip(u"confirmed"_s));
        QVERIFY(tab->chips()->chip(u"confirmed"_s)->isVisible());
        QVERIFY(tab->chips()->chip(QString())->isVisible());
        QVERIFY(checkLayout(window.get(), u"booking-list-%1"_s.arg(width)));
    }

    void phoneLayoutBelow600()
    {
        signIn(u"owner"_s);
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12, 9), u"王先生"_s, 2));
        BookingListTab *tab = openTab(500);
        QVERIFY(tab->isPhone());
        QVERIFY(tab->phoneList()->isVisible());
        QVERIFY(!tab->table()->isVisible());
        QCOMPARE(tab->phoneList()->look(), BookingListTable::Look::rows);
        QCOMPARE(tab->phoneList()->footerText(), u"共 1 筆・時間皆為台北時間"_s);
        QVERIFY(tab->toolbar()->isNarrow());
        QCOMPARE(tab->toolbar()->search()->width(), std::max(160, 500 - 32 - 56));
        QVERIFY(tab->phoneList()->view()->height() >= BookingRowDelegate::kBandHeight + 60);
        tab->phoneList()->view()->viewport()->repaint();
        tab->resize(1000, 700);
        QVERIFY(!tab->isPhone());
        QCOMPARE(tab->table()->look(), BookingListTable::Look::rows);
    }

    // The change pulse's silent reload: an answer that changes nothing leaves every row alone; a
    // changed booking is told to its row and its day's band, a new one is inserted.
    void reloadsChangeOnlyTheRowsThatChanged()
    {
        signIn(u"owner"_s);
        const qint64 first = fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12, 9), u"王先生"_s));
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 9), u"陳小姐"_s));
        BookingListTab *tab = openTab();
        BookingListModel *model = tab->table()->model();
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, tab);
        QCOMPARE(model->rowCount(), 4);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        const auto reload = [&] {
            const int sent = listRequests();
            data->markChanged();
            QTRY_VERIFY(listRequests() == sent + 1 && !tab->isLoading());
        };

        reload();
        QCOMPARE(changed.size() + inserted.size() + removed.size() + reset.size(), 0);

        Json cancelled = fake->booking(first);
        cancelled["status"] = "cancelled";
        fake->addBooking(cancelled);
        fake->addBooking(bookingJson(taipeiSecs(2025, 3, 13, 11), u"林先生"_s));
        reload();
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 4); // after 陳小姐 on the 13th
        QList<int> rows;
        for (const QList<QVariant> &args : std::as_const(changed))
            for (int row = args.at(0).toModelIndex().row(); row <= args.at(1).toModelIndex().row(); ++row)
                rows << row;
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{0, 1, 2})); // the 12th's band and booking, the 13th's band
        QCOMPARE(model->bookingAt(1)->status, u"cancelled"_s);
        QCOMPARE(dayTallyText(model->tallyAt(2)), u"2 筆"_s);
    }

    // The phone rows are a list that scrolls within what the section leaves it, not a column as
    // tall as every row.
    void phoneRowsScrollWithinTheSection()
    {
        signIn(u"owner"_s);
        for (int i = 0; i < 120; ++i)
            fake->addBooking(bookingJson(taipeiSecs(2025, 3, 12 + i % 10, 9 + i % 9), u"客人"_s + QString::number(i)));
        BookingListTab *tab = openTab(500);
        QVERIFY(tab->isPhone());
        QListView *view = tab->phoneList()->view();
        QTRY_VERIFY(view->height() > 0);
        QVERIFY(view->height() < tab->height());
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        // Scrolled to the end, the last booking is drawn where the view shows it.
        view->scrollToBottom();
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(last)));
        QCOMPARE(tab->phoneList()->footerText(), u"共 120 筆・時間皆為台北時間"_s);

        // A narrower filter: the card hugs the rows that are left.
        QTest::keyClicks(tab->toolbar()->search()->lineEdit(), u"99"_s);
        QCOMPARE(tab->shown().size(), 1);
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), 0);
        QVERIFY(checkLayout(window.get(), u"booking-list-phone"_s));
    }

    void permissionsDecideTheActions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("canExport");
        QTest::addColumn<bool>("canCreate");
        QTest::newRow("owner") << u"owner"_s << true << true;
        QTest::newRow("frontdesk") << u"frontdesk"_s << false << true;
        QTest::newRow("staff") << u"staff"_s << false << false;
    }

    void permissionsDecideTheActions()
    {
        QFETCH(QString, role);
        QFETCH(bool, canExport);
        QFETCH(bool, canCreate);
        signIn(role);
        BookingListTab *tab = openTab();
        QCOMPARE(tab->exportButton() != nullptr, canExport);
        QCOMPARE(tab->createButton() != nullptr, canCreate);
        // The empty range: "看前後 30 天" always, "新增預約" only for those who may create.
        QCOMPARE(tab->table()->look(), BookingListTable::Look::empty);
        QCOMPARE(tab->table()->stateView()->findChildren<QPushButton *>().size(), canCreate ? 2 : 1);
    }

    void exportWritesNewFilesWithOneByteOrderMark()
    {
        signIn(u"owner"_s);
        clock.set(QDateTime::fromSecsSinceEpoch(taipeiSecs(2025, 3, 14, 23, 30), Qt::UTC));
        BookingListTab *tab = openTab();
        const QString downloads = home->filePath(u"Downloads"_s);

        fake->csv = "編號,日期\n1,2025-03-14\n";
        await(tab->exportCsv());
        const QString first = downloads + u"/bookings-20250314.csv"_s;
        QCOMPARE(readAll(first), QByteArray("\xEF\xBB\xBF") + fake->csv);
        QCOMPARE(toasts()->message(), u"已匯出到「下載」資料夾：bookings-20250314.csv"_s);
        QCOMPARE(toasts()->actionLabel(), u"開啟"_s);
        toasts()->triggerAction();
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(first)});
        QCOMPARE(cloud->requestsFor(u"GET /v1/bookings/export.csv"_s).last().queryValue(u"to"_s), u"2025-03-28"_s);
        QVERIFY(!tab->isExporting());

        fake->csv = "\xEF\xBB\xBFid\n";
        await(tab->exportCsv());
        QCOMPARE(readAll(downloads + u"/bookings-20250314-2.csv"_s), QByteArray("\xEF\xBB\xBFid\n"));
        await(tab->exportCsv());
        QVERIFY(QFile::exists(downloads + u"/bookings-20250314-3.csv"_s));
        // A service that sends three marks: the file still starts with one.
        fake->csv = "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFid\n";
        await(tab->exportCsv());
        QCOMPARE(readAll(downloads + u"/bookings-20250314-4.csv"_s), QByteArray("\xEF\xBB\xBFid\n"));
        QCOMPARE(readAll(first), QByteArray("\xEF\xBB\xBF") + "編號,日期\n1,2025-03-14\n");
    }

    void exportFailures()
    {
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        QGuiApplication::clipboard()->setText(u"before"_s);

        // The request fails: an error snack, the clipboard untouched.
        cloud->script(u"GET /v1/bookings/export.csv"_s, FakeReply::error(500, u"server"_s, u"匯出逾時"_s));
        await(tab->exportCsv());
        QCOMPARE(toasts()->message(), u"匯出失敗：匯出逾時"_s);
        QVERIFY(toasts()->isError());
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        QVERIFY(!tab->isExporting());
        QVERIFY(tab->exportButton()->isEnabled());

        // The download folder cannot be written: the text without its mark goes to the clipboard,
        // with the dialog.
        blockDownloads();
        fake->csv = "\xEF\xBB\xBFid,name\n1,王\n";
        await(tab->exportCsv());
        QCOMPARE(QGuiApplication::clipboard()->text(), u"id,name\n1,王\n"_s);
        QVERIFY(tab->clipboardDialog());
        QCOMPARE(tab->clipboardDialog()->windowTitle(), u"已複製到剪貼簿"_s);
        QVERIFY(tab->clipboardDialog()->maxWidth() <= 400);
        const QList<QLabel *> labels = tab->clipboardDialog()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text().contains(u"（Ctrl+V）"_s); }));
        QVERIFY(!tab->isExporting());
    }

    // Shop-defined service, variant and add-on names show in the service column's tooltip as they
    // are, never as markup.
    void serviceTooltipShowsNamesAsTheyAre()
    {
        signIn(u"owner"_s);
        Json b = bookingJson(taipeiSecs(2025, 3, 12, 9), u"王先生"_s);
        b["service_name"] = "<b>剪髮</b>";
        b["items"] = Json::array({{{"kind", "service"}, {"name", "<b>剪髮</b>"}, {"minutes", 30}},
                                  {{"kind", "variant"}, {"name", "長髮 & 染"}, {"minutes", 30}},
                                  {{"kind", "addon"}, {"name", "<i>護髮</i>"}, {"minutes", 15}}});
        fake->addBooking(b);
        BookingListTab *tab = openTab();
        QListView *view = tab->table()->view();
        // The pointer rests along the rows until the booking's service column answers.
        QString shown;
        for (int row = 0; row < view->model()->rowCount() && shown.isEmpty(); ++row) {
            const QRect rect = view->visualRect(view->model()->index(row, 0));
            for (int x = rect.left(); x < rect.right() && shown.isEmpty(); x += 4) {
                const QPoint at(x, rect.center().y());
                QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(view->viewport(), &help);
                if (QToolTip::isVisible())
                    shown = shownToolTip(QToolTip::text());
            }
        }
        QToolTip::hideText();
        QVERIFY2(shown.contains(u"<b>剪髮</b>"_s), qPrintable(shown));
        QVERIFY2(shown.contains(u"長髮 & 染"_s), qPrintable(shown));
        QVERIFY2(shown.contains(u"<i>護髮</i>"_s), qPrintable(shown));
    }

    void exportMakesTheDownloadFolder_data()
    {
        QTest::addColumn<QString>("named");  // the desktop's name for it, none: no setting
        QTest::addColumn<QString>("folder"); // where the file lands, below the home folder
        QTest::newRow("named by the desktop") << u"下載"_s << u"下載"_s;
        QTest::newRow("no desktop setting") << QString() << u"Downloads"_s;
    }

    // The download folder is the desktop's, made when it is missing: the file lands there and the
    // clipboard is left alone.
    void exportMakesTheDownloadFolder()
    {
        QFETCH(QString, named);
        QFETCH(QString, folder);
        QVERIFY(QDir(home->filePath(u"Downloads"_s)).removeRecursively());
        if (!named.isEmpty())
            nameDownloadFolder(named);
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        QGuiApplication::clipboard()->setText(u"before"_s);
        fake->csv = "id\n1\n";
        QTest::mouseClick(tab->exportButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !tab->isExporting(); }));
        QCOMPARE(readAll(home->filePath(folder + u"/bookings-20250312.csv"_s)), QByteArray("\xEF\xBB\xBFid\n1\n"));
        QCOMPARE(toasts()->message(), u"已匯出到「下載」資料夾：bookings-20250312.csv"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        QVERIFY(!tab->clipboardDialog());
    }

    void exportFailureAfterTheSectionOrShopEnded_data()
    {
        QTest::addColumn<bool>("sectionEnds"); // else the sign-in ends
        QTest::newRow("the section ends") << true;
        QTest::newRow("the sign-in ends") << false;
    }

    // The CSV holds the customers' names and phones: once the section or the sign-in has gone
    // while the export ran, a failed write puts nothing on the clipboard.
    void exportFailureAfterTheSectionOrShopEnded()
    {
        QFETCH(bool, sectionEnds);
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        QGuiApplication::clipboard()->setText(u"before"_s);
        blockDownloads();
        cloud->script(u"GET /v1/bookings/export.csv"_s,
                      FakeReply::raw("id,name,phone\n1,王,0912\n", 200, "text/csv").heldUntil(u"csv"_s));
        auto exporting = tab->exportCsv();
        QVERIFY(waitUntil([&] { return cloud->count(u"GET /v1/bookings/export.csv"_s) == 1; }));
        if (sectionEnds) {
            delete tab;
            tab = nullptr;
        } else {
            ws->dispose(); // what the shell does with the workspace when the shop is left
        }
        cloud->release(u"csv"_s);
        await(std::move(exporting));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        if (tab) {
            QVERIFY(!tab->clipboardDialog());
            QVERIFY(!tab->isExporting());
        }
    }

    void openWrittenFileOpensOnlyExistingFiles()
    {
        const QString file = home->filePath(u"Downloads/bookings-20250314.csv"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!openWrittenFile(u"Downloads/bookings-20250314.csv"_s));
        QVERIFY(!openWrittenFile(home->filePath(u"Downloads/missing.csv"_s)));
        QVERIFY(!openWrittenFile(home->filePath(u"Downloads"_s)));
        QVERIFY(openWrittenFile(file));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        opener.accepts = false;
        QVERIFY(!openWrittenFile(file));
        opener.accepts = true;
    }

    void repliesAfterTheSectionIsGoneAreDropped()
    {
        signIn(u"owner"_s);
        BookingListTab *tab = openTab();
        cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", Json::array()}}).after(100));
        tab->applyQuickRange(QuickRange::today);
        delete tab;
        data->markChanged();
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestBookingListTab)
#include "tst_booking_list_tab.moc"
