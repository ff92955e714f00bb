/*
 * Draws and edits a list of questions held twice: m_base, as last taken from the store, and
 * m_draft, which the dialogs and the drag list change. User edits build a changed copy of the
 * draft and pass it to setDraft(), which ends in refresh(), the one place that derives buttons,
 * rows, problems, unsaved bar and preview from the current state. save() sends the whole draft and
 * then takes both copies from the store again. Dialogs answer later, so their handlers check that
 * the question they were opened for is still at its index. The constructor has to build the
 * widgets before it calls applyWidth() and refresh(), which use them unchecked.
 */
#include "widgets/schedule/booking_form_tab.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/schedule/booking_form_logic.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/schedule/form_question_editor.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/schedule/line_question_preview.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Plain text format keeps question texts that look like markup from being rendered as such. The
// label wraps by default; rebuildRows() turns that off for its one-line details.
KitText *muted(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(role), parent);
    label->setTextFormat(Qt::PlainText);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setWordWrap(true);
    return label;
}

// One question of the list: an outlined box, its outline in the error colour while the question
// has a problem; a click anywhere but on its buttons and handle opens it.
class QuestionRow final : public QWidget {
public:
    // An empty onOpen makes a read-only row: no hand cursor, and both mouse handlers leave the
    // click to QWidget.
    QuestionRow(bool error, std::function<void()> onOpen, QWidget *parent)
        : QWidget(parent), m_error(error), m_onOpen(std::move(onOpen))
    {
        if (m_onOpen)
            setCursor(Qt::PointingHandCursor);
    }

    bool hasError() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_error ? t.scheme.error : t.tokens.border, m_error ? 1.5 : 1));
        p.setBrush(t.scheme.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

    // QWidget's own handler would ignore the press and let it travel on to the parent, so a row
    // that can open accepts it here.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onOpen)
            event->accept();
        else
            QWidget::mousePressEvent(event);
    }

    // The row opens on release, and only if the pointer is still inside it, so a press can be
    // called off by dragging out. The callback must leave this row alive, because the base handler
    // still runs on it afterwards.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
            m_onOpen();
        QWidget::mouseReleaseEvent(event);
    }

private:
    // Fixed for the life of the row; a question whose problems change gets a new row from
    // rebuildRows().
    bool m_error;
    std::function<void()> m_onOpen;
};

// A fixed row of a built-in question.
QWidget *builtInRow(Icon icon, const QString &name, const QString &note, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    h->setSpacing(10);
    auto *chip = new IconChip(lineIcon(icon), 28, row);
    chip->setGroupKey(u"bookings"_s);
    h->addWidget(chip);
    h->addWidget(new KitText(name, textStyle(TextRole::titleSmall), row));
    h->addWidget(muted(note, TextRole::bodySmall, row), 1);
    return row;
}

// Compares the whole JSON form rather than the key, so a question that kept its key but was
// changed in the meantime counts as a different one. The answer handlers of the edit and delete
// dialogs rely on this.
bool sameQuestion(const BookingFormField &a, const BookingFormField &b)
{
    return a.toJson() == b.toJson();
}

} // namespace

BookingFormTab::BookingFormTab(BookingStore *data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(u"bookingFormTab"_s);
    // Both copies start equal, so the tab opens without unsaved changes. Without a store they stay
    // empty.
    if (m_data)
        m_base = m_draft = m_data->fields();
    build();
    if (m_data)
        connect(m_data, &BookingStore::changed, this, &BookingFormTab::onData);
    bindBookingSaveShortcut(this, [this] { saveShortcut(); });
    applyWidth();
    refresh();
}

BookingFormTab::~BookingFormTab() = default;

bool BookingFormTab::isDirty() const { return bookingFormDiffers(m_draft, m_base); }

// m_data is a QPointer, so a missing or destroyed store also means no editing.
bool BookingFormTab::mayEdit() const { return m_data && m_data->canSettings(); }

void BookingFormTab::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_add = filledButton(tr("新增欄位"));
    m_add->setObjectName(u"formAddField"_s);
    m_add->setIcon(lineIcon(Icon::add));
    QList<QWidget *> actions;
    // The header gets the button only when the user may edit at the time the tab is built.
    if (mayEdit())
        actions << m_add;
    m_header = new BookingPageHeader(tr("預約表單欄位"), tr("顧客在 LINE 選好時段、填完姓名電話後，依序回答這些問題。"),
                                     actions, BookingStoreScope(m_data), this);
    // refresh() uses m_add whatever the permission, so the button has to exist here too. The
    // header becomes its parent, which gives it an owner and keeps it from being a window of its
    // own.
    if (!mayEdit()) {
        m_add->setParent(m_header);
        m_add->hide();
    }
    // The lambda drops the checked flag of clicked(). Passed on to edit(), false would convert to
    // index 0 and mean the first question instead of a new one.
    connect(m_add, &QPushButton::clicked, this, [this] { edit(); });
    outer->addWidget(m_header);

    m_scroll = new BookingSettingsScroll(24, kBottomRoom);
    m_body = new BookingStoreStack(m_scroll, this);
    // The form's error page keeps the style's margins around the error view.
    m_body->errorBox()->layout()->unsetContentsMargins();
    outer->addWidget(m_body, 1);
    m_listCard = buildListCard();
    m_previewCard = buildPreviewCard();
    // With stretch 1 against 0 the list takes the spare width in the two-column layout, while the
    // preview keeps the width applyWidth() gives it.
    m_scroll->cards()->addWidget(m_listCard, 1, Qt::AlignTop);
    m_scroll->cards()->addWidget(m_previewCard, 0, Qt::AlignTop);

    BookingUnsavedBar *bar = m_scroll->addUnsavedBar(tr("預約表單有尚未儲存的變更"), tr("儲存變更"));
    bar->setOnRevert([this] { revert(); });
    if (mayEdit())
        bar->setOnSave([this] { startDetached(save(), "booking form save"); });
}

QWidget *BookingFormTab::buildListCard()
{
    // All widgets of the card are created whatever the permission and the list length; refresh()
    // then shows or hides them. The problems callout and the count pill start without text for the
    // same reason.
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_readOnly = new Callout(tr("你的帳號只能查看預約表單，修改請聯絡店長。"), StatusTone::neutral, content);
    m_readOnly->setIcon(lineIcon(Icon::lock));
    v->addWidget(m_readOnly);
    v->addWidget(builtInRow(Icon::person, tr("姓名"), tr("內建・必填"), content));
    v->addWidget(builtInRow(Icon::phoneForum, tr("電話"), tr("內建・依「預約規則」的詢問電話設定"), content));
    m_addFirst = tonalButton(tr("新增第一個欄位"));
    m_addFirst->setObjectName(u"formAddFirst"_s);
    m_addFirst->setIcon(lineIcon(Icon::add));
    connect(m_addFirst, &QPushButton::clicked, this, [this] { edit(); });
    m_empty = new BookingEmptyView(lineIcon(Icon::assignment), tr("還沒有自訂問題"),
                                   tr("例如「生日」「過敏或需注意事項」「從哪裡得知本店」。新增後，顧客在 LINE 預約時就會依序被問到。"),
                                   m_addFirst, nullptr, content);
    v->addWidget(m_empty);
    m_list = new BookingReorderList(8, content);
    m_list->setObjectName(u"formFieldList"_s);
    connect(m_list, &BookingReorderList::moved, this, &BookingFormTab::reorder);
    v->addWidget(m_list);
    m_problems = new Callout(QString(), StatusTone::danger, content);
    m_problems->setIcon(lineIcon(Icon::error));
    v->addWidget(m_problems);
    m_note = muted(tr("每項服務可以在「服務項目 › 編輯 › 預約表單」選擇要詢問哪些問題（預設全部）。"), TextRole::bodySmall, content);
    v->addWidget(m_note);

    m_count = new StatusPill(QString(), StatusTone::neutral);
    m_count->setObjectName(u"formFieldCount"_s);
    return new BookingSectionCard(tr("詢問的問題"), content, QMargins(16, 12, 16, 16),
                                  tr("拖曳調整順序。姓名、電話是內建問題，不在這裡設定。"), lineIcon(Icon::assignment), m_count);
}

QWidget *BookingFormTab::buildPreviewCard()
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_serviceRow = new QWidget(content);
    auto *sv = new QVBoxLayout(m_serviceRow);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(4);
    sv->addWidget(muted(tr("預覽服務"), TextRole::labelMedium, m_serviceRow));
    m_serviceBox = new QComboBox(m_serviceRow);
    m_serviceBox->setObjectName(u"formPreviewService"_s);
    m_serviceBox->setAccessibleName(tr("預覽服務"));
    m_serviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_serviceBox->setMinimumContentsLength(10);
    sv->addWidget(m_serviceBox);
    // activated() fires for a choice by the user, not for changes made in code. refreshPreview()
    // clears and refills this box, so a signal such as currentIndexChanged() would call back into
    // it.
    connect(m_serviceBox, &QComboBox::activated, this, [this](int index) {
        // The id is read before setPreviewService() refills the box. The entry for all questions
        // carries an invalid QVariant, which becomes nullopt, meaning no service filter.
        const QVariant id = m_serviceBox->itemData(index);
        setPreviewService(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    v->addWidget(m_serviceRow);
    // These inputs are only a start; refreshPreview() replaces them before the constructor ends.
    m_preview = new LineQuestionPreview({}, tr("剪髮"), QString(), content);
    v->addWidget(m_preview);
    return new BookingSectionCard(tr("LINE 預覽"), content, QMargins(16, 12, 16, 16),
                                  tr("顧客在 LINE 看到的提問流程（即時更新，未儲存的修改也會顯示）"), lineIcon(Icon::phoneForum));
}

// Filters twice: first to what the chosen service asks, then to what is asked in LINE. With four
// draft questions, three of them used by the service and one of those three not asked in LINE, two
// remain. A service the store no longer finds leaves the whole draft as the starting point.
QList<BookingFormField> BookingFormTab::previewQuestions() const
{
    QList<BookingFormField> questions = m_draft;
    if (m_previewService && m_data)
        if (const std::optional<Service> service = m_data->serviceById(m_previewService))
            questions = service->formFieldsOf(m_draft);
    QList<BookingFormField> asked;
    for (const BookingFormField &f : std::as_const(questions))
        if (f.askInLine)
            asked.append(f);
    return asked;
}

FieldEditorDialog *BookingFormTab::edit(std::optional<int> index)
{
    // An index outside the draft opens nothing, so callers must expect a null dialog.
    if (index && (*index < 0 || *index >= m_draft.size()))
        return nullptr;
    // The keys of the other questions, leaving out the edited one, so that its own key does not
    // count as taken by another.
    QStringList others;
    for (qsizetype i = 0; i < m_draft.size(); ++i)
        if (!index || i != *index)
            others.append(m_draft[i].key);
    // Taken from m_base, not the draft: a question added since the last save is not reported to
    // the dialog as saved, even though it is already in the list.
    QStringList saved;
    for (const BookingFormField &f : std::as_const(m_base))
        saved.append(f.key);
    const std::optional<BookingFormField> field = index ? std::optional(m_draft[*index]) : std::nullopt;
    FieldEditorDialog *dialog = openFieldEditorDialog(this, field, others, field && saved.contains(field->key));
    // The question as it was on opening, kept by value for the check in onEdited(). For a new
    // question it is a default value that onEdited() does not look at.
    const BookingFormField original = field.value_or(BookingFormField());
    connect(dialog, &FieldEditorDialog::answered, this,
            [this, index, original](const std::optional<BookingFormField> &result) {
                // An answer without a value leaves the draft as it is.
                if (result)
                    onEdited(index, original, *result);
            });
    return dialog;
}

// Without an index the result is appended. Otherwise it replaces the question only if that one is
// unchanged: if index 2 was opened and the list has since shrunk to two questions, the result is
// dropped. A negative index cannot arrive here, as edit() has turned it away.
void BookingFormTab::onEdited(std::optional<int> index, const BookingFormField &original, const BookingFormField &result)
{
    QList<BookingFormField> draft = m_draft;
    if (!index) {
        draft.append(result);
    } else {
        // The list may have been replaced while the editor was open: only the question opened is
        // replaced, never another one at its place.
        if (*index >= draft.size() || !sameQuestion(draft[*index], original))
            return;
        draft[*index] = result;
    }
    setDraft(draft);
}

BookingChoiceDialog *BookingFormTab::deleteField(int index)
{
    if (index < 0 || index >= m_draft.size())
        return nullptr;
    const BookingFormField field = m_draft[index];
    BookingChoiceDialog *dialog = confirmBookingAction(
        this, tr("刪除「%1」？").arg(field.label),
        tr("儲存後顧客預約時不會再被問到這個問題。已經填寫的預約答案仍會保留在各筆預約中。"), tr("刪除"), true);
    // The confirmation may be answered after the list has changed, so index and content are
    // checked again. If B at index 1 was to be deleted and C stands there by now, nothing is
    // removed. The removal touches only the draft until it is saved.
    connect(dialog, &BookingChoiceDialog::answered, this, [this, index, field](bool confirmed) {
        if (!confirmed || index >= m_draft.size() || !sameQuestion(m_draft[index], field))
            return;
        QList<BookingFormField> draft = m_draft;
        draft.removeAt(index);
        setDraft(draft);
    });
    return dialog;
}

void BookingFormTab::reorder(int from, int to)
{
    // A successful save() replaces the draft with the store's list, so a move made while it runs
    // would be lost.
    if (m_saving || !mayEdit())
        return;
    setDraft(movedItem(m_draft, from, to));
}

void BookingFormTab::revert() { setDraft(m_base); }

// Runs as a detached coroutine from the bar and the shortcut, so failures are caught and shown
// here instead of reaching a caller.
QCoro::Task<void> BookingFormTab::save()
{
    if (m_saving || !mayEdit())
        co_return;
    // A draft with problems never reaches the store. The message names the first one only; the
    // callout in the list card shows more.
    const QStringList problems = validateBookingForm(m_draft);
    if (!problems.isEmpty()) {
        showBookingSnack(this, tr("請先修正：") + problems.first(), std::nullopt, true);
        co_return;
    }
    // The tab can be destroyed while the save is awaited. The coroutine keeps its own guarded
    // pointers, and after the wait it must check self before it touches a member.
    QPointer<BookingFormTab> self(this);
    QPointer<BookingStore> data = m_data;
    // Set before refresh(), so that the rows are rebuilt with disabled buttons; it also turns away
    // a second save.
    m_saving = true;
    refresh();
    std::exception_ptr failure;
    try {
        // A missing store is turned into an exception so that it takes the same failure path as an
        // error from the store.
        if (!data)
            throw std::runtime_error("no booking store");
        // This copy lives in the coroutine until the save ends, whatever happens to m_draft
        // meanwhile.
        const QList<BookingFormField> fields = m_draft;
        auto task = data->saveFormFields(fields);
        co_await task;
    } catch (...) {
        // Only kept here; the message waits until it is known that the tab still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    if (!failure) {
        // Read back from the store rather than taken from the fields sent, so the tab shows what
        // the store now holds. After a failure neither copy is touched, so the changes stay
        // unsaved and can be saved again.
        if (data)
            m_base = data->fields();
        m_draft = m_base;
        showBookingSnack(this, tr("已儲存預約表單欄位"));
    } else {
        showBookingSnack(this, tr("儲存失敗：") + bookingErrorText(failure), std::nullopt, true);
    }
    refresh();
}

void BookingFormTab::saveShortcut()
{
    // save() does not ask whether anything has changed, so the shortcut does; otherwise it would
    // send an unchanged list.
    if (isDirty() && !m_saving && mayEdit())
        startDetached(save(), "booking form save");
}

void BookingFormTab::setPreviewService(std::optional<qint64> serviceId)
{
    m_previewService = serviceId;
    refreshPreview();
}

bool BookingFormTab::rowHasError(int index) const
{
    // value() gives null for an index out of range, and the result is then false. QuestionRow has
    // no Q_OBJECT, hence dynamic_cast.
    const auto *row = dynamic_cast<const QuestionRow *>(m_rows.value(index));
    return row && row->hasError();
}

// Null for an index out of range, and also for rows built read-only, which get no buttons.
QPushButton *BookingFormTab::editButton(int index) const { return m_edits.value(index); }

QPushButton *BookingFormTab::deleteButton(int index) const { return m_deletes.value(index); }

int BookingFormTab::bodyIndex() const { return m_body->currentIndex(); }

bool BookingFormTab::isTwoColumns() const { return m_scroll->cards()->direction() == QBoxLayout::LeftToRight; }

BookingUnsavedBar *BookingFormTab::unsavedBar() const { return m_scroll->unsavedBar(); }

// The store's list is taken over only while nothing is unsaved. A changed draft stays, and so does
// its base, so isDirty() keeps comparing with the list the edits began from. refresh() runs in
// either case, because services, permission or loading state may be what changed.
void BookingFormTab::onData()
{
    if (m_data && !isDirty() && bookingFormSignature(m_data->fields()) != bookingFormSignature(m_base)) {
        m_base = m_data->fields();
        m_draft = m_base;
    }
    refresh();
}

void BookingFormTab::setDraft(QList<BookingFormField> draft)
{
    m_draft = std::move(draft);
    refresh();
}

void BookingFormTab::rebuildRows()
{
    const bool editable = mayEdit();
    // A key used twice marks each row that has it, not just the second one, since either question
    // could be the one to change.
    const QStringList repeated = repeatedKeys(m_draft);
    m_rows.clear();
    m_edits.clear();
    m_deletes.clear();
    QList<QWidget *> handles;
    for (qsizetype i = 0; i < m_draft.size(); ++i) {
        const BookingFormField &f = m_draft[i];
        // The row's click and button handlers capture this position. Rows must therefore be
        // rebuilt whenever the order changes, or a click would act on another question.
        const int index = int(i);
        const bool error = !f.problems().isEmpty() || repeated.contains(f.key);
        // m_saving is read at the time of the click, as the row itself, unlike its buttons, is not
        // disabled during a save.
        auto *row = new QuestionRow(error, editable ? std::function<void()>([this, index] {
                                                if (!m_saving)
                                                    edit(index);
                                            })
                                                    : std::function<void()>(),
                                    nullptr);
        row->setObjectName(u"formField-"_s + QString::number(i) + u"-"_s + f.key);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(editable ? 6 : 12, 8, 10, 8);
        h->setSpacing(10);
        // Stays null in a read-only row but is still appended, so that handles and rows match
        // index by index.
        QWidget *handle = nullptr;
        if (editable) {
            handle = makeDragHandle(row);
            h->addWidget(handle);
        }
        auto *chip = new IconChip(formFieldTypeIcon(f.type), 32, row);
        chip->setGroupKey(u"bookings"_s);
        h->addWidget(chip);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new KitText(f.label.isEmpty() ? tr("（未命名）") : f.label, textStyle(TextRole::titleSmall), row);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        texts->addWidget(title);
        KitText *details = muted(formFieldDetails(f), TextRole::bodySmall, row);
        // Undoes the wrapping set by muted(), so long details do not make the row taller.
        details->setWordWrap(false);
        details->setMaxLines(1);
        texts->addWidget(details);
        h->addLayout(texts, 1);
        auto *pills = new QWidget(row);
        auto *pillFlow = new FlowLayout(pills, 4, 4);
        pillFlow->setContentsMargins(0, 0, 0, 0);
        if (f.required)
            pillFlow->addWidget(new StatusPill(tr("必填"), StatusTone::warning, pills));
        if (!f.askInLine)
            pillFlow->addWidget(new StatusPill(tr("只在後台填"), StatusTone::neutral, pills));
        if (f.saveToCustomer != SaveToCustomer::none)
            pillFlow->addWidget(new StatusPill(saveToCustomerPill(f.saveToCustomer), StatusTone::info, pills));
        // An empty box would still take its place and spacing in the row, so it is hidden when the
        // question has no pill.
        pills->setVisible(pillFlow->count() > 0);
        pills->setMaximumWidth(220);
        h->addWidget(pills, 0, Qt::AlignVCenter);
        if (editable) {
            QPushButton *editButton = textButton(QString(), row);
            editButton->setIcon(lineIcon(Icon::pencil));
            editButton->setToolTip(tr("編輯"));
            editButton->setAccessibleName(tr("編輯"));
            editButton->setObjectName(u"formFieldEdit"_s);
            // Decided once, when the row is built; refresh() rebuilds the rows when a save starts
            // or ends.
            editButton->setEnabled(!m_saving);
            connect(editButton, &QPushButton::clicked, this, [this, index] { edit(index); });
            h->addWidget(editButton);
            QPushButton *remove = textButton(QString(), row);
            remove->setIcon(lineIcon(Icon::trash, [] { return currentScheme().error; }));
            remove->setToolTip(tr("刪除"));
            remove->setAccessibleName(tr("刪除"));
            remove->setObjectName(u"formFieldDelete"_s);
            remove->setEnabled(!m_saving);
            connect(remove, &QPushButton::clicked, this, [this, index] { deleteField(index); });
            h->addWidget(remove);
            m_edits.append(editButton);
            m_deletes.append(remove);
        }
        m_rows.append(row);
        handles.append(handle);
    }
    m_list->setRows(m_rows, handles);
}

// Safe to call repeatedly: everything is derived again from the store, the draft, m_saving and the
// preview service, and the costly rows are rebuilt only on a change.
void BookingFormTab::refresh()
{
    m_body->showState(m_data);
    const bool may = mayEdit();
    const bool dirty = isDirty();
    const qsizetype n = m_draft.size();
    const bool full = n >= bookingform::kMaxFields;
    const bool loaded = m_data && m_data->loaded();

    m_add->setVisible(may);
    m_add->setEnabled(!full && !m_saving && loaded);
    // The number is written out in the text and must be kept in step with kMaxFields.
    m_add->setToolTip(full ? tr("最多 15 個欄位") : QString());
    m_addFirst->setVisible(may);
    // Needs no check for a full list, because it sits in the empty view, which shows only when
    // there are no questions.
    m_addFirst->setEnabled(!m_saving);
    m_count->setLabel(tr("%1 / %2").arg(n).arg(bookingform::kMaxFields));
    m_count->setTone(full ? StatusTone::warning : StatusTone::neutral);
    m_readOnly->setVisible(!may);
    m_empty->setVisible(n == 0);
    m_list->setVisible(n > 0);
    m_list->setDropsEnabled(may && !m_saving);
    // The saving mark makes the start and the end of a save count as changes, because the row
    // buttons take their enabled state when built. Other store news leaves the signature equal and
    // the rows in place. The size check also forces a rebuild when the rows do not match the draft
    // in number.
    const QString rowsSignature = bookingFormSignature(m_draft) + (m_saving ? u"|saving"_s : QString());
    if (rowsSignature != m_rowsSignature || m_rows.size() != n) {
        m_rowsSignature = rowsSignature;
        rebuildRows();
    }
    const QStringList problems = validateBookingForm(m_draft);
    // The text is cut to the first kShownProblems, one per line, while visibility depends on the
    // full list.
    m_problems->setMessage(problems.mid(0, bookingform::kShownProblems).join(u'\n'));
    m_problems->setVisible(!problems.isEmpty());
    m_note->setVisible(n > 0);

    m_scroll->setUnsavedState(dirty, m_saving);
    refreshPreview();
}

void BookingFormTab::refreshPreview()
{
    QList<Service> services;
    if (m_data)
        for (const Service &s : m_data->services())
            if (s.id)
                services.append(s);
    m_serviceRow->setVisible(!services.isEmpty());
    m_serviceBox->clear();
    m_serviceBox->addItem(tr("全部欄位"), QVariant());
    for (const Service &s : std::as_const(services))
        m_serviceBox->addItem(previewServiceLabel(s), QVariant(qlonglong(*s.id)));
    // With services 7 and 9 the box holds all questions, 7 and 9: a preview of 9 gives index 2.
    // For 12, findData() gives -1, which the next line raises to 0. m_previewService itself is
    // kept, so the service is selected again if it comes back.
    const int current = m_previewService ? m_serviceBox->findData(QVariant(qlonglong(*m_previewService))) : 0;
    m_serviceBox->setCurrentIndex(qMax(0, current));
    std::optional<Service> chosen;
    if (m_previewService && m_data)
        chosen = m_data->serviceById(m_previewService);
    // Without a chosen service the preview uses a sample service name, the same one it was created
    // with.
    m_preview->setInputs(previewQuestions(), chosen ? chosen->name : tr("剪髮"), m_data ? m_data->shopName() : QString());
}

// At 900 the cards are stacked, at 1000 they stand side by side with a preview of 330, and at 1300
// the preview is 380 wide.
void BookingFormTab::applyWidth()
{
    const int w = width();
    const bool two = w >= kTwoColumnsFrom;
    m_scroll->cards()->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (two) {
        m_previewCard->setFixedWidth(w >= kWidePreviewFrom ? kPreviewWide : kPreviewNarrow);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both must be released, or the
        // stacked preview would keep its column width.
        m_previewCard->setMinimumWidth(0);
        m_previewCard->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void BookingFormTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace tovalia

#include "moc_booking_form_tab.cpp"
