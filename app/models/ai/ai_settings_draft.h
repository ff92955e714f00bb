// The AI settings form's draft against the last server record: the edited values, what they
// would save, whether they differ from the record and whether they may be saved. No widgets: the
// form shows and edits it.
#pragma once

#include "models/ai/ai_models.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tovalia {

struct AiSettingsDraft {
    static constexpr qint64 kMinLimit = 100;
    static constexpr qint64 kMaxLimit = 1'000'000;
    static constexpr qint64 kMaxExtLimit = 1'000'000'000;
    static constexpr double kMaxPrice = 10'000;

    // What the draft is judged against, besides the record.
    struct Context {
        QString workerVersion;      // "" when unknown
        bool providersMissing = false;
        // Whether a provider's key is configured; none while the keys are not loaded.
        std::function<std::optional<bool>(const QString &provider)> keyConfigured;
    };

    // What apply() put into the fields that cannot always show the record's value exactly (a
    // price with more than four decimals, a model id with blanks around it, a backup order kept
    // under the default fallback). While a field still holds it, the draft stands for the
    // record's own value: the form loads clean from any record and saves what it did not touch
    // unchanged.
    struct Shown {
        QString provider;
        QString model;
        bool chainDefault = true;
        QStringList chain;
        QString priceIn;
        QString priceOut;
    };

    AiSettings base;
    Shown shown;
    bool groupReply = false;
    bool groupMentionOnly = true;
    qint64 alert = 80;
    qint64 kbChars = 6000;
    QString limit;
    QString provider = AiProvider::workersAi;
    QString model;
    QMap<QString, QString> modelByProvider;
    QString fallback;
    bool chainDefault = true;
    QStringList chain;
    QString extLimit;
    QString priceIn;
    QString priceOut;

    // Loads `record` into the base and every draft value.
    void apply(const AiSettings &record);

    // The provider and model text are those apply() put there.
    bool modelAsLoaded() const;
    // The backup order is the one apply() put there, and so is the primary model.
    bool chainAsLoaded() const;

    // The limit text without "," and blanks, as an integer; none when it does not read.
    std::optional<qint64> limitValue() const;
    std::optional<QString> limitError() const;
    // The full model id the draft would save: the record's own while the model is as loaded.
    QString composedModel() const;
    std::optional<QString> modelError(const Context &context) const;
    bool groupSupported(const Context &context) const;
    bool chainSupported(const Context &context) const;
    bool extSupported(const Context &context) const;
    bool testSupported(const Context &context, bool testUnsupported) const;
    // The record the draft is compared with.
    AiSettings baseCmp(const Context &context) const;
    QMap<QString, QString> draftProviderModels(const Context &context) const;
    QStringList shownChain(const Context &context) const;
    std::optional<QString> chainError(const Context &context) const;
    bool extInUse(const Context &context) const;
    std::optional<qint64> extLimitValue() const;
    std::optional<QString> extLimitError() const;
    static std::optional<double> priceValue(const QString &text);
    static std::optional<QString> priceError(const QString &text);
    bool extValid(const Context &context) const;
    // None while the limit does not read.
    std::optional<AiSettings> current(const Context &context) const;
    bool dirty(const Context &context) const;
    bool valid(const Context &context) const;
    // The PUT's "ai" object: the whole section but "enabled" and "system_prompt".
    static Json saveBody(const AiSettings &current);

    // The price as the field shows it: "" for 0, else at most four decimals without trailing zeros.
    static QString fmtPrice(double price);
    // The knowledge slider's bounds and a value snapped to it (the nearest multiple of 500).
    static qint64 kbMin(qint64 value) { return std::min<qint64>(2000, value); }
    static qint64 kbMax(qint64 value) { return std::max<qint64>(12000, value); }
    static qint64 snapKb(double value);
    // The alert slider's value: the nearest step of 5 (halves away from zero) within 50..100.
    static qint64 snapAlert(double value);
};

} // namespace tovalia
