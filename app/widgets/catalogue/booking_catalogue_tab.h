// What the catalogue sections of the bookings page (services, resources) share: the page header
// with its add button, a body that shows a placeholder while the catalogue loads, the error view
// when the first load failed, else a scrolling list rebuilt on every change of the store (with the
// stale banner when a later reload failed), cards in a grid by width, and the runs of a card's
// switch, delete and move with their busy marks and snacks.
#pragma once

#include "widgets/booking/booking_section_view.h"
#include "widgets/common/app_card.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

struct AppTheme;
class BookingPageHeader;
class BookingStore;
class CardGrid;
class SpinnerWidget;
class ToggleSwitch;

class BookingCatalogueTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    enum class Shows { loading, error, list, empty };
    // How a switched-off record's card is drawn.
    static constexpr qreal kInactiveOpacity = 0.62;

    ~BookingCatalogueTab() override;

    void setShown(bool) override {}

    Shows shows() const { return m_shows; }
    QSet<qint64> busyIds() const { return m_busy; }
    BookingPageHeader *header() const { return m_header; }
    QPushButton *addButton() const { return m_add; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    // `add` is the header's one action.
    BookingCatalogueTab(BookingStore *data, const QString &title, const QString &subtitle, QPushButton *add,
                        QWidget *parent);

    // Shows the store's state and loads the catalogue when it is not there yet. The subclass calls
    // it at the end of its constructor, once the list can be filled.
    void start();
    // Builds the list anew (or the loading and error states), keeping the reader's place.
    void refresh();
    void resizeEvent(QResizeEvent *event) override;

    // Adds the list's content to `layout` of `inner`; false when there is nothing to list (the
    // subclass then added its empty card).
    virtual bool fillList(QWidget *inner, QVBoxLayout *layout) = 0;
    // Drops the subclass's pointers into the list that is about to go.
    virtual void forgetList() = 0;
    // Whether the list shown now shows the store as it is, so that a change of the store that
    // brings nothing new (a silent reload) leaves it as it stands.
    virtual bool listShowsStore() const { return false; }
    // Whether `widget` of the list stays for the next fill (the subclass adds it again); the
    // others go with the list.
    virtual bool keepsWidget(const QWidget *widget) const
    {
        Q_UNUSED(widget);
        return false;
    }

    // A grid of cards whose columns follow the width inside the page's side margins, whether or not
    // the scroll bar shows: 3 from 1,080 pixels, 2 from 640, else 1.
    CardGrid *newCardGrid(QWidget *parent);

    // The steps around a card's store call, which the subclass makes and awaits itself between
    // them (through failureOf).
    // Marks `id` busy and shows it; false when it is busy already or the store is gone.
    bool beginRun(qint64 id);
    // Says how switching `name` on or off went, and clears the busy mark.
    void endSwitch(qint64 id, const QString &name, bool active, std::exception_ptr failure);
    // Asks before deleting `name` (the question "刪除「name」？" with `message`) and marks `id`
    // busy once the user agrees; false when it is busy already, the user said no, or the tab or
    // the store went meanwhile.
    QCoro::Task<bool> beginDelete(qint64 id, QString name, QString message);
    // Says how deleting `name` went and clears the busy mark. True when the store refused because
    // the record is still booked and the user chose, in the dialog titled `inUseTitle`, to switch
    // it off instead: the caller then switches it off.
    QCoro::Task<bool> endDelete(qint64 id, QString name, QString inUseTitle, std::exception_ptr failure);
    // Reports a failed move (the store's reload brings the server's order back).
    void endMove(std::exception_ptr failure);

    // Swaps the item at `index` of `list` with the one `delta` places on; false when either place
    // is outside the list.
    template <typename T>
    static bool swapWithin(QList<T> &list, int index, int delta)
    {
        const int to = index + delta;
        if (index < 0 || index >= list.size() || to < 0 || to >= list.size())
            return false;
        list.swapItemsAt(index, to);
        return true;
    }

    // `co_await failureOf(call)` awaits the store call `call` itself (its own awaiter resumes the
    // run) and yields its failure instead of throwing it; none when it went through.
    template <typename T>
    struct CallFailure {
        decltype(std::declval<const QCoro::Task<T> &>().operator co_await()) call;

        bool await_ready() const noexcept { return call.await_ready(); }
        void await_suspend(std::coroutine_handle<> run) noexcept { call.await_suspend(run); }
        std::exception_ptr await_resume()
        {
            try {
                call.await_resume();
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        }
    };
    template <typename T>
    static CallFailure<T> failureOf(const QCoro::Task<T> &call)
    {
        return {call.operator co_await()};
    }

    QPointer<BookingStore> m_data;
    QSet<qint64> m_busy;

private:
    void retryLoad();
    void fill();

    Shows m_shows = Shows::loading;
    BookingPageHeader *m_header = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_state = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The stale banner's text in the list, empty without it.
    QString m_staleText;
};

// A card of a catalogue tab: the "更多" menu with edit, the moves and delete, and at the end of
// its footer the record's state with its switch, or a ring while a request for it runs. A
// switched-off record's card is faded.
class CatalogueCard : public AppCard {
    Q_OBJECT
public:
    bool isBusy() const { return m_ring != nullptr; }
    // None while busy.
    ToggleSwitch *activeSwitch() const { return m_switch; }
    QToolButton *moreButton() const { return m_more; }
    // The opacity the card is drawn at over the page.
    qreal drawnOpacity() const;

Q_SIGNALS:
    void editRequested();
    void activeToggled(bool active);
    void moveRequested(int delta);
    void deleteRequested();

protected:
    // `editText` names the menu's edit item; `first` and `last` say where the card stands.
    CatalogueCard(bool busy, bool first, bool last, const QString &editText, QWidget *parent);

    // The "更多" button, in `parent`.
    QToolButton *addMoreButton(QWidget *parent);
    // Ends `row` of `footer` with the ring while busy, else with the state's word and the switch
    // named `name`: `onWord` in `onColor` and `onTip` when active, "停用" when not.
    void addStateEnd(QHBoxLayout *row, QWidget *footer, const QString &name, bool active, const QString &onWord,
                     std::function<QColor(const AppTheme &)> onColor, const QString &onTip);
    // Fades the card when its record is switched off.
    void fadeUnless(bool active);

private:
    void openMenu();

    bool m_busy = false;
    bool m_first = false;
    bool m_last = false;
    QString m_editText;
    ToggleSwitch *m_switch = nullptr;
    QToolButton *m_more = nullptr;
    SpinnerWidget *m_ring = nullptr;
    QWidget *m_veil = nullptr;
};

// The bottom row of a catalogue card, under a thin line along its top edge.
class CatalogueCardFooter : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueCardFooter(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
