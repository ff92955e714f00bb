/*
 * Shows who gets LINE notifications in one of two forms: a read-only view of recipients taken from
 * the staff list, or two editable lists of LINE user ids. rebuild() picks the form and builds the
 * whole card from the controller's edit and staff state. User input goes the other way: fields and
 * switches write into the controller's edit values and then call edited(). sync() may be called
 * often, since rebuild() compares a key of its inputs with the last one and returns if they match.
 * What the key leaves out needs m_built reset first, as takeValues() and setLegacyExpanded() do.
 */
#include "widgets/settings/store_notify_card.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/settings/notify_recipients.h"
#include "models/settings/store_settings_controller.h"
#include "models/staff/staff_api.h"
#include "theme/theme_manager.h"
#include "widgets/catalogue/booking_line_ids_field.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/pill_frame.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/settings/store_card_parts.h"
#include "widgets/shell/field_block.h"
#include "widgets/shell/settings_block.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A recipient: a fully rounded chip with his avatar and label, and the resource he is booked as.
class StaffChip final : public PillFrame {
public:
    StaffChip(const StaffMember &member, bool resource, QNetworkAccessManager *nam) : PillFrame(Edge::divider)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 12, 4);
        row->setSpacing(0);
        const QString label = member.label();
        row->addWidget(new ContactAvatar(label, member.pictureUrl, 6, nam, this), 0, Qt::AlignVCenter);
        row->addSpacing(8);
        auto *name = new KitText(label, textStyle(TextRole::labelLarge).withWeight(500), this);
        name->setMaxLines(1);
        row->addWidget(name, 0, Qt::AlignVCenter);
        const QString resourceName = member.resourceName.trimmed();
        // The resource name is added when the caller wants it, it isn't blank and it differs from
        // the label. For label "Amy" and resource name " Amy ", trimming makes them equal and the
        // chip shows "Amy" once.
        if (resource && !resourceName.isEmpty() && resourceName != label) {
            row->addSpacing(6);
            auto *as = mutedKitText(StoreNotifyCard::tr("人員：") + resourceName, TextRole::bodySmall, this);
            as->setMaxLines(1);
            row->addWidget(as, 0, Qt::AlignVCenter);
        }
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
};

StatusPill *countPill(int count)
{
    const CountPill pill = staffCountPill(count);
    auto *view = new StatusPill(pill.text, pill.tone);
    view->setDot(true);
    return view;
}

QProgressBar *thinBar()
{
    auto *bar = new QProgressBar;
    bar->setObjectName(u"staffLoadingBar"_s);
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

} // namespace

StoreNotifyCard::StoreNotifyCard(StoreSettingsController *ctl, bool first, QWidget *parent)
    : QWidget(parent), m_ctl(ctl), m_first(first)
{
    setObjectName(u"storeNotifyCard"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

// Passes the flag straight to the present block without building the card again. m_first is also
// part of the key in rebuild(), so the next sync() will find a different key.
void StoreNotifyCard::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    if (m_block)
        m_block->setFirst(first);
}

void StoreNotifyCard::sync() { rebuild(); }

void StoreNotifyCard::takeValues()
{
    // The text of the id fields isn't in the key, so values replaced from outside would go
    // unnoticed. Dropping the key forces new fields that start from the current values.
    m_built.reset();
    rebuild();
}

void StoreNotifyCard::setLegacyExpanded(bool expanded)
{
    // Without the section on screen, or with the state already as asked, there is nothing to do.
    // The open state isn't in the key either, hence the reset below.
    if (!m_legacy || expanded == legacyExpanded())
        return;
    m_legacyExpanded = expanded;
    m_built.reset();
    rebuild();
}

// Returns the labels that recipients() recorded under this group during the last build, in the
// order of the chips. A group that is loading, failed or empty gives an empty list.
QStringList StoreNotifyCard::listed(const QString &group) const
{
    QStringList out;
    for (const auto &[g, label] : m_listed)
        if (g == group)
            out.append(label);
    return out;
}

// Makes a field for one of the two id lists. The handoff flag selects the value it starts from,
// the value it writes to and the member that remembers it, so these three stay in step.
LineUserIdsField *StoreNotifyCard::idsField(const QString &label, const QString &help, Icon icon, bool handoff,
                                            bool enabled)
{
    StoreEditValues &v = m_ctl->edit().values();
    auto *field = new LineUserIdsField(handoff ? v.handoffUserIds : v.bookingUserIds, label,
                                       StoreSettingsEdit::kMaxLineIds, help, lineIcon(icon));
    field->setEditingEnabled(enabled);
    field->setShowAllErrors(m_ctl->showErrors());
    // Connected after the field has its starting text, so building it doesn't count as an edit.
    // The values are fetched again at each change instead of keeping the reference from above.
    connect(field, &LineUserIdsField::textChanged, this, [this, handoff](const QString &text) {
        StoreEditValues &values = m_ctl->edit().values();
        (handoff ? values.handoffUserIds : values.bookingUserIds) = text;
        m_ctl->edited();
    });
    (handoff ? m_handoffIds : m_bookingIds) = field;
    return field;
}

void StoreNotifyCard::addSwitches(QVBoxLayout *column, bool staff, bool enabled)
{
    const StoreEditValues &v = m_ctl->edit().values();
    column->addWidget(new StoreRule);
    // Both switches change values that are part of the rebuild key, so the next sync() after a
    // toggle builds the card again. storeSwitchRow() delays these callbacks until the switch is
    // done with its click, which keeps it from being removed in the middle of it.
    SettingsRow *resource = storeSwitchRow(
        staff ? tr("也通知被預約的人員") : tr("也通知被預約的資源"), lineIcon(Icon::badge),
        staff ? tr("預約成立、取消或改期時，通知被預約人員連結的員工（依他的「預約通知」開關）；沒有連結員工的人員，照舊通知它設定的 LINE userId。")
              : tr("預約成立、取消或改期時，也通知該資源（例如設計師本人）。資源的 LINE 帳號在「預約 › 人員與資源」編輯。"),
        v.notifyResource,
        [this](bool on) {
            m_ctl->edit().values().notifyResource = on;
            m_ctl->edited();
        });
    m_resourceSwitch = resource->findChild<ToggleSwitch *>();
    if (m_resourceSwitch)
        m_resourceSwitch->setEnabled(enabled);
    column->addWidget(resource);
    // Cleared first because the row below is optional: it needs loaded settings that support the
    // AI alert.
    m_aiAlertSwitch = nullptr;
    if (m_ctl->edit().settings() && m_ctl->edit().settings()->supportsAiAlert()) {
        column->addWidget(new StoreRule);
        SettingsRow *alert = storeSwitchRow(
            tr("AI 異常時用 LINE 通知"), lineIcon(Icon::warning),
            staff ? tr("API key 失效、額度用完、達到每日上限、Cloudflare 免費額度用完時，推播給「轉真人通知」的員工。同一種問題每天最多通知一次；App 裡一律會跳通知。")
                  : tr("API key 失效、額度用完、達到每日上限、Cloudflare 免費額度用完時，推播給上方「轉真人通知名單」。同一種問題每天最多通知一次；App 裡一律會跳通知。"),
            v.aiAlert,
            [this](bool on) {
                m_ctl->edit().values().aiAlert = on;
                m_ctl->edited();
            });
        m_aiAlertSwitch = alert->findChild<ToggleSwitch *>();
        column->addWidget(alert);
    }
}

// The form with typed user ids. If ok is false, a warning comes first, and both id fields and the
// resource switch are shown disabled, so the stored values can still be read.
QWidget *StoreNotifyCard::idForm(bool ok)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (!ok) {
        auto *warning = new Callout(tr("目前的雲端客服版本還不支援 LINE 通知，請到「設定 › 雲端客服」更新後再設定。"),
                                    StatusTone::warning);
        warning->setIcon(lineIcon(Icon::update));
        warning->setObjectName(u"notifyUnsupported"_s);
        column->addWidget(warning);
    }
    column->addWidget(idsField(tr("轉真人通知名單"),
                               tr("顧客要求真人客服、或 AI 無法回答而轉為「待人工」時，傳 LINE 通知給這些人（同一則對話 10 分鐘內只通知一次）。"),
                               Icon::agent, true, ok));
    column->addWidget(idsField(tr("預約通知名單"),
                               tr("顧客在 LINE 新增預約、取消或改期時通知這些人。在 App 後台自己建立的預約不會通知這份名單。"),
                               Icon::calendar, false, ok));
    auto *switches = new QVBoxLayout;
    switches->setContentsMargins(0, 0, 0, 0);
    switches->setSpacing(0);
    addSwitches(switches, false, ok);
    column->addLayout(switches);
    return body;
}

// Builds the content of one recipient group. A null members pointer means the staff list isn't
// there yet and gives a busy bar, or the error with a retry button; an empty list means it is
// loaded and nobody qualifies, which gives the note. The pointer is read during this call and not
// kept, so it may point into a local of the caller.
QWidget *StoreNotifyCard::recipients(const QString &group, const QList<StaffMember> *members, const QString &empty,
                                     bool resource)
{
    const StoreStaffState &staff = m_ctl->staff();
    if (!members) {
        if (!staff.error)
            return thinBar();
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *text = new KitText(tr("無法載入員工名單：") + *staff.error, textStyle(TextRole::bodySmall));
        text->setObjectName(u"staffLoadError"_s);
        text->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        text->setWordWrap(true);
        line->addWidget(text, 1);
        QPushButton *retry = textButton(tr("重試"));
        // A guarded pointer, so a click after the controller has been destroyed starts no load.
        QPointer<StoreSettingsController> ctl = m_ctl;
        connect(retry, &QPushButton::clicked, this, [ctl] {
            if (ctl)
                startDetached(ctl->loadStaff(), "staff load");
        });
        line->addWidget(retry, 0, Qt::AlignVCenter);
        return row;
    }
    if (members->isEmpty())
        return storeEmptyNote(empty);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    WorkspaceController *ws = m_ctl->workspace();
    for (const StaffMember &member : *members) {
        flow->addWidget(new StaffChip(member, resource, ws ? ws->nam() : nullptr));
        // Recorded alongside the chip so that listed() can answer without searching the widgets.
        m_listed.append({group, member.label()});
    }
    return chips;
}

QWidget *StoreNotifyCard::legacySectionView()
{
    auto *section = new QWidget;
    section->setObjectName(u"legacyIdsSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *header = new KitPressable;
    header->setObjectName(u"legacyIdsHeader"_s);
    header->setClickable(true);
    header->setAccessibleName(tr("進階：其他收件者（手動 userId）"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 4, 0, 4);
    headerRow->setSpacing(12);
    headerRow->addWidget(new KitIconView(lineIcon(Icon::tune), 20, [] { return currentTokens().textFaint; }), 0,
                         Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new KitText(tr("進階：其他收件者（手動 userId）"), textStyle(TextRole::bodyMedium).withWeight(500)));
    titles->addWidget(wrappedMutedKitText(
        tr("舊版設定的收件者，會和員工名單一起收到通知。建議改用員工名單管理；清空後這裡就不再顯示。")));
    headerRow->addLayout(titles, 1);
    const bool expanded = legacyExpanded();
    headerRow->addWidget(new KitIconView(lineIcon(expanded ? Icon::chevronLeft : Icon::arrowDown), 20,
                                         [] { return currentTokens().textFaint; }),
                         0, Qt::AlignVCenter);
    // Toggling rebuilds the card and removes this very header. Queuing the call lets the click
    // finish first, and having the card as context drops the call if the card goes away in
    // between. The state is read when the call runs, not when the click happens.
    connect(header, &KitPressable::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { setLegacyExpanded(!legacyExpanded()); }, Qt::QueuedConnection);
    });
    column->addWidget(header);
    // The fields exist only while the section is open.
    if (expanded) {
        column->addWidget(idsField(tr("轉真人通知：其他收件者"), QString(), Icon::agent, true, true));
        column->addWidget(idsField(tr("預約通知：其他收件者"), QString(), Icon::calendar, false, true));
    }
    return section;
}

QWidget *StoreNotifyCard::staffForm()
{
    const StoreStaffState &staff = m_ctl->staff();
    // Empty until the staff list is loaded. The groups then get null pointers and show the bar or
    // the error, and the count pills are left out instead of showing zero.
    const std::optional<StaffRecipients> r =
        staff.members ? std::optional<StaffRecipients>(StaffRecipients(*staff.members)) : std::nullopt;
    const StoreEditValues &v = m_ctl->edit().values();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *handoff = new FieldBlock(tr("轉真人通知"),
                                   recipients(u"handoff"_s, r ? &r->handoff : nullptr,
                                              tr("目前沒有員工會收到轉真人通知"), false));
    handoff->setIcon(lineIcon(Icon::agent));
    handoff->setSubtitle(tr("顧客要求真人客服、或 AI 無法回答而轉為「待人工」時通知（同一則對話 10 分鐘內只通知一次）。"));
    if (r)
        handoff->setPill(countPill(int(r->handoff.size())));
    m_handoffGroup = handoff;
    column->addWidget(handoff);

    auto *groups = new QWidget;
    auto *groupsColumn = new QVBoxLayout(groups);
    groupsColumn->setContentsMargins(0, 0, 0, 0);
    groupsColumn->setSpacing(0);
    groupsColumn->addWidget(storeSubHeading(tr("全店所有預約")));
    groupsColumn->addSpacing(6);
    groupsColumn->addWidget(recipients(u"allBookings"_s, r ? &r->allBookings : nullptr,
                                       tr("沒有員工開啟「全店預約通知」"), false));
    groupsColumn->addSpacing(14);
    auto *own = new QHBoxLayout;
    own->setContentsMargins(0, 0, 0, 0);
    own->setSpacing(6);
    own->addWidget(storeSubHeading(tr("自己被預約時")), 0, Qt::AlignTop);
    // With the switch below turned off, the group still lists its people, and this note says why
    // the list has no effect. A toggle brings the note in or out because notifyResource is in the
    // rebuild key.
    if (!v.notifyResource) {
        auto *note = wrappedMutedKitText(tr("（下方「也通知被預約的人員」已關閉）"));
        note->setObjectName(u"ownBookingsNote"_s);
        note->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
        own->addWidget(note, 1);
    } else {
        own->addStretch(1);
    }
    groupsColumn->addLayout(own);
    groupsColumn->addSpacing(6);
    groupsColumn->addWidget(recipients(
        u"booking"_s, r ? &r->booking : nullptr,
        tr("沒有員工會收到自己的預約通知（需要連結預約人員並開啟「預約通知」）"), true));
    auto *booking = new FieldBlock(tr("預約通知"), groups);
    booking->setDivider(true);
    booking->setIcon(lineIcon(Icon::calendar));
    booking->setSubtitle(tr("顧客在 LINE 或網頁新增預約、取消或改期時通知。在 App 後台自己建立的預約不會通知。"));
    // The count comes from StaffRecipients, not from adding up the chips of the two groups above.
    if (r)
        booking->setPill(countPill(r->bookingRecipientCount()));
    m_bookingGroup = booking;
    column->addWidget(booking);
    column->addSpacing(FieldBlock::kDividerSpace);

    addSwitches(column, true, true);

    // Left null when there are no such ids, which makes setLegacyExpanded() do nothing.
    m_legacy = nullptr;
    if (hasLegacyIds(m_ctl->edit())) {
        // How it starts is decided the first time it shows; from then on the member decides.
        if (!m_legacyExpanded)
            m_legacyExpanded = legacyIdsStartExpanded(m_ctl->edit(), m_ctl->showErrors());
        column->addWidget(new StoreRule);
        column->addSpacing(12);
        QWidget *section = legacySectionView();
        m_legacy = section;
        column->addWidget(section);
    }
    return body;
}

// Brings the card in line with the controller. The steps depend on their order: compare the key,
// note which field has the focus, clear the layout and the pointers into it, build the chosen
// form, then give the focus back.
void StoreNotifyCard::rebuild()
{
    const StoreSettingsEdit &edit = m_ctl->edit();
    const StoreEditValues &v = edit.values();
    const bool staffForm = notifyUsesStaff(edit, m_ctl->staffVersion());
    const bool ok = notifyStored(edit);
    const StoreStaffState &staff = m_ctl->staff();
    WorkspaceController *ws = m_ctl->workspace();
    const bool viewStaff = ws && canViewStaff(*ws);
    // Holds the load error, or "-" without one, followed by the JSON text of each member, so a
    // change in any member's data leads to a rebuild.
    QString staffKey = staff.error.value_or(u"-"_s);
    if (staff.members)
        for (const StaffMember &m : *staff.members)
            staffKey += QString::fromUtf8(m.jsonText());
    const bool legacy = staffForm && hasLegacyIds(edit);
    // The staff text goes in last because QString::arg() replaces the lowest place marker in the
    // whole string, and text such as "%3" inside a name or an error would be caught by a later
    // call. The "+" or "?" after it tells a loaded empty list from one not loaded. With the staff
    // form, notifyStored() and notifyResource true, viewStaff true, the other flags false and
    // neither staff data nor an error, the key is "1|1|0|1|0|0|0|1|-?-".
    const QString key = u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(staffForm).arg(ok).arg(m_first)
                            .arg(v.notifyResource).arg(v.aiAlert).arg(m_ctl->showErrors())
                            .arg(legacy).arg(viewStaff)
                            .arg(staffKey + (staff.members ? u"+"_s : u"?"_s) + (edit.settings() && edit.settings()->supportsAiAlert() ? u"a"_s : u"-"_s));
    // Returning here keeps the present fields, with their cursor and selection, when sync()
    // follows a keystroke that changed none of the inputs above.
    if (m_built == key)
        return;
    m_built = key;

    // A field that has the keyboard keeps it across the rebuild.
    int typing = -1;
    // Has to be read before the layout is cleared, as the focus goes with the old widgets. The
    // keyboard focus sits in the editor inside a field, so the test is for an ancestor; with no
    // focus widget at all it is false.
    if (m_handoffIds && m_handoffIds->isAncestorOf(QApplication::focusWidget()))
        typing = 0;
    else if (m_bookingIds && m_bookingIds->isAncestorOf(QApplication::focusWidget()))
        typing = 1;

    clearLayout(m_column);
    m_listed.clear();
    // The new form may build neither id field, for example with the legacy section closed, so the
    // pointers must not keep pointing at the old ones.
    m_handoffIds = m_bookingIds = nullptr;
    m_handoffGroup = m_bookingGroup = nullptr;
    m_staffForm = staffForm;

    SettingsBlock *block = nullptr;
    if (staffForm) {
        QPushButton *toStaff = nullptr;
        if (viewStaff) {
            toStaff = outlinedButton(tr("到員工名單設定"));
            toStaff->setIcon(lineIcon(Icon::badge));
            connect(toStaff, &QPushButton::clicked, [] { AppNav::go(u"staff.list"_s); });
        }
        // this-> is needed because the local bool staffForm hides the method of that name.
        block = new SettingsBlock(tr("LINE 通知"), storeCardOf(this->staffForm()), m_first);
        block->setSubtitle(tr("有顧客要找真人、或有新預約時，用 LINE 通知員工。誰會收到通知，在「員工名單」為每位員工開關。"));
        block->setAside(storeAsideTips({{lineIcon(Icon::badge), tr("員工要先在收件匣打開他的對話，按「設為員工」加入員工名單。")},
                                        {lineIcon(Icon::personAdd), tr("收到通知的人必須是官方帳號的好友，LINE 才會送達。")},
                                        {lineIcon(Icon::send), tr("通知以 Push 傳送，會計入每月訊息額度。")}},
                                       toStaff));
    } else {
        block = new SettingsBlock(tr("LINE 通知"), storeCardOf(idForm(ok)), m_first);
        block->setSubtitle(tr("有顧客要找真人、或有新預約時，用 LINE 傳訊息通知你或同事。"));
        block->setAside(storeAsideTips({
            {lineIcon(Icon::personAdd), tr("收到通知的人必須先加入你的官方帳號為好友，LINE 才會送達。")},
            {lineIcon(Icon::copy), tr("取得 LINE userId：請對方先傳一則訊息給官方帳號，再到「收件匣」打開他的對話，在顧客資料按「複製」。")},
            {lineIcon(Icon::send), tr("通知以 Push 傳送，會計入每月訊息額度。")},
        }));
    }
    m_block = block;
    m_column->addWidget(block);

    // Picks the new field for the same list, or null if the rebuilt form has none. If the booking
    // field had the focus (typing is 1) and the section is now closed, m_bookingIds is null and
    // the focus is left alone. The queued call runs after this rebuild has returned and is dropped
    // if the field is destroyed before then.
    LineUserIdsField *again = typing == 0 ? m_handoffIds.data() : typing == 1 ? m_bookingIds.data() : nullptr;
    if (again)
        QMetaObject::invokeMethod(again, [again] { again->editor()->setFocus(); }, Qt::QueuedConnection);
}

} // namespace tovalia

#include "moc_store_notify_card.cpp"
