// The inner shell's banners above the page: resuming a migration, offline, update available.
#include "screens/shell_view.h"

#include "core/auth_controller.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "screens/shell_state.h"
#include "widgets/shell/app_update.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/setup/migration_banner.h"
#include "widgets/shell/shell_banner.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"HomeShell"};

} // namespace

// Reads the layout itself rather than a separate list, so the result follows the order in which
// refreshBanners() added the widgets; layout items that hold no widget are skipped.
QList<QWidget *> InnerShellView::banners() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_bannerLayout->count(); ++i)
        if (QWidget *w = m_bannerLayout->itemAt(i)->widget())
            list << w;
    return list;
}

// Builds a text key from all that the banners display and rebuilds them only when that key differs
// from the last one. This runs on state changes that often have nothing to do with banners, and an
// unchanged key leaves the existing widgets, with their focus and pressed state, alone. It needs a
// live m_state with an auth controller.
void InnerShellView::refreshBanners()
{
    AuthController *auth = m_state->auth();
    WorkspaceController *ws = m_state->ws();
    const QList<ShellBannerKind> kinds = shellBannersFor(*auth, ws);
    const QString accountShop = auth->status() ? auth->status()->shopName : QString();
    QString key;
    for (ShellBannerKind kind : kinds) {
        // Each kind adds its number, 0x1f, its text and 0x1e; the separators keep neighbouring
        // parts from running together. Anything new that a banner shows must join the key, or a
        // change in it won't reach the screen.
        key += QString::number(int(kind)) + u'\x1f';
        if (kind == ShellBannerKind::migrationResume)
            key += accountShop;
        else if (kind == ShellBannerKind::offline)
            key += offlineBannerText(*auth) + (auth->checking() ? u"…"_s : QString());
        else
            key += updateBannerText(*auth);
        key += u'\x1e';
    }
    if (key == m_bannerKey)
        return;
    m_bannerKey = key;
    clearLayout(m_bannerLayout); // a banner's button click may still be running
    QPointer<AuthController> authRef(auth);
    for (ShellBannerKind kind : kinds) {
        QWidget *banner = nullptr;
        switch (kind) {
        case ShellBannerKind::migrationResume:
            banner = new MigrationResumeBanner(ws, accountShop, m_bannerBox);
            break;
        case ShellBannerKind::offline: {
            QPushButton *retry = textButton(uiText("重試"));
            // The check's running state is part of the key (the added "…"), so the banner is
            // rebuilt, and this button enabled again, when the check ends.
            retry->setEnabled(!auth->checking());
            connect(retry, &QPushButton::clicked, this, [authRef] {
                if (authRef)
                    authRef->checkInBackground(true);
            });
            banner = new ShellBanner(lineIcon(Icon::cloudOff), offlineBannerText(*auth),
                                     [](const AppTheme &t) { return t.tokens.warning; }, retry, m_bannerBox);
            break;
        }
        case ShellBannerKind::update: {
            QPushButton *update = textButton(uiText("立即更新"));
            connect(update, &QPushButton::clicked, this, [this, authRef] {
                if (authRef)
                    launchAppUpdate(this, authRef);
            });
            banner = new ShellBanner(lineIcon(Icon::systemUpdate), updateBannerText(*auth),
                                     [](const AppTheme &t) { return t.scheme.primary; }, update, m_bannerBox);
            break;
        }
        }
        m_bannerLayout->addWidget(banner);
    }
}

} // namespace tovalia
