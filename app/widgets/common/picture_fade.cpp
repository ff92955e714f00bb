#include "widgets/common/picture_fade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace tovalia {

namespace {

// What one pass of the event loop spends on the pictures' bands at most, and what one band is
// sized to take at the pace of the band before it; the first band, which measures that pace, is
// a few rows high.
constexpr qint64 kPassBudgetNs = 4'000'000;
constexpr qint64 kBandNs = 2'000'000;
constexpr int kFirstBand = 48;
constexpr int kLeastBand = 16;

} // namespace

PictureFade::PictureFade(QWidget *incoming, int durationMs, const QEasingCurve &curve, ColorFn background)
    : QWidget(incoming->parentWidget()), m_incoming(incoming), m_background(std::move(background)),
      m_animation(new QVariantAnimation(this)), m_bands(new QTimer(this))
{
    setObjectName(QStringLiteral("pictureFade"));
    // Opaque, so that the widgets it covers are left out of every repaint while it shows.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // What stays of it as it shrinks at the end needs no new paint.
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_place = incoming->geometry();
    setGeometry(m_place);
    incoming->installEventFilter(this);
    m_animation->setDuration(std::max(1, durationMs));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PictureFade::handOver);
    m_bands->setSingleShot(true);
    m_bands->setInterval(0);
    connect(m_bands, &QTimer::timeout, this, [this] {
        if (m_grabbed)
            handOver();
        else
            takeBands();
    });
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
    m_started = true;
    show();
    raise();
    m_bands->start();
}

void PictureFade::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_bands->stop();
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

bool PictureFade::isRunning() const { return m_started && !m_done; }

void PictureFade::takeBands()
{
    if (m_done || m_grabbed)
        return;
    if (!m_incoming || !m_incoming->isVisible()) {
        finish(); // nothing shows (the window is not on screen): nothing to fade
        return;
    }
    if (m_takenTo == 0) {
        // The layouts the view's first show asked for settle before anything of it is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (m_done || !m_incoming)
            return;
        if (m_incoming->size().isEmpty()) {
            finish(); // nothing to fade in: the view shows as it is
            return;
        }
        if (QLayout *layout = m_incoming->layout())
            layout->activate();
        const qreal ratio = m_incoming->devicePixelRatioF();
        m_incomingPicture = QPixmap(m_incoming->size() * ratio);
        m_incomingPicture.setDevicePixelRatio(ratio);
        m_incomingPicture.fill(Qt::transparent);
        m_bandHeight = kFirstBand;
    }
    const int width = m_incoming->width();
    const int height = m_incoming->height();
    QElapsedTimer clock;
    clock.start();
    do {
        const QRect band(0, m_takenTo, width, std::min(m_bandHeight, height - m_takenTo));
        const qint64 before = clock.nsecsElapsed();
        m_incoming->render(&m_incomingPicture, band.topLeft(), QRegion(band),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
        m_takenTo = band.top() + band.height();
        pace(band.height(), clock.nsecsElapsed() - before);
    } while (m_takenTo < height && clock.nsecsElapsed() + kBandNs <= kPassBudgetNs);
    if (m_takenTo < height) {
        m_bands->start();
        return;
    }
    m_grabbed = true;
    m_animation->start();
}

void PictureFade::handOver()
{
    if (m_done)
        return;
    if (!m_incoming || !m_incoming->isVisible()) {
        finish();
        return;
    }
    // The fade shows the incoming picture whole, as the live view would paint it; the live view
    // takes its place from the bottom up, a band at a time, each band painted as it is uncovered
    // (the fade only grows shorter, so what stays of it is not painted again).
    m_progress = 1;
    const int width = m_incoming->width();
    const int height = m_incoming->height();
    // What the live view paints now may cost far more than its picture did (a list that arrived
    // while the fade ran): the pace is measured again from a first band of a few rows.
    if (m_handedTo == 0)
        m_bandHeight = kFirstBand;
    QElapsedTimer clock;
    clock.start();
    while (m_handedTo < height) {
        const int left = height - m_handedTo;
        const QRect band(0, left - std::min(m_bandHeight, left), width, std::min(m_bandHeight, left));
        m_handedTo += band.height();
        if (m_handedTo >= height)
            break;
        setGeometry(QRect(m_place.topLeft(), QSize(width, band.top())));
        const qint64 before = clock.nsecsElapsed();
        m_incoming->repaint(band);
        pace(band.height(), clock.nsecsElapsed() - before);
        if (m_done || !m_incoming)
            return;
        if (clock.nsecsElapsed() + kBandNs > kPassBudgetNs) {
            m_bands->start();
            return;
        }
    }
    finish();
}

void PictureFade::pace(int rows, qint64 tookNs)
{
    m_bandHeight = int(std::clamp<qint64>(rows * kBandNs / std::max<qint64>(1, tookNs), kLeastBand,
                                          std::max(kLeastBand, m_incoming ? m_incoming->height() : 0)));
}

void PictureFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background ? m_background() : palette().color(QPalette::Window));
    if (!m_outgoing.isNull() && m_progress < 1) {
        p.setOpacity(1 - m_progress);
        p.drawPixmap(0, 0, m_outgoing);
    }
    if (m_grabbed && m_progress > 0) {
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
        // Before any of the picture is taken the fade follows its view; afterwards the picture
        // would no longer fit, so the fade ends and the live view shows.
        if (m_incoming->geometry() == m_place)
            break; // a move or resize told late (a view's first show), nothing changed
        if (m_takenTo > 0 || !m_outgoing.isNull()) {
            finish();
        } else {
            m_place = m_incoming->geometry();
            setGeometry(m_place);
        }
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
