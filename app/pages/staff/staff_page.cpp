/*
 * Builds the staff list page and redraws it from the state that a StaffListController holds. The
 * constructor settles on one of three outcomes: a locked page, an update notice, or the live page,
 * and only the live one loads anything. There the controller's changed signal drives rebuild(),
 * which picks a body kind, replaces the widgets when that kind differs, and lets refreshList()
 * update rows and panel in place. Row actions go back to the controller, which asks its questions
 * through the page's editMember, confirmDelete and tell.
 */
#include "pages/staff/staff_page.h"

#include "core/open_request.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/toast_host.h"
#include "widgets/staff/staff_dialogs.h"
#include "widgets/staff/staff_performance.h"
#include "widgets/staff/staff_rows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kContentWidth = 1200;

} // namespace

StaffPage::StaffPage(WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_controller(new StaffListController(ws, this, this))
{
    setObjectName(u"staffPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A null workspace counts as forbidden. This exit leaves m_content, m_header and m_refresh
    // null and connects no signal, so the lock stays for the page's lifetime.
    if (!ws || !canViewStaff(*ws)) {
        m_bodyKind = u"forbidden"_s;
        outer->addWidget(new ForbiddenState(tr("員工名單只有店主、店長與櫃台可以查看。"), this));
        return;
    }
    const bool supported = staffSupported(*ws);
    m_header = new PageHeader(tr("員工名單"));
    m_header->setSubtitle(
        tr("加入官方帳號的員工：LINE 通知開關、連結預約人員、查看業績。員工不需要登入 App（登入 App 的帳號在「App 帳號與權限」）。"));
    m_header->setShowShellNav(true);
    QList<QWidget *> actions;
    if (supported) {
        QToolButton *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
        connect(refresh, &QToolButton::clicked, this, [this] { startDetached(load(), "staff list"); });
        m_refresh = refresh;
        actions << refresh;
        // Both rights are needed: the button leads to the inbox, and someone who can edit staff
        // may still lack access there.
        if (canEditStaff(*ws) && ws->can(u"inbox"_s)) {
            QPushButton *toInbox = outlinedButton(tr("到收件匣新增員工"));
            toInbox->setObjectName(u"staffToInbox"_s);
            connect(toInbox, &QPushButton::clicked, this, [] { AppNav::go(u"inbox.all"_s); });
            actions << toInbox;
        }
    }
    m_header->setActions(actions);

    auto *content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    m_body = new PageBody(m_header, {content}, kContentWidth);
    outer->addWidget(m_body);

    // The notice is final for this page object: it returns before the changed connection and the
    // first load, so rebuild() never replaces it.
    if (!supported) {
        m_bodyKind = u"upgrade"_s;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setSpacing(8);
        auto *title = new KitText(tr("需要先把雲端客服更新到 0.10.0"), textStyle(TextRole::titleMedium), box);
        column->addWidget(title);
        auto *text = new KitText(staffUpgradeBody(*ws), textStyle(TextRole::bodyMedium), box);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        if (ws->can(u"cloud"_s)) {
            QPushButton *go = filledButton(tr("前往更新"), box);
            go->setObjectName(u"staffUpgradeGo"_s);
            connect(go, &QPushButton::clicked, this, [] { AppNav::go(u"settings.cloud"_s); });
            column->addWidget(go, 0, Qt::AlignLeft);
        }
        m_content->addWidget(new AppCard(box));
        m_content->addStretch(1);
        return;
    }
    m_body->setOnRefresh([this]() -> QCoro::Task<void> { return load(); });
    new PullToRefresh(m_body, [this] { m_body->refresh(); });

    OpenRequest &request = StaffNav::openRequest();
    // Takes a request made before the page existed. It runs before changed is connected, so the
    // first rebuild() below already sees the selection.
    m_controller->setSelected(request.take());
    connect(&request, &OpenRequest::changed, this, [this] {
        OpenRequest &r = StaffNav::openRequest();
        // Without this check, a change that leaves nothing pending would pass an empty request on
        // and could drop the current selection.
        if (!r.pending())
            return;
        m_controller->setSelected(r.take());
    });
    // Connected before the load starts, so no change from it is missed. The direct rebuild() draws
    // the first body without waiting for a signal.
    connect(m_controller, &StaffListController::changed, this, &StaffPage::rebuild);
    rebuild();
    startDetached(load(), "staff list");
}

StaffPage::~StaffPage()
{
    // Whatever the controller still awaits ends with it, before the page's parts go.
    delete m_controller;
}

WorkspaceController *StaffPage::workspace() const { return m_ws.data(); }

void StaffPage::rebuild()
{
    if (!m_content)
        return;
    const std::optional<QList<StaffMember>> &members = m_controller->members();
    // Done on every change, before the body kind is compared, so the button follows loading() even
    // when the body stays as it is.
    if (m_refresh)
        m_refresh->setEnabled(!loading());
    QString kind;
    // A failure takes over the body only when there are no members to show. With 5 members loaded
    // and a failed reload, the kind is still "list" and the rows stay.
    if (failure() && !members)
        kind = u"error"_s;
    else if (!members)
        kind = u"loading"_s;
    else if (members->isEmpty())
        kind = u"empty"_s;
    else
        kind = u"list"_s;
    m_bodyKind = kind;
    // An unchanged kind keeps its widgets, so going from "list" to "list" only reaches
    // refreshList(). "error" is always rebuilt because its callout takes the failure text at
    // construction, and a second failure may read differently.
    if (kind != m_shownBody || (kind == u"error")) {
        m_shownBody = kind;
        // Deletion is deferred because the change may come from a click on one of these widgets,
        // such as the retry button. Stretches and spacings have no widget, so only their layout
        // item is deleted.
        while (QLayoutItem *item = m_content->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        // Both pointed into the body just emptied. Left set, refreshList() would work on widgets
        // awaiting deletion.
        m_section = nullptr;
        m_panel = nullptr;
        if (kind == u"error") {
            auto *callout = new Callout(*failure(), StatusTone::danger);
            callout->setTitle(tr("無法載入員工名單"));
            callout->setIcon(lineIcon(Icon::error));
            QPushButton *retry = outlinedButton(tr("重試"), callout);
            connect(retry, &QPushButton::clicked, this, [this] { startDetached(load(), "staff list"); });
            callout->setTrailing(retry);
            m_content->addWidget(callout);
        } else if (kind == u"loading") {
            m_content->addWidget(new SkeletonCard(4));
        } else if (kind == u"empty") {
            EmptyState::Options options;
            options.bullets = {tr("可以分別開關預約通知、全店預約通知與轉真人通知"),
                               tr("連結預約人員後，可以看業績，員工也能在 LINE 查詢自己的預約")};
            if (m_ws && m_ws->can(u"inbox"_s)) {
                QPushButton *go = filledButton(tr("前往收件匣"));
                connect(go, &QPushButton::clicked, this, [] { AppNav::go(u"inbox.all"_s); });
                options.action = go;
            }
            m_content->addWidget(new EmptyState(navIcon(NavIcon::BadgeFilled), tr("還沒有員工"),
                                                tr("請員工加入官方帳號並傳任一訊息，再到客服收件匣打開他的對話按「設為員工」。"),
                                                options));
        } else {
            auto *info = new Callout(
                tr("員工可以在 LINE 傳「今天」「明天」「本週」「本月業績」查詢自己的預約與業績，傳「員工」會出現選單。"),
                StatusTone::info);
            info->setIcon(lineIcon(Icon::info));
            m_content->addWidget(info);
            StaffRowActions actions;
            // The row's references need not outlive the call: toggle, edit and remove take their
            // members by value, so a task still waiting keeps its own copies.
            actions.toggle = [this](const StaffMember &before, const StaffMember &after, const QString &key) {
                startDetached(toggle(before, after, key), "staff switch");
            };
            actions.edit = [this](const StaffMember &m) { startDetached(edit(m), "staff edit"); };
            actions.remove = [this](const StaffMember &m) { startDetached(remove(m), "staff delete"); };
            actions.copy = [this](const StaffMember &m) { copy(m); };
            actions.select = [this](qint64 id) { select(id); };
            // If the workspace is already gone, the section is built read-only and without a
            // network manager.
            m_section = new StaffSection(m_ws && canEditStaff(*m_ws), actions, m_ws ? m_ws->nam() : nullptr);
            m_content->addWidget(m_section);
            m_content->addSpacing(8); // 24 with the column's spacing
        }
        // The stretch must stay the last item, since refreshList() inserts the panel at count() -
        // 1.
        m_content->addStretch(1);
    }
    if (kind == u"list")
        refreshList();
}

// Call only for the "list" body: it dereferences m_section and members() unchecked.
void StaffPage::refreshList()
{
    m_section->setMembers(*members(), savingIds(), selected());
    const std::optional<StaffMember> chosen = m_controller->selectedMember();
    // The object name records whose panel is open. Id 7 gives "perf-7"; choosing id 9 makes the
    // names differ and replaces the panel, while a change to member 7 keeps it.
    const QString key = chosen ? u"perf-"_s + QString::number(chosen->id) : QString();
    if (m_panel && (!chosen || m_panel->objectName() != key)) {
        // Hidden at once because deleteLater() waits for the event loop, and the old panel would
        // otherwise still show beside its successor.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (chosen && !m_panel) {
        m_panel = new StaffPerformancePanel(m_ws, m_controller->api(), *chosen, StaffPeriod::Month,
                                            [this] { m_controller->setSelected(std::nullopt); });
        m_panel->setObjectName(key);
        // Before the closing stretch.
        m_content->insertWidget(m_content->count() - 1, m_panel);
    } else if (chosen) {
        // Same member as before: the panel stays and receives the current data, for example after
        // an edit.
        m_panel->setMember(*chosen);
    }
}

void StaffPage::tell(const QString &text) { ToastHost::showFor(this, text); }

QCoro::Task<std::optional<StaffMember>> StaffPage::editMember(StaffMember member)
{
    auto dialog = showStaffEditDialog(this, m_controller->api(), member);
    std::optional<StaffMember> saved = co_await dialog;
    co_return saved;
}

QCoro::Task<bool> StaffPage::confirmDelete(StaffMember member)
{
    // The member is a by-value parameter, so it lives in the coroutine frame for as long as the
    // question is open.
    auto question = confirmStaffDelete(this, member);
    const bool confirmed = co_await question;
    co_return confirmed;
}

void StaffPage::copy(const StaffMember &member)
{
    QGuiApplication::clipboard()->setText(member.lineUserId);
    tell(tr("已複製 ") + member.label() + tr(" 的 LINE userId"));
}

} // namespace tovalia

#include "moc_staff_page.cpp"
