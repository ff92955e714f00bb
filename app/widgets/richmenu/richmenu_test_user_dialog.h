// The question of the LINE user a rich-menu test goes to: the recent customers of the inbox to pick
// from, the "LINE User ID" field (with the id of the last accepted answer), and its check. It answers
// the trimmed id once by `answered`, or none when closed.
#pragma once

#include "models/richmenu/rich_menu_test_users.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QProgressBar;

namespace tovalia {

class KitText;
class WorkerApi;

class RichMenuTestUserDialog : public AppDialog {
    Q_OBJECT
public:
    RichMenuTestUserDialog(WorkerApi *api, const QString &title, const QString &confirmLabel,
                           const std::optional<QString> &description, QWidget *parent = nullptr);
    ~RichMenuTestUserDialog() override;

    QLineEdit *field() const { return m_field; }
    // "從最近的顧客選擇": hidden until the recent customers arrived (and while there are none).
    QComboBox *recentBox() const { return m_recent; }
    QProgressBar *progress() const { return m_progress; }
    // The recent customers once loaded; none while loading or after a failure.
    const std::optional<QList<RmRecentUser>> &recent() const { return m_users; }
    // "無法載入最近的顧客：…" after a failed load, else empty.
    QString recentErrorText() const;
    // The refusal under the field, empty while there is none.
    QString errorText() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QString> answer() const { return m_once.answer(); }
    // What the confirm button and Enter do: closes with the id, or says what a valid one looks like.
    void submit();

Q_SIGNALS:
    void answered(std::optional<QString> lineUserId);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadRecent();
    void showRecent();
    // Shows as chosen the recent customer whose id the field holds (trimmed), or none.
    void followField();

    WorkerApi *m_api;
    QLineEdit *m_field = nullptr;
    QComboBox *m_recent = nullptr;
    QProgressBar *m_progress = nullptr;
    KitText *m_recentError = nullptr;
    KitText *m_error = nullptr;
    std::optional<QList<RmRecentUser>> m_users;
    AnswerOnce<std::optional<QString>> m_once;
};

RichMenuTestUserDialog *showRichMenuTestUserDialog(QWidget *context, WorkerApi *api,
                                                   const QString &title = QString(),
                                                   const QString &confirmLabel = QString(),
                                                   const std::optional<QString> &description = std::nullopt);
QCoro::Task<std::optional<QString>> answerOf(RichMenuTestUserDialog *dialog);

} // namespace tovalia
