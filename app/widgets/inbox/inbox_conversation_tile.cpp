/*
 * Paints the rows of the inbox's conversation list and the tabs that filter it, and builds the
 * loading rows and the notice for an empty thread area. A row is painted from the Conversation
 * held by its model index: textsOf turns it into strings, and paint lays these out with the same
 * constants and fonts that countdownArea uses to work out what a countdown tick must repaint.
 * Those two paths have to agree, or a tick leaves stale pixels behind. For the tabs, shareTabRow
 * divides a row's width by what neededWidth asks for, and parts then decides what fits in the
 * width a tab really got; painting, tool tip and the size queries read that one result.
 */
#include "widgets/inbox/inbox_conversation_tile.h"
#include "models/key_caps.h"

#include "core/clock.h"
#include "models/inbox/inbox_list_model.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/skeleton.h"
#include "widgets/inbox/inbox_reply_window.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatarRadius = 21;
constexpr qreal kClosedAvatarOpacity = 0.65;
// These insets place the contents in paint and also the repaint areas in firstLineOf and
// tickedPartOf, so a change here moves both together.
constexpr int kLeft = 16;
constexpr int kRight = 14;
constexpr int kWarningSecs = 10;
// A countdown is repainted once more after it ran out, so that its pill goes.
constexpr double kExpiredRepaintSecs = 2;
// The name keeps at least this many pixels before the small tags give way.
constexpr qreal kMinNameRoom = 60;

// The first line of a row: the name, its tags, the countdown pill and the time.
QRect firstLineOf(const QRect &row)
{
    // Repeats paint's geometry: the text starts at 16 + 42 + 12 = 70 pixels from the row's left.
    // The band runs from 14 to 38 below the row's top, centred on 26, which is paint's line1. The
    // + 1 is there because QRect::right() is the last pixel inside the rectangle.
    const int left = row.left() + kLeft + 2 * kAvatarRadius + 12;
    return QRect(left, row.top() + 16 - 2, row.right() - left + 1, 24);
}

// Figures of the UI font are tabular already; `tabular` marks where the layout relies on it.
QFont fontOf(qreal size, int weight, bool tabular = false)
{
    Q_UNUSED(tabular);
    return appFont(TextStyle{size, weight, 0, 1.25});
}

// paint draws with these two fonts and tickedPartOf measures with them; a size or weight changed
// in just one of the two would misplace the area that is repainted.
QFont timeFontOf(bool unread) { return fontOf(12.5, unread ? 600 : 400, true); }
QFont pillFontOf() { return fontOf(11.5, 600, true); }

// A fully rounded pill with `text`, its left edge at `x`, centred on `cy`; returns its width.
qreal pillWidth(const QString &text, const QFont &font, qreal padX)
{
    return QFontMetricsF(font).horizontalAdvance(text) + 2 * padX;
}

void paintPill(QPainter &p, qreal x, qreal cy, const QString &text, const QFont &font, qreal padX, qreal padY,
               const QColor &bg, const QColor &fg)
{
    const QFontMetricsF fm(font);
    // This width must stay the same sum as in pillWidth, since callers reserve room with that
    // function before they paint here. Half the height as radius makes both ends round. The
    // painter's pen, brush and font are left changed, so callers set their own afterwards.
    const QRectF box(x, cy - (fm.height() / 2 + padY), fm.horizontalAdvance(text) + 2 * padX, fm.height() + 2 * padY);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(fg);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QList<MiniTag> conversationMiniTags(const Conversation &c)
{
    // The order matters: paint drops tags from the end when a row is narrow, so the staff tag
    // outlives the state tag, whose meaning the accent bar repeats.
    QList<MiniTag> tags;
    if (c.staffMemberId)
        tags.append({QCoreApplication::translate("ConversationTile", "員工"), StatusTone::brand});
    if (c.isPending())
        tags.append({QCoreApplication::translate("ConversationTile", "待人工"), StatusTone::danger});
    else if (c.isManual() && !c.isClosed())
        tags.append({QCoreApplication::translate("ConversationTile", "人工"), StatusTone::warning});
    return tags;
}

// ---- ConversationTile ----

ConversationTile::ConversationTile(ServerClock *clock, std::function<std::optional<qint64>()> selectedId,
                                   QObject *parent)
    : QStyledItemDelegate(parent), m_clock(clock), m_selectedId(std::move(selectedId))
{
}

// The cache is held through a QPointer, so it turns null when the cache is destroyed and paint
// falls back to letters. Setting it repaints nothing by itself.
void ConversationTile::setPictures(PictureCache *pictures) { m_pictures = pictures; }

PictureCache *ConversationTile::pictures() const { return m_pictures; }

QSize ConversationTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A view may ask before the option has a rectangle; 300 then stands in for the width. The
    // height does not depend on the content.
    return {option.rect.width() > 0 ? option.rect.width() : 300, kHeight};
}

ConversationTile::Texts ConversationTile::textsOf(const Conversation &c) const
{
    Texts t;
    t.name = c.name();
    // Relative times follow the device's clock, or the system time when there is none, while the
    // countdown below is measured by the server clock.
    const QDateTime now = m_clock && m_clock->deviceClock() ? m_clock->deviceClock()->now()
                                                            : QDateTime::currentDateTime();
    t.time = relativeTime(c.lastMessageAt, now);
    t.preview = conversationPreview(c.lastMessage);
    if (c.replyExpiresAt && m_clock) {
        const double left = m_clock->secondsLeft(c.replyExpiresAt);
        // A window that has run out leaves the countdown empty, and paint takes the empty text as
        // no pill.
        if (left > 0)
            t.countdown = fmtCountdown(left);
    }
    return t;
}

QRegion ConversationTile::countdownArea(const QAbstractItemView *view, qint64 sinceLastMs) const
{
    // Walks down from the row at the top of the viewport and stops at the first row below it, so
    // the cost depends on the rows shown and not on the length of the list. The guard ends the
    // walk after 200 rows whatever the view reports.
    QRegion area;
    if (!m_clock || !view->model())
        return area;
    const QRect shown = view->viewport()->rect();
    QModelIndex at = view->indexAt(shown.topLeft());
    int guard = 0;
    while (at.isValid() && guard++ < 200) {
        const QRect row = view->visualRect(at);
        if (row.top() > shown.bottom())
            break;
        // The expiry is in seconds and nowMs in milliseconds, so both are brought to milliseconds
        // before the difference is turned back into seconds.
        const auto c = at.data(ConversationListModel::ConversationRole).value<Conversation>();
        // secondsLeft stops at 0; the time since the window closed is wanted here too.
        const double left = c.replyExpiresAt ? (double(*c.replyExpiresAt) * 1000 - double(m_clock->nowMs())) / 1000 : 0;
        // A window that closed 1.2 seconds ago gives -1.2 and still has its line repainted, which
        // removes the pill; at -2.5 the row is left alone. Without this margin, a tick that
        // arrives just after zero would leave the last pill standing.
        if (c.replyExpiresAt && left > -kExpiredRepaintSecs)
            area += tickedPartOf(c, left, sinceLastMs, row) & shown;
        at = at.siblingAtRow(at.row() + 1);
    }
    return area;
}

QRect ConversationTile::tickedPartOf(const Conversation &c, double secondsLeft, qint64 sinceLastMs, const QRect &row) const
{
    // Returns the smallest area that is enough: the pill alone while its neighbours stay put,
    // otherwise the whole first line.
    const QRect line = firstLineOf(row);
    if (secondsLeft <= 0)
        return line; // the pill goes and the name may take its room
    // While the pill keeps its place and width only its text changes. Against what the last tick
    // painted: when the pill narrows (10:00 to 9:59) the name beside it may show more, and when
    // the time beside it changes the pill moves.
    const QFont pillFont = pillFontOf();
    const qreal w = pillWidth(fmtCountdown(secondsLeft), pillFont, 7);
    // The previous text is rebuilt by adding the elapsed time back: 599 seconds left after a 1000
    // ms tick is compared with 600. Exact comparison works because texts of equal width are
    // measured in the same way with the same font.
    if (w != pillWidth(fmtCountdown(secondsLeft + double(sinceLastMs) / 1000), pillFont, 7))
        return line;
    const QDateTime now = m_clock->deviceClock() ? m_clock->deviceClock()->now() : QDateTime::currentDateTime();
    const QString time = relativeTime(c.lastMessageAt, now);
    if (time != relativeTime(c.lastMessageAt, now.addMSecs(-sinceLastMs)))
        return line;
    // Follows paint from the right edge: the time, a gap of 6, then the pill. Unread rows draw the
    // time bolder, so the font has to be chosen by the same test.
    const qreal timeW = QFontMetricsF(timeFontOf(c.unread >= 1)).horizontalAdvance(time);
    const qreal pillRight = row.right() - kRight - timeW - 6;
    // Rounds outwards and adds a pixel on either side for antialiased edges. On the right it also
    // makes up for paint's QRectF, whose right() lies one pixel beyond QRect::right().
    return QRect(QPoint(int(std::floor(pillRight - w)) - 1, line.top()), QPoint(int(std::ceil(pillRight)) + 1, line.bottom()));
}

void ConversationTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto c = index.data(ConversationListModel::ConversationRole).value<Conversation>();
    const AppTheme &theme = currentTheme();
    const AppTokens &tk = theme.tokens;
    const ColorScheme &cs = theme.scheme;
    // An empty optional equals no id, so without an open conversation no row is selected.
    const bool selected = m_selectedId && m_selectedId() == c.id;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool unread = c.unread >= 1;
    // The open conversation keeps its full colours even when it is closed.
    const bool faded = c.isClosed() && !selected;
    const QRectF r = option.rect;
    const Texts texts = textsOf(c);

    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (selected)
        p.fillRect(r, tk.selectedFill);
    else if (hovered)
        p.fillRect(r, tk.rowHover);

    // The accent bar, its right corners rounded.
    std::optional<QColor> accent;
    if (selected)
        accent = cs.primary;
    else if (c.isPending())
        accent = toneSolid(theme, StatusTone::danger);
    else if (c.isManual() && !c.isClosed())
        accent = tk.warning;
    if (accent) {
        // The bar is 3 wide and its corners have a radius of 3, so the curves take up the whole
        // width and the first line of the path has no length.
        const QRectF bar(r.left(), r.top() + 10, 3, r.height() - 20);
        QPainterPath path;
        path.moveTo(bar.topLeft());
        path.lineTo(bar.right() - 3, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + 3));
        path.lineTo(bar.right(), bar.bottom() - 3);
        path.quadTo(bar.bottomRight(), QPointF(bar.right() - 3, bar.bottom()));
        path.lineTo(bar.bottomLeft());
        path.closeSubpath();
        p.fillPath(path, *accent);
    }

    // The letter avatar, and the picture over it once it is there.
    const QRectF avatar(r.left() + kLeft, r.center().y() - kAvatarRadius, 2 * kAvatarRadius, 2 * kAvatarRadius);
    QImage picture;
    // The size is asked for in device pixels, so the picture stays sharp on scaled screens: 42
    // pixels at a ratio of 1.5 become 63. A null image simply leaves the letter visible.
    if (m_pictures && !c.pictureUrl.isEmpty()) {
        const qreal dpr = std::max<qreal>(1.0, p.device() ? p.device()->devicePixelRatioF() : 1.0);
        picture = m_pictures->picture(c.pictureUrl, int(std::ceil(2 * kAvatarRadius * dpr)));
    }
    {
        const GroupTint tint = avatarTint(tk, c.name());
        // This inner save and restore confines the reduced opacity and the round clip to the
        // avatar; otherwise the texts painted next would be faded and clipped too.
        p.save();
        if (faded)
            p.setOpacity(kClosedAvatarOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(tint.tint.alpha() ? tint.tint : tint.solid);
        p.drawEllipse(avatar);
        p.setPen(tint.solid);
        p.setFont(fontOf(kAvatarRadius * 0.8, 700));
        p.drawText(avatar, Qt::AlignCenter, avatarLetter(c.name()));
        if (!picture.isNull()) {
            QPainterPath circle;
            circle.addEllipse(avatar);
            // Intersecting keeps the clip the view has set, so a partly repainted row does not
            // draw outside it.
            p.setClipPath(circle, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(avatar, picture);
        }
        p.restore();
    }

    const qreal left = avatar.right() + 12;
    const qreal right = r.right() - kRight;
    // The centres lie 26 and 49 below the row's top: two lines of 20 with 3 between them. The
    // first must match the band of firstLineOf.
    const qreal line1 = r.top() + 16 + 10; // centre of the first line
    const qreal line2 = line1 + 10 + 3 + 10;

    // Right end of the first line: the time, before it the countdown pill.
    const QFont timeFont = timeFontOf(unread);
    const qreal timeW = QFontMetricsF(timeFont).horizontalAdvance(texts.time);
    p.setFont(timeFont);
    p.setPen(unread ? cs.primary : cs.onSurfaceVariant);
    p.drawText(QRectF(right - timeW, line1 - 10, timeW + 1, 20), Qt::AlignRight | Qt::AlignVCenter, texts.time);
    // From here on, end is the right limit of what is still free on the first line; the name and
    // its tags get what the time and the pill leave.
    qreal end = right - timeW;
    if (!texts.countdown.isEmpty()) {
        const QFont pillFont = pillFontOf();
        const qreal w = pillWidth(texts.countdown, pillFont, 7);
        const double left = m_clock ? m_clock->secondsLeft(c.replyExpiresAt) : 0;
        // The tone changes at exactly 10 seconds left, that value included.
        const ToneColors tc = toneColors(theme, left <= kWarningSecs ? StatusTone::warning : StatusTone::success);
        end -= 6 + w;
        paintPill(p, end, line1, texts.countdown, pillFont, 7, 2, tc.background, tc.foreground);
        end -= 6;
    } else {
        end -= 8;
    }

    // The name and its small tags.
    const QFont tagFont = fontOf(12, 600);
    const QFont nameFont = fontOf(15, unread ? 700 : 600);
    const QFontMetricsF nameFm(nameFont);
    // In a narrow row the small tags give way, from the last, before the name is cut to a letter
    // or two: the accent bar still tells a pending or manual conversation.
    QList<MiniTag> tags = conversationMiniTags(c);
    // A name shorter than 60 pixels reserves just its own width, so it does not push tags out for
    // room it cannot use.
    const qreal nameWanted = std::min(kMinNameRoom, nameFm.horizontalAdvance(texts.name));
    qreal tagsW = 0;
    for (const MiniTag &t : std::as_const(tags))
        tagsW += 6 + pillWidth(t.text, tagFont, 7);
    // With 110 pixels free and two tags of 50 each, gaps included, the name would get 10. Dropping
    // the last tag leaves it 60, which is enough, so the first tag stays.
    while (!tags.isEmpty() && end - left - tagsW < nameWanted) {
        tagsW -= 6 + pillWidth(tags.constLast().text, tagFont, 7);
        tags.removeLast();
    }
    // Even without tags the free room can be negative in a very narrow row, hence the floor of 0.
    const qreal nameRoom = std::max<qreal>(0, end - left - tagsW);
    const QString name = nameFm.elidedText(texts.name, Qt::ElideRight, nameRoom);
    p.setFont(nameFont);
    p.setPen(faded ? cs.onSurfaceVariant : cs.onSurface);
    p.drawText(QRectF(left, line1 - 11, nameRoom + 1, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Tags follow the text as drawn, not the room reserved for it, so they sit close behind a
    // short name.
    qreal x = left + nameFm.horizontalAdvance(name);
    for (const MiniTag &t : tags) {
        x += 6;
        const ToneColors tc = toneColors(theme, t.tone);
        paintPill(p, x, line1, t.text, tagFont, 7, 2, tc.background, tc.foreground);
        x += pillWidth(t.text, tagFont, 7);
    }

    // The preview and the unread badge.
    qreal previewEnd = right;
    if (unread) {
        // The count is capped before it is narrowed to int; a huge 64-bit value would otherwise
        // change in the conversion. Any value from 100 up shows the same text, so the cap is not
        // visible.
        const QString count = countBadgeText(int(std::min<qint64>(c.unread, 1000)));
        const QFont badgeFont = fontOf(12, 700, true);
        // The minimum equals the height of 20, so a short count gets a circle.
        const qreal w = std::max<qreal>(20, QFontMetricsF(badgeFont).horizontalAdvance(count) + 12);
        const QRectF badge(right - w, line2 - 10, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(tk.badge);
        p.drawRoundedRect(badge, 10, 10);
        p.setPen(Qt::white);
        p.setFont(badgeFont);
        p.drawText(badge, Qt::AlignCenter, count);
        previewEnd = badge.left() - 8;
    }
    const QFont previewFont = fontOf(13.5, unread ? 500 : 400);
    p.setFont(previewFont);
    p.setPen(unread ? cs.onSurface : cs.onSurfaceVariant);
    const QString preview =
        QFontMetricsF(previewFont).elidedText(texts.preview, Qt::ElideRight, std::max<qreal>(0, previewEnd - left));
    p.drawText(QRectF(left, line2 - 10, previewEnd - left + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, preview);

    if (option.state & QStyle::State_HasFocus) {
        // A pen 2 wide is centred on its path, so moving the rectangle in by 1 keeps the ring
        // inside the row.
        p.setPen(QPen(tk.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
    p.restore();
}

// ---- FilterTab ----

QList<int> shareTabRow(const QList<qreal> &needs, const QList<int> &weights, int width)
{
    // If the lists differ in length, the surplus entries are ignored and the result has the length
    // of the shorter one.
    const qsizetype n = std::min(needs.size(), weights.size());
    QList<qreal> widths(n, 0);
    if (n == 0)
        return {};
    const qreal total = std::max(0, width);
    qreal needed = 0;
    for (qsizetype i = 0; i < n; ++i)
        needed += needs[i];
    if (needed > total) {
        // Too narrow for everything: every tab below a common cap keeps what it needs, the
        // widest are cut to the cap.
        QList<qreal> sorted = needs.mid(0, n);
        std::sort(sorted.begin(), sorted.end());
        qreal below = 0;
        qreal cap = total / n;
        for (qsizetype k = 0; k < n; ++k) {
            // Tries the tabs from the smallest need up, sharing what is left equally among the
            // rest. Needs of 50, 90 and 120 in 200 pixels: 200 / 3 is more than 50, so 50 is kept;
            // 150 / 2 = 75 is not more than 90, so the cap is 75 and the widths are 50, 75 and 75.
            const qreal c = (total - below) / qreal(n - k);
            if (c <= sorted[k]) {
                cap = c;
                break;
            }
            below += sorted[k];
        }
        for (qsizetype i = 0; i < n; ++i)
            widths[i] = std::min(needs[i], cap);
    } else {
        // The proportions, except for tabs that need more than their share.
        QList<bool> fixed(n, false);
        // Each repeat fixes at least one more tab, so the loop ends. Needs of 80, 40 and 40 with
        // equal weights in 210 pixels: the share of 70 is too little for the first, which is fixed
        // at 80, and the next pass gives the others 65 each.
        for (bool changed = true; changed;) {
            changed = false;
            qreal rest = total;
            int weight = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (fixed[i])
                    rest -= needs[i];
                else
                    weight += std::max(1, weights[i]);
            }
            for (qsizetype i = 0; i < n; ++i) {
                if (fixed[i])
                    continue;
                // A weight below 1 counts as 1, here and in the sum above, so such a tab still
                // gets a share and the shares add up to the rest.
                widths[i] = weight > 0 ? rest * std::max(1, weights[i]) / weight : 0;
                if (widths[i] < needs[i]) {
                    fixed[i] = true;
                    changed = true;
                }
            }
            if (changed)
                continue;
            for (qsizetype i = 0; i < n; ++i)
                if (fixed[i])
                    widths[i] = needs[i];
        }
    }
    // Whole pixels that add up to the row: each edge at its rounded place.
    QList<int> out;
    qreal edge = 0;
    int placed = 0;
    for (qsizetype i = 0; i < n; ++i) {
        edge += widths[i];
        // Rounding the edges and not the widths keeps errors from adding up: three tabs of 66.67
        // in 200 become 67, 66 and 67. The last edge is set to the full width, so no pixel is
        // lost.
        const int next = i + 1 == n ? int(total) : int(std::lround(edge));
        out.append(std::max(0, next - placed));
        placed += out.last();
    }
    return out;
}

FilterTab::FilterTab(const QString &label, bool alert, QWidget *parent) : QWidget(parent), m_label(label), m_alert(alert)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The tab is reached with the Tab key; a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(40);
    // Ignored lets a layout make the tab narrower than its size hint, the case for which parts has
    // its dot and its ellipsis.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    updateAccessible();
}

void FilterTab::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The name is updated before the tool tip, which takes its text from it. The tool tip can
    // change here because the selected label is bolder and may no longer fit. No new geometry is
    // needed, as neededWidth measures bold in either state.
    updateAccessible();
    updateToolTip();
    update();
}

void FilterTab::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateAccessible();
    updateToolTip();
    updateGeometry(); // the row shares its width by what each tab needs
    update();
}

QString FilterTab::countText() const { return m_count >= 1 ? countBadgeText(m_count) : QString(); }

void FilterTab::updateAccessible()
{
    // The name carries the exact count, so at 120 it says 120 while the badge reads "99+". The
    // tool tip shows this same text.
    setAccessibleName(m_count >= 1 ? m_label + u'，' + QString::number(m_count) : m_label);
    if (QAccessible::isActive()) {
        QAccessible::State st;
        st.checked = true;
        QAccessibleStateChangeEvent ev(this, st);
        QAccessible::updateAccessibility(&ev);
    }
}

namespace {

// parts, neededWidth and paintEvent share these two fonts, so what is measured is what gets drawn.
QFont tabLabelFont(bool selected) { return fontOf(13.5, selected ? 700 : 500); }
QFont tabCountFont() { return fontOf(11.5, 700, true); }
constexpr qreal kTabBadgeGap = 4;
constexpr qreal kTabDot = 8;

} // namespace

FilterTab::Parts FilterTab::parts() const
{
    Parts out;
    const QString count = countText();
    out.countWidth =
        count.isEmpty() ? 0 : std::max<qreal>(18, QFontMetricsF(tabCountFont()).horizontalAdvance(count) + 10);
    // With a width of 80, 74 remain inside the padding. A badge of 24 and its gap leave 46 for a
    // label of 50, so the badge becomes a dot; that leaves 62 and the label shows whole. The extra
    // 0.5 in the comparisons forgives fractions of a pixel in the measured text.
    qreal room = width() - 2 * kPadding - (out.countWidth > 0 ? out.countWidth + kTabBadgeGap : 0);
    const qreal whole = QFontMetricsF(tabLabelFont(m_selected)).horizontalAdvance(m_label);
    if (out.countWidth > 0 && whole > room + 0.5) {
        // The label is what the tab is: the count gives way first.
        out.dot = true;
        out.countWidth = kTabDot;
        room = width() - 2 * kPadding - (kTabDot + kTabBadgeGap);
    }
    out.elided = whole > room + 0.5;
    out.labelWidth = std::max<qreal>(0, std::min(whole, room));
    return out;
}

qreal FilterTab::neededWidth() const
{
    // Measured bold, as when selected, so that choosing a tab never cuts its label.
    const qreal label = QFontMetricsF(tabLabelFont(true)).horizontalAdvance(m_label);
    const QString count = countText();
    const qreal badge =
        count.isEmpty() ? 0 : kTabBadgeGap + std::max<qreal>(18, QFontMetricsF(tabCountFont()).horizontalAdvance(count) + 10);
    // Rounded up so that the label is not cut for a fraction: 40.3 for the label and 22 for gap
    // and badge give 63, plus 6 of padding makes 69.
    return std::ceil(label + badge) + 2 * kPadding;
}

QRectF FilterTab::contentRect() const
{
    const Parts p = parts();
    const qreal total = p.labelWidth + (p.countWidth > 0 ? kTabBadgeGap + p.countWidth : 0);
    // Centres label and badge as one group; the lower bound keeps the group from starting inside
    // the left padding.
    const qreal x = std::max<qreal>(kPadding, (width() - total) / 2);
    return {x, 0, total, qreal(height())};
}

bool FilterTab::isElided() const { return parts().elided; }

bool FilterTab::showsCountAsDot() const { return parts().dot; }

void FilterTab::updateToolTip()
{
    // Only a cut label or a count shown as a dot needs the whole text on hover.
    const Parts p = parts();
    const QString tip = p.elided || p.dot ? plainToolTip(accessibleName()) : QString();
    // The comparison spares the widget a tool tip change event when nothing is different, which is
    // common while resizing.
    if (toolTip() != tip)
        setToolTip(tip);
}

void FilterTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Whether the label is cut depends on the width, so the tool tip has to be decided again after
    // each resize.
    updateToolTip();
}

QSize FilterTab::sizeHint() const { return {int(neededWidth()), 40}; }

QSize FilterTab::minimumSizeHint() const { return {2 * kPadding + 16, 40}; }

void FilterTab::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Parts parts = this->parts();
    const QRectF content = contentRect();
    const QFont labelFont = tabLabelFont(m_selected);
    const QFontMetricsF fm(labelFont);
    qreal x = content.x();
    p.setFont(labelFont);
    p.setPen(m_selected || m_hovered ? theme.scheme.onSurface : theme.scheme.onSurfaceVariant);
    // The label is elided to the width that parts worked out, so the badge or dot placed after it
    // is not overlapped.
    p.drawText(QRectF(x, 0, parts.labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               parts.elided ? fm.elidedText(m_label, Qt::ElideRight, parts.labelWidth) : m_label);
    x += parts.labelWidth;
    if (parts.dot) {
        x += kTabBadgeGap;
        p.setPen(Qt::NoPen);
        p.setBrush(m_alert ? theme.tokens.badge : theme.scheme.onSurfaceVariant);
        p.drawEllipse(QRectF(x, (height() - kTabDot) / 2.0, kTabDot, kTabDot));
    } else if (parts.countWidth > 0) {
        x += kTabBadgeGap;
        const QRectF box(x, (height() - 18) / 2.0, parts.countWidth, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(m_alert ? theme.tokens.badge : theme.tokens.subtleFill);
        p.drawRoundedRect(box, 9, 9);
        p.setPen(m_alert ? QColor(Qt::white) : theme.scheme.onSurfaceVariant);
        p.setFont(tabCountFont());
        p.drawText(box, Qt::AlignCenter, countText());
    }
    if (m_selected)
        p.fillRect(QRectF(0, height() - 2, width(), 2), theme.scheme.primary);
    if (hasFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void FilterTab::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the tab, after dragging off it, does not count as a tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void FilterTab::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT tapped();
        return;
    }
    // Other keys go to the base class, which leaves them unhandled so that a parent can still act
    // on them.
    QWidget::keyPressEvent(event);
}

void FilterTab::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void FilterTab::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- Loading rows and the empty thread area ----

QWidget *conversationSkeleton(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // The row height is that of the real rows and the side margins of 16 and 14 match their
    // insets, so the contents stay in place when the conversations replace the placeholders.
    col->addWidget(new SkeletonList(8, true, ConversationTile::kHeight, QMargins(16, 4, 14, 0), box));
    col->addStretch(1);
    return box;
}

NoSelection::NoSelection(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->addStretch(1);
    // The stretches above and below centre the notice. Its second text is joined from translated
    // pieces with the key names between them, so a translation has to keep the order of the
    // pieces.
    col->addWidget(new EmptyState(
        lineIcon(Icon::chat), QCoreApplication::translate("ConversationTile", "選擇一則對話"),
        QCoreApplication::translate("ConversationTile", "從左側列表選擇顧客，就能查看對話紀錄並回覆。\n") +
            shortcutComboText(QStringLiteral("F")) + QCoreApplication::translate("ConversationTile", " 搜尋、") +
            altComboText(QStringLiteral("↑")) + QStringLiteral("／") + altComboText(QStringLiteral("↓")) +
            QCoreApplication::translate("ConversationTile", " 切換對話。"),
        this));
    col->addStretch(1);
}

void NoSelection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().subtleFill);
}

} // namespace tovalia

#include "moc_inbox_conversation_tile.cpp"
