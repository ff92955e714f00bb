// The messages of a broadcast being edited: the card "訊息內容" with up to three message editors,
// and the editor of one message (text, card, or the open-slots message of the free-slots push).
// Each editor is made once per draft and follows the draft's id, so its fields and cursor stay
// with the draft when drafts move or go; its fields, not the message handed in, are what it
// edits from then on.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "widgets/common/app_card.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;
class LimitedTextEdit;
class SegmentedControl;
class StatusPill;

// One message draft of the editor: an id unique within the page and never reused, and the message.
struct BroadcastDraft {
    int id = 0;
    BroadcastMessage message;
};

class BroadcastMessageEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 5000;
    static constexpr int kCardTitleLimit = 100;
    static constexpr int kCardTextLimit = 1000;
    static constexpr int kButtonLabelLimit = 20;

    BroadcastMessageEditor(int index, const BroadcastMessage &message, bool canRemove, bool canMoveUp, bool readOnly,
                           QWidget *parent = nullptr);

    // New inputs of a rebuild: position, buttons, the current message (for its problem and type);
    // the fields are not refilled.
    void setInputs(int index, const BroadcastMessage &message, bool canRemove, bool canMoveUp, bool readOnly);

    const BroadcastMessage &message() const { return m_message; }
    int index() const { return m_index; }
    std::optional<QString> problem() const { return m_problem; }

    // The message of the fields as they are, with `type` when given, handed to `changed`.
    void emitChange(std::optional<QString> type = std::nullopt);
    // "{顧客名}" in place of the field's selection (at its end when it never had a cursor), the
    // cursor after it.
    void insertName(LimitedTextEdit *field);

    LimitedTextEdit *textField() const { return m_text; }
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *imageField() const { return m_image; }
    QLineEdit *buttonLabelField() const { return m_btnLabel; }
    QLineEdit *buttonUrlField() const { return m_btnUrl; }
    SegmentedControl *typeSwitch() const { return m_typeSwitch; }
    StatusPill *openSlotsPill() const { return m_openSlotsPill; }
    QPushButton *nameChip() const { return m_nameChip; }
    QToolButton *moveUpButton() const { return m_moveUp; }
    QToolButton *removeButton() const { return m_remove; }
    KitText *problemLine() const { return m_problemLine; }
    KitText *badge() const { return m_badge; }

Q_SIGNALS:
    void changed(const BroadcastMessage &message);
    void removeRequested();
    void moveUpRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyType();
    void applyReadOnly();
    void refreshProblem();

    int m_index = 0;
    BroadcastMessage m_message;
    bool m_readOnly = false;
    std::optional<QString> m_problem;
    QString m_shownType;
    bool m_filling = false;

    KitText *m_badge = nullptr;
    SegmentedControl *m_typeSwitch = nullptr;
    StatusPill *m_openSlotsPill = nullptr;
    QToolButton *m_moveUp = nullptr;
    QToolButton *m_remove = nullptr;
    KitText *m_slotsLine = nullptr;
    QWidget *m_titleBlock = nullptr;
    KitText *m_titleLabel = nullptr;
    QLineEdit *m_title = nullptr;
    KitText *m_titleCounter = nullptr;
    KitText *m_textLabel = nullptr;
    LimitedTextEdit *m_text = nullptr;
    QPushButton *m_nameChip = nullptr;
    QWidget *m_imageBlock = nullptr;
    QLineEdit *m_image = nullptr;
    QWidget *m_buttonRow = nullptr;
    QLineEdit *m_btnLabel = nullptr;
    QLineEdit *m_btnUrl = nullptr;
    KitText *m_problemLine = nullptr;
};

// The card "訊息內容": "新增一則" (absent while read-only and from 3 drafts), one editor per
// draft, and the note on how the broadcast is delivered.
class BroadcastMessagesCard : public SectionCard {
    Q_OBJECT
public:
    static constexpr int kMaxDrafts = 3;

    explicit BroadcastMessagesCard(QWidget *parent = nullptr);

    // Shows the drafts in order: keeps the editor of every draft that stays, makes one for each new
    // draft, and lets go of those whose draft is gone.
    void setDrafts(const QList<BroadcastDraft> &drafts, bool readOnly, bool personal);

    BroadcastMessageEditor *editorOf(int draftId) const { return m_editors.value(draftId); }
    // The editors in their shown order.
    QList<BroadcastMessageEditor *> editors() const;
    QPushButton *addButton() const { return m_add; }
    QMenu *addMenu() const { return m_menu; }
    Callout *note() const { return m_note; }

Q_SIGNALS:
    // "文字訊息" ("text") or "卡片（圖片＋按鈕）" ("card").
    void addRequested(const QString &type);
    void draftChanged(int draftId, const BroadcastMessage &message);
    void removeRequested(int draftId);
    void moveUpRequested(int draftId);

private:
    QPushButton *m_add = nullptr;
    QMenu *m_menu = nullptr;
    QVBoxLayout *m_list = nullptr;
    Callout *m_note = nullptr;
    QHash<int, BroadcastMessageEditor *> m_editors;
    QList<int> m_order;
};

} // namespace tovalia
