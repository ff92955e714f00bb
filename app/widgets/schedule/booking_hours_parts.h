// Pieces of the shop hours tab that stand on their own: the live example of the opening and
// closing offsets on one opening range.
#pragma once

#include "models/schedule/shop_hours_logic.h"

#include <QWidget>

namespace tovalia {

class KitText;
class OffsetExampleBar;
class OffsetVerdictIcon;

// A framed box: "即時範例" with the weekday and range, a bar of the range with the offsets
// hatched at its ends and the bookable starts as a green bar, the opening and closing times under
// it, and the verdict. Stateless: setExample replaces everything.
class OffsetTimeline : public QWidget {
    Q_OBJECT
public:
    explicit OffsetTimeline(const OffsetExampleHours &hours, const OffsetExample &example, QWidget *parent = nullptr);

    void setExample(const OffsetExampleHours &hours, const OffsetExample &example);

    const OffsetExample &example() const { return m_example; }
    QString headText() const;    // "週二 營業 11:00–20:00"
    QString verdictText() const;
    // The verdict is drawn in the danger colour.
    bool verdictIsDanger() const { return m_example.tooShort; }
    // The green bar, in bar coordinates; empty when it is not drawn.
    QRectF startsRect() const;
    QWidget *bar() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OffsetExampleHours m_hours;
    OffsetExample m_example;
    KitText *m_head = nullptr;
    OffsetExampleBar *m_bar = nullptr;
    KitText *m_from = nullptr;
    KitText *m_to = nullptr;
    OffsetVerdictIcon *m_icon = nullptr;
    KitText *m_verdict = nullptr;
};

} // namespace tovalia
