// Rich-menu values the tests build their pages from.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QString>

namespace tovalia::test {

// An area at (x, y) of w × h whose action sends `label` as a message under that label.
inline RichMenuArea messageAreaAt(int x, int y, int w, int h, const QString &label = QStringLiteral("按鈕"))
{
    RichMenuArea a;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    a.action.type = QStringLiteral("message");
    a.action.label = label;
    a.action.text = label;
    return a;
}

} // namespace tovalia::test
