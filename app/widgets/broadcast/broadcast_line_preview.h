// A broadcast as a customer's phone shows it in the LINE chat with the shop: a dark frame, a
// title bar with the shop's name, the chat with a "今天" marker and one bubble per message, with
// "{顧客名}" filled by a sample customer's name. It keeps nothing and redraws from its inputs.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "theme/app_theme.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class KitText;

// ---- Pieces of LINE's chat look, shared with other previews of what a customer receives

// A rounded box in one colour, optionally outlined; children lie inside.
class LineChatBox : public QWidget {
    Q_OBJECT
public:
    LineChatBox(QColor fill, qreal radius, QColor border = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// Plain wrapped text in a fixed colour (the chat's colours do not follow the console's tokens).
KitText *lineChatText(const QString &text, TextRole role, QColor color, int weight = 0);
KitText *lineChatText(const QString &text, const TextStyle &style, QColor color);
// The chat's background in the current theme.
QColor lineChatBackground();

class BroadcastLinePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenSlotsWidth = 250;
    static constexpr int kTimeChipWidth = 70;

    BroadcastLinePreview(const QList<BroadcastMessage> &messages, const QString &shopName, const QString &sampleName,
                         QWidget *parent = nullptr);

    void setInputs(const QList<BroadcastMessage> &messages, const QString &shopName, const QString &sampleName);

    // The messages that get a bubble: open slots always, a card with a title or text, a text
    // message with text.
    static QList<BroadcastMessage> shownMessages(const QList<BroadcastMessage> &messages);
    // The name in the title bar: the shop name, or "官方帳號".
    static QString partnerName(const QString &shopName);
    // Every "{顧客名}" replaced by the sample name.
    static QString fill(const QString &text, const QString &sampleName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *bubbleOf(const BroadcastMessage &message);
    QWidget *openSlots(const BroadcastMessage &message);
    QWidget *card(const BroadcastMessage &message);
    QWidget *text(const BroadcastMessage &message);

    QList<BroadcastMessage> m_messages;
    QString m_shopName;
    QString m_sampleName;
    QWidget *m_chat = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_bar = nullptr;
};

} // namespace tovalia
