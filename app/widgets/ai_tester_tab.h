// The AI tester: a chat bench on which the shop writes as a customer would and sees each reply
// with how it was made (source, knowledge documents, model, time, usage, booking intent, model
// attempts). The conversation lives only in the tab.
#pragma once

#include "core/json.h"
#include "widgets/ai_common.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class KitText;
class WorkerApi;

// A knowledge document a reply drew on.
struct AiSourceRef {
    std::optional<qint64> docId;
    QString title;

    static AiSourceRef fromJson(const Json &obj);
    bool operator==(const AiSourceRef &) const = default;
};

// One try of one model of the chain.
struct AiAttempt {
    QString model;
    QString provider;
    bool ok = false;
    QString error;
    qint64 ms = 0;

    static AiAttempt fromJson(const Json &obj);
    // The object items of a list, those without a model dropped; anything else gives none.
    static QList<AiAttempt> listFromJson(const Json &value);
    Json toJson() const;
};

// The booking request the service found in a message.
struct BookingIntent {
    QString service;
    QString date;
    QString time;
    QString period;
    std::optional<qint64> quantity;
    QString resource;
    QString action;

    static BookingIntent fromJson(const Json &obj);
};

// One turn of the history sent with a message.
struct ChatTurn {
    QString role; // "user" or "assistant"
    QString text;

    Json toJson() const;
    bool operator==(const ChatTurn &) const = default;
};

// The reply of the test endpoint.
struct AiTestResult {
    QString reply;
    QString source = QStringLiteral("ai");
    QList<AiSourceRef> sources;
    QString model;
    qint64 ms = 0;
    double neuronsEst = 0;
    std::optional<BookingIntent> bookingIntent;
    bool fallbackUsed = false;
    std::optional<QString> error;
    QList<AiAttempt> attempts;

    // Throws RecordFormatError when "sources" is neither a list nor null.
    static AiTestResult fromJson(const Json &reply);
    // The badge text of a source ("AI", "預約流程", "轉人工", …; the key itself when unknown).
    static QString sourceLabel(const QString &source);
    // What a source means; empty for an unknown one.
    static QString sourceHelp(const QString &source);
};

// One entry of the conversation: a customer message, a reply, or a failure (the message that
// failed and the error's text).
struct ChatEntry {
    bool isUser = false;
    std::optional<QString> error;
    QString text;
    std::optional<AiTestResult> result;

    bool isFailure() const { return !isUser && error.has_value(); }
};

// The turns of the entries: customer messages and non-empty replies, the last 12.
QList<ChatTurn> testerHistory(const QList<ChatEntry> &entries);

// The figures of "本次測試" over the reply entries.
struct TesterFigures {
    int replies = 0;
    int handoffs = 0;
    QString averageTime; // "1.9 秒", "—" without replies
    QString usage;       // fmtNeurons of the sum, "—" when no reply has an estimate

    static TesterFigures of(const QList<ChatEntry> &entries);
};

// The pill of a reply's source.
class AiSourceBadge : public AiPill {
    Q_OBJECT
public:
    explicit AiSourceBadge(const QString &source, QWidget *parent = nullptr);
};

class AiTesterTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 1000;
    static const QStringList &suggestions();

    AiTesterTab(WorkerApi *api, AiHeaderBuilder header, std::function<void()> onOpenKb, QWidget *parent = nullptr);
    ~AiTesterTab() override;

    const QList<ChatEntry> &entries() const { return m_entries; }
    bool isSending() const { return m_sending; }
    QPlainTextEdit *input() const { return m_input; }
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    int sideColumnWidth() const;

    // Sends `text`, or the input's text when none; a retry replaces the last failure.
    void send(std::optional<QString> text = std::nullopt, bool retry = false);
    void reset();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> runSend(QString message, QList<ChatTurn> history);
    void refresh();
    void refreshConversation();
    void refreshSide();
    void scrollToEnd();
    QWidget *emptyView();

    QPointer<WorkerApi> m_api;
    std::function<void()> m_onOpenKb;
    QList<ChatEntry> m_entries;
    bool m_sending = false;
    int m_sideWidth = -1;

    QPushButton *m_resetButton = nullptr;
    KitText *m_subline = nullptr;
    QScrollArea *m_conversation = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QPushButton *m_sendButton = nullptr;
    QWidget *m_side = nullptr;
    QVBoxLayout *m_sideLayout = nullptr;
};

} // namespace tovalia
