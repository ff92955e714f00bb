#include "pages/staff/staff_page.h"

#include "core/open_request.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/workspace_scope.h"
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

QString reportText(const QString &key, bool on, const QString &label)
{
    if (key == u"notify_booking")
        return on ? QObject::tr("已開啟 ") + label + QObject::tr(" 的預約通知")
                  : QObject::tr("已關閉 ") + label + QObject::tr(" 的預約通知");
    if (key == u"notify_all_bookings")
        return on ? label + QObject::tr(" 會收到全店預約通知") : QObject::tr("已關閉 ") + label + QObject::tr(" 的全店預約通知");
    if (key == u"notify_handoff")
        return on ? label + QObject::tr(" 會收到轉真人通知") : QObject::tr("已關閉 ") + label + QObject::tr(" 的轉真人通知");
    return on ? QObject::tr("已將 ") + label + QObject::tr(" 設為在職") : QObject::tr("已停用 ") + label;
}

bool valueOf(const StaffMember &m, const QString &key)
{
    if (key == u"notify_booking")
        return m.notifyBooking;
    if (key == u"notify_all_bookings")
        return m.notifyAllBookings;
    if (key == u"notify_handoff")
        return m.notifyHandoff;
    return m.active;
}

} // namespace

StaffPage::StaffPage(WorkspaceController *ws, QWidget *parent) : QWidget(parent), m_ws(ws)
{
    setObjectName(u"staffPage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
    m_selected = request.take();
    connect(&request, &OpenRequest::changed, this, [this] {
        OpenRequest &r = StaffNav::openRequest();
        if (!r.pending())
            return;
        const std::optional<qint64> id = r.take();
        m_selected = id;
        rebuild();
    });
    rebuild();
    startDetached(load(), "staff list");
}

StaffPage::~StaffPage() = default;

WorkspaceController *StaffPage::workspace() const { return m_ws.data(); }

WorkerApi *StaffPage::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

QCoro::Task<void> StaffPage::load()
{
    QPointer<StaffPage> self(this);
    WorkerApi *client = api();
    if (!client)
        co_return;
    m_loading = true;
    m_failure.reset();
    rebuild();
    StaffApi staff(client);
    std::optional<QList<StaffMember>> list;
    QString failure;
    try {
        auto task = staff.list();
        QList<StaffMember> got = co_await task;
        list = got;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_loading = false;
    if (!list) {
        m_failure = failure;
        rebuild();
        co_return;
    }
    m_members = *list;
    const auto has = [this](qint64 id) {
        return std::any_of(m_members->cbegin(), m_members->cend(), [id](const StaffMember &m) { return m.id == id; });
    };
    if (m_selected && !has(*m_selected))
        m_selected.reset();
    if (!m_selected)
        for (const StaffMember &m : *m_members)
            if (m.active) {
                m_selected = m.id;
                break;
            }
    rebuild();
}

void StaffPage::rebuild()
{
    if (!m_content)
        return;
    if (m_refresh)
        m_refresh->setEnabled(!m_loading);
    QString kind;
    if (m_failure && !m_members)
        kind = u"error"_s;
    else if (!m_members)
        kind = u"loading"_s;
    else if (m_members->isEmpty())
        kind = u"empty"_s;
    else
        kind = u"list"_s;
    m_bodyKind = kind;
    if (kind != m_shownBody || (kind == u"error")) {
        m_shownBody = kind;
        while (QLayoutItem *item = m_content->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        m_section = nullptr;
        m_panel = nullptr;
        if (kind == u"error") {
            auto *callout = new Callout(*m_failure, StatusTone::danger);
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
            actions.toggle = [this](const StaffMember &before, const StaffMember &after, const QString &key) {
                startDetached(toggle(before, after, key), "staff switch");
            };
            actions.edit = [this](const StaffMember &m) { startDetached(edit(m), "staff edit"); };
            actions.remove = [this](const StaffMember &m) { startDetached(remove(m), "staff delete"); };
            actions.copy = [this](const StaffMember &m) { copy(m); };
            actions.select = [this](qint64 id) { select(id); };
            m_section = new StaffSection(m_ws && canEditStaff(*m_ws), actions, m_ws ? m_ws->nam() : nullptr);
            m_content->addWidget(m_section);
            m_content->addSpacing(8); // 24 with the column's spacing
        }
        m_content->addStretch(1);
    }
    if (kind == u"list")
        refreshList();
}

void StaffPage::refreshList()
{
    m_section->setMembers(*m_members, m_saving, m_selected);
    const StaffMember *chosen = nullptr;
    for (const StaffMember &m : *m_members)
        if (m_selected && m.id == *m_selected)
            chosen = &m;
    const QString key = chosen ? u"perf-"_s + QString::number(chosen->id) : QString();
    if (m_panel && (!chosen || m_panel->objectName() != key)) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (chosen && !m_panel) {
        m_panel = new StaffPerformancePanel(m_ws, api(), *chosen, StaffPeriod::Month, [this] {
            m_selected.reset();
            rebuild();
        });
        m_panel->setObjectName(key);
        // Before the closing stretch.
        m_content->insertWidget(m_content->count() - 1, m_panel);
    } else if (chosen) {
        m_panel->setMember(*chosen);
    }
}

void StaffPage::select(qint64 id)
{
    if (m_selected == id)
        m_selected.reset();
    else
        m_selected = id;
    rebuild();
}

void StaffPage::replaceMember(const StaffMember &member)
{
    if (!m_members)
        return;
    for (StaffMember &m : *m_members)
        if (m.id == member.id)
            m = member;
}

void StaffPage::snack(const QString &text)
{
    ToastHost::showFor(this, text);
}

QCoro::Task<void> StaffPage::toggle(StaffMember before, StaffMember after, QString key)
{
    QPointer<StaffPage> self(this);
    if (m_saving.contains(before.id))
        co_return;
    WorkerApi *client = api();
    if (!client)
        co_return;
    replaceMember(after);
    m_saving.insert(before.id);
    rebuild();
    const QString label = before.label();
    StaffApi staff(client);
    std::optional<StaffMember> saved;
    QString failure;
    try {
        auto task = staff.update(before, after);
        StaffMember got = co_await task;
        saved = got;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving.remove(before.id);
    if (saved) {
        replaceMember(*saved);
        rebuild();
        snack(reportText(key, valueOf(after, key), label));
    } else {
        replaceMember(before);
        rebuild();
        snack(tr("儲存失敗：") + failure);
    }
}

QCoro::Task<void> StaffPage::edit(StaffMember member)
{
    QPointer<StaffPage> self(this);
    WorkerApi *client = api();
    if (!client)
        co_return;
    auto dialog = showStaffEditDialog(this, client, member);
    std::optional<StaffMember> saved = co_await dialog;
    if (!self || !saved)
        co_return;
    replaceMember(*saved);
    rebuild();
    snack(tr("已儲存「") + saved->label() + tr("」"));
    if (saved->name != member.name && member.resourceId)
        startDetached(load(), "staff list after a rename");
}

QCoro::Task<void> StaffPage::remove(StaffMember member)
{
    QPointer<StaffPage> self(this);
    WorkerApi *client = api();
    if (!client)
        co_return;
    auto question = confirmStaffDelete(this, member);
    const bool confirmed = co_await question;
    if (!self || !confirmed || m_saving.contains(member.id))
        co_return;
    m_saving.insert(member.id);
    rebuild();
    StaffApi staff(client);
    bool done = false;
    QString failure;
    try {
        auto task = staff.remove(member.id);
        co_await task;
        done = true;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving.remove(member.id);
    if (!done) {
        rebuild();
        snack(tr("刪除失敗：") + failure);
        co_return;
    }
    if (m_members)
        m_members->removeIf([&member](const StaffMember &m) { return m.id == member.id; });
    if (m_selected == member.id)
        m_selected.reset();
    rebuild();
    QString text = tr("已刪除「") + member.label() + tr("」");
    if (member.resourceId)
        text += tr("，人員「") + member.resourceName + tr("」已解除連結");
    snack(text);
}

void StaffPage::copy(const StaffMember &member)
{
    QGuiApplication::clipboard()->setText(member.lineUserId);
    snack(tr("已複製 ") + member.label() + tr(" 的 LINE userId"));
}

} // namespace tovalia
