/*
 * Builds the phone layout's account page and keeps it current. The constructor lays out the cards
 * once, leaving the shop and account values empty, and refresh() fills these from the auth
 * controller, the workspace controller and the cross-account watcher. The changed signals of those
 * three run refresh() again, as does setHooks(). The free functions choose the shown texts and
 * their fallbacks and hold no state. Log-out and update go to a hook when one is set and to the
 * app's own flow otherwise.
 */
#include "mobile/mobile_more_page.h"

#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "mobile/delete_account_dialog.h"
#include "models/shell/oa_switcher_model.h"
#include "theme/theme_manager.h"
#include "widgets/shell/app_update.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/mobile_blocks.h"
#include "widgets/shell/confirm_logout.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"MobileMorePage"};

QColor muted(const AppTheme &t) { return t.scheme.onSurfaceVariant; }

// Text of spaces alone counts as empty, but other text comes back untrimmed: "  " gives nullopt, "
// A " stays " A ".
std::optional<QString> nonEmpty(const QString &s)
{
    if (s.trimmed().isEmpty())
        return std::nullopt;
    return s;
}

// A kit icon painted in one colour of the theme, passing the mouse to the row beneath it.
QWidget *iconView(Icon icon, int size, std::function<QColor()> color, QWidget *parent)
{
    auto *view = new KitIconView(lineIcon(icon), size, std::move(color), parent);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// A plain count on the badge colour, without an upper cap; hidden at 0.
class NumberPill : public QWidget {
public:
    explicit NumberPill(QWidget *parent) : QWidget(parent)
    {
        setFont(appFont(TextStyle{11, 700, 0, 1.0}));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        hide();
    }

    void setCount(int count)
    {
        // Stored first, since text() and sizeHint() read it; updateGeometry() then makes the
        // layout ask for the new width. A negative count behaves like 0.
        m_count = count;
        setVisible(count > 0);
        setAccessibleName(text());
        updateGeometry();
        update();
    }
    QString text() const { return m_count > 0 ? QString::number(m_count) : QString(); }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // The minimum equals the height, so a short number sits in a circle and a longer one
        // stretches it: a text 7 wide needs 17 and gets 18, one 21 wide gets 31.
        return {std::max(18, int(std::ceil(fm.horizontalAdvance(text()) + 10))), 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, width(), 18);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTokens().badge);
        p.drawRoundedRect(box, 9, 9);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(box, Qt::AlignCenter, text());
    }

private:
    int m_count = 0;
};

QWidget *notificationRow(Icon icon, const QString &title, const QString &description, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    // Aligned to the top so that the icon stays beside the title when the description runs over
    // several lines.
    h->addWidget(iconView(icon, 22, [] { return currentScheme().primary; }, row), 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *t = new KitText(title, TextStyle{15, 600, 0, 1.35}, row);
    auto *d = new KitText(description, TextStyle{13, 400, 0, 1.4}, row);
    d->setColorFn(muted);
    v->addWidget(t);
    v->addWidget(d);
    h->addLayout(v, 1);
    return row;
}

} // namespace

// ---- Pure rules ------------------------------------------------------------------------------

QString mobileRoleLabel(const QString &role) { return roleLabel(role); }

// Tries the workspace's display name, the current workspace in the auth controller, the last
// status and finally a fixed text. A blank name counts as missing at each step, so the next source
// is asked. `ws` may be null.
QString mobileShopName(const AuthController &auth, const WorkspaceController *ws)
{
    if (ws) {
        if (auto name = ws->shopDisplayName(); name && nonEmpty(*name))
            return *name;
    }
    if (auto current = auth.currentWorkspace(); current && nonEmpty(current->shopName))
        return current->shopName;
    if (auth.status() && nonEmpty(auth.status()->shopName))
        return auth.status()->shopName;
    return uiText("我的店家");
}

// The count appears from two accounts on: role "R" with 1 gives "R", with 3 it gives "R · 共 3
// 個官方帳號".
QString mobileShopLine(const QString &roleLabel, int workspaceCount)
{
    if (workspaceCount < 2)
        return roleLabel;
    return roleLabel + uiText(" · 共 ") + QString::number(workspaceCount) + uiText(" 個官方帳號");
}

// Reads line_bot.picture_url from the raw status and checks the type at each level, so a missing
// status, a line_bot that is no object or a picture that is no string gives an empty URL.
QString botPictureOf(const std::optional<CloudStatus> &status)
{
    if (!status)
        return {};
    const Json &bot = member(status->raw, "line_bot");
    if (!bot.is_object())
        return {};
    const Json &picture = member(bot, "picture_url");
    if (!picture.is_string())
        return {};
    return jsonString(picture);
}

// `latestVersion` is read only when there is an update, so it may be empty otherwise. "1.2.0" and
// "1.3.0" with an update give "1.2.0（可更新到 1.3.0）".
QString mobileVersionText(const QString &appVersion, const QString &latestVersion, bool updateAvailable)
{
    if (!updateAvailable)
        return appVersion;
    return appVersion + uiText("（可更新到 ") + latestVersion + uiText("）");
}

// A workspace controller decides alone, even if its role is empty; the auth controller's sources
// count only without one. When no role is known there either, the result is "owner", which
// isOwner() also goes by.
QString mobileRoleOf(const AuthController &auth, const WorkspaceController *ws)
{
    if (ws)
        return ws->role();
    if (auto current = auth.currentWorkspace())
        return current->role;
    return auth.role().value_or(u"owner"_s);
}

// ---- MobileInfoRow ---------------------------------------------------------------------------

MobileInfoRow::MobileInfoRow(const QString &label, QWidget *parent) : KitPressable(parent)
{
    setMinimumHeight(kMinHeight);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 8, 0, 9);
    h->setSpacing(8);
    m_label = new KitText(label, TextStyle{15, 500, 0, 1.3}, this);
    m_label->setMaxLines(1);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_value = new KitText({}, TextStyle{15, 400, 0, 1.3}, this);
    m_value->setMaxLines(1);
    m_value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value takes the width that the label and chevron leave, and its own length does not
    // widen the row.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_chevron = iconView(Icon::chevronRight, 18, [] { return currentTokens().textFaint; }, this);
    m_chevron->hide();
    h->addWidget(m_label, 0, Qt::AlignVCenter);
    h->addWidget(m_value, 1, Qt::AlignVCenter);
    h->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Connected once, and m_action is looked up at the click, so setAction() can replace or clear
    // it without touching the connection.
    connect(this, &KitPressable::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setKitAccessible(this, QAccessible::StaticText, label);
    restyle();
}

QString MobileInfoRow::label() const { return m_label->text(); }
QString MobileInfoRow::value() const { return m_value->text(); }

void MobileInfoRow::setValue(const QString &value)
{
    // refresh() sets the values again on each change signal; an unchanged text ends here. A
    // changed one needs restyle(), because the value's colour and the accessible name depend on
    // it.
    if (m_value->text() == value)
        return;
    m_value->setText(value);
    restyle();
}

// An empty function turns the row back into plain text: not clickable, no chevron, and the static
// text role for screen readers. m_action must be stored before restyle(), which reads it.
void MobileInfoRow::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setClickable(bool(m_action));
    m_chevron->setVisible(bool(m_action));
    setKitAccessible(this, m_action ? QAccessible::Button : QAccessible::StaticText, m_label->text());
    restyle();
}

void MobileInfoRow::setDanger(bool danger)
{
    m_danger = danger;
    restyle();
}

void MobileInfoRow::restyle()
{
    // The value is accented only when the row has an action and a value. The log-out row has an
    // action but no value, so its danger colour on the label is what marks it.
    const bool accent = m_action && !m_value->text().isEmpty();
    // `accent` is captured as it is now, so a later change of action or value needs another
    // restyle(); the theme comes in as an argument.
    m_value->setColorFn([accent](const AppTheme &t) { return accent ? t.scheme.primary : t.scheme.onSurfaceVariant; });
    if (m_danger)
        m_label->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    else
        m_label->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
    const QString value = m_value->text();
    // setAction() hands setKitAccessible() the label alone, so this runs after it to include the
    // value: "App 版本" with "1.2.0" reads "App 版本 1.2.0".
    setAccessibleName(value.isEmpty() ? m_label->text() : m_label->text() + u" "_s + value);
}

void MobileInfoRow::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    // Pressed is tested first, because a row under a pressed mouse is usually hovered too and
    // would otherwise show the weaker hover colour.
    if (isPressed())
        p.fillRect(rect(), t.highlightColor());
    else if (isHovered())
        p.fillRect(rect(), t.hoverColor());
    // Drawn after the background, which covers the full height and would hide the divider.
    p.fillRect(QRect(0, height() - 1, width(), 1), t.tokens.border);
    if (hasVisibleFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.tokens.focusRing, 2));
        // The pen is 2 wide and centred on the rectangle, hence the inset. The extra unit at the
        // bottom spares the divider: in a row 48 high the lower stroke covers 45 to 47 and the
        // divider 47 to 48.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -2));
    }
}

// ---- MobileMorePage --------------------------------------------------------------------------

MobileMorePage::MobileMorePage(AuthController *auth, WorkspaceController *ws, CrossOaWatcher *cross, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_ws(ws), m_cross(cross)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized with the viewport, so long texts have to fit the width; the page
    // scrolls only vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns the fill on
    scroll->viewport()->setAutoFillBackground(false);

    // 1. Title.
    column->addWidget(new MobilePageTitle(tr("我的"), {}, nullptr, content));
    column->addSpacing(4);

    // 2. The shop.
    auto *shop = new QWidget;
    auto *shopRow = new QHBoxLayout(shop);
    shopRow->setContentsMargins(0, 0, 0, 0);
    shopRow->setSpacing(12);
    // Name and picture are set by refresh(). Without a workspace the avatar gets a null nam() here
    // and an empty picture URL there.
    m_avatar = new ContactAvatar({}, {}, 24, ws ? ws->nam() : nullptr, shop);
    shopRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    m_shopName = new KitText({}, TextStyle{16, 700, 0, 1.3}, shop);
    m_shopName->setMaxLines(1);
    // A long shop name gets the width left over and cannot push the switch label out of the card.
    m_shopName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_shopLine = new KitText({}, TextStyle{13, 400, 0, 1.4}, shop);
    m_shopLine->setColorFn(muted);
    m_shopLine->setMaxLines(1);
    m_shopLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_shopName);
    names->addWidget(m_shopLine);
    shopRow->addLayout(names, 1);
    // Only a visual cue with no click handling of its own: refresh() puts the tap action on the
    // whole shop card.
    m_switch = new QWidget(shop);
    auto *switchRow = new QHBoxLayout(m_switch);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(6);
    auto *switchLabel = new KitText(tr("切換"), TextStyle{14, 600, 0, 1.3}, m_switch);
    switchLabel->setColorFn([](const AppTheme &t) { return t.scheme.primary; });
    switchRow->addWidget(switchLabel, 0, Qt::AlignVCenter);
    // NumberPill is local to this file, so the member holds it under a base type, and refresh()
    // and switchBadgeText() cast it back with static_cast. Another class here would make those
    // casts invalid.
    m_switchBadge = new NumberPill(m_switch);
    switchRow->addWidget(m_switchBadge, 0, Qt::AlignVCenter);
    shopRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_shopCard = new MobileCard(shop, QMargins(16, 14, 16, 14), content);
    column->addWidget(m_shopCard);

    // 3. Phone notifications.
    column->addSpacing(8);
    column->addWidget(new MobileSectionTitle(tr("手機通知"), {}, {}, content));
    auto *notices = new QWidget;
    auto *noticeColumn = new QVBoxLayout(notices);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(6);
    // These rows only describe the kinds of notification and hold no setting; the hint below sends
    // the user to the phone's own settings.
    noticeColumn->addWidget(
        notificationRow(Icon::calendar, tr("新預約、取消與改期"), tr("顧客在 LINE 預約、取消或改期時"), notices));
    noticeColumn->addWidget(notificationRow(Icon::person, tr("顧客找真人"), tr("AI 答不出來或顧客要求真人時"), notices));
    noticeColumn->addWidget(notificationRow(Icon::warning, tr("AI 異常"), tr("API key 失效或額度用完時"), notices));
    auto *settingsHint =
        new KitText(tr("要關閉或調整通知，請到手機的「設定」→「通知」→「Tovalia」。"), TextStyle{13, 400, 0, 1.45}, notices);
    settingsHint->setColorFn(muted);
    noticeColumn->addSpacing(4);
    noticeColumn->addWidget(settingsHint);
    column->addWidget(new MobileCard(notices, QMargins(16, 12, 16, 14), content));

    // 4. The desktop console.
    auto *desktop = new QWidget;
    auto *desktopRow = new QHBoxLayout(desktop);
    desktopRow->setContentsMargins(0, 0, 0, 0);
    desktopRow->setSpacing(12);
    desktopRow->addWidget(new MobileDesktopIcon(22, desktop), 0, Qt::AlignTop);
    auto *desktopText = new QVBoxLayout;
    desktopText->setContentsMargins(0, 0, 0, 0);
    desktopText->setSpacing(4);
    desktopText->addWidget(new KitText(tr("其他設定請用電腦版"), TextStyle{15, 600, 0, 1.35}, desktop));
    auto *desktopBody = new KitText(
        tr("知識庫與 AI 設定、服務項目與營業時間、員工、顧客名冊、群發、圖文選單、報表、部署與備份，都在電腦版的Tovalia App。"),
        TextStyle{13, 400, 0, 1.45}, desktop);
    desktopBody->setColorFn(muted);
    desktopText->addWidget(desktopBody);
    desktopRow->addLayout(desktopText, 1);
    column->addWidget(new MobileCard(desktop, QMargins(16, 14, 16, 14), content));

    // 5. The account.
    column->addSpacing(8);
    column->addWidget(new MobileSectionTitle(tr("帳號"), {}, {}, content));
    auto *account = new QWidget;
    auto *accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(0);
    m_email = new MobileInfoRow(tr("會員"), account);
    m_version = new MobileInfoRow(tr("App 版本"), account);
    m_logout = new MobileInfoRow(tr("登出"), account);
    m_logout->setDanger(true);
    // The hook is looked up at the tap, so one set after construction still counts.
    // confirmLogout() returns a task that nobody here waits for, which is why it is started
    // detached.
    m_logout->setAction([this] {
        if (m_hooks.confirmLogout)
            m_hooks.confirmLogout(this);
        else if (m_auth)
            startDetached(confirmLogout(this, m_auth), "sign-out confirmation");
    });
    accountColumn->addWidget(m_email);
    accountColumn->addWidget(m_version);
    accountColumn->addWidget(m_logout);
    column->addWidget(new MobileCard(account, QMargins(16, 0, 16, 0), content));

    // 6. The deletion.
    column->addSpacing(8);
    m_delete = new MobileToneButton(tr("刪除帳號"), MobileToneButton::Tone::muted, content);
    column->addWidget(m_delete, 0, Qt::AlignHCenter);
    connect(m_delete, &QPushButton::clicked, this, [this] { openDeleteAccount(); });
    // Takes up the spare height, so the cards stay at the top on a screen taller than the content.
    column->addStretch(1);

    // Each of the three objects may be null; the page then just gets no change signals from it.
    if (auth)
        connect(auth, &AuthController::changed, this, &MobileMorePage::refresh);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &MobileMorePage::refresh);
    if (cross)
        connect(cross, &CrossOaWatcher::changed, this, &MobileMorePage::refresh);
    // Has to come last, as it writes into the widgets created above.
    refresh();
}

MobileMorePage::~MobileMorePage() = default;

// Replaces the whole set of hooks, so one left empty in `hooks` is cleared, not kept from before.
void MobileMorePage::setHooks(MobileMoreHooks hooks)
{
    m_hooks = std::move(hooks);
    refresh();
}

// False without an auth controller.
bool MobileMorePage::isOwner() const
{
    return m_auth && mobileRoleOf(*m_auth, m_ws.data()) == u"owner"_s;
}

void MobileMorePage::refresh()
{
    // Without an auth controller the texts stay as they were last shown.
    if (!m_auth)
        return;
    const AuthController &auth = *m_auth;
    const WorkspaceController *ws = m_ws.data();

    const QString name = mobileShopName(auth, ws);
    m_shopName->setText(name);
    m_avatar->setName(name);
    // The picture comes from the workspace's cloud status, so without a workspace an earlier
    // picture is cleared.
    m_avatar->setPictureUrl(ws ? botPictureOf(ws->cloud()) : QString());
    const int count = int(auth.workspaces().size());
    m_shopLine->setText(mobileShopLine(mobileRoleLabel(mobileRoleOf(auth, ws)), count));
    // Must keep the same threshold as mobileShopLine(), so that the line names the number of
    // accounts exactly when the switch is shown.
    const bool several = count >= 2;
    m_switch->setVisible(several);
    // Set even for a single shop; the pill lies inside m_switch and is hidden along with it.
    // Without a watcher the count is 0.
    static_cast<NumberPill *>(m_switchBadge)->setCount(m_cross ? m_cross->otherTotal() : 0);
    // Set or cleared on each refresh, since the number of workspaces can change while the page
    // lives; with one shop the card must not react to taps.
    if (several)
        m_shopCard->setTapAction([this] { onShopTapped(); });
    else
        m_shopCard->setTapAction({});
    // Reads the two labels back, so it has to follow both setText() calls.
    m_shopCard->setAccessibleName(m_shopName->text() + u" "_s + m_shopLine->text());

    const QString email = auth.status() ? auth.status()->email : QString();
    // A missing status or a blank address shows a dash instead of an empty value.
    m_email->setValue(email.trimmed().isEmpty() ? u"—"_s : email);

    const bool update = auth.updateAvailable();
    m_version->setValue(
        mobileVersionText(auth.appVersion(), auth.status() ? auth.status()->latestVersion : QString(), update));
    // The version row can be tapped only while an update is available; the else branch takes the
    // action and the chevron away once it no longer is.
    if (update)
        m_version->setAction([this] {
            if (m_hooks.startAppUpdate)
                m_hooks.startAppUpdate(this);
            else if (m_auth)
                launchAppUpdate(this, m_auth);
        });
    else
        m_version->setAction({});
}

void MobileMorePage::onShopTapped()
{
    // There is no built-in picker to fall back on: without the hook a tap does nothing.
    if (m_hooks.openShopPicker)
        m_hooks.openShopPicker(this);
}

QString MobileMorePage::shopName() const { return m_shopName->text(); }
QString MobileMorePage::shopLine() const { return m_shopLine->text(); }
// isHidden() tells whether the switch itself was hidden; isVisible() would also be false while the
// page is not on screen.
bool MobileMorePage::showsSwitch() const { return !m_switch->isHidden(); }
// The number is kept while m_switch is hidden, so this can be non-empty even when showsSwitch() is
// false.
QString MobileMorePage::switchBadgeText() const { return static_cast<NumberPill *>(m_switchBadge)->text(); }

// Gives null, and opens nothing, without an auth controller. The owner flag is worked out at the
// moment of opening, from the role known then.
DeleteAccountDialog *MobileMorePage::openDeleteAccount()
{
    if (!m_auth)
        return nullptr;
    return openDeleteAccountDialog(this, m_auth, isOwner());
}

} // namespace tovalia

#include "moc_mobile_more_page.cpp"
