// The editor's preview card "預覽": the audience estimate (the count, a few sample customers, the
// error of a failed count), the quota note, the chat as a customer's phone shows it, and which
// name stands in for "{顧客名}".
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "models/customer/customer_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QNetworkAccessManager;
class QVBoxLayout;

namespace tovalia {

class BroadcastLinePreview;
class Callout;
class ContactAvatar;
class KitText;
class SectionCard;
class SpinnerWidget;

// The audience estimate as the last count refresh left it.
struct AudienceEstimate {
    std::optional<qint64> count;
    QList<Customer> sample;
    bool loading = false;
    std::optional<QString> error;
};

class BroadcastPreviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxAvatars = 5;
    static constexpr int kMaxTooltipNames = 10;
    static constexpr int kAvatarStep = 26;
    static constexpr int kChatMaxWidth = 380;

    // `network` fetches the sample customers' pictures (none: letters only).
    explicit BroadcastPreviewCard(QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);

    // The name that replaces "{顧客名}": the first sample customer's, else the fixed sample name.
    static QString sampleNameOf(const QList<Customer> &sample);
    // The small line under the estimate.
    static QString sampleLine(const std::optional<qint64> &count, const QList<Customer> &sample);
    // The tooltip of the sample avatars: up to ten names joined by "、", and "…" when more match.
    static QString avatarsToolTip(const std::optional<qint64> &count, const QList<Customer> &sample);

    void setEstimate(const AudienceEstimate &estimate);
    void setChat(const QList<BroadcastMessage> &messages, const QString &shopName, bool personal);
    // The quota note under the estimate (the card owns it); none removes it.
    void setQuotaHint(Callout *hint);

    // ---- Views ----
    SectionCard *card() const { return m_card; }
    SpinnerWidget *spinner() const { return m_spinner; }
    KitText *countText() const { return m_count; }
    QWidget *avatarStack() const { return m_avatars; }
    QList<ContactAvatar *> avatars() const;
    KitText *sampleText() const { return m_sampleLine; }
    Callout *errorCallout() const { return m_error; }
    Callout *quotaHint() const;
    BroadcastLinePreview *chat() const { return m_chat; }
    KitText *personalNote() const { return m_personal; }
    QString sampleName() const { return sampleNameOf(m_estimate.sample); }

private:
    void redrawAvatars();
    void redrawChat();

    QNetworkAccessManager *m_network;
    AudienceEstimate m_estimate;
    QList<BroadcastMessage> m_messages;
    QString m_shopName;
    bool m_personalShown = false;

    SectionCard *m_card = nullptr;
    SpinnerWidget *m_spinner = nullptr;
    KitText *m_count = nullptr;
    QWidget *m_avatars = nullptr;
    KitText *m_sampleLine = nullptr;
    Callout *m_error = nullptr;
    QVBoxLayout *m_quotaHolder = nullptr;
    QPointer<Callout> m_quota;
    BroadcastLinePreview *m_chat = nullptr;
    KitText *m_personal = nullptr;
};

} // namespace tovalia
