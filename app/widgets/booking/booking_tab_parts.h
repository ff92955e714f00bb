// Small pieces the booking sections share to lay out their states.
#pragma once

class QWidget;

namespace tovalia {

// `view` (an empty or upgrade view) centred at most as wide as its text column and margins: the
// kit's centring lays the text out at the width it is given, so it is given no more than it uses.
QWidget *centredNarrow(QWidget *view);

// Replaces what `holder`'s box layout holds with `child` (none when null); the old content goes
// after the current event, so that a control may replace the view it sits in from its own signal.
void replaceChild(QWidget *holder, QWidget *child);

} // namespace tovalia
