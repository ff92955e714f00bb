/*
 * Turns one booking, a height and an optional width into what a calendar block shows. A block is
 * either a compact tile, chosen by width, or one of three layouts chosen by height; both the text
 * accessors and the painting ask the same helpers, so they agree on the choice. Painting goes from
 * shadow to rounded fill, accent bar and text, with the border last and outside the clip. The
 * booking is copied in and no method changes it, so a block can be built afresh for each paint or
 * tooltip.
 */
#include "widgets/booking/booking_block.h"

#include "models/booking/calendar_layout.h"

#include "theme/app_theme.h"
#include "theme/booking_tone.h"
#include "theme/shadow_painter.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// BookingBlock is no QObject and has no tr of its own, so this gives its strings the translation
// context "BookingBlock"; renaming the context would detach existing translations.
QString tr(const char *text) { return QCoreApplication::translate("BookingBlock", text); }

constexpr qreal kPadLeft = 7;
constexpr qreal kPadTop = 5;
constexpr qreal kPadTopLine = 2;
constexpr qreal kPadRight = 5;
constexpr qreal kPadBottom = 2;
constexpr qreal kPillGap = 3;
constexpr qreal kPillSize = 16;

QFont timeFont()
{
    return appFont(textStyle(TextRole::labelMedium).withSize(12).withWeight(500));
}
QFont nameFont(qreal size, bool struck)
{
    QFont f = appFont(textStyle(TextRole::labelLarge).withSize(size).withWeight(700));
    f.setStrikeOut(struck);
    return f;
}
QFont detailFont() { return appFont(textStyle(TextRole::bodySmall).withSize(12).withWeight(400)); }

// Lays `text` out in at most `maxLines` lines of `width`, the last one ending in an ellipsis when
// text is left; returns the height used.
qreal drawWrapped(QPainter &p, const QString &text, const QFont &font, const QPointF &origin, qreal width,
                  int maxLines)
{
    // QTextLayout only decides where the lines break; the pieces are then drawn one by one at the
    // font's height, in whatever pen the caller has set.
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    qreal y = 0;
    QList<QString> lines;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line gets its extent only here, so textLength must not be read before the width is
        // set.
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // The last allowed line elides all the text from its start, not only its own words. With
        // two lines allowed and text for three, line two is cut from the joined rest, so the
        // ellipsis shows that more follows.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size())
            part = fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        lines.append(part.trimmed());
    }
    layout.endLayout();
    p.setFont(font);
    for (const QString &line : lines) {
        p.drawText(QRectF(origin.x(), origin.y() + y, width, fm.height()), Qt::AlignLeft | Qt::AlignTop, line);
        y += fm.height();
    }
    return y;
}

constexpr qreal kCompactPadLeft = 3;
constexpr qreal kCompactPadTop = 4;
constexpr qreal kCompactPadRight = 2;

// Strokes a 1 px outline that stays inside the rectangle: the path is inset by half the pen width
// and the radius shrinks with it, from 8 to 7.5, so the curve follows the filled shape.
void paintBorder(QPainter &p, const QRectF &rect, bool muted, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplies the painter's opacity instead of replacing it, so a caller already at 0.5 gets
    // 0.35 for a muted block.
    p.setOpacity(p.opacity() * (muted ? 0.7 : 1.0));
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), BookingBlock::kRadius - 0.5, BookingBlock::kRadius - 0.5);
    p.restore();
}

} // namespace

BookingBlock::BookingBlock(const Booking &booking, qreal height, qreal width)
    : m_booking(booking), m_height(height), m_width(width)
{
}

// The default width of -1 means unknown and never counts as compact, so a block built without a
// width keeps the layout chosen by height.
bool BookingBlock::compact() const { return m_width >= 0 && isCompactBlock(m_width); }

BookingBlock::Content BookingBlock::contentFor(qreal height)
{
    if (height >= 56)
        return Content::full;
    if (height >= 34)
        return Content::startAndName;
    return Content::line;
}

QString BookingBlock::nameOf(const Booking &booking)
{
    QString name = booking.customerName.isEmpty() ? tr("（未填姓名）") : booking.customerName;
    if (booking.quantity >= 2)
        name += tr("・") + QString::number(booking.quantity) + tr(" 位");
    return name;
}

QString BookingBlock::detailOf(const Booking &booking)
{
    QStringList parts;
    const QString service = booking.serviceLabel();
    if (!service.isEmpty())
        parts << service;
    if (!booking.resourceName.isEmpty())
        parts << booking.resourceName;
    return parts.join(tr("・"));
}

int BookingBlock::detailLines() const
{
    // Full content starts at 56 px but detail needs 74, so a 60 px block shows time and name only,
    // an 80 px one adds one detail line and a 100 px one two.
    if (content() != Content::full || detail().isEmpty() || m_height < 74)
        return 0;
    return m_height >= 96 ? 2 : 1;
}

QStringList BookingBlock::textLines() const
{
    const QDateTime start = m_booking.start();
    // Width is judged before height: a narrow tile shows the service first and falls back to the
    // customer's name only when there is no service. The list is then cut from the end, so the
    // resource is the first to go.
    if (compact()) {
        const QString service = m_booking.serviceLabel();
        QStringList lines{service.isEmpty() ? name() : service, fmtHm(start)};
        if (!m_booking.resourceName.isEmpty())
            lines << m_booking.resourceName;
        return lines.mid(0, compactTileLines(m_height));
    }
    switch (content()) {
    case Content::full:
        return {fmtRange(start, m_booking.end()), name()};
    case Content::startAndName:
        return {fmtHm(start), name()};
    case Content::line:
        break;
    }
    return {fmtHm(start) + u' ' + name()};
}

QString BookingBlock::summaryHtml() const
{
    const QDateTime start = m_booking.start();
    QString service = m_booking.serviceLabel();
    if (!m_booking.resourceName.isEmpty())
        service += tr("・") + m_booking.resourceName;
    if (m_booking.quantity >= 2)
        service += tr("・") + QString::number(m_booking.quantity) + tr(" 位");
    if (m_booking.reportedDurationMin)
        service += tr("・") + fmtMinutes(*m_booking.reportedDurationMin);
    QString status = BookingStatus::label(m_booking.status);
    if (!m_booking.code.isEmpty())
        status += tr("・") + m_booking.code;

    QStringList lines{fmtMdW(start) + u' ' + fmtRange(start, m_booking.end()), service, status};
    if (m_booking.customerConfirmedAt)
        lines << tr("✓ 顧客已確認會到");
    QString html = u"<b>"_s + name().toHtmlEscaped() + u"</b>"_s;
    for (const QString &line : std::as_const(lines))
        html += u"<br>"_s + line.toHtmlEscaped();
    return html;
}

bool BookingBlock::muted() const { return BookingTone::of(m_booking.status).muted; }

bool BookingBlock::hasShadow(const AppTheme &theme) const
{
    // The same condition decides in paint whether the shadow is drawn; change both together.
    return !BookingTone::of(theme, m_booking.status).muted && !theme.isDark();
}

QColor BookingBlock::borderColor(const AppTheme &theme) const
{
    const QColor accent = BookingTone::of(theme, m_booking.status).accent;
    // A held booking gets a much stronger outline than the others, 0.7 against 0.30 on dark and
    // 0.22 on light themes.
    if (m_booking.status == u"held"_s)
        return withAlpha(accent, 0.7);
    return withAlpha(accent, theme.isDark() ? 0.30 : 0.22);
}

void BookingBlock::paint(QPainter &p, const QRectF &rect, bool hovered, const AppTheme &theme) const
{
    const BookingTone tone = BookingTone::of(theme, m_booking.status);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * (tone.muted ? 0.7 : 1.0));
    // The shadow reaches outside the rectangle, so it has to be painted before the clip path is
    // set, which would cut it off.
    if (!tone.muted && !theme.isDark())
        paintBoxShadows(p, rect, kRadius, theme.tokens.shadowSm());

    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    // Intersecting keeps the caller's own clip in force. The rounded clip also shapes the
    // square-cornered accent bar, which needs no path of its own.
    p.setClipPath(shape, Qt::IntersectClip);
    p.fillRect(rect, tone.background);
    if (hovered)
        p.fillRect(rect, withAlpha(tone.accent, 0.10));
    p.fillRect(QRectF(rect.left(), rect.top(), kAccentWidth, rect.height()), tone.accent);

    if (compact()) {
        paintCompact(p, rect, theme);
        // The restore must come before the border. It lifts the clip, and it resets the opacity
        // that paintBorder multiplies again; without it a muted outline would end at 0.7 × 0.7 =
        // 0.49.
        p.restore();
        paintBorder(p, rect, tone.muted, borderColor(theme));
        return;
    }

    const bool line = content() == Content::line;
    // Text starts 3.5 + 7 = 10.5 px from the left edge, past the accent bar. The single-line
    // layout has a top padding of 2 instead of 5 to fit low blocks.
    const QRectF pad = rect.adjusted(kAccentWidth + kPadLeft, line ? kPadTopLine : kPadTop, -kPadRight, -kPadBottom);
    p.setClipRect(pad, Qt::IntersectClip);
    const QColor soft = withAlphaFactor(tone.foreground, 0.78);
    const QDateTime start = m_booking.start();
    qreal y = pad.top();

    // The name line: the compact confirmation mark, then the name with an ellipsis.
    const auto nameLine = [&](const QString &prefix, const QFont &font) {
        // Each part moves x on, so the name gets only what is left: a confirmed booking loses 16 +
        // 3 = 19 px to the mark. The room stops at 0 when prefix and mark already fill the block.
        // The closing step of y lets the detail follow below.
        const QFontMetricsF fm(font);
        qreal x = pad.left();
        if (!prefix.isEmpty()) {
            const QFont tf = timeFont();
            p.setFont(tf);
            p.setPen(soft);
            p.drawText(QRectF(x, y, pad.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, prefix);
            x += QFontMetricsF(tf).horizontalAdvance(prefix + u' ');
        }
        if (m_booking.customerConfirmedAt) {
            const QRectF pill(x, y + (fm.height() - kPillSize) / 2, kPillSize, kPillSize);
            paintLineIcon(p, Icon::verified, pill, BookingTone::of(theme, u"confirmed"_s).accent);
            x += kPillSize + kPillGap;
        }
        p.setFont(font);
        p.setPen(tone.foreground);
        const qreal room = std::max<qreal>(0, pad.right() - x);
        p.drawText(QRectF(x, y, room, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(name(), Qt::ElideRight, room));
        y += fm.height();
    };

    switch (content()) {
    case Content::line:
        nameLine(fmtHm(start), nameFont(12, tone.muted));
        break;
    case Content::startAndName:
    case Content::full: {
        const QFont tf = timeFont();
        const QFontMetricsF tfm(tf);
        p.setFont(tf);
        p.setPen(soft);
        const QString time = content() == Content::full ? fmtRange(start, m_booking.end()) : fmtHm(start);
        p.drawText(QRectF(pad.left(), y, pad.width(), tfm.height()), Qt::AlignLeft | Qt::AlignTop, time);
        y += tfm.height();
        nameLine({}, nameFont(13, tone.muted));
        // detailLines is 0 for startAndName, so the two layouts can share this branch without a
        // further test.
        if (const int lines = detailLines(); lines > 0) {
            p.setPen(soft);
            drawWrapped(p, detail(), detailFont(), QPointF(pad.left(), y), pad.width(), lines);
        }
        break;
    }
    }
    p.restore();
    paintBorder(p, rect, tone.muted, borderColor(theme));
}

void BookingBlock::paintCompact(QPainter &p, const QRectF &rect, const AppTheme &theme) const
{
    const BookingTone tone = BookingTone::of(theme, m_booking.status);
    const QRectF pad = rect.adjusted(kAccentWidth + kCompactPadLeft, kCompactPadTop, -kCompactPadRight, -2);
    p.setClipRect(pad, Qt::IntersectClip);
    const QStringList lines = textLines();
    const QColor soft = withAlphaFactor(tone.foreground, 0.78);
    qreal y = pad.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line is bold, in the full foreground colour and struck through when
        // muted; the lines below stay softer.
        QFont font = appFont(textStyle(TextRole::labelMedium).withSize(11).withWeight(i == 0 ? 700 : 500));
        font.setStrikeOut(i == 0 && tone.muted);
        const QFontMetricsF fm(font);
        // Cut with an ellipsis while two letters or more stay before it; narrower than that the
        // text is simply cut at the edge ("15:0" says more than "1…"; the hover summary holds it
        // whole).
        QString shown = fm.elidedText(lines[i], Qt::ElideRight, pad.width());
        if (shown != lines[i] && shown.size() < 3)
            shown = lines[i];
        p.setFont(font);
        p.setPen(i == 0 ? tone.foreground : soft);
        // The rectangle widens to the text where that is longer than the padded area, so an
        // unelided line is cut by the clip at the edge rather than by its own rectangle.
        p.drawText(QRectF(pad.left(), y, std::max(pad.width(), fm.horizontalAdvance(shown)), calendar::kCompactLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += calendar::kCompactLineHeight;
    }
}

} // namespace tovalia
