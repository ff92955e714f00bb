// The AI tester: a chat bench on which the shop writes as a customer would and sees each reply
// with how it was made (source, knowledge documents, model, time, usage, booking intent, model
// attempts). The conversation lives only in the tab.
#pragma once

#include "core/json.h"
#include "models/ai/ai_test_result.h"
#include "widgets/ai/ai_page_parts.h"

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

// One turn of the history sent with a message.
struct ChatTurn {
    QString role; // "user" or "assistant"
    QString text;

    Json toJson() const;
    bool operator==(const ChatTurn &) const = default;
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

class AiTesterTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 1000;
    // The conversation column's width when there is room for it.
    static constexpr int kColumnWidth = 820;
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
