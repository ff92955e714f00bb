/*
 * Signs the user in with email and password and, when the controller has a code step pending, with
 * a six-digit code, beside a decorative brand panel in wide windows. submit() and the code form
 * start controller coroutines through settle(), which turns an exception into a message, so that
 * their callbacks can end the busy state. refresh(), run on each change of the controller, decides
 * from phase() and twoFactor() which form shows; the forms do not swap each other directly. An
 * error that ends the code step goes back through codeStepDropped() to the password form.
 */
#include "screens/login_screen.h"

#include "core/account_models.h"
#include "core/ui_text.h"
#include "core/vendor_pages.h"
#include "theme/fixed_colors.h"

#include "core/auth_controller.h"
#include "core/clock.h"
#include "screens/signin_kit.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/url_opening.h"

#include <QAction>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tovalia {

namespace {

constexpr UiText uiText{"tovalia::LoginScreen"};

// Fixed colours of the brand panel; they do not follow the theme.
const QColor kAccent = QColor::fromRgb(fixed::kBrandAccent);
const QColor kPaleText = QColor::fromRgb(fixed::kBrandPaleText);
const QColor kMutedText = QColor::fromRgb(fixed::kBrandMutedText);
const QColor kLineGreen = QColor::fromRgb(fixed::kLineGreen);
const QColor kNearBlack = QColor::fromRgb(fixed::kNearBlack);

// A call of the controller that completes with a message: any failure it lets through becomes
// `fallback`, so that the form always leaves its busy state.
QCoro::Task<std::optional<QString>> settle(QCoro::Task<std::optional<QString>> call, QString fallback)
{
    bool failed = false;
    std::optional<QString> result;
    try {
        // An exception of the awaited call surfaces here. The task was taken by value, so it lives
        // in this coroutine's frame after the caller has returned.
        result = co_await std::move(call);
    } catch (...) {
        failed = true;
    }
    if (failed)
        co_return fallback;
    // An empty result means success; a text is the controller's own error message and passes
    // through unchanged.
    co_return result;
}

// Lets what is painted behind show through: neither the area nor its viewport fills its
// background. QScrollArea::setWidget() turns the fill on for the content, so callers must turn it
// off again after that call.
QScrollArea *transparentScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Content whose minimum width exceeds the viewport gets no bar to reach the rest, so whatever
    // is placed here must be able to shrink.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A hairline in the border colour of the theme.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        // Expanding sideways lets the two lines of the divider row share the room beside its text.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().border); }
};

// The page background of the form area.
class CanvasArea final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().canvas); }
};

// ---- The brand panel -------------------------------------------------------------------------

// Dots of 1 px radius in white at 4.5 % on a 22 px grid from (14, 14). One dot is drawn for each
// sub-pixel position the grid falls on (a single one at a whole device pixel ratio) and copied to
// every place of the grid: a thousand copies of a few pixels cost a fraction of filling one path of
// a thousand ellipses that spans the whole card.
void paintDots(QPainter &p, const QSizeF &size)
{
    constexpr qreal kRadius = 1;
    const QColor colour = QColor::fromRgba(fixed::kSignInDots);
    // Taken from the paint device, so the same code serves the window and the cached pixmap.
    const qreal dpr = p.device()->devicePixelRatioF();
    const qreal diameter = 2 * kRadius * dpr;
    // At ratio 1 the diameter is 2 and the side 4; at 1.25 it is 2.5, rounded up to 3, and the
    // side is 5.
    const int side = int(std::ceil(diameter)) + 2; // the dot, its sub-pixel shift and its soft edge
    QHash<QPoint, QImage> stamps;                   // by sub-pixel shift, in 1/64 device pixel
    // The bound lies 1 px past the edge, because a dot of radius 1 whose centre is just outside
    // still reaches in.
    for (qreal y = 14; y <= size.height() + 1; y += 22) {
        for (qreal x = 14; x <= size.width() + 1; x += 22) {
            const QPointF corner((x - kRadius) * dpr, (y - kRadius) * dpr); // in device pixels
            // At ratio 1.25 the column x = 14 gives 13 * 1.25 = 16.25: whole 16, shift 0.25, key
            // 16. The column x = 36 gives 43.75, key 48, and x = 58 is back at a shift of 0.25.
            // Two shifts on each axis make four stamps at most.
            const QPoint whole(int(std::floor(corner.x())), int(std::floor(corner.y())));
            const QPointF shift = corner - QPointF(whole);
            // The shift is rounded to 64ths because raw values that differ by a tiny
            // floating-point error would each get a stamp of their own. A new key yields a null
            // image, which the next test fills.
            QImage &stamp = stamps[QPoint(qRound(shift.x() * 64), qRound(shift.y() * 64))];
            if (stamp.isNull()) {
                stamp = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
                stamp.fill(Qt::transparent);
                QPainter s(&stamp);
                s.setRenderHint(QPainter::Antialiasing);
                s.setPen(Qt::NoPen);
                s.setBrush(colour);
                s.drawEllipse(QRectF(shift, QSizeF(diameter, diameter)));
                s.end();
                // Set only after drawing: the dot is measured in device pixels, and a ratio set
                // earlier would scale it a second time.
                stamp.setDevicePixelRatio(dpr);
            }
            // Divided back into logical units: device pixel 16 at ratio 1.25 is 12.8, which the
            // painter scales to 16 again. The fraction is already inside the stamp.
            p.drawImage(QPointF(whole) / dpr, stamp);
        }
    }
}

// A chat bubble: at most 260 px wide, corners of 16 px except the lower one on the speaker's side.
class Bubble final : public QWidget {
public:
    Bubble(const QString &text, bool me, QWidget *parent) : QWidget(parent), m_me(me)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(12, 8, 12, 8);
        auto *label = new KitText(text, textStyle(TextRole::bodySmall).withLineHeight(1.45), this);
        label->setFixedColor(me ? QColor(Qt::white) : kNearBlack);
        box->addWidget(label);
        setMaximumWidth(260);
        // Maximum keeps a bubble from growing past its text's natural width, so a short message
        // stays narrow while a long one wraps.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const qreal big = 16, small = 4;
        // `me` is the answering side, placed at the right, so its small corner is the lower right
        // one; the customer's is the lower left.
        const qreal bl = m_me ? big : small;
        const qreal br = m_me ? small : big;
        QPainterPath path;
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
        path.lineTo(r.left(), r.top() + big);
        path.quadTo(r.left(), r.top(), r.left() + big, r.top());
        p.fillPath(path, m_me ? kLineGreen : QColor(Qt::white));
    }

private:
    bool m_me;
};

// An imitation of a LINE chat in which the AI answers a customer.
class ChatPreview final : public QWidget {
public:
    explicit ChatPreview(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatPreview"));
        setMaximumWidth(360);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(14, 12, 14, 12);
        col->setSpacing(10);

        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *dot = new QWidget(this); // painted by the card
        dot->setFixedSize(8, 8);
        // The empty widget only reserves a place in the row. paintEvent() reads its geometry, so
        // the dot follows the layout.
        m_dot = dot;
        head->addWidget(dot, 0, Qt::AlignVCenter);
        auto *live = new KitText(uiText("AI 客服運作中"), textStyle(TextRole::labelMedium).withWeight(600), this);
        live->setFixedColor(Qt::white);
        head->addWidget(live);
        head->addStretch(1);
        auto *when = new KitText(uiText("剛剛"), textStyle(TextRole::labelSmall), this);
        when->setFixedColor(kMutedText);
        head->addWidget(when);
        col->addLayout(head);

        // Rows with a stretch beside the bubble, so that a wrapped bubble gets the height it needs.
        auto *asked = new QHBoxLayout;
        asked->addWidget(new Bubble(uiText("請問明天下午兩點還可以預約剪髮嗎？"), false, this));
        asked->addStretch(1);
        col->addLayout(asked);
        auto *answered = new QHBoxLayout;
        answered->addStretch(1);
        answered->addWidget(
            new Bubble(uiText("可以的！已先幫您保留明天 14:00 的剪髮，由設計師 Mia 為您服務。請問怎麼稱呼您呢？"), true, this));
        col->addLayout(answered);

        auto *foot = new QHBoxLayout;
        foot->setSpacing(4);
        foot->addStretch(1);
        foot->addWidget(new KitIconView(lineIcon(Icon::sparkle), 12, [] { return kAccent; }, this), 0, Qt::AlignVCenter);
        auto *by = new KitText(uiText("由 AI 依知識庫回覆"), textStyle(TextRole::labelSmall), this);
        by->setFixedColor(kMutedText);
        foot->addWidget(by);
        col->addLayout(foot);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(fixed::kSignInBubbleBorder), 1));
        p.setBrush(QColor::fromRgba(fixed::kSignInBubbleFill));
        // Inset by half the pen's width, which keeps the whole border inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // The live dot.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The dot is a direct child, so its geometry is already in this widget's coordinates.
        p.drawEllipse(QRectF(m_dot->geometry()));
    }

private:
    QWidget *m_dot;
};

// A feature row of the brand panel: the icon on a small translucent tile, a title over a line.
QWidget *featureRow(const QIcon &icon, const QString &title, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);

    class Tile final : public QWidget {
    public:
        Tile(const QIcon &icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(38, 38); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(fixed::kSignInIconTile));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
            // 9 + 20 + 9 = 38 centres the icon on the tile.
            paintIcon(p, m_icon, QRectF(9, 9, 20, 20), kAccent);
        }

    private:
        QIcon m_icon;
    };
    // Aligned to the top so that the tile stays beside the title when the text below it wraps.
    h->addWidget(new Tile(icon, row), 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *t = new KitText(title, textStyle(TextRole::titleSmall).withWeight(600), row);
    t->setFixedColor(Qt::white);
    auto *d = new KitText(text, textStyle(TextRole::bodySmall), row);
    d->setFixedColor(kMutedText);
    col->addWidget(t);
    col->addWidget(d);
    h->addLayout(col, 1);
    return row;
}

// The decorative half of a wide window: the brand on a deep green card.
class BrandPanel final : public QWidget {
public:
    static constexpr qreal kRadius = 20;

    explicit BrandPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("brandPanel"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = transparentScroll(this);
        outer->addWidget(scroll);

        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(44, 40, 44, 40);
        col->setSpacing(0);

        auto *brand = new QHBoxLayout;
        brand->setSpacing(12);
        brand->addWidget(new BrandMark(36, content));
        auto *name = new KitText(QStringLiteral("Tovalia"), textStyle(TextRole::titleLarge).withWeight(700), content);
        name->setFixedColor(Qt::white);
        brand->addWidget(name, 0, Qt::AlignVCenter);
        brand->addStretch(1);
        col->addLayout(brand);
        col->addStretch(1);

        // The chat preview and the gap under it; the preview is built the first time the panel
        // is tall enough to show it.
        m_chatGap = new QWidget(content);
        m_chatGap->setFixedHeight(32);
        col->addWidget(m_chatGap);

        const TextStyle headline = textStyle(TextRole::headlineLarge).withSize(32).withWeight(700).withLineHeight(1.2);
        auto *h1 = new KitText(uiText("讓 AI 幫你"), headline, content);
        h1->setFixedColor(Qt::white);
        auto *h2 = new KitText(uiText("24 小時回覆 LINE 顧客"), headline, content);
        h2->setFixedColor(Qt::white);
        col->addWidget(h1);
        col->addWidget(h2);
        col->addSpacing(14);
        auto *lead = new KitText(uiText("專為小店設計的 LINE 客服工作台：回覆、預約、顧客一次搞定。"),
                                 textStyle(TextRole::bodyLarge), content);
        lead->setFixedColor(kPaleText);
        col->addWidget(lead);
        col->addSpacing(28);

        col->addWidget(featureRow(lineIcon(Icon::sparkle), uiText("AI 自動回覆"), uiText("依店家知識庫回答，答不出來就轉給你"),
                                  content));
        col->addSpacing(16);
        col->addWidget(featureRow(lineIcon(Icon::calendarCheck), uiText("LINE 內直接預約"),
                                  uiText("自動確認、提醒與評價邀請"), content));
        col->addSpacing(16);
        col->addWidget(featureRow(lineIcon(Icon::lock), uiText("資料在你自己手上"),
                                  uiText("服務與資料都存在你的 Cloudflare 帳號"), content));
        // Spare height is split one to two with the stretch under the brand row: of 300 px, 100 go
        // above the content and 200 below, so it sits over the middle.
        col->addStretch(2);
        // Both pointers must be set before applyHeight(), which may build the chat preview into
        // this column at once.
        m_content = content;
        m_column = col;
        // The panel has not been laid out yet; resizeEvent() decides again with the real height.
        applyHeight(height());
        scroll->setWidget(content);
        content->setAutoFillBackground(false); // the scroll area turns it on
    }

    // isVisibleTo() asks only about the widgets up to the panel, so the answer holds before the
    // window is shown, and also while the panel itself is hidden.
    bool showsChat() const { return m_chat && m_chat->isVisibleTo(this); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        applyHeight(event->size().height());
        // The picture fits one size only. Clearing the flag as well makes the next paint draw
        // directly, so a window being dragged builds no pixmap for a size that is painted just
        // once.
        m_background = QPixmap();
        m_paintedAtSize = false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // Everything under the content depends only on the size. The first paint at a size draws
        // it straight onto the window, so that the first frame waits for no picture of its own;
        // a later one draws it from a picture made once for the size.
        QPainter painter(this);
        const qreal dpr = devicePixelRatioF();
        // After a move to a screen with another pixel ratio the picture has the wrong resolution.
        // The flag stays set, so this same paint goes on to build the new picture.
        if (!m_background.isNull() && !qFuzzyCompare(m_background.devicePixelRatio(), dpr))
            m_background = QPixmap();
        if (m_background.isNull() && !m_paintedAtSize) {
            m_paintedAtSize = true;
            paintBackground(painter, QSizeF(size()));
            return;
        }
        if (m_background.isNull()) {
            // Sized in device pixels: a panel of 500 x 700 at ratio 1.5 gets a picture of 750 x
            // 1050.
            m_background = QPixmap((QSizeF(size()) * dpr).toSize());
            m_background.setDevicePixelRatio(dpr);
            // The corners outside the rounded card must stay clear for the canvas behind to show,
            // and a new pixmap has undefined content.
            m_background.fill(Qt::transparent);
            QPainter p(&m_background);
            paintBackground(p, QSizeF(size()));
        }
        painter.drawPixmap(0, 0, m_background);
    }

private:
    // Runs at construction and at each resize. The preview is created at most once and afterwards
    // only shown or hidden, so m_chat is either null or valid.
    void applyHeight(int height)
    {
        const bool tall = height >= LoginScreen::kTallPanelFrom;
        if (tall && !m_chat) {
            m_chat = new ChatPreview(m_content);
            // Inserting at the gap's own index pushes the gap down, which leaves it under the
            // preview.
            m_column->insertWidget(m_column->indexOf(m_chatGap), m_chat);
        }
        if (m_chat)
            m_chat->setVisible(tall);
        // Hidden together with the preview; otherwise 32 px of empty space would stay above the
        // headline.
        m_chatGap->setVisible(tall);
    }

    // Draws from its arguments and fixed colours alone. That is what lets the picture be reused
    // until the size or the pixel ratio changes; anything that depends on theme or state would go
    // stale in it.
    static void paintBackground(QPainter &p, const QSizeF &size)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(0, 0), size);
        QPainterPath card;
        card.addRoundedRect(r, kRadius, kRadius);
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        fill.setColorAt(0, QColor::fromRgb(fixed::kSignInPanelTop));
        fill.setColorAt(0.5, QColor::fromRgb(fixed::kBrandInk));
        fill.setColorAt(1, QColor::fromRgb(fixed::kSignInPanelBottom));
        p.fillPath(card, fill);
        // The glow needs the clip: its centre is 90 px from the right edge and 70 px from the top,
        // but its radius is 230 px, so it reaches well past the card.
        p.setClipPath(card);
        paintDots(p, size);
        const QPointF centre(r.right() - 90, r.top() + 70);
        QRadialGradient glow(centre, 230);
        glow.setColorAt(0, withAlpha(kAccent, 0.22));
        glow.setColorAt(1, withAlpha(kAccent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 230, 230);
    }

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    ChatPreview *m_chat = nullptr;
    QWidget *m_chatGap = nullptr;
    QPixmap m_background;
    bool m_paintedAtSize = false;
};

} // namespace

// ---- Pure helpers --------------------------------------------------------------------------------

bool loginShowsBrandPanel(int width) { return width >= LoginScreen::kWideFrom; }

// Half the window within limits: 700 gives 350, raised to 400; 1000 gives 500; 1400 gives 700, cut
// to 640.
int loginBrandPanelWidth(int width) { return std::clamp(width / 2, 400, 640); }

QString loginEmailError(const QString &email)
{
    // Asks for an @ sign and nothing more, so "a@b" passes and an empty field does not. As in the
    // password check below, an empty result means that the field is accepted.
    return email.contains(QLatin1Char('@')) ? QString() : uiText("請輸入電子郵件");
}

QString loginPasswordError(const QString &password) { return password.isEmpty() ? uiText("請輸入密碼") : QString(); }

// A begun second does not count: 1500 ms left give 1, 999 ms give 0, and a time already past gives
// 0 or less.
qint64 resendSecondsLeft(const QDateTime &now, const QDateTime &resendAt)
{
    // Integer division cuts toward zero.
    return now.msecsTo(resendAt) / 1000;
}

QString resendButtonText(qint64 secondsLeft)
{
    // The plain label starts at 0, the same point at which onTick() enables the button.
    if (secondsLeft >= 1)
        return uiText("重寄驗證碼（") + QString::number(secondsLeft) + uiText(" 秒）");
    return uiText("重寄驗證碼");
}

// ---- The code form ------------------------------------------------------------------------------

class LoginScreen::CodeForm final : public QWidget {
public:
    // A code step must be pending, because twoFactor() is dereferenced without a test; refresh()
    // builds the form only then. The challenge is copied so that a later one can be told apart
    // from it.
    CodeForm(LoginScreen *screen, AuthController *auth, QWidget *parent)
        : QWidget(parent), m_screen(screen), m_auth(auth), m_challenge(auth->twoFactor()->challenge)
    {
        setObjectName(QStringLiteral("codeForm"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);

        col->addWidget(new KitText(uiText("輸入登入驗證碼"), textStyle(TextRole::headlineSmall).withSize(26), this));
        col->addSpacing(8);
        auto *lead = new QLabel(this);
        lead->setTextFormat(Qt::RichText);
        lead->setWordWrap(true);
        lead->setTextInteractionFlags(Qt::NoTextInteraction);
        lead->setFont(appFont(TextRole::bodyMedium));
        // The label reads rich text, so each piece is escaped before the bold tags are put around
        // the address. Markup characters in the address or in a translation then show as plain
        // text.
        lead->setText(uiText("我們已把 6 位數驗證碼寄到 ").toHtmlEscaped() + QStringLiteral("<b>") +
                      auth->twoFactor()->email.toHtmlEscaped() + QStringLiteral("</b>") +
                      uiText("，10 分鐘內有效。驗證後這台裝置會維持登入，直到你登出。").toHtmlEscaped());
        lead->setObjectName(QStringLiteral("codeLead"));
        col->addWidget(lead);
        col->addSpacing(20);

        m_errorBox = new Callout(QString(), StatusTone::danger, this);
        m_errorBox->setIcon(lineIcon(Icon::error));
        m_errorBox->hide();
        col->addWidget(m_errorBox);
        m_infoBox = new Callout(QString(), StatusTone::success, this);
        m_infoBox->setIcon(lineIcon(Icon::mailOpen));
        m_infoBox->hide();
        col->addWidget(m_infoBox);
        // A widget instead of layout spacing, because it has to disappear together with the two
        // boxes above it.
        m_noticeGap = new QWidget(this);
        m_noticeGap->setFixedHeight(16);
        m_noticeGap->hide();
        col->addWidget(m_noticeGap);

        m_code = new QLineEdit(this);
        m_code->setObjectName(QStringLiteral("codeField"));
        m_code->setPlaceholderText(QStringLiteral("000000"));
        m_code->setAlignment(Qt::AlignCenter);
        // Hints only guide input methods such as on-screen keyboards; the limit to digits is
        // enforced in onEdited().
        m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
        QFont codeFont = appFont(TextRole::headlineSmall);
        codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 10);
        m_code->setFont(codeFont);
        m_code->setMinimumHeight(58);
        col->addWidget(fieldLabel(uiText("驗證碼"), m_code, this));
        col->addSpacing(8);
        col->addWidget(m_code);
        col->addSpacing(18);

        m_verify = filledButton(uiText("驗證並登入"), this);
        m_verify->setObjectName(QStringLiteral("verifyButton"));
        m_verify->setFixedHeight(46);
        col->addWidget(m_verify);
        col->addSpacing(14);

        auto *again = new QHBoxLayout;
        again->setSpacing(2);
        again->addStretch(1);
        auto *none = new KitText(uiText("沒收到信？"), textStyle(TextRole::bodyMedium), this);
        none->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        again->addWidget(none, 0, Qt::AlignVCenter);
        m_resend = textButton(resendButtonText(0), this);
        m_resend->setObjectName(QStringLiteral("resendButton"));
        again->addWidget(m_resend);
        again->addStretch(1);
        col->addLayout(again);
        col->addSpacing(4);

        m_other = textButton(uiText("改用其他帳號登入"), this);
        m_other->setObjectName(QStringLiteral("otherAccountButton"));
        col->addWidget(m_other, 0, Qt::AlignHCenter);

        // textEdited, unlike textChanged, is not sent for setText() or clear(), so onEdited() can
        // rewrite the field and verify() can empty it without a new round.
        connect(m_code, &QLineEdit::textEdited, this, &CodeForm::onEdited);
        connect(m_code, &QLineEdit::returnPressed, this, &CodeForm::verify);
        connect(m_verify, &QPushButton::clicked, this, &CodeForm::verify);
        connect(m_resend, &QPushButton::clicked, this, &CodeForm::resend);
        // The controller drops the code step; the screen closes this form after the click.
        connect(m_other, &QPushButton::clicked, this, [this] { m_auth->cancelTwoFactor(); });

        m_tick.setInterval(1000);
        connect(&m_tick, &QTimer::timeout, this, &CodeForm::onTick);
        m_tick.start();
        // Sets the resend button now instead of after the first second.
        onTick();
        // Waits for the event loop, by which time refresh() has placed and shown the form. With
        // the field as context, the call is dropped if the form goes first.
        QTimer::singleShot(0, m_code, [code = m_code] { code->setFocus(Qt::OtherFocusReason); });
    }

    // Child widgets are deleted by the QWidget destructor, after this body, so the field still
    // exists and its code can be wiped.
    ~CodeForm() override
    {
        m_tick.stop();
        m_code->clear();
    }

    const QString &challenge() const { return m_challenge; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &info() const { return m_info; }
    QLineEdit *field() const { return m_code; }
    QPushButton *verifyButton() const { return m_verify; }
    QPushButton *resendButton() const { return m_resend; }
    QPushButton *otherButton() const { return m_other; }

    void onTick()
    {
        const auto &pending = m_auth->twoFactor();
        // Computed afresh from the controller's clock at each tick, not counted down, so a late
        // tick or a new resendAt corrects itself. Without a pending step the wait is 0.
        const qint64 left = pending ? resendSecondsLeft(m_auth->clock()->now(), pending->resendAt) : 0;
        m_resend->setText(resendButtonText(left));
        // Both conditions are decided in this one place, so the timer cannot enable the button
        // during a call, nor the end of a call during the wait.
        m_resend->setEnabled(!m_busy && left <= 0);
    }

private:
    void onEdited(const QString &text)
    {
        // Only digits, at most six: everything else is dropped as it is typed or pasted.
        const QString digits = codeDigits(text).left(LoginScreen::kCodeLength);
        if (digits != text) {
            // Counts the digits left of the cursor, so that it stays behind the same digit: for
            // "12a3" with the cursor after the "a", the field becomes "123" and the cursor goes to
            // 2.
            const int cursor = codeDigits(text.left(m_code->cursorPosition())).size();
            m_code->setText(digits);
            // The cut to six can leave fewer digits than the count: eight pasted digits give a
            // cursor of 8, limited here to 6.
            m_code->setCursorPosition(std::min<int>(cursor, digits.size()));
        }
        // Any edit that leaves six digits submits the code, a paste included, so the button is not
        // needed then.
        if (digits.size() == LoginScreen::kCodeLength)
            verify();
    }

    void verify()
    {
        const QString digits = codeDigits(m_code->text());
        // The sixth digit, the Enter key and the button all lead here; one check runs at a time.
        if (m_busy)
            return;
        if (digits.size() != LoginScreen::kCodeLength) {
            setNotices(uiText("請輸入 6 位數驗證碼"), std::nullopt);
            return;
        }
        // Before the call starts, so that the field and the buttons are locked for as long as it
        // runs.
        setBusy(true);
        setNotices(std::nullopt, std::nullopt);
        QCoro::connect(settle(m_auth->verifyLoginCode(digits), uiText("驗證時發生錯誤，請稍後再試")), this,
                       [this](std::optional<QString> error) {
                           // Comes first in the callback because it enables the field again and
                           // gives it the focus for another try. The form is the context object,
                           // so the callback does not run once the form has been deleted.
                           setBusy(false);
                           setNotices(error, std::nullopt);
                           if (error) {
                               m_code->clear();
                               // Tested last: the notice above stays if the step goes on, and the
                               // password form gets the text if the step has ended.
                               endedIfDropped(*error);
                           }
                       });
    }

    void resend()
    {
        // Needs no busy test: the resend button is the only way in, and setBusy() disables it
        // through onTick().
        setBusy(true);
        setNotices(std::nullopt, std::nullopt);
        QCoro::connect(settle(m_auth->resendLoginCode(), uiText("重寄驗證碼時發生錯誤，請稍後再試")), this,
                       [this](std::optional<QString> error) {
                           // Also runs onTick(), so the wait that the controller now reports shows
                           // at once instead of at the next tick.
                           setBusy(false);
                           if (error)
                               setNotices(error, std::nullopt);
                           else
                               setNotices(std::nullopt, uiText("已重新寄出驗證碼，請到信箱查看（也看一下垃圾郵件匣）。"));
                           if (error)
                               endedIfDropped(*error);
                       });
    }

    // An expired code drops the code step: the password form says why.
    void endedIfDropped(const QString &text)
    {
        const auto &pending = m_auth->twoFactor();
        // Another challenge counts as dropped too, since refresh() replaces this form then. The
        // message has to move to the form that stays.
        if (!pending || pending->challenge != m_challenge)
            m_screen->codeStepDropped(text);
    }

    void setBusy(bool busy)
    {
        // Must be set before onTick() below, which reads it for the resend button.
        m_busy = busy;
        m_code->setEnabled(!busy);
        setButtonBusy(m_verify, busy);
        m_other->setEnabled(!busy);
        onTick();
        // A field loses the focus when it is disabled, so it gets it back once it is enabled.
        if (!busy)
            m_code->setFocus(Qt::OtherFocusReason);
    }

    void setNotices(const std::optional<QString> &error, const std::optional<QString> &info)
    {
        // Both values are replaced at each call: a new notice removes the other kind, and two
        // empty ones clear the form.
        m_error = error;
        m_info = info;
        m_errorBox->setVisible(error.has_value());
        if (error)
            m_errorBox->setMessage(*error);
        m_infoBox->setVisible(info.has_value());
        if (info)
            m_infoBox->setMessage(*info);
        m_noticeGap->setVisible(error || info);
    }

    // Not owned. The form can be destroyed by the screen's own base destructor, when the
    // LoginScreen part is already gone, so ~CodeForm() must not use this pointer.
    LoginScreen *m_screen;
    AuthController *m_auth;
    // Set once; refresh() compares it with the pending challenge to decide whether this form still
    // belongs to the running step.
    QString m_challenge;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    Callout *m_errorBox;
    Callout *m_infoBox;
    QWidget *m_noticeGap;
    QLineEdit *m_code;
    QPushButton *m_verify;
    QPushButton *m_resend;
    QPushButton *m_other;
    QTimer m_tick;
};

// ---- The screen ---------------------------------------------------------------------------------

LoginScreen::LoginScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    // The controller's message is read first and shown by setError() below, once the callout
    // exists.
    m_error = auth->message();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The slot rather than the panel is shown, hidden and sized, so that the margins around the
    // panel go with it.
    m_brandSlot = new CanvasArea(this);
    auto *slot = new QVBoxLayout(m_brandSlot);
    slot->setContentsMargins(16, 16, 0, 16);
    m_brandPanel = new BrandPanel(m_brandSlot);
    slot->addWidget(m_brandPanel);
    row->addWidget(m_brandSlot);

    auto *area = new CanvasArea(this);
    ToastHost::install(area); // toasts stand over the form, never over the brand panel
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = transparentScroll(area);
    areaLayout->addWidget(scroll);
    row->addWidget(area, 1);

    auto *stage = new QWidget;
    auto *centre = new QHBoxLayout(stage);
    centre->setContentsMargins(24, 32, 24, 32);
    auto *column = new QWidget(stage);
    column->setMaximumWidth(kMaxFormWidth);
    // Expanding up to the maximum width: the column fills a narrow window and stays centred at its
    // maximum in a wide one.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_formColumn = new QVBoxLayout(column);
    m_formColumn->setContentsMargins(0, 0, 0, 0);
    m_formColumn->setSpacing(0);
    m_formColumn->addStretch(1);
    m_compactMark = new QWidget(column);
    auto *markBox = new QVBoxLayout(m_compactMark);
    markBox->setContentsMargins(0, 0, 0, 12);
    auto *mark = new BrandMark(44, m_compactMark);
    mark->setCastsShadow(true);
    markBox->addWidget(mark, 0, Qt::AlignHCenter);
    m_formColumn->addWidget(m_compactMark);
    m_passwordForm = buildPasswordForm();
    m_passwordForm->setParent(column);
    m_formColumn->addWidget(m_passwordForm);
    // Possible only after buildPasswordForm() has made the callout. Without a message this call
    // hides the callout and its gap.
    setError(m_error);
    // Together with the stretch at the top this keeps the form in the vertical middle; the code
    // form has to go between the two.
    m_formColumn->addStretch(1);
    centre->addWidget(column);
    scroll->setWidget(stage);
    stage->setAutoFillBackground(false); // the scroll area turns it on

    connect(m_auth, &AuthController::changed, this, &LoginScreen::refresh);
    // No resize and no signal has arrived yet, so the first layout and the first choice of form
    // are made by hand.
    applyWidth(width());
    refresh();

    // With the address already filled in, the password is the next thing to type. The call waits
    // for the event loop and is dropped if the field goes first.
    if (!auth->lastEmail().isEmpty())
        QTimer::singleShot(0, m_password, [password = m_password] { password->setFocus(Qt::OtherFocusReason); });
}

LoginScreen::~LoginScreen()
{
    // The password is not kept beyond the screen.
    m_password->clear();
}

// Creates and connects the fields, and returns the form without a parent for the constructor to
// place. setError(), refresh() and submit() use what is created here, so it must run before them.
QWidget *LoginScreen::buildPasswordForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("passwordForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    col->addWidget(new KitText(tr("歡迎回來"), textStyle(TextRole::headlineSmall).withSize(26), form));
    col->addSpacing(6);
    auto *lead = new KitText(tr("以官網會員帳號登入Tovalia"), textStyle(TextRole::bodyMedium), form);
    lead->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    col->addWidget(lead);
    col->addSpacing(24);

    m_errorCallout = new Callout(QString(), StatusTone::danger, form);
    m_errorCallout->setIcon(lineIcon(Icon::error));
    col->addWidget(m_errorCallout);
    m_errorGap = new QWidget(form);
    m_errorGap->setFixedHeight(16);
    col->addWidget(m_errorGap);

    m_email = new QLineEdit(form);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setText(m_auth->lastEmail());
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_email->addAction(lineIcon(Icon::mail), QLineEdit::LeadingPosition);
    nameFieldIcons(m_email, tr("電子郵件"));
    m_email->setMinimumHeight(44);
    col->addWidget(fieldLabel(tr("電子郵件"), m_email, form));
    col->addSpacing(8);
    col->addWidget(m_email);
    m_emailError = new KitText(QString(), textStyle(TextRole::bodySmall), form);
    m_emailError->setColorFn([](const AppTheme &t) { return t.tokens.errorText; });
    m_emailError->setContentsMargins(4, 6, 0, 0);
    m_emailError->hide();
    col->addWidget(m_emailError);
    col->addSpacing(16);

    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    m_password->setPlaceholderText(tr("輸入密碼"));
    m_password->addAction(lineIcon(Icon::lock), QLineEdit::LeadingPosition);
    // Added without an icon or text; setObscure() at the end of this method supplies both.
    m_toggleObscure = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_toggleObscure->setObjectName(QStringLiteral("togglePasswordVisibility"));
    // The field's icon buttons take no Tab stop of their own; the show-password one should.
    for (QToolButton *button : m_password->findChildren<QToolButton *>())
        if (button->defaultAction() == m_toggleObscure)
            button->setFocusPolicy(Qt::TabFocus);
    nameFieldIcons(m_password, tr("密碼"));
    m_password->setMinimumHeight(44);

    auto *labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->addWidget(fieldLabel(tr("密碼"), m_password, form), 0, Qt::AlignVCenter);
    labelRow->addStretch(1);
    m_forgot = textButton(tr("忘記密碼？"), form);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    labelRow->addWidget(m_forgot, 0, Qt::AlignVCenter);
    col->addLayout(labelRow);
    col->addSpacing(4);
    col->addWidget(m_password);
    m_passwordError = new KitText(QString(), textStyle(TextRole::bodySmall), form);
    m_passwordError->setColorFn([](const AppTheme &t) { return t.tokens.errorText; });
    m_passwordError->setContentsMargins(4, 6, 0, 0);
    m_passwordError->hide();
    col->addWidget(m_passwordError);
    col->addSpacing(24);

    m_login = filledButton(tr("登入"), form);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setIcon(lineIcon(Icon::arrowForward, [] { return currentScheme().onPrimary; }));
    m_login->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    m_login->setFixedHeight(46);
    col->addWidget(m_login);
    col->addSpacing(26);

    auto *divider = new QHBoxLayout;
    divider->setSpacing(12);
    // Equal stretch on both lines keeps the text between them centred.
    divider->addWidget(new Hairline(form), 1, Qt::AlignVCenter);
    auto *none = new KitText(tr("還沒有帳號？"), textStyle(TextRole::bodySmall), form);
    none->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    divider->addWidget(none, 0, Qt::AlignVCenter);
    divider->addWidget(new Hairline(form), 1, Qt::AlignVCenter);
    col->addLayout(divider);
    col->addSpacing(18);

    m_register = outlinedButton(tr("註冊會員"), form);
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_register->setIcon(lineIcon(Icon::personAdd, [] { return currentScheme().onSurface; }));
    m_register->setFixedHeight(44);
    col->addWidget(m_register);

    // Enter in the address field moves on to the password; only there does it submit.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_login, &QPushButton::clicked, this, &LoginScreen::submit);
    // The action is not checkable, so m_obscure is what remembers the present state.
    connect(m_toggleObscure, &QAction::triggered, this, [this] { setObscure(!m_obscure); });
    // The base address is read at the click, not when the form is built, so the link follows the
    // controller's current one.
    connect(m_forgot, &QPushButton::clicked, this,
            [this] { openUrl(this, vendorPageUrl(m_auth->api().baseUrl(), QStringLiteral("forgot.php")).toString()); });
    connect(m_register, &QPushButton::clicked, this,
            [this] { openUrl(this, vendorPageUrl(m_auth->api().baseUrl(), QStringLiteral("register.php")).toString()); });

    // Tab order: the fields, the sign-in, then the links.
    QWidget::setTabOrder(m_email, m_password);
    QWidget::setTabOrder(m_password, m_login);
    // The link stands above the password field, but Tab reaches it only after the sign-in button,
    // so that typing, Tab and Enter sign in.
    QWidget::setTabOrder(m_login, m_forgot);
    QWidget::setTabOrder(m_forgot, m_register);

    // Runs last because it needs both the field and its visibility action.
    setObscure(true);
    return form;
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Shows exactly one of the two brand marks: the panel from the wide limit on, the small mark over
// the form below it.
void LoginScreen::applyWidth(int width)
{
    m_wide = loginShowsBrandPanel(width);
    m_brandSlot->setVisible(m_wide);
    // A hidden slot takes no room in the row, so its old fixed width can stay until the window is
    // wide again.
    if (m_wide)
        m_brandSlot->setFixedWidth(loginBrandPanelWidth(width));
    m_compactMark->setVisible(!m_wide);
}

bool LoginScreen::showsChatPreview() const
{
    // The panel judges its chat without regard to its own slot being hidden, so m_wide must be
    // tested too. The cast holds because the constructor makes m_brandPanel a BrandPanel.
    return m_wide && static_cast<const BrandPanel *>(m_brandPanel)->showsChat();
}

bool LoginScreen::showsCodeForm() const { return m_codeForm && m_codeForm->isVisibleTo(this); }

// An error counts only while its label would be seen; during the code step the password form is
// hidden and the result is empty.
QString LoginScreen::emailFieldError() const { return m_emailError->isVisibleTo(this) ? m_emailError->text() : QString(); }

QString LoginScreen::passwordFieldError() const
{
    return m_passwordError->isVisibleTo(this) ? m_passwordError->text() : QString();
}

std::optional<QString> LoginScreen::codeFormError() const
{
    // Returned as a copy, since the form that holds the text may be deleted after the next
    // refresh().
    return m_codeForm ? m_codeForm->error() : std::nullopt;
}

std::optional<QString> LoginScreen::codeFormInfo() const { return m_codeForm ? m_codeForm->info() : std::nullopt; }

bool LoginScreen::isCodeFormBusy() const { return m_codeForm && m_codeForm->busy(); }

// Null outside the code step, like the three buttons below. A new challenge makes new widgets, so
// callers should not keep these pointers across a refresh().
QLineEdit *LoginScreen::codeField() const { return m_codeForm ? m_codeForm->field() : nullptr; }
QPushButton *LoginScreen::verifyButton() const { return m_codeForm ? m_codeForm->verifyButton() : nullptr; }
QPushButton *LoginScreen::resendButton() const { return m_codeForm ? m_codeForm->resendButton() : nullptr; }
QPushButton *LoginScreen::otherAccountButton() const { return m_codeForm ? m_codeForm->otherButton() : nullptr; }

// Runs one step of the countdown without waiting for the timer, and does nothing outside the code
// step.
void LoginScreen::onResendTick()
{
    if (m_codeForm)
        m_codeForm->onTick();
}

void LoginScreen::refresh()
{
    // Signed in: the screen is on its way out and keeps showing what it showed, except the
    // password, which has served its purpose.
    if (m_auth->phase() != AuthPhase::LoggedOut) {
        m_password->clear();
        return;
    }
    const auto &pending = m_auth->twoFactor();
    // A new challenge (a new sign-in) starts a fresh code form.
    if (m_codeForm && (!pending || pending->challenge != m_codeForm->challenge())) {
        // The click that led here may still be on its way out of the form.
        m_codeForm->hide();
        m_codeForm->deleteLater();
        // Cleared at once, so that the next block can build the new challenge's form in this same
        // call while the old one waits for deletion.
        m_codeForm = nullptr;
    }
    if (pending && !m_codeForm) {
        QWidget *column = m_passwordForm->parentWidget();
        m_codeForm = new CodeForm(this, m_auth, column);
        // Goes right after the password form and before the closing stretch; appended at the end,
        // it would sit below the stretch and off the middle.
        m_formColumn->insertWidget(m_formColumn->indexOf(m_passwordForm) + 1, m_codeForm);
    }
    // Hidden, not deleted, so the password form's fields are as the user left them when the code
    // step is cancelled.
    m_passwordForm->setVisible(!m_codeForm);
    if (m_codeForm)
        m_codeForm->show();
}

void LoginScreen::submit()
{
    // The button and the Enter key both lead here; one sign-in runs at a time.
    if (m_busy)
        return;
    // Both fields are checked before either result can stop the sign-in, so two mistakes show
    // together.
    const QString emailError = loginEmailError(m_email->text());
    const QString passwordError = loginPasswordError(m_password->text());
    auto showFieldError = [](QLineEdit *field, KitText *label, const QString &text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
        field->setProperty(kInputErrorProperty, !text.isEmpty());
        // Changing a dynamic property does not repaint a widget by itself.
        field->update();
    };
    showFieldError(m_email, m_emailError, emailError);
    showFieldError(m_password, m_passwordError, passwordError);
    if (!emailError.isEmpty() || !passwordError.isEmpty())
        return;

    // Comes before the call, so that the fields and the button are locked while it runs.
    setBusy(true);
    setError(std::nullopt);
    // The controller trims and lower-cases the address itself.
    QCoro::connect(settle(m_auth->login(m_email->text(), m_password->text()), tr("登入時發生錯誤，請稍後再試")), this,
                   [this](std::optional<QString> error) {
                       // Must precede the focus call below, because a disabled field cannot take
                       // the focus.
                       setBusy(false);
                       // An empty error clears the callout. What follows a success, the code form
                       // or leaving the screen, comes from refresh() and not from this callback.
                       setError(error);
                       // A refused sign-in leaves the user in the password field to try again.
                       if (error)
                           m_password->setFocus(Qt::OtherFocusReason);
                   });
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    // The busy button keeps the focus where it was: first into the busy look, last out of it.
    if (busy)
        setButtonBusy(m_login, true);
    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    if (!busy)
        setButtonBusy(m_login, false);
}

void LoginScreen::setError(const std::optional<QString> &error)
{
    // The message, the callout and the gap under it change together, so no empty space is left
    // when there is no error.
    m_error = error;
    m_errorCallout->setVisible(error.has_value());
    if (error)
        m_errorCallout->setMessage(*error);
    m_errorGap->setVisible(error.has_value());
}

void LoginScreen::setObscure(bool obscure)
{
    m_obscure = obscure;
    // Changes only how the text is drawn; what has been typed stays.
    m_password->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    // Hidden: the open eye offers to show it; shown: the crossed-out eye offers to hide it.
    const QString label = obscure ? tr("顯示密碼") : tr("隱藏密碼");
    m_toggleObscure->setIcon(lineIcon(obscure ? Icon::eye : Icon::eyeOff));
    m_toggleObscure->setText(label);
    m_toggleObscure->setToolTip(label);
}

// Called by the code form when its step has ended. The text lands in the password form's callout,
// which shows as soon as refresh() brings that form back.
void LoginScreen::codeStepDropped(const QString &text) { setError(text); }

} // namespace tovalia

#include "moc_login_screen.cpp"
