/*
 * Builds the dialogs that make a LINE contact a staff member, edit a staff member and confirm a
 * deletion, along with the rows and switches the two forms share. Each form keeps its notification
 * choices in members and passes them, with the typed text, to its controller. The controller's
 * changed signal runs refresh, which sets the widgets from the saving and error state; its success
 * signal stores the result in m_once and accepts the dialog. done, or the destructor if done never
 * ran, then emits answered, and the coroutines at the end open a dialog and await that answer.
 */
#include "widgets/staff/staff_dialogs.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_store.h"
#include "models/workspace_scope.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Counted in code points, so a character outside the basic plane, such as most emoji, counts as
// one here although it takes two QChars.
constexpr int kNoteMax = 200;

// Plain text format keeps names and error details that happen to contain markup characters
// literal. The colour is given as a function of the theme rather than as a fixed value.
KitText *mutedLine(const QString &text, QWidget *parent = nullptr)
{
    auto *t = new KitText(text, textStyle(TextRole::bodySmall), parent);
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

// Starts empty and hidden, so whoever sets a message must also show the line, as checkName and
// rebuildPicker do. The second setColorFn replaces the muted colour that mutedLine set.
KitText *errorLine(QWidget *parent = nullptr)
{
    auto *t = mutedLine(QString(), parent);
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.error; });
    t->hide();
    return t;
}

KitText *caption(const QString &text, QWidget *parent = nullptr)
{
    auto *t = new KitText(text, textStyle(TextRole::labelLarge), parent);
    t->setTextFormat(Qt::PlainText);
    return t;
}

// The 40-code-point name field with its label, counter, check message and the line below it.
struct NameField {
    // Parent of the other four widgets, so they live as long as it does. The struct merely carries
    // the pointers out of makeNameField and can be dropped once the caller has copied those it
    // needs.
    QWidget *cell = nullptr;
    QLineEdit *field = nullptr;
    KitText *counter = nullptr;
    KitText *error = nullptr;
    KitText *hint = nullptr;
};

// The caller must add the returned cell to its own layout. An empty hint leaves the hint line in
// place but hidden, so the edit dialog can pass an empty string for a member with no linked
// resource.
NameField makeNameField(const QString &text, const QString &hint, QWidget *parent)
{
    NameField f;
    f.cell = new QWidget(parent);
    auto *column = new QVBoxLayout(f.cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    const QString label = QObject::tr("員工姓名 *");
    top->addWidget(caption(label, f.cell), 1);
    f.counter = mutedLine(QString(), f.cell);
    f.counter->setWordWrap(false);
    top->addWidget(f.counter);
    column->addLayout(top);
    f.field = new QLineEdit(f.cell);
    f.field->setAccessibleName(label);
    const TextLimit limit(kStaffNameMaxCodePoints, TextLimit::Unit::codePoints);
    // QLineEdit does not take ownership of a validator, so the field is made its parent. The same
    // limit object feeds the counter below, which keeps the enforced and the displayed maximum
    // equal.
    f.field->setValidator(new TextLimitValidator(limit, f.field));
    f.field->setText(text);
    column->addWidget(f.field);
    f.error = errorLine(f.cell);
    column->addWidget(f.error);
    f.hint = mutedLine(hint, f.cell);
    f.hint->setVisible(!hint.isEmpty());
    column->addWidget(f.hint);
    // Captures the pointers and the limit by value because the lambda outlives this function
    // inside the connection. With a limit of 40, the name 阿哲 reads 2/40.
    auto count = [counter = f.counter, field = f.field, limit] {
        counter->setText(QString::number(limit.count(field->text())) + u'/' + QString::number(limit.max()));
    };
    QObject::connect(f.field, &QLineEdit::textChanged, f.counter, count);
    // The initial text was set before the connection existed, so the counter is filled once by
    // hand; otherwise it would stay blank until the first edit.
    count();
    return f;
}

// Shows the name's check message; true when the name may be saved.
bool checkName(QLineEdit *field, KitText *error)
{
    // No value means the name passes. The line is then hidden and emptied, so a message from an
    // earlier attempt does not linger. The text is checked as typed, without trimming.
    const std::optional<QString> message = validateStaffName(field->text());
    error->setVisible(message.has_value());
    error->setText(message.value_or(QString()));
    return !message;
}

// A bordered box, its border in `accent` (none: the theme's border).
class BorderedBox : public QWidget {
public:
    explicit BorderedBox(QWidget *parent = nullptr) : QWidget(parent) {}
    void setAccent(bool accent)
    {
        m_accent = accent;
        update();
    }

protected:
    // Colours are read at paint time, so each repaint uses the current theme. Only the outline is
    // drawn; whatever lies behind the box shows through.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = currentTokens().border;
        if (m_accent) {
            border = currentScheme().primary;
            border.setAlphaF(0.5);
        }
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // A one-unit pen is centred on its path, so insetting by half a unit keeps the stroke
        // inside the widget. At the left edge the path lies at 0.5 and the stroke covers 0 to 1;
        // without the inset its outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    bool m_accent = false;
};

// One opener shared by the whole process, created on first use. While it is empty,
// showStaffCreateDialog opens the real dialog; once set, it answers in the dialog's place.
StaffCreateDialogOpener &replacement()
{
    static StaffCreateDialogOpener opener;
    return opener;
}

} // namespace

// ---- StaffNotifySwitches ----

StaffNotifySwitches::StaffNotifySwitches(bool booking, bool allBookings, bool handoff, bool enabled, Changed changed,
                                         QWidget *parent)
    : QWidget(parent), m_changed(std::move(changed))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *box = new BorderedBox(this);
    auto *boxColumn = new QVBoxLayout(box);
    // Children paint over their parent, so this one-pixel margin keeps the group from covering the
    // border that BorderedBox draws.
    boxColumn->setContentsMargins(1, 1, 1, 1);
    auto *group = new SettingsGroup(box);
    boxColumn->addWidget(group);
    column->addWidget(box);
    // Captures by reference, which holds because it is called only inside this constructor. The
    // connection made inside it captures just `this`, so it can outlive the locals.
    auto row = [&](const QString &title, const QString &subtitle, Icon icon) {
        auto *r = new SettingsRow(title, lineIcon(icon), group);
        r->setSubtitle(subtitle);
        auto *sw = new ToggleSwitch(title, r);
        r->setTrailing(sw);
        group->addChild(r);
        // A change to one switch reports the values of the three together, so the owner can
        // overwrite its whole set. The handler reads the three members, which are assigned one by
        // one below, so no switch may emit toggled before the last assignment.
        connect(sw, &QAbstractButton::toggled, this, [this] {
            if (m_changed)
                m_changed(m_booking->isChecked(), m_allBookings->isChecked(), m_handoff->isChecked());
        });
        return sw;
    };
    m_booking = row(tr("預約通知"), tr("自己被預約、取消或改期時通知（需要連結預約人員）"), Icon::calendarCheck);
    m_allBookings = row(tr("全店預約通知"), tr("全店所有的預約都通知（例如店長、櫃台）"), Icon::store);
    m_handoff = row(tr("轉真人通知"), tr("顧客要求真人客服、AI 答不出來或 AI 異常時通知"), Icon::hand);
    // Goes through setValues so that the initial values are not reported back through m_changed as
    // if the user had chosen them.
    setValues(booking, allBookings, handoff);
    setInputEnabled(enabled);
}

void StaffNotifySwitches::setValues(bool booking, bool allBookings, bool handoff)
{
    const QList<std::pair<ToggleSwitch *, bool>> values{{m_booking, booking}, {m_allBookings, allBookings},
                                                        {m_handoff, handoff}};
    for (const auto &[sw, on] : values) {
        // Blocks toggled while the value is set, so m_changed hears of the user's changes but not
        // of values set by code. Going from off, off, off to on, off, on moves two switches and
        // makes no callback.
        const QSignalBlocker quiet(sw);
        sw->setChecked(on);
    }
}

void StaffNotifySwitches::setInputEnabled(bool enabled)
{
    for (ToggleSwitch *sw : {m_booking, m_allBookings, m_handoff})
        sw->setEnabled(enabled);
}

// ---- StaffIdentityRow ----

StaffIdentityRow::StaffIdentityRow(const QString &lineName, const QString &lineUserId, const QString &pictureUrl,
                                   QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // A name made only of spaces becomes empty here and gets the fallback label below. The avatar
    // receives the trimmed name itself, not the fallback.
    const QString name = lineName.trimmed();
    row->addWidget(new ContactAvatar(name, pictureUrl, 20, network, this));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(mutedLine(tr("LINE 暱稱"), this));
    m_name = new KitText(name.isEmpty() ? tr("LINE 使用者") : name, textStyle(TextRole::titleSmall), this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMaxLines(1);
    column->addWidget(m_name);
    row->addLayout(column, 1);
    // Without a user id the label is never created, so m_id must be tested before use.
    if (!lineUserId.isEmpty()) {
        m_id = new QLabel(shortLineUserId(lineUserId), this);
        m_id->setTextFormat(Qt::PlainText);
        m_id->setFont(monospaceFont(textStyle(TextRole::bodySmall)));
        // The label shows a shortened id, so the tooltip carries the full one.
        m_id->setToolTip(plainToolTip(lineUserId));
        m_id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(m_id);
    }
}

// Gives the text as displayed, so a contact without a name yields the fallback label rather than
// an empty string.
QString StaffIdentityRow::nameText() const { return m_name->text(); }

void StaffIdentityRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentTokens().border, 1));
    p.setBrush(currentScheme().surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- StaffCreateDialog ----

StaffCreateDialog::StaffCreateDialog(WorkerApi *api, const QString &lineName, const QString &lineUserId,
                                     const QString &pictureUrl, WorkspaceController *ws, BookingStore *store,
                                     QWidget *parent)
    : StaffCreateDialog(api, lineName, lineUserId, pictureUrl, ws, store, new QWidget, parent)
{
}

// The public constructor delegates here so that the new content widget has a name: the base class
// needs it at once, and the body below must put its layout into that same widget.
StaffCreateDialog::StaffCreateDialog(WorkerApi *api, const QString &lineName, const QString &lineUserId,
                                     const QString &pictureUrl, WorkspaceController *ws, BookingStore *store,
                                     QWidget *content, QWidget *parent)
    : AppDialog(tr("設為員工"), lineIcon(Icon::badge), content, parent), m_ws(ws), m_store(store)
{
    setSubtitle(tr("加入員工名單後，可以收到 LINE 通知、在 LINE 查詢自己的預約與業績"));
    setGroupKey(u"staff"_s);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);
    // A dialog opened without a store but with a workspace makes its own, as a child that is
    // destroyed with it. With neither, m_store stays null, which is why later uses test it. This
    // must come before the controller, which is handed the store.
    if (!m_store && ws) {
        m_store = new BookingStore(ws, api, this);
        m_ownStore = true;
    }
    m_controller = new StaffCreateController(api, m_store, lineUserId, this);
    connect(m_controller, &StaffCreateController::changed, this, &StaffCreateDialog::refresh);
    connect(m_controller, &StaffCreateController::created, this, &StaffCreateDialog::takeResult);
    // Redraws the picker as the store moves from loading to loaded or failed. A signal that
    // arrives before the picker is built does nothing, since rebuildPicker returns while m_picker
    // is null.
    if (m_store)
        connect(m_store, &BookingStore::changed, this, [this] { rebuildPicker(); });

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new StaffIdentityRow(lineName, lineUserId, pictureUrl, ws ? ws->nam() : nullptr, content));

    const NameField name = makeNameField(defaultStaffName(lineName), tr("預設帶 LINE 暱稱，可以改成本名或店內稱呼"), content);
    m_name = name.field;
    m_nameError = name.error;
    m_counter = name.counter;
    m_name->setPlaceholderText(tr("例如：阿哲、店長 小雯"));
    // Enter and the main button both start submit, which itself turns down a second start during a
    // save. QLineEdit emits returnPressed only while its validator accepts the text.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { startDetached(submit(), "staff create"); });
    column->addWidget(name.cell);

    column->addWidget(caption(tr("LINE 通知"), content));
    // The callback copies each change into the members, and submit reads those rather than the
    // switches.
    m_switches = new StaffNotifySwitches(m_notifyBooking, m_notifyAll, m_notifyHandoff, true,
                                         [this](bool booking, bool all, bool handoff) {
                                             m_notifyBooking = booking;
                                             m_notifyAll = all;
                                             m_notifyHandoff = handoff;
                                         },
                                         content);
    column->addWidget(m_switches);

    // Without this permission neither the option nor the picker is created. m_resourceOption and
    // m_picker then stay null, and setWithResource, rebuildPicker and refresh each test for that.
    if (ws && ws->can(u"settings"_s)) {
        auto *box = new BorderedBox(content);
        m_resourceBox = box;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(14, 12, 14, 12);
        boxColumn->setSpacing(6);
        m_resourceOption = new QCheckBox(tr("同時新增為預約人員"), box);
        connect(m_resourceOption, &QCheckBox::toggled, this, [this](bool on) { setWithResource(on); });
        boxColumn->addWidget(m_resourceOption);
        boxColumn->addWidget(
            mutedLine(tr("建立一位「人員」並連結這位員工，顧客就能預約他；可預約時段先跟隨全店營業時間。"), box));
        m_picker = new QWidget(box);
        m_pickerLayout = new QVBoxLayout(m_picker);
        m_pickerLayout->setContentsMargins(0, 6, 0, 0);
        m_pickerLayout->setSpacing(8);
        m_picker->hide();
        boxColumn->addWidget(m_picker);
        column->addWidget(box);
    }

    const FormDialogEnd end = addFormDialogEnd(this, column, tr("設為員工"));
    m_error = end.error;
    m_cancel = end.cancel;
    m_submit = end.main;
    m_submit->setIcon(lineIcon(Icon::badge, currentScheme().onPrimary));
    connect(m_submit, &QPushButton::clicked, this, [this] { startDetached(submit(), "staff create"); });

    // Deferred to the event loop because the dialog is not shown yet while it is being
    // constructed. Using the field as context drops the call if the field is destroyed first.
    QTimer::singleShot(0, m_name, [field = m_name] { field->setFocus(Qt::OtherFocusReason); });
    refresh();
}

StaffCreateDialog::~StaffCreateDialog()
{
    // The store can outlive this dialog, and even an owned one is destroyed only after this body
    // has run. Cutting the connection keeps a late changed signal from calling rebuildPicker on a
    // dialog that is partly torn down.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // Covers a dialog destroyed without passing through done, for example together with its
    // parent. Without it, a coroutine awaiting the answer would stay suspended.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void StaffCreateDialog::done(int result)
{
    // Settled before the base call, so if closing leads to the destructor or to another done, the
    // answer is not emitted twice. The signal itself waits until the base class has closed the
    // dialog, so listeners find it finished.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// Null for an id that has no chip, which includes each id while the services are still loading.
QPushButton *StaffCreateDialog::serviceChip(qint64 id) const { return m_chips.value(id, nullptr); }

QString StaffCreateDialog::pickerText() const
{
    // Visibility is tested relative to the picker, so the text can be read even when the dialog
    // itself is not on screen. While the progress bar or the chips are shown there is no text, and
    // the result is empty.
    return m_pickerText && m_pickerText->isVisibleTo(m_picker) ? m_pickerText->text() : QString();
}

void StaffCreateDialog::setWithResource(bool on)
{
    if (!m_resourceOption)
        return;
    m_withResource = on;
    // When the user clicked, the checkbox already matches and this is skipped. When code calls the
    // method, the box is brought into line with its signal blocked, so the toggled handler does
    // not call back into this method.
    if (m_resourceOption->isChecked() != on) {
        const QSignalBlocker quiet(m_resourceOption);
        m_resourceOption->setChecked(on);
    }
    // The services are requested when the option is turned on, not when the dialog opens. The
    // picker is rebuilt straight after, and again on each change of the store.
    if (on)
        m_controller->requestServices();
    rebuildPicker();
    refresh();
}

// Rebuilds the picker from scratch into one of four contents: a progress bar while loading, an
// error text, a note that no service qualifies, or one chip per service. The user's picks live in
// m_chosen, not in the chips, so they survive a rebuild.
void StaffCreateDialog::rebuildPicker()
{
    if (!m_picker)
        return;
    m_picker->setVisible(m_withResource);
    // BorderedBox is local to this source, so the member is held as a more general type. The cast
    // holds because the constructor creates the box as a BorderedBox, in the same block as
    // m_picker.
    static_cast<BorderedBox *>(m_resourceBox)->setAccent(m_withResource);
    // Turning the option off just hides the picker. m_chosen is left alone, so turning it on again
    // brings the earlier picks back.
    if (!m_withResource)
        return;
    // takeAt hands over the layout item but not its widget, so each is freed separately. The
    // widget goes through deleteLater, so it is not destroyed in the middle of an event or signal
    // still being handled.
    while (QLayoutItem *item = m_pickerLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers refer to widgets now due for deletion. They must be dropped before returning,
    // since refresh walks m_chips and pickerText reads m_pickerText.
    m_chips.clear();
    m_pickerText = nullptr;
    m_pickerLayout->addWidget(caption(tr("提供的服務（選填）"), m_picker));
    if (!m_store || !m_store->loaded()) {
        // A failed load does not block the form: the text says the person can still be added and
        // the services ticked later.
        if (m_store && m_store->error()) {
            m_pickerText = errorLine(m_picker);
            m_pickerText->setText(tr("無法載入服務：") + staffErrorText(m_store->error()) +
                                  tr("（仍可以先新增人員，之後再到服務項目勾選）"));
            m_pickerText->show();
            m_pickerLayout->addWidget(m_pickerText);
        } else {
            auto *bar = new QProgressBar(m_picker);
            // An equal minimum and maximum of 0 puts QProgressBar in its busy mode, with no
            // percentage.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(3);
            m_pickerLayout->addWidget(bar);
        }
        return;
    }
    const QList<Service> bookable = bookableStaffServices(m_store->services());
    if (bookable.isEmpty()) {
        m_pickerText = mutedLine(tr("目前沒有需要選人員的服務。之後可到「預約 › 服務項目」設定。"), m_picker);
        m_pickerLayout->addWidget(m_pickerText);
        return;
    }
    auto *chips = new QWidget(m_picker);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const Service &s : bookable) {
        // Dereferenced without a test, so bookableStaffServices must return only services that
        // have an id.
        const qint64 id = *s.id;
        // QPushButton reads an ampersand in its text as a shortcut marker, so the caption is
        // passed through plainActionText, while the accessible name takes the service name
        // unchanged.
        QPushButton *chip = outlinedButton(plainActionText(s.name), chips);
        chip->setCheckable(true);
        chip->setChecked(m_chosen.contains(id));
        chip->setAccessibleName(s.name);
        chip->setEnabled(!saving());
        // Uses clicked rather than toggled, so it answers the user and not a setChecked from code.
        connect(chip, &QPushButton::clicked, this, [this, id](bool on) {
            if (saving())
                return;
            // Removing first keeps an id from appearing twice, and the list follows the order of
            // picking. Picking 5 and 8, then switching 5 off and on again, gives 8, 5.
            m_chosen.removeAll(id);
            if (on)
                m_chosen.append(id);
        });
        m_chips.insert(id, chip);
        flow->addWidget(chip);
    }
    m_pickerLayout->addWidget(chips);
}

QCoro::Task<void> StaffCreateDialog::submit()
{
    // Enter and the button can both arrive here, so a second start during a save, or one after the
    // answer, ends at once.
    if (saving() || m_once.isAnswered())
        co_return;
    if (!checkName(m_name, m_nameError))
        co_return;
    const QString name = m_name->text();
    // The picks are passed even when the option is off, so m_withResource is what tells the
    // controller whether they count. The outcome arrives through the created and changed signals,
    // and no member is touched after the await.
    auto task = m_controller->submit(name, m_notifyBooking, m_notifyAll, m_notifyHandoff, m_withResource, m_chosen);
    co_await task;
}

void StaffCreateDialog::takeResult(const StaffCreateResult &result)
{
    // If the dialog was closed before the server answered, its answer has already gone out and
    // this late result is dropped. Otherwise the result must be stored before accept, because done
    // builds the answer from m_once.
    if (m_once.isAnswered())
        return;
    m_once.chosen = result;
    accept();
}

// Sets the widgets from the controller's state, so it can run at any time and as often as needed.
// While saving, inputs and buttons are disabled and the close button is taken away.
void StaffCreateDialog::refresh()
{
    m_error->setVisible(errorText().has_value());
    if (errorText())
        m_error->setMessage(*errorText());
    m_name->setEnabled(!saving());
    m_switches->setInputEnabled(!saving());
    if (m_resourceOption)
        m_resourceOption->setEnabled(!saving());
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setEnabled(!saving());
    m_cancel->setEnabled(!saving());
    m_submit->setEnabled(!saving());
    // Compared first, so a refresh that changes nothing does not put the button into the same busy
    // state again.
    if (isButtonBusy(m_submit) != saving())
        setButtonBusy(m_submit, saving());
    setShowClose(!saving());
    // Comes last, once the message is set and visible, because the form scrolls and the error may
    // lie outside the visible part.
    if (errorText())
        scrollIntoView(m_error);
}

// ---- StaffEditDialog ----

StaffEditDialog::StaffEditDialog(WorkerApi *api, const StaffMember &member, QNetworkAccessManager *network,
                                 QWidget *parent)
    : StaffEditDialog(api, member, network, new QWidget, parent)
{
}

// Delegated to for the same reason as in the create dialog: the content widget is needed both by
// the base class and by the body. The notification members start from the member's stored values,
// so saving without touching a switch keeps them.
StaffEditDialog::StaffEditDialog(WorkerApi *api, const StaffMember &member, QNetworkAccessManager *network,
                                 QWidget *content, QWidget *parent)
    : AppDialog(tr("編輯員工"), lineIcon(Icon::pencil), content, parent),
      m_controller(new StaffEditController(api, member, this)), m_notifyBooking(member.notifyBooking), m_notifyAll(member.notifyAllBookings),
      m_notifyHandoff(member.notifyHandoff)
{
    setSubtitle(member.label());
    setGroupKey(u"staff"_s);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new StaffIdentityRow(member.lineName, member.lineUserId, member.pictureUrl, network, content));

    // Shown when a resource is linked, since renaming the member also renames that resource.
    // Otherwise the string is empty and makeNameField hides the line.
    const QString hint =
        member.resourceId ? tr("連結的預約人員「") + member.resourceName + tr("」名稱也會一起更新") : QString();
    const NameField name = makeNameField(member.name, hint, content);
    m_name = name.field;
    m_nameError = name.error;
    m_nameHint = name.hint;
    connect(m_name, &QLineEdit::returnPressed, this, [this] { startDetached(save(), "staff edit"); });
    column->addWidget(name.cell);

    auto *noteCell = new QWidget(content);
    auto *noteColumn = new QVBoxLayout(noteCell);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(4);
    noteColumn->addWidget(caption(tr("備註（選填）"), noteCell));
    m_note = new LimitedTextEdit(TextLimit(kNoteMax, TextLimit::Unit::codePoints), noteCell);
    m_note->setLineRange(1, 3);
    m_note->setPlainText(member.note);
    m_note->setAccessibleName(tr("備註（選填）"));
    m_note->setPlaceholderText(tr("例如：週末班、負責染燙"));
    noteColumn->addWidget(m_note);
    column->addWidget(noteCell);

    m_switches = new StaffNotifySwitches(m_notifyBooking, m_notifyAll, m_notifyHandoff, true,
                                         [this](bool booking, bool all, bool handoff) {
                                             m_notifyBooking = booking;
                                             m_notifyAll = all;
                                             m_notifyHandoff = handoff;
                                         },
                                         content);
    column->addWidget(m_switches);

    auto *activeBox = new BorderedBox(content);
    auto *activeRow = new QHBoxLayout(activeBox);
    activeRow->setContentsMargins(14, 10, 14, 10);
    activeRow->setSpacing(12);
    auto *icon = new KitIconView(lineIcon(Icon::badge), 20, [] { return currentScheme().onSurfaceVariant; }, activeBox);
    activeRow->addWidget(icon);
    auto *activeText = new QVBoxLayout;
    activeText->setSpacing(2);
    activeText->addWidget(caption(tr("在職"), activeBox));
    m_activeSubtitle = mutedLine(QString(), activeBox);
    activeText->addWidget(m_activeSubtitle);
    activeRow->addLayout(activeText, 1);
    m_active = new ToggleSwitch(tr("在職"), activeBox);
    // Set before the connection below. Otherwise an active member would trigger refresh here,
    // while m_error, m_cancel and m_save are not yet assigned.
    m_active->setChecked(member.active);
    connect(m_active, &QAbstractButton::toggled, this, [this] { refresh(); });
    activeRow->addWidget(m_active);
    column->addWidget(activeBox);

    const FormDialogEnd end = addFormDialogEnd(this, column, tr("儲存"));
    m_error = end.error;
    m_cancel = end.cancel;
    m_save = end.main;
    connect(m_save, &QPushButton::clicked, this, [this] { startDetached(save(), "staff edit"); });
    connect(m_controller, &StaffEditController::changed, this, &StaffEditDialog::refresh);
    connect(m_controller, &StaffEditController::saved, this, [this](const StaffMember &saved) {
        // A save that finishes after the dialog has been answered is ignored; otherwise the saved
        // member is stored before accept so that done can hand it out.
        if (m_once.isAnswered())
            return;
        m_once.chosen = saved;
        accept();
    });

    QTimer::singleShot(0, m_name, [field = m_name] { field->setFocus(Qt::OtherFocusReason); });
    refresh();
}

StaffEditDialog::~StaffEditDialog()
{
    // As in the create dialog, a dialog destroyed without done still gives its answer, so no
    // awaiting coroutine is left hanging.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void StaffEditDialog::done(int result)
{
    // The order matters as in StaffCreateDialog::done: settle, close, then emit.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

QCoro::Task<void> StaffEditDialog::save()
{
    if (saving() || m_once.isAnswered())
        co_return;
    if (!checkName(m_name, m_nameError))
        co_return;
    // Starts from the controller's member, so fields this form does not show, such as the LINE id,
    // carry over. Name and note lose their outer spaces here, while checkName looked at the name
    // as typed.
    const StaffMember after = m_controller->member().copyWith({.name = m_name->text().trimmed(),
                                                               .note = m_note->toPlainText().trimmed(),
                                                               .active = m_active->isChecked(),
                                                               .notifyBooking = m_notifyBooking,
                                                               .notifyAllBookings = m_notifyAll,
                                                               .notifyHandoff = m_notifyHandoff});
    auto task = m_controller->save(after);
    co_await task;
}

void StaffEditDialog::refresh()
{
    // Follows the switch as it stands now, not the stored state, so the user sees the effect of
    // switching off before saving.
    m_activeSubtitle->setText(m_active->isChecked() ? tr("會收到開啟的通知，也能在 LINE 查詢")
                                                    : tr("已停用：不會收到任何通知，也不能在 LINE 查詢"));
    m_error->setVisible(errorText().has_value());
    if (errorText())
        m_error->setMessage(*errorText());
    m_name->setEnabled(!saving());
    m_note->setEnabled(!saving());
    m_active->setEnabled(!saving());
    m_switches->setInputEnabled(!saving());
    m_cancel->setEnabled(!saving());
    m_save->setEnabled(!saving());
    if (isButtonBusy(m_save) != saving())
        setButtonBusy(m_save, saving());
    setShowClose(!saving());
    if (errorText())
        scrollIntoView(m_error);
}

// ---- Opening ----

void setStaffCreateDialogOpener(StaffCreateDialogOpener opener) { replacement() = std::move(opener); }

// Uses the workspace scope's booking store when there is one; with a null store the dialog creates
// its own. The dialog deletes itself on closing, so the returned pointer must not be kept beyond
// that.
StaffCreateDialog *openStaffCreateDialog(QWidget *context, WorkerApi *api, const QString &lineName,
                                         const QString &lineUserId, const QString &pictureUrl, WorkspaceController *ws)
{
    WorkspaceScope *scope = ws ? WorkspaceScope::of(ws) : nullptr;
    BookingStore *store = scope ? scope->bookings() : nullptr;
    auto *dialog = new StaffCreateDialog(api, lineName, lineUserId, pictureUrl, ws, store, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<StaffCreateResult>> answerOf(StaffCreateDialog *dialog)
{
    co_return co_await AnswerAwaiter<StaffCreateDialog, std::optional<StaffCreateResult>>(dialog);
}

// The strings are taken by value because the coroutine suspends while the dialog is open, and
// references to the caller's strings could dangle by then.
QCoro::Task<std::optional<StaffCreateResult>> showStaffCreateDialog(QWidget *context, WorkerApi *api, QString lineName,
                                                                    QString lineUserId, QString pictureUrl,
                                                                    WorkspaceController *ws)
{
    if (replacement()) {
        // A copy: the replacement may change while it answers.
        const StaffCreateDialogOpener open = replacement();
        auto task = open(context, api, lineName, lineUserId, pictureUrl, ws);
        std::optional<StaffCreateResult> result = co_await task;
        co_return result;
    }
    StaffCreateDialog *dialog = openStaffCreateDialog(context, api, lineName, lineUserId, pictureUrl, ws);
    auto answer = answerOf(dialog);
    std::optional<StaffCreateResult> result = co_await answer;
    co_return result;
}

// Returns as soon as the dialog is open, without waiting for an answer. No network manager is
// passed on, so the identity row hands its avatar a null one.
StaffEditDialog *openStaffEditDialog(QWidget *context, WorkerApi *api, const StaffMember &member)
{
    QWidget *parent = dialogParentOf(context);
    auto *dialog = new StaffEditDialog(api, member, nullptr, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<StaffMember>> answerOf(StaffEditDialog *dialog)
{
    co_return co_await AnswerAwaiter<StaffEditDialog, std::optional<StaffMember>>(dialog);
}

// The member is a copy held in the coroutine frame, so the caller's own object may go away while
// the dialog is open.
QCoro::Task<std::optional<StaffMember>> showStaffEditDialog(QWidget *context, WorkerApi *api, StaffMember member)
{
    StaffEditDialog *dialog = openStaffEditDialog(context, api, member);
    auto answer = answerOf(dialog);
    std::optional<StaffMember> result = co_await answer;
    co_return result;
}

ChoiceDialog *askStaffDelete(QWidget *context, const StaffMember &member)
{
    // Created without a parent because the dialog does not exist yet; it is handed to ChoiceDialog
    // below.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QString &paragraph : staffDeleteParagraphs(member)) {
        auto *text = new KitText(paragraph, textStyle(TextRole::bodyMedium).withLineHeight(1.6), body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setObjectName(u"staffDeleteParagraph"_s);
        column->addWidget(text);
    }
    auto *dialog = new ChoiceDialog(QObject::tr("刪除員工「") + member.label() + QObject::tr("」？"),
                                    lineIcon(Icon::person), body, dialogParentOf(context));
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    dialog->setShowClose(true);
    auto *cancel = textButton(QObject::tr("取消"), dialog);
    auto *remove = new DangerButton(QObject::tr("刪除"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &ChoiceDialog::confirm);
    dialog->setActions({cancel, remove});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Deletes nothing itself. It returns the user's choice, and the caller has to carry out the
// deletion when that is true.
QCoro::Task<bool> confirmStaffDelete(QWidget *context, StaffMember member)
{
    ChoiceDialog *dialog = askStaffDelete(context, member);
    auto answer = answerOf(dialog);
    const bool confirmed = co_await answer;
    co_return confirmed;
}

} // namespace tovalia

#include "moc_staff_dialogs.cpp"
