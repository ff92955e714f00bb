// A widget drawn as a fully rounded pill: a 1 px border on the subtle fill. The chips of tags,
// keywords and people stand on it.
#pragma once

#include <QWidget>

namespace tovalia {

class PillFrame : public QWidget {
public:
    enum class Edge { border, divider };

    explicit PillFrame(Edge edge = Edge::border, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edge m_edge;
};

} // namespace tovalia
