/*
 * Offers existing services as candidates for new booking add-ons and creates the ticked ones
 * through the store. The candidate list is built once in the constructor. After that each click
 * changes m_selection or m_keepStaff and calls refresh(), which derives every control from that
 * state and the store's present add-ons. The import button runs a coroutine that either accepts
 * the dialog with the created add-ons or leaves it open with an error. However the dialog ends,
 * answered is emitted through m_once, and the functions at the end turn that signal into an
 * awaitable result.
 */
#include "widgets/catalogue/booking_addon_import.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The object name is how the constructor finds this widget again once the base class has received
// it, and the constructor casts its layout to QVBoxLayout, so both must stay as they are.
QWidget *namedBody(const QString &name)
{
    auto *body = new QWidget;
    body->setObjectName(name);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return body;
}

KitText *muted(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall));
    label->setTextFormat(Qt::PlainText);
    // A function instead of a fixed colour, so the colour can be worked out from whichever theme
    // is handed in.
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The theme is read at each paint, so a repaint after a theme change picks up the new
        // border colour.
        p.fillRect(rect(), currentTheme().tokens.border);
    }
};

} // namespace

// Both buttons are made before the check for an empty list because refresh() touches them
// unconditionally. Without candidates the constructor stops early, and the list, the select-all
// box, the staff switch and the error label are never built.
AddonImportDialog::AddonImportDialog(BookingStore *store, std::optional<qint64> excludeServiceId, QWidget *parent)
    : AppDialog(tr("從服務項目加入"), lineIcon(Icon::category), namedBody(u"addon-import-body"_s), parent),
      m_store(store)
{
    setSubtitle(tr("勾選現有的服務，直接建立成加選項目（時長、價格照服務設定，之後可以再改）。"));
    setGroupKey(u"bookings"_s);
    setMaxWidth(kMaxWidth);
    setScrollable(true);
    setShowClose(true);
    QWidget *body = findChild<QWidget *>(u"addon-import-body"_s);
    auto *column = static_cast<QVBoxLayout *>(body->layout());

    // This list is not rebuilt later: refresh() matches m_lines to it by position.
    m_selection.candidates = buildAddonCandidates(store ? store->services() : QList<Service>{}, excludeServiceId);

    m_cancel = textButton(tr("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_import = filledButton(addonImportButtonText(0), this);
    m_import->setIcon(lineIcon(Icon::taskDone));
    connect(m_import, &QPushButton::clicked, this, &AddonImportDialog::import);
    setActions({m_cancel, m_import});

    if (m_selection.candidates.isEmpty()) {
        column->addWidget(muted(tr("目前沒有其他服務項目可以加入。")));
        refresh();
        return;
    }

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 8);
    m_all = new QCheckBox(tr("全選"), body);
    m_all->setTristate(true);
    // clicked is emitted for user clicks but not for setCheckState(), so refresh() can set the box
    // without starting another toggle. A click on a tristate box steps through the partial state
    // by itself; the refresh() that follows replaces that with the state the selection really has.
    connect(m_all, &QCheckBox::clicked, this, [this] {
        m_selection.toggleAll(storeAddons());
        refresh();
    });
    head->addWidget(m_all);
    head->addStretch(1);
    m_count = muted(QString());
    head->addWidget(m_count);
    column->addLayout(head);
    column->addWidget(new Divider);

    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 4, 0, 4);
    rowsLayout->setSpacing(2);
    for (const AddonCandidate &c : std::as_const(m_selection.candidates)) {
        auto *row = new QWidget(rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        line->setSpacing(10);
        auto *check = new QCheckBox(row);
        // The box carries no text of its own, so assistive technology gets the service name from
        // here.
        check->setAccessibleName(c.name);
        // The lambda outlives the loop, so it holds its own copy of the key and not a reference to
        // the candidate.
        const QString key = c.key;
        connect(check, &QCheckBox::clicked, this, [this, key](bool on) {
            if (on)
                m_selection.selected.insert(key);
            else
                m_selection.selected.remove(key);
            refresh();
        });
        line->addWidget(check, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QHBoxLayout;
        title->setSpacing(8);
        auto *name = new KitText(c.name, textStyle(TextRole::bodyMedium));
        name->setTextFormat(Qt::PlainText);
        name->setMaxLines(1);
        name->setToolTip(plainToolTip(c.name));
        name->setBuddy(check);
        title->addWidget(name);
        if (!c.open)
            title->addWidget(new StatusPill(tr("服務未開放"), StatusTone::neutral), 0, Qt::AlignVCenter);
        title->addStretch(1);
        texts->addLayout(title);
        KitText *second = muted(QString());
        second->setMaxLines(1);
        texts->addWidget(second);
        line->addLayout(texts, 1);
        rowsLayout->addWidget(row);
        // Appended once per candidate in the same order, which keeps line i and candidate i
        // together.
        m_lines.append(Line{key, check, second});
    }
    m_list = new QScrollArea(body);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setWidget(rows);
    m_list->setMaximumHeight(kListMaxHeight);
    // A short list gets its full height as minimum and needs no scrolling; a longer one stops at
    // kListMaxHeight and scrolls inside.
    m_list->setMinimumHeight(std::min(kListMaxHeight, rows->sizeHint().height()));
    column->addWidget(m_list);
    column->addWidget(new Divider);
    column->addSpacing(12);

    auto *keepRow = new QHBoxLayout;
    keepRow->setSpacing(12);
    auto *keepTexts = new QVBoxLayout;
    keepTexts->setSpacing(2);
    keepTexts->addWidget(new KitText(tr("限定人員跟著服務設定"), textStyle(TextRole::bodyLarge)));
    m_keepSub = muted(QString());
    m_keepSub->setWordWrap(true);
    keepTexts->addWidget(m_keepSub);
    keepRow->addLayout(keepTexts, 1);
    m_keep = new ToggleSwitch(tr("限定人員跟著服務設定"), body);
    m_keep->setChecked(true);
    connect(m_keep, &ToggleSwitch::clicked, this, [this](bool on) {
        m_keepStaff = on;
        refresh();
    });
    keepRow->addWidget(m_keep, 0, Qt::AlignVCenter);
    column->addLayout(keepRow);

    m_error = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_error->hide();
    column->addSpacing(8);
    column->addWidget(m_error);
    refresh();
}

AddonImportDialog::~AddonImportDialog()
{
    // Covers a dialog destroyed without passing through done(), for example along with its parent.
    // Connections still exist at this point, so a caller waiting for answered is released.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// Read from the store at each call and not cached, so add-ons that appear while the dialog is open
// count at the next refresh. Without a store the list is empty.
QList<Addon> AddonImportDialog::storeAddons() const { return m_store ? m_store->addons() : QList<Addon>{}; }

int AddonImportDialog::countedSelection() const { return m_selection.counted(storeAddons()); }

QCheckBox *AddonImportDialog::checkFor(const QString &key) const
{
    for (const Line &line : m_lines)
        if (line.key == key)
            return line.check;
    return nullptr;
}

// Gives the row's second line as shown at the moment, either the problem or the facts; empty for
// an unknown key.
QString AddonImportDialog::lineFor(const QString &key) const
{
    for (const Line &line : m_lines)
        if (line.key == key)
            return line.second->text();
    return {};
}

// isHidden() asks whether the label itself was hidden, so the text is also returned while the
// dialog is not on screen. The label is null when there were no candidates.
QString AddonImportDialog::errorText() const { return m_error && !m_error->isHidden() ? m_error->text() : QString(); }

// Brings all controls in line with the selection, the staff switch, the store and the running
// import. It is safe to repeat, and must be called after any of these change.
void AddonImportDialog::refresh()
{
    const QList<Addon> addons = storeAddons();
    const QList<Resource> resources = m_store ? m_store->resources() : QList<Resource>{};
    const int counted = m_selection.counted(addons);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const AddonCandidate &c = m_selection.candidates.at(i);
        const Line &line = m_lines.at(i);
        const std::optional<QString> problem = addonCandidateProblem(c, addons);
        line.second->setText(problem ? *problem : addonCandidateFacts(c, m_keepStaff, resources));
        line.second->setToolTip(plainToolTip(line.second->text()));
        // A candidate with a problem shows unticked and disabled, but its key stays in the
        // selection, so the tick returns if the problem goes away.
        line.check->setChecked(!problem && m_selection.selected.contains(c.key));
        line.check->setEnabled(!problem && !m_importing);
    }
    // m_all stands for the whole group built after the early return: m_count, m_keep and m_keepSub
    // exist exactly when it does.
    if (m_all) {
        const bool all = m_selection.allSelected(addons);
        // With five selectable rows, none ticked gives Unchecked, two give PartiallyChecked and
        // five give Checked.
        m_all->setCheckState(all ? Qt::Checked : counted == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
        m_all->setEnabled(!m_importing && !m_selection.selectable(addons).isEmpty());
        m_count->setText(addonImportCountText(counted));
        m_keep->setEnabled(!m_importing);
        m_keepSub->setText(m_keepStaff ? tr("例如染髮只有兩位設計師會做，加選後也只有她們可以接")
                                       : tr("所有人員都可以做這些加選"));
    }
    m_cancel->setEnabled(!m_importing);
    // During an import only the button's text changes here; its enabled state is set again once
    // m_importing is false.
    if (m_importing) {
        m_import->setText(addonImportProgressText(m_done, m_runCount));
    } else {
        m_import->setText(addonImportButtonText(counted));
        m_import->setEnabled(counted > 0);
    }
}

void AddonImportDialog::import()
{
    // Ignores a second start while one import runs, and a selection that leaves nothing to create.
    if (m_importing || m_selection.toCreate(storeAddons(), m_keepStaff).isEmpty())
        return;
    startDetached(runImport(), "add-on import");
}

// Creates the selected add-ons and reports progress on the button. The dialog can be destroyed
// while this is suspended, so after the co_await no member may be used before self is checked.
QCoro::Task<void> AddonImportDialog::runImport()
{
    QPointer<AddonImportDialog> self(this);
    QPointer<BookingStore> store = m_store;
    // Taken once, so the run works on a fixed list. With three entries the button counts from 0 of
    // 3 as the store reports progress.
    const QList<Addon> toCreate = m_selection.toCreate(storeAddons(), m_keepStaff);
    if (!store || toCreate.isEmpty())
        co_return;
    // Set before refresh(), which then locks the rows, the staff switch and the cancel button.
    m_importing = true;
    m_error->hide();
    m_done = 0;
    m_runCount = int(toCreate.size());
    setButtonBusy(m_import, true, [](const AppTheme &t) { return t.scheme.onPrimary; }, true);
    refresh();

    QList<Addon> created;
    std::optional<QString> failure;
    try {
        auto task = store->createAddons(toCreate, [self](int done) {
            // The store may report progress after the dialog is gone.
            if (!self)
                return;
            self->m_done = done;
            self->refresh();
        });
        created = co_await task;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    } catch (...) {
        // Anything not derived from std::exception is wrapped, because the error text is made from
        // an exception object.
        failure = bookingErrorText(std::runtime_error("unknown"));
    }
    if (!self)
        co_return;
    if (!failure) {
        // Must come before accept(), which leads to done(), where the answer is read and emitted.
        m_once.chosen = created;
        accept();
        co_return;
    }
    // The dialog stays open with its selection, so the user can try again; the next attempt works
    // out its list anew from the store's add-ons. m_done still holds the last reported progress
    // for the message.
    m_importing = false;
    setButtonBusy(m_import, false);
    m_error->setText(addonImportFailureText(m_done, *failure));
    m_error->show();
    refresh();
}

void AddonImportDialog::done(int result)
{
    // Settled before the base class closes the dialog, so the destructor does not answer a second
    // time. The signal goes out only for the call that settled it, even if done() runs again.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// Returns at once, since open() does not block. The dialog deletes itself on closing, so callers
// must not keep the plain pointer beyond that.
AddonImportDialog *openAddonImportDialog(QWidget *context, BookingStore *store, std::optional<qint64> excludeServiceId)
{
    auto *dialog = new AddonImportDialog(store, excludeServiceId, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<QList<Addon>> answerOf(AddonImportDialog *dialog)
{
    co_return co_await AnswerAwaiter<AddonImportDialog, QList<Addon>>(dialog);
}

// answerOf() starts running when called, so it is already waiting before control returns to the
// event loop and the user can close the dialog.
QCoro::Task<QList<Addon>> showAddonImportDialog(QWidget *context, BookingStore *store, std::optional<qint64> excludeServiceId)
{
    AddonImportDialog *dialog = openAddonImportDialog(context, store, excludeServiceId);
    auto answer = answerOf(dialog);
    auto result = co_await answer;
    co_return result;
}

} // namespace tovalia

#include "moc_booking_addon_import.cpp"
