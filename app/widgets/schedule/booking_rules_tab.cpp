/*
 * Builds the page where a store edits its booking rules. The page keeps two copies of the
 * settings, a base and a draft. Most controls write the draft through setDraft(), while the online
 * booking switch bypasses it and asks the store at once. After each change refresh() derives the
 * look of the page again from the draft, the store and the saving flag. save() checks the number
 * fields, sends the draft and, on success, takes the store's settings as the new base. A change in
 * the store replaces both copies only while nothing is unsaved.
 */
#include "widgets/schedule/booking_rules_tab.h"

#include "core/task_util.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/key_caps.h"
#include "models/nav_models.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_number_field.h"
#include "widgets/booking/booking_online_switch.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_web_block.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The two values the segmented control writes to blockedMode. Reading is looser: refresh() shows
// any value other than "deny" as the manual choice.
const QString kDeny = u"deny"_s;
const QString kManual = u"manual"_s;

// The colour is looked up on each paint and not stored, so a repaint after a theme change uses the
// new border colour.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().border); }
};

// Returns the row and hands its switch back through `toggle`, which must not be null. The row has
// no parent yet, so the caller has to place it in a group.
SettingsRow *switchRow(const QString &title, Icon icon, ToggleSwitch **toggle)
{
    auto *row = new SettingsRow(title, lineIcon(icon));
    *toggle = new ToggleSwitch(title);
    row->setTrailing(*toggle);
    return row;
}

// `parent` may be null, as for the header's button, which is handed to the page header after it is
// made. A free function has no tr() of a class, so the translation context is written out here.
QPushButton *saveButton(QWidget *parent)
{
    QPushButton *button = filledButton(QCoreApplication::translate("BookingRulesTab", "儲存設定"), parent);
    button->setIcon(lineIcon(Icon::save));
    return button;
}

// Shows the busy look while saving; else the button's own icon and `enabled`.
void syncSaveButton(QPushButton *button, bool saving, bool enabled)
{
    setButtonBusy(button, saving, {}, true);
    if (!saving)
        button->setEnabled(enabled);
}

} // namespace

// The order matters: reset() and refresh() use the widgets without null checks, so build() has to
// run first. `data` may be null; the tab then shows default settings and canSave() is false.
BookingRulesTab::BookingRulesTab(BookingStore *data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(u"bookingRulesTab"_s);
    build();
    reset(data ? data->booking() : BookingSettings());
    if (data)
        connect(data, &BookingStore::changed, this, &BookingRulesTab::onData);
    bindBookingSaveShortcut(this, [this] { saveShortcut(); });
    refresh();
}

BookingRulesTab::~BookingRulesTab() = default;

void BookingRulesTab::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_statusPill = new StatusPill(QString(), StatusTone::neutral);
    m_statusPill->setDot(true);
    m_headerSave = saveButton(nullptr);
    m_header = new BookingPageHeader(tr("預約規則"), tr("顧客在 LINE 內預約時套用：確認方式、可預約範圍、取消期限與未到處理。"),
                                     {m_statusPill, m_headerSave}, BookingStoreScope(m_data), this);
    outer->addWidget(m_header);

    auto *scroll = new BookingSettingsScroll(16, kBottomRoom, kMaxColumn);
    m_body = new BookingStoreStack(scroll, this);
    outer->addWidget(m_body, 1);
    QWidget *column = scroll->column();
    QBoxLayout *cards = scroll->cards();

    cards->addWidget(buildOnlineCard());
    cards->addWidget(buildRangeCard());
    cards->addWidget(buildNoShowCard());

    m_web = new BookingWebBlock(m_data, column);
    cards->addWidget(m_web);

    m_remindersCallout = new Callout(tr("預約提醒、提醒訊息與評價邀請在「提醒與評價」設定。"), StatusTone::info, column);
    m_remindersCallout->setIcon(lineIcon(Icon::bell));
    m_goReminders = textButton(tr("前往"));
    m_remindersCallout->setTrailing(m_goReminders);
    // Passing `this` as the context ends the connection together with the tab.
    connect(m_goReminders, &QPushButton::clicked, this, [] { AppNav::go(u"bookings.reminders"_s); });
    cards->addWidget(m_remindersCallout);

    auto *saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(0, 4, 0, 0); // 20 with the cards' 16
    saveRow->setSpacing(0);
    m_hint = new KitText(tr("修改後按「儲存設定」或 ") + shortcutComboText(u"S"_s), textStyle(TextRole::bodySmall), column);
    m_hint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    saveRow->addWidget(m_hint, 0, Qt::AlignVCenter);
    saveRow->addStretch(1);
    m_revert = textButton(tr("還原"), column);
    saveRow->addWidget(m_revert);
    saveRow->addSpacing(8);
    m_rowSave = saveButton(column);
    saveRow->addWidget(m_rowSave);
    cards->addLayout(saveRow);
    cards->addStretch(1);

    // save() is a coroutine, so the click starts it detached and returns at once. Both save
    // buttons may call it freely, because m_saving makes a second run return immediately.
    connect(m_headerSave, &QPushButton::clicked, this, [this] { startDetached(save(), "booking rules save"); });
    connect(m_rowSave, &QPushButton::clicked, this, [this] { startDetached(save(), "booking rules save"); });
    connect(m_revert, &QPushButton::clicked, this, &BookingRulesTab::revert);
}

// The first of the four switches acts on the store immediately; the other three only change the
// draft and wait for a save.
QWidget *BookingRulesTab::buildOnlineCard()
{
    auto *group = new SettingsGroup;
    m_onlineRow = switchRow(tr("開放線上預約"), Icon::bolt, &m_online);
    m_onlineRow->setSubtitle(tr("控制 LINE 與網頁預約；關閉後顧客無法新增預約，已成立的預約不受影響。"
                                "變更會立即生效（預約頁右上角也能開關）"));
    m_autoConfirmRow = switchRow(tr("自動確認"), Icon::check, &m_autoConfirm);
    m_askPhoneRow = switchRow(tr("預約時詢問電話"), Icon::contactCard, &m_askPhone);
    m_rescheduleRow = switchRow(tr("允許顧客在 LINE 自行改期"), Icon::eventNote, &m_reschedule);
    for (SettingsRow *row : {m_onlineRow, m_autoConfirmRow, m_askPhoneRow, m_rescheduleRow})
        group->addChild(row);

    m_onlineCard = new SectionCard(tr("線上預約"), lineIcon(Icon::chat), group, QMargins(0, 0, 0, 0), true);
    m_onlineCard->setGroupKey(u"bookings"_s);
    m_onlineCard->setSubtitle(tr("顧客在 LINE 與網頁預約的開關與確認方式"));
    m_unsavedPill = new StatusPill(tr("尚未儲存"), StatusTone::warning);
    m_unsavedPill->setDot(true);
    m_onlineCard->setTrailing(m_unsavedPill);

    // The handlers listen to clicked, which Qt emits for the user's action but not for
    // setChecked(). This lets refresh() set the switches without starting a store call or changing
    // the draft again.
    connect(m_online, &QAbstractButton::clicked, this, [this](bool checked) { toggleOnline(checked); });
    connect(m_autoConfirm, &QAbstractButton::clicked, this, [this](bool checked) {
        BookingSettings::Changes c;
        c.autoConfirm = checked;
        setDraft(m_draft.copyWith(c));
    });
    connect(m_askPhone, &QAbstractButton::clicked, this, [this](bool checked) {
        BookingSettings::Changes c;
        c.askPhone = checked;
        setDraft(m_draft.copyWith(c));
    });
    connect(m_reschedule, &QAbstractButton::clicked, this, [this](bool checked) {
        BookingSettings::Changes c;
        c.allowCustomerReschedule = checked;
        setDraft(m_draft.copyWith(c));
    });
    return m_onlineCard;
}

QWidget *BookingRulesTab::buildRangeCard()
{
    // Entering the field in m_fields under its rule is what connects it to the rest: reset() fills
    // it, save() checks it and refresh() locks it by walking that map. A field left out would stay
    // blank and unchecked.
    const auto number = [this](RuleNumber rule, const QString &label, const QString &unit, const QString &help) {
        auto *field = new BookingNumberField(label, unit, kMaxDigits, help);
        m_fields.insert(rule, field);
        connect(field, &BookingNumberField::edited, this,
                [this, rule](const QString &text) { onNumberEdited(rule, text); });
        return field;
    };
    QWidget *content = columnBox(nullptr, 14);
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    layout->addWidget(new BookingPair(number(RuleNumber::minNotice, tr("最短提前時間"), tr("分鐘"),
                                             tr("距離現在不足此時間的時段不開放（60＝1 小時）")),
                                      number(RuleNumber::maxDaysAhead, tr("最遠可預約"), tr("天"),
                                             tr("只開放今天起幾天內的時段")),
                                      kPairBreakpoint));
    layout->addWidget(new BookingPair(number(RuleNumber::hold, tr("暫保時間"), tr("分鐘"),
                                             tr("顧客選好時段後，保留讓他按「確認」的時間")),
                                      number(RuleNumber::pendingExpire, tr("待確認逾期"), tr("小時"), QString()),
                                      kPairBreakpoint));
    // The label and help start empty because refresh() writes both, depending on whether customers
    // may reschedule. The plain widget fills the second half of the pair.
    layout->addWidget(new BookingPair(number(RuleNumber::cancelDeadline, QString(), tr("小時"), QString()), new QWidget,
                                      kPairBreakpoint));
    auto *card = new SectionCard(tr("可預約範圍與時限"), lineIcon(Icon::schedule), content, QMargins(20, 22, 20, 20), true);
    card->setGroupKey(u"bookings"_s);
    card->setSubtitle(tr("哪些時段開放給顧客，以及保留、逾期與取消的時間"));
    return card;
}

QWidget *BookingRulesTab::buildNoShowCard()
{
    QWidget *content = columnBox();
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    auto *group = new SettingsGroup(content);
    m_noShowRow = switchRow(tr("未到次數過多時比照封鎖"), Icon::eventBusy, &m_noShow);
    group->addChild(m_noShowRow);
    layout->addWidget(group);
    layout->addWidget(new Divider(content));

    QWidget *block = columnBox(content, 0, QMargins(20, 16, 20, 20));
    auto *blockLayout = static_cast<QVBoxLayout *>(block->layout());
    // The wrapper carries the 16 pixels below the limit field, so hiding it while the rule is off
    // removes the gap along with the field.
    m_noShowPair = columnBox(block, 0, QMargins(0, 0, 0, 16));
    auto *limit = new BookingNumberField(tr("未到次數上限"), tr("次"), kMaxDigits, tr("達到此次數即比照封鎖"));
    m_fields.insert(RuleNumber::noShowLimit, limit);
    connect(limit, &BookingNumberField::edited, this,
            [this](const QString &text) { onNumberEdited(RuleNumber::noShowLimit, text); });
    m_noShowPair->layout()->addWidget(new BookingPair(limit, new QWidget, kPairBreakpoint));
    blockLayout->addWidget(m_noShowPair);
    QWidget *labelBox = columnBox(block);
    // Only the layout is kept, since refresh() replaces the label inside it when the help text
    // changes.
    m_blockedLabelBox = static_cast<QVBoxLayout *>(labelBox->layout());
    blockLayout->addWidget(labelBox);
    // The order of the segments is a contract: index 0 is manual and index 1 is deny, both in the
    // handler below and in refresh().
    m_blocked = new SegmentedControl({{tr("改為待確認"), lineIcon(Icon::hourglass)}, {tr("不接受預約"), lineIcon(Icon::block)}},
                                     block);
    blockLayout->addWidget(m_blocked, 0, Qt::AlignLeft);
    layout->addWidget(block);

    connect(m_noShow, &QAbstractButton::clicked, this, [this](bool checked) {
        BookingNumberField *field = m_fields.value(RuleNumber::noShowLimit);
        // The limit for the new switch position is worked out from the text now in the field. A
        // replacement text is optional, and without one the field keeps what it shows.
        const NoShowSwitch result = noShowSwitched(checked, field->text());
        if (result.fieldText)
            field->setText(*result.fieldText);
        BookingSettings::Changes c;
        c.noShowLimit = result.limit;
        setDraft(m_draft.copyWith(c));
    });
    connect(m_blocked, &SegmentedControl::chosen, this, [this](int index) {
        BookingSettings::Changes c;
        c.blockedMode = index == 1 ? kDeny : kManual;
        setDraft(m_draft.copyWith(c));
    });

    auto *card = new SectionCard(tr("未到與封鎖的顧客"), lineIcon(Icon::person), content, QMargins(0, 0, 0, 0), true);
    card->setGroupKey(u"bookings"_s);
    card->setSubtitle(tr("封鎖的顧客（在顧客名冊設定）從 LINE 預約時的處理方式"));
    return card;
}

// The comparison is by value and no edit is recorded, so turning a switch on and off again leaves
// nothing to save.
bool BookingRulesTab::isDirty() const { return rulesDiffer(m_draft, m_base); }

bool BookingRulesTab::canSave() const { return m_data && m_data->canSettings(); }

int BookingRulesTab::bodyIndex() const { return m_body->currentIndex(); }

// Drops unsaved edits and old field problems. This is the one place that writes all number fields
// from settings; refresh() leaves their text alone so that it does not disturb typing.
void BookingRulesTab::reset(const BookingSettings &settings)
{
    m_base = settings;
    m_draft = settings;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        it.value()->setText(ruleNumberText(settings, it.key()));
        it.value()->setProblem(std::nullopt);
    }
    refresh();
}

// The argument is m_base itself, so the first assignment in reset() is a self-assignment and the
// reference stays valid for the rest of the method.
void BookingRulesTab::revert() { reset(m_base); }

void BookingRulesTab::setDraft(const BookingSettings &draft)
{
    m_draft = draft;
    refresh();
}

// No range is tested here; save() does that on the field's text. With a draft of 60, typing 90
// passes 90 on to the draft at once and refreshes the page.
void BookingRulesTab::onNumberEdited(RuleNumber rule, const QString &text)
{
    // An emptied field leaves the draft as it was; saving then asks for a number.
    if (const std::optional<qint64> value = parseDigits(text))
        setDraft(withRuleNumber(m_draft, rule, *value));
}

// For example, with base and draft at 60 and the store now at 90, both become 90. With the draft
// edited to 30, base and draft stay at 60 and 30, and only the parts read from the store are
// refreshed.
void BookingRulesTab::onData()
{
    // A draft is never overwritten; a clean tab follows the store's rules.
    if (m_data && !isDirty() && rulesDiffer(m_data->booking(), m_base))
        reset(m_data->booking());
    else
        refresh();
}

// The click has already flipped the switch, so the refresh puts it back before the request starts.
void BookingRulesTab::toggleOnline(bool value)
{
    // The row always shows the store's value; it changes once the store has saved it.
    refresh();
    startDetached(runOnline(value), "online booking switch");
}

// The tab or the store may be destroyed while the request is awaited, so both are held as QPointer
// and the tab is tested again before use. The final refresh reads the store, so a change that was
// not made leaves the switch at the old value.
QCoro::Task<void> BookingRulesTab::runOnline(bool value)
{
    QPointer<BookingRulesTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    auto task = setOnlineBooking(this, data, value);
    co_await task;
    if (self)
        refresh();
}

// Runs in three steps: check the fields, send the draft, then settle the result. It tests neither
// permission nor unsaved edits; the buttons' enabled state and saveShortcut() do that.
QCoro::Task<void> BookingRulesTab::save()
{
    if (m_saving)
        co_return;
    // The fields shown are checked; the limit field is gone while the rule is off.
    bool valid = true;
    // The loop does not stop at the first problem, so the user sees all wrong fields at once.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // With a limit of 0 the field is hidden, so a bad text left in it must not block the save
        // with a problem nobody can see.
        if (it.key() == RuleNumber::noShowLimit && m_draft.noShowLimit <= 0) {
            it.value()->setProblem(std::nullopt);
            continue;
        }
        const RuleNumberRange range = ruleNumberRange(it.key());
        const std::optional<QString> problem = numberProblem(it.value()->text(), range.min, range.max);
        it.value()->setProblem(problem);
        valid = valid && !problem;
    }
    // Returns before m_saving is set, so there is no state to undo.
    if (!valid)
        co_return;

    QPointer<BookingRulesTab> self(this);
    QPointer<BookingStore> data = m_data;
    // Set before the first await, so that a second click or shortcut during the request finds it
    // and returns.
    m_saving = true;
    refresh();
    std::exception_ptr failure;
    try {
        // A missing store takes the same path as a failed request, so it too ends in the error
        // message and clears m_saving.
        if (!data)
            throw std::runtime_error("no booking store");
        // The copy lives in the coroutine's frame until the await ends, independent of later
        // changes to m_draft.
        const BookingSettings draft = m_draft;
        auto task = data->saveBookingSettings(draft);
        co_await task;
    } catch (...) {
        // The exception is kept for later because the tab may be gone by now; members may be
        // touched only after the `self` test below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before reset(), whose refresh would otherwise still show the busy look. On failure
    // base and draft are left as they are, so the edits remain and can be saved again.
    m_saving = false;
    if (!failure) {
        // The base is taken from the store and not from the draft that was sent, so the page shows
        // what the store holds after saving.
        if (data)
            reset(data->booking());
        showBookingSnack(this, tr("已儲存預約規則"));
    } else {
        showBookingSnack(this, tr("儲存失敗：") + bookingErrorText(failure), std::nullopt, true);
    }
    refresh();
}

void BookingRulesTab::saveShortcut()
{
    if (isDirty() && !m_saving && canSave())
        startDetached(save(), "booking rules save");
}

// Derives the whole look from the current state, so it can be called at any time after build(),
// also without a store, when default settings stand in. A new control that depends on the draft or
// on m_saving needs its update here.
void BookingRulesTab::refresh()
{
    m_body->showState(m_data);
    const bool loaded = m_data && m_data->loaded();
    const bool dirty = isDirty();
    const bool may = canSave();
    const BookingSettings saved = m_data ? m_data->booking() : BookingSettings();

    // Hidden until the store has loaded, since the status would otherwise describe settings that
    // have not arrived.
    m_statusPill->setVisible(loaded);
    m_statusPill->setLabel(rulesStatusText(saved));
    m_statusPill->setTone(saved.enabled ? StatusTone::success : StatusTone::neutral);
    // Without the permission the header button disappears, while the one in the bottom row stays
    // visible but disabled.
    m_headerSave->setVisible(may);
    syncSaveButton(m_headerSave, m_saving, dirty && may);
    syncSaveButton(m_rowSave, m_saving, dirty && may);
    m_revert->setEnabled(dirty && !m_saving);

    m_unsavedPill->setVisible(dirty);
    // This switch shows the stored value, unlike the ones below, which show the draft. It also
    // needs the permission, because a click acts without a save.
    m_online->setChecked(saved.enabled);
    m_online->setEnabled(may && !m_saving);
    m_autoConfirm->setChecked(m_draft.autoConfirm);
    m_autoConfirmRow->setSubtitle(m_draft.autoConfirm ? tr("顧客送出後預約立即成立")
                                                      : tr("顧客送出後為「待確認」，需由店家確認或拒絕"));
    m_askPhone->setChecked(m_draft.askPhone);
    m_askPhoneRow->setSubtitle(m_draft.askPhone ? tr("顧客沒有留過電話時，會請他輸入手機號碼（服務可個別調整）")
                                                : tr("不詢問電話（服務可個別改為要詢問）"));
    m_reschedule->setChecked(m_draft.allowCustomerReschedule);
    m_rescheduleRow->setSubtitle(m_draft.allowCustomerReschedule
                                     ? tr("顧客可在「我的預約」改到其他有空的時段（受下方取消期限限制）")
                                     : tr("顧客只能取消，改期需聯絡店家"));
    for (ToggleSwitch *s : {m_autoConfirm, m_askPhone, m_reschedule, m_noShow})
        s->setEnabled(!m_saving);

    // All fields lock during a save. The expiry of pending bookings is also locked while automatic
    // confirmation is on in the draft, and its help text then tells why.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setEditable(!m_saving && !(it.key() == RuleNumber::pendingExpire && m_draft.autoConfirm));
    // value() gives a null pointer for a missing key, so buildRangeCard() must have entered this
    // rule and cancelDeadline before the first refresh.
    m_fields.value(RuleNumber::pendingExpire)
        ->setHelp(m_draft.autoConfirm ? tr("自動確認開啟時不適用（服務設為人工確認者仍適用）")
                                      : tr("店家未在時間內處理，預約自動失效並通知顧客"));
    const bool reschedule = m_draft.allowCustomerReschedule;
    BookingNumberField *cancel = m_fields.value(RuleNumber::cancelDeadline);
    cancel->setLabel(reschedule ? tr("顧客自行取消／改期期限") : tr("顧客自行取消期限"));
    // The text is joined from parts: 「或改期」 is put in only when rescheduling is allowed, and the
    // note that 0 means any time closes both forms.
    cancel->setHelp(tr("開始前幾小時內不能在 LINE 自行取消") + (reschedule ? tr("或改期") : QString()) + tr("（0＝隨時）"));

    const bool limitOn = m_draft.noShowLimit >= 1;
    m_noShow->setChecked(limitOn);
    // A limit of 3 reads 「累計未到 3 次（含）以上的顧客…」, so the third missed booking already counts.
    m_noShowRow->setSubtitle(limitOn ? tr("累計未到 ") + QString::number(m_draft.noShowLimit)
                                           + tr(" 次（含）以上的顧客，從 LINE 預約時依下方方式處理")
                                     : tr("關閉＝不依未到次數限制"));
    m_noShowPair->setVisible(m_draft.noShowLimit > 0);
    const bool deny = m_draft.blockedMode == kDeny;
    const QString help = deny ? tr("不接受預約，並回覆「請直接與店家聯繫」")
                              : tr("仍可送出，但一律改為「待確認」，由店家決定是否接受");
    // refresh() runs on each edit, so the label is rebuilt only when its help text changes. The
    // count test makes sure the first run creates it.
    if (help != m_blockedHelpText || m_blockedLabelBox->count() == 0) {
        clearLayout(m_blockedLabelBox);
        m_blockedLabelBox->addWidget(new BookingFieldLabel(tr("封鎖的顧客從 LINE 預約時"), help));
        m_blockedHelpText = help;
    }
    m_blocked->setCurrentIndex(deny ? 1 : 0);
    m_blocked->setEnabled(!m_saving);
}

} // namespace tovalia

#include "moc_booking_rules_tab.cpp"
