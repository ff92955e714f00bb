/*
 * Shows the brand mark with either a running bar and a checking text, or the start's error with
 * buttons to retry and sign out. refresh() alone decides which, from the controller's error,
 * checking flag and token and the local m_retrying flag. A retry sets that flag, refreshes, and
 * starts the controller's work from the event loop; the controller's next changed signal clears
 * the flag and refreshes again. Painting is separate: fixed brand colours with a soft glow behind
 * the widgets, whatever the theme.
 */
#include "screens/splash_screen.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "theme/fixed_colors.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

namespace {

// Brand colours: fixed, whatever the theme.
const QColor kBackground = QColor::fromRgb(fixed::kBrandInk);
const QColor kAccent = QColor::fromRgb(fixed::kBrandAccent);
const QColor kStatus = QColor::fromRgb(fixed::kBrandMutedText);

// A thin running progress bar: a segment that sweeps across a rounded track.
class RunningBar final : public QWidget {
public:
    explicit RunningBar(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(160, 4);
        m_run = new QVariantAnimation(this);
        m_run->setStartValue(0.0);
        m_run->setEndValue(1.0);
        m_run->setDuration(1400);
        // -1 repeats without end; the show and hide handlers are what start and stop it.
        m_run->setLoopCount(-1);
        connect(m_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // Running only while visible spares the repaints of a hidden bar. start() begins from 0 again,
    // so each showing opens with the same frame.
    void showEvent(QShowEvent *) override { m_run->start(); }
    void hideEvent(QHideEvent *) override { m_run->stop(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal radius = track.height() / 2;
        // The clip keeps the segment inside the track's rounded ends while it is partly outside on
        // either side.
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        p.setClipPath(clip);
        p.fillRect(track, QColor::fromRgba(fixed::kSplashTrack));
        // The segment enters from the left and leaves at the right; the first frame already
        // shows it on its way.
        const qreal t = std::fmod(m_run->currentValue().toDouble() + 0.35, 1.0);
        const qreal segment = 0.4 * track.width();
        // With a width of 160 the segment is 64 wide and x runs from -64 (just outside on the
        // left) to 160 (just outside on the right). At animation value 0, t is 0.35 and x is -64 +
        // 0.35 * 224 = 14.4; at value 0.65, t wraps to 0 while the segment is out of sight, so the
        // jump back doesn't show.
        const qreal x = -segment + t * (track.width() + segment);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(x, 0, segment, track.height()), radius, radius);
    }

private:
    QVariantAnimation *m_run;
};

} // namespace

SplashScreen::SplashScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // This stretch and the equal one at the end centre the column vertically.
    layout->addStretch(1);

    auto *mark = new BrandMark(64, this);
    mark->setCastsShadow(true);
    layout->addWidget(mark, 0, Qt::AlignHCenter); // its shadow's room is the gap below it
    auto *title = new KitText(QStringLiteral("Tovalia"), textStyle(TextRole::headlineSmall).withWeight(700), this);
    title->setFixedColor(Qt::white);
    title->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title);
    layout->addSpacing(24);

    m_progress = new RunningBar(this);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    m_status = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
    m_status->setFixedColor(kStatus);
    m_status->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_status->setMaximumWidth(420);
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    m_actions = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_retry = filledButton(tr("重試"), m_actions);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_logout = outlinedButton(tr("登出"), m_actions);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    buttons->addWidget(m_retry);
    buttons->addWidget(m_logout);
    layout->addWidget(m_actions, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(m_retry, &QPushButton::clicked, this, &SplashScreen::retry);
    // After the click has ended: signing out replaces this screen.
    connect(m_logout, &QPushButton::clicked, this, [auth = m_auth] {
        // The timer's context is the controller, not this screen: the call still runs if the
        // screen is gone by then, and is dropped if the controller is destroyed first.
        QTimer::singleShot(0, auth, [auth] { startDetached(auth->logout(), "logout"); });
    });
    connect(m_auth, &AuthController::changed, this, [this] {
        // Cleared before refresh(), which would otherwise go on hiding a new failure behind the
        // progress bar.
        m_retrying = false;
        refresh();
    });
    // Puts the first state on screen; the controller may already hold an error and need not send
    // another signal.
    refresh();
}

QString SplashScreen::statusText() const { return m_status->text(); }
// isVisibleTo() asks whether the widget would show if this screen were shown, so the answer also
// holds before the screen itself is visible.
bool SplashScreen::showsRetry() const { return m_actions->isVisibleTo(this) && m_retry->isVisibleTo(this); }
bool SplashScreen::showsProgress() const { return m_progress->isVisibleTo(this); }

void SplashScreen::retry()
{
    // The retry shows progress at once; the controller's next notification tells how it went.
    m_retrying = true;
    refresh();
    // Deferred like the sign-out, so that the controller's work starts after the button's click
    // handler has returned.
    QTimer::singleShot(0, m_auth, [auth = m_auth] { startDetached(auth->retryStart(), "start retry"); });
}

void SplashScreen::refresh()
{
    const auto &error = m_auth->startError();
    // A retry in progress (ours, or the check it started) shows progress, not the old failure.
    const bool failed = error.has_value() && !m_retrying && !m_auth->checking();
    m_status->setText(failed ? *error : tr("正在確認帳號狀態…"));
    m_progress->setVisible(!failed);
    m_actions->setVisible(failed);
    // Without a token there is no session to end, so only the retry is offered.
    m_logout->setVisible(failed && m_auth->token().has_value());
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const qreal radius = 0.9 * std::min(width(), height());
    // A widget without width or height has no room for a gradient; the plain background is already
    // filled.
    if (radius <= 0)
        return;
    // The glow sits above the middle: at 800 x 600 the radius is 540 and the centre is (400, 300 -
    // 105) = (400, 195).
    const QPointF centre(width() / 2.0, height() / 2.0 - 0.35 * height() / 2.0);
    QRadialGradient glow(centre, radius);
    // Both stops share the accent's RGB and differ only in alpha, 36 of 255 down to 0, so the glow
    // thins out into the background without shifting in hue.
    glow.setColorAt(0, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 36));
    glow.setColorAt(1, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 0));
    p.fillRect(rect(), glow);
}

} // namespace tovalia

#include "moc_splash_screen.cpp"
