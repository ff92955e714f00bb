/*
 * Shows how much of the free reply window is left, as a shrinking ring, a pill around it and a
 * line over the composer. A ReplyCountdown drives both outer views: its rebuild signal hands them
 * the seconds left, they pass those to the pill, and the pill picks a tone and forwards them to
 * the ring, which animates to the new share. With no time left the badge hides its pill, while the
 * composer bar cross-fades to a text about Push. That text depends on whether the bar has seen the
 * window open, so its state outlives a single rebuild.
 */
#include "widgets/inbox/inbox_reply_window.h"

#include "core/clock.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

constexpr int kWarningSecs = 10;

// Compares the unrounded seconds, and the limit itself belongs to the warning: 10.0 gives warning,
// 10.4 still gives success.
StatusTone toneFor(double secondsLeft)
{
    return secondsLeft <= kWarningSecs ? StatusTone::warning : StatusTone::success;
}

QColor solidFor(StatusTone tone)
{
    const AppTokens &t = currentTokens();
    return tone == StatusTone::warning ? t.warning : t.success;
}

// Shows a tooltip after the widget has been hovered for `delayMs`, instead of Qt's own delay.
class HoverTip : public QObject {
public:
    // The target is also the QObject parent, so the tip is deleted with it and callers need not
    // keep the pointer. The text is a function because it is asked for only when the tip opens,
    // which lets a running countdown show its current time.
    HoverTip(QWidget *target, int delayMs, std::function<QString()> text)
        : QObject(target), m_target(target), m_text(std::move(text))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this, &HoverTip::show);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_target)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            m_timer.start();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            // Hiding counts as leaving: a widget hidden under a resting cursor must not open its
            // tip when the delay ends.
            m_timer.stop();
            QToolTip::hideText();
            break;
        case QEvent::ToolTip:
            return true; // our own delay decides
        default:
            break;
        }
        // Returning false lets the target handle its own enter, leave and hide events as usual.
        return false;
    }

private:
    void show()
    {
        // Checked again when the timer fires, since the target's state may have changed during the
        // delay.
        if (m_target->isVisible() && m_target->underMouse())
            QToolTip::showText(QCursor::pos(), m_text(), m_target);
    }

    QWidget *m_target;
    std::function<QString()> m_text;
    QTimer m_timer;
};

// The small line icons of the push line, painted in one colour on a 24-unit grid.
class LineIcon : public QWidget {
public:
    enum class Kind { timerOff, outbox };
    explicit LineIcon(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(16, 16); }
    void set(Kind kind)
    {
        if (kind == m_kind)
            return;
        m_kind = kind;
        update();
    }
    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The paths below use 24-unit coordinates. At the fixed 16 pixels the scale is 2/3, so the
        // pen of width 2 draws about 1.3 pixels wide.
        p.scale(width() / 24.0, height() / 24.0);
        const AppTheme &theme = currentTheme();
        const QColor color = m_kind == Kind::timerOff ? theme.tokens.warning : theme.scheme.onSurfaceVariant;
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        if (m_kind == Kind::timerOff) {
            path.addEllipse(QPointF(12, 13.5), 7.5, 7.5);
            path.moveTo(10, 2.5);
            path.lineTo(14, 2.5);
            path.moveTo(3, 3);
            path.lineTo(21, 21);
        } else {
            path.moveTo(4, 14);
            path.lineTo(4, 20);
            path.lineTo(20, 20);
            path.lineTo(20, 14);
            path.moveTo(12, 15);
            path.lineTo(12, 4);
            path.moveTo(8, 8);
            path.lineTo(12, 4);
            path.lineTo(16, 8);
        }
        p.drawPath(path);
    }

private:
    Kind m_kind = Kind::outbox;
};

} // namespace

// A fully rounded pill in a status tone: a ring and the countdown text.
class CountdownPill : public QWidget {
public:
    CountdownPill(qreal ringSize, qreal ringStroke, QWidget *parent = nullptr)
        : QWidget(parent), m_ring(new ReplyRing(ringSize, ringStroke, this)), m_label(new KitText(QString(), textStyle(TextRole::labelMedium).withWeight(700), this))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 9, 2);
        row->setSpacing(5);
        row->addWidget(m_ring);
        row->addWidget(m_label);
        // The label asks for its colour through this function, so it follows both m_tone and the
        // theme. The ring stores a plain colour instead and has to be given a new one, here on a
        // theme change and in display().
        m_label->setColorFn([this](const AppTheme &theme) { return toneColors(theme, m_tone).foreground; });
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (ThemeManager *tm = ThemeManager::instance())
            connect(tm, &ThemeManager::changed, this, [this] { m_ring->setColor(solidFor(m_tone)); });
    }

    void display(double secondsLeft, const QString &text)
    {
        // The tone is set first because the ring colour below, the label's colour function and the
        // background in paintEvent are all derived from it.
        m_tone = toneFor(secondsLeft);
        m_label->setText(text);
        m_ring->setColor(solidFor(m_tone));
        m_ring->setSeconds(secondsLeft);
        update();
    }
    QString text() const { return m_label->text(); }
    StatusTone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toneColors(m_tone).background);
        const QRectF r = QRectF(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    ReplyRing *m_ring;
    KitText *m_label;
    StatusTone m_tone = StatusTone::success;
};

// ---- ReplyRing ----

ReplyRing::ReplyRing(qreal size, qreal stroke, QWidget *parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_animation(new QVariantAnimation(this))
{
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal share = v.toReal();
        // Repaints only when the share moved, so an animation step that yields the same value
        // costs nothing.
        if (share != m_shown) {
            m_shown = share;
            update();
        }
    });
}

ReplyRing::~ReplyRing() = default;

// Rounding up makes the ring move in whole seconds: 12.3 seconds count as 13, giving 13/30 or
// about 0.43. Infinity would survive the division and NaN would pass through the clamp, so both
// are settled first: positive infinity is a full ring, negative infinity and NaN are an empty one.
qreal ReplyRing::shareOf(double seconds)
{
    const double up = std::ceil(seconds);
    if (!std::isfinite(up))
        return up > 0 ? 1 : 0;
    return std::clamp(up / ServerClock::kWindowSecs, 0.0, 1.0);
}

void ReplyRing::setSeconds(double seconds)
{
    const qreal share = shareOf(seconds);
    // Calls within the same whole second give the same share and return here. Without this,
    // frequent calls would keep restarting the animation before it reached its end.
    if (share == m_target)
        return;
    m_target = share;
    m_animation->stop();
    // Starts from the share painted now, not from the old target, so a change in the middle of an
    // animation continues without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(share);
    m_animation->start();
}

void ReplyRing::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ReplyRing::setStroke(qreal stroke)
{
    if (stroke == m_stroke)
        return;
    m_stroke = stroke;
    update();
}

QSize ReplyRing::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void ReplyRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box is inset by half the stroke to keep the ring inside
    // m_size. Size 20 with stroke 2.4 gives a 17.6 wide box at offset 1.2.
    const qreal inset = m_stroke / 2;
    const QRectF box(inset, inset, m_size - m_stroke, m_size - m_stroke);
    QColor track = m_color;
    // Multiplies the alpha instead of replacing it, so a translucent ring colour keeps a
    // proportionally fainter track.
    track.setAlphaF(track.alphaF() * kTrackOpacity);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, m_stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(box);
    if (m_shown > 0) {
        // The arc starts at twelve o'clock (90 degrees), and the negative span runs clockwise. A
        // share of 0.5 gives a span of -2880, half a turn.
        p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise from three o'clock in 1/16 degrees.
        p.drawArc(box, 90 * 16, -static_cast<int>(std::lround(m_shown * 360 * 16)));
    }
}

// ---- ReplyWindowBadge ----

ReplyWindowBadge::ReplyWindowBadge(ServerClock *clock, bool withLabel, QWidget *parent)
    : QWidget(parent),
      m_withLabel(withLabel),
      m_countdown(new ReplyCountdown(nullptr, this)),
      m_pill(new CountdownPill(14, 2, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pill);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new HoverTip(m_pill, 350, [this] {
        return tr("免費回覆倒數 ") + fmtCountdown(m_countdown->secondsLeft()) + u'\n' + replyWindowExplanation();
    });
    // Connected before the clock is handed over, so a rebuild raised by setClock already reaches
    // the badge.
    connect(m_countdown, &ReplyCountdown::rebuild, this, &ReplyWindowBadge::rebuild);
    m_countdown->setClock(clock);
}

void ReplyWindowBadge::setExpiresAt(std::optional<qint64> expiresAt) { m_countdown->setExpiresAt(expiresAt); }

void ReplyWindowBadge::setClock(ServerClock *clock) { m_countdown->setClock(clock); }

void ReplyWindowBadge::setWithLabel(bool withLabel)
{
    if (m_withLabel == withLabel)
        return;
    m_withLabel = withLabel;
    // Rebuilds at once with the current time, so the new label does not wait for the countdown's
    // next signal.
    rebuild(m_countdown->secondsLeft());
}

// Uses isHidden, not isVisible, so the answer depends on the pill's own state and stays true while
// a parent window is not on screen.
bool ReplyWindowBadge::showsPill() const { return !m_pill->isHidden(); }

QString ReplyWindowBadge::text() const { return showsPill() ? m_pill->text() : QString(); }

// Hiding the pill does not reset its tone, so this keeps giving the last one displayed. Check
// showsPill() first where that matters.
StatusTone ReplyWindowBadge::tone() const { return m_pill->tone(); }

void ReplyWindowBadge::rebuild(double secondsLeft)
{
    if (!m_countdown->expiresAt() || secondsLeft <= 0) {
        m_pill->hide();
        return;
    }
    const QString time = fmtCountdown(secondsLeft);
    m_pill->display(secondsLeft, m_withLabel ? tr("免費回覆 ") + time : time);
    m_pill->setVisible(true);
}

// ---- ReplyWindowComposerBar ----

ReplyWindowComposerBar::ReplyWindowComposerBar(ServerClock *clock, std::optional<qint64> expiresAt, QWidget *parent)
    : QWidget(parent),
      m_countdown(new ReplyCountdown(nullptr, this)),
      m_stack(new QStackedLayout(this)),
      m_active(new QWidget(this)),
      m_pill(new CountdownPill(20, 2.4, m_active)),
      m_pushLine(new QWidget(this)),
      m_pushIcon(new LineIcon(m_pushLine)),
      m_pushText(new KitText(QString(), textStyle(TextRole::bodySmall), m_pushLine)),
      m_fade(new QVariantAnimation(this))
{
    // StackAll lets both lines be visible at once, which the cross-fade needs; the default mode
    // shows only the current widget.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *activeRow = new QHBoxLayout(m_active);
    activeRow->setContentsMargins(0, 0, 0, 0);
    activeRow->setSpacing(8);
    activeRow->addWidget(m_pill);
    auto *hint = new KitText(tr("倒數內送出不計入訊息額度"), textStyle(TextRole::bodySmall), m_active);
    hint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    activeRow->addWidget(hint);
    activeRow->addStretch(1);

    auto *pushRow = new QHBoxLayout(m_pushLine);
    pushRow->setContentsMargins(0, 0, 0, 0);
    pushRow->setSpacing(6);
    pushRow->addWidget(m_pushIcon);
    pushRow->addWidget(m_pushText);
    pushRow->addStretch(1);
    m_pushText->setColorFn([this](const AppTheme &t) {
        return m_line == Line::expired ? t.tokens.warning : t.scheme.onSurfaceVariant;
    });

    // The order of this list fixes the indexes in m_effects: 0 is the active line, 1 the push
    // line. The fade and showLine rely on them.
    for (QWidget *w : {m_active, m_pushLine}) {
        auto *effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
        m_effects.append(effect);
        m_stack->addWidget(w);
        new HoverTip(w, 300, &replyWindowExplanation);
    }

    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The value is the opacity of the incoming line and the other gets the rest. At 0.25 on
        // the way to the active line, active has 0.25 and push 0.75.
        const qreal in = v.toReal();
        const bool active = m_line == Line::active;
        m_effects[0]->setOpacity(active ? in : 1 - in);
        m_effects[1]->setOpacity(active ? 1 - in : in);
    });
    // At opacity 0 the outgoing line would still count as visible in the stack, so it is hidden
    // explicitly. m_line is read when the fade ends and so names the latest line.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        (m_line == Line::active ? m_pushLine : m_active)->hide();
    });

    connect(m_countdown, &ReplyCountdown::rebuild, this, &ReplyWindowComposerBar::rebuild);
    m_countdown->setExpiresAt(expiresAt);
    m_countdown->setClock(clock);
}

void ReplyWindowComposerBar::setClock(ServerClock *clock) { m_countdown->setClock(clock); }

void ReplyWindowComposerBar::setExpiresAt(std::optional<qint64> expiresAt)
{
    // A window withdrawn with time left (the staff's own reply used it, or the service cleared it)
    // did not run out.
    if (!expiresAt && m_countdown->expiresAt() && m_countdown->secondsLeft() > 1)
        m_sawWindow = false;
    m_countdown->setExpiresAt(expiresAt);
}

QString ReplyWindowComposerBar::text() const
{
    return m_line == Line::active ? m_pill->text() : m_pushText->text();
}

StatusTone ReplyWindowComposerBar::tone() const
{
    switch (m_line) {
    case Line::active:
        return m_pill->tone();
    case Line::expired:
        return StatusTone::warning;
    case Line::push:
        break;
    }
    return StatusTone::neutral;
}

// Only a rebuild with time left sets m_sawWindow. A bar that first meets a conversation after its
// window closed therefore shows the push text, not the expired one.
void ReplyWindowComposerBar::rebuild(double secondsLeft)
{
    if (secondsLeft > 0) {
        m_sawWindow = true;
        m_pill->display(secondsLeft, tr("免費回覆 ") + fmtCountdown(secondsLeft));
        showLine(Line::active);
        return;
    }
    showLine(m_sawWindow ? Line::expired : Line::push);
}

void ReplyWindowComposerBar::showLine(Line line)
{
    // Read before m_line is overwritten, as the check further down needs to know which widget was
    // showing.
    const bool wasActive = m_line == Line::active;
    m_line = line;
    if (line != Line::active) {
        // The cast holds because the constructor creates m_pushIcon as a LineIcon. The header can
        // only declare it as QWidget, since the class is local to this source.
        auto *icon = static_cast<LineIcon *>(m_pushIcon);
        if (line == Line::expired) {
            icon->set(LineIcon::Kind::timerOff);
            m_pushText->setText(tr("免費回覆時間已過，下一則以 Push 傳送（計入額度）"));
        } else {
            icon->set(LineIcon::Kind::outbox);
            m_pushText->setText(tr("以 Push 傳送・計入每月訊息額度"));
        }
        m_pushText->update();
    }
    const bool isActive = line == Line::active;
    QWidget *shown = isActive ? m_active : m_pushLine;
    QWidget *other = isActive ? m_pushLine : m_active;
    // The first line, and changes while the bar is not visible, are applied without a fade.
    // Stopping a running fade does not emit finished, so the opacities and the hidden line are set
    // directly here.
    if (!m_built || !isVisible()) {
        m_built = true;
        m_fade->stop();
        m_effects[0]->setOpacity(isActive ? 1 : 0);
        m_effects[1]->setOpacity(isActive ? 0 : 1);
        shown->show();
        other->hide();
        m_stack->setCurrentWidget(shown);
        return;
    }
    // Countdown ticks and a change between expired and push stay on the same widget. Returning
    // here leaves a running fade undisturbed.
    if (wasActive == isActive)
        return;
    shown->show();
    // The outgoing line must be shown too, as an earlier fade hid it or left it hidden; the
    // finished handler hides it again.
    other->show();
    m_stack->setCurrentWidget(shown);
    m_fade->stop();
    m_fade->start();
}

} // namespace tovalia

#include "moc_inbox_reply_window.cpp"
