// The frame of the workspace picker and of the update-required screen: one card centred on the
// patterned page canvas, scrolling when it does not fit.
#pragma once

#include <QPixmap>
#include <QWidget>

class QScrollArea;

namespace tovalia {

class CenteredPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterMargin = 24;
    static constexpr int kPadding = 36;
    static constexpr int kRadius = 20;

    // `content` is stretched to the card's width; the card is at most `maxWidth` wide.
    CenteredPanel(QWidget *content, int maxWidth, QWidget *parent = nullptr);

    QWidget *card() const { return m_card; }
    QWidget *content() const { return m_content; }
    QScrollArea *scrollArea() const { return m_scroll; }
    int maxCardWidth() const { return m_maxWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    QWidget *m_card;
    QScrollArea *m_scroll;
    int m_maxWidth;
    // The painted canvas pattern, kept until the size or the dark flag changes.
    QPixmap m_pattern;
    bool m_patternDark = false;
};

} // namespace tovalia
