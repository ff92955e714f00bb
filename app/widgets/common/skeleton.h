// Shimmering placeholders for content that is still loading: a single box, a card of lines and
// a list of rows. Each placeholder runs its 1,400 ms shimmer while it is shown.
#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace tovalia {

// Paints one placeholder box with the shimmer at animation value `v` (0..1).
void paintSkeletonBox(QPainter &painter, const QRectF &box, qreal radius, qreal v);

// The base of the placeholders: owns the repeating animation while shown.
class ShimmerWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 1400;
    explicit ShimmerWidget(QWidget *parent = nullptr);
    qreal shimmer() const { return m_value; }
    bool isShimmering() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_animation = nullptr;
    qreal m_value = 0;
};

class Skeleton : public ShimmerWidget {
    Q_OBJECT
public:
    // Without a width it takes the available width.
    Skeleton(std::optional<int> width, int height, qreal radius = 6, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<int> m_width;
    int m_height;
    qreal m_radius;
};

// The first line of row i spans 45 %, 57 %, 69 %, … of the width left of the avatar; the second
// 70 % on even rows and 55 % on odd ones.
qreal skeletonListFirstLine(int row);
qreal skeletonListSecondLine(int row);

class SkeletonList : public ShimmerWidget {
    Q_OBJECT
public:
    SkeletonList(int rows, bool avatar = true, int rowHeight = 64, std::optional<QMargins> padding = std::nullopt,
                 QWidget *parent = nullptr);

    // The boxes of row `row` in widget coordinates: avatar (when shown), first line, second line.
    QList<QRectF> rowBoxes(int row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rows;
    bool m_avatar;
    int m_rowHeight;
    QMargins m_padding;
};

class SkeletonCardBody;

class SkeletonCard : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonCard(int lines = 3, std::optional<int> height = std::nullopt, QWidget *parent = nullptr);
    // The boxes in the card body's coordinates: the header's two, then one per line.
    QList<QRectF> boxes() const;
    QWidget *body() const;

private:
    SkeletonCardBody *m_body = nullptr;
};

} // namespace tovalia
