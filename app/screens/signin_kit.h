// The caption set above a field on the sign-in screens.
#pragma once

#include "widgets/common/kit_text.h"

#include <QWidget>

namespace tovalia {

// The caption set just above a field: the large label style at weight 600, with the field as
// its buddy so that the field's accessible name is the caption.
KitText *fieldLabel(const QString &caption, QWidget *field, QWidget *parent);

} // namespace tovalia
