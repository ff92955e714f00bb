// A rounded square holding an icon in a group's colour: the tint behind the solid icon, or, when
// filled, a gradient of the solid colour behind a white icon.
#pragma once

#include "theme/app_tokens.h"

#include <QIcon>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

// The group colour rule of the kit: an explicit colour wins (with the theme's tint alpha);
// otherwise the group colour of `groupKey`; without a key, of the shell's current entry above
// `widget`; outside the shell, of "overview".
GroupTint kitGroupTint(const QWidget *widget, const std::optional<QColor> &color, const QString &groupKey);

class IconChip : public QWidget {
    Q_OBJECT
public:
    explicit IconChip(const QIcon &icon, int size = 32, QWidget *parent = nullptr);

    void setIcon(const QIcon &icon);
    void setGroupKey(const QString &key);
    void setColor(std::optional<QColor> color);
    // A colour taken from the theme in force whenever the chip paints (wins over the others).
    void setColorFn(std::function<QColor()> fn);
    void setChipSize(int size);
    void setFilled(bool filled);

    // The colours it paints with now.
    GroupTint tint() const;
    int chipSize() const { return m_size; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QString m_groupKey;
    std::optional<QColor> m_color;
    std::function<QColor()> m_colorFn;
    int m_size;
    bool m_filled = false;
};

} // namespace tovalia
