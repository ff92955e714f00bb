// Which layout places a widget: the one of its parent's layouts (the parent's own or one nested
// in it) that holds the widget as an item; none for a widget placed by hand.
#pragma once

class QLayout;
class QWidget;

namespace tovalia {

const QLayout *placingLayout(const QWidget *widget);

} // namespace tovalia
