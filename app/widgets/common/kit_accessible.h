// Accessibility of the kit's painted controls: a painted widget declares the role it plays
// (a button, a status text) and whether it is selected, and assistive technology sees it so.
#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace tovalia {

// Gives `widget` the accessible role `role` and the name `name`. Call before the widget is shown.
void setKitAccessible(QWidget *widget, QAccessible::Role role, const QString &name);
// Marks a selectable control as selected or not.
void setKitAccessibleSelected(QWidget *widget, bool selected);

} // namespace tovalia
