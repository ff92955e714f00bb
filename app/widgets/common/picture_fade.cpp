#include "widgets/common/picture_fade.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace tovalia {

PictureFade::PictureFade(QWidget *incoming, int durationMs, const QEasingCurve &curve, ColorFn background)
    : QWidget(incoming->parentWidget()), m_incoming(incoming), m_background(std::move(background)),
      m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pictureFade"));
    // Opaque, so that the widgets it covers are left out of every repaint while it shows.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(incoming->geometry());
    incoming->installEventFilter(this);
    m_animation->setDuration(std::max(1, durationMs));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        if (!m_grabbed && m_progress > 0)
            grabIncoming();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PictureFade::finish);
    hide();
}

PictureFade::~PictureFade()
{
    if (m_incoming)
        m_incoming->removeEventFilter(this);
}

void PictureFade::setOutgoing(QWidget *outgoing)
{
    if (!outgoing || outgoing->size().isEmpty())
        return;
    m_outgoing = outgoing->grab();
}

void PictureFade::start()
{
    if (m_done)
        return;
    if (!m_incoming || m_incoming->size().isEmpty()) {
        finish();
        return;
    }
    m_progress = 0;
    show();
    raise();
    m_animation->start();
}

void PictureFade::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_animation->stop();
    m_progress = 1;
    if (m_incoming)
        m_incoming->removeEventFilter(this);
    hide();
    m_outgoing = {};
    m_incomingPicture = {};
    deleteLater();
    emit finished();
}

bool PictureFade::isRunning() const { return !m_done && m_animation->state() == QAbstractAnimation::Running; }

void PictureFade::grabIncoming()
{
    if (!m_incoming)
        return;
    if (QLayout *layout = m_incoming->layout())
        layout->activate();
    m_incomingPicture = m_incoming->grab();
    m_grabbed = true;
}

void PictureFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background ? m_background() : palette().color(QPalette::Window));
    if (!m_outgoing.isNull() && m_progress < 1) {
        p.setOpacity(1 - m_progress);
        p.drawPixmap(0, 0, m_outgoing);
    }
    if (!m_incomingPicture.isNull() && m_progress > 0) {
        p.setOpacity(m_progress);
        p.drawPixmap(0, 0, m_incomingPicture);
    }
}

bool PictureFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_incoming || m_done)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // Before the picture is taken the fade follows its view; afterwards the picture would no
        // longer fit, so the fade ends and the live view shows.
        if (m_incoming->geometry() == geometry())
            break; // a move or resize told late (a view's first show), nothing changed
        if (m_grabbed || !m_outgoing.isNull())
            finish();
        else
            setGeometry(m_incoming->geometry());
        break;
    case QEvent::Hide:
        finish();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tovalia

#include "moc_picture_fade.cpp"
