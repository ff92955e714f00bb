// The editor's panels over the page state: the issue banner at the top of the editor, the panel
// of a multi-selection with its alignment, spacing, copy and delete commands, and the editor's
// shortcut handling (⌘S, ⌘Z, ⌘⇧Z) for the keys no control inside has taken.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QPushButton;
class QToolButton;

namespace tovalia {

class KitText;
class RichMenuState;

// True when the keyboard focus is in an editable text field or inside one.
bool richMenuInTextField();
// The editor's key handler: consumed keys are accepted, others left to pass on.
bool richMenuPageKey(RichMenuState *state, QKeyEvent *event);

// "請先修正 n 個問題", the first four errors (each opens its place), "…還有 n 個" and "隱藏".
class RmIssueSummary : public QFrame {
    Q_OBJECT
public:
    RmIssueSummary(RichMenuState *state, const RichMenuIssueList &errors, QWidget *parent = nullptr);

    KitText *title() const { return m_title; }
    // The entries, in order; a click on one shows its page and area.
    QList<KitText *> entries() const { return m_entries; }
    KitText *moreLine() const { return m_more; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RichMenuState> m_state;
    KitText *m_title = nullptr;
    QList<KitText *> m_entries;
    KitText *m_more = nullptr;
    QToolButton *m_close = nullptr;
};

// Two or more selected areas: their range, and unless the group is locked the alignment (with its
// reference switch), the even spacing, copy and delete; then the list of the selected areas.
class RmMultiPanel : public QWidget {
    Q_OBJECT
public:
    RmMultiPanel(RichMenuState *state, const QList<int> &selected, const RichMenuIssueList &pageIssues,
                 QWidget *parent = nullptr);

    KitText *rangeText() const { return m_range; }
    QPushButton *referenceSwitch() const { return m_reference; }
    // left, hCenter, right, top, vMiddle, bottom.
    QList<QToolButton *> alignButtons() const { return m_align; }
    // Horizontal, then vertical.
    QList<QToolButton *> distributeButtons() const { return m_distribute; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *deleteButton() const { return m_delete; }
    QList<KitText *> areaRows() const { return m_rows; }

private:
    QPointer<RichMenuState> m_state;
    KitText *m_range = nullptr;
    QPushButton *m_reference = nullptr;
    QList<QToolButton *> m_align;
    QList<QToolButton *> m_distribute;
    QPushButton *m_copy = nullptr;
    QPushButton *m_delete = nullptr;
    QList<KitText *> m_rows;
};

} // namespace tovalia
