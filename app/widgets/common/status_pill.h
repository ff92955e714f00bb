// Pills of the kit: the status pill in one of the six tones, and the role pill of a member.
#pragma once

#include "theme/status_tone.h"

#include <QIcon>
#include <QWidget>

namespace tovalia {

class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(const QString &label, StatusTone tone = StatusTone::neutral, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setTone(StatusTone tone);
    StatusTone tone() const { return m_tone; }
    // An icon replaces the dot.
    void setIcon(const QIcon &icon);
    void setDot(bool dot);
    void setTip(const QString &tooltip);

    bool showsDot() const { return m_icon.isNull() && m_dot; }
    bool showsIcon() const { return !m_icon.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal leadWidth() const;

    QString m_label;
    StatusTone m_tone;
    QIcon m_icon;
    bool m_dot = false;
};

struct RolePillLook {
    QString label;
    StatusTone tone;
};
// "owner" 店主 brand, "manager" 店長 info, "frontdesk" 櫃台 success, "staff" 服務人員 neutral,
// any other role its own text (a blank one "—"), neutral.
RolePillLook rolePillLook(const QString &role);

class RolePill : public StatusPill {
    Q_OBJECT
public:
    explicit RolePill(const QString &role, QWidget *parent = nullptr);
    void setRole(const QString &role);
};

} // namespace tovalia
