// The plain rounded count of the console: white figures on the badge colour, "99+" from 100.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace tovalia {

// "99" up to 99, "99+" from 100.
QString countBadgeText(int count);

class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count = 0, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    QString text() const { return countBadgeText(m_count); }
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    std::optional<QColor> m_color;
};

} // namespace tovalia
