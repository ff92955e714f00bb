/*
 * Finds a customer and hands the choice to a booking. showCustomerPicker opens the dialog, typing
 * or Enter starts a search in the store, and the reply fills the model behind the list, whose rows
 * the delegate paints much like the tile widget. A tap stores the choice and closes the dialog,
 * and done emits the answer that answerOf waits for. A generation counter drops replies that come
 * late, and an answered flag keeps the signal to one emission. The customer step shows the state
 * it is given and calls back to its owner for picking and clearing.
 */
#include "widgets/booking/booking_customer_picker.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/spinner.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("CustomerPicker", text); }

constexpr int kAvatar = 32;
constexpr int kRowHeight = 64;

void paintAvatar(QPainter &p, const QRectF &r, const QString &initial)
{
    const ColorScheme &s = currentScheme();
    p.setPen(Qt::NoPen);
    p.setBrush(s.primaryContainer);
    p.drawEllipse(r);
    QFont f = appFont(textStyle(TextRole::labelLarge).withWeight(700));
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(s.onPrimaryContainer);
    p.drawText(r, Qt::AlignCenter, initial);
}

void paintCard(QPainter &p, const QRectF &r, bool hovered)
{
    const ColorScheme &s = currentScheme();
    p.setPen(QPen(s.outlineVariant, 1));
    p.setBrush(hovered ? lerpColor(s.surface, s.onSurface, 0.04) : s.surface);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace

// ---- Texts

QList<CustomerPill> customerPills(const CustomerLite &c)
{
    QList<CustomerPill> pills;
    if (c.hasLine())
        pills.append({u"LINE"_s, StatusTone::success});
    if (c.blocked)
        pills.append({tr("已封鎖"), StatusTone::danger});
    if (c.noShowCount > 0)
        pills.append({tr("未到 ") + QString::number(c.noShowCount) + tr(" 次"), StatusTone::warning});
    return pills;
}

QString customerSummaryLine(const CustomerLite &c)
{
    QStringList parts;
    if (!c.phone.isEmpty())
        parts << c.phone;
    if (!c.displayName.isEmpty() && c.displayName != c.name)
        parts << tr("LINE：") + c.displayName;
    // The visit count goes in even at 0, so the line is never empty; without a phone or a
    // differing display name it stands alone.
    parts << tr("來店 ") + QString::number(c.visitCount) + tr(" 次");
    return parts.join(tr("・"));
}

QString customerInitial(const CustomerLite &c)
{
    const QString label = c.label();
    if (label.isEmpty())
        return u"?"_s;
    // A character may span several UTF-16 units, such as an emoji or a letter with a combining
    // accent, and left(1) could cut it apart. If no boundary is found the result is -1, and one
    // unit is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
    const qsizetype end = finder.toNextBoundary();
    return label.left(end > 0 ? end : 1);
}

// ---- CustomerResultModel

void CustomerResultModel::setCustomers(const QList<CustomerLite> &customers)
{
    // The reset makes attached views drop their old indexes and selection, since the rows of two
    // searches have nothing to do with each other.
    beginResetModel();
    m_customers = customers;
    endResetModel();
}

std::optional<CustomerLite> CustomerResultModel::customerAt(int row) const
{
    if (row < 0 || row >= m_customers.size())
        return std::nullopt;
    return m_customers.at(row);
}

int CustomerResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_customers.size());
}

QVariant CustomerResultModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid or foreign indexes before at() below, which needs a row within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CustomerLite &c = m_customers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.label();
    case Qt::ToolTipRole:
        return plainToolTip(customerSummaryLine(c));
    case CustomerIdRole:
        return c.id;
    default:
        return {};
    }
}

// ---- CustomerSummaryDelegate

void CustomerSummaryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Works only directly on a CustomerResultModel: behind a proxy model the cast gives null and
    // the row stays blank.
    const auto *model = qobject_cast<const CustomerResultModel *>(index.model());
    const std::optional<CustomerLite> c = model ? model->customerAt(index.row()) : std::nullopt;
    if (!c)
        return;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -6); // 6 px between tiles
    paintCard(p, card, option.state & QStyle::State_MouseOver);
    const QRectF avatar(card.left() + 12, card.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
    paintAvatar(p, avatar, customerInitial(*c));
    const ColorScheme &s = currentScheme();
    const qreal x = avatar.right() + 12;
    const qreal right = card.right() - 12;
    QFont titleFont = appFont(textStyle(TextRole::titleSmall));
    QFontMetrics titleMetrics(titleFont);
    // Room for the pills is set aside before the title is shortened. In a card 400 px wide from 0,
    // x is 56 and right is 388; two pills with texts of 30 and 40 px take 52 + 62 = 114, which
    // leaves 218 for the title.
    qreal pillsWidth = 0;
    const QList<CustomerPill> pills = customerPills(*c);
    QFont pillFont = appFont(textStyle(TextRole::labelSmall));
    QFontMetrics pillMetrics(pillFont);
    for (const CustomerPill &pill : pills)
        pillsWidth += pillMetrics.horizontalAdvance(pill.label) + 16 + 6;
    const qreal titleRoom = std::max<qreal>(0, right - x - pillsWidth);
    const QString title = titleMetrics.elidedText(c->label(), Qt::ElideRight, int(titleRoom));
    p.setFont(titleFont);
    p.setPen(s.onSurface);
    const QRectF titleRect(x, card.top() + 10, titleMetrics.horizontalAdvance(title) + 1, 22);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
    qreal px = titleRect.right() + 6;
    p.setFont(pillFont);
    for (const CustomerPill &pill : pills) {
        const ToneColors tone = toneColors(pill.tone);
        const qreal w = pillMetrics.horizontalAdvance(pill.label) + 16;
        const QRectF r(px, titleRect.center().y() - 10, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(tone.background);
        p.drawRoundedRect(r, 10, 10);
        p.setPen(tone.foreground);
        p.drawText(r, Qt::AlignCenter, pill.label);
        px += w + 6;
    }
    QFont lineFont = appFont(textStyle(TextRole::bodySmall));
    p.setFont(lineFont);
    p.setPen(s.onSurfaceVariant);
    const QString line = QFontMetrics(lineFont).elidedText(customerSummaryLine(*c), Qt::ElideRight, int(right - x));
    p.drawText(QRectF(x, titleRect.bottom() + 2, right - x, 18), Qt::AlignVCenter | Qt::AlignLeft, line);
    p.restore();
}

QSize CustomerSummaryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight + 6};
}

// ---- CustomerSummaryTile

CustomerSummaryTile::CustomerSummaryTile(const CustomerLite &customer, std::function<void()> onTap, QWidget *trailing,
                                         QWidget *parent)
    : QWidget(parent), m_customer(customer), m_onTap(std::move(onTap))
{
    // Hover events cause a repaint on enter and leave, without which the hover tint in paintEvent
    // would lag behind the pointer.
    setAttribute(Qt::WA_Hover);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The avatar is painted and not laid out, so the left margin keeps its space free: 12 + 32 +
    // 12 = 56 px, the same text start as in the delegate.
    row->setContentsMargins(12 + kAvatar + 12, 10, 12, 10);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = new KitText(customer.label(), textStyle(TextRole::titleSmall), this);
    m_title->setMaxLines(1);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_title, 1);
    for (const CustomerPill &pill : customerPills(customer)) {
        auto *p = new StatusPill(pill.label, pill.tone, this);
        m_pills << p;
        titleRow->addWidget(p, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);
    m_subtitle = new KitText(customerSummaryLine(customer), textStyle(TextRole::bodySmall), this);
    m_subtitle->setMaxLines(1);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    setMinimumHeight(kRowHeight);
    setAccessibleName(customer.label());
}

QString CustomerSummaryTile::title() const { return m_title->text(); }
QString CustomerSummaryTile::subtitle() const { return m_subtitle->text(); }

QStringList CustomerSummaryTile::pillLabels() const
{
    QStringList labels;
    for (StatusPill *p : m_pills)
        labels << p->label();
    return labels;
}

void CustomerSummaryTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), m_onTap && underMouse());
    paintAvatar(p, QRectF(12, height() / 2.0 - kAvatar / 2.0, kAvatar, kAvatar), customerInitial(m_customer));
}

void CustomerSummaryTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The pointer may have been dragged off since the press, and a release outside the tile counts
    // as no tap. The callback comes last, as it may change or remove what this tile belongs to.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

// ---- CustomerPickerDialog

namespace {

// Runs before the dialog's own members are initialised, as an argument to the base class
// constructor, so it returns only the body; the dialog's constructor then finds the field and the
// stack inside it by type.
QWidget *searchBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *field = new QLineEdit(body);
    field->setClearButtonEnabled(true);
    field->addAction(lineIcon(Icon::search), QLineEdit::LeadingPosition);
    field->setPlaceholderText(tr("例如：") + tr("王小美") + tr("、") + u"0912…"_s);
    field->setAccessibleName(tr("搜尋顧客"));
    nameFieldIcons(field, field->accessibleName());
    column->addWidget(field);
    auto *states = new QStackedWidget(body);
    column->addWidget(states, 1);
    return body;
}

} // namespace

CustomerPickerDialog::CustomerPickerDialog(BookingStore *data, QWidget *parent)
    : BookingDialogFrame(tr("選擇顧客"), tr("搜尋姓名、電話、LINE 名稱或備註"), {searchBody()}, {},
                         520, lineIcon(Icon::person), parent),
      m_data(data)
{
    m_field = findChild<QLineEdit *>();
    m_states = findChild<QStackedWidget *>();
    QPushButton *cancel = textButton(tr("取消"));
    connect(cancel, &QPushButton::clicked, this, &CustomerPickerDialog::reject);
    setActions({cancel});

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &CustomerPickerDialog::search);
    // start() on a running timer restarts it, so with keys at 0, 100 and 200 ms the search runs
    // once, at about 500 ms.
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_debounce->start(); });
    // Enter searches at once; a pending timer still runs, and the newest search wins.
    connect(m_field, &QLineEdit::returnPressed, this, &CustomerPickerDialog::search);

    auto *loading = new BookingLoadingView(tr("搜尋中…"));
    loading->setFixedHeight(120);
    // refresh selects the pages by number, so the order of the four addWidget calls must match the
    // indexes there.
    m_states->addWidget(loading); // 0
    m_errorBox = new QWidget;
    new QVBoxLayout(m_errorBox);
    m_errorBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_states->addWidget(m_errorBox); // 1
    m_empty = new KitText(QString(), textStyle(TextRole::bodyMedium));
    m_empty->setTextAlignment(Qt::AlignCenter);
    m_empty->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_empty->setContentsMargins(0, 24, 0, 24);
    m_states->addWidget(m_empty); // 2
    m_model = new CustomerResultModel(this);
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CustomerSummaryDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setMinimumHeight(280);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const std::optional<CustomerLite> c = m_model->customerAt(index.row()))
            pick(*c);
    });
    m_states->addWidget(m_list); // 3
    m_field->setFocus();
    refresh();
    search();
}

// Covers a dialog deleted without done, for example together with its parent: whoever waits still
// gets an answer. The flag is set before the signal, so a slot cannot cause a second one.
CustomerPickerDialog::~CustomerPickerDialog()
{
    qApp->removeEventFilter(this);
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(std::nullopt);
    }
}

void CustomerPickerDialog::search()
{
    startDetached(runSearch(), "customer search");
}

// Several searches may wait at once, for a new one does not cancel the older ones. Each takes a
// number, and just the one that still holds the newest number may write its reply into the dialog.
QCoro::Task<void> CustomerPickerDialog::runSearch()
{
    // The dialog can be deleted during the co_await; this guard lives in the coroutine and tells
    // so without touching the dialog.
    QPointer self(this);
    if (!m_data)
        co_return;
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    refresh();
    QList<CustomerLite> found;
    std::optional<QString> failure;
    try {
        auto task = m_data->searchCustomers(m_field->text());
        found = co_await task;
    } catch (const std::exception &e) {
        // The failure waits in a local until the check below, so an error of an outdated search is
        // dropped like its results.
        failure = bookingErrorText(e);
    }
    // self comes first, since m_generation belongs to an object that may be gone. If search 1 is
    // waiting when search 2 starts, the counter is 2 and reply 1 returns here; m_loading stays
    // set, as it now speaks for search 2.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        m_error = failure;
    } else {
        m_model->setCustomers(found);
        m_hasResults = true;
    }
    refresh();
}

QString CustomerPickerDialog::emptyText() const
{
    if (!m_hasResults || !m_model->customers().isEmpty())
        return {};
    const QString text = m_field->text().trimmed();
    return text.isEmpty() ? tr("顧客名冊目前是空的") : tr("找不到符合「") + text + tr("」的顧客");
}

// Picks the page by priority: an error hides older results, and the loading page shows just until
// the first success. During later searches the last results stay up under the busy state, so the
// list does not give way to the loading page each time.
void CustomerPickerDialog::refresh()
{
    setBusy(m_loading);
    if (m_error) {
        clearLayout(m_errorBox->layout());
        m_errorBox->layout()->addWidget(new BookingInlineError(*m_error));
        m_states->setCurrentIndex(1);
    } else if (!m_hasResults) {
        m_states->setCurrentIndex(0);
    } else if (m_model->customers().isEmpty()) {
        m_empty->setText(emptyText());
        m_states->setCurrentIndex(2);
    } else {
        m_states->setCurrentIndex(3);
    }
}

void CustomerPickerDialog::pick(const CustomerLite &customer)
{
    // Must come before accept, which runs done, and done reads the choice.
    m_choice = customer;
    accept();
}

void CustomerPickerDialog::reject()
{
    // A running search does not hold the dialog open.
    AppDialog::reject();
}

void CustomerPickerDialog::closeEvent(QCloseEvent *event) { AppDialog::closeEvent(event); }

void CustomerPickerDialog::done(int result)
{
    // With the timer stopped and the number raised, a pending keystroke starts no search and a
    // running one writes nothing into the closed dialog.
    m_debounce->stop();
    qApp->removeEventFilter(this);
    ++m_generation; // later replies are dropped
    const std::optional<CustomerLite> choice = result == QDialog::Accepted ? m_choice : std::nullopt;
    AppDialog::done(result);
    // Emitted after the base class has finished the dialog; the flag then keeps the destructor
    // from answering again.
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(choice);
    }
}

void CustomerPickerDialog::closeOnPressIn(QWidget *window)
{
    m_outside = window;
    // Presses go to the widget under the pointer, so the filter watches the whole application.
    qApp->removeEventFilter(this);
    if (window)
        qApp->installEventFilter(this);
}

// The application filter sees the events of many kinds of objects, so the type check must precede
// the cast to QWidget. Presses inside the dialog pass, because their window() is the dialog and
// not m_outside.
bool CustomerPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere in the window under the dialog closes it, and goes no further.
    if (m_outside && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible() &&
        static_cast<QWidget *>(watched)->window() == m_outside) {
        reject();
        return true;
    }
    return BookingDialogFrame::eventFilter(watched, event);
}

// The dialog deletes itself once closed, so a caller that keeps the pointer needs a QPointer.
// Without a context it has no parent, and outside presses do not close it.
CustomerPickerDialog *showCustomerPicker(QWidget *context, BookingStore *data)
{
    auto *dialog = new CustomerPickerDialog(data, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not blocking the window below, so that a press there reaches the filter that closes the
    // dialog (and goes no further).
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    if (QWidget *window = context ? context->window() : nullptr)
        dialog->closeOnPressIn(window);
    return dialog;
}

QCoro::Task<std::optional<CustomerLite>> answerOf(CustomerPickerDialog *dialog)
{
    QPointer<CustomerPickerDialog> d(dialog);
    if (!d)
        co_return std::nullopt;
    // The signal is not repeated, so an answer given before this point is not fetched: call this
    // right after the dialog is shown.
    if (d->isAnswered())
        co_return std::nullopt;
    // The dialog answers in its destructor at the latest; a wait that sees it go without an answer
    // has none either.
    const auto answer = co_await signalOrDestroyed(d.data(), &CustomerPickerDialog::answered);
    // Two optionals are nested here: the outer is empty when the dialog went without a signal, the
    // inner when the signal carried no customer. Both become nothing for the caller.
    co_return answer.value_or(std::nullopt);
}

// ---- BookingCustomerStep

BookingCustomerStep::BookingCustomerStep(std::function<void()> onPick, std::function<void()> onClear, QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onClear(std::move(onClear))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void BookingCustomerStep::setState(bool loadingCustomer, bool submitting, const std::optional<CustomerLite> &chosen)
{
    // Skipping needless rebuilds keeps the buttons and their focus. A customer counts as the same
    // when id and label match. The has_value() results are compared before m_chosen is read, so it
    // is not read while empty.
    const bool same = m_built && loadingCustomer == m_loading && submitting == m_submitting &&
                      chosen.has_value() == m_chosen.has_value() && (!chosen || (chosen->id == m_chosen->id &&
                                                                                 chosen->label() == m_chosen->label()));
    m_loading = loadingCustomer;
    m_submitting = submitting;
    m_chosen = chosen;
    if (!same)
        rebuild();
}

void BookingCustomerStep::rebuild()
{
    m_built = true;
    if (m_body) {
        // This may run inside a click of a button in the old body, for instance when the clear
        // callback leads to setState, so deletion waits for the event loop. Until then the hidden
        // body takes no room in the layout.
        m_body->hide();
        m_body->deleteLater();
    }
    // Cleared so that the accessors give null for controls that the new state does not have, and
    // no pointer into the old body remains.
    m_pick = nullptr;
    m_change = nullptr;
    m_clear = nullptr;
    m_tile = nullptr;
    m_body = new QWidget(this);
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (m_loading) {
        row->addWidget(new SpinnerWidget(16, 2, {}, m_body));
        auto *text = new KitText(tr("載入顧客資料…"), textStyle(TextRole::bodyMedium), m_body);
        text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        row->addWidget(text, 1);
    } else if (!m_chosen) {
        m_pick = outlinedButton(tr("從顧客名冊選擇（選填）"), m_body);
        m_pick->setIcon(lineIcon(Icon::person));
        m_pick->setEnabled(!m_submitting);
        connect(m_pick, &QPushButton::clicked, this, [this] {
            if (m_onPick)
                m_onPick();
        });
        row->addWidget(m_pick);
        row->addStretch(1);
    } else {
        auto *trailing = new QWidget;
        auto *actions = new QHBoxLayout(trailing);
        actions->setContentsMargins(0, 0, 0, 0);
        actions->setSpacing(2);
        m_change = textButton(tr("更換"), trailing);
        m_change->setEnabled(!m_submitting);
        connect(m_change, &QPushButton::clicked, this, [this] {
            if (m_onPick)
                m_onPick();
        });
        actions->addWidget(m_change);
        QToolButton *clear = iconButton(lineIcon(Icon::close), tr("不指定顧客"), 18, trailing);
        clear->setEnabled(!m_submitting);
        connect(clear, &QToolButton::clicked, this, [this] {
            if (m_onClear)
                m_onClear();
        });
        m_clear = clear;
        actions->addWidget(clear);
        // The empty tap action leaves the card itself without hover tint or click, so just the two
        // buttons in it act.
        m_tile = new CustomerSummaryTile(*m_chosen, {}, trailing, m_body);
        row->addWidget(m_tile, 1);
    }
    layout()->addWidget(m_body);
}

} // namespace tovalia

#include "moc_booking_customer_picker.cpp"
