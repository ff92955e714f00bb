// Small pieces the booking sections share to lay out their states.
#pragma once

class QStackedWidget;
class QWidget;

namespace tovalia {

class BookingStore;

// `view` (an empty or upgrade view) centred at most as wide as its text column and margins: the
// kit's centring lays the text out at the width it is given, so it is given no more than it uses.
QWidget *centredNarrow(QWidget *view);

// Replaces what `holder`'s box layout holds with `child` (none when null); the old content goes
// after the current event, so that a control may replace the view it sits in from its own signal.
void replaceChild(QWidget *holder, QWidget *child);

// A settings section's body as the booking store stands: its loading page (index 0), its error
// page (1: `errorBox` shows the failure with a retry that loads the store again) or its loaded
// page (2). The error view is made when the page is turned to, and dropped when it is left.
void showStoreState(QStackedWidget *body, QWidget *errorBox, BookingStore *data);

} // namespace tovalia
