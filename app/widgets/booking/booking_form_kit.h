// Controls shared by the booking editors, settings tabs and dialogs: the titled section card, the
// pair of controls that stacks on narrow widths, the field label, and the whole-number and minute
// steppers. None keeps state of its own: the host passes the value and rebuilds on a change.
#pragma once

#include <QIcon>
#include <QLayout>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QTimer;

namespace tovalia {

class AppCard;
class KitText;
class SectionHeader;

// A titled card holding one section of an editor: the section header (bookings colour) above the
// children, all stretched to the full width.
class BookingFormSection : public QWidget {
    Q_OBJECT
public:
    BookingFormSection(const QString &title, const QList<QWidget *> &children, const QString &subtitle = {},
                       const QIcon &icon = {}, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    AppCard *card() const { return m_card; }
    // The explanation under the title, for a section whose explanation follows the editor's state.
    void setSubtitle(const QString &subtitle);

private:
    AppCard *m_card = nullptr;
    SectionHeader *m_header = nullptr;
};

// Lays out two widgets side by side (equal shares, 12 apart, top-aligned) from `breakpoint`
// pixels of width, stacked (14 apart) below it. Switching keeps the same two children.
class BookingPairLayout : public QLayout {
public:
    static constexpr int kRowGap = 12;
    static constexpr int kColumnGap = 14;

    BookingPairLayout(QWidget *first, QWidget *second, qreal breakpoint, QWidget *parent);
    ~BookingPairLayout() override;

    bool stackedAt(int width) const { return width < m_breakpoint; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int itemHeight(QLayoutItem *item, int width) const;

    QList<QLayoutItem *> m_items;
    qreal m_breakpoint;
};

class BookingPair : public QWidget {
    Q_OBJECT
public:
    BookingPair(QWidget *first, QWidget *second, qreal breakpoint = 460, QWidget *parent = nullptr);
    bool isStacked() const;

private:
    BookingPairLayout *m_layout;
};

// A label in the small title style with an optional muted explanation below it, and 8 px under
// the whole.
class BookingFieldLabel : public QWidget {
    Q_OBJECT
public:
    explicit BookingFieldLabel(const QString &label, const QString &help = {}, QWidget *parent = nullptr);
};

// A step button: a click steps once on release; holding it past the press-and-hold interval
// makes one big jump, fired once when the hold is recognised and never repeated. Space (a
// keyboard click) steps once.
class BookingStepButton : public QToolButton {
    Q_OBJECT
public:
    explicit BookingStepButton(QWidget *parent = nullptr);
    // What the held timer does when it runs out (callable directly).
    void recognizeHold();
    QTimer *holdTimer() const { return m_hold; }

Q_SIGNALS:
    void stepped();
    void jumped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *m_hold = nullptr;
    bool m_held = false;
    bool m_releasing = false; // inside the mouse release, which steps by itself
};

// What both steppers show: the floating label, an outlined field with the value, a minus button,
// a divider and a plus button, and the help text (its two lines kept even when empty). The field
// always looks enabled; only the buttons follow the value and the callback. With the focus on
// either button, ↑ and → step up, ↓ and ← step down.
class BookingStepperBase : public QWidget {
    Q_OBJECT
public:
    QString valueText() const;
    BookingStepButton *minusButton() const { return m_minus; }
    BookingStepButton *plusButton() const { return m_plus; }
    // Which button has the focus: -1 minus, 1 plus, 0 neither. A stepper shows the value it was
    // built with, so a new one replaces it on each change; it is given the focus of the old one
    // with focusStep: the same button, or the other one when that one cannot step any further.
    static int focusedStep(const BookingStepperBase *stepper);
    void focusStep(int side);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    BookingStepperBase(const QString &label, const QString &help, QWidget *parent);
    // Called once by the subclass constructor.
    void setUp(const QString &valueText, bool canChange, bool aboveMin, bool belowMax, const QString &minusTip,
               const QString &plusTip);

private:
    KitText *m_value = nullptr;
    BookingStepButton *m_minus = nullptr;
    BookingStepButton *m_plus = nullptr;
};

// A whole number (people, places, groups), optionally with a unit ("3 位").
class BookingIntStepper : public BookingStepperBase {
    Q_OBJECT
public:
    BookingIntStepper(const QString &label, int value, int min, int max, std::function<void(int)> onChanged,
                      const QString &unit = {}, const QString &help = {}, QWidget *parent = nullptr);

    // 5 below a maximum of 100, else 10.
    static int bigStep(int max) { return max < 100 ? 5 : 10; }
    static QString textFor(int value, const QString &unit);

private:
    void report(qint64 proposed);

    int m_value;
    int m_min;
    int m_max;
    std::function<void(int)> m_onChanged;
};

// Minutes on the five-minute grid: a click moves by 5, a long press by 5 below an hour and 15
// from an hour; every reported value is snapped to the nearest multiple of 5, then clamped.
class BookingMinuteStepper : public BookingStepperBase {
    Q_OBJECT
public:
    BookingMinuteStepper(const QString &label, int value, int min, int max, std::function<void(int)> onChanged,
                         const QString &zeroLabel, const QString &help = {}, QWidget *parent = nullptr);

    static int bigStep(int value) { return value < 60 ? 5 : 15; }
    // The nearest multiple of 5 (negative values included).
    static qint64 snapToFive(qint64 minutes);
    // What a press reports: `value` + `delta` snapped, then clamped to [min, max].
    static int proposal(int value, int delta, int min, int max);

private:
    void report(int delta);

    int m_value;
    int m_min;
    int m_max;
    std::function<void(int)> m_onChanged;
};

} // namespace tovalia
