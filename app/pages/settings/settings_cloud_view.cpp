/*
 * Draws the cloud service page from a plan: rebuild() collects facts from the workspace
 * controller, cloudViewPlan() turns them into decisions, and the code lays out callouts, a status
 * card and the blocks the plan asks for. The refresh button and the pull gesture both start a
 * workspace load, and the page redraws whenever the controller signals a change. Setting up,
 * upgrading and moving leave the page through the openWizard callback, whose flag is false for
 * setup and true for the other two.
 */
#include "pages/settings/settings_cloud_view.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/settings/settings_page_views.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/status_pill.h"
#include "widgets/shell/field_block.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/status_hero.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

constexpr int kMaxContentWidth = 1080;
constexpr int kGap = 20;

// Checking and not deployed share the plain cloud after the switch. There is no default branch, so
// a compiler that warns about unhandled enum values can point here when one is added.
Icon iconOf(CloudViewIcon icon)
{
    switch (icon) {
    case CloudViewIcon::upgrade: return Icon::cloudSync;
    case CloudViewIcon::running: return Icon::cloudDone;
    case CloudViewIcon::unreachable: return Icon::cloudOff;
    case CloudViewIcon::checking:
    case CloudViewIcon::notDeployed: break;
    }
    return Icon::cloud;
}

// A null icon, the default, leaves the pill without one.
StatusPill *pill(const QString &label, StatusTone tone, bool dot, const QIcon &icon = {})
{
    auto *p = new StatusPill(label, tone);
    p->setDot(dot);
    if (!icon.isNull())
        p->setIcon(icon);
    return p;
}

} // namespace

// Both callbacks may be empty and are tested before each call, since calling an empty
// std::function throws. The column must exist before the first rebuild(), which empties it and
// fills it again.
SettingsCloudView::SettingsCloudView(WorkspaceController *ws, std::function<void(bool)> openWizard,
                                     std::function<QString()> shopName, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_openWizard(std::move(openWizard)), m_shopName(std::move(shopName))
{
    setObjectName(u"settingsCloudView"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_header = new PageHeader(tr("雲端客服"));
    m_header->setSubtitle(tr("客服程式在你自己的 Cloudflare 帳號 24 小時運作，App 關閉時也照常回覆。"));
    QToolButton *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
    // Shared by the button and the pull gesture. It tests the guarded pointer on each use, because
    // the controller may be gone by then.
    const auto reload = [this] {
        if (m_ws)
            startDetached(m_ws->load(), "workspace reload");
    };
    connect(refresh, &QToolButton::clicked, this, reload);
    m_header->setActions({refresh});
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kGap);
    m_body = new PageBody(m_header, {m_content}, kMaxContentWidth);
    new PullToRefresh(m_body, reload);
    root->addWidget(m_body);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &SettingsCloudView::rebuild);
    rebuild();
}

StatusHero *SettingsCloudView::hero() const { return m_hero.data(); }

// A missing controller is not an early exit: the facts then say not loaded, with no workspace and
// no cloud, and the plan still yields a status card.
void SettingsCloudView::rebuild()
{
    clearLayout(m_column);
    WorkspaceController *ws = m_ws;
    CloudViewFacts facts;
    facts.loaded = ws && ws->loaded();
    facts.workspace = ws ? ws->workspace() : std::nullopt;
    facts.cloud = ws ? ws->cloud() : std::nullopt;
    facts.mayCloud = ws && ws->can(u"cloud"_s);
    // Asked anew on every rebuild, so the plan works with the name as it is now and not as it was
    // at construction.
    facts.shopName = m_shopName ? m_shopName() : QString();
    const CloudViewPlan plan = cloudViewPlan(facts);

    // The click handler copies the upgrade flag and takes nothing from the plan, which ends with
    // this rebuild while the button stays on screen.
    const auto callout = [this](const CloudViewCallout &c, Icon icon, bool upgrade) {
        auto *box = new Callout(c.text, c.tone);
        box->setTitle(c.title);
        box->setIcon(lineIcon(icon));
        QPushButton *button = filledButton(c.button);
        connect(button, &QPushButton::clicked, this, [this, upgrade] {
            if (m_openWizard)
                m_openWizard(upgrade);
        });
        box->setTrailing(button);
        m_column->addWidget(box);
    };
    // A warning tone gets the warning icon, other tones the sync icon. The upgrade and setup
    // callouts are tested separately, and the upgrade one goes on top.
    if (plan.upgrade)
        callout(*plan.upgrade, plan.upgrade->tone == StatusTone::warning ? Icon::warning : Icon::cloudSync, true);
    if (plan.setup)
        callout(*plan.setup, Icon::rocket, false);

    // The status card.
    const StatusTone tone = plan.status.tone;
    // The card keeps this function after rebuild() returns, so the tone is captured by value. A
    // neutral status takes the settings group's colour in place of a tone colour.
    const auto accent = [tone](const AppTheme &t) {
        return tone == StatusTone::neutral ? t.tokens.groupColor(u"settings"_s).solid : toneSolid(t, tone);
    };
    auto *chip = new IconChip(lineIcon(iconOf(plan.status.icon)), 52);
    // The chip's function receives no theme, so it fetches the current one and asks the same
    // accent, which keeps chip and card in one colour.
    chip->setColorFn([accent] { return accent(currentTheme()); });
    auto *hero = new StatusHero(chip, plan.status.title);
    hero->setObjectName(u"cloudStatusHero"_s);
    hero->setSubtitle(plan.subtitle);
    QList<QWidget *> pills{pill(plan.status.pill, tone, true)};
    if (plan.deployed)
        pills.append(pill(tr("版本 ") + plan.version, StatusTone::neutral, false, lineIcon(Icon::layers)));
    hero->setPills(pills);
    hero->setAccentFn(accent);
    // The pills and facts about version, schedule and deployment time make sense only for a
    // deployed service; otherwise the card has the status pill alone and no footer. The LINE fact
    // has an empty text because its pill carries the value.
    if (plan.deployed) {
        StatusPill *line = plan.lineConfigured ? pill(tr("已連接"), StatusTone::success, false)
                                               : pill(tr("尚未連接"), StatusTone::neutral, false);
        hero->setFooter(new HeroFacts({new HeroFact(tr("LINE 官方帳號"), QString(), line),
                                       new HeroFact(tr("排程"), plan.schedule),
                                       new HeroFact(tr("部署時間"), plan.deployedAt)}));
    }
    m_hero = hero;
    m_column->addWidget(hero);

    if (plan.error) {
        auto *error = new Callout(*plan.error, StatusTone::danger);
        error->setTitle(tr("錯誤"));
        m_column->addWidget(error);
    }

    // True until the first block is made. The helper below captures it by reference and clears it,
    // so whichever optional block comes first gets the mark: without a LINE block, the deployment
    // block has it. The reference is sound because the helper is called only within this function.
    bool first = true;
    const auto block = [&](const QString &title, const QString &subtitle, QWidget *child) {
        auto *b = new SettingsBlock(title, settingsBlockCard(child), first);
        b->setSubtitle(subtitle);
        first = false;
        m_column->addWidget(b);
        return b;
    };

    if (plan.lineBlock) {
        auto *row = new SettingsRow(plan.lineConfigured ? tr("已連接 LINE 官方帳號") : tr("尚未連接 LINE 官方帳號"),
                                    lineIcon(Icon::link));
        if (plan.lineConfigured) {
            row->setSubtitle(tr("顧客訊息會進入收件匣，並由 AI 自動回覆。"));
            row->setTrailing(pill(tr("已連接"), StatusTone::success, false));
        } else {
            row->setSubtitle(tr("連接後，顧客傳給官方帳號的訊息才會進入收件匣。"));
            QPushButton *go = filledButton(tr("前往連接"));
            // Navigation goes through a static call, so the handler captures nothing from the
            // view.
            connect(go, &QPushButton::clicked, this, [] { AppNav::go(u"line.connect"_s); });
            row->setTrailing(go);
        }
        auto *group = new SettingsGroup;
        group->addChild(row);
        block(tr("LINE 官方帳號"), tr("雲端客服透過 Messaging API 接收與回覆顧客的 LINE 訊息。"), group);
    }

    if (plan.deployInfo) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *group = new SettingsGroup;
        // Icons are chosen by comparing titles with the first and last row, so titles must differ.
        // Three rows get store, cloud and layers; two rows get store and layers; a single row
        // matches the first test and gets store.
        for (const auto &[title, value] : plan.infoRows) {
            // The rows in their order: the shop, the Cloudflare account when known, the version.
            const Icon icon = title == plan.infoRows.first().first ? Icon::store
                              : title == plan.infoRows.last().first ? Icon::layers
                                                                    : Icon::cloud;
            auto *row = new SettingsRow(title, lineIcon(icon));
            row->setValue(value);
            group->addChild(row);
        }
        column->addWidget(group);
        // Adds an address with its copy button under the rows, with a divider of its own. The
        // callers skip empty addresses, so no blank field appears.
        const auto field = [column](const QString &title, const QString &value, const QString &copyLabel) {
            auto *f = new FieldBlock(title, new CopyField(value, copyLabel));
            f->setDivider(true);
            column->addWidget(f);
        };
        if (!plan.workerUrl.isEmpty())
            field(tr("服務網址"), plan.workerUrl, tr("服務網址"));
        if (!plan.webhookUrl.isEmpty())
            field(u"Webhook URL"_s, plan.webhookUrl, u" Webhook URL"_s);
        block(tr("部署資訊"),
              tr("雲端客服部署在這個 Cloudflare 帳號。服務網址與 Webhook URL 由系統自動設定，一般不需要手動複製。"), box);
    }

    if (plan.moveBlock) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(wrappedMutedKitText(
            tr("按下後連接 Cloudflare，授權時登入新的帳號並選擇它，就會開始搬移。搬移前會先備份一份到「下載」資料夾。"),
            TextRole::bodyMedium));
        QPushButton *move = outlinedButton(tr("換 Cloudflare 帳號"));
        // Moving to another account passes true, the same flag as the upgrade callout.
        connect(move, &QPushButton::clicked, this, [this] {
            if (m_openWizard)
                m_openWizard(true);
        });
        column->addWidget(move, 0, Qt::AlignLeft);
        block(tr("換 Cloudflare 帳號"),
              tr("把雲端客服搬到另一個 Cloudflare 帳號：設定、知識庫、預約、顧客、對話紀錄、LINE 連接與 AI key 會一起搬過去，原本帳號的雲端客服會停用。"),
              box);
    }

    if (plan.reading)
        m_column->addWidget(wrappedMutedKitText(tr("正在讀取…"), TextRole::bodyMedium));
    // Keeps the cards at the top when they do not fill the page. The next rebuild empties the
    // column first, so stretches do not pile up.
    m_column->addStretch(1);
}

} // namespace tovalia

#include "moc_settings_cloud_view.cpp"
