// Choosing a Cloudflare model: the cards of the recommended models in a grid that follows its
// width, and the dialog in which a model id is typed by hand.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/ai/ai_settings_cards.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QMenu;

namespace tovalia {

class AiProvidersStore;
class AppDialog;
class KitText;

// One line of the menu from which a fallback model is picked.
struct AiModelMenuEntry {
    enum class Kind { header, divider, model, note, typeId };
    Kind kind = Kind::model;
    QString provider; // of a header
    QString id;       // the full model id of a model entry
    QString name;     // a model's name, a header's or note's text
    QString second;   // the grey second text, "" when none
    bool checked = false;
    bool taken = false; // already in the order: disabled, "已在順序中"
    bool loading = false; // a header whose list is still loading
};

// The entries of the model menu: Cloudflare's recommended models, then per outside provider its
// models (or why there are none), then "輸入模型 ID…". `current` is the entry being replaced ("" when
// adding); `taken` the models already in the order.
QList<AiModelMenuEntry> aiModelMenuEntries(const QString &current, const QStringList &taken,
                                           const AiProvidersStore *providers);
// The menu of those entries; a chosen model goes to `onPick`, "輸入模型 ID…" asks with `askModelId`.
QMenu *aiModelMenu(QWidget *context, const QList<AiModelMenuEntry> &entries, const QString &current,
                   std::function<void(const QString &id)> onPick);

// The six cards in 3 columns from 900 wide, 2 from 560, else 1, 12 apart both ways.
class AiModelGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    static int columnsFor(int width) { return width >= 900 ? 3 : width >= 560 ? 2 : 1; }
    static int cardWidth(int width) { return (width - kGap * (columnsFor(width) - 1)) / columnsFor(width); }

    explicit AiModelGrid(std::function<void(const QString &id)> onPick, QWidget *parent = nullptr);

    // Selects the card of `modelId` (trimmed), none when it has no card.
    void setCurrent(const QString &modelId);
    void setPickable(bool pickable);
    const QList<ModelCard *> &cards() const { return m_cards; }
    // A row is as high as its tallest card at that width.
    int rowHeight(int row, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);

    QList<ModelCard *> m_cards;
};

// Asks for a model id ("輸入模型 ID"): validated on "確定" and Return, the error shown under the
// field while the dialog stays open. `done` gets the trimmed id, or none for "取消" and closing.
AppDialog *askModelId(QWidget *context, const QString &initial, std::function<void(std::optional<QString>)> done);

} // namespace tovalia
