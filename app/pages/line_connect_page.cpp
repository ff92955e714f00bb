/*
 * Lays out a note on where the channel credentials go and, when the page is not embedded, a title
 * bar above it. The back button and the end of the workspace both emit finished; the page does not
 * close itself but leaves that to whoever listens.
 */
#include "pages/line_connect_page.h"

#include "core/workspace_controller.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

LineConnectPage::LineConnectPage(WorkspaceController *ws, bool embedded, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_embedded(embedded)
{
    setObjectName(QStringLiteral("lineConnectPage"));
    // An embedded page lets the surface around it show through, while a page of its own paints its
    // background.
    setAutoFillBackground(!embedded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!embedded) {
        auto *bar = new QWidget(this);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 10, 20, 10);
        row->setSpacing(10);
        QToolButton *back = iconButton(lineIcon(Icon::arrowBack), tr("返回"), 20, bar);
        row->addWidget(back);
        // The stretch gives the title all spare width, which keeps the back button at the leading
        // edge.
        row->addWidget(new KitText(title(), textStyle(TextRole::titleMedium).withWeight(600), bar), 1);
        layout->addWidget(bar);
        connect(back, &QToolButton::clicked, this, &LineConnectPage::finished);
        // The page works on its workspace; when that goes, so does it.
        if (ws)
            connect(ws, &QObject::destroyed, this, &LineConnectPage::finished);
    }
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(8);
    auto *note = new KitText(tr("在這裡貼上 LINE 官方帳號的 Channel 憑證，系統會自動設定 Webhook URL。"),
                             textStyle(TextRole::bodyMedium), body);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    note->setWordWrap(true);
    column->addWidget(note);
    // Takes the spare height, so the note stays at the top.
    column->addStretch(1);
    layout->addWidget(body, 1);
}

QString LineConnectPage::title() const { return tr("連接 LINE 官方帳號"); }

} // namespace tovalia
