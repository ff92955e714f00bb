// What the rich-menu page shows of the open group until its editor arrives: the group's name and
// status, the issue banner after a failed check, its pages as chips, the canvas of the shown page
// (select, move, resize and draw areas) with a few area tools, the multi-selection panel, and
// the group operations (rename, duplicate, delete). It takes the editor's shortcuts.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class KitText;
class RichMenuCanvas;
class RichMenuState;
class RmIssueSummary;
class RmMultiPanel;
class StatusPill;

class RmGroupPreview : public QWidget {
    Q_OBJECT
public:
    explicit RmGroupPreview(RichMenuState *state, QWidget *parent = nullptr);

    RichMenuCanvas *canvas() const { return m_canvas; }
    // The issue banner while it shows, the multi-selection panel while two or more are selected.
    RmIssueSummary *issueSummary() const { return m_issues; }
    RmMultiPanel *multiPanel() const { return m_multi; }
    QPushButton *addAreaButton() const { return m_addArea; }
    QPushButton *drawButton() const { return m_draw; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *duplicateButton() const { return m_duplicate; }
    QPushButton *deleteButton() const { return m_delete; }
    // "背景圖", "傳給測試帳號", "儲存草稿" and "發布": shown while the group can change.
    QPushButton *pictureButton() const { return m_picture; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *publishButton() const { return m_publish; }
    // The page chips, in page order.
    QList<QPushButton *> pageChips() const { return m_chips; }

Q_SIGNALS:
    void renameRequested();
    void duplicateRequested();
    void deleteRequested();
    void pictureRequested();
    void testRequested();
    void saveRequested();
    void publishRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void refreshPanels();

    QPointer<RichMenuState> m_state;
    KitText *m_name = nullptr;
    StatusPill *m_status = nullptr;
    StatusPill *m_unsaved = nullptr;
    KitText *m_note = nullptr;
    QWidget *m_chipBox = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QPushButton *> m_chips;
    QStringList m_chipNames;
    int m_chipIndex = -1;
    QVBoxLayout *m_issueSlot = nullptr;
    RmIssueSummary *m_issues = nullptr;
    QString m_issuesKey;
    QWidget *m_tools = nullptr;
    QPushButton *m_addArea = nullptr;
    QPushButton *m_draw = nullptr;
    QPushButton *m_snap = nullptr;
    RichMenuCanvas *m_canvas = nullptr;
    QVBoxLayout *m_panelSlot = nullptr;
    RmMultiPanel *m_multi = nullptr;
    QString m_multiKey;
    QPushButton *m_rename = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_delete = nullptr;
    QWidget *m_sendRow = nullptr;
    QPushButton *m_picture = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_publish = nullptr;
};

} // namespace tovalia
