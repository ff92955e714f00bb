// The base of the kit's painted click targets (clickable cards and tiles, list rows, pills):
// hover and press tracking, the pointing hand, activation by mouse and keyboard, `clicked()`.
#pragma once

#include <QWidget>

namespace tovalia {

class KitPressable : public QWidget {
    Q_OBJECT
public:
    explicit KitPressable(QWidget *parent = nullptr);

    // Without a tap action the widget reacts to nothing.
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool hasVisibleFocus() const;

public Q_SLOTS:
    // What a click or Space/Enter does: emits clicked() when clickable.
    void activate();

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_clickable = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

} // namespace tovalia
