/*
 * Draws a LINE chat on a phone from broadcast messages, a shop name and a sample customer name. A
 * change of input or network leads to rebuild(), which empties the title bar and chat column,
 * filters the messages with shownMessages() and has bubbleOf() choose the builder for each bubble.
 * The bubbles are LineChatBox widgets around lineChatText() labels, while the frame and
 * backgrounds are painted by the preview beneath its children. LineCardPicture widgets outlive a
 * rebuild: they are taken out of the old bubbles, lent to the new cards by position, and the
 * surplus is deleted last.
 */
#include "widgets/broadcast/broadcast_line_preview.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/picture_loader.h"

#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

// The chat's own colours: they copy LINE's look and do not follow the console's tokens.
struct ChatColors {
    // chatColors() fills these fields by position and all five have the same type, so swapping two
    // of them would swap the colours without a compile error.
    QColor frame;
    QColor bar;
    QColor background;
    QColor bubble;
    QColor ink;
};

ChatColors chatColors()
{
    if (currentTheme().isDark())
        return {QColor(0xFF0B0F0D), QColor(0xFF222A36), QColor(0xFF2B3442), QColor(0xFF3A4352), QColor(0xFFE8EAED)};
    return {QColor(0xFF1D2420), QColor(0xFF7A9BCB), QColor(0xFF8CABD9), QColor(Qt::white), QColor(0xFF111111)};
}

constexpr QRgb kShopGreen = 0xFF0E7A4D;   // the avatar's letter and the open-slots header
constexpr QRgb kBrightAccent = 0xFF5BD99A; // the times on a dark bubble
constexpr QRgb kCardButton = 0xFF4A7BD0;

QColor faded(QColor c, qreal alpha)
{
    // Sets the alpha outright and does not multiply it: a colour that is already half transparent
    // comes out at exactly the given alpha.
    c.setAlphaF(float(alpha));
    return c;
}

// Relative luminance of an sRGB colour.
qreal luminance(const QColor &c)
{
    // Turns one sRGB channel in 0..1 into linear light, straight-line near black and a power curve
    // above. The three weights below add up to 1, so black gives 0 and white gives 1.
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Cuts at a grapheme boundary, so an emoji or a letter with combining marks stays whole where
// left(1) could split a surrogate pair. For empty text the finder gives no positive boundary, and
// left(1) then returns an empty string.
QString firstCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

} // namespace

// ---- The card picture

LineCardPicture::LineCardPicture(QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_loader(new PictureLoader(network, [this] { return pixelBox(); }, this))
{
    // The loader gets pixelBox() as a callback, so the size is worked out when the loader asks for
    // it and follows the screen's pixel ratio at that moment.
    setObjectName(u"line-preview-picture"_s);
    setFixedSize(kWidth, kHeight);
    // This is the same rule that shows() applies, so a card makes a picture box only for an
    // address this loader accepts.
    m_loader->setAddressRule(listPictureAllowed);
    // One shot per start: every new address starts the wait again. With addresses set at 0, 300
    // and 600 ms, the only fetch comes at about 1100 ms.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &LineCardPicture::fetch);
    connect(m_loader, &PictureLoader::settled, this, [this](bool loaded) {
        m_failed = !loaded;
        update();
    });
}

// Trims as setAddress() does, so spaces around a pasted address do not make the two disagree.
bool LineCardPicture::shows(const QString &address) { return listPictureAllowed(address.trimmed()); }

// The box in device pixels, rounded up so that the picture is not short of pixels. At a ratio of
// 1.5 it is 360 by 234; at 1.1 the height of 171.6 becomes 172.
QSize LineCardPicture::pixelBox() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(kWidth * ratio)), int(std::ceil(kHeight * ratio)));
}

// An unchanged address returns before anything is touched. rebuild() relies on this, since it sets
// the address of every card picture again each time, and a fetch, a pending wait or a shown
// picture must survive that.
void LineCardPicture::setAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed == m_address)
        return;
    m_address = trimmed;
    m_failed = false;
    m_settle.stop();
    // The older fetch goes at once; a picture already decoded at this size shows at once.
    if (cachedBoxedPicture(trimmed, pixelBox())) {
        fetch();
        return;
    }
    // Emptying the loader's address also makes it differ from m_address, so state() reports
    // waiting during the pause even if the loader still holds the previous picture.
    m_loader->setAddress(QString());
    m_settle.start();
    update();
}

// Reached from the timer once the address has settled, or straight from setAddress() when the
// picture is cached.
void LineCardPicture::fetch()
{
    m_settle.stop();
    m_loader->setAddress(m_address);
    // No fetch started is a failure only when there is no picture either; a cached picture needs
    // no fetch. A fetch that did start reports its outcome later through settled.
    if (!m_loader->fetchStarted() && m_loader->picture().isNull())
        m_failed = true; // nothing can be fetched: no manager, or an address not allowed
    update();
}

// A picture counts only if the loader's address is still the wanted one. It is tested before
// m_failed, so a picture at hand wins over a recorded failure.
LineCardPicture::State LineCardPicture::state() const
{
    if (!m_loader->picture().isNull() && m_loader->address() == m_address)
        return State::shown;
    return m_failed ? State::broken : State::waiting;
}

void LineCardPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The bubble's top corners cut the picture.
    QPainterPath corners;
    // The path is 14 px taller than the widget, which pushes its lower rounded corners out of
    // sight: at a height of 156 it ends at 170, and the lower curves begin at 156. Only the top
    // corners are cut, and the bottom edge meets the card's text squarely.
    corners.addRoundedRect(QRectF(0, 0, width(), height() + 14), 14, 14);
    p.setClipPath(corners);
    const State now = state();
    if (now == State::shown) {
        p.drawImage(QRectF(rect()), m_loader->picture());
        return;
    }
    p.fillRect(rect(), QColor(0xFFE4E6EA));
    if (now == State::broken)
        paintLineIcon(p, Icon::brokenImage, QRectF(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32), QColor(0xFF8A9099));
}

// ---- The shared chat pieces

LineChatBox::LineChatBox(QColor fill, qreal radius, QColor border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
{
}

void LineChatBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget. For a box 70 px wide the path runs from 0.5 to 69.5 and the line covers 0 to 70.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A default QColor is invalid, which is how a box without a border argument gets no outline.
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
    p.drawRoundedRect(r, m_radius, m_radius);
}

// A weight of 0 keeps the weight that belongs to the role.
KitText *lineChatText(const QString &text, TextRole role, QColor color, int weight)
{
    TextStyle style = textStyle(role);
    if (weight > 0)
        style = style.withWeight(weight);
    return lineChatText(text, style, color);
}

KitText *lineChatText(const QString &text, const TextStyle &style, QColor color)
{
    auto *label = new KitText(text, style);
    // Message text is shown as typed: without the plain format, something like "<b>" could be
    // taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedColor(color);
    return label;
}

QColor lineChatBackground()
{
    return chatColors().background;
}

BroadcastLinePreview::BroadcastLinePreview(const QList<BroadcastMessage> &messages, const QString &shopName,
                                           const QString &sampleName, QWidget *parent)
    : QWidget(parent), m_messages(messages), m_shopName(shopName), m_sampleName(sampleName)
{
    setObjectName(u"broadcast-line-preview"_s);
    auto *outer = new QVBoxLayout(this);
    // These margins leave room for the frame and shadow that paintEvent() draws around the bar and
    // the chat. The zero spacing below keeps the two areas touching.
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(0);
    m_bar = new QWidget;
    m_bar->setFixedHeight(44);
    outer->addWidget(m_bar);
    m_chat = new QWidget;
    m_chat->setMinimumHeight(180);
    m_rows = new QVBoxLayout(m_chat);
    m_rows->setContentsMargins(10, 10, 10, 14);
    m_rows->setSpacing(8);
    outer->addWidget(m_chat);
    // Must come last, because rebuild() fills m_bar and m_rows.
    rebuild();
}

QString BroadcastLinePreview::fixedSampleName() { return tr("王小明"); }

void BroadcastLinePreview::setNetwork(QNetworkAccessManager *network)
{
    m_network = network;
    // A picture takes its network manager only when it is constructed, so the old ones must go for
    // a new manager to take effect. m_usedPictures still points at the deleted widgets until
    // rebuild() clears it, so nothing may read it in between.
    qDeleteAll(m_pictures);
    m_pictures.clear();
    rebuild();
}

void BroadcastLinePreview::setInputs(const QList<BroadcastMessage> &messages, const QString &shopName,
                                     const QString &sampleName)
{
    if (messages == m_messages && shopName == m_shopName && sampleName == m_sampleName)
        return;
    m_messages = messages;
    m_shopName = shopName;
    m_sampleName = sampleName;
    rebuild();
}

// Blank counts as empty, so a title of spaces earns no bubble. A card with just a picture or a
// button is left out as well, since only its title and text are looked at.
QList<BroadcastMessage> BroadcastLinePreview::shownMessages(const QList<BroadcastMessage> &messages)
{
    QList<BroadcastMessage> out;
    for (const BroadcastMessage &m : messages) {
        const bool shown = m.isOpenSlots() || (m.isCard() && (!m.title.trimmed().isEmpty() || !m.text.trimmed().isEmpty())) ||
                           (!m.isCard() && !m.isOpenSlots() && !m.text.trimmed().isEmpty());
        if (shown)
            out.append(m);
    }
    return out;
}

QString BroadcastLinePreview::partnerName(const QString &shopName)
{
    return shopName.isEmpty() ? tr("官方帳號") : shopName;
}

QString BroadcastLinePreview::fill(const QString &text, const QString &sampleName)
{
    // replace() changes the string in place, hence the copy. Text without the placeholder comes
    // back unchanged.
    QString out = text;
    return out.replace(u"{顧客名}"_s, sampleName);
}

// Builds all content anew from the stored inputs. The order matters: pictures out, old widgets
// deleted, new rows built, surplus pictures deleted.
void BroadcastLinePreview::rebuild()
{
    // The card pictures leave their bubbles before these go, and are handed out again in order.
    for (LineCardPicture *picture : std::as_const(m_pictures)) {
        picture->hide();
        picture->setParent(this);
    }
    // Its size is the index of the next picture to hand out, so it has to be back at zero before
    // card() runs.
    m_usedPictures.clear();
    clearLayout(m_rows);
    // Direct children only: deleting a child deletes its own children too, so a recursive list
    // would hold pointers that are already gone.
    qDeleteAll(m_bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // A widget holds one layout at a time; the new one could not be installed while the old one is
    // still there.
    delete m_bar->layout();

    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(10, 0, 10, 0);
    bar->setSpacing(8);
    auto *back = new QLabel(m_bar);
    back->setPixmap(lineIcon(Icon::chevronLeft, QColor(Qt::white)).pixmap(18, 18));
    bar->addWidget(back);
    KitText *name = lineChatText(partnerName(m_shopName), TextRole::titleSmall, Qt::white, 600);
    // lineChatText() turns wrapping on, but the bar has a fixed height, so the name is held to one
    // line.
    name->setWordWrap(false);
    name->setMaxLines(1);
    name->setObjectName(u"line-preview-partner"_s);
    bar->addWidget(name, 1);
    auto *menu = new QLabel(m_bar);
    menu->setPixmap(lineIcon(Icon::menu, QColor(Qt::white)).pixmap(18, 18));
    bar->addWidget(menu);

    auto *today = new QWidget;
    auto *todayRow = new QHBoxLayout(today);
    todayRow->setContentsMargins(0, 0, 0, 0);
    auto *pill = new LineChatBox(QColor(0, 0, 0, 64), 9);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 1, 10, 1);
    pillRow->addWidget(lineChatText(tr("今天"), TextRole::labelSmall, Qt::white));
    todayRow->addStretch(1);
    todayRow->addWidget(pill);
    todayRow->addStretch(1);
    m_rows->addWidget(today);

    const QList<BroadcastMessage> shown = shownMessages(m_messages);
    if (shown.isEmpty()) {
        KitText *hint = lineChatText(tr("輸入訊息後會在這裡預覽"), TextRole::bodySmall, faded(Qt::white, 0.8));
        hint->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_rows->addWidget(hint);
    }
    for (int i = 0; i < shown.size(); ++i) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        // The room LINE leaves right of a bubble (24 px) is given only where there is room for it.
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *avatarColumn = new QWidget;
        avatarColumn->setFixedWidth(34);
        auto *avatarBox = new QVBoxLayout(avatarColumn);
        avatarBox->setContentsMargins(0, 0, 0, 0);
        auto *bubbleColumn = new QVBoxLayout;
        bubbleColumn->setSpacing(2);
        // Only the first row has the avatar and the name. Later rows keep the empty 34 px column,
        // so all bubbles start at the same left edge.
        if (i == 0) {
            auto *avatar = new LineChatBox(Qt::white, 16);
            avatar->setFixedSize(32, 32);
            auto *letterBox = new QVBoxLayout(avatar);
            letterBox->setContentsMargins(0, 0, 0, 0);
            const QString trimmed = m_shopName.trimmed();
            KitText *letter = lineChatText(trimmed.isEmpty() ? tr("店") : firstCharacter(trimmed), TextRole::labelLarge,
                                       QColor(kShopGreen), 700);
            letter->setObjectName(u"line-preview-avatar"_s);
            letter->setTextAlignment(Qt::AlignCenter);
            letterBox->addWidget(letter);
            avatarBox->addWidget(avatar);
            bubbleColumn->addWidget(lineChatText(partnerName(m_shopName), TextRole::labelSmall, Qt::white));
        }
        avatarBox->addStretch(1);
        // The alignment lets a bubble keep its own width; without it a short text would be
        // stretched across the column.
        bubbleColumn->addWidget(bubbleOf(shown.at(i)), 0, Qt::AlignLeft);
        h->addWidget(avatarColumn, 0, Qt::AlignTop);
        h->addLayout(bubbleColumn, 1);
        // Preferred lets the spacer shrink to nothing in a narrow preview, where Fixed would add
        // the 24 px to the row's minimum width.
        h->addSpacerItem(new QSpacerItem(24, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top of the chat.
    m_rows->addStretch(1);
    // Pictures are handed out from the front, so the unused ones are at the back. Going from three
    // picture cards to one leaves one used, and the last two are deleted.
    while (m_pictures.size() > m_usedPictures.size())
        delete m_pictures.takeLast();
    update();
}

QWidget *BroadcastLinePreview::bubbleOf(const BroadcastMessage &message)
{
    if (message.isOpenSlots())
        return openSlots(message);
    if (message.isCard())
        return card(message);
    return text(message);
}

QWidget *BroadcastLinePreview::text(const BroadcastMessage &message)
{
    const ChatColors colors = chatColors();
    auto *bubble = new LineChatBox(colors.bubble, 14);
    // A text bubble is as wide as its text needs up to this limit, then wraps; cards and open
    // slots have fixed widths.
    bubble->setMaximumWidth(260);
    auto *v = new QVBoxLayout(bubble);
    v->setContentsMargins(12, 8, 12, 8);
    v->addWidget(lineChatText(fill(message.text.trimmed(), m_sampleName), TextRole::bodyMedium, colors.ink));
    return bubble;
}

QWidget *BroadcastLinePreview::card(const BroadcastMessage &message)
{
    const ChatColors colors = chatColors();
    auto *bubble = new LineChatBox(colors.bubble, 14);
    // Equal to LineCardPicture::kWidth. With no side margins the picture reaches both edges, and
    // its cut corners have the bubble's radius of 14.
    bubble->setFixedWidth(240);
    bubble->setObjectName(u"line-preview-card"_s);
    auto *outer = new QVBoxLayout(bubble);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (LineCardPicture::shows(message.imageUrl)) {
        // The nth card with a picture gets the nth kept widget, and a new one is made only when
        // they run out. While the order of the cards stays the same, each widget meets its old
        // address again and setAddress() does nothing.
        const int index = int(m_usedPictures.size());
        if (index >= m_pictures.size())
            m_pictures << new LineCardPicture(m_network, this);
        LineCardPicture *picture = m_pictures[index];
        m_usedPictures << picture;
        picture->setAddress(message.imageUrl);
        outer->addWidget(picture);
        // rebuild() hid the picture explicitly, and a widget hidden that way does not reappear
        // with its parent.
        picture->show();
    }
    auto *texts = new QWidget;
    auto *v = new QVBoxLayout(texts);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(4);
    if (!message.title.trimmed().isEmpty())
        v->addWidget(lineChatText(fill(message.title.trimmed(), m_sampleName), TextRole::bodyMedium, colors.ink, 700));
    if (!message.text.trimmed().isEmpty())
        v->addWidget(lineChatText(fill(message.text.trimmed(), m_sampleName), TextRole::bodySmall, faded(colors.ink, 0.75)));
    outer->addWidget(texts);
    // The address decides whether there is a button: a label alone shows none, and an address
    // without a label gets the default wording.
    if (!message.buttonUrl.trimmed().isEmpty()) {
        auto *rule = new QWidget;
        rule->setObjectName(u"line-preview-rule"_s);
        rule->setFixedHeight(1);
        // A plain QWidget paints no background of its own, so the line would be invisible without
        // this and the Window colour set below.
        rule->setAutoFillBackground(true);
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, faded(colors.ink, 0.1));
        rule->setPalette(palette);
        outer->addWidget(rule);
        const QString label = message.buttonLabel.trimmed().isEmpty() ? tr("查看詳情")
                                                                       : fill(message.buttonLabel.trimmed(), m_sampleName);
        KitText *button = lineChatText(label, TextRole::labelLarge, QColor(kCardButton), 600);
        button->setObjectName(u"line-preview-button"_s);
        button->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        button->setContentsMargins(12, 10, 12, 10);
        outer->addWidget(button);
    }
    return bubble;
}

QWidget *BroadcastLinePreview::openSlots(const BroadcastMessage &message)
{
    const ChatColors colors = chatColors();
    // The dark theme's bubble has a luminance of about 0.06 and gets the bright accent; the light
    // theme's white bubble has 1.0 and gets the shop green.
    const QColor accent = luminance(colors.bubble) < 0.3 ? QColor(kBrightAccent) : QColor(kShopGreen);
    auto *bubble = new LineChatBox(colors.bubble, 14);
    bubble->setObjectName(u"line-preview-open-slots"_s);
    bubble->setFixedWidth(kOpenSlotsWidth);
    auto *v = new QVBoxLayout(bubble);
    // No margin at the top and sides, so the green header fills the bubble's width and its
    // corners, of the same radius, lie on the bubble's own.
    v->setContentsMargins(0, 0, 0, 10);
    v->setSpacing(8);

    auto *header = new LineChatBox(QColor(kShopGreen), 14);
    auto *hv = new QVBoxLayout(header);
    hv->setContentsMargins(12, 10, 12, 10);
    hv->setSpacing(2);
    const QString title = message.title.trimmed().isEmpty() ? tr("還有空位") : message.title.trimmed();
    KitText *titleText = lineChatText(fill(title, m_sampleName), TextRole::titleSmall, Qt::white, 700);
    titleText->setObjectName(u"line-preview-slots-title"_s);
    hv->addWidget(titleText);
    // The meta part appears only behind a service name: "A" and "B" give "A・B", and "B" without a
    // name gives no line.
    if (!message.serviceName.isEmpty()) {
        QString line = message.serviceName;
        if (!message.meta.isEmpty())
            line += u"・"_s + message.meta;
        hv->addWidget(lineChatText(line, TextRole::bodySmall, faded(Qt::white, 0.9)));
    }
    v->addWidget(header);

    auto *body = new QWidget;
    auto *bv = new QVBoxLayout(body);
    bv->setContentsMargins(12, 0, 12, 0);
    bv->setSpacing(8);
    if (!message.text.trimmed().isEmpty())
        bv->addWidget(lineChatText(fill(message.text.trimmed(), m_sampleName), TextRole::bodySmall, faded(colors.ink, 0.75)));
    if (!message.times.isEmpty()) {
        auto *chips = new QWidget;
        // The bubble's 250 px less two margins of 12 leave 226. Three chips of 70 with two gaps of
        // 6 take 222, so a row holds three and a fourth wraps. Changing either width constant
        // changes this count.
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &time : message.times) {
            // The transparent fill lets the bubble show through, so only the outline and the time
            // are visible.
            auto *chip = new LineChatBox(Qt::transparent, 8, faded(accent, 0.5));
            chip->setFixedSize(kTimeChipWidth, 30);
            auto *cv = new QVBoxLayout(chip);
            cv->setContentsMargins(0, 0, 0, 0);
            KitText *t = lineChatText(time, TextRole::labelLarge, accent, 700);
            t->setObjectName(u"line-preview-time"_s);
            t->setTextAlignment(Qt::AlignCenter);
            cv->addWidget(t);
            flow->addWidget(chip);
        }
        bv->addWidget(chips);
    }
    KitText *footer = lineChatText(tr("點時間直接預約"), TextRole::labelSmall, faded(colors.ink, 0.5));
    footer->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bv->addWidget(footer);
    v->addWidget(body);
    return bubble;
}

// Runs before the children paint, so the bar and the chat can stay plain widgets without
// backgrounds. Their geometry is usable as it is because both are direct children, which puts it
// in this widget's coordinates.
void BroadcastLinePreview::paintEvent(QPaintEvent *)
{
    const ChatColors colors = chatColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Drawn before the frame, which then covers the part of the shadow that falls under it.
    paintBoxShadows(p, outer, 22, currentTokens().shadowMd());
    p.setPen(Qt::NoPen);
    p.setBrush(colors.frame);
    p.drawRoundedRect(outer, 22, 22);
    const QRectF inner = QRectF(m_bar->geometry().united(m_chat->geometry()));
    QPainterPath clip;
    // The frame's edge is inset by 2 and the screen by the layout's 8, so the frame is 6 px thick.
    // A radius of 16, which is 22 less 6, keeps the inner and outer curves parallel.
    clip.addRoundedRect(inner, 16, 16);
    p.setClipPath(clip);
    p.fillRect(QRectF(m_bar->geometry()), colors.bar);
    p.fillRect(QRectF(m_chat->geometry()), colors.background);
}

} // namespace tovalia

#include "moc_broadcast_line_preview.cpp"
