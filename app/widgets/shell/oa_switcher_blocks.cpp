/*
 * Builds two blocks for the settings: the list of the owner's accounts with buttons to switch or
 * add, and the choice between drop-down and tabs. The accounts block reads its controllers anew on
 * their changed signals, has oaAccountRows turn them into comparable rows, and rebuilds its
 * widgets only when those rows differ. A click on a switch button calls the controller and leaves
 * the rows alone. The mode block works the same way: choose hands the mode to the preferences, and
 * refresh shows what the preferences hold. Visibility, rows and help text come from free functions
 * that need no widgets.
 */
#include "widgets/shell/oa_switcher_blocks.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/shell/create_oa_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

constexpr UiText uiText{"OaAccountsBlock"};

// The slot number (or a storefront) on the overview group's tint.
class SlotSquare : public QWidget {
public:
    SlotSquare(std::optional<int> slot, QWidget *parent) : QWidget(parent), m_slot(slot) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read at each paint instead of being stored, so a repaint after a theme change picks up
        // the new tint.
        const GroupTint tint = currentTokens().groupColor(QStringLiteral("overview"));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint.tint);
        p.drawRoundedRect(rect(), 9, 9);
        if (m_slot) {
            p.setPen(tint.solid);
            p.setFont(appFont(TextStyle{15, 700, 0, 1.0}));
            p.drawText(rect(), Qt::AlignCenter, QString::number(*m_slot));
        } else {
            // An icon of 20 centred in the square of 34 leaves a margin of 7 on each side.
            lineIcon(Icon::store, tint.solid).paint(&p, QRect(7, 7, 20, 20));
        }
    }

private:
    std::optional<int> m_slot;
};

class IndentedDivider : public QWidget {
public:
    explicit IndentedDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The indent of 66 is where a row's texts begin: left margin 20, slot square 34 and
        // spacing 12, as set in OaAccountsBlock::refresh. Changing one of those means changing
        // this number too.
        p.fillRect(QRect(66, 0, width() - 66, 1), currentTokens().border);
    }
};

} // namespace

// One owned workspace in the list is enough. The role counts only when the list is empty: a list
// holding nothing but memberships gives false even if the current role is "owner".
bool oaAccountsVisibleFor(const QList<WorkspaceRef> &list, const QString &currentRole)
{
    for (const WorkspaceRef &w : list)
        if (w.isOwner())
            return true;
    return list.isEmpty() && currentRole == QLatin1String("owner");
}

QList<OaAccountRow> oaAccountRows(const OaSwitcherModel &model, const OaAccountFacts &facts)
{
    QList<OaAccountRow> rows;
    if (!model.owned().isEmpty()) {
        for (const WorkspaceRef &ref : model.owned()) {
            OaAccountRow row;
            row.workspaceId = ref.id;
            row.name = ref.shopName.isEmpty() ? uiText("（未命名店家）") : ref.shopName;
            row.subtitle = OaSwitcherModel::subtitleOf(ref);
            row.slot = ref.slot;
            row.current = model.currentId() == ref.id;
            // For the current row the loaded workspace's status takes precedence over the one in
            // the list, and only this row uses the cloud result. The other rows show a deployed
            // workspace as deployed, without a statement about its connection.
            if (row.current)
                row.status = oaStatusOf(facts.workspace ? facts.workspace->status : ref.status, facts.cloud);
            else
                row.status = oaStatusOf(ref.status);
            rows.append(row);
        }
        return rows;
    }
    OaAccountRow row;
    // Without a current id this is the empty string. The row is marked current, so refresh makes
    // no switch button that would use it.
    row.workspaceId = model.currentId().value_or(QString());
    // The name is taken from the first source that has one: the workspace's display name, then the
    // account's shop name, then a general label. An empty display name counts as missing.
    if (facts.shopDisplayName && !facts.shopDisplayName->isEmpty())
        row.name = *facts.shopDisplayName;
    else if (!facts.accountShopName.isEmpty())
        row.name = facts.accountShopName;
    else
        row.name = uiText("目前的店家");
    row.subtitle = uiText("第 1 個官方帳號");
    row.slot = 1;
    // Without a loaded workspace the status text is empty, for which oaStatusOf returns nothing,
    // so the row has no pill.
    row.status = oaStatusOf(facts.workspace ? facts.workspace->status : QString(), facts.cloud);
    row.current = true;
    rows.append(row);
    return rows;
}

QString oaSwitchModeHelp(OaSwitchMode mode, int workspaceCount)
{
    if (mode == OaSwitchMode::Tabs) {
        QString text = uiText("主畫面最上方會有一排分頁，每個官方帳號一個；最後的「＋」可以新增官方帳號。");
        // The extra sentence appears for counts of 0 and 1; from 2 on it is left out.
        if (workspaceCount < 2)
            text += uiText("目前只有一個官方帳號，有兩個以上時才會出現分頁列。");
        return text;
    }
    return uiText("點左上角的店名打開選單切換官方帳號（預設）。");
}

// ---- OaAccountsBlock ----

OaAccountsBlock::OaAccountsBlock(AuthController *auth, WorkspaceController *workspace, QWidget *parent)
    : SettingsBlock(tr("LINE 官方帳號"), new QWidget, true, parent), m_auth(auth), m_workspace(workspace),
      m_rowsBox(new QWidget), m_rowsLayout(new QVBoxLayout(m_rowsBox)), m_add(tonalButton(tr("新增 LINE 官方帳號")))
{
    setSubtitle(tr("每個 LINE 官方帳號是一套獨立的雲端客服，顧客、預約、知識庫與員工各自分開。"));
    setAside(new AsideTip(lineIcon(Icon::info),
                          tr("部署在同一個 Cloudflare 帳號的官方帳號，會共用 AI 免費額度與每日請求數。")));

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    cardColumn->addWidget(m_rowsBox);
    m_add->setIcon(lineIcon(Icon::add, [] { return currentScheme().onSecondaryContainer; }));
    cardColumn->addWidget(new CardFooter(QString(), {m_add}));
    // The card has no margins of its own because each row brings its padding; the dividers can
    // then reach the card's right edge.
    auto *card = new AppCard(cardBody, QMargins(0, 0, 0, 0));
    auto *holder = child();
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(card);

    connect(m_add, &QPushButton::clicked, this, [this] {
        // The model is built at the click, so the add flow starts from the state of that moment
        // and not from the one at construction.
        if (m_auth)
            startAddLineAccount(this, m_auth, model());
    });
    if (auth)
        connect(auth, &AuthController::changed, this, &OaAccountsBlock::refresh);
    if (workspace)
        connect(workspace, &WorkspaceController::changed, this, &OaAccountsBlock::refresh);
    // Fills the list at once; the connections above only cover later changes.
    refresh();
}

bool OaAccountsBlock::visibleFor(const AuthController &auth, const WorkspaceController &workspace)
{
    return oaAccountsVisibleFor(auth.workspaces(), workspace.role());
}

OaSwitcherModel OaAccountsBlock::model() const
{
    // Without an auth controller the model is a default one; without a workspace controller the
    // name is unset and the member is not treated as the owner.
    if (!m_auth)
        return {};
    std::optional<QString> name;
    bool owner = false;
    if (m_workspace) {
        name = m_workspace->shopDisplayName();
        owner = m_workspace->role() == QLatin1String("owner");
    }
    return OaSwitcherModel::of(*m_auth, name, owner);
}

QPushButton *OaAccountsBlock::switchButtonFor(const QString &workspaceId) const
{
    // Relies on the object name that refresh gives each button. Returns null for the current
    // workspace, whose row has a pill instead of a button, and for unknown ids. A rebuild makes
    // new buttons, so look the button up again rather than keeping the pointer.
    return m_rowsBox->findChild<QPushButton *>(QStringLiteral("switch:") + workspaceId);
}

void OaAccountsBlock::refresh()
{
    if (!m_auth)
        return;
    // Collects what the model does not carry. Facts without a source stay at their defaults, and
    // oaAccountRows has a fallback for each of them.
    OaAccountFacts facts;
    if (m_workspace) {
        facts.workspace = m_workspace->workspace();
        facts.cloud = m_workspace->cloud();
        facts.shopDisplayName = m_workspace->shopDisplayName();
    }
    if (const auto &status = m_auth->status())
        facts.accountShopName = status->shopName;
    const QList<OaAccountRow> rows = oaAccountRows(model(), facts);
    // The controllers can signal changes that do not touch this list. Leaving equal rows alone
    // avoids replacing a button that has the focus or is being pressed. Anything a row displays
    // must be part of OaAccountRow's comparison, or a change to it would not appear.
    if (m_built && rows == m_rows)
        return;
    m_built = true;
    // Stored before building, so the next signal is compared with what is on screen.
    m_rows = rows;

    clearLayout(m_rowsLayout);
    for (int i = 0; i < rows.size(); ++i) {
        const OaAccountRow &r = rows[i];
        // Dividers stand only between rows: three rows get two.
        if (i > 0)
            m_rowsLayout->addWidget(new IndentedDivider(m_rowsBox));
        auto *line = new QWidget(m_rowsBox);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(20, 12, 16, 12);
        h->setSpacing(12);
        h->addWidget(new SlotSquare(r.slot, line), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new KitText(r.name, textStyle(TextRole::bodyMedium).withWeight(600), line);
        name->setMaxLines(1);
        auto *sub = new KitText(r.subtitle, textStyle(TextRole::bodySmall), line);
        sub->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
        sub->setMaxLines(1);
        texts->addWidget(name);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        // A row without a status gets no pill, and the texts take the space through their stretch
        // factor.
        if (r.status) {
            auto *pill = new StatusPill(r.status->label, r.status->tone, line);
            pill->setDot(true);
            h->addWidget(pill, 0, Qt::AlignVCenter);
        }
        auto *right = new QWidget(line);
        // The same width for the pill and the button keeps the status pills of all rows in line;
        // the stretch pushes the content to the right edge.
        right->setFixedWidth(76);
        auto *rh = new QHBoxLayout(right);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->addStretch(1);
        if (r.current) {
            auto *pill = new StatusPill(tr("目前"), StatusTone::brand, right);
            pill->setIcon(lineIcon(Icon::check));
            pill->setDot(false);
            rh->addWidget(pill);
        } else {
            QPushButton *button = outlinedButton(tr("切換"), right);
            button->setObjectName(QStringLiteral("switch:") + r.workspaceId);
            // The visible label is the same on every button, so the shop's name is added for
            // assistive tools to tell them apart.
            button->setAccessibleName(tr("切換到") + r.name);
            // Copied because r refers to a list that is local to refresh, while the click comes
            // later.
            const QString id = r.workspaceId;
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (m_auth)
                    startDetached(m_auth->selectWorkspace(id), "switch workspace");
            });
            rh->addWidget(button);
        }
        h->addWidget(right, 0, Qt::AlignVCenter);
        m_rowsLayout->addWidget(line);
    }
}

// ---- OaModeSegment ----

OaModeSegment::OaModeSegment(const QIcon &icon, const QString &label, QWidget *parent)
    : KitPressable(parent), m_icon(icon), m_label(label)
{
    setClickable(true);
    // Announced as a radio button, since the two segments form one choice.
    setKitAccessible(this, QAccessible::RadioButton, label);
    setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Only displays the state. It neither emits a signal nor clears the other segment;
// OaSwitchModeBlock::refresh sets both.
void OaModeSegment::setChosen(bool chosen)
{
    m_chosen = chosen;
    setKitAccessibleSelected(this, chosen);
    update();
}

QSize OaModeSegment::sizeHint() const
{
    // Side padding of 20, an icon of 18 and a gap of 8: a label 60 wide gives 126.
    return {20 + 18 + 8 + fontMetrics().horizontalAdvance(m_label) + 20, 40};
}

void OaModeSegment::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the 1-pixel outline on whole pixels instead of spreading it over
    // two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_chosen ? theme.scheme.secondaryContainer : QColor(Qt::transparent);
    // Hover colours only a segment that is not chosen; the chosen one keeps its fill under the
    // pointer.
    if (!m_chosen && isHovered())
        fill = theme.hoverColor();
    p.setPen(QPen(hasVisibleFocus() ? theme.tokens.focusRing : theme.tokens.borderStrong, hasVisibleFocus() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    const QColor fg = m_chosen ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface;
    const int textW = fontMetrics().horizontalAdvance(m_label);
    const qreal total = 18 + 8 + textW;
    // Centres icon and label together: with a width of 200 and a label of 60, the total is 86 and
    // x is 57.
    const qreal x = (width() - total) / 2;
    const QRectF iconRect(x, (height() - 18) / 2.0, 18, 18);
    QPixmap pm = m_icon.pixmap(QSize(18, 18) * devicePixelRatioF());
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceIn keeps the icon's alpha and replaces its colour with fg, so one icon serves both
        // states. The inner block ends this painter before the image is changed and drawn below.
        QPainter tint(&img);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(img.rect(), fg);
    }
    // Marks the pixels as device pixels: at a ratio of 2, an image 36 pixels wide covers 18 units.
    img.setDevicePixelRatio(devicePixelRatioF());
    p.drawImage(iconRect.topLeft(), img);
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(iconRect.right() + 8, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// ---- OaSwitchModeBlock ----

OaSwitchModeBlock::OaSwitchModeBlock(int workspaceCount, bool first, UiPrefs *prefs, QWidget *parent)
    : SettingsBlock(tr("官方帳號切換方式"), new QWidget, first, parent),
      m_prefs(prefs ? prefs : &UiPrefs::instance()), m_count(workspaceCount),
      m_dropdown(new OaModeSegment(lineIcon(Icon::unfold), tr("下拉選單"))),
      m_tabs(new OaModeSegment(lineIcon(Icon::tab), tr("分頁"))),
      m_help(new KitText(QString(), textStyle(TextRole::bodySmall)))
{
    setSubtitle(tr("有多個 LINE 官方帳號時，用左上角的下拉選單或主畫面上方的分頁切換。這個設定只存在這台電腦。"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *segments = new QWidget(body);
    segments->setAccessibleName(tr("官方帳號切換方式"));
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_dropdown);
    row->addWidget(m_tabs);
    column->addWidget(segments);
    m_help->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    column->addWidget(m_help);
    auto *card = new AppCard(body, QMargins(20, 16, 20, 16));
    auto *holderLayout = new QVBoxLayout(child());
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(card);

    connect(m_dropdown, &KitPressable::clicked, this, [this] { choose(OaSwitchMode::Dropdown); });
    connect(m_tabs, &KitPressable::clicked, this, [this] { choose(OaSwitchMode::Tabs); });
    // A null argument was replaced by the shared instance in the initializer list. The signal is
    // connected before loading starts, so a change that loading reports reaches refresh; until
    // then the call below shows the present value.
    if (m_prefs) {
        connect(m_prefs, &UiPrefs::changed, this, &OaSwitchModeBlock::refresh);
        startDetached(m_prefs->load(), "load the interface preferences");
    }
    refresh();
}

void OaSwitchModeBlock::setWorkspaceCount(int count)
{
    // The count affects only the help text, which mentions that tabs need at least two accounts.
    m_count = count;
    refresh();
}

// Does not touch the segments. They move when the preferences emit changed and refresh reads the
// mode back, so the display follows the preferences and not the click.
void OaSwitchModeBlock::choose(OaSwitchMode mode)
{
    if (m_prefs)
        startDetached(m_prefs->setOaSwitchMode(mode), "store the switch mode");
}

void OaSwitchModeBlock::refresh()
{
    // Both segments are set from this one value, so marking one clears the other. The drop-down is
    // the fallback without preferences.
    const OaSwitchMode mode = m_prefs ? m_prefs->oaSwitchMode() : OaSwitchMode::Dropdown;
    m_dropdown->setChosen(mode == OaSwitchMode::Dropdown);
    m_tabs->setChosen(mode == OaSwitchMode::Tabs);
    m_help->setText(oaSwitchModeHelp(mode, m_count));
}

} // namespace tovalia

#include "moc_oa_switcher_blocks.cpp"
