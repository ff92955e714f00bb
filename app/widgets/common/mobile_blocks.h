// The small views that give every phone page one look: the card, the page title, the section
// title and the note that points to the desktop console.
#pragma once

#include "widgets/common/kit_pressable.h"

#include <QMargins>
#include <QPushButton>
#include <QWidget>
#include <functional>


namespace tovalia {

class KitText;

// A child inside the given padding on the surface colour, corners rounded with radius 18, a
// 1-point border in the border colour at 60 % opacity; hover and press feedback and a tap
// action when one is given.
class MobileCard : public KitPressable {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 18;

    // Takes ownership of `child` (which may be null and set later).
    explicit MobileCard(QWidget *child = nullptr, const QMargins &padding = QMargins(16, 16, 16, 16),
                        QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setChild(QWidget *child);
    QMargins padding() const;
    void setPadding(const QMargins &padding);
    // The tap action; none makes the card inert.
    void setTapAction(std::function<void()> action);
    bool hasTapAction() const { return bool(m_action); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
    std::function<void()> m_action;
};

// The title of a phone page at 28 points bold, the optional subtitle at 13 points in the muted
// colour 2 points below it, and the optional trailing view at the right end of the row.
class MobilePageTitle : public QWidget {
    Q_OBJECT
public:
    explicit MobilePageTitle(const QString &title, const QString &subtitle = {}, QWidget *trailing = nullptr,
                             QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    KitText *titleText() const { return m_title; }
    KitText *subtitleText() const { return m_subtitle; }
    QWidget *trailing() const { return m_trailing; }

private:
    KitText *m_title;
    KitText *m_subtitle;
    QWidget *m_trailing;
};

// A section title at 17 points bold filling the row, with an optional text button at its end.
class MobileSectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit MobileSectionTitle(const QString &title, const QString &actionLabel = {},
                                std::function<void()> action = {}, QWidget *parent = nullptr);

    QString title() const;
    KitText *titleText() const { return m_title; }
    // The text button; null when none was given.
    QPushButton *actionButton() const { return m_button; }

private:
    KitText *m_title;
    QPushButton *m_button = nullptr;
};

// A centred row of a 16-point desktop icon and a text at 13 points in the muted colour.
class MobileDesktopNote : public QWidget {
    Q_OBJECT
public:
    explicit MobileDesktopNote(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    KitText *textLabel() const { return m_text; }

private:
    KitText *m_text;
};

// A 16 × 16 (or other size) painted desktop-computer icon in the muted colour.
class MobileDesktopIcon : public QWidget {
    Q_OBJECT
public:
    explicit MobileDesktopIcon(int size = 16, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A push button painted in one of the phone layout's own tones, which the global button styling
// does not offer: the destructive filled button (error colours) and the muted text button.
class MobileToneButton : public QPushButton {
    Q_OBJECT
public:
    enum class Tone { destructive, muted };

    MobileToneButton(const QString &text, Tone tone, QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
};

} // namespace tovalia
