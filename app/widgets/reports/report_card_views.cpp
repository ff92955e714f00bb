/*
 * Turns a Report or a list of ranked items into finished cards made of small shared views: metric
 * rows, stacked bars, rank badges and dots. The card functions read their figures once, while
 * building, so new figures need a new card, and each card comes back without a parent for the
 * caller to place. Colours travel as functions of the theme rather than as values. Views painted
 * here resolve them on every paint, while meters, which hold a fixed colour, are kept up to date
 * through followTheme().
 */
#include "widgets/reports/report_card_views.h"

#include "core/formatters.h"
#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/common/status_pill.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"tovalia::ReportCardViews"};

// Holds the key and looks the colour up at each call, so the result follows the theme in use at
// that moment.
ThemeColor group(const QString &key)
{
    return [key](const AppTheme &theme) { return theme.tokens.groupColor(key).solid; };
}

ThemeColor faded(ThemeColor color, qreal alpha)
{
    return [color = std::move(color), alpha](const AppTheme &theme) { return withAlpha(color(theme), alpha); };
}

// Creating this at program start only stores the key; no theme is needed until the function is
// called.
const ThemeColor kReports = group(u"reports"_s);

// States that belong together share a colour at different strengths: checked in is a paler form of
// completed, and cancelled and rejected are a paler form of no-show. An unknown key gets the faint
// text colour, so the result can always be called.
ThemeColor statusColor(const QString &key)
{
    if (key == u"pending")
        return [](const AppTheme &t) { return t.tokens.warning; };
    if (key == u"confirmed")
        return [](const AppTheme &t) { return t.tokens.info; };
    if (key == u"checked_in")
        return [](const AppTheme &t) { return withAlpha(t.scheme.primary, 0.6); };
    if (key == u"completed")
        return [](const AppTheme &t) { return t.scheme.primary; };
    if (key == u"no_show")
        return [](const AppTheme &t) { return t.scheme.error; };
    if (key == u"cancelled" || key == u"rejected")
        return [](const AppTheme &t) { return withAlpha(t.scheme.error, 0.55); };
    return [](const AppTheme &t) { return t.tokens.textFaint; };
}

// A meter takes a plain colour, so it has to be set again on each theme change. An empty colour
// function leaves the meter with its own default.
MeterBar *meter(double percent, const ThemeColor &color)
{
    auto *bar = new MeterBar(percent, 6, 1000);
    if (color)
        followTheme(bar, [bar, color](const AppTheme &theme) { bar->setColor(color(theme)); });
    return bar;
}

KitText *semiBold(const QString &text, TextRole role = TextRole::bodyMedium)
{
    return new KitText(text, textStyle(role).withWeight(600));
}

// A filled round dot of 8 pixels.
class DotMark : public QWidget {
public:
    // The colour function must not be empty, because painting calls it without a check; MetricRow
    // tests it before making a dot.
    explicit DotMark(ThemeColor color, QWidget *parent = nullptr) : QWidget(parent), m_color(std::move(color))
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color(currentTheme()));
        p.drawEllipse(QRectF(0, 0, 8, 8));
    }

private:
    ThemeColor m_color;
};

// A one-pixel line in the border colour.
class Rule : public QWidget {
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().tokens.border); }
};

QVBoxLayout *column(QWidget *box, int spacing = 12)
{
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The content may be null when the caller sets it later, as topCustomersCard() does once it knows
// whether there is anything to list.
SectionCard *card(const QString &title, const QString &subtitle, Icon icon, const QString &groupKey, QWidget *content)
{
    auto *c = new SectionCard(title, lineIcon(icon), content);
    if (!subtitle.isEmpty())
        c->setSubtitle(subtitle);
    c->setGroupKey(groupKey);
    return c;
}

EmptyState *compactEmpty(Icon icon, const QString &title, const QString &text)
{
    EmptyState::Options options;
    options.compact = true;
    options.groupKey = u"reports"_s;
    return new EmptyState(lineIcon(icon), title, text, options);
}

} // namespace

// ---- Shared views ----

void followTheme(QWidget *view, std::function<void(const AppTheme &)> apply)
{
    // Applies the theme straight away, before the function is moved into the connection. The view
    // is the connection's context, so the callback ends with the view and may capture a pointer to
    // it. Without a theme manager the first call is the only one.
    apply(currentTheme());
    if (ThemeManager *themes = ThemeManager::instance())
        QObject::connect(themes, &ThemeManager::changed, view, [apply = std::move(apply)] { apply(currentTheme()); });
}

MetricRow::MetricRow(const QString &label, const QString &value, std::optional<double> percent, ThemeColor bar,
                     ThemeColor dot, QWidget *parent)
    : QWidget(parent)
{
    auto *l = column(this, 6);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // An empty dot colour leaves the dot out, and the label then starts at the left edge.
    if (dot)
        line->addWidget(new DotMark(dot), 0, Qt::AlignVCenter);
    KitText *name = mutedKitText(label, TextRole::bodyMedium);
    // Keeps a label that contains markup characters from being read as rich text.
    name->setTextFormat(Qt::PlainText);
    line->addWidget(name, 1);
    line->addWidget(semiBold(value));
    l->addLayout(line);
    // A missing percentage means no meter at all, while 0 still draws an empty one. Without a bar
    // colour the theme's primary colour is used.
    if (percent)
        l->addWidget(meter(*percent, bar ? bar : ThemeColor([](const AppTheme &t) { return t.scheme.primary; })));
}

StackBar::StackBar(QList<Segment> segments, int height, QWidget *parent) : QWidget(parent), m_segments(std::move(segments))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Shares the width among the segments with a count of at least 1, with 2 px between neighbours.
// Counts 3, 0 and 1 in a width of 202 leave 200 to share: the rectangles are 150 wide at x = 0 and
// 50 wide at x = 152.
QList<QRectF> StackBar::segmentRects() const
{
    QList<QRectF> out;
    qint64 sum = 0;
    int shown = 0;
    for (const Segment &s : m_segments)
        if (s.count >= 1) {
            sum += s.count;
            ++shown;
        }
    // Returning here also keeps the division below from meeting a sum of 0.
    if (shown == 0)
        return out;
    const qreal room = width() - 2.0 * (shown - 1);
    qreal x = 0;
    for (const Segment &s : m_segments) {
        if (s.count < 1)
            continue;
        const qreal w = room * double(s.count) / double(sum);
        out.append(QRectF(x, 0, w, height()));
        x += w + 2;
    }
    return out;
}

void StackBar::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clip rounds only the outer ends of the bar; the edges at the gaps stay straight.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    const QList<QRectF> rects = segmentRects();
    // With nothing to count, the whole bar is filled as an empty track.
    if (rects.isEmpty()) {
        p.fillRect(rect(), theme.tokens.subtleFill);
        return;
    }
    // The rectangles exist only for the drawn segments, so k moves on only for those. The test
    // below has to match the one in segmentRects(), or colours would land on the wrong parts: for
    // 3, 0, 1 the third segment uses the second rectangle.
    int k = 0;
    for (const Segment &s : m_segments) {
        if (s.count < 1)
            continue;
        p.fillRect(rects[k++], s.color(theme));
    }
}

RankBadge::RankBadge(int rank, QWidget *parent) : QWidget(parent), m_rank(rank) { setFixedSize(26, 26); }

void RankBadge::paintEvent(QPaintEvent *)
{
    const GroupTint tint = currentTheme().tokens.groupColor(u"reports"_s);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // First place is white on the solid group colour; the other ranks use that colour for the
    // number on its pale tint.
    p.fillPath(shape, m_rank == 1 ? tint.solid : tint.tint);
    p.setPen(m_rank == 1 ? QColor(Qt::white) : tint.solid);
    p.setFont(appFont(textStyle(TextRole::bodySmall).withSize(13).withWeight(700)));
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_rank));
}

ReportDot::ReportDot(ThemeColor color, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new DotMark(std::move(color)), 0, Qt::AlignVCenter);
    auto *label = new KitText(text, textStyle(TextRole::bodySmall));
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    l->addWidget(label);
    l->addStretch(1);
}

// ---- Status card ----

QWidget *statusCard(const Report &report)
{
    auto *box = new QWidget;
    auto *l = column(box, 10);
    const QList<StatusLine> lines = statusLines(report);
    // The bar and the rows below it come from the same lines in the same order, and each dot uses
    // the colour of its segment, so the rows act as the legend.
    QList<StackBar::Segment> segments;
    for (const StatusLine &s : lines)
        segments.append({s.count, statusColor(s.key)});
    l->addWidget(new StackBar(segments, 12));
    for (const StatusLine &s : lines)
        l->addWidget(new MetricRow(s.label, s.value, std::nullopt, {}, statusColor(s.key)));
    // A report without bookings still gets a row that says zero under the empty bar.
    if (report.total() == 0)
        l->addWidget(new MetricRow(uiText("預約"), uiText("0 筆")));
    l->addWidget(new Rule);

    const qint64 line = report.source("line");
    const qint64 admin = report.source("admin");
    auto *head = new QHBoxLayout;
    auto *title = new KitText(uiText("預約來源"), textStyle(TextRole::bodySmall).withWeight(600));
    title->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    head->addWidget(title, 1);
    head->addWidget(semiBold(sourceShareText(line, admin), TextRole::bodySmall));
    l->addLayout(head);
    // Both sources are passed even when their count is 0: the bar skips such a segment, while the
    // rows below still show the zero.
    l->addWidget(new StackBar({{line, group(u"line"_s)}, {admin, group(u"settings"_s)}}, 8));
    l->addWidget(new MetricRow(uiText("LINE 對話中預約"), fmtInt(double(line)) + uiText(" 筆"), std::nullopt, {},
                               group(u"line"_s)));
    l->addWidget(new MetricRow(uiText("App 後台建立"), fmtInt(double(admin)) + uiText(" 筆"), std::nullopt, {},
                               group(u"settings"_s)));
    // Takes up spare height, so the rows stay at the top when the card is made taller than its
    // content.
    l->addStretch(1);
    return card(uiText("預約狀況"), statusCardSubtitle(report), Icon::taskDone, u"reports"_s, box);
}

// ---- Rankings ----

QWidget *rankCard(const QString &title, const QIcon &icon, const QList<RankItem> &items, const QString &unit)
{
    auto *c = new SectionCard(title, icon);
    c->setGroupKey(u"reports"_s);
    if (const std::optional<QString> subtitle = rankSubtitle(items, unit))
        c->setSubtitle(*subtitle);
    if (items.isEmpty()) {
        c->setContent(compactEmpty(Icon::barChart, uiText("沒有資料"), uiText("這段期間沒有資料")));
        return c;
    }
    auto *box = new QWidget;
    auto *l = column(box, 14);
    const qint64 highest = rankHighest(items);
    const QLocale zh(QLocale::Chinese, QLocale::Taiwan);
    // The rank is simply the position in the list, which is not sorted here, so the items must
    // arrive in ranking order. Equal counts still get different ranks.
    for (int k = 0; k < items.size() && k < kRankShown; ++k) {
        const RankItem &item = items[k];
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new RankBadge(k + 1), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        auto *name = new KitText(item.name, textStyle(TextRole::bodyMedium).withWeight(500));
        // Names come from data, so they are shown literally, without interpreting markup.
        name->setTextFormat(Qt::PlainText);
        name->setMaxLines(1);
        top->addWidget(name, 1);
        top->addWidget(semiBold(zh.toString(item.count) + u' ' + unit));
        if (item.amount) {
            auto *amount = new KitText(*item.amount, textStyle(TextRole::bodySmall));
            amount->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The fixed width with right alignment lines the amounts up below each other. An item
            // without an amount gets no placeholder.
            amount->setFixedWidth(104);
            top->addWidget(amount);
        }
        lines->addLayout(top);
        // Bars are measured against the highest count, not the sum: counts of 20 and 5 give 100
        // and 25 percent. If the highest is 0 the bars stay empty instead of dividing by it. The
        // first bar has the full colour, the rest a paler one.
        lines->addWidget(meter(highest > 0 ? double(item.count) / double(highest) * 100 : 0,
                               k == 0 ? kReports : faded(kReports, 0.55)));
        row->addLayout(lines, 1);
        l->addLayout(row);
    }
    // Adds a closing line only when rankMoreText() has something to say about the list.
    if (const std::optional<QString> more = rankMoreText(items))
        l->addWidget(mutedKitText(*more));
    l->addStretch(1);
    c->setContent(box);
    return c;
}

// ---- Customers ----

QWidget *customersCard(const Report &report)
{
    const qint64 fresh = report.newCustomers();
    const qint64 back = report.returningCustomers();
    // Returning and new customers together form the whole for the ring and both shares: with 30
    // returning and 10 new, the ring shows 30 out of 40.
    const double all = double(fresh + back);
    auto *box = new QWidget;
    auto *l = column(box, 16);
    auto *top = new QHBoxLayout;
    top->setSpacing(24);

    auto *ring = new RingMeter(sharePercent(double(back), all), 108, 12);
    // The ring's fill stands for returning customers and its track for new ones, in the same two
    // colours as the blocks beside it. With no customers the track turns neutral, as a coloured
    // one would suggest that all of them were new.
    followTheme(ring, [ring, all](const AppTheme &theme) {
        ring->setColor(theme.tokens.groupColor(u"reports"_s).solid);
        ring->setTrackColor(all > 0 ? withAlpha(theme.tokens.groupColor(u"customers"_s).solid, 0.75)
                                    : theme.tokens.subtleFill);
    });
    auto *centre = new QWidget;
    auto *cl = column(centre, 0);
    auto *share = new KitText(shareText(double(back), all), textStyle(TextRole::titleLarge).withWeight(700));
    share->setTextAlignment(Qt::AlignCenter);
    cl->addWidget(share);
    KitText *word = mutedKitText(uiText("回客"));
    word->setTextAlignment(Qt::AlignCenter);
    cl->addWidget(word);
    ring->setCenter(centre);
    top->addWidget(ring, 0, Qt::AlignVCenter);

    auto *blocks = new QVBoxLayout;
    blocks->setSpacing(12);
    // The captures by reference are fine because the function is called only below, while the
    // locals still exist.
    const auto block = [&](const QString &label, qint64 count, const ThemeColor &color) {
        auto *b = new QWidget;
        auto *bl = column(b, 2);
        bl->addWidget(new ReportDot(color, label));
        auto *figures = new QHBoxLayout;
        figures->setSpacing(0);
        figures->addWidget(new KitText(fmtInt(double(count)), textStyle(TextRole::headlineSmall).withSize(24).withWeight(700)));
        auto *part = new KitText(u"  "_s + shareText(double(count), all), textStyle(TextRole::bodySmall).withWeight(500));
        part->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
        figures->addWidget(part, 0, Qt::AlignBottom);
        figures->addStretch(1);
        bl->addLayout(figures);
        blocks->addWidget(b);
    };
    block(uiText("回客"), back, kReports);
    block(uiText("新客"), fresh, group(u"customers"_s));
    top->addLayout(blocks, 1);
    l->addLayout(top);

    auto *tip = new Callout(uiText("回客比例越高代表熟客越多；可以到「顧客 › 群發訊息」邀請久未回訪的顧客。"), StatusTone::neutral);
    tip->setIcon(lineIcon(Icon::lightbulb));
    l->addWidget(tip);
    l->addStretch(1);
    return card(uiText("新客與回客"), uiText("這段期間完成預約的顧客"), Icon::people, u"reports"_s, box);
}

QWidget *topCustomersCard(const Report &report)
{
    const QList<TopCustomerLine> lines = topCustomerLines(report);
    // The card is made first without content, since both the empty state and the list go into the
    // same frame.
    auto *c = card(uiText("消費排行"), uiText("依這段期間完成預約的實收金額"), Icon::star, u"reports"_s, nullptr);
    if (lines.isEmpty()) {
        c->setContent(compactEmpty(Icon::star, uiText("還沒有排行"), uiText("這段期間還沒有完成的預約")));
        return c;
    }
    auto *box = new QWidget;
    auto *l = column(box, 10);
    // Shows every line it gets; unlike rankCard() there is no limit here, so the length is decided
    // by topCustomerLines(). The lines must already be in order, as the rank comes from the
    // position.
    for (int k = 0; k < lines.size(); ++k) {
        const TopCustomerLine &line = lines[k];
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new RankBadge(k + 1));
        auto *name = new KitText(line.name, textStyle(TextRole::bodyMedium).withWeight(500));
        name->setTextFormat(Qt::PlainText);
        name->setMaxLines(1);
        row->addWidget(name, 1);
        row->addWidget(new StatusPill(line.visits, StatusTone::neutral));
        KitText *spent = semiBold(line.spent);
        spent->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spent->setFixedWidth(112);
        row->addWidget(spent);
        l->addLayout(row);
        // Rules go between rows and not after the last one: three customers give two rules.
        if (k + 1 < lines.size())
            l->addWidget(new Rule);
    }
    l->addStretch(1);
    c->setContent(box);
    return c;
}

// ---- AI and inbox ----

QWidget *aiCard(const Report &report)
{
    auto *box = new QWidget;
    auto *l = column(box, 14);
    for (const AiLine &line : aiLines(report)) {
        // Starts empty, and an empty colour makes MetricRow fall back to the primary colour. A new
        // kind without a case here would therefore get that colour.
        ThemeColor color;
        switch (line.kind) {
        case AiLine::Kind::answered:
            color = group(u"ai"_s);
            break;
        case AiLine::Kind::booking:
            color = group(u"bookings"_s);
            break;
        case AiLine::Kind::handoff:
            color = [](const AppTheme &t) { return t.tokens.warning; };
            break;
        case AiLine::Kind::fallback:
            color = [](const AppTheme &t) { return t.scheme.error; };
            break;
        }
        l->addWidget(new MetricRow(line.label, line.value, line.percent, color));
    }
    l->addStretch(1);
    SectionCard *c = card(uiText("AI 客服"), uiText("顧客提問 ") + fmtInt(double(report.aiCount("questions")))
                                                      + uiText(" 則"),
                          Icon::sparkle, u"ai"_s, box);
    c->setTrailing(new StatusPill(uiText("回答率 ") + fmtPct(report.aiAnswerRate()), StatusTone::success));
    return c;
}

QWidget *inboxCard(const Report &report)
{
    auto *box = new QWidget;
    auto *l = column(box, 14);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // Equal stretch gives both columns the same width, whatever the length of the texts in them.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const QList<InboxFact> facts = inboxFacts(report);
    for (int k = 0; k < facts.size(); ++k) {
        auto *tile = new AppCard;
        tile->setColorFn([](const AppTheme &t) { return t.tokens.subtleFill; });
        // The border has the colour of the fill, so the tile looks like a plain area without an
        // outline.
        tile->setBorderColorFn([](const AppTheme &t) { return t.tokens.subtleFill; });
        tile->setPadding(QMargins(12, 10, 12, 10));
        auto *inner = new QWidget;
        auto *il = column(inner, 2);
        il->addWidget(mutedKitText(facts[k].label));
        auto *value = new KitText(facts[k].value, textStyle(TextRole::titleMedium));
        value->setMaxLines(1);
        il->addWidget(value);
        tile->setChild(inner);
        // Fills the grid row by row, two tiles each: index 3 goes to row 1, column 1.
        grid->addWidget(tile, k / 2, k % 2);
    }
    l->addLayout(grid);

    const qint64 a = report.inboxCount("messages_out_ai");
    const qint64 p = report.inboxCount("messages_out_staff");
    auto *head = new QHBoxLayout;
    auto *title = new KitText(uiText("回覆：AI／真人"), textStyle(TextRole::bodySmall).withWeight(600));
    title->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    head->addWidget(title, 1);
    head->addWidget(semiBold(fmtInt(double(a)) + u"／"_s + fmtInt(double(p))));
    l->addLayout(head);
    // The AI comes first and staff second in the heading, the bar and the dots alike; a change of
    // order has to be made in all three, as the figures in the heading carry no names of their
    // own.
    l->addWidget(new StackBar({{a, group(u"ai"_s)}, {p, group(u"service"_s)}}, 8));
    auto *dots = new QHBoxLayout;
    dots->setSpacing(16);
    // Each share is taken of the replies by AI and staff together. Without replies shareText()
    // receives a total of 0, and the bar above shows only its track.
    dots->addWidget(new ReportDot(group(u"ai"_s), u"AI "_s + shareText(double(a), double(a + p))));
    dots->addWidget(new ReportDot(group(u"service"_s), uiText("真人 ") + shareText(double(p), double(a + p))));
    dots->addStretch(1);
    l->addLayout(dots);
    l->addStretch(1);
    return card(uiText("收件匣"), uiText("對話與回覆速度"), Icon::forum, u"service"_s, box);
}

} // namespace tovalia

#include "moc_report_card_views.cpp"
