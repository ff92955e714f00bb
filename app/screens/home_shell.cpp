#include "screens/home_shell.h"

#include "core/auth_controller.h"
#include "core/task_util.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

HomeShell::HomeShell(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_picker = new QWidget(this);
    m_pickerLayout = new QVBoxLayout(m_picker);
    layout->addWidget(m_picker);
    auto *logout = new QPushButton(tr("登出"), this);
    layout->addWidget(logout, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(logout, &QPushButton::clicked, this, [this] { startDetached(m_auth->logout(), "logout"); });
    connect(m_auth, &AuthController::changed, this, &HomeShell::refresh);
    refresh();
}

void HomeShell::refresh()
{
    QStringList lines;
    if (m_auth->status())
        lines << tr("登入帳號：%1").arg(m_auth->status()->email);
    if (auto ws = m_auth->currentWorkspace())
        lines << tr("店家：%1").arg(ws->shopName);
    if (m_auth->offline() && m_auth->message())
        lines << tr("離線模式：%1").arg(*m_auth->message());
    m_summary->setText(lines.join(QLatin1Char('\n')));

    while (QLayoutItem *item = m_pickerLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_picker->setVisible(m_auth->needsWorkspaceChoice());
    if (!m_auth->needsWorkspaceChoice())
        return;
    auto *title = new QLabel(tr("選擇店家"), m_picker);
    m_pickerLayout->addWidget(title);
    for (const auto &ws : m_auth->workspaces()) {
        auto *b = new QPushButton(ws.shopName.isEmpty() ? ws.id : ws.shopName, m_picker);
        const QString id = ws.id;
        connect(b, &QPushButton::clicked, this, [this, id] { startDetached(m_auth->selectWorkspace(id), "select workspace"); });
        m_pickerLayout->addWidget(b);
    }
}

} // namespace tovalia
