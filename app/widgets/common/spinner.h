// The kit's one spinner: a small turning arc, as an icon, and the busy look of a button that
// shows it while its request runs.
#pragma once

#include "theme/app_theme.h"

#include <QIcon>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QVariantAnimation;

namespace tovalia {

using SpinnerColorFn = std::function<QColor(const AppTheme &)>;

// The spinner as an icon, in the colour `color` gives for the theme in force (default: primary,
// which stays visible on the disabled ground of a busy button in both themes). It keeps its
// colour when disabled. Whoever shows it repaints it while it turns.
QIcon spinnerIcon(SpinnerColorFn color = {});

// Puts `button` into its busy look: disabled, its icon replaced by the spinner in `ring`'s colour
// and, unless `keepText`, its text hidden so that the spinner stands alone in the middle; `false`
// restores the text and icon it had and enables it again. The focus stays where it was: it waits
// on the window while the button is busy (disabled controls cannot hold it).
void setButtonBusy(QAbstractButton *button, bool busy, SpinnerColorFn ring = {}, bool keepText = false);
bool isButtonBusy(const QAbstractButton *button);

// The spinner as a widget of one diameter and stroke, turning while shown, in `color`'s colour
// for the theme in force (default: primary).
class SpinnerWidget : public QWidget {
    Q_OBJECT
public:
    SpinnerWidget(int diameter, qreal stroke, SpinnerColorFn color = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    SpinnerColorFn m_color;
    QVariantAnimation *m_turn = nullptr;
};

} // namespace tovalia
