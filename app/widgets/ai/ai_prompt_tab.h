// The system prompt section of the AI page: one editor for the AI's standing instructions, saved
// through the settings store, with the help column (template, snippets, advice) and the two
// tokens the cloud service understands. Unsaved text outlives the tab in a process-wide map of
// drafts by workspace, kept in memory only.
#pragma once

#include "widgets/ai/ai_page_parts.h"

#include <QColor>
#include <QHash>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

namespace tovalia {

class AiSettingsStore;
class AppCard;
class Callout;
class KitText;
class IconChip;
class MeterBar;
class StatusPill;

// Unsaved prompt texts by draft key (the workspace's worker URL), for the life of the process.
// Never written to disk, secure storage or logs.
QHash<QString, QString> &aiPromptDrafts();

class AiPromptTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 8000;

    AiPromptTab(AiSettingsStore *store, QString draftKey, AiHeaderBuilder header, std::function<void()> onOpenTester,
                std::function<void()> onOpenKb, QWidget *parent = nullptr);
    // Keeps the editor's text as a draft when it is dirty, else drops the draft.
    ~AiPromptTab() override;

    bool isLoaded() const { return m_server.has_value(); }
    bool isDirty() const;
    bool isSaving() const { return m_saving; }
    bool restoredDraft() const { return m_restoredDraft; }
    const std::optional<QString> &serverText() const { return m_server; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *saveButton() const { return m_saveButton; }
    QString statusText() const;
    QString counterText() const;
    // The counter's colour role: "error", "warning" or "muted".
    QString counterTone() const;
    bool showsErrorView() const;
    // The editor card's border: the error colour over the limit, the primary colour while the
    // editor has focus, none (the card's own) otherwise.
    std::optional<QColor> editorBorder() const { return m_editorBorder; }

    void save();
    void discard();
    void insertExample();
    void restoreDefault();
    void insertAtCursor(const QString &text);
    // "改用已儲存的版本".
    void useSaved();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeServer();
    void onStore();
    void setEditorText(const QString &text);
    void refresh();
    void rebuildBody();
    QCoro::Task<void> saveText(QString text, QString message);

    QPointer<AiSettingsStore> m_store;
    QString m_draftKey;
    AiHeaderBuilder m_header;
    std::function<void()> m_onOpenTester;
    std::function<void()> m_onOpenKb;
    std::optional<QString> m_server;
    bool m_saving = false;
    bool m_restoredDraft = false;
    bool m_caretPlaced = false;
    bool m_settingText = false;
    std::optional<QColor> m_editorBorder;
    IconChip *m_titleIcon = nullptr;

    QStackedWidget *m_stack = nullptr;
    AppCard *m_editorCard = nullptr;
    QWidget *m_errorBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    StatusPill *m_pill = nullptr;
    KitText *m_counter = nullptr;
    MeterBar *m_meter = nullptr;
    Callout *m_restoredCallout = nullptr;
    KitText *m_status = nullptr;
    QList<QPushButton *> m_tokens;
    QWidget *m_help = nullptr;
    QVBoxLayout *m_helpLayout = nullptr;
    QToolButton *m_menuButton = nullptr;
    QPushButton *m_discardButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QToolButton *m_helpToggle = nullptr;
    bool m_showHelp = false;
};

} // namespace tovalia
