// The two dialogs on canned replies: the editor that adds or changes one, and the picker with
// which the composer's people search and choose one by mouse or keyboard.
#pragma once

#include "widgets/common/app_dialog.h"
#include "models/inbox/inbox_canned_replies.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStringListModel;
class QVBoxLayout;

class QDialog;

namespace tovalia {

class CannedRepliesController;

class CannedReplyTile;
class SpinnerWidget;
class Callout;
class KitText;
class LimitedTextEdit;
class TemplateVariableChips;

class CannedReplyEditor : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTitle = 40;
    static constexpr int kMaxCategory = 20;
    static constexpr int kMaxText = 2000;

    // `reply` is the one to change; none adds a new one.
    CannedReplyEditor(CannedRepliesController *controller, std::optional<CannedReply> reply, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QLineEdit *shortcutField() const { return m_shortcut; }
    QLineEdit *categoryField() const { return m_category; }
    LimitedTextEdit *textField() const { return m_text; }
    TemplateVariableChips *chips() const { return m_chips; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    // The note or the problem shown under the slash-command field.
    QString shortcutNote() const;
    std::optional<QString> shortcutError() const;
    const std::optional<QString> &error() const { return m_error; }
    bool saving() const { return m_saving; }
    // The categories the category field offers now.
    QStringList categorySuggestions() const;

    // Checks the fields, then creates or updates; closes with true when saved.
    void save();

Q_SIGNALS:
    void saved();

private:
    CannedReplyEditor(CannedRepliesController *controller, std::optional<CannedReply> reply, QWidget *body,
                      QWidget *parent);
    QCoro::Task<void> runSave(CannedReply reply);
    void onShortcutEdited(const QString &text);
    void onShortcutChanged();
    void refreshSuggestions();
    void setError(std::optional<QString> error);
    void setSaving(bool saving);

    QPointer<CannedRepliesController> m_controller;
    std::optional<CannedReply> m_reply;
    QLineEdit *m_title;
    QLineEdit *m_shortcut;
    KitText *m_shortcutNote;
    QLineEdit *m_category;
    QStringListModel *m_suggestions;
    LimitedTextEdit *m_text;
    TemplateVariableChips *m_chips;
    Callout *m_errorBox;
    QPushButton *m_cancel;
    QPushButton *m_save;
    SpinnerWidget *m_saveSpinner;
    bool m_saving = false;
    std::optional<QString> m_error;
    // The key of this new reply's create, kept until a create succeeds (a retry after a lost
    // answer stores the reply once); a refusal by the service makes a new one.
    QString m_requestKey;
};

// Opens the editor over `parent`'s window (never blocking); `done` hears once whether the reply
// was saved, while `context` lives.
CannedReplyEditor *showCannedReplyEditor(QWidget *parent, CannedRepliesController *controller,
                                         std::optional<CannedReply> reply, QObject *context,
                                         std::function<void(bool)> done);

class CannedReplyPicker : public AppDialog {
    Q_OBJECT
public:
    enum class State { skeleton, error, empty, noMatch, list };

    explicit CannedReplyPicker(CannedRepliesController *controller, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *manageButton() const { return m_manage; }
    State state() const { return m_state; }
    int index() const { return m_index; }
    QList<CannedReply> filtered() const;
    QList<CannedReplyTile *> tiles() const { return m_tiles; }
    QWidget *stateView() const { return m_stateView; }
    // The reply chosen, once the dialog closed with one.
    const std::optional<CannedReply> &chosen() const { return m_chosen; }

    void choose(const CannedReply &reply);

Q_SIGNALS:
    void manageRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CannedReplyPicker(CannedRepliesController *controller, QWidget *content, QWidget *parent);
    void rebuild();
    bool onKey(QKeyEvent *event);

    QPointer<CannedRepliesController> m_controller;
    QLineEdit *m_search;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_stateView = nullptr;
    QList<CannedReplyTile *> m_tiles;
    QPushButton *m_manage;
    State m_state = State::skeleton;
    int m_index = 0;
    QString m_preedit;
    std::optional<CannedReply> m_chosen;
};

// Starts a non-forced load, then opens the picker (never blocking); `done` hears the chosen reply,
// or none, while `context` lives. "管理罐頭回覆" closes the picker and opens the manager.
CannedReplyPicker *showCannedReplyPicker(QWidget *parent, CannedRepliesController *controller, QObject *context,
                                         std::function<void(std::optional<CannedReply>)> done);

// (Made with the manager, in inbox_canned_manager.cpp.) Goes to the "inbox.canned" entry; where no shell can, opens the manager in a dialog at most
// 760 × 680 over `context`'s window. Returns at once: the dialog, or none after navigating.
QDialog *openCannedRepliesManager(QWidget *context, CannedRepliesController *controller);

} // namespace tovalia
