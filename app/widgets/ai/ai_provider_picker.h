// The provider half of the "AI 模型" card: one card per provider, the outside provider's model
// list with its search, and the key panel through which the owner stores, replaces and removes
// the shop's API key on the cloud service.
#pragma once

#include "models/ai/ai_models.h"
#include "models/ai/ai_provider_rules.h"
#include "widgets/common/kit_pressable.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

namespace tovalia {

class AiOverline;
class AiProvidersStore;
class Callout;
class Clock;
class KitText;
class StatusPill;
class ToolbarSearch;

// One selectable provider card: icon chip, title, description (or the reason it cannot be
// chosen), an optional badge and a radio mark.
class ProviderCard : public KitPressable {
    Q_OBJECT
public:
    ProviderCard(const QString &provider, std::function<void()> onTap, QWidget *parent = nullptr);

    void setLook(const AiProviderCardLook &look);
    const AiProviderCardLook &look() const { return m_look; }
    const QString &provider() const { return m_provider; }
    QString title() const;
    QString subtitle() const;
    // Drawn at 60 % while neither enabled nor selected and carrying a reason.
    qreal opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_provider;
    AiProviderCardLook m_look;
};

// The three cards: three in a row from 720 wide, else one per row, 12 apart.
class AiProviderPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    static int columnsFor(int width) { return width >= 720 ? 3 : 1; }

    explicit AiProviderPicker(std::function<void(const QString &provider)> onPick, QWidget *parent = nullptr);

    void setInputs(const AiProviderCardInputs &inputs, const std::function<std::optional<bool>(const QString &)> &keys);
    ProviderCard *card(const QString &provider) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ProviderCard *> m_cards;
};

// The outside provider's model list: the overline with the count, the search from nine models,
// the refresh button, and the body by the store's state.
class AiExtModelList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kMaxBoxHeight = 272;

    AiExtModelList(AiProvidersStore *providers, std::function<void(const QString &id)> onPick,
                   QWidget *parent = nullptr);

    struct Inputs {
        QString provider;
        QString selectedId;   // the bare id the list marks
        QString savedModel;   // the base record's model
        bool extSupported = true;
        bool saving = false;
    };
    void setInputs(const Inputs &inputs);
    // The search text as typed; emptied with the key input.
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    void clearSearch() { setSearch({}); }

    QString title() const;
    AiExtListBody body() const { return m_body; }
    bool searchShown() const;
    QString placeholderText() const;
    QString errorText() const;
    // The rows shown: their texts, in order.
    QStringList rowTexts() const;
    QStringList rowPills(int row) const;
    void tapRow(int row);
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *retryButton() const { return m_retry; }

private:
    void rebuild();
    void reload();

    QPointer<AiProvidersStore> m_providers;
    std::function<void(const QString &)> m_onPick;
    Inputs m_in;
    QString m_search;
    AiExtListBody m_body = AiExtListBody::keysLoading;
    QString m_bodyKey; // what the body was built for

    AiOverline *m_title = nullptr;
    ToolbarSearch *m_searchField = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_spinner = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_bodyView = nullptr;
    QPushButton *m_retry = nullptr;
    QList<QWidget *> m_rows;
    QList<QStringList> m_rowPills;
    QList<QString> m_rowIds;
};

// The key panel of one outside provider.
class AiKeyPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStackedBelow = 520;

    AiKeyPanel(AiProvidersStore *providers, const Clock *clock, QWidget *parent = nullptr);
    ~AiKeyPanel() override;

    struct Inputs {
        QString provider = AiProvider::openai;
        bool owner = false;
        bool extSupported = true;
        bool saving = false;
        QString savedModel;
        bool chainSupported = false;
    };
    void setInputs(const Inputs &inputs);

    // Empties the input and drops the replacing state and the error.
    void reset();
    void startReplacing();
    QCoro::Task<void> saveKey();
    // Asks first; removes on confirmation.
    void removeKey();
    QCoro::Task<void> removeConfirmed(QString provider);

    QLineEdit *keyInput() const { return m_input; }
    QString statusText() const;
    QString errorText() const;
    bool inputShown() const;
    bool busy() const { return m_busy; }
    bool replacing() const { return m_replacing; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    StatusPill *lockPill() const { return m_lock; }
    QString linkAddress() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QPointer<AiProvidersStore> m_providers;
    const Clock *m_clock;
    Inputs m_in;
    bool m_replacing = false;
    bool m_busy = false;
    std::optional<QString> m_error;

    KitText *m_title = nullptr;
    KitText *m_status = nullptr;
    QWidget *m_statusSkeleton = nullptr;
    QPushButton *m_retryLoad = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_remove = nullptr;
    StatusPill *m_lock = nullptr;
    QWidget *m_inputBox = nullptr;
    QBoxLayout *m_inputRow = nullptr;
    KitText *m_inputLabel = nullptr;
    QLineEdit *m_input = nullptr;
    KitText *m_errorLine = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_link = nullptr;
    KitText *m_linkNote = nullptr;
};

} // namespace tovalia
