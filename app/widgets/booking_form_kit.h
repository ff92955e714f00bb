// Controls shared by the booking editors and dialogs.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <functional>

class QTimer;

namespace tovalia {

class KitText;

// A step button: a click steps once; holding it past the press-and-hold interval makes one big
// jump, fired once when the hold is recognised and never repeated.
class BookingStepButton : public QToolButton {
    Q_OBJECT
public:
    explicit BookingStepButton(QWidget *parent = nullptr);
    // What the held timer does when it runs out (callable directly).
    void recognizeHold();

Q_SIGNALS:
    void stepped();
    void jumped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *m_hold = nullptr;
    bool m_held = false;
};

// A whole-number stepper in an outlined field: the value (with its unit) between a minus and a
// plus button. It keeps no state: the host passes the value and rebuilds it on a change.
class BookingIntStepper : public QWidget {
    Q_OBJECT
public:
    BookingIntStepper(const QString &label, int value, int min, int max, std::function<void(int)> onChanged,
                      const QString &unit = {}, const QString &help = {}, QWidget *parent = nullptr);

    // 5 below a maximum of 100, else 10.
    static int bigStep(int max) { return max < 100 ? 5 : 10; }
    QString valueText() const;
    BookingStepButton *minusButton() const { return m_minus; }
    BookingStepButton *plusButton() const { return m_plus; }

private:
    void report(int proposed);

    int m_value;
    int m_min;
    int m_max;
    std::function<void(int)> m_onChanged;
    QString m_unit;
    KitText *m_label = nullptr;
    QWidget *m_field = nullptr;
    BookingStepButton *m_minus = nullptr;
    BookingStepButton *m_plus = nullptr;
};

} // namespace tovalia
