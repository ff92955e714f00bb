// A notice box in one of the six tones: optional icon, optional title, the message and an
// optional trailing view (typically a button).
#pragma once

#include "theme/status_tone.h"

#include <QIcon>
#include <QWidget>

class QHBoxLayout;

namespace tovalia {

class KitText;

class Callout : public QWidget {
    Q_OBJECT
public:
    explicit Callout(const QString &message, StatusTone tone = StatusTone::info, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void setTitle(const QString &title);
    void setTone(StatusTone tone);
    void setIcon(const QIcon &icon);
    void setTrailing(QWidget *trailing);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatusTone m_tone;
    QIcon m_icon;
    QWidget *m_iconBox = nullptr;
    KitText *m_title = nullptr;
    KitText *m_message = nullptr;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_row = nullptr;
};

} // namespace tovalia
