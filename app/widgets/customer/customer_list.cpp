/*
 * Draws customers as a table or a compact list, with the table's header, tooltips and
 * accessibility. The view hands each row to the delegate, which lays it out once at the origin as
 * a RowLook, keeps it by customer id and paints it translated to the row's place. When the model
 * changes, the view checks the rows on screen; if a look is missing or out of date it holds back
 * repainting and prepares looks in small batches from a timer. Clicks, keys and assistive
 * technology all end in tapRow(), which emits the customer's id. Header and rows take their
 * columns from the same rosterSpans(), so they line up when given the same width.
 */
#include "widgets/customer/customer_list.h"

#include "core/clock.h"
#include "models/customer/customer_list_model.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/icons.h"
#include "widgets/common/kept_picture.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/list_row.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/row_paint.h"
#include "widgets/common/status_pill.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Free functions have no tr() of their own; this one looks their texts up under the context of
// CustomerRowsView.
QString tr(const char *text) { return QCoreApplication::translate("tovalia::CustomerRowsView", text); }

constexpr int kTableAvatarRadius = 17;
constexpr int kCompactAvatarRadius = 18;
constexpr int kBlockIconTable = 15;
constexpr int kBlockIconCompact = 16;
constexpr int kTableTagsMax = 3;
constexpr int kCompactTagsMax = 2;
constexpr qreal kCompactTagsWidth = 150;
constexpr qreal kCompactPadding = 16;
constexpr int kTableBarInset = 10;

QFont fontOf(TextRole role, int weight = 400) { return appFont(textStyle(role).withWeight(weight)); }

QString dash() { return tr("—"); }

// Draws one line elided to the box; returns the text drawn (empty when `p` is none) and whether it
// was cut short.
struct Drawn {
    qreal width = 0;
    bool cut = false;
};

Drawn drawLine(QPainter *p, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
               Qt::Alignment align = Qt::AlignLeft)
{
    const QFontMetricsF fm(font);
    // A negative box width is taken as 0, since a narrow row can leave less than nothing for a
    // text.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max<qreal>(0, box.width()));
    if (p) {
        p->setFont(font);
        p->setPen(color);
        p->drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }
    return {fm.horizontalAdvance(shown), shown != text};
}

} // namespace

// ---- Layout rules ----

QList<RosterSpan> rosterSpans(qreal rowWidth)
{
    using C = CustomerListModel;
    // Both arrays are indexed by the model's column numbers, and each column has either a fixed
    // width or a share. A column added to the model without an entry here would get 0 in both and
    // so no width.
    static constexpr qreal kFixed[C::ColumnCount] = {0, 0, 0, 64, 96, 124, 64, 0};
    static constexpr int kShares[C::ColumnCount] = {4, 2, 3, 0, 0, 0, 0, 3};
    qreal fixed = 0;
    int shares = 0;
    for (int i = 0; i < C::ColumnCount; ++i) {
        fixed += kFixed[i];
        shares += kShares[i];
    }
    // The fixed columns take 348 in all and the shares add up to 12. If 600 is left over, the
    // shares 4, 2, 3 and 3 become 200, 100, 150 and 150. In a row too narrow for the fixed columns
    // the shared ones shrink to 0, while the fixed ones keep their width and run past the edge.
    const qreal free = std::max<qreal>(0, rowWidth - 2 * kRosterRowPadding - fixed);
    QList<RosterSpan> spans;
    qreal x = kRosterRowPadding;
    for (int i = 0; i < C::ColumnCount; ++i) {
        const qreal w = kShares[i] ? free * kShares[i] / shares : kFixed[i];
        spans.append({x, w});
        x += w;
    }
    return spans;
}

// Counts how many tags, taken in order, fit as pills, while leaving room for the "+N" that stands
// for the rest. `textWidths` may hold fewer entries than `total`, as only the first `max` tags can
// be shown.
int fittedTagCount(const QList<qreal> &textWidths, qsizetype total, int max, qreal width)
{
    qreal used = 0;
    int shown = 0;
    const qsizetype candidates = std::min<qsizetype>({qsizetype(max), total, textWidths.size()});
    for (qsizetype i = 0; i < candidates; ++i) {
        used += textWidths[i] + kTagPillExtra + kTagPillGap;
        const qsizetype remaining = total - shown; // this tag and those after it
        // The last tag of all needs no room for "+N". Take three tags of 50 each, extras included,
        // and a reserve of 24: a width of 150 shows all three, because the third asks for exactly
        // 150. A width of 120 shows one, because the second asks for 100 + 24.
        const qreal reserve = remaining >= 2 ? kTagCountReserve : 0;
        if (width < used + reserve)
            break;
        ++shown;
    }
    return shown;
}

QString rosterLineText(const Customer &c)
{
    // The LINE name is given only when it tells more than the label already shown above it;
    // otherwise the line just says whether the customer is linked.
    if (!c.displayName.isEmpty() && c.displayName != c.label())
        return tr("LINE：") + c.displayName;
    return c.hasLine() ? tr("LINE 好友") : tr("未綁定 LINE");
}

QString rosterSubtitle(const Customer &c, const QDateTime &now)
{
    QStringList parts;
    if (!c.phone.isEmpty())
        parts << c.phone;
    // The visit count is the one part that is always present, even at 0, so the subtitle is never
    // empty. The other parts appear only when there is something to tell.
    parts << tr("到店 ") + QString::number(c.visitCount) + tr(" 次");
    if (c.lastVisitAt)
        parts << tr("最近 ") + daysAgo(c.lastVisitAt, now);
    if (c.totalSpent > 0)
        parts << fmtMoney(double(c.totalSpent));
    if (c.noShowCount > 0)
        parts << tr("未到 ") + QString::number(c.noShowCount);
    return parts.join(u" · "_s);
}

QString rosterCellText(const Customer &c, int column, const QDateTime &now)
{
    // A dash stands for a missing value, and also for zero spending and zero no-shows. Zero visits
    // are written as 0. layoutTable() makes the same choices for the painted cells, so the two
    // have to change together.
    switch (column) {
    case CustomerListModel::NameColumn:
        return c.label();
    case CustomerListModel::PhoneColumn:
        return c.phone.isEmpty() ? dash() : c.phone;
    case CustomerListModel::TagsColumn:
        return c.tags.isEmpty() ? dash() : c.tags.join(tr("、"));
    case CustomerListModel::VisitsColumn:
        return QString::number(c.visitCount);
    case CustomerListModel::LastVisitColumn:
        return daysAgo(c.lastVisitAt, now);
    case CustomerListModel::SpentColumn:
        return c.totalSpent >= 1 ? fmtMoney(double(c.totalSpent)) : dash();
    case CustomerListModel::NoShowsColumn:
        return c.noShowCount >= 1 ? QString::number(c.noShowCount) : dash();
    case CustomerListModel::NextBookingColumn:
        return c.nextBooking ? NextBookingLine::textOf(c.nextBooking->startAt, c.nextBooking->serviceName) : dash();
    default:
        return {};
    }
}

// ---- CustomerRowDelegate ----

namespace {

// The colours a row's texts and marks take, read from the theme as the row is painted.
enum class Ink { onSurface, onSurfaceVariant, faint, error };

QColor inkColor(Ink ink)
{
    const AppTheme &theme = currentTheme();
    switch (ink) {
    case Ink::onSurface:
        return theme.scheme.onSurface;
    case Ink::onSurfaceVariant:
        return theme.scheme.onSurfaceVariant;
    case Ink::faint:
        return theme.tokens.textFaint;
    case Ink::error:
        return theme.scheme.error;
    }
    return theme.scheme.onSurface;
}

// The fonts of a row's texts.
enum class RowFont { body, body500, body600, small };

QFont rowFont(RowFont which)
{
    switch (which) {
    case RowFont::body500:
        return fontOf(TextRole::bodyMedium, 500);
    case RowFont::body600:
        return fontOf(TextRole::bodyMedium, 600);
    case RowFont::small:
        return fontOf(TextRole::bodySmall);
    case RowFont::body:
        break;
    }
    return fontOf(TextRole::bodyMedium);
}

} // namespace

// A row laid out at the origin: what it shows, each text already cut to its box.
struct CustomerRowDelegate::RowLook {
    struct Text {
        QRectF box;
        QString shown;
        QFont font;
        // The look stores the role of the colour, and inkColor() turns it into a colour on each
        // paint.
        Ink ink = Ink::onSurface;
        Qt::Alignment align = Qt::AlignLeft;
    };
    struct Pill {
        QRectF box;
        QString shown;
    };

    // What the look was worked out from.
    Customer customer;
    // The size is part of the comparison because every box and every ellipsis depends on it; a
    // resized row is laid out again.
    QSizeF size;
    bool selected = false;
    QString lastVisit; // the one text that moves with the day

    QRectF avatar;
    // The avatar as painted, kept beside the look: at the device's pixel ratio, with or without
    // the picture as it stood then, from the pixel the circle starts in.
    QPixmap avatarImage;
    qreal avatarRatio = 0;
    // Tells whether avatarImage was painted with the picture or with the letter, so that
    // prepareAvatar() can repaint it once the picture is there.
    bool avatarPictured = false;
    QList<Text> texts;
    QList<Pill> pills;
    std::optional<QRectF> blockMark;
    std::optional<QRectF> bookingMark;
    QList<Tip> tips;

    // The text drawn into `box`, cut with an ellipsis to its width; whether it was cut short.
    Drawn add(const QRectF &box, const QString &text, RowFont which, Ink ink, Qt::Alignment align = Qt::AlignLeft)
    {
        // The font and the cut text are worked out here once, so painting a kept row measures
        // nothing.
        const QFont font = rowFont(which);
        const QFontMetricsF fm(font);
        const QString shown = fm.elidedText(text, Qt::ElideRight, std::max<qreal>(0, box.width()));
        texts.append({box, shown, font, ink, align});
        return {fm.horizontalAdvance(shown), shown != text};
    }
};

CustomerRowDelegate::CustomerRowDelegate(Form form, const Clock *clock, QObject *parent)
    : QStyledItemDelegate(parent), m_form(form), m_clock(clock)
{
    // The looks hold no colour, but what they measure is drawn in the theme's fonts.
    if (ThemeManager *themes = ThemeManager::instance())
        connect(themes, &ThemeManager::appearanceChanged, this, [this] { m_looks.clear(); });
}

CustomerRowDelegate::~CustomerRowDelegate() = default;

void CustomerRowDelegate::setPictures(PictureCache *pictures) { m_pictures = pictures; }

// Without a clock of its own the delegate reads the system clock; a clock passed in decides what
// "today" is for the "days ago" texts.
QDateTime CustomerRowDelegate::now() const { return (m_clock ? m_clock : SystemClock::instance())->now(); }

QColor CustomerRowDelegate::rowFill(bool selected, bool hovered)
{
    const AppTokens &k = currentTokens();
    if (selected)
        return k.selectedFill;
    if (hovered)
        return k.rowHover;
    return Qt::transparent;
}

QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height depends on the form alone, which the view relies on for its uniform item sizes
    // and for computing the rows on screen.
    return {option.rect.width(), m_form == Form::table ? kTableRowHeight : kCompactRowHeight};
}

bool CustomerRowDelegate::holds(const RowLook &look, const Customer &c, const QSizeF &size, bool selected) const
{
    // Selection matters only in the compact form, where it makes the name bolder; the table's
    // layout does not depend on it, so selecting a row there reuses its look. The "days ago" text
    // is worked out again for the comparison, so a look goes out of date when the day changes
    // although the customer has not. The full customer comparison comes last and runs only if the
    // cheaper tests pass.
    return look.size == size && (m_form != Form::compact || look.selected == selected) &&
           look.lastVisit == (c.lastVisitAt ? daysAgo(c.lastVisitAt, now()) : QString()) && look.customer == c;
}

bool CustomerRowDelegate::keepsLook(const Customer &c, const QSizeF &size, bool selected) const
{
    const auto it = m_looks.find(c.id);
    return it != m_looks.end() && it->second && holds(*it->second, c, size, selected);
}

CustomerRowDelegate::RowLook &CustomerRowDelegate::lookOf(const Customer &c, const QSizeF &size, bool selected) const
{
    const bool compact = m_form == Form::compact;
    const QString lastVisit = c.lastVisitAt ? daysAgo(c.lastVisitAt, now()) : QString();
    // The reference points into the map, and operator[] has already made an entry for a new id.
    // The look returned stays valid until the map is cleared or this customer is laid out again,
    // so callers should not hold it across another call.
    std::unique_ptr<RowLook> &kept = m_looks[c.id];
    if (kept && holds(*kept, c, size, selected))
        return *kept;
    // Rows that left the page leave their looks behind; a few pages' worth are kept.
    if (m_looks.size() > 512) {
        // Clearing also destroys the entry `kept` refers to, so it must not be touched after this.
        // The repeated call starts with an empty map and cannot come back here: its own entry is
        // the only one.
        m_looks.clear();
        return lookOf(c, size, selected);
    }
    // A new look replaces the old one whole, avatar image included; prepareAvatar() paints that
    // again when it is next called.
    kept = std::make_unique<RowLook>(compact ? layoutCompact(c, size, selected) : layoutTable(c, size));
    kept->customer = c;
    kept->size = size;
    kept->selected = selected;
    kept->lastVisit = lastVisit;
    // prepareLook() reads this counter before and after to tell a row that was laid out from one
    // already kept.
    ++m_looksWorkedOut;
    return *kept;
}

bool CustomerRowDelegate::prepareLook(const Customer &c, const QSizeF &size, bool selected, qreal ratio) const
{
    const quint64 before = m_looksWorkedOut;
    RowLook &look = lookOf(c, size, selected);
    // The avatar is painted ahead as well, so the later paint only copies it. Doing so does not
    // count as work in the result, which speaks of layouts alone.
    prepareAvatar(look, std::max<qreal>(1.0, ratio), c);
    return m_looksWorkedOut != before;
}

void CustomerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CustomerListModel *>(index.model());
    // The row is read straight from CustomerListModel. With any other model in the view, such as a
    // proxy around it, the cast gives null and nothing is painted.
    const Customer *c = model ? model->customerAt(index.row()) : nullptr;
    if (!c)
        return;
    const bool selected = index.data(CustomerListModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRectF r(option.rect);
    // A look not prepared ahead, for instance of a row just scrolled into view, is worked out here
    // during the paint.
    RowLook &look = lookOf(*c, r.size(), selected);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintLook(painter, look, *c, r, selected, hovered);
    painter->restore();
}

void CustomerRowDelegate::paintLook(QPainter *p, RowLook &look, const Customer &c, const QRectF &r, bool selected,
                                    bool hovered) const
{
    const AppTheme &theme = currentTheme();
    const QColor fill = rowFill(selected, hovered);
    if (fill.alpha() > 0)
        p->fillRect(r, fill);
    if (m_form == Form::table) {
        p->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), withAlphaFactor(theme.tokens.border, 0.7));
        if (selected)
            paintSelectionBar(p, r.toRect(), theme.scheme.primary, kTableBarInset);
    } else if (selected) {
        paintSelectionBar(p, r.toRect(), theme.scheme.primary);
    }
    // The look is laid out from (0, 0). Adding the row's corner places it, so scrolling needs no
    // new layout.
    const QPointF at = r.topLeft();
    paintAvatar(p, look, at, c);
    for (const RowLook::Pill &pill : look.pills)
        paintFittedStatusPill(*p, pill.box.translated(at), pill.shown, StatusTone::neutral);
    for (const RowLook::Text &text : look.texts) {
        p->setFont(text.font);
        p->setPen(inkColor(text.ink));
        p->drawText(text.box.translated(at), int(text.align | Qt::AlignVCenter) | Qt::TextSingleLine, text.shown);
    }
    if (look.blockMark)
        paintLineIcon(*p, Icon::block, look.blockMark->translated(at), theme.scheme.error);
    if (look.bookingMark)
        paintLineIcon(*p, Icon::calendar, look.bookingMark->translated(at), theme.tokens.groupColor(u"bookings"_s).solid);
}

QPixmap CustomerRowDelegate::avatarImage(const QRectF &circle, qreal ratio, const Customer &c, const QImage &picture) const
{
    // The extra pixel and the rounding up leave room for the smoothed edge: a circle ending at
    // 34.5 gets an image 36 wide.
    const QSize side(int(std::ceil(circle.right() + 1)), int(std::ceil(circle.bottom() + 1)));
    const auto paint = [&](QPainter &p) {
        paintContactAvatar(p, circle, c.label(), picture, avatarLetterFont(circle.width() / 2));
    };
    if (!picture.isNull())
        return paintedPicture(side, ratio, paint);
    // A lettered avatar is its letter on its tint: rows that share both share the picture.
    const GroupTint tint = avatarTint(c.label());
    // The key has to name everything the drawing depends on besides the ratio, which is passed on
    // its own: the letter, both colours and the circle's place and size. Anything else the avatar
    // comes to show must join it, or rows would share a wrong image.
    const QString key = u"roster-avatar-"_s + avatarLetter(c.label()) + u'-' + colorKey(tint.tint) + u'-' +
                        colorKey(tint.solid) + u'-' + QString::number(circle.left()) + u'/' +
                        QString::number(circle.top()) + u'/' + QString::number(circle.width()) + u'/' +
                        QString::number(circle.height());
    return keptPicture(key, side, ratio, paint);
}

void CustomerRowDelegate::paintAvatar(QPainter *p, RowLook &look, const QPointF &at, const Customer &c) const
{
    const qreal ratio = std::max<qreal>(1.0, p->device() ? p->device()->devicePixelRatioF() : 1.0);
    prepareAvatar(look, ratio, c);
    // The image goes to the whole pixel where the circle starts; the circle's offset within that
    // pixel is already painted into the image.
    p->drawPixmap(avatarCorner(look) + at, look.avatarImage);
}

QPointF CustomerRowDelegate::avatarCorner(const RowLook &look)
{
    // Rows stand on whole pixels: the circle keeps its place within the pixel it starts in.
    return {std::floor(look.avatar.left()), std::floor(look.avatar.top())};
}

void CustomerRowDelegate::prepareAvatar(RowLook &look, qreal ratio, const Customer &c) const
{
    QImage picture;
    // The picture is asked for in device pixels: the table's circle of 34 at a ratio of 1.5 asks
    // for 51. As long as the cache returns no image, the letter is shown.
    if (m_pictures && !c.pictureUrl.isEmpty())
        picture = m_pictures->picture(c.pictureUrl, int(std::ceil(look.avatar.width() * ratio)));
    // This runs on every paint but repaints the image in three cases only: there is none yet, the
    // row moved to a screen with another ratio, or the picture has come or gone since.
    if (look.avatarImage.isNull() || look.avatarRatio != ratio || look.avatarPictured != !picture.isNull()) {
        // The circle is moved next to the image's origin and keeps its fraction: one starting at
        // 16.5 is drawn at 0.5 in an image placed at 16.
        const QRectF circle(look.avatar.topLeft() - avatarCorner(look), look.avatar.size());
        look.avatarImage = avatarImage(circle, ratio, c, picture);
        look.avatarRatio = ratio;
        look.avatarPictured = !picture.isNull();
    }
}

// Lays the tags out from the left edge of `box`, first the pills that fit and then "+N" for the
// others. With a null `look` it only measures, and `shownOut` receives the counts. A tip is
// returned only when tags are hidden.
std::optional<CustomerRowDelegate::Tip> CustomerRowDelegate::layoutTags(RowLook *look, const QStringList &tags, int max,
                                                                        const QRectF &box, TagsShown *shownOut) const
{
    const QFontMetricsF fm(statusPillFont());
    QList<qreal> widths;
    for (qsizetype i = 0; i < std::min<qsizetype>(max, tags.size()); ++i)
        widths.append(fm.horizontalAdvance(tags[i]));
    const int shown = fittedTagCount(widths, tags.size(), max, box.width());
    // Hidden tags are those over `max` as well as those that did not fit: of 5 tags with a maximum
    // of 3 and room for all three, 3 are shown and "+2" follows.
    const int hidden = int(tags.size()) - shown;
    if (shownOut)
        *shownOut = {shown, hidden};
    const qreal pillHeight = statusPillSize(QString()).height();
    qreal x = box.left();
    for (int i = 0; i < shown; ++i) {
        const qreal w = widths[i] + kTagPillExtra;
        if (look)
            look->pills.append({QRectF(x, box.center().y() - pillHeight / 2, w, pillHeight), statusPillText(tags[i], w)});
        x += w + kTagPillGap;
    }
    if (hidden > 0) {
        const QString more = u"+"_s + QString::number(hidden);
        // One spare pixel keeps "+N" from being cut with an ellipsis when its width just equals
        // the box.
        const qreal w = QFontMetricsF(rowFont(RowFont::small)).horizontalAdvance(more) + 1;
        if (look)
            look->add(QRectF(x, box.top(), w, box.height()), more, RowFont::small, Ink::faint);
        x += w;
        // The tip names all the tags, shown and hidden, and covers only the part of the cell they
        // take up.
        return Tip{QRectF(box.left(), box.top(), x - box.left(), box.height()), tags.join(tr("、"))};
    }
    return std::nullopt;
}

CustomerRowDelegate::TagsShown CustomerRowDelegate::tagsShown(const Customer &c, qreal rowWidth) const
{
    TagsShown shown;
    if (c.tags.isEmpty())
        return shown;
    if (m_form == Form::table) {
        // The box has to match the one layoutTable() gives the tags, or the counts reported here
        // would differ from what the row paints. Its height of 1 has no effect, as only the width
        // decides.
        const RosterSpan span = rosterSpans(rowWidth)[CustomerListModel::TagsColumn];
        layoutTags(nullptr, c.tags, kTableTagsMax, QRectF(span.left + kRosterCellPadding, 0,
                                                          std::max<qreal>(0, span.width - 2 * kRosterCellPadding), 1),
                   &shown);
    } else {
        layoutTags(nullptr, c.tags, kCompactTagsMax, QRectF(0, 0, kCompactTagsWidth, 1), &shown);
    }
    return shown;
}

CustomerRowDelegate::RowLook CustomerRowDelegate::layoutTable(const Customer &c, const QSizeF &size) const
{
    RowLook look;
    const QRectF r(QPointF(0, 0), size);
    const QList<RosterSpan> spans = rosterSpans(r.width());
    const auto cell = [&](int column) {
        // A column narrower than its two paddings gives an empty box instead of a negative one.
        const RosterSpan &s = spans[column];
        return QRectF(r.left() + s.left + kRosterCellPadding, r.top(), std::max<qreal>(0, s.width - 2 * kRosterCellPadding),
                      r.height());
    };
    const auto tipIfCut = [&](const Drawn &d, const QRectF &box, const QString &text) {
        if (d.cut)
            look.tips.append({box, text});
    };

    // The customer: avatar, the label (with the block mark), the LINE line.
    {
        const QRectF box = cell(CustomerListModel::NameColumn);
        const qreal cy = box.center().y();
        look.avatar = QRectF(box.left(), cy - kTableAvatarRadius, 2 * kTableAvatarRadius, 2 * kTableAvatarRadius);
        const qreal left = box.left() + 2 * kTableAvatarRadius + 10;
        const qreal width = std::max<qreal>(0, box.right() - left);
        const qreal h1 = textStyle(TextRole::bodyMedium).lineHeightPx();
        const qreal h2 = textStyle(TextRole::bodySmall).lineHeightPx();
        // The name and the LINE line are centred as one block around the middle of the row.
        const qreal top = cy - (h1 + h2) / 2;
        // Room for the mark is taken from the name first, so the icon can follow directly after
        // the text. With a width of 200 a blocked customer's name may use 179; if it takes 80, the
        // icon runs from 86 to 101.
        const qreal mark = c.blocked ? 6 + kBlockIconTable : 0;
        const QRectF first(left, top, std::max<qreal>(0, width - mark), h1);
        const Drawn name = look.add(first, c.label(), RowFont::body600, Ink::onSurface);
        tipIfCut(name, first, c.label());
        if (c.blocked) {
            const QRectF icon(left + name.width + 6, first.center().y() - kBlockIconTable / 2.0, kBlockIconTable,
                              kBlockIconTable);
            look.blockMark = icon;
            look.tips.append({icon, tr("已封鎖")});
        }
        const QRectF second(left, top + h1, width, h2);
        const QString line = rosterLineText(c);
        tipIfCut(look.add(second, line, RowFont::small, Ink::faint), second, line);
    }
    // The phone.
    {
        const QRectF box = cell(CustomerListModel::PhoneColumn);
        if (c.phone.isEmpty())
            look.add(box, dash(), RowFont::body, Ink::faint);
        else
            tipIfCut(look.add(box, c.phone, RowFont::body, Ink::onSurface), box, c.phone);
    }
    // The tags.
    {
        const QRectF box = cell(CustomerListModel::TagsColumn);
        if (c.tags.isEmpty())
            look.add(box, dash(), RowFont::body, Ink::faint);
        else if (const std::optional<Tip> tip = layoutTags(&look, c.tags, kTableTagsMax, box))
            look.tips.append(*tip);
    }
    // The figures, right-aligned.
    const auto num = [&](int column, const QString &text, Ink ink, RowFont font = RowFont::body) {
        const QRectF box = cell(column);
        tipIfCut(look.add(box, text, font, ink, Qt::AlignRight), box, text);
    };
    num(CustomerListModel::VisitsColumn, QString::number(c.visitCount), Ink::onSurface, RowFont::body600);
    // No test for a first visit here: daysAgo() takes the empty value too and supplies the text.
    num(CustomerListModel::LastVisitColumn, daysAgo(c.lastVisitAt, now()), Ink::onSurfaceVariant);
    if (c.totalSpent >= 1)
        num(CustomerListModel::SpentColumn, fmtMoney(double(c.totalSpent)), Ink::onSurface);
    else
        num(CustomerListModel::SpentColumn, dash(), Ink::faint);
    if (c.noShowCount >= 1)
        num(CustomerListModel::NoShowsColumn, QString::number(c.noShowCount), Ink::error, RowFont::body600);
    else
        num(CustomerListModel::NoShowsColumn, dash(), Ink::faint);
    // The next booking: the calendar mark, then the line cut to what is left.
    {
        const QRectF box = cell(CustomerListModel::NextBookingColumn);
        if (!c.nextBooking) {
            look.add(box, dash(), RowFont::body, Ink::faint);
        } else {
            const QString text = NextBookingLine::textOf(c.nextBooking->startAt, c.nextBooking->serviceName);
            const qreal cy = box.center().y();
            look.bookingMark = QRectF(box.left(), cy - NextBookingLine::kIconSize / 2.0, NextBookingLine::kIconSize,
                                      NextBookingLine::kIconSize);
            // This may be negative in a narrow column. The box is held at 0, while the comparison
            // below uses the unclamped width, so the full text still gets its tip.
            const qreal textWidth = box.width() - NextBookingLine::kIconSize - NextBookingLine::kIconGap;
            const QRectF textBox(box.left() + NextBookingLine::kIconSize + NextBookingLine::kIconGap, box.top(),
                                 std::max<qreal>(0, textWidth), box.height());
            look.add(textBox, text, RowFont::body, Ink::onSurface);
            // The tip covers the whole cell, so it also answers over the calendar mark.
            if (QFontMetricsF(rowFont(RowFont::body)).horizontalAdvance(text) > textWidth)
                look.tips.append({box, text});
        }
    }
    return look;
}

CustomerRowDelegate::RowLook CustomerRowDelegate::layoutCompact(const Customer &c, const QSizeF &size, bool selected) const
{
    RowLook look;
    const QRectF r(QPointF(0, 0), size);
    const qreal cy = r.center().y();
    const qreal left = r.left() + kCompactPadding;
    look.avatar = QRectF(left, cy - kCompactAvatarRadius, 2 * kCompactAvatarRadius, 2 * kCompactAvatarRadius);
    const qreal textLeft = left + 2 * kCompactAvatarRadius + 12;
    qreal trailingLeft = r.right() - kCompactPadding;

    // Trailing, from the right: the tags (at most 150 wide, as wide as they are), then the block mark.
    if (!c.tags.isEmpty()) {
        TagsShown shown;
        // The tags stand against the right edge but are laid out from the left, so a measuring
        // pass finds their total width before the real one places them.
        layoutTags(nullptr, c.tags, kCompactTagsMax, QRectF(0, 0, kCompactTagsWidth, 1), &shown);
        const QFontMetricsF fm(statusPillFont());
        qreal width = 0;
        for (int i = 0; i < shown.pills; ++i)
            width += fm.horizontalAdvance(c.tags[i]) + kTagPillExtra + kTagPillGap;
        if (shown.hidden > 0)
            width += QFontMetricsF(rowFont(RowFont::small)).horizontalAdvance(u"+"_s + QString::number(shown.hidden)) + 1;
        const QRectF box(trailingLeft - width, r.top(), width, r.height());
        if (const std::optional<Tip> tip =
                layoutTags(&look, c.tags, kCompactTagsMax, QRectF(box.left(), box.top(), kCompactTagsWidth, box.height())))
            look.tips.append({box, tip->text});
        trailingLeft = box.left();
    }
    if (c.blocked) {
        // The gap of 6 separates the mark from the tags; without tags the mark stands right at the
        // padding.
        const QRectF icon(trailingLeft - (c.tags.isEmpty() ? 0 : 6) - kBlockIconCompact, cy - kBlockIconCompact / 2.0,
                          kBlockIconCompact, kBlockIconCompact);
        look.blockMark = icon;
        look.tips.append({icon, tr("已封鎖")});
        trailingLeft = icon.left();
    }
    // The gap of 8 is kept only if something stands at the right. In a row 400 wide the text
    // starts at 64. With nothing trailing it ends at 384; with only the block mark, which runs
    // from 368 to 384, it ends at 360.
    const qreal textRight = trailingLeft < r.right() - kCompactPadding ? trailingLeft - 8 : trailingLeft;
    const qreal width = std::max<qreal>(0, textRight - textLeft);
    const qreal h1 = textStyle(TextRole::bodyMedium).lineHeightPx();
    const qreal h2 = textStyle(TextRole::bodySmall).lineHeightPx();
    const qreal top = cy - (h1 + h2 + 1) / 2;
    const QRectF title(textLeft, top, width, h1);
    if (look.add(title, c.label(), selected ? RowFont::body600 : RowFont::body500, Ink::onSurface).cut)
        look.tips.append({title, c.label()});
    const QRectF subtitle(textLeft, top + h1 + 1, width, h2);
    const QString sub = rosterSubtitle(c, now());
    if (look.add(subtitle, sub, RowFont::small, Ink::onSurfaceVariant).cut)
        look.tips.append({subtitle, sub});
    return look;
}

QList<CustomerRowDelegate::Tip> CustomerRowDelegate::tipsOf(const Customer &c, const QRectF &row) const
{
    // The row is laid out afresh instead of through lookOf(), so asking for tips neither adds to
    // the kept looks nor clears them.
    QList<Tip> tips = (m_form == Form::table ? layoutTable(c, row.size()) : layoutCompact(c, row.size(), false)).tips;
    for (Tip &tip : tips)
        tip.rect.translate(row.topLeft());
    return tips;
}

bool CustomerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto *model = qobject_cast<const CustomerListModel *>(index.model());
    const Customer *c = model ? model->customerAt(index.row()) : nullptr;
    if (c) {
        for (const Tip &tip : tipsOf(*c, QRectF(option.rect))) {
            if (tip.rect.contains(event->pos())) {
                // Passing the tip's rectangle makes Qt hide the tooltip when the pointer leaves
                // it, so moving from a cut name to the block mark can bring up the other text.
                QToolTip::showText(event->globalPos(), plainToolTip(tip.text), view->viewport(), tip.rect.toAlignedRect());
                return true;
            }
        }
    }
    // Over a spot without a tip the old tooltip is removed. Returning true tells the view that the
    // event has been dealt with here.
    QToolTip::hideText();
    event->ignore();
    return true;
}

// ---- Accessibility of the rows ----

namespace {

// One row for assistive technology: a button named by its customer, selected when it is the
// model's selected customer; pressing it taps the row.
class RosterRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RosterRowAccessible(CustomerRowsView *view, int row) : m_view(view), m_row(row) {}

    // The object stands for a row number, not for a customer: after a sort it speaks for whoever
    // is in that row now. It becomes invalid when the model shrinks below the row or the view is
    // gone, and the methods that read the row test this first.
    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_view->accessibleTextOf(m_row);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(m_view->model()->index(m_row, 0));
        // visualRect() is in the viewport's coordinates, so the viewport does the mapping; the
        // view's own origin can differ by its margins.
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex index = m_view->model()->index(m_row, 0);
        s.selectable = true;
        s.focusable = true;
        // The view's own selection mode is off, so the selected state comes from the model's role.
        s.selected = index.data(CustomerListModel::SelectedRole).toBool();
        s.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        s.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(index));
        s.offscreen = s.invisible;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is a void pointer, so the cast must come first: with two base classes the
        // action part lies at another address than the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            m_view->tapRow(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<CustomerRowsView> m_view;
    int m_row;
};

// The rows' view as a list whose children are the rows.
class RosterViewAccessible final : public QAccessibleWidget {
public:
    explicit RosterViewAccessible(CustomerRowsView *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~RosterViewAccessible() override
    {
        // The rows have no QObject whose end would remove them from Qt's registry, so the list
        // that registered them deletes them.
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return view() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // The model's present row count is the limit, so a row object left from a longer list is
        // not handed out, though it stays in m_rows and serves again if the list grows.
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto it = m_rows.constFind(index); it != m_rows.cend())
            return QAccessible::accessibleInterface(*it);
        auto *row = new RosterRowAccessible(view(), index);
        // Each row is created when first asked for and registered once. Later calls find it by its
        // id, so a client meets the same object for the same row.
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only rows already handed out by child() can be found; any other interface gives -1.
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!view())
            return nullptr;
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    CustomerRowsView *view() const { return static_cast<CustomerRowsView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *rosterFactory(const QString &, QObject *object)
{
    // Returning null for other classes lets Qt go on to its remaining factories.
    if (auto *view = qobject_cast<CustomerRowsView *>(object))
        return new RosterViewAccessible(view);
    return nullptr;
}

void ensureRosterAccessibility()
{
    // The static is initialised once in the process, so the factory is installed a single time
    // however many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(rosterFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// ---- CustomerRowsView ----

CustomerRowsView::CustomerRowsView(CustomerListModel *model, CustomerRowDelegate::Form form, const Clock *clock,
                                       QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new CustomerRowDelegate(form, clock, this))
{
    ensureRosterAccessibility();
    setModel(model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    // Qt's selection is off because the model itself knows the selected customer and reports it
    // through SelectedRole.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // Mouse tracking and the hover attribute let rows learn of the pointer without a pressed
    // button, which the hover fill depends on.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    if (form == CustomerRowDelegate::Form::compact)
        setViewportMargins(0, 4, 0, 4);
    setAccessibleName(tr("顧客"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { tapRow(index.row()); });
    m_prepare.setSingleShot(true);
    // An interval of 0 runs the timer when the event loop comes round again, so input is handled
    // between two batches.
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, [this] {
        // A full batch means that more rows may be waiting. A smaller one, including 0 when the
        // view was hidden in the meantime, ends the work and turns updates back on, so the screen
        // does not stay frozen.
        if (prepareLooks(kLooksPerTurn) == kLooksPerTurn)
            m_prepare.start();
        else
            viewport()->setUpdatesEnabled(true); // repaints the rows, all from their looks
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, &CustomerRowsView::schedulePreparing);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CustomerRowsView::schedulePreparing);
    connect(model, &QAbstractItemModel::dataChanged, this, &CustomerRowsView::schedulePreparing);
    connect(model, &QAbstractItemModel::modelReset, this, &CustomerRowsView::schedulePreparing);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CustomerRowsView::schedulePreparing);
}

void CustomerRowsView::schedulePreparing()
{
    // A batch already under way looks at the rows as they are when it runs, so a burst of model
    // changes needs only one start.
    if (!isVisible() || m_prepare.isActive())
        return;
    // The rows on screen once the change is laid out: every row is as wide as the viewport and
    // as high as the form's rows.
    const int rowHeight = m_delegate->form() == CustomerRowDelegate::Form::table ? CustomerRowDelegate::kTableRowHeight
                                                                                  : CustomerRowDelegate::kCompactRowHeight;
    // This has to equal the size the row is later painted with, since a look is kept for exactly
    // one size.
    const QSize size(viewport()->width(), rowHeight);
    // Plain arithmetic is used because the view may not have laid out the change yet. With rows 50
    // high, an offset of 120 and a viewport 300 high, the rows run from 2 to 8.
    const int first = std::max(0, verticalOffset() / rowHeight);
    const int last = std::min(m_model->rowCount() - 1, (verticalOffset() + viewport()->height()) / rowHeight);
    for (int row = first; row <= last; ++row) {
        const Customer *c = m_model->customerAt(row);
        if (c && !m_delegate->keepsLook(*c, size, m_model->index(row, 0).data(CustomerListModel::SelectedRole).toBool())) {
            // The screen keeps the rows it shows until the new ones' looks are ready.
            viewport()->setUpdatesEnabled(false);
            // One missing look is enough to start. If all the rows are kept, updates stay on and
            // the change is painted as usual.
            m_prepare.start();
            return;
        }
    }
}

int CustomerRowsView::prepareLooks(int most)
{
    if (!isVisible() || most <= 0)
        return 0;
    // Qt delays the layout after a model change; it is forced here so that indexAt() and
    // visualRect() below describe the new rows.
    executeDelayedItemsLayout();
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int height = viewport()->height();
    const qreal ratio = viewport()->devicePixelRatioF();
    int done = 0;
    for (int row = top.isValid() ? top.row() : 0; row < m_model->rowCount() && done < most; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QRect rect = visualRect(index);
        if (rect.top() >= height)
            break;
        // prepareLook() adds 1 only for a row it had to lay out. Rows already kept are passed over
        // without using up the batch, so each turn can start from the top again.
        if (const Customer *c = m_model->customerAt(row))
            done += m_delegate->prepareLook(*c, rect.size(), index.data(CustomerListModel::SelectedRole).toBool(), ratio);
    }
    return done;
}

void CustomerRowsView::setPictures(PictureCache *pictures)
{
    m_delegate->setPictures(pictures);
    // A picture that arrives changes no model data, so the viewport is repainted by hand; the
    // paint then swaps the letter for the picture. A failed load leaves the letter and needs no
    // repaint.
    if (pictures)
        connect(pictures, &PictureCache::settled, viewport(), [this](const QString &, bool loaded) {
            if (loaded)
                viewport()->update();
        });
}

void CustomerRowsView::tapRow(int row)
{
    // The row may come from a click, a key or assistive technology; if the model has no customer
    // there, nothing is emitted.
    if (const Customer *c = m_model->customerAt(row))
        Q_EMIT customerTapped(c->id);
}

QString CustomerRowsView::accessibleTextOf(int row) const
{
    const Customer *c = m_model->customerAt(row);
    if (!c)
        return {};
    QStringList parts{c->label()};
    if (c->blocked)
        parts << tr("已封鎖");
    parts << rosterSubtitle(*c, m_delegate->now());
    // All tags are read out, including those the row itself only counts in "+N".
    if (!c->tags.isEmpty())
        parts << c->tags.join(tr("、"));
    return parts.join(u"，"_s);
}

void CustomerRowsView::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys are left to QListView, which moves the current row; these keys then tap it.
    // Without a current row they go to QListView as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        tapRow(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- CustomerRosterHead ----

CustomerRosterHead::CustomerRosterHead(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CustomerRosterHead::setRowWidth(qreal width)
{
    if (qFuzzyCompare(width, m_rowWidth))
        return;
    m_rowWidth = width;
    update();
}

QRectF CustomerRosterHead::columnBox(int column) const
{
    // Until a row width has been set, which a negative value stands for, the header uses its own
    // width.
    const RosterSpan s = rosterSpans(m_rowWidth >= 0 ? m_rowWidth : width())[column];
    return QRectF(s.left + kRosterCellPadding, 0, std::max<qreal>(0, s.width - 2 * kRosterCellPadding), height() - 1);
}

void CustomerRosterHead::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const AppTokens &k = currentTokens();
    const QFont font = fontOf(TextRole::bodySmall, 600);
    for (int column = 0; column < CustomerListModel::ColumnCount; ++column) {
        // The figures are right-aligned as in layoutTable(). The test is a range, so the model has
        // to keep these columns next to each other.
        const bool end = column >= CustomerListModel::VisitsColumn && column <= CustomerListModel::NoShowsColumn;
        drawLine(&p, columnBox(column), CustomerListModel::headerText(column), font, k.textFaint,
                 end ? Qt::AlignRight : Qt::AlignLeft);
    }
    p.fillRect(QRect(0, height() - 1, width(), 1), k.border);
}

bool CustomerRosterHead::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The same font as in paintEvent(), or the check below would judge a heading as cut that is
    // painted in full, or the reverse.
    const QFont font = fontOf(TextRole::bodySmall, 600);
    for (int column = 0; column < CustomerListModel::ColumnCount; ++column) {
        const QRectF box = columnBox(column);
        if (!box.contains(help->pos()))
            continue;
        const QString name = CustomerListModel::headerText(column);
        // Without a painter drawLine() only measures, so the tooltip appears just for headings cut
        // short.
        if (drawLine(nullptr, box, name, font, {}).cut) {
            QToolTip::showText(help->globalPos(), plainToolTip(name), this, box.toAlignedRect());
            return true;
        }
        break;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

// ---- CustomerRosterTable ----

CustomerRosterTable::CustomerRosterTable(CustomerListModel *model, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_head(new CustomerRosterHead(this)),
      m_view(new CustomerRowsView(model, CustomerRowDelegate::Form::table, clock, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_head);
    column->addWidget(m_view, 1);
    // The rows are as wide as the viewport, which loses width when a scroll bar appears. If a bar
    // of 12 shows in a table 1000 wide, the header must lay its columns out for 988 to stay above
    // them.
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &CustomerRowsView::customerTapped, this, &CustomerRosterTable::customerTapped);
}

bool CustomerRosterTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_head->setRowWidth(static_cast<QResizeEvent *>(event)->size().width());
    // The resize is only observed and passed on, so the view still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_customer_list.cpp"
