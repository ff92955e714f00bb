/*
 * Lists the store's services as cards and runs the actions started from them. Each card is built
 * from a ServiceCardInputs snapshot, and comparing snapshots tells whether the list is still
 * current and which old cards can stay. fillList prepares the summary, the grid and the wanted
 * snapshots; buildCards then places cards in short passes, with a zero-length timer starting the
 * next. Edit, switch, move and delete are coroutines that call the BookingStore and hand any
 * failure to the matching end step. Card facts and tags are painted by one widget per group, and
 * pictures come from a cache that the cards share.
 */
#include "widgets/catalogue/booking_services_tab.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/service_cards.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/catalogue/booking_service_editor.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/booking/resource_avatar.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/icons.h"
#include "widgets/common/kept_picture.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/row_paint.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStaticText>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The step is smaller than the side, so each avatar covers 8 pixels of the one before it.
constexpr int kAvatarSide = 26;
constexpr int kAvatarStep = 18;
constexpr int kAvatarsShown = 4;
constexpr int kFirstScreenCards = 12;
// The first pass of a list that comes while the tab shows: a row of the widest grid. The rest
// follow on the next passes, so that the change of the store that brought the list (a reply
// parsed in the same pass) never holds the window up with a screenful of cards besides.
constexpr int kFirstRowCards = 3;

// A column without margins. Callers that need more than the general layout interface cast layout()
// back to QVBoxLayout, which holds because it is the type set here.
QWidget *stack(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// The layout comes without a parent. It must be set on a widget or added to another layout, which
// then owns it.
QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// With a colour function the icon is drawn in that colour, otherwise in the default of lineIcon.
// Pixmap and label are both 16 pixels square, so the icon is not scaled.
QLabel *iconLabel(Icon icon, QWidget *parent, std::function<QColor()> color = {})
{
    auto *label = new QLabel(parent);
    label->setPixmap((color ? lineIcon(icon, std::move(color)) : lineIcon(icon)).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

// The round "+n" after the avatars.
class MoreBadge final : public QWidget {
public:
    MoreBadge(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setFixedSize(kAvatarSide, kAvatarSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring has the colour of the surface behind it and so parts the badge from the avatar
        // it overlaps. The inset of 1 below is half the pen's width and keeps the ring inside the
        // widget.
        p.setPen(QPen(t.scheme.surface, 2));
        p.setBrush(t.scheme.surfaceContainerHighest);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QFont font = appFont(textStyle(TextRole::labelSmall).withWeight(700));
        // Replaces the size of the text role with a fixed one, as the circle around the text has a
        // fixed size too.
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(t.scheme.onSurfaceVariant);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The first resources (at least one) as overlapping avatars, then "+n".
class AvatarStack final : public QWidget {
public:
    // Six resources give four avatars at x 0, 18, 36 and 54, then a badge "+2" at 72. Later
    // children lie on top, so each one covers the right edge of its neighbour.
    AvatarStack(const QList<Resource> &resources, QWidget *parent) : QWidget(parent)
    {
        const qsizetype shown = std::min<qsizetype>(resources.size(), kAvatarsShown);
        int x = 0;
        for (qsizetype i = 0; i < shown; ++i, x += kAvatarStep) {
            const Resource &resource = resources.at(i);
            auto *avatar = new ResourceAvatar(resource.name, resourceColor(resource), kAvatarSide, std::nullopt, this);
            avatar->setRingColor([] { return currentTheme().scheme.surface; });
            avatar->setToolTip(plainToolTip(resource.name));
            avatar->setGeometry(x, 0, kAvatarSide, kAvatarSide);
        }
        if (resources.size() > kAvatarsShown) {
            m_more = u"+"_s + QString::number(resources.size() - kAvatarsShown);
            auto *badge = new MoreBadge(m_more, this);
            badge->move(x, 0);
            x += kAvatarStep;
        }
        m_count = int(shown);
        // x has already moved one step past the last item, so that step is taken back and a full
        // side added. With the badge at 72, x is 90 and the width is 90 - 18 + 26 = 98.
        setFixedSize(x - kAvatarStep + kAvatarSide, kAvatarSide);
    }

    int count() const { return m_count; }
    QString more() const { return m_more; }

private:
    int m_count = 0;
    QString m_more;
};

// The facts of a card (an icon before each text) or its tag pills, painted by one widget and
// wrapped as a flow layout wraps widgets: items `spacing` apart across and `runSpacing` down, each
// as wide as it needs up to the width, centred in the height of its run; a text too long for the
// width is cut with an ellipsis.
class PaintedFlow final : public QWidget {
public:
    // Without the height-for-width flag the surrounding layout would go by sizeHint, which is the
    // height of a single run, and wrapped runs would have no room.
    PaintedFlow(int spacing, int runSpacing, QWidget *parent) : QWidget(parent), m_spacing(spacing), m_runSpacing(runSpacing)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void addFact(Icon icon, const QString &text, bool strong)
    {
        TextStyle style = textStyle(TextRole::bodySmall);
        if (strong)
            style = style.withWeight(600);
        Item item{icon, text, appFont(style), std::nullopt, {}, {}, -1};
        // Rounded up with one pixel to spare, so that a fact given its full width is not cut with
        // an ellipsis through rounding.
        const qreal textW = std::ceil(QFontMetricsF(item.font).horizontalAdvance(text)) + 1;
        item.size = QSize(kFactIcon + kFactGap + int(textW), std::max(kFactIcon, int(std::ceil(style.lineHeightPx()))));
        // One value serves all facts of the widget; they share a text role and differ only in
        // weight. Pills do not use it.
        m_lineHeight = style.lineHeightPx();
        m_items.append(item);
    }
    void addPill(const QString &text, StatusTone tone)
    {
        const QSizeF size = statusPillSize(text);
        // The icon is only a filler here: paintItem returns for a pill before it looks at the
        // icon.
        m_items.append({Icon::add, text, statusPillFont(), tone,
                        QSize(int(std::ceil(size.width())) + 1, int(std::ceil(size.height()))), {}, -1});
    }

    bool hasHeightForWidth() const override { return true; }
    // Measuring and painting go through the same arrange call, so the height reported cannot
    // differ from the runs painted at that width.
    int heightForWidth(int width) const override { return arrange(width, nullptr); }
    // The size with everything in one run. Items of 60 and 80 pixels with a spacing of 16 ask for
    // 156.
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            w += m_items.at(i).size.width() + (i ? m_spacing : 0);
            h = std::max(h, m_items.at(i).size.height());
        }
        return {w, h};
    }
    // What assistive technology reads: the texts in order.
    void finish() { setKitAccessible(this, QAccessible::StaticText, texts().join(u"，"_s)); }
    QStringList texts() const
    {
        QStringList out;
        for (const Item &item : m_items)
            out << item.text;
        return out;
    }

    // The least width is that of the widest item, with each item counted as at most 36 pixels: the
    // icon, the gap and 16 pixels of text. Narrower than its wish, an item is still drawn, only
    // shortened.
    QSize minimumSizeHint() const override
    {
        QSize size;
        for (const Item &item : m_items)
            size = size.expandedTo(QSize(std::min(item.size.width(), kFactIcon + kFactGap + 16), item.size.height()));
        return size;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        arrange(width(), &p);
    }

private:
    static constexpr int kFactIcon = 16;
    static constexpr int kFactGap = 4;

    // One entry with its full, unshortened size. The shaped text is a cache that painting fills,
    // and it is mutable because arrange and paintItem are const.
    struct Item {
        Icon icon;
        QString text;
        QFont font;
        std::optional<StatusTone> pill;
        QSize size;
        // A fact's text as painted, shaped for the width it was last painted at.
        mutable QStaticText shaped;
        // No text width is negative, so -1 never matches and the first paint always shapes the
        // text.
        mutable int shapedFor = -1;
    };

    // Places the items at `width` (painting them with `p` when given); the height they take.
    int arrange(int width, QPainter *p) const
    {
        // At least 1, so that a width of zero still leaves every item a positive limit.
        const int maxW = std::max(1, width);
        int y = 0;
        // Each turn takes one run, the items from first up to end. At width 200 with spacing 16,
        // items of 90, 80 and 70 break after the second: 90 + 96 = 186 fits, but another 86 makes
        // 272.
        for (qsizetype first = 0; first < m_items.size();) {
            qsizetype end = first;
            int rowW = 0;
            int rowH = 0;
            for (; end < m_items.size(); ++end) {
                const int w = std::min(m_items.at(end).size.width(), maxW);
                const int extra = end == first ? w : m_spacing + w;
                // The first item of a run is taken without a test, so end always moves past first
                // and the outer loop comes to an end.
                if (end > first && rowW + extra > maxW)
                    break;
                rowW += extra;
                rowH = std::max(rowH, m_items.at(end).size.height());
            }
            if (first > 0)
                y += m_runSpacing;
            if (p) {
                int x = 0;
                for (qsizetype i = first; i < end; ++i) {
                    const Item &item = m_items.at(i);
                    // The same limit on the width as in the measuring loop above. If the two
                    // differed, items could run past the edge or overlap.
                    const QSize size = item.size.boundedTo(QSize(maxW, QWIDGETSIZE_MAX));
                    paintItem(*p, item, QRect(QPoint(x, y + (rowH - size.height()) / 2), size));
                    x += size.width() + m_spacing;
                }
            }
            y += rowH;
            first = end;
        }
        return y;
    }

    void paintItem(QPainter &p, const Item &item, const QRect &box) const
    {
        const AppTheme &t = currentTheme();
        if (item.pill) {
            paintStatusPill(p, QRectF(box), item.text, *item.pill);
            return;
        }
        const QRect icon(box.left(), box.top() + (box.height() - kFactIcon) / 2, kFactIcon, kFactIcon);
        const QColor iconColor = t.scheme.onSurfaceVariant;
        // The drawn icon is kept under a key made of icon and colour, so cards with the same fact
        // reuse one picture and a new theme colour gets its own.
        p.drawPixmap(icon.topLeft(),
                     keptPicture(u"fact-%1-%2"_s.arg(int(item.icon)).arg(colorKey(iconColor)), icon.size(),
                                 p.device()->devicePixelRatioF(), [&](QPainter &into) {
                                     paintLineIcon(into, item.icon, QRectF(0, 0, kFactIcon, kFactIcon), iconColor);
                                 }));
        // The text as the kit's one-line text draws it: centred in its line box.
        const int textLeft = box.left() + kFactIcon + kFactGap;
        // QRect::right() is one less than the left edge plus the width, hence the added 1. A box
        // narrower than icon and gap gives 0, not a negative width.
        const int textW = std::max(0, box.right() + 1 - textLeft);
        const QFontMetricsF fm(item.font);
        const int top = box.top() + (box.height() - int(std::ceil(m_lineHeight))) / 2;
        // The font's own height is centred in the line box. With a line of 16, an ascent of 11 and
        // a descent of 3, one pixel is left above and the baseline lies 12 below the top.
        const qreal baseline = top + (m_lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
        // The text is shaped once for its width, not on every paint.
        if (item.shapedFor != textW) {
            item.shaped = QStaticText(fm.elidedText(item.text, Qt::ElideRight, textW));
            item.shaped.setTextFormat(Qt::PlainText);
            item.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
            // Prepared with the same font that is set on the painter below; static text drawn with
            // another font would have to be laid out again.
            item.shaped.prepare(QTransform(), item.font);
            item.shapedFor = textW;
        }
        p.setFont(item.font);
        p.setPen(t.scheme.onSurface);
        // Static text is placed by its top left corner and not by its baseline, so the ascent is
        // taken off again.
        p.drawStaticText(QPointF(textLeft, baseline - fm.ascent()), item.shaped);
    }

    int m_spacing;
    int m_runSpacing;
    qreal m_lineHeight = 0;
    QList<Item> m_items;
};

} // namespace

// ---- ServiceThumb -----------------------------------------------------------------------------------

ServiceThumb::ServiceThumb(const Service &service, PictureCache *pictures, QWidget *parent)
    : QWidget(parent), m_address(service.imageUrl.trimmed()), m_direct(service.resourceMode == ResourceMode::none),
      m_pictures(pictures)
{
    setFixedSize(kSide, kSide);
    // Only a thumb that can show a remote picture listens to the cache. The signal is shared by
    // all addresses, so each thumb repaints for its own alone.
    if (fetches())
        connect(pictures, &PictureCache::settled, this, [this](const QString &address) {
            if (address == m_address)
                update();
        });
}

// True only with a cache and an address that is set and allowed. The other methods use m_pictures
// only after this check, which also covers a null cache.
bool ServiceThumb::fetches() const
{
    return m_pictures && !m_address.isEmpty() && listPictureAllowed(m_address);
}

// Tells the state without painting. A failed address is reported before a picture is asked for,
// and an address that has neither failed nor given a picture counts as loading.
ServiceThumb::Shows ServiceThumb::shows() const
{
    if (!fetches())
        return Shows::icon;
    if (m_pictures->failed(m_address))
        return Shows::broken;
    // The picture is asked for in device pixels, rounded up, so it stays sharp on dense screens.
    // paintEvent uses the same sum, so both ask for the same size.
    const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
    if (!m_pictures->picture(m_address, int(std::ceil(kSide * dpr))).isNull())
        return Shows::picture;
    return Shows::loading;
}

void ServiceThumb::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    const GroupTint tint = t.tokens.groupColor(u"bookings"_s);
    if (fetches()) {
        const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
        const QImage picture = m_pictures->picture(m_address, int(std::ceil(kSide * dpr)));
        if (!picture.isNull()) {
            // The tint lies under the picture and shows wherever the picture is transparent.
            p.fillPath(clip, tint.tint);
            p.setClipPath(clip);
            p.drawImage(QRectF(rect()), picture);
            return;
        }
    }
    // Drawn when there is no picture to fetch, and also while one is still loading, so the tile is
    // never blank. Only a failed address changes the icon.
    Icon icon = m_direct ? Icon::calendar : Icon::priceTag;
    if (fetches() && m_pictures->failed(m_address))
        icon = Icon::brokenImage;
    // The tile with its icon, as every card of the same kind shows it.
    const QString key = u"thumb-%1-%2-%3"_s.arg(int(icon)).arg(colorKey(tint.tint), colorKey(tint.solid));
    // The tile is drawn once per icon and pair of colours, then reused. The key has to name
    // everything the drawing depends on, or a tile from another theme would come back.
    p.drawPixmap(0, 0, keptPicture(key, size(), p.device()->devicePixelRatioF(), [&](QPainter &into) {
                     into.fillPath(clip, tint.tint);
                     const QRect box(QPoint(0, 0), QSize(24, 24));
                     lineIcon(icon, tint.solid).paint(&into, box.translated(rect().center() - box.center()));
                 }));
}

// ---- ServiceCard ------------------------------------------------------------------------------------

ServiceCardInputs ServiceCardInputs::of(const Service &service, const BookingStore *store, bool busy, bool first,
                                        bool last)
{
    // Copies what the card shows at this moment. Later changes in the store do not reach the card;
    // they are noticed by comparing a new snapshot with this one.
    ServiceCardInputs inputs{service, busy, first, last, {}, {}};
    if (store) {
        inputs.extras = serviceExtrasSummary(service, *store);
        // Looked up only for services that use resources and name some. In the other cases the
        // list stays empty, and buildFooter picks its text from the service itself.
        if (service.resourceMode != ResourceMode::none && !service.resourceIds.isEmpty())
            inputs.resources = store->resourcesOf(service);
    }
    return inputs;
}

// The sort number is not shown, so it is evened out in copies before comparing. Swapping the third
// and fourth of six services lets both cards stay; swapping the first two changes their first
// flags, so both are built anew.
bool ServiceCardInputs::showsAlike(const ServiceCardInputs &other) const
{
    Service a = service;
    Service b = other.service;
    a.sort = b.sort = 0;
    return busy == other.busy && first == other.first && last == other.last && extras == other.extras &&
        resources == other.resources && a == b;
}

ServiceCard::ServiceCard(const Service &service, const BookingStore *store, PictureCache *pictures, bool busy,
                         bool first, bool last, QWidget *parent)
    : ServiceCard(ServiceCardInputs::of(service, store, busy, first, last), pictures, parent)
{
}

ServiceCard::ServiceCard(const ServiceCardInputs &inputs, PictureCache *pictures, QWidget *parent)
    : CatalogueCard(inputs.busy, inputs.first, inputs.last, tr("編輯"), parent), m_inputs(inputs),
      m_service(inputs.service)
{
    const Service &service = m_service;
    // Services without an id share the number 0.
    setObjectName(u"serviceCard-"_s + QString::number(service.id.value_or(0)));
    setAccessibleName(service.name);

    // Made without a parent; setChild at the end of the constructor hands it to the card.
    QWidget *content = stack(nullptr, 12);
    auto *layout = static_cast<QVBoxLayout *>(content->layout());

    // Picture, name over the description (or the way it is booked), the menu at the right.
    QHBoxLayout *head = row(12);
    m_thumb = new ServiceThumb(service, pictures, content);
    head->addWidget(m_thumb, 0, Qt::AlignTop);
    QWidget *names = stack(content, 2);
    auto *name = new KitText(service.name, textStyle(TextRole::titleSmall).withWeight(600), names);
    // The name is held to one line, and the tooltip carries the whole of it. The subtitle below
    // works the same way.
    name->setMaxLines(1);
    name->setToolTip(plainToolTip(service.name));
    names->layout()->addWidget(name);
    // A service without a description shows its way of booking instead, so the second line is not
    // empty.
    m_subtitle = service.description.isEmpty() ? labelOf(service.resourceMode) : service.description;
    auto *subtitle = mutedKitText(m_subtitle, TextRole::bodySmall, names);
    subtitle->setMaxLines(1);
    subtitle->setToolTip(plainToolTip(m_subtitle));
    names->layout()->addWidget(subtitle);
    head->addWidget(names, 1, Qt::AlignVCenter);
    head->addWidget(addMoreButton(content), 0, Qt::AlignTop);
    layout->addLayout(head);

    // The facts, wrapped.
    auto *facts = new PaintedFlow(16, 6, content);
    // Each text goes both to the painted widget and to m_facts, so the card's facts can be listed
    // without reading the widget.
    const auto addFact = [&](Icon icon, const QString &text, bool strong) {
        facts->addFact(icon, text, strong);
        m_facts << text;
    };
    addFact(Icon::schedule, serviceDurationText(service), false);
    const ServicePriceText price = servicePriceText(service);
    addFact(Icon::priceTag, price.text, price.shown);
    if (!m_inputs.extras.isEmpty())
        addFact(Icon::addBox, m_inputs.extras, false);
    // Capacity is shown only for services booked without resources.
    if (service.resourceMode == ResourceMode::none)
        addFact(Icon::people, tr("每時段 ") + QString::number(service.capacity) + tr(" 位"), false);
    if (service.maxQuantity > 1)
        addFact(Icon::person, tr("每筆最多 ") + QString::number(service.maxQuantity) + tr(" 位"), false);
    // Must follow the last fact: it joins the texts present at this moment into what is read
    // aloud.
    facts->finish();
    layout->addWidget(facts);

    if (const QList<ServiceTag> tags = serviceTags(service); !tags.isEmpty()) {
        auto *pills = new PaintedFlow(6, 6, content);
        for (const ServiceTag &tag : tags) {
            pills->addPill(tag.text, tag.tone);
            m_tags << tag.text;
        }
        pills->finish();
        layout->addWidget(pills);
    }
    // Takes up spare height, so the footer stays at the bottom when the card is taller than its
    // content needs.
    layout->addStretch(1);
    layout->addWidget(buildFooter());
    setChild(content);
    fadeUnless(service.active);
}

// Picks one of three footers: a warning when resources are required but none is chosen, a plain
// note when the service needs none, or the avatars with a summary. The state switch is added at
// the end in each case.
QWidget *ServiceCard::buildFooter()
{
    auto *footer = new CatalogueCardFooter;
    QHBoxLayout *foot = row(8);
    footer->setLayout(foot);
    foot->setContentsMargins(0, 10, 0, 0);
    const Service &service = m_service;
    const auto error = [] { return currentTheme().scheme.error; };
    if (service.resourceMode != ResourceMode::none && service.resourceIds.isEmpty()) {
        m_warns = true;
        foot->addWidget(iconLabel(Icon::warning, footer, error), 0, Qt::AlignVCenter);
        m_footer = new KitText(tr("尚未選擇資源，顧客約不到"), textStyle(TextRole::bodySmall), footer);
        m_footer->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    } else if (service.resourceMode == ResourceMode::none) {
        foot->addWidget(iconLabel(Icon::calendar, footer, [] { return currentTheme().scheme.onSurfaceVariant; }), 0,
                        Qt::AlignVCenter);
        m_footer = mutedKitText(tr("直接預約服務（不分人員）"), TextRole::bodySmall, footer);
    } else {
        const QList<Resource> &resources = m_inputs.resources;
        // The service may name ids for which the store returns no resource. The avatars, which
        // need at least one, are then left out while the text still shows.
        if (!resources.isEmpty()) {
            auto *avatars = new AvatarStack(resources, footer);
            m_avatars = avatars->count();
            m_moreAvatars = avatars->more();
            foot->addWidget(avatars, 0, Qt::AlignVCenter);
        }
        QStringList names;
        for (const Resource &resource : resources)
            names << resource.name;
        m_footerTip = serviceModeText(service, names);
        // The number is that of the resources the store returned, not of the ids in the service,
        // so it agrees with the avatars beside it.
        m_footer = mutedKitText(serviceAssignText(service, int(resources.size())), TextRole::bodySmall, footer);
        m_footer->setToolTip(plainToolTip(m_footerTip));
    }
    m_footer->setMaxLines(1);
    // The stretch gives the text all room left between the avatars and the switch.
    foot->addWidget(m_footer, 1, Qt::AlignVCenter);

    addStateEnd(foot, footer, service.name, service.active, tr("開放"),
                [](const AppTheme &t) { return t.tokens.success; }, tr("開放預約中（點擊停用）"));
    return footer;
}

// ---- BookingServicesTab -----------------------------------------------------------------------------

BookingServicesTab::BookingServicesTab(BookingStore *data, QWidget *parent)
    : BookingCatalogueTab(data, tr("服務項目"), tr("顧客可以預約的項目：時長、價格、名額與指定的人員或資源。"),
                          filledButton(tr("新增服務")), parent)
{
    // The cache uses the network manager of the workspace when there is one, and null otherwise.
    // The tab is its parent, and one cache serves all cards.
    m_pictures = new PictureCache(data && data->ws() ? data->ws()->nam() : nullptr, this);
    addButton()->setIcon(lineIcon(Icon::add));
    connect(addButton(), &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    // A single shot with no delay fires when control is back in the event loop, so input and
    // painting get a turn between two passes of cards.
    m_more.setSingleShot(true);
    m_more.setInterval(0);
    connect(&m_more, &QTimer::timeout, this, &BookingServicesTab::buildMore);
    // Comes last, once the cache and the timer that card building relies on are in place.
    start();
}

BookingServicesTab::~BookingServicesTab() = default;

// Leaves out services without an id. The tab's other methods depend on this: they dereference the
// id of listed services without checking.
QList<Service> BookingServicesTab::listed() const
{
    QList<Service> out;
    if (m_data)
        for (const Service &service : m_data->services())
            if (service.id)
                out.append(service);
    return out;
}

// Looks only among the cards built so far. A service whose card still waits for a later pass gives
// null.
ServiceCard *BookingServicesTab::cardFor(qint64 id) const
{
    for (ServiceCard *card : m_cards)
        if (card->service().id == id)
            return card;
    return nullptr;
}

// Drops what belongs to the old list but not the cards, which move to m_previous under their ids
// so that the next fill can take them back.
void BookingServicesTab::forgetList()
{
    // The cards shown so far, and those still waiting from the list before, stay for the next
    // fill to keep; the grid that holds them outlives the list around it.
    if (m_keptGrid) {
        for (ServiceCard *card : std::as_const(m_cards))
            m_previous.insert(*card->service().id, card);
    } else {
        // With no grid left there is nothing to hold the old cards, so their pointers are dropped
        // rather than reused.
        m_previous.clear();
    }
    // Stopped before the wanted list is cleared, so no pass planned for the old list runs on the
    // new state.
    m_more.stop();
    m_wanted.clear();
    m_next = 0;
    m_summary = nullptr;
    m_summaryPills.clear();
    m_grid = nullptr;
    m_cards.clear();
    m_emptyAdd = nullptr;
}

// The place in the list is part of the snapshot. A single service is both first and last.
QList<ServiceCardInputs> BookingServicesTab::inputsOf(const QList<Service> &services) const
{
    QList<ServiceCardInputs> out;
    out.reserve(services.size());
    for (qsizetype i = 0; i < services.size(); ++i) {
        const Service &service = services.at(i);
        out.append(ServiceCardInputs::of(service, m_data, m_busy.contains(*service.id), i == 0,
                                         i == services.size() - 1));
    }
    return out;
}

// Tells whether the widgets still match the store, which would make a new fill needless. The
// comparison goes place by place, so a changed order is noticed as well as changed content.
bool BookingServicesTab::listShowsStore() const
{
    const QList<Service> services = listed();
    if (services.isEmpty())
        return shows() == Shows::empty;
    // Equal sizes are also what makes the access by index in the loop below valid.
    if (shows() != Shows::list || services.size() != m_wanted.size())
        return false;
    // The cards built and those still to come show what the store holds; the summary counts the
    // same services.
    const QList<ServiceCardInputs> now = inputsOf(services);
    for (qsizetype i = 0; i < now.size(); ++i)
        if (!now.at(i).showsAlike(m_wanted.at(i)))
            return false;
    return true;
}

bool BookingServicesTab::keepsWidget(const QWidget *widget) const
{
    // The first test keeps a null widget from matching when there is no kept grid.
    return widget && widget == m_keptGrid.data();
}

// Builds the content into the given layout and returns true for a list and false for the empty
// view. It counts on forgetList having reset the position and set the old cards aside.
bool BookingServicesTab::fillList(QWidget *inner, QVBoxLayout *layout)
{
    const QList<Service> services = listed();
    if (services.isEmpty()) {
        // Cards are hidden at once but deleted only from the event loop, since one of them may
        // still be in the middle of a signal that led to this fill.
        for (ServiceCard *card : std::as_const(m_previous)) {
            card->hide();
            card->deleteLater();
        }
        m_previous.clear();
        if (m_keptGrid) {
            m_keptGrid->hide();
            m_keptGrid->deleteLater();
            m_keptGrid = nullptr;
        }
        layout->addWidget(buildEmpty());
        return false;
    }
    m_summary = buildSummary(services);
    layout->addWidget(m_summary);
    layout->addSpacing(16);
    if (!m_keptGrid)
        m_keptGrid = newCardGrid(inner);
    m_grid = m_keptGrid;
    // The old cards leave the grid before any is placed again. m_previous still holds them, so
    // buildCards can put them back in the new order.
    m_grid->takeCards();
    layout->addWidget(m_grid);
    // Must be filled before the first pass, which walks through it from m_next.
    m_wanted = inputsOf(services);
    // A list built before the tab shows comes with its first screen of cards, whatever they cost
    // (four rows of the widest grid), so that it shows whole. One that comes while the tab shows
    // starts with a row.
    buildCards(isVisible() ? kFirstRowCards : kFirstScreenCards, 0);
    return true;
}

// One pass: takes wanted cards from m_next on until the limits are reached, places them together
// and plans the next pass if some remain. Only newly built cards count towards atLeast, so a list
// whose cards can all be reused is placed in one go.
void BookingServicesTab::buildCards(int atLeast, int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    QList<QWidget *> placed;
    int made = 0;
    // Placing the cards in the grid (showing them, laying them out) is part of the pass: it costs
    // about as much again for each card as the last pass's did.
    const qint64 budgetNs = qint64(budgetMs) * 1'000'000;
    // Past atLeast, a card is added only if the time used plus the expected placing stays under
    // the budget. With 5 ms, 1 ms per placed card, two cards ready and 1.5 ms gone, 1.5 + 3 is
    // under 5 and another follows. A budget of 0 stops as soon as atLeast is reached.
    while (m_next < m_wanted.size() &&
           (made < atLeast || clock.nsecsElapsed() + (qint64(placed.size()) + 1) * m_placeNs < budgetNs)) {
        const ServiceCardInputs &inputs = m_wanted.at(m_next++);
        // Taking the card out means it cannot be placed twice, and whatever is left in m_previous
        // after the last pass belongs to services that are gone.
        ServiceCard *card = m_previous.take(*inputs.service.id);
        if (card && !card->inputs().showsAlike(inputs)) {
            // The old card may still be delivering the signal that led here.
            card->hide();
            card->deleteLater();
            card = nullptr;
        }
        if (!card) {
            card = newCard(inputs);
            ++made;
        } else {
            // An earlier pass may have hidden this card while it waited.
            card->show();
        }
        placed.append(card);
        m_cards.append(card);
    }
    if (m_next == m_wanted.size()) {
        // What the list no longer holds goes.
        for (ServiceCard *card : std::as_const(m_previous)) {
            card->hide();
            card->deleteLater();
        }
        m_previous.clear();
    } else {
        // Cards kept from before wait out of sight until their turn.
        for (ServiceCard *card : std::as_const(m_previous))
            card->hide();
        // The pass goes on from m_next when the timer fires; forgetList stops it if the list is
        // replaced before that.
        m_more.start();
    }
    // Placing is timed apart from building, and the average per card feeds the estimate of the
    // next pass. Three cards placed in 6 ms give 2 ms each; a pass without cards leaves the old
    // value.
    const qint64 placing = clock.nsecsElapsed();
    m_grid->appendCards(placed);
    if (!placed.isEmpty())
        m_placeNs = (clock.nsecsElapsed() - placing) / placed.size();
    // Tab goes through the cards in the list's order, also through kept cards that moved.
    qsizetype at = m_cards.size() - placed.size();
    // Each card is chained to the one before it. With five cards of which two are new in this
    // pass, at starts at 3, so card 3 follows card 2 from the earlier pass. The very first card
    // has no predecessor.
    for (QWidget *card : std::as_const(placed)) {
        if (at > 0)
            QWidget::setTabOrder(m_cards.at(at - 1), card);
        ++at;
    }
}

// Builds at least one new card, so every pass gets further, and more while about 5 ms last. The
// grid is checked because the list may have been dropped.
void BookingServicesTab::buildMore()
{
    if (m_grid)
        buildCards(1, 5);
}

// The handlers capture the card itself and read its service or place when the signal comes, not
// when the card is made.
ServiceCard *BookingServicesTab::newCard(const ServiceCardInputs &inputs)
{
    auto *card = new ServiceCard(inputs, m_pictures, m_grid);
    // The card asks for what it shows now: a kept card may have moved since it was made.
    connect(card, &ServiceCard::editRequested, this, [this, card] {
        // While another action on this service runs, the request to edit is ignored.
        if (!m_busy.contains(*card->service().id))
            edit(card->service());
    });
    connect(card, &ServiceCard::activeToggled, this,
            [this, card](bool on) { startDetached(setActive(card->service(), on), "service switch"); });
    // m_cards follows the order of the list, so the card's index there is the place that move
    // works with.
    connect(card, &ServiceCard::moveRequested, this, [this, card](int delta) {
        startDetached(move(int(m_cards.indexOf(card)), delta), "service move");
    });
    connect(card, &ServiceCard::deleteRequested, this,
            [this, card] { startDetached(remove(card->service()), "service delete"); });
    return card;
}

QWidget *BookingServicesTab::buildSummary(const QList<Service> &services)
{
    const qsizetype total = services.size();
    // The inactive ones are the difference: of 5 services with 3 active, the second pill says 2.
    // It is left out when all are active.
    const qsizetype open = std::count_if(services.begin(), services.end(), [](const Service &s) { return s.active; });
    auto *summary = new QWidget;
    QHBoxLayout *line = row(8);
    summary->setLayout(line);
    line->addWidget(new KitText(QString::number(total) + tr(" 項服務"), textStyle(TextRole::titleSmall).withWeight(700),
                                summary),
                    0, Qt::AlignVCenter);
    m_summaryPills << new StatusPill(QString::number(open) + tr(" 項開放中"), StatusTone::success, summary);
    if (open < total)
        m_summaryPills << new StatusPill(QString::number(total - open) + tr(" 項停用"), StatusTone::neutral, summary);
    for (StatusPill *pill : m_summaryPills)
        line->addWidget(pill, 0, Qt::AlignVCenter);
    line->addSpacing(4);
    auto *hint = mutedKitText(tr("依卡片順序顯示在 LINE；點卡片可編輯預約方式、時段與表單。"), TextRole::bodySmall, summary);
    hint->setMaxLines(1);
    hint->setToolTip(hint->text());
    // With no minimum width and an ignored size hint, the long sentence cannot force the tab
    // wider. It gets what the other parts leave, and the tooltip holds all of it.
    hint->setMinimumWidth(0);
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(hint, 1, Qt::AlignVCenter);
    line->addWidget(iconLabel(Icon::swap, summary, [] { return currentTheme().scheme.onSurfaceVariant; }), 0,
                    Qt::AlignVCenter);
    line->addWidget(mutedKitText(tr("用「⋯」調整順序"), TextRole::bodySmall, summary), 0, Qt::AlignVCenter);
    return summary;
}

// The view for a store without services. Its button starts the same path as the one in the header,
// an edit without a service.
QWidget *BookingServicesTab::buildEmpty()
{
    m_emptyAdd = filledButton(tr("新增第一個服務"));
    m_emptyAdd->setIcon(lineIcon(Icon::add));
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    auto *empty = new BookingEmptyView(
        lineIcon(Icon::priceTag), tr("還沒有服務項目"),
        tr("新增服務（例如「剪髮 60 分鐘」「瑜珈課 10 人」「包廂 2 小時」）後，顧客就能在 LINE 內預約。"), m_emptyAdd);
    return new AppCard(centredNarrow(empty), QMargins(20, 24, 20, 24));
}

// Without a service a new one is made. Nothing happens when there is no store or when the service
// is busy with another action.
void BookingServicesTab::edit(std::optional<Service> service)
{
    if (!m_data || (service && service->id && m_busy.contains(*service->id)))
        return;
    startDetached(runEdit(std::move(service)), "service edit");
}

QCoro::Task<void> BookingServicesTab::runEdit(std::optional<Service> service)
{
    QPointer<BookingServicesTab> self(this);
    // Noted before the service is moved into the editor call, after which it can no longer be
    // asked.
    const bool isNew = !service.has_value();
    auto task = showServiceEditor(this, m_data, std::move(service));
    const std::optional<Service> saved = co_await task;
    // No service comes back when the editor closes without saving, and then no message is shown.
    if (!self || !saved)
        co_return;
    showBookingSnack(this, (isNew ? tr("已新增「") : tr("已儲存「")) + saved->name + tr("」"));
}

// The service is taken by value, so the coroutine has its own copy and does not depend on the
// card, which may be replaced during the wait.
QCoro::Task<void> BookingServicesTab::setActive(Service service, bool active)
{
    QPointer<BookingServicesTab> self(this);
    // beginRun has to agree before anything is sent. When it refuses, the coroutine ends here and
    // endSwitch is not called.
    if (!service.id || !beginRun(*service.id))
        co_return;
    auto call = m_data->saveService(service.copyWith(active));
    // failureOf turns an exception into a value, so success and failure both arrive at endSwitch,
    // which gets the state that was asked for as well.
    const std::exception_ptr failure = co_await failureOf(call);
    if (self)
        endSwitch(*service.id, service.name, active, failure);
}

// Swaps two places in a copy of the list and sends the whole new order. The shown cards are not
// moved here, and a step that leads nowhere sends nothing.
QCoro::Task<void> BookingServicesTab::move(int index, int delta)
{
    QPointer<BookingServicesTab> self(this);
    QList<Service> services = listed();
    if (!m_data || !swapWithin(services, index, delta))
        co_return;
    auto call = m_data->reorderServices(services);
    const std::exception_ptr failure = co_await failureOf(call);
    if (self)
        endMove(failure);
}

// Asks first, then deletes, and may end in switching the service off instead. self is checked
// after each wait, as the tab can close during any of them.
QCoro::Task<void> BookingServicesTab::remove(Service service)
{
    QPointer<BookingServicesTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || !service.id)
        co_return;
    const QString message =
        tr("刪除後顧客將無法再預約這項服務，它的可預約時段也會一併刪除。\n若只是暫停提供，建議改用「停用」。");
    // False means the deletion was not started; neither the store nor endDelete is then called.
    const bool started = co_await beginDelete(*service.id, service.name, message);
    if (!self || !started)
        co_return;
    auto call = data->deleteService(service);
    const std::exception_ptr failure = co_await failureOf(call);
    if (!self)
        co_return;
    // Receives the failure, if there was one, and answers whether the service should be switched
    // off instead. That then runs through setActive like a click on the switch, with its own
    // beginRun.
    const bool switchOff =
        co_await endDelete(*service.id, service.name, tr("「") + service.name + tr("」還有未完成的預約"), failure);
    if (self && switchOff)
        co_await setActive(service, false);
}

} // namespace tovalia

#include "moc_booking_services_tab.cpp"
