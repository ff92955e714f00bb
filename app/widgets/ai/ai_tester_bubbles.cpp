/*
 * Builds the rows of the test conversation and paints the boxes behind them. Each row is put
 * together in its constructor from the values it is given and offers no method to update it later,
 * so a changed conversation needs new rows. The messages sit in an AiBubbleBox, which paints fill,
 * border and shadow around one content widget. Its colours are functions called while painting, so
 * a box takes on a new theme at its next repaint. Clicks on a cited document or on retry leave
 * through callbacks supplied by the caller.
 */
#include "widgets/ai/ai_tester_bubbles.h"
#include "widgets/common/spinner.h"

#include "models/ai/ai_models.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_display_widgets.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"

#include <QFontMetricsF>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Looked up on every call instead of being stored, so a chip repainted after a theme change gets
// the current colours.
GroupTint aiPair() { return currentTokens().groupColor(u"ai"_s); }

KitText *plain(const QString &text, const TextStyle &style, KitText::ColorFn color)
{
    auto *t = new KitText(text, style);
    // Messages and replies are free text: a "<b>" in them must appear as typed, not be taken for
    // rich text.
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    // With an empty function the text keeps whatever colour KitText gives it by default.
    if (color)
        t->setColorFn(std::move(color));
    return t;
}

// A row of an icon and a text, the icon at the first line.
QWidget *iconLine(Icon icon, std::function<QColor()> iconColor, KitText *text)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new KitIconView(lineIcon(icon), 14, std::move(iconColor)), 0, Qt::AlignTop);
    l->addWidget(text, 1);
    return row;
}

// Traces the outline clockwise from the end of the top-left corner, taking the radii in the order
// top-left, top-right, bottom-right, bottom-left.
QPainterPath cornerPath(const QRectF &r, const qreal radius[4])
{
    // No radius may exceed half the shorter side, or neighbouring arcs would overlap. A 100 x 20
    // box with radius 18 is therefore drawn with radius 10.
    const qreal limit = std::min(r.width(), r.height()) / 2;
    const qreal tl = std::min(radius[0], limit), tr = std::min(radius[1], limit), br = std::min(radius[2], limit),
                bl = std::min(radius[3], limit);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts arc angles in degrees counter-clockwise from three o'clock, so starting at 90 and
    // sweeping -90 runs clockwise from the top of the corner's circle to its right side.
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// A cited document: a rounded chip in the AI tint, at most 260 px wide.
class SourceChip : public QPushButton {
public:
    explicit SourceChip(const QString &title) : m_title(title)
    {
        // The font is set on the widget itself because sizeHint() and paintEvent() both read
        // font(); measuring and drawing must use the same one.
        setFont(appFont(textStyle(TextRole::labelMedium).withWeight(500)));
        setCursor(Qt::PointingHandCursor);
        // The tooltip carries the full title, since the painted one may be cut short.
        setToolTip(plainToolTip(tr("知識庫文件：") + title));
        setAccessibleName(title);
        // Maximum lets the layout squeeze the chip below its hint, down to the 60 px of
        // minimumSizeHint(), but not stretch it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setMaximumWidth(260);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // The width adds left padding 10, icon 14, gap 5, the text rounded up and right padding
        // 12: a 100 px title gives 141, while a 240 px title would give 281 and is held at 260.
        // These numbers must match the ones in paintEvent().
        return {std::min(260, 10 + 14 + 5 + int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_title))) + 12), std::max(26, fm.height() + 8)};
    }
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    // Paints the whole chip without the button style; the radius of half the height makes both
    // ends round.
    void paintEvent(QPaintEvent *) override
    {
        const GroupTint g = aiPair();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? withAlpha(g.solid, currentTheme().isDark() ? 0.28 : 0.18) : g.tint);
        const QRectF r(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        paintLineIcon(p, Icon::documentText, QRectF(10, (r.height() - 14) / 2, 14, 14), g.solid);
        p.setPen(g.solid);
        p.setFont(font());
        // The text starts at 29 = 10 + 14 + 5, behind the icon, and stops 12 px before the right
        // edge. A chip at its full 260 px leaves 219 px, and a longer title is elided to fit.
        const QRectF text(29, 0, r.width() - 29 - 12, r.height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font()).elidedText(m_title, Qt::ElideRight, int(text.width())));
    }

private:
    QString m_title;
};

} // namespace

// ---- AiBubbleBox

AiBubbleBox::AiBubbleBox(QWidget *content, Look look, const QMargins &padding, QWidget *parent)
    : QWidget(parent), m_look(std::move(look))
{
    // A widget can't paint outside its own rectangle, so a box with a shadow is made larger by the
    // shadow's reach on every side. The reach is measured once, here, and stays 0 without a
    // shadow.
    if (m_look.shadow)
        m_reach = int(std::ceil(shadowReach(currentTokens().shadowCard())));
    auto *l = new QVBoxLayout(this);
    // The content moves in by the padding plus the reach: with padding 14 and a reach of 12, for
    // example, it starts 26 px from the widget's edge but still 14 px from the visible box.
    l->setContentsMargins(padding + QMargins(m_reach, m_reach, m_reach, m_reach));
    l->setSpacing(0);
    if (content)
        l->addWidget(content);
}

void AiBubbleBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Takes the reach off again, which leaves the visible box; it must mirror the margins set in
    // the constructor.
    const QRectF r = QRectF(rect()).adjusted(m_reach, m_reach, -m_reach, -m_reach);
    // The shadow is painted first so that the box covers its inner part. It has a single radius
    // for all corners and follows the top-right one, so a Look with a shadow should keep its usual
    // radius there.
    if (m_look.shadow)
        paintBoxShadows(p, r, m_look.radius[1], currentTokens().shadowCard());
    // A 1 px pen is centred on the path. Moving the path in by half a pixel keeps the whole stroke
    // inside the box and on the pixel grid.
    const QRectF inner = m_look.border ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r;
    const QPainterPath path = cornerPath(inner, m_look.radius);
    if (m_look.border)
        p.setPen(QPen(m_look.border(), 1));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(m_look.fill ? m_look.fill() : QColor(Qt::transparent));
    p.drawPath(path);
}

// ---- AiAvatar

AiAvatar::AiAvatar(QWidget *parent) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 10, 0);
    auto *chip = new IconChip(lineIcon(Icon::sparkle), 30);
    chip->setGroupKey(u"ai"_s);
    chip->setFilled(true);
    l->addWidget(chip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- UserBubble

UserBubble::UserBubble(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_text = plain(text, textStyle(TextRole::bodyMedium), [](const AppTheme &t) { return t.scheme.onPrimary; });
    m_text->setSelectable(true);
    AiBubbleBox::Look look;
    look.fill = [] { return currentScheme().primary; };
    // Only the bottom-right corner, on the side where the bubble is aligned, is tightened to 6;
    // the other three keep the default 18.
    look.radius[2] = 6;
    auto *box = new AiBubbleBox(m_text, look, QMargins(14, 10, 14, 10));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(80, 0, 0, 0);
    // The stretch takes the spare width, which pushes a short message to the right edge.
    l->addStretch(1);
    l->addWidget(box, 0);
}

// ---- IntentCard

IntentCard::IntentCard(const BookingIntent &intent, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"testerIntentCard"_s);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Shared by the icon and the border, and evaluated anew on each call so that both follow the
    // theme.
    const auto bookings = [] { return currentTokens().groupColor(u"bookings"_s).solid; };
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new KitIconView(lineIcon(Icon::calendarCheck), 16, bookings));
    head->addWidget(plain(tr("預約解析"), textStyle(TextRole::labelLarge).withWeight(600),
                          [](const AppTheme &t) { return t.tokens.groupColor(u"bookings"_s).solid; }),
                    1);
    col->addLayout(head);
    auto *entries = new QWidget;
    auto *flow = new FlowLayout(entries, 18, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString missing = tr("未指定");
    // Label and value go into one widget per entry, so the flow layout can break a line between
    // entries but not between a label and its value.
    for (const auto &[label, value] : intent.entries()) {
        auto *pair = new QWidget;
        auto *h = new QHBoxLayout(pair);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto *l = plain(label + u' ', textStyle(TextRole::bodySmall),
                        [](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        // Undoes the wrapping that plain() switches on, since the flow layout does the line
        // breaking here.
        l->setWordWrap(false);
        // A missing value is recognised by its text alone. The placeholder that entries() returns
        // has to read exactly like this string, or it would be drawn as an ordinary value.
        const bool absent = value == missing;
        auto *v = plain(value, textStyle(TextRole::bodyMedium).withWeight(600), [absent](const AppTheme &t) {
            return absent ? t.scheme.outline : t.scheme.onSurface;
        });
        v->setWordWrap(false);
        // The label and the value use different text styles, so they are lined up on the baseline.
        h->addWidget(l, 0, Qt::AlignBaseline);
        h->addWidget(v, 0, Qt::AlignBaseline);
        flow->addWidget(pair);
    }
    col->addWidget(entries);
    AiBubbleBox::Look look;
    look.fill = [] { return currentScheme().surface; };
    look.border = [bookings] { return withAlpha(bookings(), 0.45); };
    for (qreal &r : look.radius)
        r = 10;
    auto *box = new AiBubbleBox(content, look, QMargins(12, 10, 12, 10));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box);
    setMaximumWidth(420);
}

// ---- ReplyBubble

ReplyBubble::ReplyBubble(const AiTestResult &r, std::function<void()> onSource, QWidget *parent) : QWidget(parent)
{
    // Decides, together with the values themselves, whether the model and Neurons tags appear.
    const bool generated = r.generated();
    auto *col = new QWidget;
    auto *cl = new QVBoxLayout(col);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(8);

    // The answer.
    const bool empty = r.reply.isEmpty();
    // An empty reply still gets a bubble, with a placeholder in the muted colour, so it can be
    // told from real text.
    m_reply = plain(empty ? tr("（沒有回覆內容）") : r.reply, textStyle(TextRole::bodyMedium),
                    [empty](const AppTheme &t) { return empty ? t.scheme.onSurfaceVariant : t.scheme.onSurface; });
    m_reply->setObjectName(u"testerReply"_s);
    m_reply->setSelectable(true);
    AiBubbleBox::Look look;
    look.fill = [] { return currentScheme().surface; };
    look.border = [] { return currentTokens().border; };
    // The tightened corner is the top-left one, next to the avatar.
    look.radius[0] = 6;
    look.shadow = true;
    cl->addWidget(new AiBubbleBox(m_reply, look, QMargins(14, 10, 14, 10)));

    // The tags.
    auto *tags = new QWidget;
    auto *flow = new FlowLayout(tags, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *badge = new AiSourceBadge(r.source);
    flow->addWidget(badge);
    m_tags << badge->label();
    // Adds a tag to the row and its label to m_tags in one step, which keeps tagLabels() in the
    // order shown.
    const auto chip = [&](Icon icon, const QString &label, const QString &tip) {
        flow->addWidget(new AiMetaChip(lineIcon(icon), label, tip));
        m_tags << label;
    };
    if (!r.model.isEmpty() && generated)
        chip(Icon::science, AiProvider::displayModel(r.model), r.model);
    // The elapsed time is shown for every reply, whereas the model needs a generated reply with a
    // known name and the estimate a generated reply with more than 0 Neurons.
    chip(Icon::schedule, fmtInt(double(r.ms)) + u" ms"_s, tr("回覆耗時"));
    if (generated && r.neuronsEst > 0)
        chip(Icon::bolt, u"≈ "_s + fmtNeurons(r.neuronsEst) + u" Neurons"_s, tr("估算用量（已計入今日額度）"));
    cl->addWidget(tags);

    // The note on a failed outside model.
    if (const auto note = r.fallbackNote()) {
        m_note = plain(*note, textStyle(TextRole::bodySmall), [](const AppTheme &t) {
            return t.tokens.onWarningContainer;
        });
        m_note->setObjectName(u"testerNote"_s);
        cl->addWidget(iconLine(Icon::swap, [] { return currentTokens().warning; }, m_note));
    }

    // The attempts.
    if (!r.attempts.isEmpty()) {
        // A fallback turns the attempt line into a warning, in icon and text colour; otherwise it
        // stays a quiet list.
        const bool fellBack = r.fellBack();
        TextStyle style = textStyle(TextRole::bodySmall);
        m_attempts = plain(AiAttempt::describeAll(r.attempts), style, [fellBack](const AppTheme &t) {
            return fellBack ? t.tokens.onWarningContainer : t.scheme.onSurfaceVariant;
        });
        m_attempts->setObjectName(u"testerAttempts"_s);
        QWidget *line = iconLine(fellBack ? Icon::swap : Icon::viewList, [fellBack] {
            return fellBack ? currentTokens().warning : currentTokens().textFaint;
        }, m_attempts);
        line->setToolTip(plainToolTip(tr("AI 使用順序的嘗試過程")));
        cl->addWidget(line);
    }

    // The cited documents.
    if (!r.sources.isEmpty()) {
        cl->addWidget(plain(tr("參考資料"), textStyle(TextRole::labelMedium),
                            [](const AppTheme &t) { return t.scheme.onSurfaceVariant; }));
        auto *chips = new QWidget;
        auto *cf = new FlowLayout(chips, 6, 6);
        cf->setContentsMargins(0, 0, 0, 0);
        for (const AiSourceRef &s : r.sources) {
            auto *c = new SourceChip(s.title);
            // Every chip holds its own copy of the same callback, which isn't told which document
            // was clicked. An empty callback makes the click do nothing.
            connect(c, &QPushButton::clicked, this, [onSource] {
                if (onSource)
                    onSource();
            });
            cf->addWidget(c);
            m_chips << c;
        }
        cl->addWidget(chips);
    } else if (r.source == "ai"_L1) {
        // The remark appears only for the source "ai"; replies from other sources without
        // documents show nothing here.
        cl->addWidget(plain(tr("沒有引用知識庫內容"), textStyle(TextRole::bodySmall),
                            [](const AppTheme &t) { return t.tokens.textFaint; }));
    }

    // The booking request.
    if (r.bookingIntent && r.bookingIntent->hasDetails()) {
        // An intent without details gets no card, and intentCard() then stays null.
        m_intent = new IntentCard(*r.bookingIntent);
        cl->addWidget(m_intent);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 56, 0);
    row->setSpacing(0);
    row->addWidget(new AiAvatar, 0, Qt::AlignTop);
    row->addWidget(col, 1);
}

// ---- ErrorBubble

ErrorBubble::ErrorBubble(const QString &message, std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // Falls back to the plain error pair when the scheme has no container colour. The fill below
    // makes the same choice, so text and background stay a matching pair as long as the scheme
    // sets both container colours or neither.
    const auto fg = [] {
        const ColorScheme &s = currentScheme();
        return s.onErrorContainer.isValid() ? s.onErrorContainer : s.onError;
    };
    h->addWidget(new KitIconView(lineIcon(Icon::error), 16, fg), 0, Qt::AlignTop);
    auto *text = plain(message, textStyle(TextRole::bodyMedium), [fg](const AppTheme &) { return fg(); });
    text->setObjectName(u"testerError"_s);
    h->addWidget(text, 1);
    // Without an action there is no button and retryButton() returns null.
    if (onRetry) {
        m_retry = textButton(tr("重試"));
        m_retry->setObjectName(u"testerRetry"_s);
        connect(m_retry, &QPushButton::clicked, this, std::move(onRetry));
        h->addWidget(m_retry, 0, Qt::AlignVCenter);
    }
    AiBubbleBox::Look look;
    look.fill = [] {
        const ColorScheme &s = currentScheme();
        return s.errorContainer.isValid() ? s.errorContainer : s.error;
    };
    for (qreal &r : look.radius)
        r = 10;
    auto *box = new AiBubbleBox(content, look, QMargins(12, 8, 12, 8));
    auto *l = new QHBoxLayout(this);
    // The left margin equals the avatar's 30 px chip plus its 10 px gap, so the bubble starts
    // where the replies' column does.
    l->setContentsMargins(40, 0, 80, 0);
    l->addWidget(box, 0);
    l->addStretch(1);
}

// ---- TypingBubble

TypingBubble::TypingBubble(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"testerTyping"_s);
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new SpinnerWidget(14, 2));
    h->addWidget(plain(tr("回覆中…"), textStyle(TextRole::bodySmall),
                       [](const AppTheme &t) { return t.scheme.onSurfaceVariant; }));
    AiBubbleBox::Look look;
    look.fill = [] { return currentScheme().surface; };
    look.border = [] { return currentTokens().border; };
    auto *box = new AiBubbleBox(content, look, QMargins(14, 9, 14, 9));
    auto *l = new QHBoxLayout(this);
    // The same 40 px as in ErrorBubble stand in for the avatar.
    l->setContentsMargins(40, 0, 0, 0);
    l->addWidget(box, 0);
    l->addStretch(1);
}

} // namespace tovalia

#include "moc_ai_tester_bubbles.cpp"
