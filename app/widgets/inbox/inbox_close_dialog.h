// Closing a conversation: the resolution, an optional note for the customer's record and, after a
// person had taken over, whether the AI answers the customer again.
#pragma once

#include "core/json.h"
#include "widgets/common/app_dialog.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tovalia {

class Callout;

// The label of a resolution ("resolved" → "已解決", …; any other value as it is).
QString resolutionLabel(const QString &resolution);

struct CloseResult {
    QString resolution = QStringLiteral("resolved");
    QString note; // as typed
    bool resumeAi = false;

    // "status", "resolution", the trimmed note when not empty, "mode" "auto" when resuming the AI.
    Json toPatch() const;
    bool operator==(const CloseResult &) const = default;
};

class CloseConversationDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNote = 300;
    // "resolved", "booked", "no_action", "spam": the order offered.
    static const QStringList &resolutions();

    CloseConversationDialog(bool manual, const QString &name, QWidget *parent = nullptr);

    // The result the dialog would give now.
    CloseResult current() const;
    // Whether the AI answers again after closing (the notice's choice).
    bool aiResumes() const;
    QString noticeText() const { return m_noticeText; }

    QButtonGroup *choices() const { return m_choices; }
    QPlainTextEdit *noteEdit() const { return m_note; }
    QLabel *counter() const { return m_counter; }
    // The resume-AI box; none when the conversation was not taken over.
    QCheckBox *resumeBox() const { return m_resume; }
    Callout *notice() const { return m_notice; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }

Q_SIGNALS:
    void submitted(const CloseResult &result);

private:
    CloseConversationDialog(bool manual, const QString &name, QWidget *body, QWidget *parent);
    void updateNotice();
    void limitNote();
    void submit();

    bool m_manual;
    QButtonGroup *m_choices;
    QPlainTextEdit *m_note;
    QLabel *m_counter;
    QCheckBox *m_resume = nullptr;
    Callout *m_notice;
    QString m_noticeText;
    QPushButton *m_cancel;
    QPushButton *m_submit;
};

// Opens the dialog (never blocking) and calls `done` once with the result, or with none when it
// is dismissed; nothing is called after `context` is gone.
CloseConversationDialog *showCloseConversationDialog(QWidget *parent, bool manual, const QString &name,
                                                     QObject *context,
                                                     std::function<void(std::optional<CloseResult>)> done);

} // namespace tovalia
