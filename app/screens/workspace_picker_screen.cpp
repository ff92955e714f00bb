#include "screens/workspace_picker_screen.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "screens/centered_panel.h"
#include "screens/signin_kit.h"
#include "theme/theme_manager.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

namespace {

constexpr UiText uiText{"tovalia::WorkspacePickerScreen"};

// Holds the place of the mark's square in the column, so that the square lines up with the text
// below it. The mark itself, with its shadow, lies on the card under the card's content: the
// shadow reaches into the card's padding and under the title without taking room in the column.
class MarkSlot : public QWidget {
public:
    MarkSlot(int size, QWidget *parent) : QWidget(parent), m_mark(new BrandMark(size, this))
    {
        setFixedSize(size, size);
        m_mark->setCastsShadow(true);
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Moves the mark onto `host`, an ancestor with room for the shadow around this slot.
    void setHost(QWidget *host)
    {
        m_host = host;
        m_mark->setParent(host);
        m_mark->lower();
        m_mark->show();
        for (QWidget *w = parentWidget(); w && w != host; w = w->parentWidget())
            w->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        place();
    }

private:
    void place()
    {
        if (m_host && m_mark)
            m_mark->move(mapTo(m_host, QPoint(0, 0)) - m_mark->markRect().topLeft());
    }

    QPointer<BrandMark> m_mark;
    QPointer<QWidget> m_host;
};

} // namespace

QString signedInAsText(const QString &email) { return uiText("登入帳號：") + email; }

WorkspacePickerScreen::WorkspacePickerScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *markSlot = new MarkSlot(44, content);
    column->addWidget(markSlot, 0, Qt::AlignLeft);
    column->addSpacing(20);
    auto *title = new KitText(tr("選擇店家"), textStyle(TextRole::headlineSmall).withSize(26), content);
    column->addWidget(title);
    column->addSpacing(6);
    auto *lead = new KitText(tr("你的帳號可以進入以下店家，之後也能從左下角的帳號選單切換。"),
                             textStyle(TextRole::bodyMedium), content);
    lead->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(lead);
    column->addSpacing(24);

    m_tileBox = new QWidget(content);
    m_tileLayout = new QVBoxLayout(m_tileBox);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(10);
    column->addWidget(m_tileBox);
    column->addSpacing(20);

    m_accountPill = new StatusPill(QString(), StatusTone::neutral, content);
    m_accountPill->setIcon(lineIcon(Icon::person));
    column->addWidget(m_accountPill, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto *logout = textButton(tr("登出，改用其他帳號"), content);
    logout->setObjectName(QStringLiteral("logoutButton"));
    column->addWidget(logout, 0, Qt::AlignHCenter);
    // After the click has ended: signing out replaces this screen.
    connect(logout, &QPushButton::clicked, this, [auth = m_auth] {
        QTimer::singleShot(0, auth, [auth] { startDetached(auth->logout(), "logout"); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new CenteredPanel(content, kMaxWidth, this);
    layout->addWidget(panel);
    markSlot->setHost(panel->card());

    connect(m_auth, &AuthController::changed, this, &WorkspacePickerScreen::refresh);
    refresh();
}

QList<WorkspaceTile *> WorkspacePickerScreen::tiles() const
{
    QList<WorkspaceTile *> out;
    for (int i = 0; i < m_tileLayout->count(); ++i)
        if (auto *tile = qobject_cast<WorkspaceTile *>(m_tileLayout->itemAt(i)->widget()))
            out << tile;
    return out;
}

StatusPill *WorkspacePickerScreen::accountPill() const { return m_accountPill->isVisibleTo(this) ? m_accountPill : nullptr; }

void WorkspacePickerScreen::choose(const QString &id)
{
    // After the tap has ended: the choice can replace this screen at once.
    QTimer::singleShot(0, m_auth, [auth = m_auth, id] { startDetached(auth->selectWorkspace(id), "select workspace"); });
}

void WorkspacePickerScreen::refresh()
{
    const auto &status = m_auth->status();
    m_accountPill->setVisible(status.has_value());
    if (status)
        m_accountPill->setLabel(signedInAsText(status->email));

    const QList<WorkspaceRef> &list = m_auth->workspaces();
    if (m_built && list == m_shown)
        return;
    m_built = true;
    m_shown = list;
    clearLayout(m_tileLayout); // a tile may be the one whose tap led here
    for (const WorkspaceRef &ws : list) {
        const QString id = ws.id;
        m_tileLayout->addWidget(new WorkspaceTile(ws, [this, id] { choose(id); }, false, m_tileBox));
    }
}

} // namespace tovalia

#include "moc_workspace_picker_screen.cpp"
