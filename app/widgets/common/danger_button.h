// A filled button in the theme's error colours, for the confirm button of destructive actions.
#pragma once

#include <QPushButton>

namespace tovalia {

class DangerButton final : public QPushButton {
    Q_OBJECT
public:
    explicit DangerButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
