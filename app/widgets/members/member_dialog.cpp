/*
 * Builds the form for inviting or changing a member and turns what was entered into a MemberForm.
 * The constructor lays out the fields, fills the bound resources from the member and ends with
 * choose(), the one place that sets the role's marks, the staff section and the submit button.
 * Role and resource ticks are kept in m_role and m_res, and the widgets only mirror them. submit()
 * sets m_tried, from which point errors may show, then stores the form, emits it and closes the
 * dialog.
 */
#include "widgets/members/member_dialog.h"

#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/members/member_roles.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kContentWidth = 512;

KitText *heading(const QString &text)
{
    return new KitText(text, textStyle(TextRole::titleSmall).withWeight(600));
}

// The dialog's content, filled in by the dialog's constructor.
QWidget *emptyBody()
{
    auto *body = new QWidget;
    // The constructor finds the body again by this name, so the two strings must stay the same;
    // otherwise findChild gives null and the next line dereferences it.
    body->setObjectName(u"memberDialogContent"_s);
    body->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return body;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
    return label;
}

} // namespace

// ---- MemberRoleOption

MemberRoleOption::MemberRoleOption(const QString &role, bool enabled, QWidget *parent)
    : KitPressable(parent), m_role(role), m_choosable(enabled)
{
    const MemberRoleInfo info = memberRole(role);
    setObjectName(u"roleOption-"_s + role);
    setClickable(enabled);
    // The row itself takes no keyboard focus; the radio button inside it does, so Tab stops once
    // per role.
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    m_radio = new QRadioButton(this);
    // Each radio has its own option as parent, so Qt would not group them anyway.
    // MemberDialog::choose keeps a single one marked.
    m_radio->setAutoExclusive(false);
    m_radio->setEnabled(enabled);
    row->addWidget(m_radio, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // labelText() reads m_role and m_choosable, both set in the initialiser list before this call.
    m_label = new KitText(labelText(), textStyle(TextRole::bodyMedium).withWeight(600), this);
    column->addWidget(m_label);
    auto *description = wrappedMutedKitText(info.description, TextRole::bodySmall, this);
    column->addWidget(description);
    row->addLayout(column, 1);
    m_radio->setAccessibleName(labelText());
    if (!enabled) {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    }
    connect(this, &KitPressable::clicked, this, &MemberRoleOption::chosen);
    // Qt has already toggled the radio when this runs: a click on the chosen role would leave it
    // unticked. The tick is put back first and changes only when the dialog answers chosen() with
    // setChosen().
    connect(m_radio, &QRadioButton::clicked, this, [this] {
        m_radio->setChecked(m_chosen); // the dialog decides
        if (m_choosable)
            Q_EMIT chosen();
    });
}

// Looks the label up by role key at each call. The suffix uses MemberDialog's translation context,
// although this is another class.
QString MemberRoleOption::labelText() const
{
    const QString label = memberRole(m_role).label;
    return m_choosable ? label : label + MemberDialog::tr("（只有店主可以指派）");
}

// Only shows the state and emits no chosen(), so the dialog can call it on each option without
// starting another round.
void MemberRoleOption::setChosen(bool chosen)
{
    m_chosen = chosen;
    m_radio->setChecked(chosen);
    update();
}

void MemberRoleOption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    // Half of the 1.5 pen used for the chosen state, so that the border, which is centred on the
    // rectangle's edge, is not cut off by the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (m_chosen) {
        p.setBrush(withAlpha(t.scheme.primary, t.scheme.isDark ? 0.16 : 0.08));
        p.setPen(QPen(t.scheme.primary, 1.5));
    } else {
        // Hover shows only on a role that can be picked.
        p.setBrush(isHovered() && m_choosable ? t.tokens.rowHover : Qt::transparent);
        p.setPen(QPen(t.tokens.border, 1));
    }
    p.drawRoundedRect(r, 10, 10);
}

// ---- MemberDialog

MemberDialog::MemberDialog(std::optional<Member> member, std::optional<QList<MemberResource>> resources,
                           std::optional<QString> resourceError, QStringList assignableRoles, QWidget *parent)
    : AppDialog(member ? tr("更改 ") + member->displayName() : tr("邀請員工"),
                lineIcon(member ? Icon::manageAccounts : Icon::personAdd), emptyBody(), parent),
      m_member(std::move(member)), m_resources(std::move(resources)), m_resourceError(std::move(resourceError)),
      m_assignable(std::move(assignableRoles))
{
    setObjectName(u"memberDialog"_s);
    setMaxWidth(560);
    setScrollable(true);
    setShowClose(true);
    // The initialiser list has moved the parameters into the members, so from here on only
    // m_member and its siblings may be read.
    if (m_member)
        setSubtitle(m_member->email);

    auto *body = findChild<QWidget *>(u"memberDialogContent"_s);
    auto *column = static_cast<QVBoxLayout *>(body->layout());

    // The email field exists only for an invitation. Elsewhere a null m_email stands for editing,
    // and m_emailError is then null too.
    if (!m_member) {
        auto *intro = wrappedKitText(tr("對方會收到 Email 邀請；用該信箱註冊或登入官網帳號後，就能在 App 進入你的店家。"),
                                     textStyle(TextRole::bodyMedium), body);
        intro->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        column->addWidget(intro);
        column->addSpacing(10);
        QLabel *label = fieldLabel(tr("電子郵件"), body);
        column->addWidget(label);
        m_email = new QLineEdit(body);
        m_email->setObjectName(u"memberEmail"_s);
        m_email->addAction(lineIcon(Icon::mail), QLineEdit::LeadingPosition);
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        m_email->setAccessibleName(tr("電子郵件"));
        label->setBuddy(m_email);
        column->addWidget(m_email);
        m_emailError = new QLabel(body);
        m_emailError->setObjectName(u"memberEmailError"_s);
        m_emailError->setTextFormat(Qt::PlainText);
        m_emailError->setFont(appFont(TextRole::bodySmall));
        QPalette palette = m_emailError->palette();
        palette.setColor(QPalette::WindowText, currentScheme().error);
        m_emailError->setPalette(palette);
        m_emailError->hide();
        column->addWidget(m_emailError);
        // Runs at each keystroke but shows nothing until the first attempt to submit; after that
        // the error comes and goes as the text is corrected.
        connect(m_email, &QLineEdit::textChanged, this, &MemberDialog::refreshEmailError);
        column->addSpacing(8);
    }

    QLabel *nameLabel = fieldLabel(tr("姓名或暱稱（選填）"), body);
    column->addWidget(nameLabel);
    m_name = new QLineEdit(body);
    m_name->setObjectName(u"memberName"_s);
    m_name->addAction(lineIcon(Icon::badge), QLineEdit::LeadingPosition);
    // Counts code points and not QString's UTF-16 units, so an emoji that takes two units uses up
    // one of the 40 places.
    m_name->setValidator(new TextLimitValidator(TextLimit(kMaxName, TextLimit::Unit::codePoints), m_name, {},
                                                TextLimitValidator::Overflow::cut));
    m_name->setAccessibleName(tr("姓名或暱稱（選填）"));
    nameLabel->setBuddy(m_name);
    if (m_member)
        m_name->setText(m_member->name);
    column->addWidget(m_name);
    column->addSpacing(14);

    column->addWidget(heading(tr("角色")));
    column->addSpacing(2);
    // The starting role is the member's own, else front desk, else the first one allowed. With
    // only staff assignable it is staff; with an empty list it stays empty and the submit button
    // ends up disabled.
    if (m_member) {
        m_role = m_member->role;
    } else if (m_assignable.contains(u"frontdesk"_s)) {
        m_role = u"frontdesk"_s;
    } else if (!m_assignable.isEmpty()) {
        m_role = m_assignable.first();
    }
    // Owner is not offered. When an owner is edited, m_role holds that key while no option is
    // marked. The lambda copies key, as the loop's list is gone by the time of a click.
    for (const QString &key : {u"manager"_s, u"frontdesk"_s, u"staff"_s}) {
        auto *option = new MemberRoleOption(key, m_assignable.contains(key), body);
        connect(option, &MemberRoleOption::chosen, this, [this, key] { choose(key); });
        m_options.append(option);
        column->addWidget(option);
    }

    m_staffBox = new QWidget(body);
    auto *staff = new QVBoxLayout(m_staffBox);
    staff->setContentsMargins(0, 14, 0, 0);
    staff->setSpacing(6);
    staff->addWidget(heading(tr("負責的人員／資源")));
    staff->addWidget(wrappedMutedKitText(tr("服務人員只看得到這些人員／資源的預約。"), TextRole::bodySmall, m_staffBox));
    m_resourceColumn = new QVBoxLayout;
    m_resourceColumn->setSpacing(6);
    staff->addLayout(m_resourceColumn);
    m_warning = wrappedKitText(tr("沒有綁定時，這位服務人員看不到任何預約。"), textStyle(TextRole::bodySmall), m_staffBox);
    m_warning->setObjectName(u"memberResourceWarning"_s);
    m_warning->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    staff->addWidget(m_warning);
    column->addWidget(m_staffBox);
    if (m_member)
        for (qint64 id : m_member->resourceIds)
            m_res.insert(id);
    // Needs m_res filled, since the chips take their ticks from it, and needs the staff box and
    // its column to exist.
    rebuildResources();

    m_cancel = textButton(tr("取消"));
    m_submit = filledButton(m_member ? tr("儲存") : tr("寄出邀請"));
    m_submit->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &MemberDialog::submit);
    setActions({m_cancel, m_submit});

    // Comes after the buttons, because choose() also enables or disables m_submit. Passing the
    // current role gets past its check even if that role may not be assigned.
    choose(m_role);
    refreshWarning();
    if (m_email)
        m_email->setFocus();
}

MemberRoleOption *MemberDialog::roleOption(const QString &role) const
{
    for (MemberRoleOption *o : m_options)
        if (o->role() == role)
            return o;
    return nullptr;
}

// A QSet has no fixed order, so the ids are sorted: 7 and 3 come out as 3, 7. An id from the
// member that has no chip in the list remains in the set and is returned as well.
QList<qint64> MemberDialog::chosenResources() const
{
    QList<qint64> ids(m_res.cbegin(), m_res.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// isVisibleTo() asks whether the text would show once the dialog does, so this also works before
// the dialog is opened. With another role than staff the box is hidden and the result is empty.
QString MemberDialog::resourceNote() const
{
    return m_resourceText && m_resourceText->isVisibleTo(this) ? m_resourceText->text() : QString();
}

bool MemberDialog::showsResourceWarning() const { return m_warning->isVisibleTo(this); }

// Sets the role and brings all that depends on it into line. A role that may not be assigned is
// refused unless it is already current: a manager edited by someone who can give only staff keeps
// that role, but after a switch to staff there is no way back to it.
void MemberDialog::choose(const QString &role)
{
    // A role the options do not offer (an unknown one kept from the member) stays until one is chosen.
    if (MemberRoleOption *option = roleOption(role); option && !option->isChoosable() && role != m_role)
        return;
    m_role = role;
    for (MemberRoleOption *o : m_options)
        o->setChosen(o->role() == m_role);
    // Only hides the section. The ticks in m_res survive, so going from staff to another role and
    // back loses nothing.
    m_staffBox->setVisible(m_role == u"staff"_s);
    refreshWarning();
    // Without a role to give, there is nothing to invite with.
    if (m_submit)
        m_submit->setEnabled(!m_role.isEmpty());
}

// Empties the column and fills it with either a note or the chips. Both are made anew, so pointers
// to the old widgets must not be kept.
void MemberDialog::rebuildResources()
{
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget goes through deleteLater() in case one of its own signals is still being handled.
    while (QLayoutItem *item = m_resourceColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_chips.clear();
    m_resourceText = nullptr;
    // No list at all means loading, or failed if there is an error text; an empty list means it
    // was loaded and holds nothing. Each case has its own note, and only a failure is shown in the
    // error colour.
    if (!m_resources || m_resources->isEmpty()) {
        QString text;
        bool error = false;
        if (!m_resources) {
            error = m_resourceError.has_value();
            text = error ? *m_resourceError : tr("載入中…");
        } else {
            text = tr("還沒有人員或資源，請先到「預約 › 人員與資源」新增。");
        }
        m_resourceText = wrappedKitText(text, textStyle(TextRole::bodySmall), m_staffBox);
        m_resourceText->setObjectName(u"memberResourceNote"_s);
        if (error)
            m_resourceText->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        else
            m_resourceText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        m_resourceColumn->addWidget(m_resourceText);
        return;
    }
    auto *box = new QWidget(m_staffBox);
    auto *flow = new FlowLayout(box, 8, 8);
    for (const MemberResource &r : *m_resources) {
        const QString label = r.active ? r.name : r.name + tr("（停用）");
        QPushButton *chip = outlinedButton(plainActionText(label), box);
        chip->setCheckable(true);
        // Ticked before toggled is connected, so that building the chips does not write to m_res.
        chip->setChecked(m_res.contains(r.id));
        chip->setAccessibleName(label);
        const qint64 id = r.id;
        connect(chip, &QPushButton::toggled, this, [this, id](bool on) {
            if (on)
                m_res.insert(id);
            else
                m_res.remove(id);
            refreshWarning();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_resourceColumn->addWidget(box);
}

// Warns only after an attempt to submit, and only if there is something to bind: with two
// resources loaded and none ticked it shows, with an empty list the note already says enough. The
// role is not checked, since the staff box hides the warning for other roles.
void MemberDialog::refreshWarning()
{
    const bool show = m_tried && m_res.isEmpty() && m_resources && !m_resources->isEmpty();
    m_warning->setVisible(show);
}

void MemberDialog::refreshEmailError()
{
    if (!m_email)
        return;
    const std::optional<QString> error = m_tried ? memberEmailError(m_email->text()) : std::nullopt;
    m_emailError->setText(error.value_or(QString()));
    m_emailError->setVisible(error.has_value());
    m_email->setProperty(kInputErrorProperty, error.has_value());
    // A style does not look at a changed dynamic property by itself; taking the style off and
    // putting it on again makes it apply the error look.
    m_email->style()->unpolish(m_email);
    m_email->style()->polish(m_email);
    m_email->update();
}

// Only a missing role or a bad email stops it. A staff member without resources is let through, so
// the warning is seen when the email keeps the dialog open.
void MemberDialog::submit()
{
    // The button is disabled in this case, but the method is public and can be called without it.
    if (m_role.isEmpty())
        return;
    m_tried = true;
    refreshEmailError();
    refreshWarning();
    if (m_email && memberEmailError(m_email->text())) {
        scrollIntoView(m_emailError);
        return;
    }
    MemberForm form;
    // A typed address is trimmed and lower-cased; when editing, the stored one is passed on
    // unchanged.
    form.email = m_email ? m_email->text().trimmed().toLower() : m_member->email;
    form.name = m_name->text().trimmed();
    form.role = m_role;
    form.resourceIds = chosenResources();
    // Stored before the signal, so that a receiver calling form() already finds it. After a cancel
    // it stays unset.
    m_form = form;
    Q_EMIT submitted(form);
    accept();
}

} // namespace tovalia

#include "moc_member_dialog.cpp"
