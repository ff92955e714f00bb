// The small views the rich-menu screens share: a group's status badge, the error view of a failed
// load, the confirmation dialog and the dialog that shows LINE's refusal of an operation.
#pragma once

#include "models/status_tone.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"
#include "widgets/common/status_pill.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace tovalia {

class EmptyState;

// The label and tone of a group's status; the live flag wins over the status.
struct RmStatusLook {
    QString label;
    StatusTone tone = StatusTone::info;
};
RmStatusLook richMenuStatusLook(const QString &status, bool live);

// A group's status as a pill with a dot.
class RichMenuStatusBadge : public StatusPill {
    Q_OBJECT
public:
    RichMenuStatusBadge(const QString &status, bool live, QWidget *parent = nullptr);
};

// A failed load: a cloud-off medallion in the error colour, the title, the message and "重試".
class RmErrorView : public QWidget {
    Q_OBJECT
public:
    RmErrorView(const QString &title, const QString &message, std::function<void()> retry, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return m_message; }

private:
    void rebuild();

    QString m_title;
    QString m_message;
    std::function<void()> m_retry;
    EmptyState *m_state = nullptr;
};

// A question of the rich-menu screens, answered once: true only through its confirm button.
class RmConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    RmConfirmDialog(const QString &title, const QIcon &icon, QWidget *body, QWidget *parent = nullptr);
    ~RmConfirmDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    bool answer() const { return m_once.answer(); }
    // Closes the dialog with true (what its confirm button does).
    void confirm();

Q_SIGNALS:
    void answered(bool confirmed);

protected:
    void done(int result) override;

private:
    AnswerOnce<bool> m_once;
};

// The confirmation: the title with the icon in the LINE group's colour, the message (line height
// 1.6), "取消" and the filled confirm button (the error colours when destructive). Opened at once.
RmConfirmDialog *showRmConfirm(QWidget *context, const QString &message, const QString &confirmLabel,
                               const QIcon &icon, const QString &title, bool destructive = false);
// LINE refused an operation: its message as selectable text on an error panel, the common
// reasons and "知道了". Opened at once; it answers false when it closes.
RmConfirmDialog *showRmLineError(QWidget *context, const QString &message);

QCoro::Task<bool> answerOf(RmConfirmDialog *dialog);

} // namespace tovalia
