/*
 * Implements the add-on section of the booking settings: a tab that lists the add-ons, a row
 * widget for one add-on, and a dialog that creates or edits one. The store holds the data; loads,
 * saves and deletes go to it, and its changed signal makes the tab rebuild its whole body from
 * what the store then has. Rows emit signals, which the tab turns into coroutines that mark the
 * add-on's id busy, await the store and report in a snack. The dialog collects its values in the
 * fields, m_minutes and m_selected, and settles its answer in done() or, failing that, in its
 * destructor. The tab's and dialog's coroutines hold a QPointer to their widget and test it after
 * an await, since the widget can be destroyed meanwhile.
 */
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/catalogue/booking_addons_tab.h"

#include "core/task_util.h"
#include "models/catalogue/addon_logic.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/catalogue/booking_addon_import.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Applied to the whole row of an inactive add-on as a graphics effect, so its switch and menu
// button fade along with the texts.
constexpr qreal kInactiveOpacity = 0.62;
// A fixed width, so that the services column does not grow or shrink with the length of its text.
constexpr int kServicesWidth = 200;

// Add-on names and descriptions are typed by users, so the plain text format keeps markup in them
// from being rendered.
KitText *muted(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setTextFormat(Qt::PlainText);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// Whether the line is hidden doubles as the record of whether there is a problem: the error
// getters and the textEdited handlers below test isHidden() instead of a separate flag.
KitText *errorLine()
{
    auto *line = new KitText(QString(), textStyle(TextRole::bodySmall));
    line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    line->setWordWrap(true);
    line->hide();
    return line;
}

// Callers cast the layout of the returned widget to QVBoxLayout to add stretches, spacing and
// nested layouts, so it has to stay one.
QWidget *column(QWidget *parent = nullptr, int spacing = 0)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// A caption, the field, and under it a hint or message.
QWidget *fieldBlock(const QString &label, QWidget *field, QWidget *below = nullptr, QWidget *below2 = nullptr)
{
    QWidget *block = column(nullptr, 4);
    auto *caption = new KitText(label, textStyle(TextRole::labelLarge));
    caption->setBuddy(field);
    field->setAccessibleName(label);
    block->layout()->addWidget(caption);
    block->layout()->addWidget(field);
    if (below)
        block->layout()->addWidget(below);
    if (below2)
        block->layout()->addWidget(below2);
    return block;
}

// The circle is 10 wide in a pixmap of 20, which leaves 5 transparent pixels on each side (5 + 10
// + 5).
QIcon dotIcon(const QColor &color)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(5, 5, 10, 10));
    return QIcon(pixmap);
}

// A chip's look follows its state: tonal while selected, outlined otherwise.
void setChipSelected(QPushButton *chip, bool selected)
{
    // setChecked() emits toggled() but not clicked(), and the chips are connected to clicked(), so
    // syncing them from their own click handler does not loop.
    chip->setChecked(selected);
    chip->setProperty(kButtonKindProperty, selected ? QByteArray("tonal") : QByteArray("outlined"));
    // A changed dynamic property does not repaint the widget by itself.
    chip->update();
}

// A thin line between rows, from the text column to the right edge.
class RowDivider : public QWidget {
public:
    explicit RowDivider(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The inset of 16 equals the left content margin of AddonRow, so the two have to change
        // together.
        p.fillRect(rect().adjusted(16, 0, 0, 0), currentTheme().tokens.border);
    }
};

} // namespace

// A missing store counts as a store without resources, so callers need no null check of their own.
QString addonFactsText(const Addon &addon, const BookingStore *store)
{
    return addonFactsText(addon, store ? store->resources() : QList<Resource>{});
}

// ---- AddonEditorDialog ----------------------------------------------------------------------------

namespace {

// The base class takes the body as a constructor argument, before any member of the dialog exists.
// The body is therefore made in the initializer list and found again by this name in the
// constructor.
QWidget *namedBody(const QString &name)
{
    QWidget *body = column(nullptr, 16);
    body->setObjectName(name);
    return body;
}

} // namespace

// No add-on means a new one. The base is initialised before the members, so `addon` is still
// intact when the title is chosen and is moved into m_addon afterwards; code in the body has to
// read m_addon, not the parameter.
AddonEditorDialog::AddonEditorDialog(BookingStore *store, std::optional<Addon> addon, QWidget *parent)
    : AppDialog(addon ? tr("編輯加選項目") : tr("新增加選項目"), lineIcon(Icon::addBox), namedBody(u"addon-editor-body"_s),
                parent),
      m_store(store), m_addon(std::move(addon))
{
    setSubtitle(tr("加選的時間與價格會加在顧客選的方案上"));
    setGroupKey(u"bookings"_s);
    setMaxWidth(kMaxWidth);
    setScrollable(true);
    setShowClose(true);
    QWidget *body = findChild<QWidget *>(u"addon-editor-body"_s);
    auto *form = static_cast<QVBoxLayout *>(body->layout());

    if (m_addon) {
        // Clamping comes before the cast, so a large 64-bit value cannot wrap when narrowed to
        // int; a stored -5 becomes 0. Saving writes m_minutes, so an add-on stored outside the
        // range is saved with the clamped duration.
        m_minutes = int(std::clamp<qint64>(m_addon->durationMin, 0, kAddonMinutesMax));
        for (qint64 id : m_addon->resourceIds)
            m_selected.insert(id);
    }

    // Name.
    m_name = new QLineEdit(body);
    m_name->setValidator(new TextLimitValidator(TextLimit(kAddonNameMax), m_name));
    m_name->setPlaceholderText(tr("例如：刮痧、拔罐、洗髮"));
    if (m_addon)
        m_name->setText(m_addon->name);
    m_nameError = errorLine();
    form->addWidget(fieldBlock(tr("名稱 *"), m_name, m_nameError));
    // textEdited fires for typing but not for setText(), so filling the form stays quiet. Checking
    // starts once a message is showing, which means no error appears before the first attempt to
    // save; from then on the message follows the text.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_nameError->isHidden())
            validate();
    });

    // Description.
    m_description = new LimitedTextEdit(TextLimit(kAddonDescriptionMax), body);
    m_description->setLineRange(1, 3);
    m_description->setPlaceholderText(tr("顧客選擇時看到的補充說明"));
    if (m_addon)
        m_description->setPlainText(m_addon->description);
    form->addWidget(fieldBlock(tr("說明（選填）"), m_description));

    // Time and price.
    m_stepperSlot = column(body);
    rebuildStepper();
    m_price = new DigitsField(kAddonPriceDigits, body);
    m_price->setObjectName(u"addon-price"_s);
    m_price->setPlaceholderText(u"0"_s);
    m_price->setInputMethodHints(Qt::ImhDigitsOnly);
    // A new add-on leaves the field empty, with 0 as a mere placeholder. What an empty text counts
    // as is up to addonPriceProblem() and parseAddonPrice().
    if (m_addon)
        m_price->setDigits(QString::number(m_addon->price));
    m_priceError = errorLine();
    QWidget *priceBlock = column(body, 4);
    // Captioned as the stepper beside it is, so that both captions and both fields share a line.
    KitText *priceCaption = mutedKitText(tr("加價"), TextRole::labelMedium, priceBlock);
    priceCaption->setBuddy(m_price);
    m_price->setAccessibleName(tr("加價"));
    priceBlock->layout()->addWidget(priceCaption);
    auto *priceRow = new QWidget(priceBlock);
    auto *priceLine = new QHBoxLayout(priceRow);
    priceLine->setContentsMargins(0, 0, 0, 0);
    priceLine->setSpacing(6);
    priceLine->addWidget(new KitText(tr("NT$ "), textStyle(TextRole::bodyLarge), priceRow), 0, Qt::AlignVCenter);
    priceLine->addWidget(m_price, 1);
    priceBlock->layout()->addWidget(priceRow);
    priceBlock->layout()->addWidget(muted(tr("0＝免費")));
    priceBlock->layout()->addWidget(m_priceError);
    connect(m_price, &QLineEdit::textEdited, this, [this] {
        if (!m_priceError->isHidden())
            validate();
    });
    form->addWidget(new BookingPair(m_stepperSlot, priceBlock, 460, body));

    // Staff limit.
    QWidget *staff = column(body, 0);
    m_staffHelp = muted(QString());
    m_staffHelp->setWordWrap(true);
    auto *staffLabel = new KitText(tr("限定人員"), textStyle(TextRole::titleSmall));
    staff->layout()->addWidget(staffLabel);
    staff->layout()->addWidget(m_staffHelp);
    static_cast<QVBoxLayout *>(staff->layout())->addSpacing(8);
    // A chip refers to its resource by id, so resources without one are left out; the dereferences
    // of r.id below depend on this filter.
    QList<Resource> resources;
    if (m_store)
        for (const Resource &r : m_store->resources())
            if (r.id)
                resources.append(r);
    // In this case m_unlimited is never created and m_chips stays empty, so code that touches the
    // chips has to allow for both.
    if (resources.isEmpty()) {
        staff->layout()->addWidget(muted(tr("還沒有人員或資源。")));
    } else {
        auto *chips = new QWidget(staff);
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        m_unlimited = new QPushButton(tr("不限"), chips);
        m_unlimited->setCheckable(true);
        m_unlimited->setProperty("chip", true);
        m_unlimited->setCursor(Qt::PointingHandCursor);
        // A click on this chip while it is already selected unchecks it in Qt's eyes, although
        // m_selected stays empty. syncChips() sets it back to checked, so the choice cannot end up
        // with nothing marked.
        connect(m_unlimited, &QPushButton::clicked, this, [this] {
            m_selected.clear();
            syncChips();
        });
        flow->addWidget(m_unlimited);
        for (const Resource &r : resources) {
            // Inactive resources are offered too, marked by a suffix, so that a limit set on one
            // earlier stays visible and can be taken off.
            QString label = r.name;
            if (!r.active)
                label += tr("（停用）");
            auto *chip = new QPushButton(plainActionText(label), chips);
            chip->setCheckable(true);
            chip->setProperty("chip", true);
            chip->setProperty("resourceId", *r.id);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setIcon(dotIcon(resourceColor(r)));
            // The loop variable refers into a local list that is gone by the time of a click, so
            // the handler captures a copy of the id.
            const qint64 id = *r.id;
            connect(chip, &QPushButton::clicked, this, [this, id](bool on) {
                if (on)
                    m_selected.insert(id);
                else
                    m_selected.remove(id);
                // This also updates the unlimited chip: with one person selected, unselecting that
                // person empties m_selected and so turns the unlimited chip on.
                syncChips();
            });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        staff->layout()->addWidget(chips);
    }
    form->addWidget(staff);

    // Active.
    auto *activeRow = new QWidget(body);
    auto *activeLine = new QHBoxLayout(activeRow);
    activeLine->setContentsMargins(0, 0, 0, 0);
    activeLine->setSpacing(12);
    QWidget *activeTexts = column(activeRow, 2);
    activeTexts->layout()->addWidget(new KitText(tr("啟用"), textStyle(TextRole::bodyLarge)));
    KitText *activeSub = muted(tr("停用後顧客看不到這個項目，已成立的預約不受影響"));
    activeSub->setWordWrap(true);
    activeTexts->layout()->addWidget(activeSub);
    activeLine->addWidget(activeTexts, 1);
    m_active = new ToggleSwitch(tr("啟用"), activeRow);
    m_active->setChecked(m_addon ? m_addon->active : true);
    activeLine->addWidget(m_active, 0, Qt::AlignVCenter);
    form->addWidget(activeRow);

    m_error = new Callout(QString(), StatusTone::danger, body);
    m_error->hide();
    form->addWidget(m_error);

    m_cancel = textButton(tr("取消"), this);
    m_save = filledButton(tr("儲存"), this);
    m_save->setIcon(lineIcon(Icon::check));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &AddonEditorDialog::save);
    setActions({m_cancel, m_save});
    // Comes last because it needs the help line, the unlimited chip and the resource chips to
    // exist; it gives them their first state from m_selected.
    syncChips();
}

// A parent can destroy the dialog without done() having run. The answer is then given here, so
// that a listener waiting for it still hears one; after a normal close it is already settled and
// nothing is emitted again.
AddonEditorDialog::~AddonEditorDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// Null when the resource has no chip, for instance because it was added to the store after the
// dialog was built.
QPushButton *AddonEditorDialog::resourceChip(qint64 id) const
{
    for (QPushButton *chip : m_chips)
        if (chip->property("resourceId").toLongLong() == id)
            return chip;
    return nullptr;
}

// isHidden() reports the explicit hidden state, while isVisible() would also be false for as long
// as the dialog itself is not on screen.
QString AddonEditorDialog::nameError() const { return m_nameError->isHidden() ? QString() : m_nameError->text(); }
QString AddonEditorDialog::priceError() const { return m_priceError->isHidden() ? QString() : m_priceError->text(); }
QString AddonEditorDialog::staffHelp() const { return m_staffHelp->text(); }

std::optional<QString> AddonEditorDialog::saveError() const
{
    if (m_error->isHidden())
        return std::nullopt;
    return m_errorText;
}

// Called from the stepper's own callback. m_minutes changes at once, so a save right after the
// click sends the new value, but replacing the stepper at once would pull it away while its
// handler is still running.
void AddonEditorDialog::setMinutes(int minutes)
{
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    // The stepper shows the value it was built with: a new one replaces it after this event.
    QTimer::singleShot(0, this, [this] { rebuildStepper(); });
}

// Builds a new stepper from m_minutes and puts it in the slot, carrying over the enabled state and
// the focused step so that a user stepping by keyboard does not lose their place.
void AddonEditorDialog::rebuildStepper()
{
    auto *stepper = new BookingMinuteStepper(tr("加多少時間"), m_minutes, 0, kAddonMinutesMax,
                                             [this](int value) { setMinutes(value); }, tr("不加時間"), tr("0–600 分鐘"));
    stepper->setObjectName(u"addon-minutes"_s);
    // Has to be read before replaceChild(), while m_stepper is still the old stepper that may hold
    // the focus.
    const int focused = BookingStepperBase::focusedStep(qobject_cast<BookingStepperBase *>(m_stepper));
    replaceChild(m_stepperSlot, stepper);
    m_stepper = stepper;
    // A rebuild queued just before a save can run during it. syncEnabled() has then reached only
    // the old stepper, so the new one takes its state from m_saving. This precedes focusStep()
    // because a disabled widget cannot take the focus.
    stepper->setEnabled(!m_saving);
    stepper->focusStep(focused);
}

// m_selected is the one record of the staff limit, and an empty set means no limit. The chips and
// the help text are derived from it here, so whatever changes the set has to call this afterwards.
void AddonEditorDialog::syncChips()
{
    if (m_unlimited)
        setChipSelected(m_unlimited, m_selected.isEmpty());
    for (QPushButton *chip : std::as_const(m_chips))
        setChipSelected(chip, m_selected.contains(chip->property("resourceId").toLongLong()));
    m_staffHelp->setText(addonStaffHelp(!m_selected.isEmpty()));
}

// Locks the form during a save, so that what is on screen stays what was sent. It reads m_saving,
// so it has to be called after each change of that flag.
void AddonEditorDialog::syncEnabled()
{
    const bool on = !m_saving;
    for (QWidget *w : QList<QWidget *>{m_name, m_description, m_price, m_stepper, m_unlimited, m_active, m_cancel})
        if (w)
            w->setEnabled(on);
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setEnabled(on);
    setButtonBusy(m_save, m_saving, [](const AppTheme &t) { return t.scheme.onPrimary; }, true);
}

// Both fields are checked before the result is formed, so two problems show at the same time and
// not one after the other. Editing one field therefore also refreshes the message of the other.
bool AddonEditorDialog::validate()
{
    const std::optional<QString> name = addonNameProblem(m_name->text());
    m_nameError->setText(name.value_or(QString()));
    m_nameError->setVisible(name.has_value());
    const std::optional<QString> price = addonPriceProblem(m_price->text());
    m_priceError->setText(price.value_or(QString()));
    m_priceError->setVisible(price.has_value());
    return !name && !price;
}

// QCoro tasks start running at once, so runSave() has set m_saving before the first click returns,
// and a second click ends at this check.
void AddonEditorDialog::save()
{
    if (m_saving || !validate())
        return;
    startDetached(runSave(), "add-on save");
}

QCoro::Task<void> AddonEditorDialog::runSave()
{
    QPointer<AddonEditorDialog> self(this);
    QPointer<BookingStore> store = m_store;
    // validate() has already passed, but the value still has to be parsed, and the store may have
    // gone since the dialog opened. Leaving here, before m_saving is set, keeps the form usable.
    const std::optional<qint64> price = parseAddonPrice(m_price->text());
    if (!store || !price)
        co_return;
    m_saving = true;
    m_errorText.reset();
    m_error->hide();
    syncEnabled();

    Addon addon;
    // Id and sort are not in the form, so they are carried over from the edited add-on. For a new
    // one the id stays unset. The remaining values come from the form.
    if (m_addon) {
        addon.id = m_addon->id;
        addon.sort = m_addon->sort;
    }
    addon.name = m_name->text().trimmed();
    addon.description = m_description->toPlainText().trimmed();
    addon.durationMin = m_minutes;
    addon.price = *price;
    addon.resourceIds = addonResourceIds(m_selected, store->resources());
    addon.active = m_active->isChecked();

    std::optional<Addon> saved;
    // The exception is kept and handled after the block, so that success and failure alike pass
    // the check of `self` before any member is touched.
    std::exception_ptr failure;
    try {
        auto task = store->saveAddon(addon);
        saved = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return; // closed meanwhile: the tab follows the store
    if (failure) {
        // The flag is cleared before syncEnabled() unlocks the form. The typed values are
        // untouched, so the user can correct them or try again.
        m_saving = false;
        m_errorText = bookingErrorText(failure);
        m_error->setMessage(*m_errorText);
        m_error->show();
        syncEnabled();
        scrollIntoView(m_error);
        co_return;
    }
    // The answer has to be in place before accept(), which runs done() and so settles it. When the
    // store returns nothing, the edited add-on as it was stands in; for a new one that is empty,
    // and the tab then shows no message. m_saving stays true, so the form remains locked while it
    // closes.
    m_once.chosen = saved ? saved : m_addon;
    accept();
}

// Accepting and rejecting both end up here. The answer is settled before the base closes the
// dialog and emitted after, so listeners act once it is closed. Emitting then is still possible
// with WA_DeleteOnClose, because Qt defers that deletion to the event loop.
void AddonEditorDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void AddonEditorDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // Only a new add-on puts the cursor in the name field. The timer waits until showing has
    // finished, and with m_name as its context the call is dropped if the field is destroyed
    // first.
    if (!m_addon)
        QTimer::singleShot(0, m_name, [field = m_name] { field->setFocus(Qt::OtherFocusReason); });
}

// open() returns at once and the dialog deletes itself when closed, so callers may use the pointer
// only until then and should take the result through answerOf().
AddonEditorDialog *openAddonEditor(QWidget *context, BookingStore *store, std::optional<Addon> addon)
{
    auto *dialog = new AddonEditorDialog(store, std::move(addon), dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<Addon>> answerOf(AddonEditorDialog *dialog)
{
    co_return co_await AnswerAwaiter<AddonEditorDialog, std::optional<Addon>>(dialog);
}

// By the time the await returns the dialog has closed and may be due for deletion, so the answer
// is handed on by value and `dialog` is not used again.
QCoro::Task<std::optional<Addon>> showAddonEditor(QWidget *context, BookingStore *store, std::optional<Addon> addon)
{
    AddonEditorDialog *dialog = openAddonEditor(context, store, std::move(addon));
    auto answer = answerOf(dialog);
    auto result = co_await answer;
    co_return result;
}

// ---- AddonRow -------------------------------------------------------------------------------------

AddonRow::AddonRow(const Addon &addon, const BookingStore *store, bool canEdit, bool busy, QWidget *parent)
    : QWidget(parent), m_addon(addon), m_clickable(canEdit && !busy)
{
    // The row shows the add-on as it was at construction and does not follow later changes; the
    // tab builds new rows instead. An add-on without an id gets 0 in its object name.
    setObjectName(u"addonRow-"_s + QString::number(addon.id.value_or(0)));
    setAccessibleName(addon.name);
    if (m_clickable)
        setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);

    auto *chip = new IconChip(lineIcon(Icon::addBox), 36, this);
    chip->setGroupKey(u"bookings"_s);
    row->addWidget(chip, 0, Qt::AlignVCenter);

    QWidget *texts = column(this, 2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto *name = new KitText(addon.name, textStyle(TextRole::bodyLarge).withWeight(600), texts);
    name->setTextFormat(Qt::PlainText);
    name->setMaxLines(1);
    name->setToolTip(plainToolTip(addon.name));
    head->addWidget(name, 0);
    if (!addon.active)
        head->addWidget(new StatusPill(tr("停用"), StatusTone::neutral, texts), 0, Qt::AlignVCenter);
    head->addStretch(1);
    static_cast<QVBoxLayout *>(texts->layout())->addLayout(head);
    QString facts = addonFactsText(addon, store);
    if (!addon.description.isEmpty())
        facts += u"・"_s + addon.description;
    // The line is cut to one line on screen, so the tooltip carries the full text of the facts and
    // description.
    m_facts = muted(facts, texts);
    m_facts->setMaxLines(1);
    m_facts->setToolTip(plainToolTip(facts));
    texts->layout()->addWidget(m_facts);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    // Without a store or an id the services cannot be looked up, and the row reads as used by
    // none.
    const QList<Service> users = store && addon.id ? store->servicesUsingAddon(*addon.id) : QList<Service>{};
    m_services = new KitText(addonServicesText(users), textStyle(TextRole::bodySmall), this);
    m_services->setTextFormat(Qt::PlainText);
    m_services->setMaxLines(2);
    m_services->setWordWrap(true);
    if (users.isEmpty())
        m_services->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    m_services->setToolTip(plainToolTip(addonServicesTip(users)));
    m_services->setFixedWidth(kServicesWidth);
    row->addWidget(m_services, 0, Qt::AlignVCenter);

    // The ring takes the place of both the switch and the menu button, and a busy row is not
    // clickable either, so no second action can start from it.
    if (busy) {
        m_ring = new SpinnerWidget(20, 2, {}, this);
        m_ring->setAccessibleName(tr("處理中"));
        row->addWidget(m_ring, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    } else {
        m_switch = new ToggleSwitch(addon.name, this);
        m_switch->setChecked(addon.active);
        m_switch->setToolTip(addon.active ? tr("啟用中（點擊停用）") : tr("已停用（點擊啟用）"));
        m_switch->setEnabled(canEdit);
        // The row does not save anything itself. The switch has already flipped when this is
        // emitted, and the tab's next rebuild sets it to what the store holds.
        connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { Q_EMIT activeToggled(on); });
        row->addWidget(m_switch, 0, Qt::AlignVCenter);
        m_more = iconButton(lineIcon(Icon::menu), tr("更多"), 20, this);
        // Kept on the button for openMenu(), which runs later and has no other access to the
        // constructor's argument. Without the right to edit, the menu still opens but its entries
        // are disabled.
        m_more->setProperty("canEdit", canEdit);
        connect(m_more, &QToolButton::clicked, this, &AddonRow::openMenu);
        row->addWidget(m_more, 0, Qt::AlignVCenter);
    }

    if (!addon.active) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(kInactiveOpacity);
        setGraphicsEffect(effect);
    }
}

qreal AddonRow::drawnOpacity() const
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

// The menu is a child of the row, so a rebuild that destroys the row takes an open menu with it.
void AddonRow::openMenu()
{
    const bool canEdit = m_more->property("canEdit").toBool();
    auto *menu = new QMenu(this);
    menu->setObjectName(u"addonMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(lineIcon(Icon::pencil), tr("編輯"));
    edit->setEnabled(canEdit);
    connect(edit, &QAction::triggered, this, &AddonRow::editRequested);
    menu->addSeparator();
    QAction *del = menu->addAction(lineIcon(Icon::trash, [] { return currentTheme().scheme.error; }), tr("刪除"));
    del->setEnabled(canEdit);
    connect(del, &QAction::triggered, this, &AddonRow::deleteRequested);
    popupBelow(menu, m_more);
}

// Qt sends the release to the widget that accepted the press. QWidget's own handler ignores the
// press and lets it pass to the parent, so without accepting it here the row would never see the
// release that makes a click.
void AddonRow::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void AddonRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the row does not count, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && m_clickable && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- BookingAddonsTab -----------------------------------------------------------------------------

BookingAddonsTab::BookingAddonsTab(BookingStore *data, QWidget *parent) : QWidget(parent), m_data(data)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setSpacing(0);
    m_import = outlinedButton(tr("從服務項目加入"));
    m_import->setIcon(lineIcon(Icon::category));
    connect(m_import, &QPushButton::clicked, this, [this] { startDetached(runImport(), "add-on import"); });
    m_add = filledButton(tr("新增加選項目"));
    m_add->setIcon(lineIcon(Icon::add));
    connect(m_add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    m_header = new BookingPageHeader(tr("加選項目"),
                                     tr("顧客選完方案後可以加選的項目（例如刮痧、拔罐、洗髮）；建立一次，就能在多項服務開放。"),
                                     {m_import, m_add}, BookingStoreScope(data), this);
    m_outer->addWidget(m_header);
    m_body = column(this);
    m_outer->addWidget(m_body, 1);

    m_reload = new BookingVisibleReload(data, this, [this] { reloadSilently(); });
    if (data)
        connect(data, &BookingStore::changed, this, &BookingAddonsTab::refresh);
    // Draws whatever is known already, which may be a list the store loaded earlier. Without a
    // store or v9 no load follows, and the upgrade view drawn here stays.
    refresh();
    if (data && data->v9())
        startDetached(load(), "add-on load");
}

BookingAddonsTab::~BookingAddonsTab() = default;

void BookingAddonsTab::setShown(bool shown) { m_reload->setShown(shown); }
bool BookingAddonsTab::isStale() const { return m_reload->stale(); }

// Unlike the first load this does not set m_loading, so the list stays as it is until the new data
// arrives.
void BookingAddonsTab::reloadSilently()
{
    if (m_data && m_data->v9())
        startDetached(load(true), "add-on reload");
}

QCoro::Task<void> BookingAddonsTab::load(bool silent)
{
    QPointer<BookingAddonsTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    if (!silent) {
        m_loading = true;
        refresh();
    }
    std::exception_ptr failure;
    try {
        auto task = data->loadAddons();
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The store may outlive the tab, so a load can finish after the tab is gone.
    if (!self)
        co_return;
    // A successful run stores a null pointer here, which removes the banner or error view left by
    // an earlier failure.
    m_error = failure;
    m_loading = false;
    refresh();
}

// Null when no such row is on screen. The pointer is good only until the next refresh(), which
// replaces the rows.
AddonRow *BookingAddonsTab::rowFor(qint64 id) const
{
    for (AddonRow *row : m_rows)
        if (row->addon().id == id)
            return row;
    return nullptr;
}

void BookingAddonsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header keeps its own gutter, as on the other sections; the body takes the page's.
    const int gutter = bookingGutter(width());
    m_outer->setContentsMargins(0, 0, 0, 0);
    // The margins belong to the layout of m_body, which stays when refresh() exchanges its
    // content, so they need setting only on a resize.
    m_body->layout()->setContentsMargins(gutter, 0, gutter, 0);
}

// Rebuilds the body from the store, with the cases tested in order: no v9, still loading, failed
// with nothing to show, and finally the list. A failure hides the list only when nothing was
// loaded before: a failed first load gives the error view, while a failed reload keeps the list
// and adds a banner.
void BookingAddonsTab::refresh()
{
    const bool v9 = m_data && m_data->v9();
    const bool canEdit = m_data && m_data->canSettings();
    m_add->setVisible(v9 && canEdit);
    m_import->setVisible(v9 && canEdit && !m_data->services().isEmpty());
    // The rows die with the content replaced at the end, so their pointers are dropped first;
    // otherwise a view without rows would leave rowFor() with dangling ones.
    m_rows.clear();
    m_summary.clear();

    QWidget *content = nullptr;
    if (!v9) {
        m_shows = Shows::upgrade;
        content = centredNarrow(new BookingV9UpgradeView(m_data ? m_data->workerVersion() : QString(), tr("加選項目"),
                                                         lineIcon(Icon::addBox)));
    } else if (!m_data->addonsLoaded() && !m_error) {
        m_shows = Shows::loading;
        content = new BookingLoadingView(tr("載入中…"));
    } else if (!m_data->addonsLoaded()) {
        m_shows = Shows::error;
        content = new BookingErrorView(bookingErrorText(m_error), [self = QPointer<BookingAddonsTab>(this)] {
            if (self)
                startDetached(self->load(), "add-on load");
        });
    } else {
        content = buildList();
    }
    replaceChild(m_body, content);
}

// Expects m_data to be set and its add-ons loaded, which refresh() has checked. It sets m_shows
// itself, since whether the list is empty is decided here.
QWidget *BookingAddonsTab::buildList()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget *inner = column(nullptr, 16);
    inner->setAutoFillBackground(false);
    auto *layout = static_cast<QVBoxLayout *>(inner->layout());
    layout->setContentsMargins(0, 0, 0, 32);
    if (m_error)
        layout->addWidget(new BookingStaleBanner(bookingErrorText(m_error), [self = QPointer<BookingAddonsTab>(this)] {
            if (self)
                startDetached(self->load(), "add-on load");
        }));

    // Rows, the busy set and the delete action go by id, so add-ons without one are left out; this
    // is what makes the dereference of addon.id in the loop below valid.
    QList<Addon> addons;
    for (const Addon &a : m_data->addons())
        if (a.id)
            addons.append(a);
    if (addons.isEmpty()) {
        m_shows = Shows::empty;
        layout->addWidget(buildEmpty());
        layout->addStretch(1);
        scroll->setWidget(inner);
        return scroll;
    }
    m_shows = Shows::list;
    const bool canEdit = m_data->canSettings();

    qsizetype active = 0;
    for (const Addon &a : addons)
        active += a.active ? 1 : 0;
    auto *summary = new QWidget(inner);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    // For three add-ons of which two are active, the texts are "3 個加選項目" and "2 個啟用中". Both count
    // the filtered list, so they agree with the rows below.
    m_summary << QString::number(addons.size()) + tr(" 個加選項目") << QString::number(active) + tr(" 個啟用中");
    summaryRow->addWidget(new KitText(m_summary.at(0), textStyle(TextRole::titleSmall), summary));
    auto *pill = new StatusPill(m_summary.at(1), StatusTone::success, summary);
    pill->setDot(true);
    summaryRow->addWidget(pill, 0, Qt::AlignVCenter);
    summaryRow->addWidget(new BookingSyncIndicator(m_loading, summary), 0, Qt::AlignVCenter);
    summaryRow->addStretch(1);
    layout->addWidget(summary);

    QWidget *rows = column();
    for (qsizetype i = 0; i < addons.size(); ++i) {
        // The handlers below capture this copy, because the list is local and gone when they run.
        // They work with the add-on as it was when the row was built.
        const Addon addon = addons.at(i);
        // The divider goes before each row but the first, so three rows get two dividers and none
        // lies at the edge of the card.
        if (i > 0)
            rows->layout()->addWidget(new RowDivider);
        auto *row = new AddonRow(addon, m_data, canEdit, m_busy.contains(*addon.id));
        connect(row, &AddonRow::clicked, this, [this, addon] { edit(addon); });
        connect(row, &AddonRow::editRequested, this, [this, addon] { edit(addon); });
        // setActive() takes the add-on by value, so it lives in the coroutine frame. That matters
        // because its first refresh() replaces this row, and the connection with its captured copy
        // goes with it.
        connect(row, &AddonRow::activeToggled, this,
                [this, addon](bool on) { startDetached(setActive(addon, on), "add-on switch"); });
        connect(row, &AddonRow::deleteRequested, this, [this, addon] { startDetached(remove(addon), "add-on delete"); });
        rows->layout()->addWidget(row);
        m_rows.append(row);
    }
    auto *card = new AppCard(rows, QMargins(0, 4, 0, 4), inner);
    layout->addWidget(card);

    auto *info = new Callout(tr("加選的時間與價格會加在方案上；限定人員時，顧客只能選到能做全部所選項目的人。到「服務項目」編輯服務，勾選要開放的加選項目。"),
                             StatusTone::info, inner);
    info->setIcon(lineIcon(Icon::info));
    layout->addWidget(info);
    layout->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// Without the right to change settings both buttons stay null and the view is text alone. The
// import button also needs at least one service, the same condition refresh() sets for the one in
// the header.
QWidget *BookingAddonsTab::buildEmpty()
{
    QPushButton *first = nullptr;
    QPushButton *import = nullptr;
    if (m_data->canSettings()) {
        first = filledButton(tr("新增第一個加選項目"));
        first->setIcon(lineIcon(Icon::add));
        connect(first, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
        if (!m_data->services().isEmpty()) {
            import = outlinedButton(tr("從服務項目加入"));
            import->setIcon(lineIcon(Icon::category));
            connect(import, &QPushButton::clicked, this, [this] { startDetached(runImport(), "add-on import"); });
        }
    }
    auto *empty = new BookingEmptyView(lineIcon(Icon::addBox), tr("還沒有加選項目"),
                                       tr("例如按摩店的「刮痧 +20 分 NT$300」、髮廊的「洗髮」「染髮」。建立後到服務項目勾選要開放的服務。"),
                                       first, import);
    return new AppCard(centredNarrow(empty), QMargins(20, 24, 20, 24));
}

// Checks the rights and the busy state again at the time of the call, so an add-on that is being
// switched or deleted cannot be opened for editing.
void BookingAddonsTab::edit(std::optional<Addon> addon)
{
    if (!m_data || !m_data->canSettings() || (addon && addon->id && m_busy.contains(*addon->id)))
        return;
    startDetached(runEdit(std::move(addon)), "add-on edit");
}

QCoro::Task<void> BookingAddonsTab::runEdit(std::optional<Addon> addon)
{
    QPointer<BookingAddonsTab> self(this);
    // Has to be read before `addon` is moved into the dialog.
    const bool isNew = !addon.has_value();
    auto task = showAddonEditor(this, m_data, std::move(addon));
    const std::optional<Addon> saved = co_await task;
    // An empty answer means the dialog was closed without saving, so there is nothing to announce.
    // After a save there is no refresh() here either: redrawing is left to the store's changed
    // signal.
    if (!self || !saved)
        co_return;
    showBookingSnack(this, (isNew ? tr("已新增「") : tr("已儲存「")) + saved->name + tr("」"));
}

QCoro::Task<void> BookingAddonsTab::runImport()
{
    QPointer<BookingAddonsTab> self(this);
    if (!m_data)
        co_return;
    // The dialog creates the add-ons itself; what comes back serves only for the message, and an
    // empty list means nothing was created.
    auto task = showAddonImportDialog(this, m_data);
    const QList<Addon> created = co_await task;
    if (!self || created.isEmpty())
        co_return;
    showBookingSnack(this, tr("已加入 ") + QString::number(created.size()) + tr(" 個加選項目，記得到服務項目勾選要開放的服務"));
}

// Saves the add-on with its new state while its row shows a ring. The id stays in m_busy for the
// whole run, so a changed signal arriving in between rebuilds the row as busy too.
QCoro::Task<void> BookingAddonsTab::setActive(Addon addon, bool active)
{
    QPointer<BookingAddonsTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || !addon.id || m_busy.contains(*addon.id))
        co_return;
    const qint64 id = *addon.id;
    // Has to come before refresh(), which reads the set to draw the ring, and before the await, so
    // that a second call for the same id ends at the check above.
    m_busy.insert(id);
    refresh();
    std::exception_ptr failure;
    try {
        auto task = data->saveAddon(addon.copyWith(active));
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    else
        showBookingSnack(this, (active ? tr("已啟用「") : tr("已停用「")) + addon.name + tr("」"));
    // Reached after success and failure alike, so the row cannot stay locked. The refresh after it
    // rebuilds the switch from the store, which also corrects one that was flipped by a failed
    // attempt.
    m_busy.remove(id);
    refresh();
}

// Asks first and then deletes. The id becomes busy only after the answer, so declining leaves
// nothing to undo.
QCoro::Task<void> BookingAddonsTab::remove(Addon addon)
{
    QPointer<BookingAddonsTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || !addon.id || m_busy.contains(*addon.id))
        co_return;
    const qint64 id = *addon.id;
    // Looked up before asking, so that the question can take into account which services use the
    // add-on.
    const QList<Service> users = data->servicesUsingAddon(id);
    const bool confirmed = co_await answerOf(confirmBookingAction(
        this, addonDeleteTitle(addon.name), addonDeleteMessage(addon.name, users), tr("刪除"), true));
    // The question can stay open for a while, so what was checked before it is checked again: the
    // tab or the store may be gone, or another action on the same add-on may have started.
    if (!self || !confirmed || !data || m_busy.contains(id))
        co_return;
    m_busy.insert(id);
    refresh();
    std::exception_ptr failure;
    try {
        auto task = data->deleteAddon(addon);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    else
        showBookingSnack(this, tr("已刪除「") + addon.name + tr("」"));
    // The id is released whether or not the delete worked: after a failure the row gets its switch
    // and menu back, and after a success no mark is left behind for an add-on that no longer
    // exists.
    m_busy.remove(id);
    refresh();
}

} // namespace tovalia

#include "moc_booking_addons_tab.cpp"
