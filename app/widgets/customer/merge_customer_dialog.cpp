/*
 * Lets the member find a second record of the customer on screen and merge the two. Typing in the
 * field runs search(), whose reply fills the result rows. Clicking a row sets the selection, and
 * the radio pair decides which id is kept when runMerge() calls the service. Handlers change the
 * state members first and then call refresh(), which derives visibility, texts and enabled buttons
 * from them. Both coroutines check after their await that the dialog still exists and is
 * unanswered before touching a member. The answer is settled once, in done() or, failing that, in
 * the destructor.
 */
#include "widgets/customer/merge_customer_dialog.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"
#include "widgets/common/spinner.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

KitText *mutedLine(const QString &text, QWidget *parent)
{
    auto *line = new KitText(text, textStyle(TextRole::bodySmall), parent);
    line->setWordWrap(true);
    line->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return line;
}

} // namespace

// A null controller counts as no permission, so callers need not test for it first.
bool canMergeCustomers(const WorkspaceController *ws) { return ws && ws->can(u"customers.merge"_s); }

QString MergeCustomerDialog::resultSubtitle(const Customer &customer)
{
    // The phone is left out when empty, while the LINE and visit parts are always present. A
    // customer without phone or LINE and with 3 visits reads "未綁定 LINE · 到店 3 次". A bound customer
    // without a display name shows "已綁定" in place of the name.
    QStringList parts;
    if (!customer.phone.isEmpty())
        parts << customer.phone;
    if (customer.hasLine())
        parts << tr("LINE：") + (customer.displayName.isEmpty() ? tr("已綁定") : customer.displayName);
    else
        parts << tr("未綁定 LINE");
    parts << tr("到店 ") + QString::number(customer.visitCount) + tr(" 次");
    return parts.join(u" · "_s);
}

// Delegates so that the content widget exists before the AppDialog base is built. The base takes
// it as an argument, and the private constructor then fills the same widget.
MergeCustomerDialog::MergeCustomerDialog(CustomerApi api, const Customer &current, QWidget *parent)
    : MergeCustomerDialog(api, current, new QWidget, parent)
{
}

MergeCustomerDialog::MergeCustomerDialog(CustomerApi api, const Customer &current, QWidget *content, QWidget *parent)
    : AppDialog(tr("合併重複顧客"), lineIcon(Icon::people), content, parent), m_api(api), m_current(current)
{
    setSubtitle(current.label());
    setGroupKey(u"customers"_s);
    setMaxWidth(640);
    setScrollable(true);
    setShowClose(true);

    content->setMinimumWidth(560);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *intro = new Callout(QStringList{tr("同一位客人有兩筆資料時（例如電話預約一筆、LINE 一筆），可以合併成一筆："),
                                          tr("• 預約紀錄、標籤與自訂欄位會併到「保留」的那位"),
                                          tr("• 保留的那位空白的欄位，會用另一位的資料補上"),
                                          tr("• 另一位合併後會被刪除，無法復原"),
                                          tr("• 兩位都綁定 LINE 帳號時無法合併")}
                                  .join(u'\n'),
                              StatusTone::info, content);
    intro->setIcon(lineIcon(Icon::info));
    column->addWidget(intro);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_field = new QLineEdit(content);
    m_field->setClearButtonEnabled(true);
    m_field->addAction(lineIcon(Icon::search), QLineEdit::LeadingPosition);
    m_field->setPlaceholderText(tr("搜尋姓名、電話或 LINE 名稱"));
    m_field->setAccessibleName(tr("搜尋姓名、電話或 LINE 名稱"));
    fieldRow->addWidget(m_field, 1);
    m_spinner = new SpinnerWidget(16, 2, {}, content);
    m_spinner->hide();
    fieldRow->addWidget(m_spinner);
    column->addLayout(fieldRow);

    auto *scroll = new QScrollArea(content);
    m_resultsScroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kResultsMaxHeight);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultsBox = new QWidget;
    m_resultsColumn = new QVBoxLayout(m_resultsBox);
    m_resultsColumn->setContentsMargins(0, 0, 0, 0);
    m_resultsColumn->setSpacing(0);
    // The stretch stays the last item. rebuildRows() inserts its rows at indexes from 0, ahead of
    // it, so a short list sits at the top.
    m_resultsColumn->addStretch(1);
    scroll->setWidget(m_resultsBox);
    scroll->viewport()->setAutoFillBackground(false);
    m_resultsBox->setAutoFillBackground(false);
    column->addWidget(scroll);
    m_placeholder = mutedLine(QString(), content);
    column->addWidget(m_placeholder);

    m_keepBox = new QWidget(content);
    auto *keep = new QVBoxLayout(m_keepBox);
    keep->setContentsMargins(0, 0, 0, 0);
    keep->setSpacing(6);
    keep->addWidget(new FieldLabel(tr("要保留哪一筆？"), m_keepBox));
    m_keepGroup = new QButtonGroup(this);
    m_keepThis = new QRadioButton(m_keepBox);
    m_keepThisSub = mutedLine(QString(), m_keepBox);
    m_keepThisSub->setContentsMargins(26, 0, 0, 4);
    m_keepOther = new QRadioButton(m_keepBox);
    m_keepOtherSub = mutedLine(QString(), m_keepBox);
    m_keepOtherSub->setContentsMargins(26, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(m_keepThis), static_cast<QWidget *>(m_keepThisSub),
                       static_cast<QWidget *>(m_keepOther), static_cast<QWidget *>(m_keepOtherSub)})
        keep->addWidget(w);
    // The ids carry meaning: 1 keeps the current customer and 0 keeps the selected one. The
    // handler below compares against 1.
    m_keepGroup->addButton(m_keepThis, 1);
    m_keepGroup->addButton(m_keepOther, 0);
    // Checked before the signal is connected, because the handler calls refresh(), which uses
    // callouts and buttons that are created further down. The state already agrees, as
    // m_keepCurrent starts as true.
    m_keepThis->setChecked(true);
    connect(m_keepGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A switch toggles two buttons, one off and one on. Acting on the checked one alone gives
        // a single refresh per change.
        if (checked) {
            m_keepCurrent = id == 1;
            refresh();
        }
    });
    m_conflict = new Callout(tr("兩位顧客都綁定了 LINE 帳號，無法合併。"), StatusTone::danger, m_keepBox);
    m_conflict->setIcon(lineIcon(Icon::block));
    keep->addWidget(m_conflict);
    column->addWidget(m_keepBox);

    m_errorCallout = new Callout(QString(), StatusTone::danger, content);
    m_errorCallout->setIcon(lineIcon(Icon::error));
    column->addWidget(m_errorCallout);

    m_cancel = textButton(tr("取消"), this);
    m_merge = filledButton(tr("合併"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_merge, &QPushButton::clicked, this, [this] { startDetached(runMerge(), "customer merge"); });
    setActions({m_cancel, m_merge});

    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &text) { startDetached(search(text), "customer merge search"); });

    // Puts the widgets into their starting state. It has to come after all of them are created,
    // since refresh() tests none for null.
    refresh();
    const QString start = current.phone.isEmpty() ? current.name : current.phone;
    if (!start.isEmpty())
        m_field->setText(start);
}

MergeCustomerDialog::~MergeCustomerDialog()
{
    // Covers a dialog destroyed without passing through done(). The signal still goes out, so a
    // listener gets its one answer.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void MergeCustomerDialog::done(int result)
{
    // Settling comes before the base call, so stillOpen() is already false for a search or merge
    // that resumes from here on. The signal is sent last, after the base has closed the dialog,
    // and not again if done() runs twice.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

bool MergeCustomerDialog::bothOnLine() const { return m_selected && m_selected->hasLine() && m_current.hasLine(); }

QString MergeCustomerDialog::placeholderText() const
{
    // Empty while a search runs, even with no rows yet, so "not found" does not flash up before
    // the reply arrives.
    if (!m_results.isEmpty() || m_searching)
        return QString();
    return m_field->text().trimmed().isEmpty() ? tr("輸入關鍵字找出另一筆資料") : tr("找不到其他符合的顧客");
}

QCoro::Task<void> MergeCustomerDialog::search(QString text)
{
    // The dialog can be destroyed while the request is pending. The guarded pointer turns null
    // then and is tested before any member is read.
    QPointer<MergeCustomerDialog> self(this);
    // Each call takes a new number, and a reply is used only if its number is still the latest. If
    // search 1 answers after search 2 has started, 1 no longer equals 2 and the reply is dropped.
    // Clearing the field also raises the number, which cancels a pending reply.
    const quint64 number = ++m_searchNumber;
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        m_results.clear();
        m_searching = false;
        rebuildRows();
        refresh();
        co_return;
    }
    m_searching = true;
    refresh();
    // A local copy lives in the coroutine frame, so the call does not depend on the dialog's
    // member surviving the wait.
    CustomerApi api = m_api;
    CustomerSegment segment;
    segment.includeBlocked = true;
    CustomerListQuery options;
    options.segment = segment;
    std::optional<CustomerPage> page;
    std::exception_ptr failure;
    try {
        page = co_await api.list(kSearchLimit, query, options);
    } catch (...) {
        // The exception is stored rather than shown here, so that success and failure both pass
        // the check below before members are touched.
        failure = std::current_exception();
    }
    // An outdated search leaves m_searching alone, because the newer search owns the flag and the
    // spinner.
    if (!self || !stillOpen() || number != m_searchNumber)
        co_return;
    if (page) {
        m_results.clear();
        // The current customer is dropped from the hits, since a record cannot be merged with
        // itself. This is why fewer than kSearchLimit rows can appear even when the page was full.
        for (const Customer &c : page->items)
            if (c.id != m_current.id)
                m_results.append(c);
        rebuildRows();
    } else {
        m_error = customerErrorText(failure);
    }
    m_searching = false;
    refresh();
}

QCoro::Task<void> MergeCustomerDialog::runMerge()
{
    // Repeats the conditions that enable the button, so a second call during a merge does nothing.
    if (!m_selected || bothOnLine() || m_merging)
        co_return;
    QPointer<MergeCustomerDialog> self(this);
    // Both ids are fixed before the wait, so switching the radio buttons meanwhile cannot alter
    // the request. With current 5 and selected 9, keeping the current one gives keptId 5 and
    // goneId 9; the other choice swaps them.
    const qint64 keptId = m_keepCurrent ? m_current.id : m_selected->id;
    const qint64 goneId = m_keepCurrent ? m_selected->id : m_current.id;
    m_merging = true;
    m_error.reset();
    refresh();
    CustomerApi api = m_api;
    bool merged = false;
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        // The record to be removed comes first and the kept one second. Swapping them would delete
        // the wrong customer.
        co_await api.merge(goneId, keptId);
        merged = true;
    } catch (const ApiException &e) {
        if (e.status == 409)
            refusal = tr("兩位顧客都綁定了 LINE 帳號，無法合併。");
        else if (e.status == 403)
            refusal = tr("你的帳號沒有這個權限");
        else
            refusal = e.message;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !stillOpen())
        co_return;
    if (merged) {
        // Stored before accept(), because accept() leads to done(), which sends the answer at
        // once.
        m_once.chosen = keptId;
        accept();
        co_return;
    }
    m_merging = false;
    m_error = refusal ? *refusal : customerErrorText(failure);
    refresh();
}

void MergeCustomerDialog::select(const Customer &customer)
{
    m_selected = customer;
    // Rows are matched by the id property set in rebuildRows(), so one selection clears the mark
    // on the other rows.
    for (ListRow *row : m_rows)
        row->setSelected(row->property("customerId").toLongLong() == customer.id);
    refresh();
}

void MergeCustomerDialog::rebuildRows()
{
    // Old rows stay in the layout until the event loop deletes them. The new ones go in at the
    // front, and m_rows is cleared so nothing here uses the old pointers.
    for (ListRow *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    int index = 0;
    for (const Customer &c : std::as_const(m_results)) {
        auto *avatar = new ContactAvatar(c.label(), c.pictureUrl, 16);
        auto *row = new ListRow(c.label(), avatar, resultSubtitle(c));
        row->setTappable(true);
        row->setProperty("customerId", c.id);
        // The selection outlives a new search, so its row is marked again if the customer is among
        // the new hits.
        row->setSelected(m_selected && m_selected->id == c.id);
        row->setAccessibleName(c.label());
        // Captures a copy of the customer, as m_results may be replaced while the row still
        // exists.
        connect(row, &ListRow::clicked, this, [this, c] { select(c); });
        m_resultsColumn->insertWidget(index++, row);
        m_rows.append(row);
    }
}

void MergeCustomerDialog::refresh()
{
    m_spinner->setVisible(m_searching);
    const bool listShown = !m_results.isEmpty() || m_searching;
    m_resultsScroll->setVisible(listShown);
    m_placeholder->setText(placeholderText());
    m_placeholder->setVisible(!listShown);

    m_keepBox->setVisible(m_selected.has_value());
    // The texts are left alone without a selection, because the box holding them is hidden then.
    if (m_selected) {
        const QString other = m_selected->label();
        const QString mine = m_current.label();
        m_keepThis->setText(tr("保留目前這位：") + mine);
        m_keepThisSub->setText(tr("「") + other + tr("」併入後刪除"));
        m_keepOther->setText(tr("保留「") + other + tr("」"));
        m_keepOtherSub->setText(tr("目前這位「") + mine + tr("」併入後刪除"));
        m_conflict->setVisible(bothOnLine());
    }
    m_errorCallout->setVisible(m_error.has_value());
    if (m_error)
        m_errorCallout->setMessage(*m_error);
    m_cancel->setEnabled(!m_merging);
    m_merge->setEnabled(m_selected && !bothOnLine() && !m_merging);
    setButtonBusy(m_merge, m_merging);
}

MergeCustomerDialog *openMergeCustomerDialog(QWidget *context, CustomerApi api, const Customer &current)
{
    auto *dialog = new MergeCustomerDialog(api, current, dialogParentOf(context));
    // The dialog deletes itself once closed, so the returned pointer must not be kept beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<qint64>> answerOf(MergeCustomerDialog *dialog)
{
    co_return co_await AnswerAwaiter<MergeCustomerDialog, std::optional<qint64>>(dialog);
}

} // namespace tovalia

#include "moc_merge_customer_dialog.cpp"
