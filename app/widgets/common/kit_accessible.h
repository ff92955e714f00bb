// Accessibility of the kit's painted controls: a painted widget declares the role it plays
// (a button, a status text) and whether it is selected, and assistive technology sees it so.
#pragma once

#include <QAccessible>
#include <QString>

class QLineEdit;
class QWidget;

namespace tovalia {

// Gives `widget` the accessible role `role` and the name `name`. Call before the widget is shown.
void setKitAccessible(QWidget *widget, QAccessible::Role role, const QString &name);
// Marks a selectable control as selected or not.
void setKitAccessibleSelected(QWidget *widget, bool selected);
// Names the icon buttons inside a text field for assistive technology: an icon without a text of
// its own takes `name` (what the field is for), the field's clear button "清除". Call after the
// field's icons (and its clear button) were added.
void nameFieldIcons(QLineEdit *field, const QString &name);

} // namespace tovalia
