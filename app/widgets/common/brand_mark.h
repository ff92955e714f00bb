// The product mark: two speech bubbles and a four-pointed star on a green rounded square.
// Its colours are fixed; they do not follow the theme.
#pragma once

#include <QWidget>

class QPainter;

namespace tovalia {

// Paints the mark into the square `box` (no shadow).
void paintBrandMark(QPainter &painter, const QRectF &box);

class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size = 40, QWidget *parent = nullptr);

    void setMarkSize(int size);
    int markSize() const { return m_size; }
    // From size 40 the mark casts a shadow; the widget then keeps room for it around the square.
    void setCastsShadow(bool casts);
    QRect markRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRoom();

    int m_size;
    bool m_castsShadow = false;
    QMargins m_room;
};

} // namespace tovalia
