// An on/off switch drawn in the theme's colours (track and knob), toggled by a click or Space.
// Its accessible name is the setting it switches.
#pragma once

#include <QAbstractButton>

namespace tovalia {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
