// The fade with which the shell's page area comes in when the page changes: the content's
// opacity goes from 0 to 1 over 160 ms under an ease-out-cubic curve, over the content canvas.
// It is painted from a picture of the page area (PictureFade), not by re-rendering the page.
#pragma once

#include "widgets/common/picture_fade.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tovalia {

class ShellFadeIn : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 160;

    explicit ShellFadeIn(QWidget *target);
    ~ShellFadeIn() override;

    // Starts the fade from 0 (again, when one is running).
    void play();
    // Ends a running fade at full opacity.
    void finish();
    bool isRunning() const;
    // The content's opacity now (1 when no fade runs).
    qreal opacity() const;
    // How many fades have started (each page change starts one).
    int played() const { return m_played; }
    // The fade that runs now, if any.
    PictureFade *current() const { return m_fade; }

private:
    QPointer<QWidget> m_target;
    QPointer<PictureFade> m_fade;
    int m_played = 0;
};

} // namespace tovalia
