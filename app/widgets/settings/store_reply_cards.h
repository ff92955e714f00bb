// The auto-reply and reply-rule cards of the store settings editor. The auto-reply card: whether
// the welcome message goes out, the three texts the cloud service sends on its own, and (where
// the service keeps it) after how many hours a conversation waiting for a person goes back to the
// AI. The reply-rule card: the skip keywords, or the notice of a service too old to keep them.
// Both edit the editor's values through its controller; their inputs live as long as the card.
#pragma once

#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/settings_block.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;
class LimitedTextEdit;
class SettingsBlock;
class StoreSettingsController;
struct StoreEditValues;
class ToggleSwitch;
class WorkspaceController;

class StoreAutoReplyCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMessageMax = 1000;

    // `first`: its first block is the page's first.
    StoreAutoReplyCard(StoreSettingsController *ctl, bool first, QWidget *parent = nullptr);

    void setFirst(bool first);
    // The inputs take the edit's values (after a load, a save or a discard).
    void takeValues();
    // Shows the edit's state as it stands.
    void sync();

    // For tests.
    QList<SettingsBlock *> blocks() const;
    ToggleSwitch *enabledSwitch() const { return m_enabled.data(); }
    LimitedTextEdit *greetingField() const { return m_greeting; }
    LimitedTextEdit *handoffField() const { return m_handoff; }
    LimitedTextEdit *fallbackField() const { return m_fallback; }
    QComboBox *autoCloseBox() const;
    // The auto-close row's subtitle as shown; empty without the row.
    QString autoCloseText() const { return m_autoCloseText; }

private:
    void rebuild();
    LimitedTextEdit *makeMessage(const QString &accessibleName, QString StoreEditValues::*field);

    StoreSettingsController *m_ctl;
    bool m_first;
    bool m_taking = false;
    std::optional<QString> m_built;
    QVBoxLayout *m_column;
    LimitedTextEdit *m_greeting;
    LimitedTextEdit *m_handoff;
    LimitedTextEdit *m_fallback;
    QPointer<ToggleSwitch> m_enabled;
    QPointer<QComboBox> m_autoClose;
    QString m_autoCloseText;
    QList<QPointer<SettingsBlock>> m_blocks;
};

class StoreReplyRulesCard : public QWidget {
    Q_OBJECT
public:
    StoreReplyRulesCard(StoreSettingsController *ctl, bool first, QWidget *parent = nullptr);

    void setFirst(bool first);
    void takeValues();
    void sync();
    // Adds what the input holds, as Enter and "新增" do.
    void submit();

    // For tests.
    SettingsBlock *block() const { return m_block.data(); }
    QLineEdit *input() const { return m_input; }
    QPushButton *addButton() const { return m_add.data(); }
    KitText *errorText() const { return m_error; }
    // The keywords the chips show, in order, and the remove button of one.
    QStringList chipTexts() const;
    QWidget *removeButton(const QString &keyword) const;
    // The counter, or the text of an empty list.
    KitText *countText() const { return m_count.data(); }
    Callout *updateNotice() const { return m_notice.data(); }

private:
    void rebuild();
    void refreshInput();

    StoreSettingsController *m_ctl;
    bool m_first;
    std::optional<QString> m_built;
    QVBoxLayout *m_column;
    // The input and its message live as long as the card; every rebuild places them again.
    QLineEdit *m_input;
    KitText *m_error;
    QPointer<QPushButton> m_add;
    QPointer<SettingsBlock> m_block;
    QPointer<KitText> m_count;
    QPointer<Callout> m_notice;
    QList<QPair<QString, QPointer<QWidget>>> m_chips;
};

} // namespace tovalia
