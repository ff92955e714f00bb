// Emptying a layout that is built again: its widgets are hidden and leave their parent at once, and
// are deleted from the event loop (one of them may be the sender of the signal that asked for the
// rebuild); nested layouts are emptied the same way.
#pragma once

class QLayout;

namespace tovalia {

void clearLayout(QLayout *layout);

} // namespace tovalia
