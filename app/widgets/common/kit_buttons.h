// The console's buttons: filled (primary), tonal, outlined and text buttons, and compact icon
// buttons, all drawn by the global style from the theme. The filled button in the error colour is
// DangerButton.
#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QWidget;

namespace tovalia {

QPushButton *filledButton(const QString &text, QWidget *parent = nullptr);
// Filled in the secondary container colour: a quieter call to action than the filled kind.
QPushButton *tonalButton(const QString &text, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
// A text button in the error colour, for a destructive action that asks before it acts.
QPushButton *dangerTextButton(const QString &text, QWidget *parent = nullptr);
// An outlined button for a destructive action: label and outline in the error colour.
QPushButton *dangerOutlinedButton(const QString &text, QWidget *parent = nullptr);
// An icon button whose tooltip and accessible name are `label`.
QToolButton *iconButton(const QIcon &icon, const QString &label, int iconSize = 20, QWidget *parent = nullptr);

// Shows `button` with its `label`, or (`iconOnly`) its icon alone. Either way the label stays its
// accessible name; icon-only, its tooltip names it too: the label, then `tip` on a line of its own
// when that says more (a tip that holds the label stands alone). With its label the tooltip is `tip`.
void setIconOnly(QAbstractButton *button, const QString &label, const QString &tip, bool iconOnly);

// True for a filled (primary) button.
bool isFilledButton(const QWidget *widget);

// A tooltip that shows `text` as it is (never as markup).
QString plainToolTip(const QString &text);
// An action's or menu entry's text that shows `text` as it is: an "&" in it marks no shortcut
// letter. For names and other text from outside.
QString plainActionText(const QString &text);

} // namespace tovalia
