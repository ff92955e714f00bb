// The group picker of the rich-menu page: a button with the open group's name and an up-down
// chevron, and its menu 6 points below it: the unsaved group first when one is open, then every
// stored group with its status badge, then "新增選單…". While an operation runs, the groups and
// "新增選單…" are disabled.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace tovalia {

class RichMenuState;

class RmGroupPicker : public QPushButton {
    Q_OBJECT
public:
    // `onChoose` gets a stored group the user chose; `onNew` starts a new group.
    RmGroupPicker(RichMenuState *state, std::function<void(const RichMenuGroup &)> onChoose,
                  std::function<void()> onNew, QWidget *parent = nullptr);

    // The menu while it is open, else none.
    QMenu *menu() const { return m_menu; }
    // Opens the menu (what a click does while it is closed).
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<RichMenuState> m_state;
    std::function<void(const RichMenuGroup &)> m_onChoose;
    std::function<void()> m_onNew;
    QPointer<QMenu> m_menu;
    QString m_name;
};

// The name a group shows: "（未命名）" for an empty one.
QString richMenuGroupLabel(const QString &name);

} // namespace tovalia
