// Small pieces shared by the sign-in screens: the extra line icons they show, icons tinted from
// the theme at paint time, the small progress ring of busy buttons and the caption above a field.
#pragma once

#include "theme/app_theme.h"
#include "widgets/common/kit_text.h"

#include <QIcon>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace tovalia {

enum class SigninIcon {
    mail,
    mailOpen,
    eye,
    eyeOff,
    arrowForward,
    personAdd,
    swap,
    update,
    calendarCheck,
};

using ThemeColorFn = std::function<QColor(const AppTheme &)>;

// One of the icons above in the colour `color` gives for the theme in force when it paints.
QIcon signinIcon(SigninIcon icon, ThemeColorFn color);
// Any icon used as a mask and painted in the colour `color` gives for the theme in force.
QIcon themedIcon(const QIcon &mask, ThemeColorFn color);

// A small progress ring (a turning arc) as an icon, in the colour `color` gives for the theme in
// force (default: primary). Whoever shows it repaints it while it turns.
QIcon busyRingIcon(ThemeColorFn color = {});

// Puts `button` into its busy look: disabled, its icon replaced by a turning progress ring in
// `ring`'s colour and, unless `keepText`, its text hidden so that the ring stands alone in the
// middle; `false` restores the text and icon it had and enables it again.
void setButtonBusy(QAbstractButton *button, bool busy, ThemeColorFn ring = {}, bool keepText = false);
bool isButtonBusy(const QAbstractButton *button);

// The caption set just above a field: the large label style at weight 600, with the field as
// its buddy so that the field's accessible name is the caption.
KitText *fieldLabel(const QString &caption, QWidget *field, QWidget *parent);

} // namespace tovalia
