/*
 * Paints a menu layout in miniature and puts such a miniature, with title, subtitle and optional
 * badge, on a selectable card. The miniature derives its geometry from the widget's width: scale()
 * feeds pageRect() and areaRect(), while roleOf() picks the colours, and paintEvent() joins the
 * two for each area in list order. It holds its own copy of the areas and offers no setter for
 * them here. The card owns its children and lets mouse events fall through them to itself, so the
 * state it paints is its own.
 */
#include "widgets/richmenu/richmenu_areas_preview.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Held as qreal so that the size calculations below stay in floating point and round only once, at
// the end.
constexpr qreal kPictureHeight = kRichMenuLargeHeight;

// A small pill of text in the tertiary container colours.
class BadgeText : public KitText {
public:
    explicit BadgeText(const QString &text) : KitText(text, textStyle(TextRole::labelMedium).withSize(12).withLineHeight(1.4))
    {
        setObjectName(u"rmTemplateBadge"_s);
        setMaxLines(1);
        setContentsMargins(7, 1, 7, 1);
        setColorFn([](const AppTheme &t) { return t.scheme.onTertiaryContainer; });
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner scope ends this painter before the base class paints the text, because Qt
            // allows only one active painter on a widget at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(currentScheme().tertiaryContainer);
            // Half the height as radius turns both ends into half circles, whatever height the
            // font gives the pill.
            const qreal radius = height() / 2.0;
            p.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        KitText::paintEvent(event);
    }
};

} // namespace

// ---- Miniature

RichMenuAreasPreview::RichMenuAreasPreview(const QString &size, const QList<RichMenuArea> &areas,
                                           std::optional<int> currentPage, QWidget *parent)
    : QWidget(parent), m_size(size), m_areas(areas), m_currentPage(currentPage)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the widget says its height depends on its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A widget 200 wide gives 200 / 2500 = 0.08, so 1250 page pixels become 100.
qreal RichMenuAreasPreview::scale() const { return width() / qreal(kRichMenuWidth); }

QRectF RichMenuAreasPreview::pageRect() const
{
    const qreal s = scale();
    // The missing height goes above the page: zero for a large page, while a shorter page is
    // pushed down until its bottom meets the bottom of the picture.
    const qreal top = (kPictureHeight - richMenuHeight(m_size)) * s;
    return QRectF(0, top, width(), richMenuHeight(m_size) * s);
}

QRectF RichMenuAreasPreview::areaRect(int index) const
{
    if (index < 0 || index >= m_areas.size())
        return {};
    const RichMenuArea &a = m_areas.at(index);
    const qreal s = scale();
    // An area's y counts from the top of its own page, so a small page's areas need the same
    // downward shift as the page.
    const qreal shift = pageRect().top();
    // At scale 0.08 two neighbours of 1250 page pixels each run from 1.5 to 98.5 and from 101.5 to
    // 198.5, which leaves a gap of 3 between them. An area 30 page pixels wide would come out at
    // 2.4 - 3, below zero, so the size stops at 1.
    return QRectF(a.x * s + 1.5, shift + a.y * s + 1.5, std::max(1.0, a.w * s - 3), std::max(1.0, a.h * s - 3));
}

RichMenuAreasPreview::Role RichMenuAreasPreview::roleOf(int index) const
{
    if (index < 0 || index >= m_areas.size())
        return Role::other;
    const RichMenuAction &action = m_areas.at(index).action;
    if (m_currentPage) {
        // An action that does nothing leaves the user where they are, so it counts as the tab of
        // the current page, just as a switch to that page does.
        if (action.isNoop() || (action.type == u"page" && action.page == *m_currentPage))
            return Role::currentTab;
        if (action.type == u"page")
            return Role::otherTab;
    }
    // Also reached with a current page set, for areas whose action has nothing to do with tabs.
    return index == 0 ? Role::first : Role::other;
}

QSize RichMenuAreasPreview::sizeHint() const { return {200, heightForWidth(200)}; }

QSize RichMenuAreasPreview::minimumSizeHint() const { return {60, heightForWidth(60)}; }

int RichMenuAreasPreview::heightForWidth(int width) const
{
    return int(std::lround(width * kPictureHeight / kRichMenuWidth));
}

void RichMenuAreasPreview::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const ColorScheme &s = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.surfaceContainer);
    p.drawRoundedRect(QRectF(rect()), 6, 6);

    const QRectF page = pageRect();
    if (m_areas.isEmpty()) {
        // The icon takes 30% of the page's shorter side within 12 to 40: a page of 200 × 100 gets
        // an icon of 30.
        const qreal side = std::clamp(std::min(page.width(), page.height()) * 0.3, 12.0, 40.0);
        const QRectF icon(page.center().x() - side / 2, page.center().y() - side / 2, side, side);
        paintLineIcon(p, Icon::pencil, icon, s.onSurfaceVariant);
        return;
    }

    QFont font = appFont(textStyle(TextRole::labelMedium).withSize(12).withWeight(600));
    for (int i = 0; i < m_areas.size(); ++i) {
        QColor fill;
        QColor ink;
        switch (roleOf(i)) {
        case Role::currentTab:
            fill = s.primary;
            ink = s.onPrimary;
            break;
        case Role::otherTab:
            fill = s.surfaceContainerHighest;
            ink = s.onSurfaceVariant;
            break;
        case Role::first:
            fill = s.primaryContainer;
            ink = s.onPrimaryContainer;
            break;
        case Role::other:
            fill = s.secondaryContainer;
            ink = s.onSecondaryContainer;
            break;
        }
        const QRectF box = areaRect(i);
        // Reset on every round, since the label of the previous area leaves its ink colour as the
        // pen.
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 4, 4);

        const QString label = m_areas.at(i).action.label;
        // Besides skipping boxes too small to read, this keeps the room worked out below above
        // zero.
        if (label.isEmpty() || box.width() < 6 || box.height() < 6)
            continue;
        // The label at 12 px, smaller where the box is too small for it.
        QFont f = font;
        const QFontMetricsF fm(f);
        const qreal room = box.width() - 4;
        const qreal wide = fm.horizontalAdvance(label);
        const qreal tall = fm.height();
        // The tighter of width and height decides: a label 96 wide in a box 52 wide has 48 of
        // room, so the factor is 0.5 and 12 px becomes 6. The cap at 1.0 means a label never grows
        // to fill its box.
        const qreal fit = std::min({1.0, room / std::max(1.0, wide), (box.height() - 2) / std::max(1.0, tall)});
        // A font sized in points reports a pixel size of -1, hence the fallback to 12. Rounding
        // down keeps the text inside the room measured.
        if (fit < 1.0)
            f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() > 0 ? f.pixelSize() * fit : 12 * fit))));
        p.setFont(f);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
}

// ---- Card

RichMenuTemplateCard::RichMenuTemplateCard(const QString &title, const QString &subtitle, RichMenuAreasPreview *preview,
                                           const std::optional<QString> &badge, bool selected, QWidget *parent)
    : KitPressable(parent), m_preview(preview), m_selected(selected)
{
    setClickable(true);
    setKitAccessible(this, QAccessible::Button, title);
    setKitAccessibleSelected(this, selected);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // The card becomes the owner of the miniature and deletes it along with itself; the pointer
    // must not be null.
    m_preview->setParent(this);
    // Without this the miniature would take the press and the card under it would not be clicked;
    // the texts below get the same treatment.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_preview);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 2, 0, 0);
    titleRow->setSpacing(6);
    m_title = new KitText(title, textStyle(TextRole::titleSmall), this);
    m_title->setObjectName(u"rmTemplateTitle"_s);
    m_title->setMaxLines(1);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretch gives the title the width the badge leaves over.
    titleRow->addWidget(m_title, 1);
    if (badge) {
        // Stays null when there is no badge, and badge() relies on that to tell the two cases
        // apart.
        m_badge = new BadgeText(*badge);
        m_badge->setParent(this);
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);

    m_subtitle = mutedKitText(subtitle, TextRole::bodySmall, this);
    m_subtitle->setObjectName(u"rmTemplateSubtitle"_s);
    m_subtitle->setMaxLines(2);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_subtitle);
    // Takes up spare height, so that the content keeps to the top when the card is made taller
    // than it needs.
    column->addStretch(1);
}

QString RichMenuTemplateCard::title() const { return m_title->text(); }

QString RichMenuTemplateCard::subtitle() const { return m_subtitle->text(); }

std::optional<QString> RichMenuTemplateCard::badge() const
{
    return m_badge ? std::optional<QString>(m_badge->text()) : std::nullopt;
}

void RichMenuTemplateCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Assistive tools read this state and not m_selected, so the two have to change together.
    setKitAccessibleSelected(this, selected);
    update();
}

void RichMenuTemplateCard::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_selected ? 2.0 : 1.0;
    // A pen is centred on its path, so half its width is taken off each side to keep the border
    // within the widget: 1 for the border of 2, 0.5 for that of 1.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(isHovered() || isPressed() ? t.tokens.rowHover : t.scheme.surface);
    QColor edge = m_selected ? t.scheme.primary : t.scheme.outlineVariant;
    // Focus borrows the colour of a selected card but not its width, so the two can still be told
    // apart.
    if (!m_selected && hasVisibleFocus())
        edge = t.scheme.primary;
    p.setPen(QPen(edge, border));
    p.drawRoundedRect(box, 12, 12);
}

} // namespace tovalia

#include "moc_richmenu_areas_preview.cpp"
