// The "AI 使用順序" card of the AI settings form: the primary model, up to three backups tried in
// order when the one before cannot answer, and the fixed last step (a person takes over).
#pragma once

#include "models/ai/ai_chain_rules.h"
#include "models/ai/ai_settings_draft.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class KitText;
class SectionCard;
class StatusPill;

// The round position badge: filled for the primary, outlined for a backup.
class AiOrderBadge : public QWidget {
    Q_OBJECT
public:
    AiOrderBadge(int position, bool primary, QWidget *parent = nullptr);
    int position() const { return m_position; }
    bool primary() const { return m_primary; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position;
    bool m_primary;
};

// The bordered frame of one row; its border takes the error colour for a row with an error.
class AiChainRowBox : public QWidget {
    Q_OBJECT
public:
    AiChainRowBox(QWidget *child, bool error, bool tinted = false, QWidget *parent = nullptr);
    bool error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_error;
    bool m_tinted;
};

class AiModelChainCard : public QWidget {
    Q_OBJECT
public:
    using MenuFn = std::function<QMenu *(QWidget *context, const QString &current,
                                         std::function<void(const QString &id)> onPick)>;

    // Edits go into `draft` (the form's), then `onEdited` runs. `menu` builds the model menu,
    // `scrollToModel` brings the "AI 模型" card into view.
    AiModelChainCard(AiSettingsDraft *draft, std::function<void()> onEdited, MenuFn menu,
                     std::function<void()> scrollToModel, QWidget *parent = nullptr);

    void refresh(const AiSettingsDraft::Context &context, bool saving, const AiChainHintInputs &hints);

    // The edits (refused while saving).
    void edit(const AiChainEdit &edit);
    void restoreDefaultOrder();

    bool showsDefault() const;
    QString primaryTitle() const;
    QString primaryHint() const;
    // The backup rows shown: their titles, hint lines and error frames.
    QStringList rowTitles() const;
    QString rowHint(int row) const;
    bool rowHasError(int row) const;
    QToolButton *rowButton(int row, const QString &name) const;
    QString emptyText() const;
    QPushButton *addButton() const { return m_add; }
    QPushButton *restoreButton() const { return m_restore; }
    StatusPill *defaultPill() const { return m_defaultPill; }
    QString defaultNote() const;

private:
    void rebuildRows();
    QWidget *modelTitle(const QString &modelId, QWidget *trailing = nullptr);
    QWidget *hintText(const std::optional<AiChainHint> &hint, const std::optional<QString> &error);
    void openMenu(QWidget *anchor, const QString &current, std::function<void(const QString &)> onPick);

    AiSettingsDraft *m_draft;
    std::function<void()> m_onEdited;
    MenuFn m_menu;
    std::function<void()> m_scrollToModel;
    AiSettingsDraft::Context m_context;
    AiChainHintInputs m_hints;
    bool m_saving = false;
    QString m_rowsKey;

    SectionCard *m_card = nullptr;
    StatusPill *m_defaultPill = nullptr;
    QPushButton *m_restore = nullptr;
    KitText *m_note = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_rows = nullptr;
    QPushButton *m_add = nullptr;
    KitText *m_empty = nullptr;

    struct Row {
        QString title;
        QString hint;
        bool error = false;
        QList<QToolButton *> buttons;
    };
    QString m_primaryTitle;
    QString m_primaryHint;
    QList<Row> m_rowInfo;
};

} // namespace tovalia
