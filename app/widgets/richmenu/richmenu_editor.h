// The editor of the open rich-menu group: a column of its header (name, status and the group's
// actions), the busy bar, the lock notice, the issue summary, the page tabs and the work area —
// the canvas section beside the properties panel from a width of 720, one scrolling column
// below. The column is the editor's keyboard scope: keys no control inside takes reach the
// editor's shortcuts. Everything is refreshed from the page state; children tied to an identity
// (the canvas to page and size, the panel to page and selection) are made anew when it changes.
#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tovalia {

class KitText;
class RichMenuAreaToolbar;
class RichMenuCanvas;
class RichMenuPageTabs;
class RichMenuState;
class RichMenuStatusBadge;
class RmGroupPicker;
class RmIssueSummary;
class RmMenuButton;
class RmMultiPanel;
class RmPanelHeader;
class RmPropsPanel;
class StatusPill;

// The header of the editor: the group's name (or the group picker on a narrow page) with its
// status, the page count and size, and the group's actions. Compact icon buttons below 800 wide;
// the actions go below the title below 560.
class RmEditorHeader : public QWidget {
    Q_OBJECT
public:
    explicit RmEditorHeader(RichMenuState *state, QWidget *parent = nullptr);

    void setNarrowPage(bool narrow);
    void refresh();

    RmGroupPicker *picker() const { return m_picker; }
    KitText *title() const { return m_title; }
    StatusPill *unsavedPill() const { return m_unsaved; }
    RichMenuStatusBadge *statusBadge() const { return m_badge; }
    KitText *subtitle() const { return m_subtitle; }
    // Shown while the group can change.
    QPushButton *pictureButton() const { return m_picture; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *publishButton() const { return m_publish; }
    // Shown while the group is locked.
    QPushButton *duplicateButton() const { return m_duplicate; }
    // "更多動作": rename, duplicate (unless locked) and delete.
    RmMenuButton *moreButton() const { return m_more; }
    bool isCompact() const { return m_compact; }
    bool actionsBelow() const { return m_below; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void applyCompact();

    QPointer<RichMenuState> m_state;
    QBoxLayout *m_outer = nullptr;
    QWidget *m_titleBlock = nullptr;
    QWidget *m_actions = nullptr;
    RmGroupPicker *m_picker = nullptr;
    KitText *m_title = nullptr;
    StatusPill *m_unsaved = nullptr;
    RichMenuStatusBadge *m_badge = nullptr;
    KitText *m_subtitle = nullptr;
    QPushButton *m_picture = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_publish = nullptr;
    QPushButton *m_duplicate = nullptr;
    RmMenuButton *m_more = nullptr;
    bool m_narrowPage = false;
    bool m_compact = false;
    bool m_below = false;
    bool m_arranged = false;
};

// A thin running line over the label of the operation in progress.
class RmBusyBar : public QWidget {
    Q_OBJECT
public:
    explicit RmBusyBar(QWidget *parent = nullptr);
    void setText(const QString &text);
    KitText *label() const { return m_label; }
    QProgressBar *bar() const { return m_bar; }

private:
    QProgressBar *m_bar = nullptr;
    KitText *m_label = nullptr;
};

// The canvas section: the dotted stage, the toolbar (unless locked), the canvas, the prompt of a
// page without areas and the hint line with its counter.
class RmCanvasSection : public QWidget {
    Q_OBJECT
public:
    explicit RmCanvasSection(RichMenuState *state, QWidget *parent = nullptr);

    void setWide(bool wide);
    void refresh();
    RichMenuAreaToolbar *toolbar() const { return m_toolbar; }
    RichMenuCanvas *canvas() const { return m_canvas; }
    QString canvasIdentity() const { return m_canvasKey; }
    QWidget *emptyPrompt() const { return m_prompt; }
    KitText *hint() const { return m_hint; }
    KitText *counter() const { return m_counter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RichMenuState> m_state;
    QVBoxLayout *m_column = nullptr;
    RichMenuAreaToolbar *m_toolbar = nullptr;
    QVBoxLayout *m_canvasSlot = nullptr;
    RichMenuCanvas *m_canvas = nullptr;
    QString m_canvasKey;
    QWidget *m_prompt = nullptr;
    QLabel *m_hintIcon = nullptr;
    KitText *m_hint = nullptr;
    KitText *m_counter = nullptr;
    bool m_wide = true;
};

// The work area: the canvas section and the properties panel, side by side from 720 wide (the
// panel 340 wide from 1000, else 300), else one scrolling column.
class RmWorkArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySide = 720;
    static constexpr int kWidePanel = 1000;

    explicit RmWorkArea(RichMenuState *state, QWidget *parent = nullptr);

    void refresh();
    bool isSideBySide() const { return m_sideBySide; }
    // The panel's width beside the canvas; 0 in one column.
    int panelWidth() const;
    RmCanvasSection *canvasSection() const { return m_section; }
    RmPanelHeader *panelHeader() const { return m_header; }
    RmPropsPanel *propsPanel() const { return m_props; }
    // The scrolling part: the panel's own beside the canvas, the whole column otherwise.
    QScrollArea *panelScroll() const;
    QString panelIdentity() const { return m_panelKey; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QPointer<RichMenuState> m_state;
    QStackedLayout *m_stack = nullptr;
    RmCanvasSection *m_section = nullptr;
    RmPanelHeader *m_header = nullptr;
    RmPropsPanel *m_props = nullptr;
    QString m_panelKey;
    // Beside the canvas.
    QWidget *m_wideBox = nullptr;
    QWidget *m_side = nullptr;
    QVBoxLayout *m_sideColumn = nullptr;
    QScrollArea *m_sideScroll = nullptr;
    QVBoxLayout *m_sectionSlot = nullptr;
    // One column.
    QScrollArea *m_columnScroll = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    bool m_sideBySide = true;
    bool m_arranged = false;
};

class RichMenuEditor : public QWidget {
    Q_OBJECT
public:
    explicit RichMenuEditor(RichMenuState *state, QWidget *parent = nullptr);

    // A narrow page shows the group picker in the header instead of the list beside the editor.
    void setNarrowPage(bool narrow);

    RmEditorHeader *header() const { return m_header; }
    RmBusyBar *busyBar() const { return m_busy; }
    QWidget *lockNotice() const { return m_lock; }
    KitText *lockText() const { return m_lockText; }
    RmIssueSummary *issueSummary() const { return m_issues; }
    RichMenuPageTabs *pageTabs() const { return m_tabs; }
    RmWorkArea *workArea() const { return m_work; }

    // Shortcuts to what tests and the page reach most.
    RichMenuCanvas *canvas() const;
    RichMenuAreaToolbar *toolbar() const;
    QPushButton *drawButton() const;
    QPushButton *addAreaButton() const;
    RmMultiPanel *multiPanel() const;
    QPushButton *pictureButton() const;
    QPushButton *testButton() const;
    QPushButton *saveButton() const;
    QPushButton *publishButton() const;

    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<RichMenuState> m_state;
    RmEditorHeader *m_header = nullptr;
    RmBusyBar *m_busy = nullptr;
    QWidget *m_lock = nullptr;
    KitText *m_lockText = nullptr;
    QVBoxLayout *m_issueSlot = nullptr;
    RmIssueSummary *m_issues = nullptr;
    QString m_issuesKey;
    RichMenuPageTabs *m_tabs = nullptr;
    RmWorkArea *m_work = nullptr;
};

} // namespace tovalia
