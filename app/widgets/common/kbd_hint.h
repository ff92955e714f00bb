// Key-cap hints ("⌘ K", "esc", "↑ ↓") and the text of keyboard shortcuts. Key caps name the
// command key ⌘ on macOS and Ctrl elsewhere; the shortcuts themselves bind both.
#pragma once

#include "models/key_caps.h"

#include <QStringList>
#include <QWidget>

class QPainter;

namespace tovalia {

// One key cap as the hints draw it (for rows that paint their own caps).
qreal keyCapWidth(const QString &key);
void paintKeyCap(QPainter &painter, const QRectF &rect, const QString &key, bool onDark);

class KbdHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCapMin = 20;
    static constexpr int kCapGap = 3;
    static constexpr int kRadius = 5;

    // `onDark`: drawn for the dark sidebar (white at low opacity, the sidebar's faint text).
    explicit KbdHint(const QStringList &keys, bool onDark = false, QWidget *parent = nullptr);

    void setKeys(const QStringList &keys);
    const QStringList &keys() const { return m_keys; }
    bool onDark() const { return m_onDark; }

    // The caps' rectangles, left to right, in widget coordinates.
    QList<QRectF> capRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:

    QStringList m_keys;
    bool m_onDark;
};

} // namespace tovalia
