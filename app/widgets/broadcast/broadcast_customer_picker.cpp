/*
 * Runs a delayed customer search behind a text field and settles on at most one picked customer.
 * Typing stores the text and restarts a timer, whose timeout starts a search coroutine that
 * filters the page it receives and rebuilds the rows. A click or Enter stores the choice and
 * accepts the dialog. Both done() and the destructor consult the same answer-once object before
 * they emit the answer. Searches are numbered, and a reply that a newer search has overtaken is
 * dropped.
 */
#include "widgets/broadcast/broadcast_customer_picker.h"

#include "core/task_util.h"
#include "theme/app_theme.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

QString BroadcastCustomerPickerDialog::rowSubtitle(const Customer &customer)
{
    QStringList parts;
    if (!customer.phone.isEmpty())
        parts << customer.phone;
    // The visit count is added even without a phone, so such a customer reads "到店 3 次" with no
    // separator in front.
    parts << tr("到店 ") + QString::number(customer.visitCount) + tr(" 次");
    return parts.join(u" · "_s);
}

// Creates the content widget first, so that the private constructor can hand the same pointer to
// AppDialog and then fill it.
BroadcastCustomerPickerDialog::BroadcastCustomerPickerDialog(CustomerApi api, QSet<qint64> exclude,
                                                             QNetworkAccessManager *network, QWidget *parent)
    : BroadcastCustomerPickerDialog(api, std::move(exclude), network, new QWidget, parent)
{
}

BroadcastCustomerPickerDialog::BroadcastCustomerPickerDialog(CustomerApi api, QSet<qint64> exclude,
                                                             QNetworkAccessManager *network, QWidget *content,
                                                             QWidget *parent)
    : AppDialog(tr("加入顧客"), lineIcon(Icon::personAdd), content, parent), m_api(api),
      m_exclude(std::move(exclude)), m_network(network)
{
    setObjectName(u"bc-customer-picker"_s);
    setSubtitle(tr("只列出綁定 LINE 的顧客"));
    setGroupKey(u"customers"_s);
    setMaxWidth(480);
    setShowClose(true);

    content->setFixedSize(kBodyWidth, kBodyHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_field = new QLineEdit(content);
    m_field->setObjectName(u"bc-picker-search"_s);
    m_field->addAction(lineIcon(Icon::search), QLineEdit::LeadingPosition);
    m_field->setPlaceholderText(tr("搜尋姓名、電話或 LINE 名稱"));
    m_field->setAccessibleName(tr("搜尋姓名、電話或 LINE 名稱"));
    column->addWidget(m_field);
    // ↓ and ↑ move through the list while the shop keeps typing; Enter picks the row moved to.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &BroadcastCustomerPickerDialog::pickCurrent);

    // The bar's strip keeps its height while no search waits, so that the list does not move.
    m_progressStrip = new QWidget(content);
    m_progressStrip->setFixedHeight(2);
    auto *strip = new QVBoxLayout(m_progressStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_progressStrip);
    // An empty range makes the bar indeterminate, since the length of a search is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    new BusyBarAnimator(m_progress);
    m_progress->hide();
    strip->addWidget(m_progress);
    column->addWidget(m_progressStrip);

    m_states = new QStackedWidget(content);
    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rowsBox = new QWidget;
    m_rowsColumn = new QVBoxLayout(rowsBox);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    // The stretch stays the last item. rebuildRows inserts in front of it, which keeps a short
    // list at the top.
    m_rowsColumn->addStretch(1);
    scroll->setWidget(rowsBox);
    // Index 0 is the list and index 1 the no-match text; refresh and pickCurrent rely on this
    // order.
    m_states->addWidget(scroll);
    m_noMatch = new KitText(tr("沒有綁定 LINE 的符合顧客"), textStyle(TextRole::bodyMedium));
    m_noMatch->setTextAlignment(Qt::AlignCenter);
    m_noMatch->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_states->addWidget(m_noMatch);
    column->addWidget(m_states, 1);

    m_cancel = textButton(tr("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setActions({m_cancel});

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { startDetached(search(m_pending), "customer picker search"); });
    connect(m_field, &QLineEdit::textChanged, this, &BroadcastCustomerPickerDialog::onChanged);

    refresh();
    startDetached(search(QString()), "customer picker search");
    // The focus is set from the event loop, after construction. The field is the context object,
    // so the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::PopupFocusReason); });
}

BroadcastCustomerPickerDialog::~BroadcastCustomerPickerDialog()
{
    m_debounce->stop();
    // A dialog destroyed without passing through done(), for example with its parent, still
    // answers its listeners here.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void BroadcastCustomerPickerDialog::done(int result)
{
    m_debounce->stop();
    // Settled before the base class closes the dialog and emitted after it; `first` keeps a
    // repeated call from emitting again.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

bool BroadcastCustomerPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys can carry the keypad modifier, as they do on macOS, so it counts like none.
        // Combinations with Shift, Ctrl or Alt stay with the field.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Down) {
                // Stops at the last row. With an empty list the bound is -1, which stands for no
                // row.
                setCurrentRow(std::min<int>(m_current + 1, int(m_rows.size()) - 1));
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                // From row 0 this goes to -1, after which Enter picks nothing.
                setCurrentRow(std::max(m_current - 1, -1));
                return true;
            }
        }
    }
    return AppDialog::eventFilter(watched, event);
}

void BroadcastCustomerPickerDialog::setCurrentRow(int index)
{
    m_current = index >= 0 && index < m_rows.size() ? index : -1;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(i == m_current);
    if (m_current >= 0)
        m_scroll->ensureWidgetVisible(m_rows[m_current], 0, 0);
}

void BroadcastCustomerPickerDialog::pickCurrent()
{
    // m_rows and m_results run in parallel, so the row's index also finds its customer.
    if (m_current >= 0 && m_current < m_results.size() && m_states->currentIndex() == 0)
        choose(m_results[m_current]);
}

// False while a search runs, so the text does not flash up before the first reply.
bool BroadcastCustomerPickerDialog::showsNoMatch() const { return m_results.isEmpty() && !m_searching; }

void BroadcastCustomerPickerDialog::onChanged(const QString &text)
{
    m_pending = text;
    // Starting a running timer restarts it, so a search begins only after 300 ms without a change.
    m_debounce->start();
}

// Fetches at most 20 customers and then filters them, so fewer rows can show: of 20 fetched, 3
// without a LINE user and 2 other excluded ones leave 15.
QCoro::Task<void> BroadcastCustomerPickerDialog::search(QString text)
{
    QPointer self(this);
    const quint64 number = ++m_searchSeq;
    m_searching = true;
    refresh();
    // A copy in the coroutine frame, which outlives the dialog if that is destroyed during the
    // wait.
    CustomerApi api = m_api;
    CustomerListQuery options;
    options.sort = CustomerSort::lastVisit;
    const QString query = text.trimmed();
    std::optional<CustomerPage> page;
    try {
        auto task = api.list(kLimit, query, options);
        page = co_await task;
    } catch (...) {
        // A failed search says nothing and keeps the list; typing again retries.
    }
    // `self` is tested before any member is read. An overtaken search leaves m_searching set,
    // because the newer one is still running and clears it.
    if (!self || m_once.isAnswered() || number != m_searchSeq)
        co_return;
    if (page) {
        m_results.clear();
        for (const Customer &c : std::as_const(page->items)) {
            if (!c.lineUserId.isEmpty() && !m_exclude.contains(c.id))
                m_results << c;
        }
        rebuildRows();
    }
    m_searching = false;
    refresh();
}

void BroadcastCustomerPickerDialog::choose(const Customer &customer)
{
    if (m_once.isAnswered())
        return;
    // Has to be stored before accept(), which leads to done(), where the answer is settled.
    m_once.chosen = customer;
    accept();
}

void BroadcastCustomerPickerDialog::rebuildRows()
{
    // The old rows stay in the layout until the event loop deletes them; the new ones go in from
    // index 0, ahead of them.
    for (ListRow *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    m_current = -1;
    int index = 0;
    for (const Customer &c : std::as_const(m_results)) {
        auto *avatar = new ContactAvatar(c.label(), c.pictureUrl, 16, m_network);
        auto *row = new ListRow(c.label(), avatar, rowSubtitle(c));
        row->setTappable(true);
        row->setAccessibleName(c.label());
        // The customer is captured by value, so a click does not depend on m_results.
        connect(row, &ListRow::clicked, this, [this, c] { choose(c); });
        m_rowsColumn->insertWidget(index++, row);
        m_rows << row;
    }
}

void BroadcastCustomerPickerDialog::refresh()
{
    m_progress->setVisible(m_searching);
    m_states->setCurrentIndex(showsNoMatch() ? 1 : 0);
}

QCoro::Task<std::optional<Customer>> answerOf(BroadcastCustomerPickerDialog *dialog)
{
    co_return co_await AnswerAwaiter<BroadcastCustomerPickerDialog, std::optional<Customer>>(dialog);
}

} // namespace tovalia

#include "moc_broadcast_customer_picker.cpp"
