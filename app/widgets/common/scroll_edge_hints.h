// The ends of a row that scrolls sideways without a scroll bar: where more lies beyond the view, a
// fade of the ground the row stands on with a chevron, and pressing it scrolls that way; a vertical
// wheel over the row scrolls it sideways too.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <functional>

class QAbstractScrollArea;

namespace tovalia {

class ScrollEdgeHints final : public QObject {
    Q_OBJECT
public:
    struct Look {
        // The colour the row stands on, read at each paint so that it follows the theme.
        std::function<QColor()> ground;
        // Room left free under the row (a shadow's), kept out of the chevron's centring.
        int bottomRoom = 0;
        // The corner radius of the view's own frame: the fades keep inside its rounded ends.
        int cornerRadius = 0;
    };

    // The hints are children of `host`, which holds `scroll`; the scroll area keeps its own
    // scroll bars off.
    ScrollEdgeHints(QAbstractScrollArea *scroll, QWidget *host, Look look);

    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }
    // Puts the hints over the view's ends and shows those with more beyond them.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_scroll; // compared, never called: see the constructor
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    QWidget *m_host;
    Look m_look;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
};

} // namespace tovalia
