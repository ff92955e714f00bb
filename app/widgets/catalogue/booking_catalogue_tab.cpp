/*
 * Runs a list of store records shown as cards: it picks what the page body shows, fills the
 * scrolling list, and wraps a card's switch, delete and move in busy marks and messages. A change
 * signal from the store leads to refresh(), which puts up a placeholder or hands over to fill(),
 * and fill() asks the subclass for the content. The cards only emit signals and change no record
 * themselves. The set of busy ids links the two sides: the begin steps add an id and redraw, the
 * end steps remove it and redraw, so each successful begin needs its end.
 */
#include "widgets/catalogue/booking_catalogue_tab.h"

#include "core/task_util.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The layout must stay a QVBoxLayout: refresh() and fill() cast layout() back to that type to add
// stretches and spacing.
QWidget *column(QWidget *parent = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

// A switched-off record's card drawn at an opacity over the page: a veil of the page's canvas over
// the whole card, which gives the same pixels as drawing the card translucent over that canvas,
// without rendering the card apart on every paint. It lies over everything of the card, follows
// its size and lets every mouse event through.
class CardVeil final : public QWidget {
public:
    // The veil is a child of the card and filters its events, so it goes when the card goes. It
    // takes the card's present size here because the filter reports only later resizes.
    CardVeil(qreal opacity, QWidget *card) : QWidget(card), m_opacity(opacity)
    {
        setObjectName(u"cardVeil"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(card->rect());
        card->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A child added after the veil would stack above it and show unfaded, so the veil raises
        // itself again. Returning false lets the card handle the event as usual.
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded)
                raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent *event) override
    {
        QColor veil = currentTokens().canvas;
        // The veil takes the share the card gives up: at opacity 0.62 over an opaque canvas its
        // alpha is 0.38, leaving 0.62 of the card's own colour.
        veil.setAlphaF(float(veil.alphaF() * (1 - m_opacity)));
        QPainter(this).fillRect(event->rect(), veil);
    }

private:
    qreal m_opacity;
};

// `failure` must not be null, since rethrowing a null exception_ptr is undefined; endDelete()
// tests for that first. Rethrowing is the way to get at the exception's type, and one not derived
// from std::exception counts as not in use.
bool isInUseFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return isInUse(e);
    } catch (...) {
        return false;
    }
}

} // namespace

CatalogueCard::CatalogueCard(bool busy, bool first, bool last, const QString &editText, QWidget *parent)
    : AppCard(nullptr, QMargins(16, 16, 16, 12), parent), m_busy(busy), m_first(first), m_last(last),
      m_editText(editText)
{
    setClickable(!busy);
    if (!busy)
        setCursor(Qt::PointingHandCursor);
    connect(this, &AppCard::clicked, this, &CatalogueCard::editRequested);
}

QToolButton *CatalogueCard::addMoreButton(QWidget *parent)
{
    m_more = iconButton(lineIcon(Icon::menu), tr("更多"), 20, parent);
    connect(m_more, &QToolButton::clicked, this, &CatalogueCard::openMenu);
    return m_more;
}

void CatalogueCard::addStateEnd(QHBoxLayout *row, QWidget *footer, const QString &name, bool active,
                                const QString &onWord, std::function<QColor(const AppTheme &)> onColor,
                                const QString &onTip)
{
    // A busy card gets no switch, so m_switch stays null and no second toggle can start from it.
    // isBusy() reads the ring, so it turns true only once this has run.
    if (m_busy) {
        m_ring = new SpinnerWidget(18, 2, {}, footer);
        m_ring->setAccessibleName(tr("處理中"));
        row->addWidget(m_ring, 0, Qt::AlignVCenter);
        return;
    }
    auto *state = new KitText(active ? onWord : tr("停用"), textStyle(TextRole::labelMedium), footer);
    if (active)
        state->setColorFn(std::move(onColor));
    else
        state->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    row->addWidget(state, 0, Qt::AlignVCenter);
    m_switch = new ToggleSwitch(name, footer);
    m_switch->setFixedSize(37, 22);
    m_switch->setChecked(active);
    m_switch->setToolTip(active ? onTip : tr("已停用（點擊啟用）"));
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { Q_EMIT activeToggled(on); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

void CatalogueCard::fadeUnless(bool active)
{
    // A second veil would multiply the fading, 0.62 × 0.62 giving about 0.38, so one is made at
    // most. Passing true later does not take an existing veil away.
    if (active || m_veil)
        return;
    m_veil = new CardVeil(BookingCatalogueTab::kInactiveOpacity, this);
}

qreal CatalogueCard::drawnOpacity() const { return m_veil ? BookingCatalogueTab::kInactiveOpacity : 1.0; }

// Builds a new menu at each opening, which deletes itself on closing. Its items follow the flags
// given to the constructor, so a card that is both first and last has both moves disabled. The
// menu hangs below m_more, the button whose click leads here.
void CatalogueCard::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"catalogueCardMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(lineIcon(Icon::pencil), m_editText);
    edit->setEnabled(!m_busy);
    connect(edit, &QAction::triggered, this, &CatalogueCard::editRequested);
    QAction *back = menu->addAction(lineIcon(Icon::arrowBack), tr("往前移"));
    back->setEnabled(!m_first);
    connect(back, &QAction::triggered, this, [this] { Q_EMIT moveRequested(-1); });
    QAction *forward = menu->addAction(lineIcon(Icon::arrowForward), tr("往後移"));
    forward->setEnabled(!m_last);
    connect(forward, &QAction::triggered, this, [this] { Q_EMIT moveRequested(1); });
    menu->addSeparator();
    QAction *del = menu->addAction(lineIcon(Icon::trash, [] { return currentTheme().scheme.error; }), tr("刪除"));
    del->setEnabled(!m_busy);
    connect(del, &QAction::triggered, this, &CatalogueCard::deleteRequested);
    popupBelow(menu, m_more);
}

void CatalogueCardFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), currentTheme().tokens.border);
}

// Only the frame is built here. refresh() calls pure virtual methods, which cannot reach the
// subclass while this constructor runs, so the first fill waits for start().
BookingCatalogueTab::BookingCatalogueTab(BookingStore *data, const QString &title, const QString &subtitle,
                                         QPushButton *add, QWidget *parent)
    : QWidget(parent), m_data(data), m_add(add)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_header = new BookingPageHeader(title, subtitle, {m_add}, BookingStoreScope(data), this);
    outer->addWidget(m_header);
    m_body = column(this);
    outer->addWidget(m_body, 1);
}

BookingCatalogueTab::~BookingCatalogueTab() = default;

void BookingCatalogueTab::start()
{
    // Connected before the load is started, so that no change it signals is missed. A store that
    // is loaded already is listed at once, without a request.
    if (m_data)
        connect(m_data, &BookingStore::changed, this, &BookingCatalogueTab::refresh);
    refresh();
    if (m_data && !m_data->loaded())
        startDetached(m_data->loadMeta(), "catalogue tab load");
}

void BookingCatalogueTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int gutter = bookingGutter(width());
    m_body->layout()->setContentsMargins(gutter, 0, gutter, 0);
}

// Serves both the error view and the stale banner. It redraws nothing itself; the view follows
// when the store signals a change.
void BookingCatalogueTab::retryLoad()
{
    if (m_data)
        startDetached(m_data->loadMeta(), "catalogue tab load");
}

void BookingCatalogueTab::refresh()
{
    if (!m_data || !m_data->loaded()) {
        // The scroll area is about to be replaced, so both this pointer and the subclass's
        // pointers into the list are dropped first. A null m_scroll also makes the next loaded
        // state start with a new one.
        m_scroll = nullptr;
        forgetList();
        const bool failed = m_data && m_data->error();
        const Shows shows = failed ? Shows::error : Shows::loading;
        // Repeated changes in the same state keep the view that is up. m_shows starts as loading,
        // so without the test of m_state the first placeholder would never be built.
        if (shows == m_shows && m_state)
            return;
        m_shows = shows;
        if (failed) {
            m_state = new BookingErrorView(bookingErrorText(m_data->error()), [self = QPointer(this)] {
                if (self)
                    self->retryLoad();
            });
        } else {
            m_state = column();
            m_state->layout()->addWidget(new SkeletonCard(4));
            static_cast<QVBoxLayout *>(m_state->layout())->addStretch(1);
        }
        replaceChild(m_body, m_state);
        return;
    }
    // Reached on the first loaded state or after a placeholder. The new area has no widget yet,
    // which fill() takes as the sign to build the column.
    if (!m_scroll) {
        m_scroll = new QScrollArea;
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_state = m_scroll;
        replaceChild(m_body, m_scroll);
    }
    fill();
}

void BookingCatalogueTab::fill()
{
    // The list is built anew on every change of the store that it does not show yet, in the same
    // scrolling column; the reader keeps their place in it.
    const QString staleText = m_data->error() ? bookingErrorText(m_data->error()) : QString();
    // The list is left alone only if a column exists, the last fill finished, the banner's text is
    // the same and the subclass confirms its content. listShowsStore() must therefore also notice
    // changed busy marks, or the refresh in beginRun() would not show them.
    if (m_scroll->widget() && (m_shows == Shows::list || m_shows == Shows::empty) && staleText == m_staleText &&
        listShowsStore())
        return;
    m_staleText = staleText;
    // Read before the parts are taken out, as a shrinking column can pull the scroll bar back.
    // keepsWidget() is asked after forgetList(), so forgetting must not clear what the subclass
    // needs to recognise a widget it keeps.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    forgetList();

    QWidget *inner = m_scroll->widget();
    const bool fresh = !inner;
    if (fresh) {
        inner = column();
        // The column paints nothing of its own and grows at its foot as cards come: what it
        // showed stays as it was.
        inner->setAttribute(Qt::WA_StaticContents);
    }
    auto *layout = static_cast<QVBoxLayout *>(inner->layout());
    // The old parts go later: the card whose switch or menu started this change is still
    // delivering its signal.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so the two are disposed of
        // separately. Hiding takes the old part off the screen until its deletion. A kept widget
        // stays a child of the column but is out of the layout until fillList() adds it again.
        if (QWidget *w = item->widget(); w && !keepsWidget(w)) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    layout->setContentsMargins(0, 0, 0, 32);
    if (m_data->error()) {
        layout->addWidget(new BookingStaleBanner(staleText, [self = QPointer(this)] {
            if (self)
                self->retryLoad();
        }));
        layout->addSpacing(12);
    }
    m_shows = fillList(inner, layout) ? Shows::list : Shows::empty;
    // Takes up the spare height, so a short list stays at the top. The loop below leaves alone
    // whatever the subclass hid explicitly.
    layout->addStretch(1);
    // New parts of a column already on screen show at once, as those of a new column would.
    if (!fresh)
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget *w = layout->itemAt(i)->widget();
                w && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();

    QScrollBar *bar = m_scroll->verticalScrollBar();
    // setWidget() turns on the widget's background filling, so that is switched off after the
    // call, not before.
    if (fresh) {
        m_scroll->setWidget(inner);
        inner->setAutoFillBackground(false);
    }
    // The bar clamps to its present range, which may not yet count the new parts: with 900 wanted
    // and a maximum of 600 it stops at 600, and a second try follows once the event loop runs. If
    // the list really became shorter, the reader ends at its foot. With `bar` as context, the
    // retry is dropped if the bar is gone.
    bar->setValue(scrolled);
    if (bar->value() != scrolled)
        QTimer::singleShot(0, bar, [bar, scrolled] { bar->setValue(scrolled); });
}

// Columns are counted from the tab's width less both gutters, not from the grid's own width. If
// 1,080 pixels remain there are three columns, even when a scroll bar narrows the grid to less.
// The given width is used only once the tab is gone.
CardGrid *BookingCatalogueTab::newCardGrid(QWidget *parent)
{
    // Rows added at the grid's foot leave the cards above unpainted again.
    auto *grid = new CardGrid(
        [tab = QPointer(this), rule = CardGrid::upToThree(640, 1080)](int width) {
            return rule(tab ? tab->width() - 2 * bookingGutter(tab->width()) : width);
        },
        16, parent);
    grid->setAttribute(Qt::WA_StaticContents);
    return grid;
}

bool BookingCatalogueTab::beginRun(qint64 id)
{
    if (!m_data || m_busy.contains(id))
        return false;
    m_busy.insert(id);
    refresh();
    return true;
}

// `active` is the state that was asked for, used just for the wording. The mark is cleared after a
// failure too, and the redraw then builds the card from what the store holds.
void BookingCatalogueTab::endSwitch(qint64 id, const QString &name, bool active, std::exception_ptr failure)
{
    if (failure)
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    else
        showBookingSnack(this, (active ? tr("已啟用「") : tr("已停用「")) + name + tr("」"));
    m_busy.remove(id);
    refresh();
}

// The texts are taken by value because the coroutine outlives the caller's arguments while the
// dialog is open.
QCoro::Task<bool> BookingCatalogueTab::beginDelete(qint64 id, QString name, QString message)
{
    QPointer<BookingCatalogueTab> self(this);
    if (!m_data || m_busy.contains(id))
        co_return false;
    const bool confirmed =
        co_await answerOf(confirmBookingAction(this, tr("刪除「") + name + tr("」？"), message, tr("刪除"), true));
    // The tab may have been destroyed during the wait, so `self` is tested before any member is
    // touched. beginRun() checks the busy mark again, as another run for this id may have started
    // meanwhile.
    co_return self && confirmed && beginRun(id);
}

QCoro::Task<bool> BookingCatalogueTab::endDelete(qint64 id, QString name, QString inUseTitle,
                                                 std::exception_ptr failure)
{
    QPointer<BookingCatalogueTab> self(this);
    bool switchOff = false;
    if (!failure) {
        showBookingSnack(this, tr("已刪除「") + name + tr("」"));
    } else if (isInUseFailure(failure)) {
        // The id stays busy while this dialog is open, so no other run can begin for it.
        switchOff = co_await answerOf(showInUseDialog(this, inUseTitle, bookingErrorText(failure)));
        if (!self)
            co_return false;
    } else {
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    }
    // Cleared before the answer is returned: a caller that goes on to switch the record off needs
    // beginRun() to accept the same id.
    m_busy.remove(id);
    refresh();
    co_return switchOff;
}

// A move that went through is not announced, and no busy mark is touched here, unlike in the other
// end steps.
void BookingCatalogueTab::endMove(std::exception_ptr failure)
{
    if (failure)
        showBookingSnack(this, tr("排序失敗：") + bookingErrorText(failure), std::nullopt, true);
}

} // namespace tovalia

#include "moc_booking_catalogue_tab.cpp"
