/*
 * Turns broadcasts into painted, clickable rows and supplies the texts around them. The model
 * keeps the broadcasts with their heights worked out ahead, the delegate paints a row and tells
 * which part lies under a point, and the view turns mouse and key input into signals. Painting and
 * hit testing share geometryOf, so a button is clicked where it is drawn. Heights run one way:
 * setBroadcasts asks rowHeight for them, the model stores them, and sizeHint and the view's fixed
 * height read them back, so a line added to paint must be added to rowHeight too.
 */
#include "widgets/broadcast/broadcast_rows.h"

#include "core/formatters.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"

#include <QCoreApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSet>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// Stands in for QObject::tr in the free functions here and looks the texts up under the context of
// BroadcastSectionView. Members of the delegate and the view find their class's own tr first, so
// their texts belong to another context.
QString tr(const char *text) { return QCoreApplication::translate("tovalia::BroadcastSectionView", text); }

// ---- Row measures ----
constexpr int kPadH = 20;
constexpr int kPadV = 14;
constexpr int kChip = 40;
constexpr int kChipGap = 14;
// The four line heights are summed in rowHeight and stepped through in paint; the two must use the
// same ones under the same conditions, or text runs out of the row.
constexpr int kTitleLine = 24;
constexpr int kPreviewLine = 20;
constexpr int kMetaLine = 18;
constexpr int kProgressLine = 22;
constexpr int kSentColumn = 96;
constexpr int kButtonHeight = 32;
constexpr int kIconButton = 32;
constexpr int kChevron = 20;

// Measuring and painting both take their fonts from these functions, which keeps elided texts and
// button widths in step with what is drawn.
QFont titleFont() { return appFont(textStyle(TextRole::titleSmall).withWeight(600)); }
QFont previewFont() { return appFont(textStyle(TextRole::bodyMedium).withSize(13.5)); }
QFont metaFont() { return appFont(TextRole::bodySmall); }
QFont cancelFont() { return appFont(TextRole::labelLarge); }
QFont sentFont() { return appFont(textStyle(TextRole::titleSmall).withWeight(700)); }
QFont pillFont() { return appFont(textStyle(TextRole::labelSmall).withWeight(600)); }

// The width of the cancel button is measured from this text, so its click area follows whichever
// wording applies.
QString cancelLabel(const Broadcast &b) { return b.status == u"sending" ? tr("停止") : tr("取消排程"); }

QString oneLine(QString text)
{
    // The pair goes first, so that a "\r\n" becomes one space and not two.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(QChar(u'\n'), QChar(u' '));
    text.replace(QChar(u'\r'), QChar(u' '));
    // U+2028 and U+2029 are Unicode's line and paragraph separators, which can break a line just
    // as "\n" does.
    text.replace(QChar(0x2028), QChar(u' '));
    text.replace(QChar(0x2029), QChar(u' '));
    return text;
}

// The places of a row's parts, laid out from the right edge.
struct RowGeometry {
    QRect chip;
    QRect text;
    QRect sent;
    QRect cancel;
    QRect remove;
    QRect chevron;
};

// Places the chip from the left, then moves `right` leftwards past each part the broadcast has;
// what remains between the two is the text. A part it lacks keeps its null rectangle, which
// contains no point and counts as empty, and that is how the callers know to leave it out. In a
// row 800 px wide from 0, with a delete button and recipients but no cancel button, the chevron
// starts at 760, the button at 720 and the sent column at 620, and the text runs from 74 for 530
// px.
RowGeometry geometryOf(const QRect &row, const Broadcast &b)
{
    RowGeometry g;
    const int cy = row.center().y();
    g.chip = QRect(row.left() + kPadH, cy - kChip / 2, kChip, kChip);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge just
    // past it; the same holds for the chip below.
    int right = row.right() + 1 - kPadH;
    g.chevron = QRect(right - kChevron, cy - kChevron / 2, kChevron, kChevron);
    right = g.chevron.left() - 8;
    if (BroadcastStatus::deletable(b.status)) {
        g.remove = QRect(right - kIconButton, cy - kIconButton / 2, kIconButton, kIconButton);
        right = g.remove.left() - 4;
    }
    if (BroadcastStatus::cancellable(b.status)) {
        // The label is drawn centred, so the 24 px extra make 12 px of room on each side.
        const int w = QFontMetrics(cancelFont()).horizontalAdvance(cancelLabel(b)) + 24;
        g.cancel = QRect(right - w, cy - kButtonHeight / 2, w, kButtonHeight);
        right = g.cancel.left() - 8;
    }
    if (b.recipients >= 1) {
        g.sent = QRect(right - kSentColumn, row.top() + kPadV, kSentColumn, row.height() - 2 * kPadV);
        right = g.sent.left() - 16;
    }
    const int left = g.chip.right() + 1 + kChipGap;
    // In a very narrow row the fixed parts may leave nothing; the width then stops at zero instead
    // of going negative.
    g.text = QRect(left, row.top() + kPadV, std::max(0, right - left), row.height() - 2 * kPadV);
    return g;
}

void paintPillWithDot(QPainter &p, const QPointF &at, qreal height, const QString &label, StatusTone tone)
{
    const ToneColors colors = toneColors(currentTheme(), tone);
    const QFont font = pillFont();
    const QFontMetricsF fm(font);
    const qreal dot = 6;
    // From the left: 8 px of padding, the dot, a 5 px gap, the label, 9 px of padding. pillWidth
    // repeats this sum, so change both together.
    const QRectF box(at.x(), at.y(), 8 + dot + 5 + fm.horizontalAdvance(label) + 9, height);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.background);
    p.drawRoundedRect(box, height / 2, height / 2);
    p.setBrush(colors.foreground);
    p.drawEllipse(QRectF(box.left() + 8, box.center().y() - dot / 2, dot, dot));
    p.setPen(colors.foreground);
    p.setFont(font);
    // drawText at a point takes the baseline, so the text is centred by its full height and then
    // lowered by the ascent: with ascent 12 and descent 4 the baseline lies 4 px below the middle.
    p.drawText(QPointF(box.left() + 8 + dot + 5, box.center().y() - (fm.ascent() + fm.descent()) / 2 + fm.ascent()),
               label);
    p.restore();
}

// Lets paint reserve the pill's room before the title is elided, ahead of drawing the pill itself.
qreal pillWidth(const QString &label) { return 8 + 6 + 5 + QFontMetricsF(pillFont()).horizontalAdvance(label) + 9; }

// Leaves its font and pen set on the painter, so later drawing has to set its own.
void drawLine(QPainter &p, const QRect &box, const QFont &font, const QColor &color, const QString &text,
              Qt::Alignment align = Qt::AlignLeft)
{
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

} // namespace

// ---- Texts ------------------------------------------------------------------------------------

QString broadcastDateTime(const QDateTime &at)
{
    // The locale is fixed, so the weekday comes out in Chinese whatever language the system uses;
    // the time is shown in the machine's own time zone.
    return QLocale(u"zh_TW"_s).toString(at.toLocalTime(), u"M/d（ddd）HH:mm"_s);
}

// Only the first message is shown. An empty result makes rowHeight and paint drop the preview
// line; a card or open-slots message has its bracketed prefix and so keeps the line even without a
// title.
QString broadcastPreviewLine(const Broadcast &b)
{
    if (b.messages.isEmpty())
        return {};
    const BroadcastMessage &m = b.messages.first();
    QString text;
    if (m.isOpenSlots())
        text = u"［空檔推播］"_s + (m.title.isEmpty() ? tr("還有空位") : m.title);
    else if (m.isCard())
        text = u"［卡片］"_s + m.title;
    else
        text = m.text;
    return oneLine(text);
}

QString broadcastMetaLine(const Broadcast &b)
{
    // At most one time is shown. A status whose own time is not set falls through to the time of
    // the last update, so a scheduled broadcast without scheduledAt reads "更新於".
    QStringList parts;
    if (b.status == u"scheduled" && b.scheduledAt)
        parts << tr("預定 %1 傳送").arg(broadcastDateTime(*b.scheduledAt));
    else if ((b.status == u"sent" || b.status == u"sending") && b.sentAt)
        parts << tr("%1 送出").arg(broadcastDateTime(*b.sentAt));
    else if (b.updatedAt)
        parts << tr("更新於 %1").arg(broadcastDateTime(*b.updatedAt));
    if (b.recipients > 0)
        parts << tr("對象 %1 人").arg(fmtInt(double(b.shownRecipients())));
    return parts.join(u" · "_s);
}

// Can be empty even while sending, when there are no numbers and the broadcast is not personal;
// the meter then takes the whole line.
QString broadcastProgressLine(const Broadcast &b)
{
    if (b.status != u"sending")
        return {};
    QStringList parts;
    if (const auto numbers = b.progressNumbers())
        parts << tr("已處理 %1 / %2").arg(numbers->first).arg(numbers->second);
    if (b.personal())
        parts << tr("逐一傳送，約每小時 480 人");
    return parts.join(u" · "_s);
}

Icon broadcastStatusIcon(const QString &status)
{
    if (status == u"scheduled")
        return Icon::schedule;
    if (status == u"sending")
        return Icon::send;
    if (status == u"sent")
        return Icon::mailOpen;
    if (status == u"draft")
        return Icon::editNote;
    if (status == u"failed")
        return Icon::error;
    // A status not listed above still gets an icon.
    return Icon::megaphone;
}

// With a limit of 200, 19 left is low (190 < 200) and 20 is not. A limit of zero or less never
// counts as low.
bool quotaLow(const MessageQuota &quota)
{
    // remaining < limit × 0.1, without rounding in the tenth.
    return quota.limit > 0 && static_cast<long double>(quota.remaining) * 10 < static_cast<long double>(quota.limit);
}

// The two flags matter only while there is no quota: a missing LINE connection wins over a failed
// read, and a failed read changes nothing but the tooltip. Once a quota is there, both are
// ignored.
QuotaPillLook quotaPillLook(const std::optional<MessageQuota> &quota, bool lineMissing, bool failed)
{
    QuotaPillLook look;
    if (!quota) {
        if (lineMissing) {
            look.text = tr("尚未連接 LINE");
            look.tone = StatusTone::warning;
            look.icon = Icon::link;
        } else {
            look.text = tr("訊息額度讀取中");
            look.tone = StatusTone::neutral;
            look.icon = Icon::hourglass;
            if (failed)
                look.tooltip = tr("雲端客服正在向 LINE 查詢額度，稍後重新整理即可看到");
        }
    } else if (quota->unlimited()) {
        look.text = tr("本月已用 %1 則（無上限）").arg(quota->shownUsed());
        look.tone = StatusTone::info;
        look.icon = Icon::sparkle;
    } else {
        look.text = tr("本月剩餘 %1 則").arg(quota->shownRemaining());
        look.tone = quotaLow(*quota) ? StatusTone::warning : StatusTone::info;
        look.icon = Icon::barChart;
        const QString month = quota->month.isEmpty() ? tr("本月") : quota->month;
        look.tooltip = tr("LINE 官方帳號 %1 訊息額度：已用 %2 / %3 則").arg(month).arg(quota->shownUsed()).arg(quota->shownLimit())
                       + u"\n"_s + tr("群發、主動推播與超過回覆時限的回覆都會計入");
    }
    return look;
}

QuotaTileLook quotaTileLook(const std::optional<MessageQuota> &quota, bool lineMissing)
{
    QuotaTileLook look;
    if (!quota) {
        look.label = tr("LINE 訊息額度");
        look.value = u"—"_s;
        look.icon = Icon::barChart;
        look.caption = lineMissing ? tr("尚未連接 LINE") : tr("讀取中，稍後重新整理");
    } else if (quota->unlimited()) {
        look.label = tr("本月已用額度");
        look.value = fmtInt(double(quota->shownUsed()));
        look.unit = tr("則");
        look.icon = Icon::sparkle;
        look.caption = tr("無上限方案");
    } else {
        look.label = tr("本月剩餘額度");
        look.value = fmtInt(double(quota->shownRemaining()));
        look.unit = tr("則");
        look.icon = Icon::barChart;
        look.caption = tr("已用 %1 / %2 則").arg(fmtInt(double(quota->shownUsed())), fmtInt(double(quota->shownLimit())));
        // Uses the same test as the pill, so the tile and the pill give their warning at the same
        // point.
        look.highlight = quotaLow(*quota);
    }
    return look;
}

int broadcastKpiColumns(int width) { return width >= 760 ? 4 : 2; }

// The bounds belong to the wider step: 600 already gives 24 and 900 gives 32.
int broadcastSidePadding(int width) { return width < 600 ? 16 : width < 900 ? 24 : 32; }

// ---- Model ------------------------------------------------------------------------------------

int BroadcastListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant BroadcastListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index of another model, one with a parent and one whose row is out of range,
    // so the at() below cannot run past the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Broadcast &b = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return b.displayTitle();
    case Qt::ToolTipRole:
        return broadcastPreviewLine(b);
    case Qt::AccessibleTextRole:
        return b.displayTitle() + u"，"_s + b.statusLabel();
    default:
        return {};
    }
}

// Looks the height up by the broadcast's id and not by row, so it stays right while rows are being
// inserted, removed or shifted. An unknown row or id gives 0.
int BroadcastListModel::heightAt(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_heightOf.value(m_ids.at(row)) : 0;
}

// Ids must be unique within the list: two rows with one id would share a single height, while the
// total counts both.
void BroadcastListModel::setBroadcasts(const QList<Broadcast> &items)
{
    // Every row's height is worked out before the rows change, so that a view that places them
    // meanwhile finds the height of each, the old rows' and the new ones'.
    QHash<qint64, int> heights;
    heights.reserve(items.size());
    int total = 0;
    for (const Broadcast &b : items) {
        const int height = BroadcastRowDelegate::rowHeight(b);
        heights.insert(b.id, height);
        total += height;
    }
    // Merges the new heights into the old, so that during the row changes below the table knows
    // the ids that are leaving as well as those arriving. An id in both already has its new
    // height.
    m_heightOf.insert(heights);
    // A list in another order is taken whole.
    mergeRows(m_items, items, std::equal_to<Broadcast>(), Reorder::reset);
    // The merge is over, so the heights of rows that have gone are dropped.
    m_heightOf = std::move(heights);
    // Told only after the rows have changed, so the view resizes to a list that is already in
    // place. When one row grows by as much as another shrinks the total stays the same, and it is
    // the view's dataChanged handler that places the rows again.
    if (total != m_totalHeight) {
        m_totalHeight = total;
        Q_EMIT totalHeightChanged();
    }
}

// ---- Row --------------------------------------------------------------------------------------

BroadcastRowDelegate::BroadcastRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Title and meta line count even when the meta text is empty. With the padding they make 2 × 14 +
// 24 + 18 = 70 px, a preview brings that to 90, and the progress line of a sending row to 112. The
// floor is 28 + 40 + 8 = 76, so a row without a preview gets 76 and not 70.
int BroadcastRowDelegate::rowHeight(const Broadcast &b)
{
    int h = 2 * kPadV + kTitleLine + kMetaLine;
    if (!broadcastPreviewLine(b).isEmpty())
        h += kPreviewLine;
    if (b.status == u"sending")
        h += kProgressLine;
    return std::max(h, 2 * kPadV + kChip + 8);
}

QSize BroadcastRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BroadcastListModel *>(index.model());
    if (!model || !index.isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    return {option.rect.width() > 0 ? option.rect.width() : 600, model->heightAt(index.row())};
}

// The body is the whole row, buttons included; a part the broadcast lacks gives an empty
// rectangle.
QRect BroadcastRowDelegate::partRect(const QRect &row, const Broadcast &b, Part part)
{
    const RowGeometry g = geometryOf(row, b);
    switch (part) {
    case Part::cancel:
        return g.cancel;
    case Part::remove:
        return g.remove;
    case Part::body:
        return row;
    case Part::none:
        break;
    }
    return {};
}

BroadcastRowDelegate::Part BroadcastRowDelegate::partAt(const QRect &row, const Broadcast &b, const QPoint &pos)
{
    if (!row.contains(pos))
        return Part::none;
    const RowGeometry g = geometryOf(row, b);
    // The buttons lie inside the row, so they are tested before the body. An absent button's null
    // rectangle contains no point and falls through.
    if (g.cancel.contains(pos))
        return Part::cancel;
    if (g.remove.contains(pos))
        return Part::remove;
    return Part::body;
}

void BroadcastRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BroadcastListModel *>(index.model());
    if (!model || !index.isValid())
        return;
    const Broadcast &b = model->at(index.row());
    const AppTheme &theme = currentTheme();
    const ColorScheme &s = theme.scheme;
    const QRect row = option.rect;
    const RowGeometry g = geometryOf(row, b);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    if (option.state & QStyle::State_MouseOver)
        p.fillRect(row, theme.tokens.rowHover);
    // The divider takes the row's last pixel line, and the last row has none. Whether a row is
    // last changes as others come and go, so the view repaints fully on changes.
    if (index.row() < model->rowCount() - 1)
        p.fillRect(QRect(row.left(), row.bottom(), row.width(), 1), theme.tokens.border);

    // Status chip in the solid colour of the status tone.
    const StatusTone tone = b.statusTone();
    const QColor solid = toneSolid(theme, tone);
    QColor tint = solid;
    tint.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(g.chip), 10, 10);
    paintLineIcon(p, broadcastStatusIcon(b.status), QRectF(g.chip).adjusted(10, 10, -10, -10), solid);

    // Title and status pill.
    int y = g.text.top();
    const QString label = b.statusLabel();
    const qreal pillW = pillWidth(label);
    const QFont tf = titleFont();
    // The pill and its gap are taken off first, so a long title is elided and never pushes the
    // pill out. With 530 px of text and a pill of 70, the title gets 452 px and the pill ends at
    // 530 at the furthest.
    const int titleRoom = std::max(0, g.text.width() - int(pillW) - 8);
    // A title of nothing but spaces counts as blank, and what displayTitle gives for it is drawn
    // in the muted colour.
    const bool blank = b.title.trimmed().isEmpty();
    const QString title = QFontMetrics(tf).elidedText(b.displayTitle(), Qt::ElideRight, titleRoom);
    const QRect titleBox(g.text.left(), y, titleRoom, kTitleLine);
    drawLine(p, titleBox, tf, blank ? s.onSurfaceVariant : s.onSurface, title);
    // Measured from the elided title, so the pill follows right after a short one instead of
    // standing at the edge.
    const int titleW = QFontMetrics(tf).horizontalAdvance(title);
    paintPillWithDot(p, QPointF(g.text.left() + titleW + 8, y + (kTitleLine - 20) / 2.0), 20, label, tone);
    y += kTitleLine;

    const QString preview = broadcastPreviewLine(b);
    if (!preview.isEmpty()) {
        drawLine(p, QRect(g.text.left(), y, g.text.width(), kPreviewLine), previewFont(), s.onSurfaceVariant, preview);
        // Moves on only when the line was drawn, just as rowHeight counts it.
        y += kPreviewLine;
    }
    drawLine(p, QRect(g.text.left(), y, g.text.width(), kMetaLine), metaFont(), s.onSurfaceVariant,
             broadcastMetaLine(b));
    y += kMetaLine;

    if (b.status == u"sending") {
        const QString line = broadcastProgressLine(b);
        const QFont mf = metaFont();
        // The line takes what it needs (a pixel more than its measured width, which the eliding
        // measures a little differently) while the meter keeps 120 px, or half the width.
        const int natural = int(std::ceil(QFontMetricsF(mf).horizontalAdvance(line))) + 1;
        // At a width of 530 a line needing 450 px gets 400, which leaves the meter 530 − 400 − 10
        // = 120. At a width of 200 it gets 100 and the meter 90.
        const int textW = line.isEmpty() ? 0 : std::min(natural, std::max(g.text.width() / 2, g.text.width() - 130));
        const int meterW = std::max(40, g.text.width() - textW - (textW > 0 ? 10 : 0));
        const QRectF track(g.text.left(), y + (kProgressLine - 6) / 2.0, std::min(meterW, g.text.width()), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.tokens.subtleFill);
        p.drawRoundedRect(track, 3, 3);
        // Unknown or zero progress leaves the bare track; a value above 1 is cut to the track's
        // width.
        if (const auto progress = b.progress(); progress && *progress > 0) {
            QRectF fill = track;
            fill.setWidth(track.width() * std::clamp(*progress, 0.0, 1.0));
            p.setBrush(s.primary);
            p.drawRoundedRect(fill, 3, 3);
        }
        if (textW > 0)
            drawLine(p, QRect(int(track.right()) + 10, y, textW, kProgressLine), mf, s.onSurfaceVariant, line);
    }

    // Sent / recipients.
    if (!g.sent.isEmpty()) {
        const QFont big = sentFont();
        const QFont small = metaFont();
        const QString sent = fmtInt(double(b.shownSent()));
        const QString of = u" / "_s + fmtInt(double(b.shownRecipients()));
        // Whole pixels at least as wide as the text: an advance rounded down would elide " / 18".
        const int bigW = int(std::ceil(QFontMetricsF(big).horizontalAdvance(sent)));
        const int smallW = int(std::ceil(QFontMetricsF(small).horizontalAdvance(of)));
        // The numbers take 22 px and the line below them 18, so starting 20 px above the middle
        // centres the two as one block.
        const int top = g.sent.center().y() - 20;
        const int right = g.sent.right() + 1;
        // When both numbers fit the column they are set from the right edge in their own fonts.
        // Otherwise they are joined in the large font and elided at the end, so the recipients are
        // cut before the sent number.
        if (bigW + smallW <= g.sent.width()) {
            drawLine(p, QRect(right - smallW, top, smallW, 22), small, s.onSurfaceVariant, of);
            drawLine(p, QRect(right - smallW - bigW, top, bigW, 22), big, s.onSurface, sent);
        } else {
            drawLine(p, QRect(g.sent.left(), top, g.sent.width(), 22), big, s.onSurface, sent + of, Qt::AlignRight);
        }
        const bool failed = b.shownFailed() >= 1;
        const QString under = failed ? tr("失敗 %1 位").arg(fmtInt(double(b.shownFailed()))) : tr("已成功送達");
        drawLine(p, QRect(g.sent.left(), top + 22, g.sent.width(), 18), small, failed ? s.error : s.onSurfaceVariant,
                 under, Qt::AlignRight);
    }

    if (!g.cancel.isEmpty())
        drawLine(p, g.cancel, cancelFont(), s.error, cancelLabel(b), Qt::AlignHCenter);
    if (!g.remove.isEmpty())
        paintLineIcon(p, Icon::trash, QRectF(g.remove).adjusted(7, 7, -7, -7),
                  s.onSurfaceVariant);
    paintLineIcon(p, Icon::chevronRight, QRectF(g.chevron), theme.tokens.textFaint);
    p.restore();
}

// ---- List -------------------------------------------------------------------------------------

BroadcastRowsView::BroadcastRowsView(BroadcastListModel *model, QWidget *parent) : QListView(parent), m_model(model)
{
    setObjectName(u"bc-rows"_s);
    setItemDelegate(new BroadcastRowDelegate(this));
    setModel(model);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view is as tall as all its rows together and scrolls with the area around it, so it
    // shows no bars of its own.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and the hovered row would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(tr("全部群發"));
    connect(model, &BroadcastListModel::totalHeightChanged, this, &BroadcastRowsView::fitHeight);
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        // A changed row may have grown or shrunk (a progress line comes and goes): the rows are
        // placed again on the next pass of the event loop, from the heights the model keeps.
        scheduleDelayedItemsLayout();
        // Each row's divider depends on whether it is the last.
        viewport()->update();
    });
    // The model may hold rows already, and its signal reports only later changes.
    fitHeight();
}

void BroadcastRowsView::fitHeight()
{
    // The list stands at its full height inside the section's scroll area; the model keeps the
    // sum of its rows' heights, so no row is measured here.
    setFixedHeight(m_model->totalHeight());
}

// In viewport coordinates, like the mouse positions; empty for a row that does not exist or a part
// the row lacks.
QRect BroadcastRowsView::partRect(int row, BroadcastRowDelegate::Part part) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return BroadcastRowDelegate::partRect(visualRect(m_model->index(row)), m_model->at(row), part);
}

void BroadcastRowsView::setHover(const QModelIndex &index)
{
    // Moves within one row end here, so the viewport is repainted only when the pointer enters
    // another row or leaves them.
    if (QModelIndex(m_hover) == index)
        return;
    m_hover = index;
    viewport()->update();
}

// Remembers the row and part under a left press for the release to compare. QListView's own
// handler is not called, so its handling of a press, such as setting the current row, does not
// run.
void BroadcastRowsView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressedPart = index.isValid() && event->button() == Qt::LeftButton
                        ? BroadcastRowDelegate::partAt(visualRect(index), m_model->at(index.row()),
                                                       event->position().toPoint())
                        : BroadcastRowDelegate::Part::none;
    event->accept();
}

void BroadcastRowsView::mouseMoveEvent(QMouseEvent *event)
{
    setHover(indexAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void BroadcastRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    // The pressed index is kept as a persistent one, so it follows its broadcast if rows are
    // inserted or removed before the release.
    const bool same = index.isValid() && index == QModelIndex(m_pressed) && event->button() == Qt::LeftButton;
    const BroadcastRowDelegate::Part pressed = m_pressedPart;
    // Cleared before any return or signal, so a press is used up by one release whatever comes of
    // it.
    m_pressed = QPersistentModelIndex();
    m_pressedPart = BroadcastRowDelegate::Part::none;
    if (!same)
        return;
    // A copy, because a handler may load a new list while it still uses the broadcast, and a
    // reference into the model would then be left hanging.
    const Broadcast b = m_model->at(index.row());
    // The release must hit the same part as the press: pressing on cancel and letting go on the
    // body does nothing. The part is worked out from the broadcast as it is now, so a button that
    // has vanished since no longer counts.
    if (BroadcastRowDelegate::partAt(visualRect(index), b, event->position().toPoint()) != pressed)
        return;
    switch (pressed) {
    case BroadcastRowDelegate::Part::cancel:
        Q_EMIT cancelRequested(b);
        break;
    case BroadcastRowDelegate::Part::remove:
        Q_EMIT deleteRequested(b);
        break;
    case BroadcastRowDelegate::Part::body:
        Q_EMIT tapped(b);
        break;
    case BroadcastRowDelegate::Part::none:
        break;
    }
}

// Return, Enter and Space open the current row just like a click on its body; other keys go on to
// QListView.
void BroadcastRowsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                            || event->key() == Qt::Key_Space)) {
        // Copied for the same reason as on a mouse release.
        const Broadcast b = m_model->at(index.row());
        Q_EMIT tapped(b);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool BroadcastRowsView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::HoverLeave:
        // Clears the hover when the pointer leaves the viewport, since no further move arrives to
        // do it.
        setHover({});
        break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()
            && BroadcastRowDelegate::partAt(visualRect(index), m_model->at(index.row()), help->pos())
                   == BroadcastRowDelegate::Part::remove) {
            QToolTip::showText(help->globalPos(), tr("刪除"), viewport());
        } else {
            // Takes down a tip still showing once the pointer rests anywhere but on the delete
            // button.
            QToolTip::hideText();
        }
        // The event ends here, so QListView does not show the model's tooltip text for the row.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

} // namespace tovalia

#include "moc_broadcast_rows.cpp"
