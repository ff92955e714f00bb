/*
 * Builds the status card and the row of facts that can stand in its footer. The card nests a body
 * (leading view, text, actions) over a rule and a footer; a resize decides whether the actions
 * stand beside the text or below it, and painting lays a corner glow over the card's own
 * background. The facts row has no layout object: cellsAt computes the cells for a given width,
 * and the height, the placing of the facts and the painted rules are all taken from it, so they
 * agree with one another.
 */
#include "widgets/shell/status_hero.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>
#include <algorithm>

namespace tovalia {

namespace {

constexpr int kLeadingGap = 16;
// The circle is centred on the card's top-right corner, so about a quarter of it falls inside the
// card.
constexpr int kGlowRadius = 170;

// A line one pixel high; its colour is read at each paint, so a repaint after a theme change picks
// up the new border colour.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// Empties the layout and disposes of its widgets. The widgets are hidden at once because
// deleteLater waits for the event loop, which also lets a widget's own signal handler lead here.
// The layout item does not own its widget, so it is deleted separately.
void clearFlow(FlowLayout *flow)
{
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

bool statusHeroActionsBeside(int contentWidth) { return contentWidth >= StatusHero::kActionsBesideFrom; }

// ---- StatusHero

StatusHero::StatusHero(QWidget *leading, const QString &title, QWidget *parent)
    : AppCard(nullptr, QMargins(), parent), m_leading(leading)
{
    auto *column = new QWidget;
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *body = new QWidget(column);
    m_main = new QBoxLayout(QBoxLayout::LeftToRight, body);
    // The padding belongs to the body and not to the outer column, so the rule and the footer run
    // across the column's full width.
    m_main->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_main->setSpacing(20);

    auto *content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(kLeadingGap);
    if (leading) {
        leading->setParent(body);
        content->addWidget(leading, 0, Qt::AlignTop);
    }
    m_text = new QWidget(body);
    auto *text = new QVBoxLayout(m_text);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    m_title = new KitText(title, textStyle(TextRole::titleLarge).withSize(20).withWeight(600).withLineHeight(1.3), m_text);
    m_title->setMaxLines(1);
    m_title->setToolTip(plainToolTip(title));
    text->addWidget(m_title);
    m_subtitle = new KitText(QString(), textStyle(TextRole::bodySmall).withLineHeight(1.5), m_text);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaxLines(2);
    // A hidden widget takes neither room nor spacing in the layout, so the title stands alone
    // until setSubtitle gets some text. The pills and actions boxes start hidden for the same
    // reason.
    m_subtitle->hide();
    text->addWidget(m_subtitle);
    m_pillsBox = new QWidget(m_text);
    m_pills = new FlowLayout(m_pillsBox, 8, 6);
    m_pills->setContentsMargins(0, 6, 0, 0);
    m_pillsBox->hide();
    text->addWidget(m_pillsBox);
    content->addWidget(m_text, 1);
    m_main->addLayout(content, 1);

    m_actionsBox = new QWidget(body);
    m_actions = new FlowLayout(m_actionsBox, 8, 8);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actionsBox->hide();
    m_main->addWidget(m_actionsBox, 0, Qt::AlignVCenter);

    m_column->addWidget(body);
    m_rule = new Rule(column);
    m_rule->hide();
    m_column->addWidget(m_rule);
    setChild(column);
    // Applies the starting arrangement, which has to match m_beside's initial true: resizeEvent
    // calls placeActions just when the answer changes. It comes last because it needs the layouts
    // and boxes made above.
    placeActions(true);
}

void StatusHero::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setToolTip(plainToolTip(title));
}

void StatusHero::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setToolTip(plainToolTip(subtitle));
    m_subtitle->setVisible(!subtitle.isEmpty());
}

// The earlier pills are scheduled for deletion first, so the list must hold new widgets and not
// ones already shown here. An empty list hides the box, and its top margin with it.
void StatusHero::setPills(const QList<QWidget *> &pills)
{
    clearFlow(m_pills);
    for (QWidget *pill : pills) {
        pill->setParent(m_pillsBox);
        m_pills->addWidget(pill);
        // setParent hides a widget that changes parent, so it has to be shown again.
        pill->show();
    }
    m_pillsBox->setVisible(!pills.isEmpty());
}

// Works like setPills: earlier actions are deleted, so pass new widgets each time.
void StatusHero::setActions(const QList<QWidget *> &actions)
{
    clearFlow(m_actions);
    for (QWidget *action : actions) {
        action->setParent(m_actionsBox);
        m_actions->addWidget(action);
        action->show();
    }
    m_actionsBox->setVisible(!actions.isEmpty());
}

QList<QWidget *> StatusHero::actions() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_actions->count(); ++i)
        if (QWidget *w = m_actions->itemAt(i)->widget())
            out << w;
    return out;
}

void StatusHero::setFooter(QWidget *footer)
{
    // Passing the current footer again keeps it; a different one, or null, disposes of the old.
    // m_footer is a QPointer, so a footer deleted elsewhere reads as null here.
    if (m_footer && m_footer != footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(m_column->parentWidget());
        // The rule was added to the column in the constructor, so the footer lands beneath it.
        m_column->addWidget(footer);
        footer->show();
    }
    m_rule->setVisible(footer != nullptr);
}

void StatusHero::setAccentFn(std::function<QColor(const AppTheme &)> accent)
{
    m_accent = std::move(accent);
    update();
}

QColor StatusHero::accent() const
{
    const AppTheme &theme = currentTheme();
    // With no function set, the theme's primary colour is used.
    return m_accent ? m_accent(theme) : theme.scheme.primary;
}

// Switches the whole arrangement at once: direction, alignment of the box, alignment of the
// wrapped rows and spacing. Beside the text the rows end at the right edge; below it they start at
// the left, under the text.
void StatusHero::placeActions(bool beside)
{
    m_beside = beside;
    m_main->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_main->setAlignment(m_actionsBox, beside ? Qt::AlignVCenter : Qt::AlignLeft);
    m_actions->setRowAlignment(beside ? Qt::AlignRight : Qt::AlignLeft);
    m_main->setSpacing(beside ? 20 : 16);
}

void StatusHero::resizeEvent(QResizeEvent *event)
{
    AppCard::resizeEvent(event);
    // The limit applies to the width inside the padding: a card 648 wide has 600 of content and
    // puts the actions beside, one 647 wide has 599 and puts them below.
    const bool beside = statusHeroActionsBeside(event->size().width() - 2 * kPadding);
    if (beside != m_beside)
        placeActions(beside);
}

QRectF StatusHero::glowRect() const
{
    // For a card 800 wide this spans x from 630 to 970 and y from -170 to 170, with its centre at
    // (800, 0).
    return QRectF(width() - kGlowRadius, -kGlowRadius, 2 * kGlowRadius, 2 * kGlowRadius);
}

void StatusHero::paintEvent(QPaintEvent *event)
{
    // The base card paints first, so the glow lies over its background and under the child
    // widgets.
    AppCard::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow stays within the card's rounded outline.
    p.setClipPath(innerShapeFor(m_column->parentWidget()).translated(m_column->parentWidget()->pos()));
    const QRectF glow = glowRect();
    QColor solid = accent();
    solid.setAlphaF(currentTokens().isDark ? 0.22 : 0.14);
    // The outer stop is the same colour at zero alpha, so the glow changes in opacity and not in
    // hue as it fades out.
    QColor clear = solid;
    clear.setAlphaF(0);
    QRadialGradient gradient(glow.center(), kGlowRadius);
    gradient.setColorAt(0, solid);
    gradient.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(glow);
}

// ---- HeroFact

HeroFact::HeroFact(const QString &label, const QString &value, StatusPill *valuePill, QWidget *parent)
    : QWidget(parent), m_pill(valuePill)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new KitText(label, textStyle(TextRole::bodySmall), this);
    m_label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_label->setMaxLines(1);
    m_label->setToolTip(plainToolTip(label));
    column->addWidget(m_label);
    // A pill takes the place of the text: `value` is then ignored and m_value stays null, so
    // valueText() returns null.
    if (valuePill) {
        valuePill->setParent(this);
        column->addWidget(valuePill, 0, Qt::AlignLeft);
    } else {
        // Qt 6.4 offers no font features, so the figures stay the font's own.
        m_value = new KitText(value, textStyle(TextRole::bodyMedium).withWeight(600), this);
        // Keeps markup characters in a value literal instead of having them read as rich text.
        m_value->setTextFormat(Qt::PlainText);
        m_value->setMaxLines(1);
        m_value->setToolTip(plainToolTip(value));
        column->addWidget(m_value);
    }
}

// ---- HeroFacts

int heroFactsColumns(int facts, int width)
{
    if (facts <= 0)
        return 1;
    // Four facts make four columns at 640 and two at 639; a single fact keeps one column at either
    // width.
    return width >= HeroFacts::kWideFrom ? facts : std::min(facts, 2);
}

int heroFactCellWidth(int width, int columns)
{
    // Integer division: at 700 wide with three columns, 652 / 3 gives 217, and the odd pixel stays
    // free on the right. Widths under 48 give 0, and a column count below 1 counts as 1.
    return std::max(0, width - 2 * HeroFacts::kMargin) / std::max(1, columns);
}

HeroFacts::HeroFacts(const QList<QWidget *> &facts, QWidget *parent) : QWidget(parent), m_facts(facts)
{
    for (QWidget *fact : facts) {
        fact->setParent(this);
        fact->show();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Goes line by line in two passes: the first finds the tallest fact, the second gives that height
// to every cell of the line. Three facts 40 high in two columns put the lines at y 16 and 72, for
// a total height of 72 + 40 + 16 = 128.
QList<QRect> HeroFacts::cellsAt(int width, int *height) const
{
    const int columns = heroFactsColumns(int(m_facts.size()), width);
    const int cell = heroFactCellWidth(width, columns);
    QList<QRect> cells;
    int y = kVerticalMargin;
    int line = 0;
    for (int start = 0; start < m_facts.size(); start += columns) {
        if (start > 0)
            y += line + kLineGap;
        line = 0;
        const int end = std::min<int>(int(m_facts.size()), start + columns);
        for (int i = start; i < end; ++i) {
            const int col = i - start;
            // Padding is taken off just on sides that face another column. With cells of 217 in
            // three columns, the facts get 201, 185 and 201. place() must trim the same way, or
            // the heights measured here would not fit.
            const int inner = cell - (col > 0 ? kCellPadding : 0) - (col < columns - 1 ? kCellPadding : 0);
            QWidget *fact = m_facts[i];
            const int h = fact->hasHeightForWidth() ? fact->heightForWidth(std::max(0, inner)) : fact->sizeHint().height();
            line = std::max(line, h);
        }
        for (int i = start; i < end; ++i)
            cells << QRect(kMargin + (i - start) * cell, y, cell, line);
    }
    if (height)
        *height = m_facts.isEmpty() ? 0 : y + line + kVerticalMargin;
    return cells;
}

// An index out of range gives a null rectangle.
QRect HeroFacts::cellRect(int index) const { return cellsAt(width()).value(index); }

int HeroFacts::heightForWidth(int width) const
{
    int height = 0;
    cellsAt(width, &height);
    return height;
}

QSize HeroFacts::sizeHint() const
{
    int width = 2 * kMargin;
    for (QWidget *fact : m_facts)
        width += fact->sizeHint().width() + 2 * kCellPadding;
    // The height is measured at 640 or wider, so the hint describes all facts on one line.
    return {width, heightForWidth(std::max(width, kWideFrom))};
}

// The height is taken at a width of 148, where two or more facts wrap into two columns of 50.
QSize HeroFacts::minimumSizeHint() const { return {2 * kMargin, heightForWidth(2 * kMargin + 100)}; }

void HeroFacts::place()
{
    const QList<QRect> cells = cellsAt(width());
    const int columns = this->columns();
    for (int i = 0; i < m_facts.size() && i < cells.size(); ++i) {
        const int col = i % columns;
        m_facts[i]->setGeometry(
            cells[i].adjusted(col > 0 ? kCellPadding : 0, 0, col < columns - 1 ? -kCellPadding : 0, 0));
    }
}

void HeroFacts::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool HeroFacts::event(QEvent *event)
{
    // With no layout object here, a fact whose size hint changes posts this event to the row.
    // updateGeometry lets the outer layout ask for the height again, and place() runs directly
    // because no resize follows when the size stays the same.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void HeroFacts::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor rule = currentTokens().border;
    const QList<QRect> cells = cellsAt(width());
    const int columns = this->columns();
    for (int i = 0; i < cells.size(); ++i)
        if (i % columns != 0)
            p.fillRect(QRect(cells[i].left(), cells[i].top(), 1, cells[i].height()), rule);
}

} // namespace tovalia

#include "moc_status_hero.cpp"
