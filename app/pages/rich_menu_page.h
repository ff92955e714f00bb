// The rich-menu page ("圖文選單") inside the cloud guard: the page header with the group picker,
// refresh and "新增選單", the loading and error states, and the open group. Its state object
// decides everything; the page answers the state's questions with the rich-menu dialogs and its
// notices with snack bars.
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
class RmGroupPicker;
class RmGroupPreview;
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
    RmGroupPicker *picker() const { return m_picker; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *newButton() const { return m_new; }
    // The body shown now: the loading placeholder, the error view, the empty state or the group.
    QWidget *currentBody() const;
    QWidget *loadingView() const { return m_loadingView; }
    RmErrorView *errorView() const { return m_errorView; }
    EmptyState *emptyView() const { return m_emptyView; }
    RmGroupPreview *preview() const { return m_preview; }
    KitText *busyLabel() const { return m_busyLabel; }
    KitText *reloadError() const { return m_reloadError; }

    // RichMenuPrompts: the rich-menu dialogs and the snack bars.
    QCoro::Task<bool> confirm(RmConfirmRequest request) override;
    QCoro::Task<std::optional<QString>> rename(RmRenameRequest request) override;
    QCoro::Task<std::optional<RichMenuGroupStart>> pickTemplate(QString mapUrl) override;
    QCoro::Task<void> showLineError(QString message) override;
    void notify(const RmNotice &notice) override;
    QCoro::Task<bool> confirmPublish(RichMenuGroup group, bool hasLiveGroup) override;
    QCoro::Task<std::optional<QString>> askTestUser() override;
    QCoro::Task<void> showTestSent() override;
    QCoro::Task<std::optional<PickedRichMenuImage>> pickImage(QList<RichMenuArea> areas, QString size) override;

private:
    WorkerApi *api();
    void refreshView();

    QPointer<WorkspaceController> m_ws;
    std::unique_ptr<WorkerApi> m_ownApi;
    RichMenuState *m_state = nullptr;
    CloudGuard *m_guard = nullptr;
    PageHeader *m_header = nullptr;
    RmGroupPicker *m_picker = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_new = nullptr;
    KitText *m_busyLabel = nullptr;
    KitText *m_reloadError = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    RmErrorView *m_errorView = nullptr;
    EmptyState *m_emptyView = nullptr;
    QWidget *m_groupView = nullptr;
    RmGroupPreview *m_preview = nullptr;
};

} // namespace tovalia
