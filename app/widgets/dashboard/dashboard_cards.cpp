/*
 * Builds the dashboard's cards from facts passed in by the caller. Helper functions turn the facts
 * into ready figures and texts, and the constructors here lay those out as widgets, so a card
 * mostly shows a snapshot of its moment of creation. QuotaCard is the exception: it rebuilds its
 * gauges when the shared quota changes. Clicks leave through callbacks given to the constructors,
 * either a navigation target or a plain action. The custom painted pieces mostly read the theme
 * while painting, so a repaint picks up its current colours.
 */
#include "widgets/dashboard/dashboard_cards.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/ai/ai_models.h"
#include "theme/app_theme.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"
#include "widgets/common/meters.h"
#include "widgets/common/shared_quota.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/status_pill.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeroStatsFrom = 720;

KitText *plainText(const QString &value, const TextStyle &style, QWidget *parent = nullptr)
{
    // Names, messages and other outside text pass through here. Plain format makes markup
    // characters in them appear as typed instead of being interpreted.
    auto *t = new KitText(value, style, parent);
    t->setTextFormat(Qt::PlainText);
    return t;
}

KitText *mutedText(const QString &value, TextRole role = TextRole::bodySmall)
{
    KitText *t = plainText(value, textStyle(role));
    // The colour is given as a function of the theme, not as a fixed value, so it can be worked
    // out again for another theme.
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    return t;
}

QVBoxLayout *vbox(QWidget *owner, int spacing, const QMargins &margins = {})
{
    // Passing the owner to the constructor installs the layout on it, so the owner must not have
    // one yet. Margins are set explicitly because Qt's style defaults are not zero.
    auto *l = new QVBoxLayout(owner);
    l->setContentsMargins(margins);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout *hbox(QWidget *owner, int spacing, const QMargins &margins = {})
{
    auto *l = new QHBoxLayout(owner);
    l->setContentsMargins(margins);
    l->setSpacing(spacing);
    return l;
}

QColor toneColour(const AppTheme &t, StatusTone tone) { return toneSolid(t, tone); }

Icon iconFor(const QString &key)
{
    // Built once, on the first call, and shared by the checklist and the recent rows. A key
    // missing from the table falls back to the bell.
    static const QHash<QString, Icon> icons = {
        {u"link"_s, Icon::link},          {u"book"_s, Icon::menuBook},
        {u"services"_s, Icon::category},  {u"storefront"_s, Icon::store},
        {u"grid"_s, Icon::gridView},      {u"bell"_s, Icon::bell},
        {u"event_available"_s, Icon::eventAvailable}, {u"event_busy"_s, Icon::eventBusy},
        {u"update"_s, Icon::update},      {u"support_agent"_s, Icon::agent},
        {u"warning"_s, Icon::warning},
    };
    return icons.value(key, Icon::bell);
}

QColor gaugeColour(const AppTheme &t, GaugeColour colour, const QString &group)
{
    switch (colour) {
    case GaugeColour::muted:
        return t.scheme.onSurfaceVariant;
    case GaugeColour::error:
        return t.scheme.error;
    case GaugeColour::warning:
        return t.tokens.warning;
    // Leaves the switch for the return below, which is the one case that uses the group argument.
    case GaugeColour::group:
        break;
    }
    return t.tokens.groupColor(group).solid;
}

// A thin vertical rule between gauges.
class GaugeDivider : public QWidget {
public:
    GaugeDivider()
    {
        setFixedSize(1, 150);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// Today's bar: each segment proportional to its count, 2-pixel gaps, a neutral rest.
class TodayBar : public QWidget {
public:
    // The figures are copied, so the bar does not depend on the card's own copy.
    explicit TodayBar(const TodayFigures &f) : m_f(f) { setFixedHeight(10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        // The clip rounds the ends of the whole bar. The blocks are plain rectangles and need no
        // corners of their own.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 5, 5);
        p.setClipPath(clip);
        p.fillRect(rect(), t.tokens.subtleFill);
        // A day without bookings shows the bare ground.
        if (m_f.total <= 0)
            return;
        struct Block {
            qint64 count;
            QColor colour;
        };
        QList<Block> blocks;
        for (const TodaySegment &s : m_f.segments) {
            // Empty segments are left out entirely; otherwise each would still cost a 2-pixel gap.
            if (s.count > 0)
                blocks.append({s.count, toneColour(t, s.tone)});
        }
        if (m_f.rest > 0)
            blocks.append({m_f.rest, t.tokens.borderStrong});
        // Widths are shares of this sum, not of m_f.total, so the blocks fill the bar even if the
        // two numbers differ.
        qint64 sum = 0;
        for (const Block &b : blocks)
            sum += b.count;
        // Guards the division below and the gap count, which would be negative for an empty list.
        if (sum <= 0)
            return;
        // One gap fewer than there are blocks. With counts 3 and 1 in a width of 202, the gap
        // takes 2 and leaves 200. The blocks are then 150 and 50 wide, starting at 0 and 152.
        const qreal gaps = 2.0 * (blocks.size() - 1);
        // Keeps a bar narrower than its gaps from producing negative widths.
        const qreal usable = std::max<qreal>(0, width() - gaps);
        qreal x = 0;
        for (const Block &b : blocks) {
            const qreal w = usable * static_cast<qreal>(b.count) / static_cast<qreal>(sum);
            p.fillRect(QRectF(x, 0, w, height()), b.colour);
            x += w + 2;
        }
    }

private:
    TodayFigures m_f;
};

// A round mark: the dot of a legend cell or the banner's status.
class Dot : public QWidget {
public:
    Dot(int size, std::function<QColor()> colour, bool glow = false) : m_colour(std::move(colour)), m_glow(glow)
    {
        // A glow needs 3 more pixels on each side. A size of 7 gives a widget of 13, a dot of
        // radius 3.5 and a halo of radius 6.5, which just fits.
        setFixedSize(glow ? size + 6 : size, glow ? size + 6 : size);
        m_size = size;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is asked for at each paint, so a callback that reads the theme stays current.
        const QColor c = m_colour();
        const QPointF centre = QRectF(rect()).center();
        // The halo goes first, so the solid dot covers its middle.
        if (m_glow) {
            QColor halo = c;
            halo.setAlphaF(0.35);
            p.setPen(Qt::NoPen);
            p.setBrush(halo);
            p.drawEllipse(centre, m_size / 2.0 + 3, m_size / 2.0 + 3);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(centre, m_size / 2.0, m_size / 2.0);
    }

private:
    std::function<QColor()> m_colour;
    bool m_glow;
    int m_size = 0;
};

// A box with a tone's ground: the today footer.
class ToneBox : public KitPressable {
public:
    explicit ToneBox(StatusTone tone) : m_tone(tone) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up on painting from the stored tone, not kept as a colour.
        const ToneColors c = toneColors(currentTheme(), m_tone);
        p.setPen(Qt::NoPen);
        p.setBrush(c.background);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    StatusTone m_tone;
};

// One step of the first-time setup: a numbered circle, a line down to the next, label and detail.
class StepRow : public QWidget {
public:
    StepRow(int index, const SetupStep &step, bool current, bool last) : m_index(index), m_done(step.done),
                                                                          m_current(current), m_last(last)
    {
        // The left margin of 40 clears the 28-pixel circle and leaves 12 between it and the text.
        // The bottom margin of the steps before the last gives the connecting line some length.
        auto *l = vbox(this, 2, QMargins(40, 4, 0, last ? 0 : 14));
        TextStyle title = textStyle(TextRole::titleSmall);
        if (current)
            title = title.withWeight(600);
        l->addWidget(plainText(step.label, title));
        KitText *detail = mutedText(step.detail);
        detail->setMaxLines(2);
        l->addWidget(detail);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        const QRectF circle(0, 0, 28, 28);
        // The line starts 2 pixels below the circle and runs to the bottom edge. SetupCard stacks
        // the rows without spacing, so it reaches the next circle. It takes the primary colour
        // once this step is done.
        if (!m_last) {
            p.setPen(QPen(m_done ? t.scheme.primary : t.tokens.border, 2));
            p.drawLine(QPointF(14, 30), QPointF(14, height()));
        }
        // Done is tested before current, so a finished step shows the check mark and no number
        // even if it is also marked current.
        if (m_done) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.scheme.primary);
            p.drawEllipse(circle);
            paintLineIcon(p, Icon::check, circle.adjusted(6, 6, -6, -6), t.scheme.onPrimary);
            return;
        }
        if (m_current) {
            QColor tint = t.scheme.primary;
            tint.setAlphaF(t.isDark() ? 0.22 : 0.12);
            p.setPen(QPen(t.scheme.primary, 1.5));
            p.setBrush(tint);
        } else {
            p.setPen(QPen(t.tokens.borderStrong, 1.5));
            p.setBrush(Qt::NoBrush);
        }
        // Drawn in by half the 1.5 pen width, so the outline stays inside the 28-pixel circle.
        p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(m_current ? t.scheme.primary : t.scheme.onSurfaceVariant);
        // The index counts from 0, the steps shown to the user from 1.
        p.drawText(circle, Qt::AlignCenter, QString::number(m_index + 1));
    }

private:
    int m_index;
    bool m_done;
    bool m_current;
    bool m_last;
};

// A round check mark for a done checklist row.
class CheckMark : public QWidget {
public:
    CheckMark() { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        p.setPen(Qt::NoPen);
        p.setBrush(t.tokens.successContainer);
        p.drawEllipse(QRectF(rect()));
        // Insets of 8 leave a 16-pixel icon in the middle of the 32-pixel disc.
        paintLineIcon(p, Icon::check, QRectF(rect()).adjusted(8, 8, -8, -8), t.tokens.success);
    }
};

// A row of two cells or one; a lone cell keeps half the width.
QWidget *pairRows(const QList<QWidget *> &cells, int columns, int spacing)
{
    auto *box = new QWidget;
    auto *rows = vbox(box, spacing);
    // The step is the column count, so columns must be at least 1 for the loop to advance. Five
    // cells in 2 columns give rows of two, two and one.
    for (int i = 0; i < cells.size(); i += columns) {
        auto *line = new QWidget;
        auto *l = hbox(line, spacing);
        for (int j = 0; j < columns; ++j) {
            if (i + j < cells.size())
                l->addWidget(cells[i + j], 1);
            else
                l->addStretch(1);
        }
        rows->addWidget(line);
    }
    return box;
}

} // namespace

// ---- HeroButton

HeroButton::HeroButton(const QIcon &icon, const QString &label, bool primary, int badge, QWidget *parent)
    : QAbstractButton(parent), m_primary(primary), m_badge(badge)
{
    // Icon and label are stored in the QAbstractButton base. sizeHint() and paintEvent() read them
    // back from there, so no copies are held.
    setIcon(icon);
    setText(label);
    setFixedHeight(40);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize HeroButton::sizeHint() const
{
    // The font must match the one paintEvent() sets; otherwise the measured width would not fit
    // the drawn label.
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    // A temporary badge is built just to measure it. The 8 is the gap before it, and a count of
    // zero or less takes no room.
    const int badgeWidth = m_badge > 0 ? CountBadge(m_badge).sizeHint().width() + 8 : 0;
    // Left margin 16, icon 18, gap 8, label, badge and right margin 18. A label 60 wide without a
    // badge gives 120. paintEvent() uses the same offsets, so a change here has to be made there
    // as well.
    return {16 + 18 + 8 + textWidth + badgeWidth + 18, 40};
}

void HeroButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Half a pixel inwards, so a 1-pixel outline falls on whole pixels and is not cut at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill;
    QColor fg;
    if (m_primary) {
        // The colours are fixed, not themed, because the button sits on the hero's own dark
        // gradient. Hover brightens the button only while it is enabled.
        fill = m_hovered && isEnabled() ? QColor(0xE6, 0xF0, 0xFF) : QColor(Qt::white);
        fg = QColor(0x10, 0x1A, 0x2E);
        p.setPen(Qt::NoPen);
    } else {
        fill = QColor(255, 255, 255, m_hovered && isEnabled() ? 46 : 26);
        fg = QColor(Qt::white);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    }
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 11, 11);
    }
    int x = 16;
    paintIcon(p, icon(), QRectF(x, 11, 18, 18), fg);
    // Past the 18-pixel icon and its gap of 8, so the label starts at 42.
    x += 26;
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(fg);
    const int w = QFontMetrics(f).horizontalAdvance(text());
    // Two spare pixels keep rounding in the measured width from cutting off the last glyph.
    p.drawText(QRect(x, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_badge > 0) {
        CountBadge badge(m_badge);
        const QSize s = badge.sizeHint();
        // The painter's origin moves to the badge's place, centred vertically, so the badge can be
        // rendered at point zero. Nothing may be drawn after this in button coordinates without
        // undoing the shift.
        p.translate(x + w + 8, (height() - s.height()) / 2);
        badge.resize(s);
        // DrawChildren without the window background flag keeps the badge's backdrop from covering
        // the button's fill.
        badge.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void HeroButton::enterEvent(QEnterEvent *event)
{
    // Hover is tracked by hand because paintEvent() draws everything itself. The flag has no
    // effect until update() asks for a repaint.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeroButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HeroButton::changeEvent(QEvent *event)
{
    // The constructor sets the hand cursor, so it has to be swapped when the button is disabled
    // and restored afterwards.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

// ---- DashboardHero

DashboardHero::DashboardHero(const QString &userName, const DashboardFacts &facts, const QDateTime &localNow,
                             DashboardGo go, std::function<void()> setupAction, QWidget *parent)
    : QWidget(parent), m_live(facts.deployed && facts.live)
{
    // Starts vertical. placeStats() later flips the direction of this same layout, so the widgets
    // are never rebuilt for another width.
    m_body = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_body->setContentsMargins(28, 24, 28, 24);
    m_body->setSpacing(20);

    m_text = new QWidget;
    auto *text = vbox(m_text, 8);
    const QColor light(255, 255, 255);
    const QColor faint(255, 255, 255, 178);

    auto *status = new QWidget;
    auto *statusRow = hbox(status, 8);
    // A local copy lets the dot's callback capture the value alone, without holding on to this
    // widget.
    const bool live = m_live;
    statusRow->addWidget(new Dot(7, [live] { return live ? QColor(0x3D, 0xD6, 0x8C) : QColor(255, 255, 255, 110); },
                                 live));
    // The running note is appended only when the service is both deployed and live, the same
    // condition that gives the dot its green colour and glow.
    QString line = dashboardBannerDate(localNow.date());
    if (live)
        line += u" · AI 客服運作中"_s;
    KitText *date = plainText(line, textStyle(TextRole::labelLarge));
    date->setFixedColor(faint);
    statusRow->addWidget(date);
    statusRow->addStretch(1);
    text->addWidget(status);

    KitText *greeting = plainText(dashboardGreeting(localNow.time()) + u"，"_s + userName,
                                  textStyle(TextRole::headlineSmall).withWeight(700));
    greeting->setFixedColor(light);
    // A long user name is held to one line and cannot push the rest down.
    greeting->setMaxLines(1);
    text->addWidget(greeting);

    m_summary = plainText(dashboardSummary(facts), textStyle(TextRole::bodyMedium));
    m_summary->setFixedColor(faint);
    m_summary->setWordWrap(true);
    text->addWidget(m_summary);

    const QList<HeroButtonPlan> buttons = dashboardHeroButtons(facts);
    // Without planned buttons no row is made, so its top margin of 8 does not appear either.
    if (!buttons.isEmpty()) {
        auto *row = new QWidget;
        auto *flow = hbox(row, 10, QMargins(0, 8, 0, 0));
        for (const HeroButtonPlan &plan : buttons) {
            const Icon icon = plan.kind == HeroButtonKind::setup  ? Icon::rocket
                              : plan.kind == HeroButtonKind::inbox ? Icon::forum
                                                                   : Icon::calendar;
            // The badge count is 64-bit while the button takes an int. Capping at INT_MAX keeps a
            // huge count from wrapping to a negative number, which would hide the badge.
            auto *b = new HeroButton(lineIcon(icon), plan.label, plan.primary, static_cast<int>(std::min<qint64>(plan.badge, INT_MAX)));
            if (plan.kind == HeroButtonKind::setup) {
                // Without a callback the setup button is shown but disabled.
                b->setEnabled(static_cast<bool>(setupAction));
                connect(b, &QAbstractButton::clicked, this, [setupAction] {
                    if (setupAction)
                        setupAction();
                });
            } else {
                // Setup was handled above, so a kind other than inbox ends up at the calendar. The
                // target is copied into the lambda, as the plan is gone by the time of a click.
                const QString target = plan.kind == HeroButtonKind::inbox ? u"inbox.all"_s : u"bookings.calendar"_s;
                connect(b, &QAbstractButton::clicked, this, [go, target] { go(target); });
            }
            m_buttons.append(b);
            flow->addWidget(b);
        }
        flow->addStretch(1);
        text->addWidget(row);
    }
    m_body->addWidget(m_text, 1);

    const QList<HeroStat> stats = dashboardHeroStats(facts);
    // With no figures m_stats stays null. placeStats(), resizeEvent() and paintEvent() each test
    // for that.
    if (!stats.isEmpty()) {
        m_stats = new QWidget;
        auto *cells = hbox(m_stats, 0, QMargins(4, 12, 4, 12));
        for (int i = 0; i < stats.size(); ++i) {
            // A rule goes before each cell except the first, so n cells have n - 1 rules.
            if (i > 0) {
                auto *rule = new QWidget;
                rule->setFixedWidth(1);
                rule->setAutoFillBackground(true);
                QPalette pal = rule->palette();
                pal.setColor(QPalette::Window, QColor(255, 255, 255, 40));
                rule->setPalette(pal);
                cells->addWidget(rule);
            }
            auto *cell = new QWidget;
            auto *c = vbox(cell, 2, QMargins(18, 0, 18, 0));
            KitText *label = plainText(stats[i].label, textStyle(TextRole::labelMedium));
            label->setFixedColor(faint);
            c->addWidget(label);
            KitText *value = plainText(stats[i].value + u' ' + stats[i].unit, textStyle(TextRole::headlineSmall).withWeight(700));
            value->setFixedColor(stats[i].highlight ? QColor(0xFF, 0xC1, 0x4D) : light);
            c->addWidget(value);
            cells->addWidget(cell);
        }
        // The panel's ground is painted by the hero behind this widget. Filling it here would
        // cover that.
        m_stats->setAutoFillBackground(false);
        m_body->addWidget(m_stats, 0, Qt::AlignVCenter);
    }
    // A first placement with the width at construction. resizeEvent() corrects it once the real
    // width is known.
    placeStats();
}

void DashboardHero::placeStats()
{
    // The width test is shared with resizeEvent(), and both must pass the same arguments.
    // Otherwise the comparison with m_beside would give wrong results.
    const bool beside = m_stats && dashboardHeroStatsBeside(width(), 1);
    m_body->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_body->setSpacing(beside ? 24 : 20);
    // Beside the text the panel is centred vertically; below it the panel stays at the left at its
    // own width instead of stretching.
    if (m_stats)
        m_body->setAlignment(m_stats, beside ? Qt::AlignVCenter : Qt::AlignLeft);
    m_beside = beside;
}

void DashboardHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Lays out again only when the answer flips. Resizing within one arrangement leaves the
    // direction and spacing as they are.
    if (m_stats && dashboardHeroStatsBeside(width(), 1) != m_beside)
        placeStats();
}

void DashboardHero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = currentTheme().isDark();
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, dark ? QColor(0x16, 0x24, 0x3E) : QColor(0x14, 0x2A, 0x52));
    g.setColorAt(1, dark ? QColor(0x0E, 0x3A, 0x4A) : QColor(0x1C, 0x5D, 0x8C));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 18, 18);
    if (m_stats) {
        // m_stats is a direct child, so its geometry is already in the hero's coordinates.
        // Painting here puts the translucent panel over the gradient and under the labels.
        const QRect s = m_stats->geometry();
        p.setBrush(QColor(255, 255, 255, 20));
        p.setPen(QPen(QColor(255, 255, 255, 36), 1));
        p.drawRoundedRect(QRectF(s).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
}

// ---- DashboardGrid

DashboardGrid::DashboardGrid(int columns, const QList<QWidget *> &tiles, QWidget *parent)
    : QWidget(parent), m_columns(std::max(1, columns))
{
    // The column count is raised to at least 1 in the initialiser, so the loop below advances for
    // zero or negative input too.
    auto *rows = vbox(this, 16);
    for (int i = 0; i < tiles.size(); i += m_columns) {
        auto *line = new QWidget;
        auto *l = hbox(line, 16);
        // The inner bound stops at the last tile, and no filler is added. Five tiles in 3 columns
        // give a row of three and a row of two, and those two share the full width, unlike in
        // pairRows().
        for (int j = i; j < std::min<qsizetype>(tiles.size(), i + m_columns); ++j)
            l->addWidget(tiles[j], 1);
        rows->addWidget(line);
    }
}

// ---- TodayCard

TodayCard::TodayCard(const TodayBookings &today, std::function<void()> calendar, std::function<void()> list,
                     QWidget *parent)
    : SectionCard(u"今日預約"_s, lineIcon(Icon::eventNote), nullptr, QMargins(20, 16, 20, 20), true, parent),
      m_figures(dashboardTodayFigures(today))
{
    // The calendar callback is called without a test, so it must be set. The list callback is
    // needed only when the footer opens the list.
    setGroupKey(u"bookings"_s);
    setSubtitle(m_figures.subtitle);
    QPushButton *open = textButton(u"開啟日曆"_s);
    connect(open, &QPushButton::clicked, this, [calendar] { calendar(); });
    setTrailing(open);

    auto *content = new QWidget;
    auto *col = vbox(content, 14);

    auto *head = new QWidget;
    auto *h = hbox(head, 8);
    KitText *rate = plainText(m_figures.rate, textStyle(TextRole::displaySmall).withWeight(700));
    // Bottom alignment sets the small captions level with the foot of the large rate.
    h->addWidget(rate, 0, Qt::AlignBottom);
    h->addWidget(mutedText(u"完成率"_s, TextRole::bodyMedium), 0, Qt::AlignBottom);
    h->addStretch(1);
    h->addWidget(mutedText(m_figures.totalText, TextRole::bodyMedium), 0, Qt::AlignBottom);
    col->addWidget(head);
    col->addWidget(new TodayBar(m_figures));

    auto *legend = new QWidget;
    auto *lg = hbox(legend, 12);
    for (const TodaySegment &s : m_figures.segments) {
        auto *cell = new QWidget;
        auto *c = vbox(cell, 4);
        auto *top = new QWidget;
        auto *t = hbox(top, 6);
        // Tone and count test are copied out, because the dot's callback runs at paint time, long
        // after the loop variable is gone.
        const StatusTone tone = s.tone;
        // A segment with nothing in it keeps its cell but loses its colour: the dot turns to the
        // border tone and the number is muted.
        const bool some = s.count >= 1;
        t->addWidget(new Dot(8, [tone, some] {
            return some ? toneSolid(currentTheme(), tone) : currentTokens().borderStrong;
        }), 0, Qt::AlignVCenter);
        KitText *label = mutedText(s.label);
        label->setMaxLines(1);
        t->addWidget(label, 1);
        c->addWidget(top);
        KitText *count = plainText(QString::number(s.count), textStyle(TextRole::titleLarge).withWeight(700));
        if (!some)
            count->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
        c->addWidget(count);
        // Equal weights keep the legend columns the same width whatever their labels.
        lg->addWidget(cell, 1);
    }
    col->addWidget(legend);

    // One flag drives the whole footer. If it opens the list, the box has the warning tone, an
    // hourglass, a call to act and a click handler; if not, it is a neutral line with a check
    // icon.
    auto *footer = new ToneBox(m_figures.footerOpensList ? StatusTone::warning : StatusTone::neutral);
    auto *f = hbox(footer, 8, QMargins(14, 10, 14, 10));
    const StatusTone footTone = m_figures.footerOpensList ? StatusTone::warning : StatusTone::neutral;
    f->addWidget(new KitIconView(lineIcon(m_figures.footerOpensList ? Icon::hourglass : Icon::checkCircle), 18,
                                 [footTone] { return toneColors(currentTheme(), footTone).foreground; }));
    KitText *footText = plainText(m_figures.footerText, textStyle(TextRole::bodyMedium));
    footText->setColorFn([footTone](const AppTheme &th) { return toneColors(th, footTone).foreground; });
    f->addWidget(footText, 1);
    if (m_figures.footerOpensList) {
        KitText *go = plainText(u"前往確認"_s, textStyle(TextRole::labelLarge));
        go->setColorFn([](const AppTheme &th) { return toneColors(th, StatusTone::warning).foreground; });
        f->addWidget(go);
        f->addWidget(new KitIconView(lineIcon(Icon::chevronRight), 16,
                                     [] { return toneColors(currentTheme(), StatusTone::warning).foreground; }));
        // Only this branch makes the box clickable, so the neutral footer does not react to the
        // pointer.
        footer->setClickable(true);
        connect(footer, &KitPressable::clicked, this, [list] { list(); });
    }
    m_footer = footer;
    col->addWidget(footer);
    // Takes up spare height, so a card stretched by a taller neighbour keeps its content at the
    // top.
    col->addStretch(1);
    setContent(content);
}

// ---- DashboardGauge

DashboardGauge::DashboardGauge(const GaugeFigures &figures, QWidget *parent) : KitPressable(parent), m_figures(figures)
{
    auto *col = vbox(this, 6, QMargins(8, 4, 8, 4));
    auto *ring = new RingMeter(figures.fill, 104, 10);
    const GaugeColour colour = figures.colour;
    // The colour group comes from the title: one beginning with "LINE" uses the line group, others
    // the ai group. A reworded title can therefore change the ring's colour.
    const QString group = figures.title.startsWith(u"LINE"_s) ? u"line"_s : u"ai"_s;
    ring->setColor(gaugeColour(currentTheme(), colour, group));
    auto *centre = new QWidget;
    auto *c = vbox(centre, 0);
    // The factor 4/3 converts points to pixels at 96 dpi, so 18 points become 24 pixels. The size
    // depends on the value's text, which has to fit inside the ring.
    m_value = plainText(figures.value, textStyle(TextRole::titleLarge)
                                           .withSize(dashboardGaugeValuePointSize(figures.value) * 4.0 / 3.0)
                                           .withWeight(700));
    m_value->setTextAlignment(Qt::AlignHCenter);
    // Together with the stretch below, this centres value and unit vertically, whether or not
    // there is a unit.
    c->addStretch(1);
    c->addWidget(m_value, 0, Qt::AlignHCenter);
    if (!figures.unit.isEmpty())
        c->addWidget(mutedText(figures.unit), 0, Qt::AlignHCenter);
    c->addStretch(1);
    ring->setCenter(centre);
    col->addWidget(ring, 0, Qt::AlignHCenter);
    col->addWidget(plainText(figures.title, textStyle(TextRole::titleSmall).withWeight(600)), 0, Qt::AlignHCenter);
    KitText *sub = mutedText(figures.subtitle);
    sub->setMaxLines(1);
    sub->setTextAlignment(Qt::AlignHCenter);
    col->addWidget(sub, 0, Qt::AlignHCenter);
    // An empty text means no pill at all, so no blank capsule appears.
    if (!figures.pill.isEmpty()) {
        auto *pill = new StatusPill(figures.pill, figures.pillTone);
        if (figures.pillShared)
            pill->setIcon(lineIcon(Icon::people));
        col->addWidget(pill, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    setToolTip(plainToolTip(figures.tooltip));
    // The figures decide whether the gauge reacts to clicks. What a click does is connected by the
    // card that owns it.
    setClickable(figures.clickable);
}

// ---- QuotaCard

QuotaCard::QuotaCard(std::optional<AiQuota> ai, std::optional<LineQuota> line, bool showLine,
                     std::function<void()> tap, QWidget *parent)
    : SectionCard(u"額度"_s, lineIcon(Icon::dashboard), nullptr, QMargins(20, 16, 20, 20), true, parent),
      m_ai(std::move(ai)), m_line(std::move(line)), m_showLine(showLine), m_tap(std::move(tap))
{
    setGroupKey(u"ai"_s);
    setSubtitle(u"每天 08:00 重置 AI 額度；LINE 訊息每月計算"_s);
    // The first build may come before the card has its final place among the widgets, so a shared
    // quota may not be found yet. showEvent() looks again.
    rebuild();
}

QList<DashboardGauge *> QuotaCard::gauges() const
{
    // Searches the latest row only, so gauges from a replaced row are not returned. Before the
    // first build the list is empty.
    return m_row ? m_row->findChildren<DashboardGauge *>() : QList<DashboardGauge *>();
}

void QuotaCard::showEvent(QShowEvent *event)
{
    SectionCard::showEvent(event);
    // Connects at most once, however often the card is shown. A card without AI figures, or with
    // an external provider, has no use for the shared quota.
    if (m_listening || !m_ai || m_ai->external())
        return;
    // If none is found the flag stays false, and the next show tries again.
    if (SharedQuotaController *shared = SharedQuotaScope::of(this)) {
        m_listening = true;
        connect(shared, &SharedQuotaController::changed, this, &QuotaCard::rebuild);
        // Brings the gauges up to date at once, without waiting for the first change signal.
        rebuild();
    }
}

void QuotaCard::rebuild()
{
    // Builds a complete new row each time instead of updating gauges in place, so callers should
    // ask gauges() again after a change.
    auto *row = new QWidget;
    auto *r = hbox(row, 12);
    if (m_ai) {
        // Stays empty for an external provider or without a shared controller. dashboardAiGauge()
        // then has only the card's own quota to work from.
        std::optional<SharedQuota> figures;
        if (!m_ai->external()) {
            if (SharedQuotaController *shared = SharedQuotaScope::of(this))
                figures = shared->combine(m_ai->used, m_ai->limit);
        }
        const QString model = m_ai->model.isEmpty() ? QString() : AiProvider::displayModel(m_ai->model);
        auto *gauge = new DashboardGauge(dashboardAiGauge(*m_ai, figures, model));
        // Only the AI gauge is connected to the tap callback, and an empty callback makes the
        // click do nothing.
        connect(gauge, &KitPressable::clicked, this, [this] {
            if (m_tap)
                m_tap();
        });
        r->addWidget(gauge, 1);
    }
    if (m_showLine) {
        // The divider belongs between two gauges, so a lone LINE gauge goes without it.
        if (m_ai)
            r->addWidget(new GaugeDivider, 0, Qt::AlignVCenter);
        // m_line may be empty here. The gauge is still shown, and dashboardLineGauge() decides
        // what it says.
        r->addWidget(new DashboardGauge(dashboardLineGauge(m_line)), 1);
    }
    setContent(row);
    m_row = row;
}

// ---- SetupChecklistCard

SetupChecklistCard::SetupChecklistCard(const SetupFacts &facts, int columns, DashboardGo go, QWidget *parent)
    : AppCard(nullptr, QMargins(0, 0, 0, 0), parent), m_checklist(dashboardChecklist(facts))
{
    auto *content = new QWidget;
    auto *col = vbox(content, 0);

    auto *head = new QWidget;
    auto *h = hbox(head, 16, QMargins(20, 18, 20, 18));
    auto *ring = new RingMeter(m_checklist.fill, 48, 5);
    KitText *progress = plainText(m_checklist.progress, textStyle(TextRole::labelLarge).withWeight(700));
    progress->setTextAlignment(Qt::AlignCenter);
    // The progress text sits inside the ring and takes no room beside it.
    ring->setCenter(progress);
    h->addWidget(ring, 0, Qt::AlignVCenter);
    auto *words = new QWidget;
    auto *w = vbox(words, 2);
    w->addWidget(plainText(u"完成設定"_s, textStyle(TextRole::titleMedium).withWeight(600)));
    KitText *left = mutedText(m_checklist.text, TextRole::bodyMedium);
    left->setWordWrap(true);
    w->addWidget(left);
    h->addWidget(words, 1);
    col->addWidget(head);

    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    col->addWidget(rule);

    QList<QWidget *> cells;
    // Done and open rows share one frame, so they line up in the grid. Only open ones get a hint,
    // an arrow and a click.
    for (const ChecklistRow &row : m_checklist.rows) {
        auto *cell = new KitPressable;
        auto *c = hbox(cell, 12, QMargins(12, 10, 12, 10));
        if (row.done) {
            c->addWidget(new CheckMark, 0, Qt::AlignVCenter);
            KitText *label = mutedText(row.item.label, TextRole::bodyMedium);
            label->setMaxLines(1);
            c->addWidget(label, 1, Qt::AlignVCenter);
            c->addWidget(mutedText(u"已完成"_s), 0, Qt::AlignVCenter);
        } else {
            auto *chip = new IconChip(lineIcon(iconFor(row.item.icon)), 32);
            // The navigation target also serves as the chip's colour group.
            chip->setGroupKey(row.item.target);
            c->addWidget(chip, 0, Qt::AlignVCenter);
            auto *texts = new QWidget;
            auto *t = vbox(texts, 1);
            KitText *label = plainText(row.item.label, textStyle(TextRole::bodyMedium).withWeight(600));
            label->setMaxLines(1);
            t->addWidget(label);
            KitText *hint = mutedText(row.item.hint);
            hint->setMaxLines(1);
            t->addWidget(hint);
            c->addWidget(texts, 1, Qt::AlignVCenter);
            c->addWidget(new KitIconView(lineIcon(Icon::arrowForward), 18,
                                         [] { return currentScheme().onSurfaceVariant; }),
                         0, Qt::AlignVCenter);
            // Copied for the lambda, since the loop's reference does not live until the click.
            const QString target = row.item.target;
            cell->setClickable(true);
            connect(cell, &KitPressable::clicked, this, [go, target] { go(target); });
        }
        // Finished rows are kept here too, so the positions in m_rows match those in
        // m_checklist.rows.
        m_rows.append(cell);
        cells.append(cell);
    }
    // With an odd number of rows in two columns, the last one keeps half the width.
    QWidget *grid = pairRows(cells, columns, 8);
    // pairRows() leaves zero margins, so the inset from the card's edge is added on its layout
    // here.
    grid->layout()->setContentsMargins(12, 12, 12, 12);
    col->addWidget(grid);
    setChild(content);
    // The lambda is called on the spot, so the rule takes the border colour of the theme in use
    // now.
    rule->setPalette([] {
        QPalette p;
        p.setColor(QPalette::Window, currentTokens().border);
        return p;
    }());
}

// ---- SetupCard

SetupCard::SetupCard(WorkspaceController *ws, std::function<void()> setupAction, QWidget *parent)
    : SectionCard(u"開始使用"_s, lineIcon(Icon::rocket), nullptr, QMargins(20, 16, 20, 20), true, parent),
      m_steps(dashboardSetupSteps(ws ? ws->workspace() : std::nullopt))
{
    setGroupKey(u"overview"_s);
    setSubtitle(u"依序完成以下步驟，LINE 客服就會在你的 Cloudflare 帳號上 24 小時運作。"_s);
    QPushButton *action = filledButton(m_steps.actionLabel);
    // Needs a controller, a finished load and a callback. Before loading ends the steps do not yet
    // reflect the real workspace.
    action->setEnabled(ws && ws->loaded() && setupAction);
    connect(action, &QPushButton::clicked, this, [setupAction] {
        if (setupAction)
            setupAction();
    });
    setTrailing(action);
    m_action = action;

    auto *content = new QWidget;
    auto *col = vbox(content, 0);
    // Spacing is 0 in this column, so each step's connecting line meets the next circle. The last
    // row is told to draw none.
    for (int i = 0; i < m_steps.steps.size(); ++i) {
        col->addWidget(new StepRow(i, m_steps.steps[i], i == m_steps.current,
                                   i == m_steps.steps.size() - 1));
    }
    // Three tests in order: a controller, an error, and a text in it. The earlier ones make the
    // dereferences after them valid.
    if (ws && ws->error() && !ws->error()->isEmpty()) {
        KitText *error = plainText(*ws->error(), textStyle(TextRole::bodySmall));
        error->setWordWrap(true);
        error->setColorFn([](const AppTheme &th) { return th.tokens.errorText; });
        col->addSpacing(12);
        col->addWidget(error);
    }
    col->addStretch(1);
    setContent(content);
}

// ---- CloudCard

CloudCard::CloudCard(WorkspaceController *ws, std::function<void()> upgrade, DashboardGo go, QWidget *parent)
    : SectionCard(u"雲端客服"_s, lineIcon(Icon::cloud), nullptr, QMargins(20, 16, 20, 20), true, parent),
      m_figures(dashboardCloudCard(ws ? ws->workspace() : std::nullopt, ws ? ws->cloud() : std::nullopt,
                                   ws && ws->isOwner(), ws && ws->can(u"settings"_s)))
{
    // A null controller is allowed. The figures were then computed from empty workspace and cloud
    // values, with no owner or settings rights.
    setGroupKey(u"settings.cloud"_s);
    setSubtitle(u"在你的 Cloudflare 帳號上 24 小時運作"_s);
    auto *trailing = new QWidget;
    auto *t = hbox(trailing, 6);
    t->addWidget(new StatusPill(m_figures.pill, m_figures.pillTone), 0, Qt::AlignVCenter);
    QToolButton *reload = iconButton(lineIcon(Icon::refresh), u"重新整理"_s, 18);
    // The button may outlive the controller, so the click goes through a guarded pointer and does
    // nothing once the controller is gone.
    QPointer<WorkspaceController> wsp(ws);
    connect(reload, &QToolButton::clicked, this, [wsp] {
        if (wsp)
            startDetached(wsp->load(), "workspace reload");
    });
    t->addWidget(reload);
    setTrailing(trailing);

    auto *content = new QWidget;
    auto *col = vbox(content, 10);
    for (const CloudCardRow &row : m_figures.rows) {
        auto *kv = new KeyValueRow(row.label, row.value, 118);
        // Values come from the workspace and are shown literally, without reading markup in them.
        kv->valueText()->setTextFormat(Qt::PlainText);
        col->addWidget(kv);
    }
    // Created with an empty value because a status pill takes its place. The stretch beside the
    // pill keeps it at its natural width.
    auto *lineRow = new KeyValueRow(u"LINE"_s, QString(), 118);
    auto *pillBox = new QWidget;
    auto *pb = hbox(pillBox, 0);
    pb->addWidget(new StatusPill(m_figures.lineConnected ? u"已連接"_s : u"尚未連接"_s,
                                 m_figures.lineConnected ? StatusTone::success : StatusTone::neutral));
    pb->addStretch(1);
    lineRow->setValueView(pillBox);
    col->addWidget(lineRow);

    // The update notice comes first. While there is one, the button to connect LINE is held back,
    // even if the figures ask for it.
    if (!m_figures.updateText.isEmpty()) {
        auto *notice = new Callout(m_figures.updateText, StatusTone::brand);
        notice->setIcon(lineIcon(Icon::systemUpdate));
        // The notice can appear without a button, so a member who gets no button still learns of
        // the update.
        if (m_figures.updateButton) {
            QPushButton *update = filledButton(u"更新"_s);
            connect(update, &QPushButton::clicked, this, [upgrade] {
                if (upgrade)
                    upgrade();
            });
            notice->setTrailing(update);
        }
        col->addSpacing(4);
        col->addWidget(notice);
    } else if (m_figures.connectLineButton) {
        QPushButton *connectLine = filledButton(u"連接 LINE 官方帳號"_s);
        connectLine->setIcon(lineIcon(Icon::link, QColor(Qt::white)));
        connect(connectLine, &QPushButton::clicked, this, [go] { go(u"line.connect"_s); });
        col->addSpacing(4);
        col->addWidget(connectLine, 0, Qt::AlignLeft);
    }
    // Independent of the branches above, so an error text can stand below either of them.
    if (!m_figures.message.isEmpty()) {
        KitText *message = plainText(m_figures.message, textStyle(TextRole::bodySmall));
        message->setWordWrap(true);
        message->setColorFn([](const AppTheme &th) { return th.tokens.errorText; });
        col->addWidget(message);
    }
    col->addStretch(1);
    setContent(content);
}

// ---- RecentCard

RecentCard::RecentCard(const QList<AppNotification> &recent, const QDateTime &now,
                       std::function<void(const AppNotification &)> open, QWidget *parent)
    : SectionCard(u"最近動態"_s, lineIcon(Icon::schedule), nullptr, QMargins(8, 8, 8, 12), true, parent)
{
    setGroupKey(u"overview"_s);
    auto *content = new QWidget;
    auto *col = vbox(content, 0);
    // The empty state takes the place of the rows; the loop below then has nothing to do.
    if (recent.isEmpty()) {
        EmptyState::Options options;
        options.groupKey = u"overview"_s;
        options.compact = true;
        col->addWidget(new EmptyState(lineIcon(Icon::bell), u"目前沒有新動態"_s,
                                      u"App 開啟後收到的新預約、取消改期與轉真人會顯示在這裡。"_s, options));
    }
    // Shows at most kDashboardRecentRows entries, taken from the front of the list in the order
    // given.
    for (qsizetype i = 0; i < std::min<qsizetype>(recent.size(), kDashboardRecentRows); ++i) {
        // A copy, because the click handler below needs the notification after the caller's list
        // may be gone.
        const AppNotification n = recent[i];
        const RecentStyle style = dashboardRecentStyle(n.type);
        const ToneColors colours = toneColors(currentTheme(), style.tone);
        auto *tile = new IconTile(lineIcon(iconFor(style.icon)), 32, colours.foreground, colours.background);
        // A body of only spaces counts as none. The row then gets no subtitle instead of an empty
        // second line.
        const QString body = n.body.trimmed();
        auto *age = mutedText(dashboardRecentAge(n.createdAt, now));
        auto *row = new ListRow(n.displayTitle(), tile, body.isEmpty() ? std::nullopt : std::optional<QString>(body),
                                age);
        row->setTappable(true);
        // A title or body cut short in a narrow card is read in full on hover.
        for (KitText *line : row->findChildren<KitText *>()) {
            // The age label is a child of the row as well and is skipped by comparing pointers.
            if (line != age)
                line->setToolTip(plainToolTip(line->text()));
        }
        connect(row, &KitPressable::clicked, this, [open, n] { open(n); });
        m_rows.append(row);
        col->addWidget(row);
    }
    col->addStretch(1);
    setContent(content);
}

// ---- IconTile

IconTile::IconTile(const QIcon &icon, int size, std::optional<QColor> foreground, std::optional<QColor> background,
                   QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_foreground(std::move(foreground)),
      m_background(std::move(background))
{
    // The tile is always square. paintEvent() relies on this when it centres the icon from m_size
    // alone.
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    // Without a given foreground the theme's primary colour is read at each paint, so such a tile
    // follows a theme change.
    const QColor fg = m_foreground.value_or(t.scheme.primary);
    QColor bg;
    if (m_background) {
        bg = *m_background;
    } else {
        // With no background given, a faint tint of the foreground is used. It is stronger in the
        // dark theme, where a weak tint would hardly show.
        bg = fg;
        bg.setAlphaF(t.isDark() ? 0.18 : 0.10);
    }
    // Radius and icon scale with the tile. A size of 32 gives a radius of 9.6 and an icon of 17.6,
    // placed 7.2 from the left and top.
    const qreal radius = m_size * 0.3;
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal icon = m_size * 0.55;
    paintIcon(p, m_icon, QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon), fg);
}

} // namespace tovalia

#include "moc_dashboard_cards.cpp"
