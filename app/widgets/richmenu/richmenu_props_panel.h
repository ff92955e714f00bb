// The properties panel of the rich-menu editor, beside or below the canvas: its header strip,
// and below it what the selection asks for — with nothing selected the settings of the group and
// of the page shown (names, chat-bar text, size, background picture and the list of its areas),
// with one area that area's editor, with several the multi-selection panel.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class IconChip;
class KitText;
class RichMenuAreaEditor;
class RichMenuState;
class RichMenuThumb;
class RmHoverRow;
class RmMultiPanel;
class RmSectionLabel;

// A 1-pixel line in the theme's border colour, horizontal or vertical.
class RmDivider : public QWidget {
    Q_OBJECT
public:
    explicit RmDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The valid selection of the shown page: the selected indices below its number of areas, in order.
QList<int> richMenuValidSelection(const RichMenuState &state);
// "panel-" + the shown page's local key + "-" + the selected index when exactly one area is
// selected, else minus the number of selected areas.
QString richMenuPanelIdentity(const RichMenuState &state);

// The 52-high header strip: the title of what the panel shows, a way back to the page settings
// while something is selected, and the delete button of a single selected area.
class RmPanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit RmPanelHeader(RichMenuState *state, QWidget *parent = nullptr);

    void refresh();
    KitText *title() const { return m_title; }
    QToolButton *backButton() const { return m_back; }
    IconChip *chip() const { return m_chip; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RichMenuState> m_state;
    KitText *m_title = nullptr;
    QToolButton *m_back = nullptr;
    IconChip *m_chip = nullptr;
    QToolButton *m_delete = nullptr;
};

// A labelled one-line field with its helper or error text and an optional counter. The text is
// written only when it differs, so typing keeps the cursor.
class RmTextField : public QWidget {
    Q_OBJECT
public:
    RmTextField(const QString &label, const QString &helper, std::function<void(const QString &)> onEdited,
                QWidget *parent = nullptr);

    void setText(const QString &text);
    void setReadOnly(bool readOnly);
    // Empty: the helper text shows.
    void setError(const QString &error);
    void setCounter(const QString &counter);
    void setTrailing(QWidget *trailing);

    QLineEdit *field() const { return m_field; }
    QString errorText() const;
    QString counterText() const;

private:
    QLineEdit *m_field = nullptr;
    KitText *m_helper = nullptr;
    KitText *m_error = nullptr;
    KitText *m_counter = nullptr;
    QWidget *m_trailing = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// The background picture of the shown page: the page in small, the state of its picture, the
// expected size, and "上傳" or "更換".
class RmImageRow : public QWidget {
    Q_OBJECT
public:
    explicit RmImageRow(RichMenuState *state, QWidget *parent = nullptr);

    void refresh();
    QString statusText() const;
    bool showsPresent() const { return m_present; }
    // None while locked.
    QPushButton *button() const { return m_button; }
    RichMenuThumb *thumb() const { return m_thumb; }

private:
    QPointer<RichMenuState> m_state;
    RichMenuThumb *m_thumb = nullptr;
    QLabel *m_icon = nullptr;
    KitText *m_status = nullptr;
    QPushButton *m_button = nullptr;
    bool m_present = false;
};

// The round number of an area in the colour of its worst issue.
class RmNumberBadge : public QWidget {
    Q_OBJECT
public:
    RmNumberBadge(int number, std::function<QColor()> color, QWidget *parent = nullptr);
    QColor color() const { return m_color(); }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
    std::function<QColor()> m_color;
};

enum class RmAreaMark { none, warning, error };

// The row of one area: its number, label and what it does, its issue mark and a chevron. A click
// selects it alone; with Shift it joins or leaves the selection.
class RmAreaRow : public QWidget {
    Q_OBJECT
public:
    RmAreaRow(RichMenuState *state, int index, const RichMenuIssueList &pageIssues, QWidget *parent = nullptr);

    int index() const { return m_index; }
    RmAreaMark mark() const { return m_mark; }
    RmNumberBadge *badge() const { return m_badge; }
    RmHoverRow *hoverRow() const { return m_row; }
    QString title() const;
    QString summary() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tap();

    QPointer<RichMenuState> m_state;
    int m_index;
    RmAreaMark m_mark = RmAreaMark::none;
    RmNumberBadge *m_badge = nullptr;
    RmHoverRow *m_row = nullptr;
    KitText *m_title = nullptr;
    KitText *m_summary = nullptr;
    Qt::KeyboardModifiers m_tapModifiers;
};

// A framed list of area rows, 1-pixel dividers between them.
class RmAreaList : public QFrame {
    Q_OBJECT
public:
    RmAreaList(RichMenuState *state, const QList<int> &indices, const RichMenuIssueList &pageIssues,
               QWidget *parent = nullptr);
    QList<RmAreaRow *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RmAreaRow *> m_rows;
};

// The settings of the group and of the shown page.
class RmPagePanel : public QWidget {
    Q_OBJECT
public:
    explicit RmPagePanel(RichMenuState *state, QWidget *parent = nullptr);

    void refresh();
    RmTextField *nameField() const { return m_name; }
    RmTextField *pageNameField() const { return m_pageName; }
    RmTextField *chatBarField() const { return m_chatBar; }
    // While locked: the rename button beside the group name.
    QToolButton *renameButton() const { return m_rename; }
    KitText *sizeLine() const { return m_size; }
    Callout *unreachableWarning() const { return m_unreachable; }
    RmImageRow *imageRow() const { return m_image; }
    RmSectionLabel *areasLabel() const { return m_areasLabel; }
    // None while locked.
    QPushButton *addButton() const { return m_add; }
    KitText *areasError() const { return m_areasError; }
    KitText *emptyHint() const { return m_hint; }
    RmAreaList *areaList() const { return m_list; }

private:
    void syncFields();

    QPointer<RichMenuState> m_state;
    RmTextField *m_name = nullptr;
    QToolButton *m_rename = nullptr;
    RmSectionLabel *m_pageLabel = nullptr;
    QVBoxLayout *m_pageLabelSlot = nullptr;
    RmTextField *m_pageName = nullptr;
    RmTextField *m_chatBar = nullptr;
    KitText *m_size = nullptr;
    Callout *m_unreachable = nullptr;
    RmImageRow *m_image = nullptr;
    QVBoxLayout *m_areasLabelSlot = nullptr;
    RmSectionLabel *m_areasLabel = nullptr;
    QString m_areasCaption;
    QPushButton *m_add = nullptr;
    KitText *m_areasError = nullptr;
    KitText *m_hint = nullptr;
    QVBoxLayout *m_listSlot = nullptr;
    RmAreaList *m_list = nullptr;
    QString m_listKey;
};

// What the selection asks for: the page panel, the area editor or the multi-selection panel.
class RmPropsPanel : public QWidget {
    Q_OBJECT
public:
    explicit RmPropsPanel(RichMenuState *state, QWidget *parent = nullptr);

    void refresh();
    RmPagePanel *pagePanel() const { return m_page; }
    RichMenuAreaEditor *areaEditor() const { return m_area; }
    QString areaEditorIdentity() const { return m_areaKey; }
    RmMultiPanel *multiPanel() const { return m_multi; }

private:
    void clear();

    QPointer<RichMenuState> m_state;
    QVBoxLayout *m_column = nullptr;
    RmPagePanel *m_page = nullptr;
    RichMenuAreaEditor *m_area = nullptr;
    QString m_areaKey;
    RmMultiPanel *m_multi = nullptr;
    QString m_multiKey;
};

} // namespace tovalia
