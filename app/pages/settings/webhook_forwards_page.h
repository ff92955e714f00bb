// The settings section "Webhook 轉送": the shop's forward targets with their switches, names and
// addresses, the latest delivery of each, a test per address, and the bar that saves the list
// whole. Every decision is the controller's (models/settings/webhook_forwards_controller.h); the
// page draws its state and calls it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class BookingUnsavedBar;
class Callout;
class KitText;
class WebhookForwardsController;
class WebhookForwardRowView;
class WorkspaceController;

class WebhookForwardsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1080;
    // From this width a row's name and address stand side by side.
    static constexpr int kSideBySideFrom = 600;

    explicit WebhookForwardsPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~WebhookForwardsPage() override;

    WebhookForwardsController *controller() const { return m_controller; }
    BookingUnsavedBar *bar() const { return m_bar; }
    QList<WebhookForwardRowView *> rowViews() const { return m_rowViews; }
    QPushButton *addButton() const { return m_add; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followAccess();
    void sync();
    void syncRows();
    void placeBar();

    QPointer<WorkspaceController> m_ws;
    WebhookForwardsController *m_controller = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_forbidden = nullptr;
    Callout *m_update = nullptr;
    Callout *m_loadError = nullptr;
    QWidget *m_block = nullptr;
    KitText *m_pill = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_emptyNote = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QPushButton *m_add = nullptr;
    KitText *m_limit = nullptr;
    BookingUnsavedBar *m_bar = nullptr;
    QList<WebhookForwardRowView *> m_rowViews;
    QString m_updateShownFor;
};

// One target's row: the switch, the name and address fields, the status and test lines, "測試"
// and delete.
class WebhookForwardRowView : public QWidget {
    Q_OBJECT
public:
    WebhookForwardRowView(WebhookForwardsController *controller, int key, QWidget *parent = nullptr);
    ~WebhookForwardRowView() override;

    int key() const { return m_key; }
    void sync();
    QWidget *nameField() const;
    QWidget *urlField() const;
    QString statusText() const;
    QString testText() const;
    QString urlErrorText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Parts;
    void arrange(bool sideBySide);

    WebhookForwardsController *m_controller;
    std::optional<bool> m_sideBySide;
    int m_key;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tovalia
