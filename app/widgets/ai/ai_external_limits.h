// The card of the outside models' daily token limit, their prices and, for a cloud service
// without the backup order, what happens when an outside model fails.
#pragma once

#include "models/ai/ai_settings_draft.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class KitText;
class SectionCard;

// Needs a first refresh after construction to receive its title and arrangement, and another
// whenever the draft, its context or the saving state changes.
class AiExternalLimitsCard : public QWidget {
    Q_OBJECT
public:
    // Compared with the card's own width; twice this value also puts the prices side by side.
    static constexpr int kSideBySideFrom = 760;
    // Compared with the price block's width, not the card's.
    static constexpr int kPricesSideBySideFrom = 520;
    // Compared with the width of the fallback block.
    static constexpr int kSegmentsSideBySideFrom = 380;

    // Edits go into `draft` (the form's), then `onEdited` runs.
    AiExternalLimitsCard(AiSettingsDraft *draft, std::function<void()> onEdited, QWidget *parent = nullptr);

    void refresh(const AiSettingsDraft::Context &context, bool saving);

    QString title() const;
    QString limitHint() const;
    bool limitHintWarns() const { return m_hintWarns; }
    QString limitError() const;
    QString priceError(bool output) const;
    QString priceNote() const;
    // The checked chip's text, "" for none.
    QString selectedChip() const;
    bool fallbackShown() const;
    QString fallbackText() const;
    // Does nothing while the inputs are locked for saving; the same holds for chooseChip.
    void chooseFallback(const QString &value);
    void chooseChip(qint64 value);

    QLineEdit *limitField() const { return m_limit; }
    QLineEdit *priceInField() const { return m_priceIn; }
    QLineEdit *priceOutField() const { return m_priceOut; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFallbackBlock();
    QWidget *buildLimitBlock();
    QWidget *buildPriceBlock();
    QLineEdit *priceField(const QString &label, QVBoxLayout *into);
    void arrange(bool chain);
    void placeByWidth();

    // Borrowed, never deleted here; it must outlive the card.
    AiSettingsDraft *m_draft;
    std::function<void()> m_onEdited;
    // Empty until the first refresh, so that either arrangement counts as a change.
    std::optional<bool> m_arrangedForChain;
    // Set while refresh fills the fields, to keep their handlers from writing the draft.
    bool m_refreshing = false;
    bool m_hintWarns = false;

    SectionCard *m_card = nullptr;
    QVBoxLayout *m_content = nullptr;
    // Null before the first arrangement, then replaced on each switch.
    QBoxLayout *m_pair = nullptr;
    // Exists only in the arrangement that shows the fallback block.
    QWidget *m_divider = nullptr;
    QWidget *m_fallbackBlock = nullptr;
    QWidget *m_limitBlock = nullptr;
    QWidget *m_priceBlock = nullptr;
    QBoxLayout *m_segments = nullptr;
    QPushButton *m_toWorkersAi = nullptr;
    QPushButton *m_toHandoff = nullptr;
    KitText *m_fallbackText = nullptr;
    QLineEdit *m_limit = nullptr;
    KitText *m_limitError = nullptr;
    KitText *m_limitHint = nullptr;
    // Same order as kChipValues, which refresh relies on.
    QList<QPushButton *> m_chips;
    QBoxLayout *m_prices = nullptr;
    QLineEdit *m_priceIn = nullptr;
    QLineEdit *m_priceOut = nullptr;
    KitText *m_priceInError = nullptr;
    KitText *m_priceOutError = nullptr;
    KitText *m_priceNote = nullptr;
};

} // namespace tovalia
