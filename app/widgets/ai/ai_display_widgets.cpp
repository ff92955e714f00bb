/*
 * Draws the small views of the AI page and picks their colours from the current theme. The badge
 * turns a reply's source string into colours, icon and texts and hands them to its base class. The
 * chip and the dots paint themselves and read the theme in each paint, so a repaint is enough for
 * them to follow a theme change.
 */
#include "widgets/ai/ai_display_widgets.h"

#include "models/ai/ai_test_result.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <cmath>
#include <QFontMetricsF>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

struct BadgeLook {
    QColor background;
    QColor foreground;
};

// Matches the exact source string. Other values, among them "disabled" and "skip_keyword", which
// do have an icon of their own, get the neutral fill.
BadgeLook badgeLook(const QString &source)
{
    const AppTheme &th = currentTheme();
    if (source == "ai"_L1) {
        const GroupTint g = th.tokens.groupColor(u"ai"_s);
        return {g.tint, g.solid};
    }
    if (source == "booking"_L1) {
        const GroupTint g = th.tokens.groupColor(u"bookings"_s);
        return {g.tint, g.solid};
    }
    if (source == "fallback"_L1 || source == "handoff"_L1) {
        // A scheme may leave the error container unset. Both colours then switch together to the
        // solid error pair, so the text keeps the colour meant for its background.
        const bool container = th.scheme.errorContainer.isValid();
        return {container ? th.scheme.errorContainer : th.scheme.error,
                container ? th.scheme.onErrorContainer : th.scheme.onError};
    }
    return {th.tokens.subtleFill, th.scheme.onSurfaceVariant};
}

QFont smallFont(int weight = 400)
{
    QFont f = appFont(textStyle(TextRole::labelMedium).withWeight(weight));
    return f;
}

} // namespace

// ---- AiSourceBadge

Icon AiSourceBadge::iconOf(const QString &source)
{
    if (source == "ai"_L1)
        return Icon::sparkle;
    if (source == "booking"_L1)
        return Icon::calendarCheck;
    if (source == "fallback"_L1 || source == "handoff"_L1)
        return Icon::agent;
    if (source == "disabled"_L1 || source == "skip_keyword"_L1)
        return Icon::block;
    return Icon::help;
}

// The base class is initialised before m_icon, so the icon is worked out again for it instead of
// being read from the member.
AiSourceBadge::AiSourceBadge(const QString &source, QWidget *parent)
    : AiPill(AiTestResult::sourceLabel(source), badgeLook(source).background, badgeLook(source).foreground,
             lineIcon(iconOf(source)), AiTestResult::sourceHelp(source), parent),
      m_icon(iconOf(source))
{
}

// ---- AiMetaChip

AiMetaChip::AiMetaChip(const QIcon &icon, const QString &label, const QString &tooltip, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_label(label)
{
    // The font is set on the widget because the size hint and the painting both measure with
    // font() and must agree.
    setFont(smallFont());
    setToolTip(plainToolTip(tooltip));
    setAccessibleName(label);
    // Maximum makes the size hint the widest the chip gets; a tight layout may shrink it towards
    // the minimum hint, and the label is then elided.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize AiMetaChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // Left margin 9, icon 13, gap 4, label, right margin 10: a label 50.2 px wide is rounded up to
    // 51 and gives 87. Rounding down would leave the label too little room and elide it.
    // paintEvent repeats these numbers, so change them together.
    return {9 + 13 + 4 + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label))) + 10, std::max(22, fm.height() + 6)};
}

// The last 24 px include the right margin of 10, so 14 px remain for the elided label.
QSize AiMetaChip::minimumSizeHint() const { return {9 + 13 + 4 + 24, sizeHint().height()}; }

void AiMetaChip::paintEvent(QPaintEvent *)
{
    const AppTheme &th = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(th.tokens.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor fg = th.scheme.onSurfaceVariant;
    paintIcon(p, m_icon, QRectF(9, (height() - 13) / 2.0, 13, 13), fg);
    p.setFont(font());
    p.setPen(fg);
    const QRectF textRect(9 + 13 + 4, 0, width() - (9 + 13 + 4) - 10, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(m_label, Qt::ElideRight, int(textRect.width())));
}

// ---- AiOverline

AiOverline::AiOverline(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new KitText(text, textStyle(TextRole::labelMedium).withWeight(600).withLetterSpacing(0.4));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    layout->addWidget(m_text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// ---- AiDots

AiDots::AiDots(int level, QWidget *parent) : QWidget(parent), m_level(level)
{
    setFixedSize(sizeHint());
}

// A level of 7 counts as 5 and one of -1 as 0. The paint loop needs no clamp, as it only compares
// indexes 0 to 4 with the level.
int AiDots::filledCount() const { return std::clamp(m_level, 0, kMax); }

void AiDots::paintEvent(QPaintEvent *)
{
    const AppTheme &th = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor on = th.tokens.groupColor(u"ai"_s).solid;
    for (int i = 0; i < kMax; ++i) {
        p.setBrush(i < m_level ? on : th.tokens.border);
        // Each step of 10 is a 7 px dot and a 3 px gap; the last dot runs from 40 to 47, the width
        // sizeHint gives.
        p.drawEllipse(QRectF(i * 10, 0, 7, 7));
    }
}

} // namespace tovalia

#include "moc_ai_display_widgets.cpp"
