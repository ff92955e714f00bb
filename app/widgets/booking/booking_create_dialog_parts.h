// The small views of the create-booking dialog: the numbered step header whose circle fills and
// takes a check mark when its step is done, and the tinted estimate box.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tovalia {

class SpinnerWidget;
class KitText;
struct EstimateLine;

class BookingStepHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircle = 24;
    static constexpr int kAnimationMs = 200;

    BookingStepHeader(int number, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setDone(bool done);
    bool isDone() const { return m_done; }
    QVariantAnimation *animation() const { return m_animation; }

private:
    class Circle;
    Circle *m_circle = nullptr;
    KitText *m_title = nullptr;
    QVariantAnimation *m_animation = nullptr;
    bool m_done = false;
};

// The estimate of the chosen combination on a light tint: a price-tag icon, the line with its two
// values in bold, and a small progress ring while a quote is on its way.
class BookingEstimateBox : public QWidget {
    Q_OBJECT
public:
    explicit BookingEstimateBox(QWidget *parent = nullptr);

    void setLine(const EstimateLine &line, bool quoting);
    QString text() const { return m_text; }
    bool showsProgress() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_lead = nullptr;
    KitText *m_minutes = nullptr;
    KitText *m_middle = nullptr;
    KitText *m_total = nullptr;
    KitText *m_tail = nullptr;
    SpinnerWidget *m_spinner = nullptr;
    QString m_text;
};

} // namespace tovalia
