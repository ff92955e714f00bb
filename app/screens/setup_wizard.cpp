#include "screens/setup_wizard.h"

#include "core/workspace_controller.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

SetupWizard::SetupWizard(WorkspaceController *ws, const QString &shopName, bool upgrade, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_shopName(shopName), m_upgrade(upgrade)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 32);
    layout->setSpacing(12);
    QPushButton *back = textButton(tr("返回"), this);
    layout->addWidget(back, 0, Qt::AlignLeft);
    auto *heading = new KitText(title(), textStyle(TextRole::headlineSmall), this);
    layout->addWidget(heading);
    if (!shopName.isEmpty()) {
        auto *shop = new KitText(shopName, textStyle(TextRole::bodyLarge), this);
        shop->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        layout->addWidget(shop);
    }
    layout->addStretch(1);
    connect(back, &QPushButton::clicked, this, &SetupWizard::finished);
    // The wizard works on its workspace; when that goes (a switch of workspace), so does it.
    if (ws)
        connect(ws, &QObject::destroyed, this, &SetupWizard::finished);
}

QString SetupWizard::title() const { return m_upgrade ? tr("更新雲端客服") : tr("設定雲端客服"); }

SetupWizard *openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade)
{
    auto *wizard = new SetupWizard(ws, shopName, upgrade);
    QObject::connect(wizard, &SetupWizard::finished, wizard, &QObject::deleteLater);
    ShellPageStack::push(context, wizard);
    return wizard;
}

WorkspaceController *SetupWizard::workspace() const { return m_ws.data(); }

} // namespace tovalia
