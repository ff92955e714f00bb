// The entries of a conversation's message list, drawn without a widget per message: the message
// bubble in its three forms (bubble, note card, system line), the day separator and the delivery
// tag, with the colour sets and the time texts they show. Everything here is stateless: it draws
// what a Message says and tells where its actions lie.
#pragma once

#include "models/inbox/inbox_models.h"
#include "theme/app_theme.h"
#include "theme/status_tone.h"
#include "widgets/common/icons.h"

#include <QDate>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTextDocument;

namespace tovalia {

// ---- Colours ----

struct BubbleColors {
    QColor background;
    QColor text;
    std::optional<QColor> border;

    // One of six sets by the theme's brightness, whether the sender is automated and the direction.
    static BubbleColors of(const AppTheme &theme, bool automated, bool outgoing);
    bool operator==(const BubbleColors &) const = default;
};

// "ai", "auto" and "broadcast" send automatically.
bool isAutomatedSender(const QString &sender);

// The colours of internal notes: the theme's scheme with the primary roles taken from the warning
// family.
ColorScheme noteScheme(const AppTheme &theme);

// ---- Texts ----

// "HH:mm" in the computer's own time zone; "" for no time.
QString clockTime(const std::optional<QDateTime> &time);
// "今天", "昨天", "1 月 6 日（週一）" or "2024 年 12 月 31 日（週二）" for `date` seen at `now` (local).
QString dayLabel(const QDate &date, const QDateTime &now);

enum class BubbleForm { bubble, note, system };
BubbleForm bubbleForm(const Message &m);

struct BubbleBody {
    enum class Kind { text, placeholder, deleted };
    Kind kind = Kind::text;
    QString text;
    std::optional<Icon> icon; // the type's icon of a placeholder, the undo icon of a deleted one
};
BubbleBody bubbleBody(const Message &m);
// The picture of a LINE message type.
Icon typeIcon(const QString &msgType);

// How a reply reached LINE: "免費回覆" for "reply", "Push" for "push", nothing otherwise.
struct DeliveryTag {
    QString text;
    QString tooltip;
    Icon icon = Icon::bolt;
    StatusTone tone = StatusTone::neutral; // success for a free reply, neutral (muted) for Push
    bool shown() const { return !text.isEmpty(); }
    static DeliveryTag of(const QString &delivery);
};

// The status column beside a bubble, above its clock time.
struct BubbleStatus {
    enum class Kind { none, sending, failed, unconfirmed, delivery };
    Kind kind = Kind::none;
    QString text;
    QString tooltip;
    QString time; // clockTime of "created_at", always last
};
BubbleStatus bubbleStatus(const Message &m);

// The line over an outgoing group: a pill for the automated senders, else the sender's label.
struct SenderHeader {
    bool pill = false;
    QString label;
    QString groupKey; // the pill's tint: "ai" or "customers"
    std::optional<Icon> icon; // none for the AI star, which is the kit's sparkle
};
SenderHeader senderHeader(const Message &m);

// The text under a failed outgoing message: its error, or "訊息沒有送達顧客".
QString failedText(const Message &m);

// The selectable text of a message's bubble: the font and the document laid out as the bubble
// shows it (line height 1.5). The view that selects text uses the same document settings.
QFont bubbleTextFont();
std::unique_ptr<QTextDocument> bubbleTextDocument(const QString &text, const QFont &font, qreal width);

// The same text laid out once and kept: a thread measures and paints the same texts on every
// change and every scroll frame. Keyed by text, font and width; the most recently used are kept
// (measures of many thousands, documents of the hundred or so a screen shows). UI thread only.
struct BubbleTextMeasure {
    qreal idealWidth = 0;
    qreal height = 0;
};
BubbleTextMeasure measureBubbleText(const QString &text, const QFont &font, qreal width);
std::shared_ptr<const QTextDocument> laidOutBubbleText(const QString &text, const QFont &font, qreal width);

// ---- The message entry ----

class MessageBubble {
public:
    static constexpr qreal kRadius = 18;
    static constexpr qreal kGroupCorner = 6;
    static constexpr qreal kSendingOpacity = 0.7;
    static constexpr qreal kAvatarColumn = 30;
    static constexpr qreal kAvatarSize = 26;
    static constexpr qreal kSidePadding = 16;
    static constexpr qreal kNoteExtra = 120;

    struct Options {
        bool startsGroup = true;
        qreal maxWidth = 360;
        bool avatarColumn = false; // an incoming message keeps a column for the avatar
        bool showAvatar = false;   // the avatar is drawn (the first incoming message of a group)
        bool canRetry = false;
        bool canDiscard = false;
        bool operator==(const Options &) const = default;
    };

    // Where things lie in the entry, whose top-left corner is (0, 0).
    struct Layout {
        qreal height = 0;
        QRectF bubble; // the bubble, the note card or the system line
        QRectF text;   // the selectable text (empty when none)
        QRectF avatar;
        QRectF header;
        QRectF status;
        QRectF errorRow;
        QRectF retry;
        QRectF discard;
    };

    enum class Hit { none, retry, discard, text };

    MessageBubble(Message message, const Options &options);

    const Message &message() const { return m_message; }
    const Options &options() const { return m_options; }
    BubbleForm form() const { return bubbleForm(m_message); }
    // Space above the entry: 10 before the first message of a group, else 3.
    qreal topGap() const;
    qreal opacity() const;
    // The selectable text shown, empty when the body is not the message's text.
    QString selectableText() const;

    Layout layout(qreal width) const;
    Hit hitTest(const QPointF &pos, qreal width) const;
    // Paints the entry at the painter's origin; `paintAvatar` draws the customer's avatar.
    void paint(QPainter &painter, qreal width, const AppTheme &theme,
               const std::function<void(QPainter &, const QRectF &)> &paintAvatar = {}) const;

private:
    void paintBubble(QPainter &p, const Layout &l, const AppTheme &theme,
                     const std::function<void(QPainter &, const QRectF &)> &paintAvatar) const;
    void paintNote(QPainter &p, const Layout &l, const AppTheme &theme) const;
    void paintSystem(QPainter &p, const Layout &l, const AppTheme &theme) const;
    void paintActions(QPainter &p, const Layout &l, const AppTheme &theme) const;

    Message m_message;
    Options m_options;
};

// The day label between days: small bold text centred in a faint pill.
class DateSeparator {
public:
    static constexpr qreal kHeight = 44;
    explicit DateSeparator(const QDate &date) : m_date(date) {}
    QString label(const QDateTime &now) const { return dayLabel(m_date, now); }
    void paint(QPainter &painter, qreal width, const QDateTime &now, const AppTheme &theme) const;

private:
    QDate m_date;
};

} // namespace tovalia
