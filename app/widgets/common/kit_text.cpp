/*
 * Measures, wraps, elides and paints plain text itself, and hands sizing and painting to QLabel
 * while the text is selectable. Size hints come from the widest paragraph, while heightForWidth(),
 * isElided() and paintEvent() go through layoutLines(), so the height reserved and the lines drawn
 * come from the same breaking. Two caches serve this: paragraph widths shared by all labels, and a
 * few recent line layouts inside each label. The colour is resolved from the current theme when
 * needed, and is copied into the palette only for QLabel's own painting.
 */
#include "widgets/common/kit_text.h"

#include "theme/theme_manager.h"
#include "widgets/common/placing_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace tovalia {

namespace {

// Set once the text's alignment is chosen; until then it follows where the text stands.
constexpr char kChosenAlignment[] = "kitTextAlignmentChosen";

// Whether `w` is an item of a row (a horizontal box layout) of its parent.
bool standsInRow(const QWidget *w)
{
    // The cast gives null for a layout of another kind, such as a grid, and for no layout, so both
    // count as not standing in a row.
    auto *box = qobject_cast<const QBoxLayout *>(placingLayout(w));
    return box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
}

// The widest paragraph of `text` in `font`. A layout asks a text's size several times over (each
// pass, each scroll bar, each column), and many texts recur across rows and pages, so the answers
// are kept by font and text; the cache forgets everything once it holds a few thousand.
qreal widestParagraph(const QString &text, const QFont &font)
{
    // Shared by all labels without a lock, which relies on widgets being used on the GUI thread.
    // `held` counts texts across all fonts, not per font.
    static QHash<QFont, QHash<QString, qreal>> byFont;
    static qsizetype held = 0;
    constexpr qsizetype kMaxHeld = 4096;
    QHash<QString, qreal> &widths = byFont[font];
    if (const auto it = widths.constFind(text); it != widths.constEnd())
        return *it;
    // clear() destroys the inner hash that `widths` refers to, so the function starts over instead
    // of going on with it. The second call finds `held` at 0 and cannot come back here.
    if (held >= kMaxHeld) {
        byFont.clear();
        held = 0;
        return widestParagraph(text, font);
    }
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (const QStringView para : QStringView(text).split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(para.toString()));
    widths.insert(text, w);
    ++held;
    return w;
}

} // namespace

KitText::KitText(const QString &text, const TextStyle &style, QWidget *parent) : QLabel(parent), m_style(style)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    m_color = [](const AppTheme &t) { return t.scheme.onSurface; };
    setFont(appFont(m_style));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void KitText::setTextStyle(const TextStyle &style)
{
    m_style = style;
    // setFont() changes nothing when the new font equals the old one, yet the line height may
    // still differ, so layout and repaint are asked for explicitly.
    setFont(appFont(m_style));
    updateGeometry();
    update();
}

void KitText::setColorFn(ColorFn fn)
{
    m_color = std::move(fn);
    applyToLabel();
    update();
}

void KitText::setFixedColor(const QColor &color)
{
    setColorFn([color](const AppTheme &) { return color; });
}

QColor KitText::currentColor() const { return m_color ? m_color(currentTheme()) : currentTheme().scheme.onSurface; }

void KitText::setMaxLines(int lines)
{
    // A negative limit becomes 0, no limit. The cached lines need no clearing, because
    // layoutLines() compares the limit itself.
    m_maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

void KitText::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // The alignment is kept twice: m_alignment for the painting done here, and QLabel's own for
    // selectable text. The property ends the automatic centring of texts in a row.
    setAlignment(alignment);
    setProperty(kChosenAlignment, true);
    update();
}

void KitText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    // Wrapping follows the line limit in force at this moment, so call setMaxLines() before this.
    setWordWrap(selectable && m_maxLines != 1);
    if (selectable)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    applyToLabel();
    updateGeometry();
    update();
}

void KitText::applyToLabel()
{
    if (!m_selectable)
        return;
    QPalette p = palette();
    const QColor c = currentColor();
    // setPalette() sends a PaletteChange, which leads through changeEvent() back to this method.
    // The comparison ends that loop: on the second pass the colours already match.
    if (p.color(QPalette::WindowText) != c || p.color(QPalette::Text) != c) {
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }
}

void KitText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyToLabel();
}

// Rounding up and adding one keeps the hint above the fractional width: 41.2 becomes 43.
qreal KitText::naturalWidth() const { return std::ceil(widestParagraph(text(), font())) + 1; }

KitText::Laid KitText::layoutLines(qreal width) const
{
    // The kept lines belong to one text, font and limit. Comparing them at use catches changes
    // made through QLabel's setText() and setFont(), which do not pass through this class.
    if (m_laid.maxLines != m_maxLines || m_laid.text != text() || m_laid.font != font())
        m_laid = LaidFor{text(), font(), m_maxLines};
    for (const auto &[w, laid] : m_laid.byWidth)
        if (w == width)
            return laid;
    // A layout asks at a few widths in turn (with and without a scroll bar, a column's minimum
    // and its share): the last few are kept, the oldest replaced.
    auto &slot = m_laid.byWidth[m_laid.next];
    // Slots are refilled in turn, 0 to 3 and then 0 again, so a fifth width replaces the first one
    // stored, even if that was used recently.
    m_laid.next = (m_laid.next + 1) % int(m_laid.byWidth.size());
    slot = {width, computeLines(width)};
    return slot.second;
}

KitText::Laid KitText::computeLines(qreal width) const
{
    Laid out;
    const QString all = text();
    // Empty text has no lines at all; heightForWidth() raises the count to one so that the label
    // keeps its height.
    if (all.isEmpty())
        return out;
    const QFontMetricsF fm(font());
    // A single line shows the whole text, with paragraph breaks turned into spaces, before it is
    // cut.
    if (m_maxLines == 1) {
        QString one = all;
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString cut = fm.elidedText(one, Qt::ElideRight, width);
        out.elided = cut != one;
        out.lines << cut;
        return out;
    }
    const QStringList paragraphs = all.split(QLatin1Char('\n'));
    bool done = false;
    for (qsizetype pi = 0; pi < paragraphs.size() && !done; ++pi) {
        const QString &para = paragraphs.at(pi);
        // A blank paragraph takes a line of its own and counts towards the limit: "a", blank, "b"
        // makes three lines.
        if (para.isEmpty()) {
            out.lines << QString();
            done = m_maxLines > 0 && out.lines.size() >= m_maxLines;
            continue;
        }
        QTextLayout layout(para, font());
        QTextOption option;
        // Breaks inside a word when the word alone is wider than the line, so a long id wraps
        // instead of running out of the label.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.lines << para.mid(line.textStart(), line.textLength());
            if (m_maxLines > 0 && out.lines.size() == m_maxLines) {
                const bool more =
                    line.textStart() + line.textLength() < para.size() || pi + 1 < paragraphs.size();
                // The last allowed line is rebuilt from its start with everything after it. With a
                // limit of 2, "one", "two" and "three" give the tail "two three": shown whole if
                // it fits, and only then not counted as elided, else cut with an ellipsis.
                if (more) {
                    QString tail = para.mid(line.textStart());
                    for (qsizetype k = pi + 1; k < paragraphs.size(); ++k)
                        tail += QLatin1Char(' ') + paragraphs.at(k);
                    const QString cut = fm.elidedText(tail, Qt::ElideRight, width);
                    out.lines.last() = cut;
                    out.elided = cut != tail;
                }
                // The break leaves just the line loop, so endLayout() still runs; `done` then
                // stops the paragraph loop.
                done = true;
                break;
            }
        }
        layout.endLayout();
    }
    // Trailing spaces of wrapped lines do not count.
    for (QString &line : out.lines)
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    return out;
}

int KitText::lineCountFor(int width) const { return int(layoutLines(width).lines.size()); }

bool KitText::isElided() const { return layoutLines(contentsRect().width()).elided; }

QSize KitText::sizeHint() const
{
    if (m_selectable)
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    const int w = int(naturalWidth());
    // Counts paragraphs, not wrapped lines, because the hint is wide enough for the widest
    // paragraph. Three paragraphs under a limit of 2 ask for two line heights.
    const int lines = text().isEmpty() ? 1 : std::max<int>(1, m_maxLines == 1 ? 1 : int(text().count(QLatin1Char('\n')) + 1));
    const int shown = m_maxLines > 0 ? std::min(lines, m_maxLines) : lines;
    return {w + m.left() + m.right(), int(std::ceil(shown * m_style.lineHeightPx())) + m.top() + m.bottom()};
}

QSize KitText::minimumSizeHint() const
{
    if (m_selectable)
        return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    const QFontMetricsF fm(font());
    // A text of a few lines can shrink to its ellipsis, and never needs more than its own width (a
    // one-digit count is narrower than "…").
    const int minW = m_maxLines > 0 ? std::min(int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")))) + 1,
                                               int(naturalWidth()))
                                    : std::min(int(naturalWidth()), 40);
    return {minW + m.left() + m.right(), int(std::ceil(m_style.lineHeightPx())) + m.top() + m.bottom()};
}

int KitText::heightForWidth(int width) const
{
    if (m_selectable)
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    // At least 1, so a width smaller than the margins does not give the line breaker zero or a
    // negative width.
    const int inner = std::max(1, width - m.left() - m.right());
    const int lines = std::max<int>(1, int(layoutLines(inner).lines.size()));
    // Rounds up once for the whole block, not per line: three lines of 19.5 px need 59 px, not 60.
    return int(std::ceil(lines * m_style.lineHeightPx())) + m.top() + m.bottom();
}

void KitText::paintEvent(QPaintEvent *event)
{
    if (m_selectable) {
        applyToLabel();
        QLabel::paintEvent(event);
        return;
    }
    const QRect r = contentsRect();
    const Laid laid = layoutLines(r.width());
    if (laid.lines.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(currentColor());
    const QFontMetricsF fm(font());
    const qreal lineBox = m_style.lineHeightPx();
    const qreal total = lineBox * laid.lines.size();
    // Unless told otherwise, a text stacked in a column starts at its top, and a text in a row
    // shares the row's centre line with the controls beside it.
    Qt::Alignment vertical = m_alignment & Qt::AlignVertical_Mask;
    if (!property(kChosenAlignment).toBool() && standsInRow(this))
        vertical = Qt::AlignVCenter;
    qreal y = r.top();
    // A 20 px block in a 56 px high label starts 18 px below its top.
    if (vertical & Qt::AlignVCenter)
        y = r.top() + (r.height() - total) / 2;
    else if (vertical & Qt::AlignBottom)
        y = r.bottom() + 1 - total;
    const qreal glyph = fm.ascent() + fm.descent();
    for (const QString &line : laid.lines) {
        // Centres the glyphs in their line box: with a box of 20, ascent 12 and descent 4, 2 px
        // stay free above and the baseline lies at y + 14.
        const qreal baseline = y + (lineBox - glyph) / 2 + fm.ascent();
        qreal x = r.left();
        const qreal w = fm.horizontalAdvance(line);
        if (m_alignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - w) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = r.right() + 1 - w;
        p.drawText(QPointF(x, baseline), line);
        y += lineBox;
    }
}

KitText *mutedKitText(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(role), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

KitText *wrappedKitText(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new KitText(text, style, parent);
    // computeLines() breaks lines whether or not this is set; the flag changes QLabel's own state.
    label->setWordWrap(true);
    return label;
}

KitText *wrappedMutedKitText(const QString &text, TextRole role, QWidget *parent)
{
    KitText *label = mutedKitText(text, role, parent);
    label->setWordWrap(true);
    return label;
}

QFont monospaceFont(const TextStyle &style)
{
    QFont font = appFont(style);
    QStringList families{QStringLiteral("Menlo"), QStringLiteral("Courier"), QStringLiteral("monospace")};
    // Where none of these is installed (Linux), the system's fixed-width font.
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // Appended last, so the named families are preferred, and skipped when empty or already
    // listed.
    if (!fixed.isEmpty() && !families.contains(fixed))
        families.append(fixed);
    // Replaces just the families; size and weight stay as appFont() set them.
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace tovalia

#include "moc_kit_text.cpp"
