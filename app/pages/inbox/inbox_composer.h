// The composer under the thread: a reply to the customer or an internal note, sent with Enter
// (Shift+Enter breaks the line, an input method's composition keeps its Enter), held to LINE's
// 5000 characters, with canned replies inserted from the picker or from the slash menu that opens
// when "/" and a few letters are typed, their variables filled by the cloud service. Notices above
// it tell when LINE is not connected, when the customer cannot receive messages and when variables
// had no data.
#pragma once

#include "models/inbox/inbox_canned_replies.h"

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class Callout;
class CannedReplyTile;
class ConvController;
class KitText;
class ReplyWindowComposerBar;
class ServerClock;

// Counted in user-perceived characters, replies and notes alike.
inline constexpr int kComposerMaxChars = 5000;

// The send button: the primary colours, or the note colours in note mode.
class ComposerSendButton : public QPushButton {
    Q_OBJECT
public:
    explicit ComposerSendButton(QWidget *parent = nullptr);
    void setNote(bool note);
    bool isNote() const { return m_note; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_note = false;
};

// One of the two mode pills: icon and label in the accent colour and a tint of it when selected.
class ComposerModeTab : public QWidget {
    Q_OBJECT
public:
    ComposerModeTab(const QString &label, const QIcon &icon, std::function<QColor()> color, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    QIcon m_icon;
    std::function<QColor()> m_color;
    bool m_selected = false;
    bool m_hovered = false;
};

class InboxComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlashMenuMax = 8;
    static constexpr int kSlashMenuHeight = 260;

    struct Hooks {
        std::function<void(const QString &)> onSnack{};
        std::function<void()> onOpenLineConnect{};
        // After a send: back to the newest end of the thread.
        std::function<void()> onSent{};
    };

    // `controller`, `clock` and `drafts` outlive the composer; the field starts with the
    // conversation's unsent text.
    InboxComposer(ConvController *controller, ServerClock *clock, bool lineOk, QHash<qint64, QString> *drafts,
                  Hooks hooks, QWidget *parent = nullptr);

    void setLineOk(bool ok);
    void setCanned(CannedRepliesController *canned);
    CannedRepliesController *canned() const { return m_canned.data(); }
    // The controller changed (its detail may have brought the contact).
    void refresh();

    // ---- State ----
    bool noteMode() const { return m_noteMode; }
    void setNoteMode(bool note);
    const std::optional<int> &slashStart() const { return m_slashStart; }
    const QString &slashQuery() const { return m_slashQuery; }
    int slashIndex() const { return m_slashIndex; }
    const std::optional<int> &dismissedSlash() const { return m_dismissedSlash; }
    bool inserting() const { return m_inserting; }
    const QStringList &missingVars() const { return m_missingVars; }
    bool composing() const { return !m_preedit.isEmpty(); }
    // A reply while LINE is not connected.
    bool locked() const;
    bool canSend() const;

    // ---- Views ----
    QPlainTextEdit *field() const { return m_field; }
    ComposerSendButton *sendButton() const { return m_send; }
    QPushButton *cannedButton() const { return m_cannedButton; }
    ComposerModeTab *replyTab() const { return m_replyTab; }
    ComposerModeTab *noteTab() const { return m_noteTab; }
    Callout *lineNotice() const { return m_lineNotice; }
    Callout *blockedNotice() const { return m_blockedNotice; }
    Callout *missingNotice() const { return m_missingNotice; }
    QWidget *slashMenu() const { return m_slashMenu; }
    QList<CannedReplyTile *> slashTiles() const { return m_slashTiles; }
    // What the slash menu shows below its header.
    enum class MenuState { hidden, loading, noReplies, matches, noMatch };
    MenuState menuState() const;
    KitText *menuText() const { return m_menuText; }
    QWidget *noteHint() const { return m_noteHint; }
    ReplyWindowComposerBar *windowBar() const { return m_windowBar; }

    // ---- Actions ----
    void send();
    QList<CannedReply> slashMatches() const;
    void closeSlash();
    // The picker, then the chosen reply at the selection.
    void pickCanned();
    // The menu's reply at `index` in place of "/" and the query.
    void pickSlash(int index);
    // Fills the reply's variables and puts it in place of `range` (else of the selection).
    QCoro::Task<void> insertCanned(CannedReply reply, std::optional<std::pair<int, int>> range = std::nullopt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool onKey(QKeyEvent *event);
    void onInputChanged();
    void rebuild();
    void rebuildNotices();
    void rebuildSlashMenu();
    void updateSend();
    void snack(const QString &text);
    qint64 conversationId() const;

    QPointer<ConvController> m_ctl;
    QPointer<ServerClock> m_clock;
    bool m_lineOk;
    QHash<qint64, QString> *m_drafts;
    const qint64 m_conversationId;
    Hooks m_hooks;
    QPointer<CannedRepliesController> m_canned;

    bool m_noteMode = false;
    std::optional<int> m_slashStart;
    QString m_slashQuery;
    int m_slashIndex = 0;
    std::optional<int> m_dismissedSlash;
    bool m_inserting = false;
    QStringList m_missingVars;
    QString m_preedit;

    QVBoxLayout *m_above = nullptr;
    Callout *m_lineNotice = nullptr;
    Callout *m_blockedNotice = nullptr;
    Callout *m_missingNotice = nullptr;
    QWidget *m_slashMenu = nullptr;
    QVBoxLayout *m_menuBody = nullptr;
    QScrollArea *m_menuScroll = nullptr;
    QWidget *m_menuContent = nullptr;
    KitText *m_menuText = nullptr;
    QList<CannedReplyTile *> m_slashTiles;
    QWidget *m_box = nullptr;
    ComposerModeTab *m_replyTab = nullptr;
    ComposerModeTab *m_noteTab = nullptr;
    QWidget *m_noteHint = nullptr;
    ReplyWindowComposerBar *m_windowBar = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_cannedButton = nullptr;
    QWidget *m_cannedSpinner = nullptr;
    ComposerSendButton *m_send = nullptr;
};

} // namespace tovalia
