/*
 * Builds the member list as a column of custom rows and, separately, the cards that explain the
 * roles. MemberTable keeps copies of the last data it was given and turns them into widgets in one
 * place, rebuild(), which runs after setData() and when a resize crosses the wide limit. A row is
 * fixed once built: its constructor decides on layout, spinner, menu button and fading, so a
 * change of state means a new row. A choice in a row's menu leaves as actionChosen, which the
 * table passes on unchanged; nothing here carries the action out.
 */
#include "widgets/members/member_rows.h"

#include "theme/app_style.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/menu_popup.h"
#include "widgets/members/member_roles.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The round avatar in the colours of the role's tone.
class RoleAvatar final : public QWidget {
public:
    static constexpr int kSize = 40;
    RoleAvatar(const QString &letter, StatusTone tone, QWidget *parent)
        : QWidget(parent), m_letter(letter), m_tone(tone)
    {
        setFixedSize(kSize, kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ToneColors colors = toneColors(m_tone);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.background);
        p.drawEllipse(QRectF(rect()));
        p.setPen(colors.foreground);
        p.setFont(appFont(textStyle(TextRole::titleSmall).withWeight(700)));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    StatusTone m_tone;
};

// The pill is returned without a parent, so the caller has to put it into a layout that takes it
// over. The owner gets a star where other members get a dot.
StatusPill *statusPillOf(const Member &m)
{
    const MemberStatusLook look = memberStatusLook(m);
    auto *pill = new StatusPill(look.label, look.tone);
    if (look.owner)
        pill->setIcon(lineIcon(Icon::star));
    else
        pill->setDot(true);
    return pill;
}

// The 8 px right margin counts towards the width: a column of 108 leaves 100 for the child. The
// stretch keeps the child at its own width on the left instead of letting it fill the column.
QWidget *fixedColumn(QWidget *child, int width)
{
    auto *box = new QWidget;
    box->setFixedWidth(width);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 8, 0);
    row->addWidget(child, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

} // namespace

// ---- MemberTableHead

MemberTableHead::MemberTableHead(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"memberTableHead"_s);
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(0);
    const auto title = [](const QString &text) {
        auto *t = new KitText(text, textStyle(TextRole::labelMedium).withWeight(600));
        t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
        return t;
    };
    // Only the name column stretches. At a table width of 720 the margins take 24 and the fixed
    // parts 108 + 120 + 48 = 276, which leaves 420 for it.
    row->addWidget(title(tr("成員")), 1, Qt::AlignVCenter);
    row->addWidget(fixedColumn(title(tr("角色")), kRoleWidth));
    row->addWidget(fixedColumn(title(tr("狀態")), kStatusWidth));
    row->addSpacing(kSlotWidth);
}

// ---- MemberRow

MemberRow::MemberRow(const Member &member, std::optional<QString> resourceText, bool busy, bool mayManage, bool wide,
                     QWidget *parent)
    : QWidget(parent), m_member(member), m_busy(busy), m_wide(wide)
{
    setObjectName(u"memberRow-"_s + QString::number(member.id));
    setMinimumHeight(kMinHeight);
    const MemberRoleInfo role = memberRole(member.role);
    const QString name = member.displayName();
    // The namespace is spelled out because the member function avatarLetter() would otherwise hide
    // the free function of that name. A member without a name gets a question mark.
    m_letter = name.isEmpty() ? u"?"_s : tovalia::avatarLetter(name);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new RoleAvatar(m_letter, role.tone, this), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new KitText(name, textStyle(TextRole::bodyMedium).withWeight(700), this);
    title->setObjectName(u"memberName"_s);
    title->setMaxLines(1);
    m_rolePill = new RolePill(member.role, this);
    m_statusPill = statusPillOf(member);
    // Both pills exist before this choice and are placed just once: narrow rows let them wrap next
    // to the name, wide rows add them as fixed columns after the text column further down.
    if (wide) {
        column->addWidget(title);
    } else {
        auto *line = new QWidget(this);
        auto *flow = new FlowLayout(line, 8, 4);
        flow->addWidget(title);
        flow->addWidget(m_rolePill);
        flow->addWidget(m_statusPill);
        column->addWidget(line);
    }
    const QString sub = memberSubLine(member);
    // Without a text m_sub stays null, and subLine() answers with an empty string.
    if (!sub.isEmpty()) {
        m_sub = mutedKitText(sub, TextRole::bodySmall, this);
        m_sub->setObjectName(u"memberSubLine"_s);
        m_sub->setMaxLines(1);
        column->addWidget(m_sub);
    }
    // What counts is whether a text was passed, not whether it has content: std::nullopt leaves
    // the line out, while an empty string would still show the icon and the prefix.
    if (resourceText) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new KitIconView(lineIcon(Icon::eventSeat), 14, [] { return currentScheme().onSurfaceVariant; }, this),
                        0, Qt::AlignTop);
        m_resources = wrappedMutedKitText(tr("負責：") + *resourceText, TextRole::bodySmall, this);
        m_resources->setObjectName(u"memberResources"_s);
        m_resources->setMaxLines(2);
        line->addWidget(m_resources, 1);
        column->addLayout(line);
    }
    row->addLayout(column, 1);
    if (wide) {
        row->addWidget(fixedColumn(m_rolePill, MemberTableHead::kRoleWidth));
        row->addWidget(fixedColumn(m_statusPill, MemberTableHead::kStatusWidth));
    }

    // The slot is added even when it stays empty, as in the owner's row, so the role and status
    // columns keep the same place in every row.
    auto *slot = new QWidget(this);
    slot->setFixedWidth(MemberTableHead::kSlotWidth);
    auto *slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    // Busy takes precedence over the right to manage: the spinner stands in for the button, so no
    // further action can be chosen from this row. moreButton() is then null.
    if (busy) {
        m_spinner = new SpinnerWidget(18, 2, {}, slot);
        slotRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    } else if (mayManage) {
        m_more = iconButton(lineIcon(Icon::moreVert), tr("更多"), 20, slot);
        m_more->setObjectName(u"memberMore"_s);
        slotRow->addWidget(m_more, 0, Qt::AlignCenter);
        connect(m_more, &QToolButton::clicked, this, &MemberRow::openMenu);
    }
    row->addWidget(slot, 0, Qt::AlignVCenter);

    // The effect fades the whole row with its children but disables nothing, so the menu button of
    // a disabled member still works.
    if (member.disabled()) {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kDisabledOpacity);
        setGraphicsEffect(fade);
    }
}

QString MemberRow::subLine() const { return m_sub ? m_sub->text() : QString(); }
QString MemberRow::resourceLine() const { return m_resources ? m_resources->text() : QString(); }

void MemberRow::openMenu()
{
    // A second press while the menu is open closes it and does not open another.
    if (m_menu && m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    // A closed menu is not reused. deleteLater() keeps the old one alive until control is back in
    // the event loop, while m_menu already points to its successor.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"memberMenu"_s);
    for (MemberAction action : memberActions(m_member)) {
        QAction *entry = m_menu->addAction(memberActionLabel(m_member, action));
        if (action == MemberAction::remove)
            entry->setProperty("kitTone", "error"_ba);
        // The action is captured by value, as the loop variable is gone by the time an entry is
        // triggered. The signal passes a reference to the row's own member, so a receiver that
        // needs it for longer has to copy it.
        connect(entry, &QAction::triggered, this, [this, action] { Q_EMIT actionChosen(m_member, action); });
    }
    popupBelow(m_menu, m_more);
}

void MemberRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(currentTokens().border, 1));
    // A 1 px pen is centred on its line, so the half pixel makes it fill exactly the last pixel
    // row: at height 68 the line lies at 67.5 and covers 67 to 68.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

// ---- MemberTable

MemberTable::MemberTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"memberTable"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

// Rebuilds on every call, even when the data is the same. Row, head and button pointers fetched
// before the call must not be kept, since those widgets are on their way to deletion.
void MemberTable::setData(const MemberList &list, const std::optional<QList<MemberResource>> &resources,
                          const QSet<qint64> &busy, bool inviteBusy)
{
    m_list = list;
    m_resources = resources;
    m_busy = busy;
    m_inviteBusy = inviteBusy;
    rebuild();
}

// Searches the member rows only. The owner's row is not among them and is reached through
// ownerRow(); an unknown id gives null.
MemberRow *MemberTable::rowOf(qint64 id) const
{
    for (MemberRow *r : m_rows)
        if (r->member().id == id)
            return r;
    return nullptr;
}

void MemberTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares modes, not widths: going from 719 to 720 rebuilds, going from 800 to 900 does not.
    // The widget already has its new size here, so the width() that rebuild() reads agrees with
    // the event.
    if ((event->size().width() >= kWideFrom) != m_wide)
        rebuild();
}

void MemberTable::rebuild()
{
    m_wide = width() >= kWideFrom;
    // takeAt() hands over the layout item but not its widget, so both need to be disposed of. The
    // widget is hidden first because it would otherwise stay on screen until its deferred
    // deletion, and the deletion is deferred because a rebuild may be set off from a signal of one
    // of these rows.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    // Cleared before anything new is made, so that the accessors do not return widgets awaiting
    // deletion when a part is left out this time.
    m_head = nullptr;
    m_ownerRow = nullptr;
    m_empty = nullptr;
    m_emptyInvite = nullptr;

    if (m_wide) {
        m_head = new MemberTableHead(this);
        m_column->addWidget(m_head);
    }
    // A name or an email address is enough for an owner's row. It is built from a Member with just
    // those two fields set, and with no resources, spinner or menu.
    if (!m_list.ownerEmail.isEmpty() || !m_list.ownerName.isEmpty()) {
        Member owner;
        owner.name = m_list.ownerName;
        owner.email = m_list.ownerEmail;
        m_ownerRow = new MemberRow(owner, std::nullopt, false, false, m_wide, this);
        m_ownerRow->setObjectName(u"memberOwnerRow"_s);
        m_column->addWidget(m_ownerRow);
    }
    // The owner does not count as a member here, so a list with only an owner shows that row
    // followed by the empty state. Its invite button is disabled while an invitation is in
    // progress.
    if (m_list.members.isEmpty()) {
        m_emptyInvite = filledButton(tr("邀請員工"));
        m_emptyInvite->setIcon(lineIcon(Icon::personAdd, [] { return currentScheme().onPrimary; }));
        m_emptyInvite->setEnabled(!m_inviteBusy);
        connect(m_emptyInvite, &QPushButton::clicked, this, &MemberTable::inviteRequested);
        EmptyState::Options options;
        options.action = m_emptyInvite;
        options.compact = true;
        options.groupKey = u"settings"_s;
        m_empty = new EmptyState(lineIcon(Icon::groupAdd), tr("還沒有員工"),
                                 tr("按右上角「邀請員工」，對方會收到 Email 邀請，用官網帳號登入 App 後就能協助處理收件匣與預約。"),
                                 options, this);
        m_empty->setObjectName(u"membersEmpty"_s);
        m_column->addWidget(m_empty);
    }
    // Rows keep the order of the list. The right to manage is read from each member, so one table
    // can mix rows with and without a menu button.
    for (const Member &m : m_list.members) {
        auto *row = new MemberRow(m, memberResourceText(m, m_resources), m_busy.contains(m.id), m.canManage, m_wide, this);
        connect(row, &MemberRow::actionChosen, this, &MemberTable::actionChosen);
        m_rows.append(row);
        m_column->addWidget(row);
    }
}

// ---- MemberRolesSection

MemberRolesSection::MemberRolesSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"memberRoles"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new KitText(tr("角色與權限"), textStyle(TextRole::titleMedium).withWeight(600), this));
    column->addWidget(wrappedMutedKitText(tr("伺服器會依角色把關，沒有權限的功能在 App 中也會隱藏。"), TextRole::bodySmall, this));
    column->addSpacing(12);
    // The grid asks this function for its number of columns: a width of 639 gives one, 640 gives
    // two.
    m_grid = new CardGrid([](int width) { return width >= kTwoFrom ? 2 : 1; }, 16, this);
    QList<QWidget *> cards;
    for (const MemberRoleInfo &role : memberRoles()) {
        auto *body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto *chip = new IconChip(lineIcon(role.icon, QColor(Qt::white)), 36);
        // The tone is copied so that the colour function, which the chip may call again later,
        // does not depend on the loop's reference.
        const StatusTone tone = role.tone;
        chip->setColorFn([tone] { return toneSolid(tone); });
        chip->setFilled(true);
        row->addWidget(chip, 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(4);
        text->addWidget(new KitText(role.label, textStyle(TextRole::titleSmall).withWeight(600)));
        text->addWidget(wrappedMutedKitText(role.description, TextRole::bodySmall));
        row->addLayout(text, 1);
        auto *card = new AppCard(body, QMargins(16, 16, 16, 16));
        card->setObjectName(u"roleCard-"_s + role.key);
        cards.append(card);
    }
    m_grid->setCards(cards);
    column->addWidget(m_grid);
}

QList<QWidget *> MemberRolesSection::cards() const { return m_grid->cards(); }

} // namespace tovalia

#include "moc_member_rows.cpp"
