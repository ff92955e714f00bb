// Two small views of the Official Account switchers: `OaBadge`, the red count that pulses when
// another workspace has news (on the tabs, the switcher menu, and as a dot on the sidebar's mark),
// and `OaAvatar`, a workspace's LINE picture with the product mark standing in for it.
#pragma once

#include <QWidget>

class QNetworkAccessManager;
class QVariantAnimation;

namespace tovalia {

class PictureLoader;

class OaBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1400;
    // Room kept around the body for the pulse's growth and glow.
    static constexpr int kRoom = 4;
    static constexpr int kDot = 10;

    // The first values never pulse.
    explicit OaBadge(int count = 0, int pulse = 0, bool compact = false, QWidget *parent = nullptr);

    // New values from the caller's rebuild. A pulse counter that differs from the previous one
    // restarts the pulse when the count is above 0; a change of the count alone never pulses.
    // A count below 1 hides the badge.
    void setValues(int count, int pulse);
    int count() const { return m_count; }
    int pulse() const { return m_pulse; }
    bool compact() const { return m_compact; }
    QString text() const;

    bool isPulsing() const;
    // The animation (made at the first pulse); tests drive it through its current time.
    QVariantAnimation *animation() const { return m_anim; }
    // The body's rectangle in widget coordinates (without the room around it).
    QRectF bodyRect() const;

    // The body's scale at animation value v (1 at the ends, 1.22 in mid-pulse; three pulses).
    static qreal pulseScale(qreal v);
    // The glow's opacity and spread at animation value v.
    static qreal glowOpacity(qreal v);
    static qreal glowSpread(qreal v);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF bodySize() const;

    int m_count;
    int m_pulse;
    bool m_compact;
    QVariantAnimation *m_anim = nullptr;
};

class OaAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 22;
    // `network` fetches the picture (the application's one manager, through the kit's picture
    // loader); without it, or without an http(s) picture, the product mark is shown.
    explicit OaAvatar(const QString &pictureUrl = {}, QNetworkAccessManager *network = nullptr,
                      QWidget *parent = nullptr);
    ~OaAvatar() override;

    void setPictureUrl(const QString &pictureUrl);
    QString pictureUrl() const;
    bool hasPicture() const;
    bool fetchStarted() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

Q_SIGNALS:
    void pictureSettled(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PictureLoader *m_loader;
};

} // namespace tovalia
