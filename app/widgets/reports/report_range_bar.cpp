/*
 * Builds the bar once and then lets setState() refill it. Both the segments and the date box end
 * in the picked() signal, which carries the wanted range; no load starts here. The owner answers
 * with setState(), which moves the selected segment, rewrites the two texts and the box's
 * accessible name, and shows or hides the spinner. Until that call the period texts are empty.
 */
#include "widgets/reports/report_range_bar.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The bordered date box.
class DateBox : public KitPressable {
public:
    DateBox()
    {
        setClickable(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the 1-wide outline on pixel centres, so it stays sharp and is
        // not cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (isHovered())
            p.fillPath(shape, theme.hoverColor());
        p.setPen(QPen(hasVisibleFocus() ? theme.tokens.focusRing : theme.tokens.border, 1));
        p.drawPath(shape);
    }
};

} // namespace

RangeBar::RangeBar(QWidget *parent) : QWidget(parent)
{
    auto *flow = new FlowLayout(this, 12, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<SegmentedControl::Segment> segments;
    for (ReportRange r : kReportRanges)
        segments.append({reportRangeLabel(r), r == ReportRange::custom ? lineIcon(Icon::calendarMonth) : QIcon()});
    m_presets = new SegmentedControl(segments);
    // The enum value serves as the segment index here and in setState(), while the handler below
    // looks the index up in kReportRanges. The list must therefore keep the enum's order.
    m_presets->setCurrentIndex(int(ReportRange::month));
    connect(m_presets, &SegmentedControl::chosen, this, [this](int index) {
        if (index >= 0 && index < int(kReportRanges.size()))
            Q_EMIT picked(kReportRanges[index]);
    });
    flow->addWidget(m_presets);

    m_box = new DateBox;
    m_box->setToolTip(tr("選擇其他日期"));
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 7, 14, 7);
    row->setSpacing(8);
    row->addWidget(new KitIconView(lineIcon(Icon::calendar), 18,
                                   [] { return currentTheme().tokens.groupColor(u"reports"_s).solid; }),
                   0, Qt::AlignVCenter);
    m_period = new KitText({}, textStyle(TextRole::bodyMedium).withWeight(600));
    row->addWidget(m_period, 0, Qt::AlignVCenter);
    m_length = mutedKitText({});
    row->addWidget(m_length, 0, Qt::AlignVCenter);
    // Clicking the box asks for `custom` even when that range is already selected, so other days
    // can be picked.
    connect(m_box, &KitPressable::clicked, this, [this] { Q_EMIT picked(ReportRange::custom); });
    flow->addWidget(m_box);

    m_spinner = new SpinnerWidget(18, 2);
    m_spinner->hide();
    flow->addWidget(m_spinner);
}

void RangeBar::setState(ReportRange range, const DateSpan &span, bool loading)
{
    m_presets->setCurrentIndex(int(range));
    m_period->setText(reportSpanText(span));
    m_length->setText(reportSpanLength(span));
    setKitAccessible(m_box, QAccessible::Button, tr("選擇其他日期") + u"："_s + reportSpanText(span));
    m_spinner->setVisible(loading);
}

QString RangeBar::periodText() const { return m_period->text(); }
QString RangeBar::lengthText() const { return m_length->text(); }
// isHidden() reads the spinner's own flag, so the answer also holds while the bar's window is not
// on screen.
bool RangeBar::showsSpinner() const { return !m_spinner->isHidden(); }

} // namespace tovalia

#include "moc_report_range_bar.cpp"
