// Cards of the models-and-usage and system-prompt sections: a built-in Cloudflare model to pick,
// the note on the daily Neurons allowance, the prompt's help column and the token button.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/common/app_card.h"
#include "widgets/common/kit_pressable.h"

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class QGridLayout;
class QPainter;
class QRectF;

namespace tovalia {

class KitText;

// The selectable frame shared by the model cards: rounded 14, the selection fill with a 1.6 px
// primary border when selected, else the surface with a 1 px border; a radio mark at the right.
// Taps reach the action only when enabled.
class AiChoiceCard : public KitPressable {
    Q_OBJECT
public:
    AiChoiceCard(QWidget *content, bool selected, bool enabled, std::function<void()> onTap, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    bool isChoosable() const { return m_choosable; }
    // For a card kept across rebuilds (the model grid): the same as building it anew.
    void setSelected(bool selected);
    void setEnabledChoice(bool enabled);
    // 1, or 0.6 for a card that is neither enabled nor selected and gives a reason.
    qreal contentOpacity() const { return m_opacity; }
    void setDimmed(bool dimmed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    bool m_choosable;
    bool m_hasAction;
    qreal m_opacity = 1;
    QWidget *m_radio = nullptr;
};

// One built-in Cloudflare model: name, summary, speed and accuracy dots, and its badges.
class ModelCard : public AiChoiceCard {
    Q_OBJECT
public:
    ModelCard(const AiModelOption &option, bool selected, bool enabled, std::function<void()> onTap,
              QWidget *parent = nullptr);
    const AiModelOption &option() const { return m_option; }
    // The badges' labels, in order.
    QStringList badgeLabels() const { return m_badges; }

private:
    AiModelOption m_option;
    QStringList m_badges;
};

// "關於 Neurons 額度": four notes, in two columns from 760 px of width, else stacked.
class QuotaExplainer : public AppCard {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 760;
    struct Note {
        QString title;
        QString text;
    };
    static const QList<Note> &notes();

    explicit QuotaExplainer(QWidget *parent = nullptr);
    // The number of columns the notes stand in now.
    int columns() const { return m_columns; }
    QWidget *notesArea() const { return m_area; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange(int width);

    QWidget *m_area = nullptr;
    QList<QWidget *> m_notes;
    int m_columns = 0;
};

// A token in the monospace face ("Menlo", else the system's): the AI colour on its tint.
QFont aiTokenFont();

// A radio mark: a ring drawn with `stroke` in `ring` and, when checked, an 8 px dot at its middle;
// the primary colour when checked, the strong border colour otherwise.
void paintRadioMark(QPainter &p, const QRectF &ring, qreal stroke, bool checked);

// A small chip that inserts `token` at the editor's caret; disabled without an action.
class TokenButton : public QPushButton {
    Q_OBJECT
public:
    TokenButton(const QString &token, std::function<void()> onTap, QWidget *parent = nullptr);
    QString token() const { return m_token; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_token;
};

// The prompt's help column: the suggested template, snippets to insert and how to write.
class PromptSideHelp : public QWidget {
    Q_OBJECT
public:
    struct Snippet {
        QString title;
        QString text;
    };
    static const QList<Snippet> &snippets();
    // The first four non-blank lines of the built-in prompt and "…".
    static QString templatePreview();

    PromptSideHelp(const QString &shopName, std::function<void(const QString &)> onInsert,
                   std::function<void()> onTemplate, bool templateInUse, std::function<void()> onOpenKb,
                   QWidget *parent = nullptr);
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *knowledgeButton() const { return m_kb; }
    QList<KitPressable *> snippetRows() const { return m_rows; }

private:
    QPushButton *m_apply = nullptr;
    QPushButton *m_kb = nullptr;
    QList<KitPressable *> m_rows;
};

} // namespace tovalia
