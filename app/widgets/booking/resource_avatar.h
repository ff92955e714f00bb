// A resource at a glance: the round avatar with its initial, and the coloured dot. Callers pass
// resourceColor of the resource, so a resource has one colour everywhere.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

class ResourceAvatar : public QWidget {
    Q_OBJECT
public:
    ResourceAvatar(const QString &name, const QColor &color, int size, std::optional<QColor> ring = std::nullopt,
                   QWidget *parent = nullptr);

    // A ring in a colour of the theme in force when it paints (an avatar overlapping others on a
    // surface); it takes the place of a ring given to the constructor.
    void setRingColor(std::function<QColor()> color);

    // The first user-perceived character of the trimmed name, upper-cased; "?" when blank.
    static QString initialOf(const QString &name);
    QString initial() const { return m_initial; }
    // The fill and the letter's colour in the theme now in force.
    QColor fillColor() const;
    QColor letterColor() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
    QColor m_color;
    int m_size;
    std::optional<QColor> m_ring;
    std::function<QColor()> m_ringColor;
};

class ResourceDot : public QWidget {
    Q_OBJECT
public:
    ResourceDot(const QColor &color, int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_size;
};

} // namespace tovalia
