// The AI test bench's conversation entries: the shop's message, the AI's reply with everything
// that tells how it was made, the booking request card, a failed send, the typing bubble and the
// AI's avatar.
#pragma once

#include "models/ai/ai_test_result.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace tovalia {

class KitText;

// A filled box with its own radius per corner (top-left, top-right, bottom-right, bottom-left)
// and an optional 1 px border and card shadow.
class AiBubbleBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        std::function<QColor()> fill;
        std::function<QColor()> border; // none: no border
        qreal radius[4] = {18, 18, 18, 18};
        bool shadow = false;
    };
    AiBubbleBox(QWidget *content, Look look, const QMargins &padding, QWidget *parent = nullptr);
    QColor fillColor() const { return m_look.fill ? m_look.fill() : QColor(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    int m_reach = 0;
};

// The kit's filled icon chip with the AI's robot, 30 px, 10 px of room to its right.
class AiAvatar : public QWidget {
    Q_OBJECT
public:
    explicit AiAvatar(QWidget *parent = nullptr);
};

// The shop's message: right-aligned in the primary colour, 80 px kept free on the left.
class UserBubble : public QWidget {
    Q_OBJECT
public:
    explicit UserBubble(const QString &text, QWidget *parent = nullptr);
    KitText *textView() const { return m_text; }

private:
    KitText *m_text;
};

// The recognised booking request: "預約解析" over its entries.
class IntentCard : public QWidget {
    Q_OBJECT
public:
    explicit IntentCard(const BookingIntent &intent, QWidget *parent = nullptr);
};

// The AI's answer with its source, model, time, Neurons, attempts, cited documents and booking
// request; the document chips run `onSource`.
class ReplyBubble : public QWidget {
    Q_OBJECT
public:
    ReplyBubble(const AiTestResult &result, std::function<void()> onSource, QWidget *parent = nullptr);
    KitText *replyView() const { return m_reply; }
    // The labels of the tag row, in order.
    QStringList tagLabels() const { return m_tags; }
    // The attempt line and the note, when shown.
    KitText *attemptLine() const { return m_attempts; }
    KitText *noteLine() const { return m_note; }
    QList<QPushButton *> sourceChips() const { return m_chips; }
    IntentCard *intentCard() const { return m_intent; }

private:
    KitText *m_reply = nullptr;
    QStringList m_tags;
    KitText *m_attempts = nullptr;
    KitText *m_note = nullptr;
    QList<QPushButton *> m_chips;
    IntentCard *m_intent = nullptr;
};

// A failed send: the message on the error container, "重試" when an action is given.
class ErrorBubble : public QWidget {
    Q_OBJECT
public:
    ErrorBubble(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QPushButton *retryButton() const { return m_retry; }

private:
    QPushButton *m_retry = nullptr;
};

// "回覆中…" with a turning ring while a reply is pending.
class TypingBubble : public QWidget {
    Q_OBJECT
public:
    explicit TypingBubble(QWidget *parent = nullptr);
};

} // namespace tovalia
