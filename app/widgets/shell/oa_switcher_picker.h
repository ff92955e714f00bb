// The phone layout's shop picker: a bottom sheet "切換店家" with one row per workspace in the
// switcher's order. Tapping a row closes the sheet and, unless it is the current workspace,
// switches to it.
#pragma once

#include "core/workspace_models.h"
#include "models/shell/oa_switcher_model.h"
#include "widgets/common/dialog_host.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QVBoxLayout;

namespace tovalia {

class AuthController;
class CrossOaWatcher;
class WorkspaceController;

struct MobileShopRow {
    QString workspaceId;
    QString name;
    QString picture; // empty when none
    QString subtitle;
    bool current = false;
    int badge = 0;   // shown as plain digits (no cap) on other workspaces from 1
    friend bool operator==(const MobileShopRow &, const MobileShopRow &) = default;
};

// The rows: names and pictures of the current workspace from its controller's display name and
// cloud status, of the others from the watcher.
struct MobileShopSources {
    std::optional<QString> currentDisplayName;
    std::optional<CloudStatus> currentCloud;
    std::function<QString(const QString &)> nameOf;
    std::function<QString(const QString &)> pictureOf;
    std::function<int(const QString &)> badgeOf;
};
QList<MobileShopRow> mobileShopPickerRows(const OaSwitcherModel &model, const MobileShopSources &sources);
// The badge text of a row: the plain count from 1, empty otherwise (and for the current one).
QString mobileShopBadgeText(const MobileShopRow &row);

class MobileShopPicker : public QDialog {
    Q_OBJECT
public:
    MobileShopPicker(AuthController *auth, CrossOaWatcher *watcher, WorkspaceController *workspace,
                     QNetworkAccessManager *network, QWidget *parent = nullptr);

    const QList<MobileShopRow> &rows() const { return m_rows; }
    // Whether the window shows through the scrim (else a picture of it is painted under it).
    bool isSeeThrough() const { return m_backdrop.isSeeThrough(); }
    // What tapping a row does.
    void choose(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click beside the sheet closes it.
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    OverlayBackdrop m_backdrop;
    QPointer<AuthController> m_auth;
    QList<MobileShopRow> m_rows;
};

// Shows the sheet over `context`'s window; it deletes itself when closed.
MobileShopPicker *showMobileShopPicker(QWidget *context, AuthController *auth, CrossOaWatcher *watcher,
                                       WorkspaceController *workspace, QNetworkAccessManager *network = nullptr);

} // namespace tovalia
