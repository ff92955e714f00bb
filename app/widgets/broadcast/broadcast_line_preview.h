// A broadcast as a customer's phone shows it in the LINE chat with the shop: a dark frame, a
// title bar with the shop's name, the chat with a "今天" marker and one bubble per message, with
// "{顧客名}" filled by a sample customer's name. It keeps nothing and redraws from its inputs.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "theme/app_theme.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QNetworkAccessManager;
class QVBoxLayout;

namespace tovalia {

class KitText;
class PictureLoader;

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

// A card's picture across the card's width at 20:13. An address that may be fetched (https, or
// http to this computer) is fetched once it has stayed the same for half a second; a newer one
// drops the older fetch. Until the picture is there the box is light grey; a picture that cannot
// be had shows a broken-picture mark in it.
class LineCardPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 500;
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 156; // 240 at 20:13

    enum class State { waiting, shown, broken };

    LineCardPicture(QNetworkAccessManager *network, QWidget *parent = nullptr);

    // Whether a card shows a picture box for `address` at all.
    static bool shows(const QString &address);
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    State state() const;
    QTimer *settleTimer() { return &m_settle; }
    PictureLoader *loader() const { return m_loader; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fetch();
    QSize pixelBox() const;

    QString m_address;
    PictureLoader *m_loader;
    QTimer m_settle;
    bool m_failed = false;
};

class BroadcastLinePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenSlotsWidth = 250;
    static constexpr int kTimeChipWidth = 70;

    // The name that stands in for "{顧客名}" when no customer's name is at hand.
    static QString fixedSampleName();

    BroadcastLinePreview(const QList<BroadcastMessage> &messages, const QString &shopName, const QString &sampleName,
                         QWidget *parent = nullptr);

    void setInputs(const QList<BroadcastMessage> &messages, const QString &shopName, const QString &sampleName);
    // The manager card pictures are fetched with; none fetches nothing.
    void setNetwork(QNetworkAccessManager *network);
    // The picture boxes of the cards shown, in order.
    QList<LineCardPicture *> cardPictures() const { return m_usedPictures; }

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
    QPointer<QNetworkAccessManager> m_network;
    // Kept across redraws, so that typing elsewhere neither refetches nor blinks a picture.
    QList<LineCardPicture *> m_pictures;
    QList<LineCardPicture *> m_usedPictures;
};

} // namespace tovalia
