// The bottom edge of a vertical scroll view with more below it: the ground fades in over the last
// pixels of the view, so that a line cut by the edge reads as "more below", not as a text that
// ends mid-sentence. It takes no clicks and shows only while the view is not scrolled to its end.
#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;

namespace tovalia {

class ScrollEndFade final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    // A child of `area`'s viewport; `ground` is the colour the view stands on, read at each paint
    // so that it follows the theme.
    ScrollEndFade(QAbstractScrollArea *area, std::function<QColor()> ground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    std::function<QColor()> m_ground;
};

} // namespace tovalia
