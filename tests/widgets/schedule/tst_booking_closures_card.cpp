// The closures card on its own, against the in-memory booking back end over HTTP, with a stand-in
// for the hours tab that runs the generation-guarded loads the card asks for: its four states,
// the rows of runs, and deleting runs (all of them awaited, the first failure shown, a silent
// reload, the ring ending).
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "manual_clock.h"
#include "models/booking/booking_format.h"
#include "models/schedule/closure_list_state.h"
#include "models/booking/taipei_time.h"
#include "core/task_util.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/schedule/booking_closures_card.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toast_host.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Tuesday 2026-01-27, 10:00 Taipei.
const QDateTime kNow(QDate(2026, 1, 27), QTime(2, 0), Qt::UTC);

// What the hours tab does for the card: loads the closures of the coming year, only the latest
// load's answer applied, again on every change pulse of the store.
class TabStandIn : public QObject {
public:
    TabStandIn(BookingStore *store, ClosureListState *state, const Clock &clock)
        : m_store(store), m_state(state), m_clock(clock)
    {
        connect(state, &ClosureListState::loadRequested, this,
                [this](bool silent) { startDetached(load(silent), "closures load"); });
        connect(store->pulse(), &IntNotifier::valueChanged, this, [this] { startDetached(load(true), "closures reload"); });
    }

    int loads = 0;

    QCoro::Task<void> load(bool silent)
    {
        QPointer<TabStandIn> self(this);
        const int generation = ++m_generation;
        ++loads;
        m_state->loadStarted(silent);
        const QDateTime today = taipeiToday(m_clock);
        std::optional<QString> failure;
        QList<Closure> list;
        try {
            list = co_await m_store->fetchClosures(today, addDays(today, 366));
        } catch (const std::exception &e) {
            failure = bookingErrorText(e);
        }
        if (!self || generation != m_generation)
            co_return;
        if (failure)
            m_state->loadFailed(*failure);
        else
            m_state->loaded(list);
    }

private:
    BookingStore *m_store;
    ClosureListState *m_state;
    const Clock &m_clock;
    int m_generation = 0;
};

} // namespace

class TestBookingClosuresCard : public QObject, BookingViewFixture {
    Q_OBJECT

    std::unique_ptr<ClosureListState> state;
    std::unique_ptr<TabStandIn> tab;
    qint64 mei = 0;

    // The card in a window of `width`, as the tab's right column holds it, with the first load
    // started as the tab starts it.
    BookingClosuresCard *openCard(int width = 480)
    {
        QWidget *w = openWindow(width, 900);
        auto *column = new QVBoxLayout(w);
        auto *card = new BookingClosuresCard(data.get(), state.get(), clock, w);
        column->addWidget(card);
        column->addStretch(1);
        startDetached(tab->load(false), "first closures load");
        return card;
    }

    QList<ClosureRow *> rowsAfterLoad(BookingClosuresCard *card)
    {
        [&] { QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::rows); }();
        return card->rows();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        clock.set(kNow);
        signInToShop();
        mei = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
        await(data->loadMeta());
        state = std::make_unique<ClosureListState>();
        tab = std::make_unique<TabStandIn>(data.get(), state.get(), clock);
        cloud->clearRequests();
    }

    void cleanup()
    {
        window.reset();
        tab.reset();
        state.reset();
        endViewFixture();
    }

    void states()
    {
        // The first load fails: the error view, whose retry loads again (not silently).
        cloud->script(u"GET /v1/closures"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        BookingClosuresCard *card = openCard();
        QCOMPARE(card->shows(), BookingClosuresCard::Shows::loading);
        QVERIFY(card->findChild<BookingLoadingView *>());
        QVERIFY(!card->syncIndicator()->isActive());
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::error);
        QCOMPARE(card->subtitleText(), u"未來一年內不開放預約的日期與時段"_s);
        QVERIFY(checkLayout(window.get(), u"closures-error"_s));

        // Retried into an empty list: the empty state, whose button asks for the add action.
        buttonLabelled(card, u"重試"_s)->click();
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::empty);
        QTRY_VERIFY(shownTextsOf(card).contains(u"近期沒有店休"_s)); // the empty view shows a turn later
        QVERIFY(checkLayout(window.get(), u"closures-empty"_s));
        int adds = 0;
        connect(state.get(), &ClosureListState::addRequested, this, [&adds] { ++adds; });
        QTest::mouseClick(buttonLabelled(card, u"新增店休"_s), Qt::LeftButton);
        QCOMPARE(adds, 1);

        // A closure arrives through a reload: one row, the subtitle counts it; the sync indicator
        // turns while a later load runs.
        fake->addClosure({{"date", "2026-02-10"}, {"resource_id", nullptr}, {"note", ""}});
        cloud->script(u"GET /v1/closures"_s, FakeReply::ok({{"items", fake->closures()}}).heldUntil(u"reload"_s));
        startDetached(tab->load(true), "reload");
        QTRY_VERIFY(card->syncIndicator()->isActive()); // an empty list has loaded, too
        cloud->release(u"reload"_s);
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::rows);
        QCOMPARE(card->subtitleText(), u"未來一年共 1 筆・全店或單一資源、整天或某個時段"_s);

        cloud->script(u"GET /v1/closures"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s).heldUntil(u"stale"_s));
        startDetached(tab->load(true), "failing reload");
        QTRY_VERIFY(card->syncIndicator()->isActive());
        cloud->release(u"stale"_s);
        // A failed silent reload keeps the rows under the stale banner, whose retry loads again.
        QTRY_VERIFY(card->findChild<BookingStaleBanner *>());
        QVERIFY(!card->syncIndicator()->isActive());
        QCOMPARE(card->shows(), BookingClosuresCard::Shows::rows);
        QCOMPARE(card->rows().size(), 1);
        QVERIFY(checkLayout(window.get(), u"closures-stale"_s));
        const int before = tab->loads;
        buttonLabelled(card, u"重試"_s)->click();
        QCOMPARE(tab->loads, before + 1);
        QTRY_VERIFY(!card->findChild<BookingStaleBanner *>());
    }

    void rows()
    {
        const auto shop = [](const char *date, const char *note = "") {
            return Json{{"date", date}, {"resource_id", nullptr}, {"note", note}};
        };
        for (const char *day : {"2026-01-30", "2026-01-31", "2026-02-01"})
            fake->addClosure(shop(day, "春節"));
        fake->addClosure(shop("2026-01-28")); // tomorrow
        fake->addClosure(shop("2026-01-27", "y")); // today
        fake->addClosure(shop("2026-01-28", "x")); // a two-day run from today
        fake->addClosure(shop("2026-01-27", "x"));
        fake->addClosure({{"date", "2026-02-03"}, {"start", "14:00"}, {"end", "17:00"}, {"resource_id", mei}, {"note", "進修"}});
        fake->addClosure({{"date", "2026-02-04"}, {"resource_id", 42}, {"note", ""}});
        const QString longNote = u"<b>冷氣</b>與地板整修，預計整天施工，請改約其他包廂或其他日期，謝謝大家的體諒與配合"_s;
        fake->addClosure({{"date", "2026-02-05"}, {"resource_id", mei}, {"note", longNote.toStdString()}});

        BookingClosuresCard *card = openCard();
        const QList<ClosureRow *> rows = rowsAfterLoad(card);
        QStringList shown;
        for (ClosureRow *row : rows)
            shown << row->shownTexts().join(u" | "_s);
        QCOMPARE(shown, (QStringList{
                            u"1/27（二） – 1/28（三）・2 天 | 全店 | 整天 | x"_s,
                            u"2026/01/27（二） | 今天 | 全店 | 整天 | y"_s,
                            u"2026/01/28（三） | 明天 | 全店 | 整天"_s,
                            u"1/30（五） – 2/1（日）・3 天 | 全店 | 整天 | 春節"_s,
                            u"2026/02/03（二） | 小美 | 14:00–17:00 不開放 | 進修"_s,
                            u"2026/02/04（三） | 資源 #42 | 整天"_s,
                            u"2026/02/05（四） | 小美 | 整天 | "_s + longNote,
                        }));
        QCOMPARE(card->subtitleText(), u"未來一年共 7 筆・全店或單一資源、整天或某個時段"_s);
        // A note is outside text: shown as it is, and escaped in its tooltip.
        const QList<QLabel *> noteLabels = rows.at(6)->findChildren<QLabel *>();
        const auto note = std::find_if(noteLabels.begin(), noteLabels.end(), [&longNote](QLabel *l) { return l->text() == longNote; });
        QVERIFY(note != noteLabels.end());
        QCOMPARE((*note)->textFormat(), Qt::PlainText);
        QVERIFY((*note)->toolTip().contains(u"&lt;b&gt;冷氣"_s));

        ClosureRow *spring = rows.at(3);
        QVERIFY(spring->badge()->isErrorTone());
        QCOMPARE(spring->badge()->monthText(), u"1月"_s);
        QCOMPARE(spring->badge()->dayText(), u"30"_s);
        QCOMPARE(spring->badge()->toneColor(), currentTheme().scheme.error);
        QCOMPARE(spring->deleteButton()->accessibleName(), u"刪除這 3 天"_s);
        QVERIFY(!spring->showsResourceDot());
        QCOMPARE(rows.at(0)->deleteButton()->accessibleName(), u"刪除這 2 天"_s);
        QCOMPARE(rows.at(1)->deleteButton()->accessibleName(), u"刪除"_s);

        ClosureRow *timed = rows.at(4);
        QVERIFY(!timed->badge()->isErrorTone());
        QCOMPARE(timed->badge()->toneColor(), currentTheme().tokens.warning);
        QVERIFY(timed->showsResourceDot());
        ClosureRow *unknown = rows.at(5);
        QVERIFY(!unknown->badge()->isErrorTone());
        QVERIFY(!unknown->showsResourceDot());

        // The row fades to the subtle fill under the pointer and back.
        QEnterEvent enter(QPointF(100, 10), QPointF(100, 10), spring->mapToGlobal(QPointF(100, 10)));
        QApplication::sendEvent(spring, &enter);
        QVERIFY(spring->isHovered());
        QCOMPARE(spring->fade()->duration(), 120);
        QTRY_COMPARE(spring->fillShare(), 1.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(spring, &leave);
        QTRY_COMPARE(spring->fillShare(), 0.0);

        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        for (const bool dark : {false, true}) {
            theme.setDark(dark, false);
            QVERIFY(checkLayout(window.get(), dark ? u"closures-rows-dark"_s : u"closures-rows-light"_s));
        }
    }

    void deleteRunWhoseSecondDeletionFails()
    {
        QList<qint64> ids;
        for (const char *day : {"2026-01-30", "2026-01-31", "2026-02-01"})
            ids << fake->addClosure({{"date", day}, {"resource_id", nullptr}, {"note", "春節"}});
        BookingClosuresCard *card = openCard();
        QCOMPARE(rowsAfterLoad(card).size(), 1);
        ClosureRow *row = card->rows().first();
        const QString key = row->key();
        QCOMPARE(key, u"%1,%2,%3"_s.arg(ids[0]).arg(ids[1]).arg(ids[2]));

        for (qint64 id : ids)
            cloud->script(u"DELETE /v1/closures/%1"_s.arg(id),
                          id == ids[1] ? FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s).heldUntil(u"deletes"_s)
                                       : FakeReply::ok().heldUntil(u"deletes"_s).afterWorkDone());
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        BookingChoiceDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = openChoiceDialog()));
        QVERIFY(shownTextsOf(confirm).contains(u"刪除這 3 天的店休？"_s) || confirm->windowTitle() == u"刪除這 3 天的店休？"_s);
        QVERIFY(shownTextsOf(confirm).contains(u"1/30（五） – 2/1（日）・3 天・全店・整天\n刪除後這段時間會恢復開放預約。"_s));
        QTest::mouseClick(buttonLabelled(confirm, u"刪除"_s), Qt::LeftButton);

        // The ring replaces the button while the deletions run; all three are sent at once.
        QTRY_VERIFY(state->isDeleting(key));
        QVERIFY(card->rowFor(key)->ring()->isVisible());
        QVERIFY(!card->rowFor(key)->deleteButton()->isVisible());
        const auto deletesSent = [this, ids] {
            int n = 0;
            for (qint64 id : ids)
                n += cloud->count(u"DELETE /v1/closures/%1"_s.arg(id));
            return n;
        };
        QTRY_COMPARE(deletesSent(), 3);
        for (qint64 id : ids)
            QCOMPARE(cloud->count(u"DELETE /v1/closures/%1"_s.arg(id)), 1);
        cloud->release(u"deletes"_s);

        // The first failure's text, a silent reload showing the one left, and the ring ends.
        ToastHost *toasts = nullptr;
        QTRY_VERIFY((toasts = ToastHost::find(card)) && toasts->isShowing());
        QVERIFY(toasts->isError());
        QCOMPARE(toasts->message(), u"資料庫忙碌"_s);
        QTRY_VERIFY(!state->isDeleting(key));
        // The run was one row before too: wait for the reload's row, the one closure left.
        const auto shownKeys = [card] {
            QStringList keys;
            for (auto *r : card->rows())
                keys << r->key();
            return keys;
        };
        QTRY_COMPARE(shownKeys(), QStringList{QString::number(ids[1])});
        // The new row shows its button once the card has laid it out.
        QTRY_VERIFY(!card->rows().isEmpty() && card->rows().first()->deleteButton()->isVisible());
        QVERIFY(!card->findChild<BookingStaleBanner *>());
    }

    void deleteOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("deleted") << u"deleted"_s;
        QTest::newRow("not confirmed") << u"cancel"_s;
        QTest::newRow("a run without ids") << u"no ids"_s;
        QTest::newRow("the card goes while deleting") << u"card gone"_s;
    }

    void deleteOutcomes()
    {
        QFETCH(QString, outcome);
        const qint64 id = fake->addClosure({{"date", "2026-02-10"}, {"resource_id", nullptr}, {"note", "盤點"}});
        BookingClosuresCard *card = openCard();
        QCOMPARE(rowsAfterLoad(card).size(), 1);
        if (outcome == u"no ids"_s) {
            // A list whose closures carry no id (as an older service may answer).
            Closure c;
            c.date = u"2026-02-11"_s;
            state->loaded({c});
            QCOMPARE(card->rows().first()->key(), u"2026-02-11"_s);
        }
        const QString route = u"DELETE /v1/closures/%1"_s.arg(id);
        if (outcome == u"card gone"_s)
            cloud->script(route, FakeReply::ok().heldUntil(u"delete"_s).afterWorkDone());
        const QString key = card->rows().first()->key();
        QList<bool> loadsAsked;
        connect(state.get(), &ClosureListState::loadRequested, this, [&loadsAsked](bool silent) { loadsAsked << silent; });

        QTest::mouseClick(card->rows().first()->deleteButton(), Qt::LeftButton);
        BookingChoiceDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = openChoiceDialog()));
        QVERIFY(shownTextsOf(confirm).contains(u"刪除這筆店休？"_s) || confirm->windowTitle() == u"刪除這筆店休？"_s);
        QTest::mouseClick(buttonLabelled(confirm, outcome == u"cancel"_s ? u"取消"_s : u"刪除"_s), Qt::LeftButton);

        if (outcome == u"cancel"_s) {
            QTRY_VERIFY(!openChoiceDialog());
            QTest::qWait(0);
            QCOMPARE(cloud->count(route), 0);
            QVERIFY(!state->isDeleting(key));
            return;
        }
        if (outcome == u"no ids"_s) {
            // Nothing can be sent: an error instead of a success that did not happen, and a reload.
            ToastHost *toasts = nullptr;
            QTRY_VERIFY((toasts = ToastHost::find(card)) && toasts->isShowing());
            QVERIFY(toasts->isError());
            QCOMPARE(toasts->message(), u"無法刪除這筆店休：找不到它的編號"_s);
            QCOMPARE(loadsAsked, QList<bool>{true});
            QCOMPARE(cloud->count(route), 0);
            QTRY_VERIFY(card->rows().size() == 1 && card->rows().first()->key() == QString::number(id));
            return;
        }
        if (outcome == u"card gone"_s) {
            QTRY_COMPARE(cloud->count(route), 1);
            QVERIFY(state->isDeleting(key));
            delete card;
            cloud->release(u"delete"_s);
            // The deletion still ends: the mark goes, and the store's pulse reloads the list.
            QTRY_VERIFY(!state->isDeleting(key));
            QTRY_VERIFY(state->closures() && state->closures()->isEmpty());
            return;
        }
        ToastHost *toasts = nullptr;
        QTRY_VERIFY((toasts = ToastHost::find(card)) && toasts->isShowing());
        QCOMPARE(toasts->message(), u"已刪除店休"_s);
        QVERIFY(!toasts->isError());
        QCOMPARE(cloud->count(route), 1);
        QVERIFY(loadsAsked.isEmpty()); // the store's change pulse reloads, not the card
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::empty);
        QVERIFY(!state->isDeleting(key));
    }
};

QTEST_MAIN(TestBookingClosuresCard)
#include "tst_booking_closures_card.moc"
