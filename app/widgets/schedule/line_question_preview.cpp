/*
 * Draws a sample LINE chat in which a customer answers the given booking questions and receives a
 * confirmation card. setInputs() and theme changes lead to rebuild(), which throws the contents
 * away and lays out the header, bubbles, quick replies and card again. While doing so it records
 * the shown texts in lists that the accessors return. paintEvent() adds the background, the bar
 * and the rounded border behind those widgets.
 */
#include "widgets/schedule/line_question_preview.h"

#include "models/schedule/booking_form_logic.h"
#include "theme/theme_manager.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The chat's own colours: they copy LINE's look and do not follow the console's tokens.
struct QuestionChatColors {
    QColor background;
    QColor bar;
    QColor botBubble;
    QColor botInk;
};

// The colours are read when bubbles are built and again at each paint. A switch between light and
// dark therefore needs a rebuild as well as a repaint, or old bubbles would stand on the new
// background.
QuestionChatColors questionChatColors()
{
    if (currentTheme().isDark())
        return {QColor(0xFF1E2A33), QColor(0xFF15202A), QColor(0xFF2E3B46), QColor(Qt::white)};
    return {QColor(0xFF8CABD9), QColor(0xFF6F8FBF), QColor(Qt::white), QColor(0xFF111111)};
}

// These stay the same in light and dark. The customer's bubble, the pills and the card keep their
// light fill, so their dark text remains readable in both.
constexpr QRgb kCustomerBubble = 0xFF85E27A;
constexpr QRgb kInk = 0xFF111111;
constexpr QRgb kCaption = 0xFF666666;
constexpr QRgb kPillBorder = 0xFF06C755;
constexpr QRgb kPillText = 0xFF06A046;
constexpr int kBarHeight = 40;
constexpr int kRadius = 14;

TextStyle bubbleStyle(int weight = 400)
{
    return textStyle(TextRole::bodySmall).withSize(12.5).withWeight(weight).withLineHeight(1.4);
}

TextStyle smallStyle(int weight = 400)
{
    return textStyle(TextRole::bodySmall).withSize(11.5).withWeight(weight).withLineHeight(1.3);
}

} // namespace

LineQuestionPreview::LineQuestionPreview(const QList<BookingFormField> &questions, const QString &serviceName,
                                         const QString &accountName, QWidget *parent)
    : QWidget(parent), m_questions(questions), m_serviceName(serviceName), m_accountName(accountName)
{
    setObjectName(u"line-question-preview"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    // The bar, the chat area and its row layout live as long as the preview; rebuild() replaces
    // just what is inside them.
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(kBarHeight);
    outer->addWidget(m_bar);
    m_chat = new QWidget(this);
    m_rows = new QVBoxLayout(m_chat);
    m_rows->setContentsMargins(10, 12, 10, 14);
    m_rows->setSpacing(8);
    outer->addWidget(m_chat, 1);
    if (ThemeManager *themes = ThemeManager::instance())
        connect(themes, &ThemeManager::changed, this, [this] {
            // The theme manager may report changes that do not touch the dark setting. Comparing
            // with m_dark, the value used at the last build, skips those.
            if (currentTheme().isDark() != m_dark)
                rebuild();
        });
    rebuild();
}

void LineQuestionPreview::setInputs(const QList<BookingFormField> &questions, const QString &serviceName,
                                    const QString &accountName)
{
    // The questions are compared by their signature, so a caller can pass its state after every
    // edit without causing a rebuild each time.
    if (bookingFormSignature(questions) == bookingFormSignature(m_questions) && serviceName == m_serviceName
        && accountName == m_accountName)
        return;
    m_questions = questions;
    m_serviceName = serviceName;
    m_accountName = accountName;
    rebuild();
}

QString LineQuestionPreview::headerName(const QString &accountName)
{
    return accountName.isEmpty() ? tr("你的官方帳號") : accountName;
}

// These return what rebuild() recorded rather than reading the widgets. Bubbles carry a "bot: " or
// "me: " prefix, and card rows have the form caption, bar, value.
QStringList LineQuestionPreview::bubbles() const { return m_bubbles; }
QStringList LineQuestionPreview::quickReplies() const { return m_replies; }
QStringList LineQuestionPreview::cardRows() const { return m_cardRows; }
QString LineQuestionPreview::note() const { return m_note; }
QString LineQuestionPreview::shownHeader() const { return headerName(m_accountName); }

void LineQuestionPreview::rebuild()
{
    // Remembered first, so that the theme signal and the palette event for one and the same switch
    // do not both cause a rebuild.
    m_dark = currentTheme().isDark();
    clearLayout(m_rows);
    qDeleteAll(m_bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // A widget takes a new layout only once the old one is gone, and deleting a layout does not
    // delete its widgets, hence the separate step before it. On the first run there is no layout,
    // and deleting null does nothing.
    delete m_bar->layout();
    m_bubbles.clear();
    m_replies.clear();
    m_cardRows.clear();
    m_note.clear();

    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(10, 0, 12, 0);
    bar->setSpacing(6);
    auto *back = new QLabel(m_bar);
    back->setPixmap(lineIcon(Icon::chevronLeft, QColor(Qt::white)).pixmap(18, 18));
    bar->addWidget(back, 0, Qt::AlignVCenter);
    KitText *name = lineChatText(headerName(m_accountName), TextRole::titleSmall, Qt::white, 600);
    name->setObjectName(u"line-question-header"_s);
    name->setWordWrap(false);
    name->setMaxLines(1);
    bar->addWidget(name, 1, Qt::AlignVCenter);

    // The name and phone exchanges come before the shop's own questions and are always shown. With
    // one question the chat has 4 + 2 = 6 bubbles and the card 4 + 1 = 5 rows.
    addBubble(tr("請問您的大名？"), true);
    addBubble(sampleCustomerName(), false);
    addBubble(tr("請輸入手機號碼"), true);
    addBubble(sampleCustomerPhone(), false);
    for (const BookingFormField &q : m_questions) {
        addBubble(lineQuestionText(q), true);
        const QStringList replies = lineQuickReplies(q);
        // A question without quick replies gets no row for them, which avoids an empty box and its
        // spacing.
        if (!replies.isEmpty())
            addQuickReplies(replies);
        addBubble(sampleAnswer(q), false);
    }
    // Built after the bubbles because it is the last step of the chat. confirmCard() also fills
    // m_cardRows, so it must run after the lists are cleared and once per rebuild.
    m_rows->addWidget(confirmCard(), 0, Qt::AlignLeft);
    if (m_questions.isEmpty()) {
        m_note = tr("沒有自訂問題：填完姓名電話後直接顯示確認卡片。");
        KitText *note = lineChatText(m_note, smallStyle(), QColor(255, 255, 255, 220));
        note->setObjectName(u"line-question-note"_s);
        note->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_rows->addWidget(note);
    }
    // Takes up spare height at the bottom, so the chat stays at the top instead of spreading its
    // rows apart.
    m_rows->addStretch(1);
    update();
}

void LineQuestionPreview::addBubble(const QString &text, bool bot)
{
    const QuestionChatColors colors = questionChatColors();
    m_bubbles.append((bot ? u"bot: "_s : u"me: "_s) + text);
    auto *row = new QWidget(m_chat);
    auto *h = new QHBoxLayout(row);
    // The margin on the far side keeps a long bubble from reaching the opposite edge, and the
    // stretch on that same side pushes short ones to their own: bot left, customer right.
    h->setContentsMargins(bot ? 0 : kBubbleClearance, 0, bot ? kBubbleClearance : 0, 0);
    h->setSpacing(0);
    auto *bubble = new LineChatBox(bot ? colors.botBubble : QColor(kCustomerBubble), kRadius, QColor(), row);
    bubble->setObjectName(bot ? u"line-question-bot"_s : u"line-question-me"_s);
    auto *v = new QVBoxLayout(bubble);
    v->setContentsMargins(12, 8, 12, 8);
    v->addWidget(lineChatText(text, bubbleStyle(), bot ? colors.botInk : QColor(kInk)));
    if (!bot)
        h->addStretch(1);
    h->addWidget(bubble, 0);
    if (bot)
        h->addStretch(1);
    h->setStretchFactor(bubble, 0);
    m_rows->addWidget(row);
}

void LineQuestionPreview::addQuickReplies(const QStringList &replies)
{
    auto *box = new QWidget(m_chat);
    auto *flow = new FlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QColor fill(Qt::white);
    fill.setAlphaF(0.95f);
    for (const QString &reply : replies) {
        m_replies.append(reply);
        // The radius of 13 is half the fixed height of 26, which makes the ends of the pill fully
        // round.
        auto *pill = new LineChatBox(fill, 13, QColor(kPillBorder), box);
        pill->setObjectName(u"line-question-reply"_s);
        pill->setFixedHeight(26);
        auto *h = new QHBoxLayout(pill);
        h->setContentsMargins(10, 0, 10, 0);
        KitText *label = lineChatText(reply, smallStyle(600), QColor(kPillText));
        label->setWordWrap(false);
        h->addWidget(label, 0, Qt::AlignVCenter);
        flow->addWidget(pill);
    }
    m_rows->addWidget(box);
}

QWidget *LineQuestionPreview::confirmCard()
{
    auto *card = new LineChatBox(Qt::white, 12, QColor(), m_chat);
    card->setObjectName(u"line-question-card"_s);
    card->setFixedWidth(kCardWidth);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(12, 12, 12, 10);
    v->setSpacing(5);
    v->addWidget(lineChatText(tr("請確認預約內容"), bubbleStyle(700), QColor(kInk)));
    v->addSpacing(3);
    // The four fixed rows come first, followed by one row per question in the order given. The
    // answers come from sampleAnswer(), as in the chat, so card and bubbles agree.
    QList<std::pair<QString, QString>> rows{{tr("服務"), m_serviceName},
                                            {tr("時間"), tr("5/20（三）14:00")},
                                            {tr("姓名"), sampleCustomerName()},
                                            {tr("電話"), sampleCustomerPhone()}};
    for (const BookingFormField &q : m_questions)
        rows.append({q.label, sampleAnswer(q)});
    for (const auto &[caption, value] : rows) {
        m_cardRows.append(caption + u"|"_s + value);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        KitText *c = lineChatText(caption, smallStyle(), QColor(kCaption));
        // The spacing of 6 is taken off the caption's width, so the values begin exactly
        // kCaptionWidth from the left edge of the row.
        c->setFixedWidth(kCaptionWidth - 6);
        line->addWidget(c, 0, Qt::AlignTop);
        line->addWidget(lineChatText(value, smallStyle(), QColor(kInk)), 1);
        v->addLayout(line);
    }
    // A box with radius 0 and a height of 1 serves as the dividing line.
    auto *divider = new LineChatBox(QColor(0xFFE5E5E5), 0, QColor(), card);
    divider->setFixedHeight(1);
    v->addSpacing(4);
    v->addWidget(divider);
    KitText *action = lineChatText(tr("確認預約"), bubbleStyle(700), QColor(kPillText));
    action->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(action);
    return card;
}

void LineQuestionPreview::paintEvent(QPaintEvent *)
{
    const QuestionChatColors colors = questionChatColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the border inside the
    // widget. At a width of 300 the path runs from 0.5 to 299.5 and the line covers 0 to 300.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, kRadius, kRadius);
    p.save();
    p.setClipPath(clip);
    p.fillRect(rect(), colors.background);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a top margin of 1
    // and a height of 40 it gives 40, so the fill runs from 0 to 41 and covers the margin too.
    p.fillRect(QRectF(0, 0, width(), m_bar->geometry().bottom() + 1), colors.bar);
    // The clip is lifted before the border is drawn, since it follows the middle of the line and
    // would cut off its outer half.
    p.restore();
    p.setPen(QPen(currentTokens().border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, kRadius, kRadius);
}

void LineQuestionPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Also catches a theme switch that arrives as a palette change, for instance when there was no
    // theme manager to connect to. The comparison with m_dark ignores other palette changes.
    if (event->type() == QEvent::PaletteChange && currentTheme().isDark() != m_dark)
        rebuild();
}

} // namespace tovalia

#include "moc_line_question_preview.cpp"
