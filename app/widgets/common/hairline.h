// A rule of the kit: one pixel across (or down) in the theme's border colour, as cards, lists and
// panels divide their parts. A stock QFrame line draws in the text colour or the style's bevel.
#pragma once

#include <QWidget>

namespace tovalia {

class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
