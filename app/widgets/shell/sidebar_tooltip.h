// Tooltips of the shell's painted controls with their own waits and placements: the collapsed
// sidebar's tooltips stand 12 px to the right of their target, vertically centred on it; others
// use the usual placement after a chosen wait. The text is always shown as plain text.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

namespace tovalia {

class DelayedToolTip : public QObject {
    Q_OBJECT
public:
    enum class Placement { Usual, RightOf };

    // The usual wait of tooltips.
    static constexpr int kUsualWaitMs = 700;

    // Watches `target` (and is owned by it).
    DelayedToolTip(QWidget *target, int waitMs, Placement placement);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setWaitMs(int waitMs);
    int waitMs() const { return m_waitMs; }
    void setPlacement(Placement placement) { m_placement = placement; }
    Placement placement() const { return m_placement; }

    // Shows the tooltip now (what the wait's end does).
    void showNow();
    void hide();
    bool isWaiting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    QTimer *m_timer;
    QString m_text;
    int m_waitMs;
    Placement m_placement;
};

} // namespace tovalia
