// The heading above a group of cards on a page.
#pragma once

#include <QString>

class QWidget;

namespace tovalia {

// The muted large label with slight letter spacing, 28 pixels below what precedes it and 12 above
// what it heads.
QWidget *eyebrowHeading(const QString &text, QWidget *parent = nullptr);

} // namespace tovalia
