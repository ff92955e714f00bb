// The AI settings form: one column of cards that edits the "ai" section as a draft against the
// last server record, with a floating save bar while the draft differs. The on/off switch at the
// top is no part of the draft: it takes effect at once.
#pragma once

#include "models/ai/ai_settings_draft.h"
#include "widgets/ai/ai_model_choice.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QPushButton;
class QBoxLayout;
class QMenu;

namespace tovalia {

class AiExtModelList;
class AiExternalLimitsCard;
class AiKeyPanel;
class AiModelChainCard;
class AiModelGrid;
class AiModelTestPanel;
class AiOverline;
class AiProviderPicker;
class AiProvidersStore;
class AiSettingsStore;
class Callout;
class KbStore;
class KitText;
class MeterBar;
class SectionHeader;

class AiSettingsForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSaveBarMaxWidth = 560;
    static constexpr int kSaveBarLift = 20;
    static constexpr int kSlowTestMs = 8000;
    // The ids of retired Cloudflare models, which the model section warns about.
    static const QStringList &retiredModels();

    // `overlay` carries the floating save bar (the scrolling section around the form).
    AiSettingsForm(AiSettingsStore *store, KbStore *kbStore, AiProvidersStore *providers, const AiSettings &settings,
                   std::function<void(const AiSettings &)> onSaved, QWidget *overlay = nullptr,
                   QWidget *parent = nullptr);
    ~AiSettingsForm() override;

    // The store's newest record: the base follows its on/off value; a clean form shows it all.
    void updateSettings(const AiSettings &settings);
    void setWide(bool wide);
    // The last usage reply (the backup rows' hints read it).
    void setUsage(const std::optional<AiUsage> &usage);

    const AiSettingsDraft &draft() const { return m_draft; }
    AiSettingsDraft::Context context() const;
    QString workerVersion() const;
    bool isOwner() const;
    bool enabled() const;
    bool isDirty() const { return m_draft.dirty(context()); }
    bool isValid() const { return m_draft.valid(context()); }
    bool saving() const { return m_saving; }
    bool testingBeforeSave() const { return m_testingBeforeSave; }
    bool testUnsupported() const { return m_testUnsupported; }
    bool testing() const { return m_testing; }
    // This service can test a model (0.7.0 on, or unknown) and has not said otherwise.
    bool testSupported() const;
    // The last test, while the model chosen now is the one it tested.
    std::optional<AiModelTestResult> currentTest() const;
    // "測試這個模型": asks the chosen outside model to answer one sentence; never saves anything.
    QCoro::Task<void> testModel();

    // The save flow (also the save button and Ctrl+S / ⌘S): the model test first when an outside
    // model changes, then the PUT.
    QCoro::Task<void> save();
    // Applies `record` again (the bar's "還原" with the base).
    void reset(const AiSettings &record);
    void setLimitText(const QString &text);
    void setModelText(const QString &text);
    void setGroupReply(bool on);
    void moveAlertSlider(int value);
    void moveKbSlider(int value);

    // What the form shows, for its views and tests.
    QLineEdit *limitField() const { return m_limitField; }
    QString limitHelp() const;
    // Above the free 10,000 the help line warns of paid use.
    bool limitHelpWarns() const { return m_draft.limitValue().value_or(0) > 10000; }
    QString limitErrorText() const;
    QString selectedChip() const;
    QString alertLine() const;
    QSlider *alertSlider() const { return m_alertSlider; }
    QSlider *kbSlider() const { return m_kbSlider; }
    QString kbValueText() const;
    std::optional<double> kbMeterPercent() const;
    QString kbLine() const;
    bool saveBarShown() const;
    QString saveBarMessage() const;
    // The hint under the model field and the field's error.
    QString modelHint() const;
    QString modelErrorText() const;
    QString extNoticeText() const;
    AiModelGrid *modelGrid() const { return m_modelGrid; }
    // The fallback chain's menu for replacing `current` ("" when adding): the taken models are the
    // primary and the chain as shown.
    QList<AiModelMenuEntry> modelMenuEntries(const QString &current) const;
    QMenu *modelMenu(QWidget *context, const QString &current, std::function<void(const QString &id)> onPick);
    // A recommended model's card chosen: the model text becomes its id (not while saving).
    void pickModel(const QString &id);
    // Switches the draft to another provider (not while saving, nor to a blocked one).
    void selectProvider(const QString &provider);
    // Brings the "AI 模型" card into view.
    void scrollToModel();
    AiProviderPicker *providerPicker() const { return m_picker; }
    AiKeyPanel *keyPanel() const { return m_keyPanel; }
    AiExtModelList *extModelList() const { return m_extList; }
    AiModelTestPanel *testPanel() const { return m_testPanel; }
    AiModelChainCard *chainCard() const { return m_chainCard; }
    AiExternalLimitsCard *extLimitsCard() const { return m_extCard; }
    QLineEdit *modelField() const { return m_modelField; }
    // The fixed prefix before the model field ("" when none is shown).
    QString modelPrefix() const;
    QString privacyNote() const;
    bool retiredCalloutShown() const;
    // The group card: the switch, the update callout and the AI-off callout.
    QCheckBox *groupSwitch() const { return m_groupSwitch; }
    QString groupUpdateTitle() const;
    QString groupUpdateText() const;
    QString groupInfoText() const;
    int trailingSpace() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildEnabledCard();
    QWidget *buildGroupCard();
    QWidget *buildModelCard();
    QWidget *buildLimitCard();
    QWidget *buildKbCard();
    QWidget *buildQuotaCard();
    void buildSaveBar(QWidget *overlay);
    void refresh();
    void placeSaveBar();
    void toggleEnabled(bool value);
    QCoro::Task<void> runToggle(bool value);
    void showTestFailed(const AiModelTestResult &result);
    void applyRecord(const AiSettings &record);
    void resetKeyInput();
    void ensureModels();
    void ensureChainModels();
    void queueModelLoad(const QString &provider, bool onlyForCurrentProvider);
    bool modelsWanted(const QString &provider) const;

    QPointer<AiSettingsStore> m_store;
    QPointer<KbStore> m_kb;
    QPointer<AiProvidersStore> m_providers;
    std::function<void(const AiSettings &)> m_onSaved;
    AiSettingsDraft m_draft;
    bool m_toggling = false;
    bool m_saving = false;
    bool m_testingBeforeSave = false;
    bool m_testUnsupported = false;
    bool m_testing = false;
    std::optional<AiModelTestResult> m_lastTest;
    std::optional<AiUsage> m_usage;
    QSet<QString> m_queuedLoads;
    bool m_wide = false;
    bool m_refreshing = false;

    // On/off card.
    KitText *m_enabledTitle = nullptr;
    KitText *m_enabledText = nullptr;
    QCheckBox *m_enabledSwitch = nullptr;
    KitText *m_enabledBusy = nullptr;
    // Group card.
    QCheckBox *m_groupSwitch = nullptr;
    Callout *m_groupUpdate = nullptr;
    QWidget *m_groupBlock = nullptr;
    QCheckBox *m_mentionSwitch = nullptr;
    KitText *m_mentionText = nullptr;
    Callout *m_groupInfo = nullptr;
    KitText *m_groupPill = nullptr;
    // Model card.
    QWidget *m_modelCard = nullptr;
    AiProviderPicker *m_picker = nullptr;
    AiKeyPanel *m_keyPanel = nullptr;
    Callout *m_privacy = nullptr;
    AiExtModelList *m_extList = nullptr;
    QLabel *m_modelPrefix = nullptr;
    AiModelChainCard *m_chainCard = nullptr;
    AiExternalLimitsCard *m_extCard = nullptr;
    Callout *m_extNotice = nullptr;
    AiOverline *m_cfOverline = nullptr;
    AiModelGrid *m_modelGrid = nullptr;
    QLineEdit *m_modelField = nullptr;
    KitText *m_modelError = nullptr;
    KitText *m_modelHint = nullptr;
    QWidget *m_retired = nullptr;
    AiModelTestPanel *m_testPanel = nullptr;
    // Limit card.
    KitText *m_limitTitle = nullptr;
    SectionHeader *m_limitHeader = nullptr;
    QLineEdit *m_limitField = nullptr;
    KitText *m_limitHelp = nullptr;
    KitText *m_limitError = nullptr;
    QList<QPushButton *> m_chips;
    KitText *m_alertValue = nullptr;
    QSlider *m_alertSlider = nullptr;
    KitText *m_alertLine = nullptr;
    // Knowledge card.
    KitText *m_kbValue = nullptr;
    QSlider *m_kbSlider = nullptr;
    QWidget *m_kbStats = nullptr;
    KitText *m_kbTotal = nullptr;
    MeterBar *m_kbMeter = nullptr;
    KitText *m_kbLine = nullptr;
    KitText *m_kbExplain = nullptr;
    // Layout.
    QBoxLayout *m_pair = nullptr;
    QWidget *m_space = nullptr;
    // Save bar.
    QPointer<QWidget> m_overlay;
    QWidget *m_saveBar = nullptr;
    KitText *m_saveMessage = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace tovalia
