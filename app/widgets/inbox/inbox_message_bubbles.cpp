/*
 * Turns chat messages into the texts, colours, geometry and painting of conversation rows:
 * bubbles, note cards, system lines and date pills. For message rows, layout() derives the
 * rectangles from a width, and both hitTest() and paint() start from it, so clicks match the
 * pixels as long as the two get the same width. Free functions decide what a message says (body,
 * status, sender header); layout and painting each ask them again and must measure and draw with
 * the same texts and paddings. Message text is laid out by QTextDocument, with measures and
 * finished documents kept in two static caches. Those caches have no lock, so measuring and
 * painting belong on one thread.
 */
#include "widgets/inbox/inbox_message_bubbles.h"

#include "models/booking/booking_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

// Free functions have no class context for translation, so the context is named here.
QString tr(const char *text) { return QCoreApplication::translate("MessageBubble", text); }

// The six bubble colour sets.
constexpr QRgb kAutomatedLightBg = 0xFFE2F1E8;
constexpr QRgb kAutomatedLightText = 0xFF0A4A2E;
constexpr QRgb kAutomatedLightBorder = 0xFFCBE5D6;
constexpr QRgb kAutomatedDarkBg = 0xFF15291F;
constexpr QRgb kAutomatedDarkText = 0xFFCDEBDC;
constexpr QRgb kAutomatedDarkBorder = 0xFF1F3F2F;
constexpr QRgb kPersonLightBg = 0xFF0E7A4D;
constexpr QRgb kPersonLightText = 0xFFFFFFFF;
constexpr QRgb kPersonDarkBg = 0xFF1C6A47;
constexpr QRgb kPersonDarkText = 0xFFF1FAF5;
// The incoming sets have no text constant, and the light one no border either: BubbleColors::of
// takes those from the theme.
constexpr QRgb kIncomingLightBg = 0xFFFFFFFF;
constexpr QRgb kIncomingDarkBg = 0xFF1F2623;
constexpr QRgb kIncomingDarkBorder = 0xFF2A322E;

constexpr qreal kPadH = 12;
constexpr qreal kPadV = 8;
constexpr qreal kStatusGap = 6;
constexpr qreal kHeaderHeight = 24;
constexpr qreal kActionRowHeight = 30;
// A factor on the opacity or alpha already in force, not a replacement for it.
constexpr qreal kReducedOpacity = 0.7;
constexpr qreal kNoteRadius = 10;
constexpr qreal kNotePad = 12;
constexpr qreal kNoteHeaderHeight = 20;
constexpr qreal kSystemHeight = 22;
constexpr qreal kBodyIcon = 16;

QString weekdayChar(int dayOfWeek)
{
    // Qt counts Monday as 1 and Sunday as 7, so 3 picks names[2], 三. An invalid date reports 0;
    // the clamp turns it into 1 instead of reading before the array.
    static const char *const names[] = {"一", "二", "三", "四", "五", "六", "日"};
    return tr(names[std::clamp(dayOfWeek, 1, 7) - 1]);
}

QFont smallFont() { return appFont(TextRole::labelSmall); }

QFont boldSmallFont()
{
    QFont f = appFont(TextRole::labelSmall);
    f.setWeight(QFont::Bold);
    return f;
}

qreal textWidth(const QFont &font, const QString &text) { return QFontMetricsF(font).horizontalAdvance(text); }

QColor mutedText(const AppTheme &theme) { return theme.scheme.onSurfaceVariant; }

// The body of a bubble that is not the message's own text: its icon and text, side by side.
qreal placeholderWidth(const BubbleBody &body)
{
    // Icon, 6 px gap, text. paintBubble shifts its text by the same kBodyIcon + 6, so the two
    // change together.
    return kBodyIcon + 6 + textWidth(appFont(TextRole::bodyMedium), body.text);
}

QFont placeholderFont(const BubbleBody &body)
{
    QFont f = appFont(TextRole::bodyMedium);
    if (body.kind == BubbleBody::Kind::deleted)
        f.setItalic(true);
    return f;
}

// One row of text buttons (remove, retry) from the right end of `row`.
void placeActions(const MessageBubble::Options &o, QRectF row, MessageBubble::Layout &l)
{
    // Fills the row from the right, so a lone discard button takes the right end itself. With the
    // row ending at 300 and a retry button 60 wide, retry starts at 240 and discard ends at 236. A
    // button that is not offered keeps its empty rectangle, which hit testing and painting take as
    // absent.
    const QFont f = appFont(TextRole::labelMedium);
    qreal right = row.right();
    if (o.canRetry) {
        // 16 for the icon and 20 for the 10 px that paintTextButton leaves on either side.
        const qreal w = textWidth(f, tr("重試")) + 16 + 20;
        l.retry = QRectF(right - w, row.top(), w, row.height());
        right -= w + 4;
    }
    if (o.canDiscard) {
        const qreal w = textWidth(f, tr("移除")) + 20;
        l.discard = QRectF(right - w, row.top(), w, row.height());
    }
}

void paintTextButton(QPainter &p, const QRectF &r, const QString &label, std::optional<Icon> icon,
                     const QColor &color)
{
    // An empty rectangle means the button is not offered, so callers need not check first.
    if (r.isEmpty())
        return;
    p.setFont(appFont(TextRole::labelMedium));
    p.setPen(color);
    QRectF inner = r.adjusted(10, 0, -10, 0);
    if (icon) {
        paintIcon(p, lineIcon(*icon), QRectF(inner.left(), r.center().y() - 8, 16, 16), color);
        inner.setLeft(inner.left() + 16);
    }
    p.drawText(inner, Qt::AlignCenter, label);
}

} // namespace

// ---- Colours ----

BubbleColors BubbleColors::of(const AppTheme &theme, bool automated, bool outgoing)
{
    // `automated` matters only together with `outgoing`; an incoming message gets the same colours
    // whoever sent it. A missing border means the bubble is drawn without an outline, unless it
    // failed to send.
    const bool dark = theme.isDark();
    if (outgoing && automated)
        return dark ? BubbleColors{QColor(kAutomatedDarkBg), QColor(kAutomatedDarkText), QColor(kAutomatedDarkBorder)}
                    : BubbleColors{QColor(kAutomatedLightBg), QColor(kAutomatedLightText),
                                   QColor(kAutomatedLightBorder)};
    if (outgoing)
        return dark ? BubbleColors{QColor(kPersonDarkBg), QColor(kPersonDarkText), std::nullopt}
                    : BubbleColors{QColor(kPersonLightBg), QColor(kPersonLightText), std::nullopt};
    return dark ? BubbleColors{QColor(kIncomingDarkBg), theme.scheme.onSurface, QColor(kIncomingDarkBorder)}
                : BubbleColors{QColor(kIncomingLightBg), theme.scheme.onSurface, theme.tokens.border};
}

bool isAutomatedSender(const QString &sender)
{
    // The same three senders get a pill in senderHeader. A new automated sender has to be added in
    // both places, or its header and its bubble colours disagree.
    return sender == QLatin1String("ai") || sender == QLatin1String("auto") || sender == QLatin1String("broadcast");
}

ColorScheme noteScheme(const AppTheme &theme)
{
    // Starts from the whole theme scheme and swaps just the primary roles for the warning colours,
    // so code that draws with primary colours works on a note unchanged.
    ColorScheme s = theme.scheme;
    s.primary = theme.tokens.warning;
    // A scheme may come without a valid onTertiary; onSecondary then stands in.
    s.onPrimary = theme.scheme.onTertiary.isValid() ? theme.scheme.onTertiary : theme.scheme.onSecondary;
    s.primaryContainer = theme.tokens.warningContainer;
    s.onPrimaryContainer = theme.tokens.onWarningContainer;
    return s;
}

// ---- Texts ----

QString clockTime(const std::optional<QDateTime> &time)
{
    // The empty string doubles as "no clock line": layout and painting both leave the line out for
    // it.
    if (!time || !time->isValid())
        return {};
    return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString dayLabel(const QDate &date, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // Noon rather than midnight, because in some time zones midnight does not exist on the day the
    // clocks go forward.
    const QDateTime day(date, QTime(12, 0));
    if (sameDay(day, local))
        return tr("今天");
    if (sameDay(day, local.addSecs(-86'400)))
        return tr("昨天");
    // A 1 May that falls on a Wednesday reads 5 月 1 日（週三）. The year is put in front only when it
    // differs from the current local year.
    const QString rest = QString::number(date.month()) + tr(" 月 ") + QString::number(date.day()) + tr(" 日（週") +
                         weekdayChar(date.dayOfWeek()) + tr("）");
    if (date.year() == local.date().year())
        return rest;
    return QString::number(date.year()) + tr(" 年 ") + rest;
}

BubbleForm bubbleForm(const Message &m)
{
    if (m.direction == QLatin1String("note"))
        return BubbleForm::note;
    if (m.direction == QLatin1String("system"))
        return BubbleForm::system;
    // An unknown direction ends up here too, and since layout and painting test for "out" alone,
    // it is shown as an incoming bubble.
    return BubbleForm::bubble;
}

Icon typeIcon(const QString &t)
{
    if (t == QLatin1String("image"))
        return Icon::image;
    if (t == QLatin1String("video"))
        return Icon::videoCamera;
    if (t == QLatin1String("audio"))
        return Icon::microphone;
    if (t == QLatin1String("file"))
        return Icon::paperClip;
    if (t == QLatin1String("location"))
        return Icon::placePin;
    if (t == QLatin1String("sticker"))
        return Icon::smile;
    // Unknown types still get an icon. paintBubble dereferences the icon of a placeholder without
    // a check, so this must not become empty.
    return Icon::speechBubble;
}

BubbleBody bubbleBody(const Message &m)
{
    // Comes first so that the text of a withdrawn message is neither shown nor offered for
    // selection, whatever its type.
    if (m.deleted)
        return {BubbleBody::Kind::deleted, tr("顧客已收回訊息"), Icon::undo};
    // The whole text must be one bracketed token: "[image]" matches, "[a] b" and "[a][b]" do not.
    // Static, so the pattern is built once.
    static const QRegularExpression oneToken(QRegularExpression::anchoredPattern(QStringLiteral("\\[[^\\]]*\\]")));
    // A non-text message that carries real words of its own is shown as text. A text message stays
    // text even if it is empty or looks like a token.
    if (!m.isText() && (m.text.isEmpty() || oneToken.match(m.text).hasMatch())) {
        QString text;
        if (m.direction == QLatin1String("out"))
            text = QStringLiteral("[") + m.typeLabel() + QStringLiteral("]");
        else
            text = tr("顧客傳送了") + m.typeLabel() + tr("（請在 LINE 官方帳號後台查看）");
        return {BubbleBody::Kind::placeholder, text, typeIcon(m.msgType)};
    }
    return {BubbleBody::Kind::text, m.text, std::nullopt};
}

DeliveryTag DeliveryTag::of(const QString &delivery)
{
    if (delivery == QLatin1String("reply"))
        return {tr("免費回覆"), tr("以 Reply API 傳送：免費，不計入每月訊息額度"), Icon::bolt, StatusTone::success};
    if (delivery == QLatin1String("push"))
        return {QStringLiteral("Push"), tr("以 Push API 傳送：計入每月訊息額度"), Icon::outbox, StatusTone::neutral};
    // Any other delivery value yields a default tag; bubbleStatus asks shown() before using one.
    return {};
}

BubbleStatus bubbleStatus(const Message &m)
{
    // The order of the cases is their priority, and the first match wins. The time is filled in
    // whatever the case, so a message without a status still shows its clock.
    BubbleStatus s;
    s.time = clockTime(m.createdAt);
    const bool out = m.direction == QLatin1String("out");
    // Not tied to the direction, unlike the cases below: a send in progress hides any older
    // status.
    if (m.localState == LocalSendState::sending) {
        s.kind = BubbleStatus::Kind::sending;
        s.text = tr("傳送中");
    } else if (out && m.isFailed()) {
        s.kind = BubbleStatus::Kind::failed;
        s.text = tr("傳送失敗");
    } else if (out && m.sendStatus == QLatin1String("unknown")) {
        s.kind = BubbleStatus::Kind::unconfirmed;
        s.text = tr("未確認送達");
        s.tooltip = tr("已送出，但 LINE 沒有及時回應，無法確認是否送達（不會自動改用 Push 重送，以免顧客收到兩次）");
    } else if (out && m.localState == LocalSendState::none && DeliveryTag::of(m.delivery).shown()) {
        const DeliveryTag tag = DeliveryTag::of(m.delivery);
        s.kind = BubbleStatus::Kind::delivery;
        s.text = tag.text;
        s.tooltip = tag.tooltip;
    }
    return s;
}

SenderHeader senderHeader(const Message &m)
{
    // The third value picks the tint of the pill. A pill without an icon is not drawn bare:
    // paintBubble puts the sparkle there, as for "ai".
    if (m.sender == QLatin1String("ai"))
        return {true, tr("AI 回覆"), QStringLiteral("ai"), std::nullopt};
    if (m.sender == QLatin1String("auto"))
        return {true, tr("自動回覆"), QStringLiteral("ai"), Icon::bolt};
    if (m.sender == QLatin1String("broadcast"))
        return {true, tr("群發"), QStringLiteral("customers"), Icon::megaphone};
    return {false, m.senderLabel(), {}, Icon::agent};
}

QString failedText(const Message &m) { return m.error.isEmpty() ? tr("訊息沒有送達顧客") : m.error; }

// Measuring and drawing both use this font. If they differed, the drawn lines would no longer fit
// the measured height.
QFont bubbleTextFont() { return appFont(TextRole::bodyMedium); }

std::unique_ptr<QTextDocument> bubbleTextDocument(const QString &text, const QFont &font, qreal width)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    // The bubble and the note card add their own padding; the document's default margin would come
    // on top and enlarge every measure.
    doc->setDocumentMargin(0);
    // Plain text, so markup typed by a customer appears literally instead of being interpreted.
    doc->setPlainText(text);
    QTextCursor cursor(doc.get());
    // The line height is a block format, so it has to be merged over the whole document after the
    // text has created its blocks. 150 makes each line one and a half times its natural height.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    doc->setTextWidth(width);
    return doc;
}

namespace {

struct TextKey {
    QString text;
    QString font;
    int width; // sixteenths of a pixel
    bool operator==(const TextKey &) const = default;
};

// QCache finds this through the key's namespace. It must cover no field that operator== leaves
// out, or equal keys could hash differently.
size_t qHash(const TextKey &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.width); }

TextKey textKey(const QString &text, const QFont &font, qreal width)
{
    // Whole sixteenths make widths comparable without floating-point noise: 200.5 becomes 3208,
    // and widths that round to the same sixteenth share an entry. The clamp tops out at
    // 16,000,000, which fits an int.
    return {text, font.key(), int(std::lround(std::clamp<qreal>(width, 0, 1e6) * 16))};
}

// Measures stay for many more texts than documents: a full layout of a long thread asks for
// every row's height, a paint only for the rows on screen.
constexpr int kMeasuresKept = 20000;
// Entries go in at QCache's default cost of 1, so both limits are numbers of entries, not bytes.
constexpr int kDocumentsKept = 300;

QCache<TextKey, BubbleTextMeasure> &measures()
{
    static QCache<TextKey, BubbleTextMeasure> cache(kMeasuresKept);
    return cache;
}

// Holds shared pointers because an insert may evict an entry while a caller still draws from its
// document; the caller's copy keeps it alive.
QCache<TextKey, std::shared_ptr<const QTextDocument>> &documents()
{
    static QCache<TextKey, std::shared_ptr<const QTextDocument>> cache(kDocumentsKept);
    return cache;
}

} // namespace

std::shared_ptr<const QTextDocument> laidOutBubbleText(const QString &text, const QFont &font, qreal width)
{
    const TextKey key = textKey(text, font, width);
    // Returns a copy of the shared pointer, since the address inside the cache is valid only until
    // the entry is evicted.
    if (const auto *kept = documents().object(key))
        return *kept;
    std::shared_ptr<const QTextDocument> doc = bubbleTextDocument(text, font, width);
    // The cache owns this heap copy of the pointer. The caller gets the local one, so its document
    // does not depend on how long the entry stays.
    documents().insert(key, new std::shared_ptr<const QTextDocument>(doc));
    return doc;
}

BubbleTextMeasure measureBubbleText(const QString &text, const QFont &font, qreal width)
{
    const TextKey key = textKey(text, font, width);
    // A hit needs no document at all, which is what makes the height of a long thread cheap to ask
    // for again.
    if (const BubbleTextMeasure *kept = measures().object(key))
        return *kept;
    const std::shared_ptr<const QTextDocument> doc = laidOutBubbleText(text, font, width);
    // idealWidth is the width the wrapped text really uses and may be well below the width
    // offered; layout shrinks the bubble to it.
    const BubbleTextMeasure measure{doc->idealWidth(), doc->size().height()};
    measures().insert(key, new BubbleTextMeasure(measure));
    return measure;
}

// ---- MessageBubble ----

MessageBubble::MessageBubble(Message message, const Options &options)
    : m_message(std::move(message)), m_options(options)
{
}

qreal MessageBubble::topGap() const { return m_options.startsGroup ? 10 : 3; }

qreal MessageBubble::opacity() const
{
    // Bubbles and notes fade while they are being sent or saved; system lines stay at full
    // strength.
    return m_message.localState == LocalSendState::sending && form() != BubbleForm::system ? kSendingOpacity : 1.0;
}

QString MessageBubble::selectableText() const
{
    switch (form()) {
    case BubbleForm::note:
        return m_message.text;
    case BubbleForm::system:
        return {};
    case BubbleForm::bubble:
        break;
    }
    const BubbleBody body = bubbleBody(m_message);
    // Placeholder and withdrawn bodies give an empty string, in line with layout, which leaves
    // their text rectangle empty.
    return body.kind == BubbleBody::Kind::text ? body.text : QString();
}

MessageBubble::Layout MessageBubble::layout(qreal width) const
{
    // All rectangles are relative to the row's top left corner. `y` moves down as parts are added,
    // and the height includes the gap above and 3 px below.
    Layout l;
    const Options &o = m_options;
    qreal y = topGap();
    // Zero rather than negative when the view is narrower than its two side paddings.
    const qreal inner = std::max<qreal>(0, width - 2 * kSidePadding);

    if (form() == BubbleForm::system) {
        l.bubble = QRectF(kSidePadding, y, inner, kSystemHeight);
        l.height = l.bubble.bottom() + 3;
        return l;
    }

    if (form() == BubbleForm::note) {
        // A note may be kNoteExtra wider than a bubble but stays within the row, and is centred in
        // it.
        const qreal cardWidth = std::min(o.maxWidth + kNoteExtra, inner);
        const qreal textW = std::max<qreal>(20, cardWidth - 2 * kNotePad);
        const qreal textH = m_message.text.isEmpty() ? 0 : measureBubbleText(m_message.text, bubbleTextFont(), textW).height;
        const qreal left = kSidePadding + (inner - cardWidth) / 2;
        // With 40 px of text this is 12 + 20 + 6 + 40 + 12 = 90; without text the 6 px gap goes
        // too, leaving 44.
        qreal h = kNotePad + kNoteHeaderHeight + (textH > 0 ? 6 + textH : 0) + kNotePad;
        // A failed note grows by 30 px only if there is a button to show. In the 90 px example the
        // card becomes 120, the text ends at 78 and the buttons run from 82 to 108, above the 12
        // px bottom padding.
        if (m_message.localState == LocalSendState::failed && (o.canRetry || o.canDiscard))
            h += kActionRowHeight;
        l.bubble = QRectF(left, y, cardWidth, h);
        l.text = QRectF(left + kNotePad, y + kNotePad + kNoteHeaderHeight + 6, textW, textH);
        if (m_message.localState == LocalSendState::failed)
            placeActions(o, QRectF(left + kNotePad, l.bubble.bottom() - kNotePad - kActionRowHeight + 4,
                                   cardWidth - 2 * kNotePad, kActionRowHeight - 4),
                         l);
        l.height = l.bubble.bottom() + 3;
        return l;
    }

    const bool out = m_message.direction == QLatin1String("out");
    // Only the first outgoing message of a group names its sender; the bubble starts below that
    // header.
    if (out && o.startsGroup) {
        l.header = QRectF(kSidePadding, y, inner, kHeaderHeight);
        y += kHeaderHeight;
    }

    // Status column: its text line (when any) over the clock time.
    const BubbleStatus status = bubbleStatus(m_message);
    const QFont sf = smallFont();
    const QFontMetricsF sfm(sf);
    qreal statusW = textWidth(sf, status.time);
    qreal statusH = status.time.isEmpty() ? 0 : sfm.height();
    if (status.kind != BubbleStatus::Kind::none) {
        // The failure label is painted bold, which is wider, so it has to be measured bold as
        // well.
        const QFont f = status.kind == BubbleStatus::Kind::failed ? boldSmallFont() : sf;
        // 14 is the 11 px status icon plus a 3 px gap, the same offset paintBubble uses.
        statusW = std::max(statusW, 14 + textWidth(f, status.text));
        statusH += sfm.height();
    }

    // The bubble's size from its body.
    const BubbleBody body = bubbleBody(m_message);
    // The floor of 40 leaves at least 16 px for text after the padding, however small maxWidth is.
    const qreal maxW = std::max<qreal>(40, o.maxWidth);
    qreal bodyW = 0;
    qreal bodyH = 0;
    if (body.kind == BubbleBody::Kind::text) {
        const BubbleTextMeasure measure = measureBubbleText(body.text, bubbleTextFont(), maxW - 2 * kPadH);
        // Painting lays the text out again at this narrower width. Rounding up and adding 1 keeps
        // a line that just fitted from wrapping then, which would overflow the measured height:
        // 83.2 becomes 85.
        bodyW = std::min(std::ceil(measure.idealWidth) + 1, maxW - 2 * kPadH);
        bodyH = measure.height;
    } else {
        bodyW = std::min(placeholderWidth(body), maxW - 2 * kPadH);
        bodyH = textStyle(TextRole::bodyMedium).lineHeightPx();
    }
    // Below two radii the left and right corner arcs would overlap.
    const qreal bw = std::max<qreal>(bodyW + 2 * kPadH, 2 * kRadius);
    const qreal bh = std::max<qreal>(bodyH + 2 * kPadV, 36);

    // The column is reserved for each incoming message when the option is on, even if this one
    // shows no avatar, so the bubbles of a group line up.
    const bool column = !out && o.avatarColumn;
    if (out) {
        const qreal right = kSidePadding + inner;
        l.bubble = QRectF(right - bw, y, bw, bh);
        // The status sits beside the bubble on the side facing the middle of the row, with its
        // bottom on the bubble's bottom edge.
        l.status = QRectF(l.bubble.left() - kStatusGap - statusW, l.bubble.bottom() - statusH, statusW, statusH);
    } else {
        const qreal left = kSidePadding + (column ? kAvatarColumn : 0);
        l.bubble = QRectF(left, y, bw, bh);
        l.status = QRectF(l.bubble.right() + kStatusGap, l.bubble.bottom() - statusH, statusW, statusH);
        if (column && o.showAvatar)
            l.avatar = QRectF(kSidePadding, y, kAvatarSize, kAvatarSize);
    }
    l.text = body.kind == BubbleBody::Kind::text ? QRectF(l.bubble.left() + kPadH, l.bubble.top() + kPadV, bodyW, bodyH)
                                                 : QRectF();
    y = l.bubble.bottom();

    if (out && m_message.isFailed()) {
        // Wider than the bubble limit by 80 so the error text fits beside the buttons, but not
        // wider than the row.
        const qreal rowW = std::min(inner, o.maxWidth + 80);
        l.errorRow = QRectF(kSidePadding + inner - rowW, y + 2, rowW, kActionRowHeight);
        placeActions(o, l.errorRow, l);
        y = l.errorRow.bottom();
    }
    l.height = y + 3;
    return l;
}

MessageBubble::Hit MessageBubble::hitTest(const QPointF &pos, qreal width) const
{
    // Builds the layout anew, so `width` must be the one the row was painted with. Buttons that
    // are not offered have empty rectangles, which contain no point.
    const Layout l = layout(width);
    if (l.retry.contains(pos))
        return Hit::retry;
    if (l.discard.contains(pos))
        return Hit::discard;
    if (!l.text.isEmpty() && l.text.contains(pos))
        return Hit::text;
    return Hit::none;
}

void MessageBubble::paint(QPainter &painter, qreal width, const AppTheme &theme,
                          const std::function<void(QPainter &, const QRectF &)> &paintAvatar) const
{
    const Layout l = layout(width);
    // The caller moves the painter to the row's top left beforehand; the states changed here are
    // undone at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (form()) {
    case BubbleForm::bubble:
        paintBubble(painter, l, theme, paintAvatar);
        break;
    case BubbleForm::note:
        paintNote(painter, l, theme);
        break;
    case BubbleForm::system:
        paintSystem(painter, l, theme);
        break;
    }
    painter.restore();
}

void MessageBubble::paintBubble(QPainter &p, const Layout &l, const AppTheme &theme,
                                const std::function<void(QPainter &, const QRectF &)> &paintAvatar) const
{
    const Message &m = m_message;
    const bool out = m.direction == QLatin1String("out");
    const BubbleColors colors = BubbleColors::of(theme, isAutomatedSender(m.sender), out);
    const QColor muted = mutedText(theme);

    // The avatar and the sender header are drawn before the opacity is lowered, so only the bubble
    // fades while sending.
    if (!l.avatar.isEmpty() && paintAvatar)
        paintAvatar(p, l.avatar);

    // Sender header.
    if (!l.header.isEmpty()) {
        const SenderHeader h = senderHeader(m);
        const QFont f = appFont(TextRole::labelSmall);
        if (h.pill) {
            const GroupTint tint = theme.tokens.groupColor(h.groupKey);
            // Left padding 8, icon 12, gap 4, text, right padding 8. Everything but the text adds
            // up to the 32 subtracted when the label is drawn.
            const qreal w = 8 + 12 + 4 + textWidth(f, h.label) + 8;
            const QRectF pill(l.header.right() - w, l.header.top() + 2, w, l.header.height() - 6);
            p.setPen(Qt::NoPen);
            p.setBrush(tint.tint);
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            const QRectF icon(pill.left() + 8, pill.center().y() - 6, 12, 12);
            if (h.icon)
                paintLineIcon(p, *h.icon, icon, tint.solid);
            else
                paintIcon(p, lineIcon(Icon::sparkle), icon, tint.solid);
            p.setFont(f);
            p.setPen(tint.solid);
            p.drawText(QRectF(icon.right() + 4, pill.top(), w - 32, pill.height()), Qt::AlignVCenter, h.label);
        } else {
            // A long sender name is cut at 240 px; the text keeps to the right edge and the icon
            // goes 16 px to its left.
            const qreal textW = std::min<qreal>(240, textWidth(f, h.label));
            const QRectF text(l.header.right() - textW, l.header.top(), textW, l.header.height() - 4);
            paintLineIcon(p, Icon::agent, QRectF(text.left() - 16, text.center().y() - 6.5, 13, 13), muted);
            p.setFont(f);
            p.setPen(muted);
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight,
                       QFontMetricsF(f).elidedText(h.label, Qt::ElideRight, textW));
        }
    }

    p.save();
    p.setOpacity(opacity());
    // The bubble itself, with its small corner on the avatar side of a group's first message.
    const qreal tl = (!out && m_options.startsGroup) ? kGroupCorner : kRadius;
    // The trailing underscore keeps this corner radius from hiding the tr() function.
    const qreal tr_ = (out && m_options.startsGroup) ? kGroupCorner : kRadius;
    const QRectF b = l.bubble;
    QPainterPath path;
    path.moveTo(b.left() + tl, b.top());
    path.lineTo(b.right() - tr_, b.top());
    // The outline runs clockwise. arcTo counts degrees counter-clockwise from three o'clock, so 90
    // with a sweep of -90 goes from the top of the corner circle to its right side. The square
    // passed in is two radii wide.
    path.arcTo(QRectF(b.right() - 2 * tr_, b.top(), 2 * tr_, 2 * tr_), 90, -90);
    path.lineTo(b.right(), b.bottom() - kRadius);
    path.arcTo(QRectF(b.right() - 2 * kRadius, b.bottom() - 2 * kRadius, 2 * kRadius, 2 * kRadius), 0, -90);
    path.lineTo(b.left() + kRadius, b.bottom());
    path.arcTo(QRectF(b.left(), b.bottom() - 2 * kRadius, 2 * kRadius, 2 * kRadius), 270, -90);
    path.lineTo(b.left(), b.top() + tl);
    path.arcTo(QRectF(b.left(), b.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();

    // The shadow is the same outline moved down by 1 px and painted first, so just its lower rim
    // stays visible under the bubble.
    if (!out && !theme.isDark()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(theme.tokens.shadow, 0.06));
        p.drawPath(path.translated(0, 1));
    }
    p.setBrush(colors.background);
    // The failure outline takes precedence over the border of the colour set.
    if (out && m.isFailed())
        p.setPen(QPen(theme.scheme.error, 1.5));
    else if (colors.border)
        p.setPen(QPen(*colors.border, 1));
    else
        p.setPen(Qt::NoPen);
    p.drawPath(path);

    // Body.
    const BubbleBody body = bubbleBody(m);
    if (body.kind == BubbleBody::Kind::text) {
        // Must use the width from the layout, as the measured height belongs to the line breaks
        // found there.
        const auto doc = laidOutBubbleText(body.text, bubbleTextFont(), l.text.width());
        p.save();
        p.translate(l.text.topLeft());
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The text colour is passed at drawing time and is not part of the document, so one cached
        // document serves both themes and both directions.
        ctx.palette.setColor(QPalette::Text, colors.text);
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
    } else {
        p.save();
        // Multiplies with the opacity set above, so a placeholder that is still sending is dimmed
        // twice.
        p.setOpacity(p.opacity() * kReducedOpacity);
        const QRectF inner = b.adjusted(kPadH, kPadV, -kPadH, -kPadV);
        paintLineIcon(p, *body.icon, QRectF(inner.left(), inner.center().y() - kBodyIcon / 2, kBodyIcon, kBodyIcon),
                       colors.text);
        p.setFont(placeholderFont(body));
        p.setPen(colors.text);
        const QRectF textRect = inner.adjusted(kBodyIcon + 6, 0, 0, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(body.text, Qt::ElideRight, textRect.width()));
        p.restore();
    }
    p.restore();

    // Status column.
    const BubbleStatus status = bubbleStatus(m);
    const QFont sf = smallFont();
    const qreal lineH = QFontMetricsF(sf).height();
    const int align = (out ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    qreal y = l.status.top();
    if (status.kind != BubbleStatus::Kind::none) {
        QColor c = muted;
        QFont f = sf;
        std::optional<Icon> icon;
        // `icon` is drawn with paintLineIcon and `kit` with paintIcon. At most one of them is set,
        // and the unconfirmed status has neither.
        std::optional<Icon> kit;
        switch (status.kind) {
        case BubbleStatus::Kind::sending:
            kit = Icon::refresh;
            break;
        case BubbleStatus::Kind::failed:
            c = theme.scheme.error;
            f = boldSmallFont();
            kit = Icon::error;
            break;
        case BubbleStatus::Kind::unconfirmed:
            c = theme.tokens.warning;
            break;
        case BubbleStatus::Kind::delivery: {
            const DeliveryTag tag = DeliveryTag::of(m.delivery);
            c = tag.tone == StatusTone::success ? theme.tokens.success : muted;
            icon = tag.icon;
            break;
        }
        case BubbleStatus::Kind::none:
            break;
        }
        const qreal tw = textWidth(f, status.text);
        const qreal total = tw + ((icon || kit) ? 14 : 0);
        // For an outgoing message the line ends at the column's right edge, next to the bubble: a
        // 40 px text with an icon is 54 wide and starts 54 px before that edge.
        const qreal x0 = out ? l.status.right() - total : l.status.left();
        const QRectF iconRect(x0, y + (lineH - 11) / 2, 11, 11);
        if (icon)
            paintLineIcon(p, *icon, iconRect, c);
        else if (kit)
            paintIcon(p, lineIcon(*kit), iconRect, c);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(x0 + total - tw, y, tw + 1, lineH), Qt::AlignVCenter | Qt::AlignLeft, status.text);
        // Moves the clock below the status text; without a status it stays at the top of the
        // column.
        y += lineH;
    }
    if (!status.time.isEmpty()) {
        p.setFont(sf);
        p.setPen(muted);
        p.drawText(QRectF(l.status.left(), y, l.status.width(), lineH), align, status.time);
    }

    // The row under a failed outgoing message.
    if (!l.errorRow.isEmpty()) {
        const QFont f = appFont(TextRole::bodySmall);
        // Discard lies to the left of retry when both are there, so it is checked first. The error
        // text ends 4 px before the leftmost button, or near the row's end if there is none.
        qreal right = l.errorRow.right();
        if (!l.discard.isEmpty())
            right = l.discard.left();
        else if (!l.retry.isEmpty())
            right = l.retry.left();
        const QRectF text(l.errorRow.left(), l.errorRow.top(), right - l.errorRow.left() - 4, l.errorRow.height());
        p.setFont(f);
        p.setPen(theme.scheme.error);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignRight,
                   QFontMetricsF(f).elidedText(failedText(m), Qt::ElideRight, text.width()));
        paintActions(p, l, theme);
    }
}

void MessageBubble::paintActions(QPainter &p, const Layout &l, const AppTheme &theme) const
{
    // placeActions measures the same two labels; a label changed in one place alone no longer fits
    // its button.
    paintTextButton(p, l.discard, tr("移除"), std::nullopt, theme.scheme.primary);
    paintTextButton(p, l.retry, tr("重試"), Icon::refresh, theme.scheme.primary);
}

void MessageBubble::paintNote(QPainter &p, const Layout &l, const AppTheme &theme) const
{
    const Message &m = m_message;
    const ColorScheme note = noteScheme(theme);
    p.save();
    // Set before anything is drawn, so the whole card fades while it is being saved, unlike a
    // bubble, whose status stays clear.
    p.setOpacity(opacity());
    p.setBrush(note.primaryContainer);
    p.setPen(QPen(withAlpha(note.primary, 0.35), 1));
    p.drawRoundedRect(l.bubble, kNoteRadius, kNoteRadius);

    const QRectF header(l.bubble.left() + kNotePad, l.bubble.top() + kNotePad, l.bubble.width() - 2 * kNotePad,
                        kNoteHeaderHeight);
    const QColor fg = note.onPrimaryContainer;
    paintIcon(p, lineIcon(Icon::lock), QRectF(header.left(), header.center().y() - 7, 14, 14), note.primary);
    QFont bold = appFont(TextRole::labelMedium);
    bold.setWeight(QFont::Bold);
    const QString title = tr("內部備註");
    qreal x = header.left() + 18;
    p.setFont(bold);
    p.setPen(fg);
    p.drawText(QRectF(x, header.top(), textWidth(bold, title) + 1, header.height()), Qt::AlignVCenter, title);
    x += textWidth(bold, title);

    // The right end: saving, failed, or the time.
    const QFont sf = smallFont();
    // The right end shows the time unless the note is being saved or has failed; then the state
    // takes its place.
    QString end = clockTime(m.createdAt);
    QColor endColor = withAlpha(fg, 0.7);
    if (m.localState == LocalSendState::sending) {
        end = tr("儲存中…");
    } else if (m.localState == LocalSendState::failed) {
        end = tr("儲存失敗");
        endColor = theme.scheme.error;
    }
    const qreal endW = textWidth(sf, end);
    p.setFont(sf);
    p.setPen(endColor);
    p.drawText(QRectF(header.right() - endW - 1, header.top(), endW + 1, header.height()),
               Qt::AlignVCenter | Qt::AlignRight, end);
    if (!m.sender.isEmpty()) {
        const QFont f = appFont(TextRole::labelMedium);
        // The sender gets what is left between the title and the right end, less 8 px. The floor
        // of 0 covers a card too narrow for all three.
        const QRectF who(x, header.top(), std::max<qreal>(0, header.right() - endW - 8 - x), header.height());
        p.setFont(f);
        p.setPen(withAlpha(fg, 0.8));
        p.drawText(who, Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(QStringLiteral("  ·  ") + m.senderEmail(), Qt::ElideRight, who.width()));
    }

    if (!l.text.isEmpty()) {
        // Same text, font and width as in layout(), so the document laid out for measuring is
        // reused if it is still cached.
        const auto doc = laidOutBubbleText(m.text, bubbleTextFont(), l.text.width());
        p.save();
        p.translate(l.text.topLeft());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, fg);
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
    }
    if (m.localState == LocalSendState::failed)
        paintActions(p, l, theme);
    p.restore();
}

void MessageBubble::paintSystem(QPainter &p, const Layout &l, const AppTheme &theme) const
{
    const Message &m = m_message;
    const QFont f = appFont(TextRole::bodySmall);
    const QColor muted = mutedText(theme);
    const QString time = clockTime(m.createdAt);
    // The two leading spaces are the gap to the text, so they are measured along with the time.
    const qreal timeW = time.isEmpty() ? 0 : textWidth(f, QStringLiteral("  ") + time);
    const qreal maxText = std::max<qreal>(0, l.bubble.width() - 18 - timeW);
    const QString text = QFontMetricsF(f).elidedText(m.text, Qt::ElideRight, maxText);
    // 18 is the 14 px icon plus a 4 px gap. The group is centred as a whole: with 100 px of text
    // and 40 px of time it is 158 wide and starts 79 px left of the middle.
    const qreal total = 18 + textWidth(f, text) + timeW;
    qreal x = l.bubble.center().x() - total / 2;
    paintIcon(p, lineIcon(Icon::info), QRectF(x, l.bubble.center().y() - 7, 14, 14), muted);
    x += 18;
    p.setFont(f);
    p.setPen(muted);
    const qreal tw = textWidth(f, text);
    p.drawText(QRectF(x, l.bubble.top(), tw + 1, l.bubble.height()), Qt::AlignVCenter, text);
    if (!time.isEmpty()) {
        // Scales the colour's own alpha, so a theme whose muted colour is already translucent is
        // not made stronger.
        p.setPen(withAlpha(muted, muted.alphaF() * kReducedOpacity));
        p.drawText(QRectF(x + tw, l.bubble.top(), timeW + 1, l.bubble.height()), Qt::AlignVCenter,
                   QStringLiteral("  ") + time);
    }
}

// ---- DateSeparator ----

void DateSeparator::paint(QPainter &p, qreal width, const QDateTime &now, const AppTheme &theme) const
{
    QFont f = appFont(TextRole::labelSmall);
    f.setWeight(QFont::Bold);
    // Worked out at each paint from `now`, so 今天 turns into 昨天 without the separator being
    // changed.
    const QString text = label(now);
    const qreal w = textWidth(f, text) + 24;
    // Centred in the row's height, then lowered by 4 px, which leaves more room above the pill
    // than below.
    const QRectF pill(width / 2 - w / 2, (kHeight - 22) / 2 + 4, w, 22);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme.scheme.onSurface, theme.isDark() ? 0.08 : 0.05));
    p.drawRoundedRect(pill, 11, 11);
    p.setFont(f);
    p.setPen(theme.scheme.onSurfaceVariant);
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

} // namespace tovalia
