// The period bar of the reports page: the presets in a segmented control, a bordered box with the
// period's days and their number that opens the custom picker, and a spinner while a load runs.
// It wraps onto a second line when narrow.
#pragma once

#include "models/reports/reports_data.h"

#include <QWidget>

namespace tovalia {

class KitPressable;
class KitText;
class SegmentedControl;
class SpinnerWidget;

class RangeBar : public QWidget {
    Q_OBJECT
public:
    explicit RangeBar(QWidget *parent = nullptr);

    void setState(ReportRange range, const DateSpan &span, bool loading);

    SegmentedControl *presets() const { return m_presets; }
    KitPressable *dateBox() const { return m_box; }
    QString periodText() const;
    QString lengthText() const;
    bool showsSpinner() const;

Q_SIGNALS:
    // A segment was chosen, or the date box was clicked (`custom`).
    void picked(ReportRange range);

private:
    SegmentedControl *m_presets = nullptr;
    KitPressable *m_box = nullptr;
    KitText *m_period = nullptr;
    KitText *m_length = nullptr;
    SpinnerWidget *m_spinner = nullptr;
};

} // namespace tovalia
