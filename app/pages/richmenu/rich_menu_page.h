// The rich-menu page ("圖文選單") inside the cloud guard: the page header with refresh, "更多" and
// "新增選單", the loading and error states, and from a body width of 1180 the group list beside
// the open group's editor (below that the editor's header offers the group picker). Its state
// object decides everything; the page answers the state's questions with the rich-menu dialogs and
// its notices with snack bars.
#pragma once

#include "models/richmenu/rich_menu_state.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tovalia {

class CloudGuard;
class EmptyState;
class KitText;
class PageHeader;
class RmErrorView;
class RichMenuEditor;
class RichMenuListPane;
class RmGroupPicker;
class RmMenuButton;
class WorkerApi;
class WorkspaceController;

class RichMenuPage : public QWidget, public RichMenuPrompts {
    Q_OBJECT
public:
    explicit RichMenuPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~RichMenuPage() override;

    WorkspaceController *workspace() const;
    RichMenuState *state() const { return m_state; }
    CloudGuard *guard() const { return m_guard; }
    PageHeader *header() const { return m_header; }
    static constexpr int kTwoPanes = 1180;

    // The group picker of the editor's header (shown on a narrow page).
    RmGroupPicker *picker() const;
    QToolButton *refreshButton() const { return m_refresh; }
    RmMenuButton *moreButton() const { return m_more; }
    QPushButton *newButton() const { return m_new; }
    // The page body, whose width decides between one and two panes.
    QWidget *body() const;
    // The body shown now: the loading placeholder, the error view or the panes.
    QWidget *currentBody() const;
    QWidget *loadingView() const { return m_loadingView; }
    RmErrorView *errorView() const { return m_errorView; }
    QWidget *panesView() const { return m_panes; }
    RichMenuListPane *listPane() const { return m_list; }
    bool isNarrow() const { return m_narrow; }
    // The editor pane shows the empty state or the editor.
    QWidget *editorPaneCurrent() const;
    EmptyState *emptyView() const { return m_emptyView; }
    RichMenuEditor *editor() const { return m_editor; }
    KitText *busyLabel() const;
    KitText *reloadError() const { return m_reloadError; }

    // RichMenuPrompts: the rich-menu dialogs and the snack bars.
    QCoro::Task<bool> confirm(RmConfirmRequest request) override;
    QCoro::Task<std::optional<QString>> rename(RmRenameRequest request) override;
    QCoro::Task<std::optional<RichMenuGroupStart>> pickTemplate(QString mapUrl) override;
    QCoro::Task<void> showLineError(QString message) override;
    void notify(const RmNotice &notice) override;
    QCoro::Task<bool> confirmPublish(RichMenuGroup group, bool hasLiveGroup) override;
    QCoro::Task<std::optional<QString>> askTestUser(RmTestUserRequest request) override;
    QCoro::Task<std::optional<RichMenu>> addPage(std::optional<RichMenu> current, QString mapUrl, int count) override;
    QCoro::Task<void> showTestSent() override;
    QCoro::Task<std::optional<PickedRichMenuImage>> pickImage(QList<RichMenuArea> areas, QString size) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WorkerApi *api();
    void refreshView();
    void setNarrow(bool narrow);
    void refreshReloadError();

    QPointer<WorkspaceController> m_ws;
    RichMenuState *m_state = nullptr;
    CloudGuard *m_guard = nullptr;
    PageHeader *m_header = nullptr;
    QToolButton *m_refresh = nullptr;
    RmMenuButton *m_more = nullptr;
    QPushButton *m_new = nullptr;
    KitText *m_reloadError = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_loadingView = nullptr;
    RmErrorView *m_errorView = nullptr;
    QWidget *m_panes = nullptr;
    RichMenuListPane *m_list = nullptr;
    QStackedWidget *m_editorPane = nullptr;
    EmptyState *m_emptyView = nullptr;
    std::optional<bool> m_emptyForNoGroups;
    RichMenuEditor *m_editor = nullptr;
    bool m_narrow = false;
};

} // namespace tovalia
