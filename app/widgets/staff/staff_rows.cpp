/*
 * Shows staff members as selectable rows with four switches and a menu, and reports user actions
 * through the StaffRowActions callbacks; nothing is saved here. setMembers() is the way in: it
 * stores the members, the ids being saved and the selection, then either updates the existing rows
 * or calls rebuildRows(), which a resize across kWideFrom also runs. Each StaffRow holds a copy of
 * its member and hands that to the callbacks, and a later update() brings the outcome back. Menu
 * choices and row clicks are passed on after the current event, because they may replace the rows.
 */
#include "widgets/staff/staff_rows.h"

#include "models/staff/staff_list_controller.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/menu_popup.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The heading and the wide rows are separate layouts that line up only because both use these
// widths, with the same margins and spacing. In a row 880 wide, the fixed columns take 626, the
// eight gaps 64 and the side margins 24, which leaves 166 for the name.
constexpr int kAvatarColumn = 40;
constexpr int kIdColumn = 150;
constexpr int kResourceColumn = 140;
constexpr int kSwitchColumn = 64;
constexpr int kMenuColumn = 40;
constexpr qreal kDimmed = 0.55;

// This list sets the order of the switches in the heading and in both row layouts. m_switches is a
// hash without an order of its own, so layout code has to walk this list instead.
const QStringList kSwitchKeys{u"notify_booking"_s, u"notify_all_bookings"_s, u"notify_handoff"_s, u"active"_s};

QString switchCaption(const QString &key)
{
    if (key == u"notify_booking")
        return QObject::tr("預約通知");
    if (key == u"notify_all_bookings")
        return QObject::tr("全店預約");
    if (key == u"notify_handoff")
        return QObject::tr("轉真人");
    return QObject::tr("在職");
}

QString switchTip(const QString &key)
{
    if (key == u"notify_booking")
        return QObject::tr("自己被預約、取消或改期時通知");
    if (key == u"notify_all_bookings")
        return QObject::tr("全店所有預約都通知");
    if (key == u"notify_handoff")
        return QObject::tr("顧客要求真人客服、AI 異常時通知");
    return QObject::tr("停用後不會收到任何通知");
}

// Returns a copy with one flag changed and leaves the given member alone, so the toggle callback
// gets both states. A key that matches none of the first three changes active, as in
// switchCaption() and switchTip().
StaffMember withValue(const StaffMember &m, const QString &key, bool on)
{
    if (key == u"notify_booking")
        return m.copyWith({.notifyBooking = on});
    if (key == u"notify_all_bookings")
        return m.copyWith({.notifyAllBookings = on});
    if (key == u"notify_handoff")
        return m.copyWith({.notifyHandoff = on});
    return m.copyWith({.active = on});
}

KitText *muted(const QString &text, QWidget *parent)
{
    // Names and notes are user data, so the text is shown as plain text and markup in it is not
    // interpreted. The colour is given as a function of the theme, not as a fixed value.
    auto *t = new KitText(text, textStyle(TextRole::bodySmall), parent);
    t->setTextFormat(Qt::PlainText);
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

QWidget *resourceCell(const StaffMember &m, QWidget *parent)
{
    if (!m.resourceId) {
        auto *t = muted(QObject::tr("未連結"), parent);
        t->setToolTip(plainToolTip(QObject::tr("到「預約 › 人員與資源」編輯人員，在「員工」選擇他")));
        return t;
    }
    // A linked resource may come without a name; the pill then says only that there is a link.
    const QString name = m.resourceName.isEmpty() ? QObject::tr("已連結") : m.resourceName;
    auto *pill = new StatusPill(name, StatusTone::brand, parent);
    pill->setToolTip(plainToolTip(name));
    return pill;
}

} // namespace

// ---- StaffRow ----

StaffRow::StaffRow(const StaffMember &member, bool wide, bool editable, const StaffRowActions &actions,
                   QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_member(member), m_wide(wide), m_editable(editable), m_actions(actions)
{
    setObjectName(u"staffRow"_s);
    setCursor(Qt::PointingHandCursor);
    m_avatar = new ContactAvatar(member.label(), member.pictureUrl, 18, network, this);
    // A widget can hold only one graphics effect and owns it, so the avatar and the name column
    // get one each. The id, resource and switches have none and stay at full strength for an
    // inactive member.
    m_avatarDim = new QGraphicsOpacityEffect(m_avatar);
    m_avatar->setGraphicsEffect(m_avatarDim);

    m_nameColumn = new QWidget(this);
    m_nameDim = new QGraphicsOpacityEffect(m_nameColumn);
    m_nameColumn->setGraphicsEffect(m_nameDim);
    auto *names = new QVBoxLayout(m_nameColumn);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    m_label = new KitText(QString(), textStyle(TextRole::titleSmall), m_nameColumn);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMaxLines(1);
    top->addWidget(m_label, 0);
    m_inactive = new StatusPill(tr("已停用"), StatusTone::neutral, m_nameColumn);
    top->addWidget(m_inactive);
    top->addStretch(1);
    names->addLayout(top);
    m_line = muted(QString(), m_nameColumn);
    m_line->setMaxLines(1);
    names->addWidget(m_line);

    m_id = new QLabel(shortLineUserId(member.lineUserId), this);
    m_id->setTextFormat(Qt::PlainText);
    m_id->setFont(monospaceFont(textStyle(TextRole::bodySmall)));
    m_id->setToolTip(plainToolTip(member.lineUserId));
    m_copy = iconButton(lineIcon(Icon::copy), tr("複製 LINE userId"), 16, this);
    m_copy->setToolTip(plainToolTip(tr("複製 LINE userId")));
    connect(m_copy, &QToolButton::clicked, this, [this] {
        if (m_actions.copy)
            m_actions.copy(m_member);
    });
    auto *idBox = new QWidget(this);
    auto *idRow = new QHBoxLayout(idBox);
    idRow->setContentsMargins(0, 0, 0, 0);
    idRow->setSpacing(2);
    idRow->addWidget(m_id);
    idRow->addWidget(m_copy);
    idRow->addStretch(1);

    m_resource = new QWidget(this);
    auto *resourceRow = new QHBoxLayout(m_resource);
    resourceRow->setContentsMargins(0, 0, 0, 0);
    resourceRow->addWidget(resourceCell(member, m_resource));
    resourceRow->addStretch(1);

    for (const QString &key : kSwitchKeys) {
        auto *sw = new ToggleSwitch(switchCaption(key), this);
        sw->setChecked(staffSwitchValue(member, key));
        // clicked comes from user action and not from setChecked(), so update() can set the
        // switches without asking for a save.
        connect(sw, &QAbstractButton::clicked, this, [this, key, sw](bool on) {
            // The switch has already flipped when clicked arrives, so a refused click must set it
            // back to the member's value.
            if (!m_editable || m_saving) {
                const QSignalBlocker quiet(sw);
                sw->setChecked(staffSwitchValue(m_member, key));
                return;
            }
            // m_member stays as it was: turning off an active member passes active true in the
            // first copy and false in the second, with the key "active". The switch keeps its new
            // position until update() sets it from the member it is given, so an update with the
            // unchanged member turns it back.
            if (m_actions.toggle)
                m_actions.toggle(m_member, withValue(m_member, key, on), key);
        });
        m_switches.insert(key, sw);
    }

    m_spinner = new SpinnerWidget(18, 2, {}, this);
    // A row that is not editable has no menu button, so m_more stays null and must be checked
    // before use.
    if (editable) {
        m_more = iconButton(lineIcon(Icon::moreVert), tr("更多"), 20, this);
        connect(m_more, &QToolButton::clicked, this, [this] { openMenu(); });
    }
    // The spinner and the menu button share this fixed-width box and update() shows one at a time,
    // so the columns do not shift when a save starts or ends.
    auto *last = new QWidget(this);
    last->setFixedWidth(kMenuColumn);
    auto *lastRow = new QHBoxLayout(last);
    lastRow->setContentsMargins(0, 0, 0, 0);
    lastRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    if (m_more)
        lastRow->addWidget(m_more, 0, Qt::AlignCenter);

    // The order of columns, the side margins and the spacing here must match the heading built in
    // rebuildRows().
    if (wide) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 8, 10);
        row->setSpacing(8);
        m_avatar->setFixedWidth(kAvatarColumn);
        row->addWidget(m_avatar);
        row->addWidget(m_nameColumn, 1);
        idBox->setFixedWidth(kIdColumn);
        row->addWidget(idBox, 0, Qt::AlignVCenter);
        m_resource->setFixedWidth(kResourceColumn);
        row->addWidget(m_resource, 0, Qt::AlignVCenter);
        for (const QString &key : kSwitchKeys) {
            auto *cell = new QWidget(this);
            cell->setFixedWidth(kSwitchColumn);
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(m_switches.value(key), 0, Qt::AlignCenter);
            row->addWidget(cell);
        }
        row->addWidget(last);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 8, 10);
        column->setSpacing(6);
        auto *first = new QHBoxLayout;
        first->setSpacing(10);
        first->addWidget(m_avatar);
        first->addWidget(m_nameColumn, 1);
        first->addWidget(last);
        column->addLayout(first);
        auto *second = new QWidget(this);
        auto *flow = new FlowLayout(second, 12, 6);
        // Indents the second line by 50, the avatar column plus the gap of the first line.
        second->setContentsMargins(kAvatarColumn + 10, 0, 0, 0);
        flow->addWidget(idBox);
        flow->addWidget(m_resource);
        for (const QString &key : kSwitchKeys) {
            auto *pair = new QWidget(second);
            auto *h = new QHBoxLayout(pair);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            // The narrow layout has no heading row, so each switch carries its own caption.
            h->addWidget(muted(switchCaption(key), pair), 0, Qt::AlignVCenter);
            h->addWidget(m_switches.value(key), 0, Qt::AlignVCenter);
            flow->addWidget(pair);
        }
        column->addWidget(second);
    }
    // Fills in the texts, dimming and switch states, and has to come last because update() uses
    // the children made above. Saving and selection start as false; the section sets the real
    // values right after.
    update(member, false, false);
}

void StaffRow::update(const StaffMember &member, bool saving, bool selected)
{
    m_member = member;
    m_saving = saving;
    m_selected = selected;
    m_label->setText(member.label());
    m_inactive->setVisible(!member.active);
    // A LINE name "Amy" and a note "Mon" give "LINE：Amy・Mon"; with only one of them there is no
    // separator, and with neither the line is hidden.
    QStringList line;
    if (!member.lineName.isEmpty())
        line << tr("LINE：") + member.lineName;
    if (!member.note.isEmpty())
        line << member.note;
    m_line->setText(line.join(u"・"_s));
    m_line->setVisible(!line.isEmpty());
    m_line->setToolTip(plainToolTip(line.join(u"・"_s)));
    m_avatarDim->setOpacity(member.active ? 1.0 : kDimmed);
    m_nameDim->setOpacity(member.active ? 1.0 : kDimmed);
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(staffSwitchValue(member, it.key()));
        it.value()->setEnabled(m_editable && !saving);
    }
    m_spinner->setVisible(saving);
    if (m_more)
        m_more->setVisible(!saving);
    // Repaints for a changed selection, which only paintEvent() draws. The class name is needed
    // because StaffRow::update() hides the base method.
    QWidget::update();
}

ToggleSwitch *StaffRow::switchFor(const QString &key) const { return m_switches.value(key, nullptr); }

// Visibility is asked relative to the row, so the answer is right even while the window is not
// shown.
QString StaffRow::lineText() const { return m_line->isVisibleTo(const_cast<StaffRow *>(this)) ? m_line->text() : QString(); }

bool StaffRow::showsInactivePill() const { return !m_inactive->isHidden(); }

qreal StaffRow::dimming() const { return m_nameDim->opacity(); }

void StaffRow::openMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(tr("編輯"));
    edit->setEnabled(!m_saving);
    QAction *perf = menu->addAction(m_selected ? tr("收起業績") : tr("查看業績"));
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("刪除"));
    remove->setEnabled(!m_saving);
    remove->setObjectName(u"staffDeleteAction"_s);
    // The selection goes by the id taken when the menu opens, while edit and remove pass the
    // member the row holds when they run. With this as the timer's context, a call still waiting
    // is dropped if the row is destroyed first.
    const qint64 id = m_member.id;
    // After the menu's own event: the actions may rebuild this row.
    connect(edit, &QAction::triggered, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_actions.edit)
                m_actions.edit(m_member);
        });
    });
    connect(perf, &QAction::triggered, this, [this, id] {
        QTimer::singleShot(0, this, [this, id] {
            if (m_actions.select)
                m_actions.select(id);
        });
    });
    connect(remove, &QAction::triggered, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_actions.remove)
                m_actions.remove(m_member);
        });
    });
    popupBelow(menu, m_more);
}

void StaffRow::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter p(this);
    QColor tint = currentScheme().primary;
    tint.setAlphaF(0.08);
    p.fillRect(rect(), tint);
    p.fillRect(QRect(0, 0, 3, height()), currentScheme().primary);
}

void StaffRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a left release inside the row counts, so dragging off the row before letting go cancels
    // the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const qint64 id = m_member.id;
    QTimer::singleShot(0, this, [this, id] {
        if (m_actions.select)
            m_actions.select(id);
    });
}

// ---- StaffSection ----

StaffSection::StaffSection(bool editable, StaffRowActions actions, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_editable(editable), m_actions(std::move(actions)), m_network(network)
{
    setObjectName(u"staffSection"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 4);
    column->setSpacing(0);
    auto *title = new KitText(tr("員工"), textStyle(TextRole::titleMedium), content);
    title->setContentsMargins(20, 0, 20, 0);
    column->addWidget(title);
    m_subtitle = muted(QString(), content);
    m_subtitle->setContentsMargins(20, 2, 20, 10);
    column->addWidget(m_subtitle);
    auto *rows = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(rows);
    // The card has no margins so that dividers and the selection tint reach its edges; the title,
    // subtitle and rows bring their own side margins.
    outer->addWidget(new AppCard(content, QMargins(0, 0, 0, 0)));
}

QString StaffSection::subtitle() const { return m_subtitle->text(); }

StaffRow *StaffSection::rowFor(qint64 id) const
{
    for (StaffRow *r : m_rows)
        if (r->member().id == id)
            return r;
    return nullptr;
}

void StaffSection::setMembers(const QList<StaffMember> &members, const QSet<qint64> &saving,
                              std::optional<qint64> selected)
{
    // Rows can be reused only for the same ids in the same order: 1, 2, 3 becoming 1, 3, 2
    // rebuilds. The first call always rebuilds, even for an empty list, because m_laidOut is still
    // false.
    bool sameIds = m_laidOut && members.size() == m_rows.size();
    for (int i = 0; sameIds && i < members.size(); ++i)
        sameIds = m_rows[i]->member().id == members[i].id;
    // Stored before any rebuild because rebuildRows() reads these fields, also when a later resize
    // calls it.
    m_members = members;
    m_saving = saving;
    m_selected = selected;
    int active = 0;
    for (const StaffMember &m : members)
        active += m.active ? 1 : 0;
    // Five members with two inactive give "3 位在職・2 位已停用" and then the hint; the middle part is
    // left out when nobody is inactive.
    QString text = QString::number(active) + tr(" 位在職");
    if (const int inactive = int(members.size()) - active; inactive > 0)
        text += u"・"_s + QString::number(inactive) + tr(" 位已停用");
    text += tr("・點一位員工查看業績");
    m_subtitle->setText(text);
    if (!sameIds) {
        rebuildRows();
        return;
    }
    // With no selection the optional is empty and equals no id, so every row is updated as
    // unselected.
    for (int i = 0; i < members.size(); ++i)
        m_rows[i]->update(members[i], saving.contains(members[i].id), selected == members[i].id);
}

void StaffSection::rebuildRows()
{
    m_laidOut = true;
    // The only place where the layout mode is chosen, so m_wide always tells how the present rows
    // were built, and resizeEvent() can compare it with the width.
    m_wide = width() >= kWideFrom;
    clearLayout(m_rowsLayout);
    // The list and the heading pointer refer to widgets just cleared from the layout, so both are
    // reset before new ones are made.
    m_rows.clear();
    m_heading = nullptr;
    auto divider = [this] {
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setObjectName(u"staffDivider"_s);
        line->setAttribute(Qt::WA_StyledBackground);
        // HexArgb keeps the alpha of the border colour, which the default name format would drop.
        line->setStyleSheet(u"background-color: %1;"_s.arg(currentTokens().border.name(QColor::HexArgb)));
        return line;
    };
    if (m_wide) {
        m_heading = new QWidget;
        m_heading->setObjectName(u"staffHeading"_s);
        auto *row = new QHBoxLayout(m_heading);
        row->setContentsMargins(16, 6, 8, 6);
        row->setSpacing(8);
        // A width of 0 makes the heading stretch, as the name column does in a row. Only the
        // switch headings have a tip, and they are centred because the switches below them are.
        auto head = [&](const QString &text, int width, const QString &tip = {}) {
            auto *t = new KitText(text, textStyle(TextRole::labelMedium).withWeight(600), m_heading);
            t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
            if (!tip.isEmpty()) {
                t->setToolTip(plainToolTip(tip));
                t->setTextAlignment(Qt::AlignCenter);
            }
            if (width > 0)
                t->setFixedWidth(width);
            row->addWidget(t, width > 0 ? 0 : 1);
            return t;
        };
        auto *spacer = new QWidget(m_heading);
        spacer->setFixedWidth(kAvatarColumn);
        row->addWidget(spacer);
        head(tr("員工"), 0);
        head(tr("LINE userId"), kIdColumn);
        head(tr("預約人員"), kResourceColumn);
        for (const QString &key : kSwitchKeys)
            head(switchCaption(key), kSwitchColumn, switchTip(key))->setObjectName(u"heading-"_s + key);
        auto *menuSpacer = new QWidget(m_heading);
        menuSpacer->setFixedWidth(kMenuColumn);
        row->addWidget(menuSpacer);
        m_rowsLayout->addWidget(m_heading);
    }
    for (int i = 0; i < m_members.size(); ++i) {
        // The wide layout has a divider under the heading too, so three members get three dividers
        // there and two in the narrow one.
        if (m_wide || i > 0)
            m_rowsLayout->addWidget(divider());
        auto *row = new StaffRow(m_members[i], m_wide, m_editable, m_actions, m_network);
        // The constructor showed the row as neither saving nor selected, so the stored state is
        // applied here; without it a resize would lose the spinner and the selection.
        row->update(m_members[i], m_saving.contains(m_members[i].id), m_selected == m_members[i].id);
        m_rows.append(row);
        m_rowsLayout->addWidget(row);
    }
}

void StaffSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before the first setMembers() there is nothing to lay out, and later only a change across
    // the limit matters. The rebuild waits until the resize event is over, so it does not replace
    // children in the middle of it.
    if (m_laidOut && (width() >= kWideFrom) != m_wide)
        QTimer::singleShot(0, this, [this] {
            // Checked again because the width may have gone back meanwhile: from 900 to 870 and
            // back to 900 before the timer runs needs no rebuild.
            if ((width() >= kWideFrom) != m_wide)
                rebuildRows();
        });
}

} // namespace tovalia

#include "moc_staff_rows.cpp"
