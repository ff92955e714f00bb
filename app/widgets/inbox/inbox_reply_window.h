// The free reply window's countdown views of list rows, thread headers and the composer.
#pragma once

#include "core/json.h"
#include "models/inbox/server_clock.h"
#include "theme/status_tone.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;
class QStackedLayout;

namespace tovalia {

class Clock;
class KitText;

// A ring showing the share of the 30-second window left, animated over 950 ms.
class ReplyRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 950;
    static constexpr qreal kTrackOpacity = 0.18;

    explicit ReplyRing(qreal size, qreal stroke, QWidget *parent = nullptr);
    ~ReplyRing() override;

    void setSeconds(double seconds);
    void setColor(const QColor &color);
    void setStroke(qreal stroke);
    // The share the seconds give (the animation's end) and the one painted now.
    qreal targetShare() const { return m_target; }
    qreal shownShare() const { return m_shown; }
    QVariantAnimation *animation() const { return m_animation; }

    // The share of `seconds`: rounded up, over 30, held in 0..1.
    static qreal shareOf(double seconds);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    qreal m_stroke;
    QColor m_color;
    qreal m_target = 0;
    qreal m_shown = 0;
    QVariantAnimation *m_animation;
};

class CountdownPill;

// The countdown pill of list rows (no label) and thread headers ("免費回覆 " and the time).
class ReplyWindowBadge : public QWidget {
    Q_OBJECT
public:
    ReplyWindowBadge(ServerClock *clock, bool withLabel, QWidget *parent = nullptr);

    void setExpiresAt(std::optional<qint64> expiresAt);
    void setClock(ServerClock *clock);
    // The long label ("免費回覆 " before the time) or the time alone.
    void setWithLabel(bool withLabel);
    bool withLabel() const { return m_withLabel; }

    ReplyCountdown *countdown() const { return m_countdown; }
    // Whether the pill shows (some time is left), its text and tone.
    bool showsPill() const;
    QString text() const;
    StatusTone tone() const;

private:
    void rebuild(double secondsLeft);

    bool m_withLabel;
    ReplyCountdown *m_countdown;
    CountdownPill *m_pill;
};

// The line above the composer: the countdown while the window is open, else how the next reply
// goes out.
class ReplyWindowComposerBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 220;
    enum class Line { active, expired, push };

    explicit ReplyWindowComposerBar(ServerClock *clock, std::optional<qint64> expiresAt = std::nullopt,
                                    QWidget *parent = nullptr);

    void setExpiresAt(std::optional<qint64> expiresAt);
    void setClock(ServerClock *clock);

    ReplyCountdown *countdown() const { return m_countdown; }
    bool sawWindow() const { return m_sawWindow; }
    Line line() const { return m_line; }
    // The text of the line shown (the countdown pill's text for the active line).
    QString text() const;
    StatusTone tone() const;
    QVariantAnimation *fade() const { return m_fade; }

private:
    void rebuild(double secondsLeft);
    void showLine(Line line);

    ReplyCountdown *m_countdown;
    bool m_sawWindow = false;
    Line m_line = Line::push;
    bool m_built = false;

    QStackedLayout *m_stack;
    QWidget *m_active;
    CountdownPill *m_pill;
    QWidget *m_pushLine;
    QWidget *m_pushIcon;
    KitText *m_pushText;
    QList<QGraphicsOpacityEffect *> m_effects; // active, push
    QVariantAnimation *m_fade;
};

} // namespace tovalia
