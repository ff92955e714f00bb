// Meters of the kit: a rounded bar and a ring.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace tovalia {

struct AppTheme;

// The fill colour of a meter bar by its unclamped percent: error at 100 or more, warning at
// `warnAt` or more, primary below; `color` wins when given.
QColor meterFillColor(const AppTheme &theme, double percent, double warnAt, const std::optional<QColor> &color);
// clamp(percent, 0, 100) / 100.
double meterFraction(double percent);

class MeterBar : public QWidget {
    Q_OBJECT
public:
    explicit MeterBar(double percent = 0, int height = 6, double warnAt = 80, QWidget *parent = nullptr);

    void setPercent(double percent);
    double percent() const { return m_percent; }
    void setWarnAt(double warnAt);
    void setColor(std::optional<QColor> color);
    void setBarHeight(int height);
    QColor fillColor() const;

    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_percent;
    int m_height;
    double m_warnAt;
    std::optional<QColor> m_color;
};

class RingMeter : public QWidget {
    Q_OBJECT
public:
    explicit RingMeter(double percent = 0, int size = 64, qreal stroke = 8, QWidget *parent = nullptr);

    void setPercent(double percent);
    void setStroke(qreal stroke);
    void setColor(std::optional<QColor> color);
    void setTrackColor(std::optional<QColor> color);
    // The view in the middle (for example the figure); the ring keeps it.
    void setCenter(QWidget *center);
    double fraction() const { return meterFraction(m_percent); }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double m_percent;
    int m_size;
    qreal m_stroke;
    std::optional<QColor> m_color;
    std::optional<QColor> m_track;
    QWidget *m_center = nullptr;
};

} // namespace tovalia
