/*
 * Builds a card with an icon chip, a label, a value with its unit, and an optional caption. The
 * value line and the trailing mark are small widgets that read the tile's fields when they paint,
 * so a setter stores its value and then updates the widgets that show it. The setters use these
 * children unchecked, which is why the constructor creates them before it calls one. Both
 * highlighted parts take their colour from highlightColor().
 */
#include "widgets/common/stat_tile.h"

#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

// The value and its unit on one baseline.
class StatTile::ValueLine final : public QWidget {
public:
    // The tile is kept as a pointer because the layout later moves this widget under the tile's
    // body, so parentWidget() would not give the tile. The Ignored width policy stops a long value
    // from widening the tile; it is cut when painted.
    explicit ValueLine(StatTile *tile)
        : QWidget(tile), m_tile(tile), m_valueFont(appFont(valueStyle())), m_unitFont(appFont(unitStyle()))
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(valueStyle().lineHeightPx())));
    }
    static TextStyle valueStyle() { return textStyle(TextRole::displaySmall).withSize(30); }
    static TextStyle unitStyle() { return textStyle(TextRole::bodyMedium).withWeight(500); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        const QFont &vf = m_valueFont;
        const QFont &uf = m_unitFont;
        const QFontMetricsF vm(vf);
        const QFontMetricsF um(uf);
        // Centres the value's font height in the line: a height of 40 with ascent 28 and descent 8
        // gives (40 − 36) / 2 + 28 = 30. The unit is drawn on this same baseline.
        const qreal baseline = (height() - (vm.ascent() + vm.descent())) / 2 + vm.ascent();
        // The leading space is part of the unit, so the gap is measured and reserved with it.
        const QString unit = m_tile->m_unit.isEmpty() ? QString() : QStringLiteral(" ") + m_tile->m_unit;
        const qreal unitW = unit.isEmpty() ? 0 : um.horizontalAdvance(unit);
        // The unit gets its room first and the value is cut to the rest: a width of 120 and a unit
        // of 30 leave 90. The maximum keeps the room from going negative in a very narrow tile.
        const QString value = vm.elidedText(m_tile->m_value, Qt::ElideRight, std::max<qreal>(0, width() - unitW));
        p.setFont(vf);
        p.setPen(m_tile->m_highlight ? m_tile->highlightColor() : theme.scheme.onSurface);
        p.drawText(QPointF(0, baseline), value);
        if (!unit.isEmpty()) {
            p.setFont(uf);
            p.setPen(theme.tokens.textFaint);
            // Placed by the width of the cut text, so the unit follows directly after the
            // ellipsis.
            p.drawText(QPointF(vm.horizontalAdvance(value), baseline), unit);
        }
    }

private:
    StatTile *m_tile;
    const QFont m_valueFont;
    const QFont m_unitFont;
};

// The 8 px dot when highlighted, else the outward arrow when the tile is tappable.
class StatTile::TrailingMark final : public QWidget {
public:
    // The size is fixed even when nothing is painted, so the label's room stays the same when the
    // mark appears or goes.
    explicit TrailingMark(StatTile *tile) : QWidget(tile), m_tile(tile) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The highlight wins over the arrow: a tappable tile that is highlighted shows just the
        // dot.
        if (m_tile->m_highlight) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_tile->highlightColor());
            p.drawEllipse(QRectF(4, 4, 8, 8));
        } else if (m_tile->isClickable()) {
            paintIcon(p, lineIcon(Icon::arrowOutward), QRectF(0, 0, 16, 16),
                      withAlphaFactor(currentTokens().textFaint, 0.7));
        }
    }

private:
    StatTile *m_tile;
};

StatTile::StatTile(const QString &label, const QString &value, const QIcon &icon, QWidget *parent)
    : AppCard(nullptr, QMargins(18, 16, 16, 16), parent), m_value(value)
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_chip = new IconChip(icon, 30, body);
    top->addWidget(m_chip);
    auto *labelText = new KitText(label, textStyle(TextRole::bodyMedium).withWeight(500), body);
    labelText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    labelText->setMaxLines(1);
    // Lets the layout make the label narrower than its text instead of widening the tile.
    labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelText->setToolTip(plainToolTip(label)); // the label is cut in a narrow tile
    top->addWidget(labelText, 1);
    m_mark = new TrailingMark(this);
    top->addWidget(m_mark);
    column->addLayout(top);
    column->addSpacing(14);
    m_valueLine = new ValueLine(this);
    column->addWidget(m_valueLine);
    m_caption = new KitText(QString(), textStyle(TextRole::bodySmall), body);
    m_caption->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    m_caption->setMaxLines(1);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_caption->setContentsMargins(0, 2, 0, 0);
    // Takes no room in the layout until setCaption() gives it a text.
    m_caption->hide();
    column->addWidget(m_caption);
    // A tile stretched to its row's tallest keeps its lines at the top, level with its neighbours'.
    column->addStretch(1);
    setChild(body);
    setKitAccessible(this, QAccessible::StaticText, label + QStringLiteral(" ") + value);
    // An empty key gives the chip the "overview" colour from the start.
    setGroupKey(QString());
}

QColor StatTile::solidColor() const
{
    // An explicit colour wins over the group key; clearing it brings the group's colour back.
    if (m_color)
        return *m_color;
    return currentTokens().groupColor(m_groupKey.isEmpty() ? QStringLiteral("overview") : m_groupKey).solid;
}

// A tone, when set, replaces the tile's own colour in the value and the dot, but not in the chip.
QColor StatTile::highlightColor() const { return m_highlightTone ? toneSolid(*m_highlightTone) : solidColor(); }

void StatTile::setHighlightTone(std::optional<StatusTone> tone)
{
    m_highlightTone = tone;
    m_valueLine->update();
    m_mark->update();
}

// isHidden() tells whether the caption itself was hidden, so the answer is right even before the
// tile is on screen, when isVisible() would be false.
QString StatTile::caption() const { return m_caption->isHidden() ? QString() : m_caption->text(); }

void StatTile::setValue(const QString &value)
{
    m_value = value;
    m_valueLine->update();
}

void StatTile::setUnit(const QString &unit)
{
    m_unit = unit;
    m_valueLine->update();
}

void StatTile::setCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

void StatTile::setHighlight(bool highlight)
{
    m_highlight = highlight;
    m_valueLine->update();
    m_mark->update();
}

void StatTile::setGroupKey(const QString &key)
{
    m_groupKey = key;
    // m_groupKey keeps the empty key; the default is filled in here for the chip and again in
    // solidColor().
    m_chip->setGroupKey(key.isEmpty() ? QStringLiteral("overview") : key);
    update();
}

void StatTile::setColor(std::optional<QColor> color)
{
    m_color = color;
    m_chip->setColor(color);
    update();
}

void StatTile::setTappable(bool tappable)
{
    // Comes first because the mark asks isClickable() when it paints its arrow.
    setClickable(tappable);
    // Changes the role alone: the present accessible name is passed back in.
    setKitAccessible(this, tappable ? QAccessible::Button : QAccessible::StaticText, accessibleName());
    m_mark->update();
}

} // namespace tovalia

#include "moc_stat_tile.cpp"
