/*
 * Fills the form's field values from a settings record and builds the record to save from the
 * edited values. apply() notes in `shown` what it put into the fields, and current() checks
 * against that note so that untouched fields go back with the record's own values. dirty()
 * compares the result with baseCmp(), while valid() joins the separate error checks, which return
 * a message for the user or nothing. The worker version and key state come in with each call and
 * are not kept.
 */
#include "models/ai/ai_settings_draft.h"

#include "core/versions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiSettingsForm", text); }

QString grouped(qint64 value) { return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(value); }

// A version gate: a known version at or above `least`. An empty version counts as too old.
bool atLeast(const QString &version, const QString &least)
{
    return !version.isEmpty() && compareVersions(version, least) >= 0;
}

std::optional<qint64> readInteger(const QString &text)
{
    // Commas are dropped wherever they stand, so "1,000" reads as 1000. Empty text, decimals such
    // as "12.5" and numbers beyond 64 bits make toLongLong() fail and give none.
    QString t = text;
    t.remove(u',');
    t = t.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

void AiSettingsDraft::apply(const AiSettings &record)
{
    base = record;
    groupReply = record.groupReply;
    groupMentionOnly = record.groupMentionOnly;
    alert = std::clamp<qint64>(record.alertPercent, 50, 100);
    kbChars = record.kbContextChars;
    limit = QString::number(record.dailyNeuronLimit);
    provider = AiProvider::of(record.model);
    modelByProvider.clear();
    model = AiProvider::idOf(record.model);
    fallback = record.fallback;
    chainDefault = record.usesDefaultOrder();
    chain = chainDefault ? QStringList() : record.effectiveChain();
    extLimit = QString::number(record.extDailyTokenLimit);
    priceIn = fmtPrice(record.extPriceIn);
    priceOut = fmtPrice(record.extPriceOut);
    // Taken last, from the fields just filled, because the as-loaded checks and the price checks
    // in current() compare those fields with it. The values must follow the member order of Shown.
    shown = {provider, model, chainDefault, chain, priceIn, priceOut};
}

bool AiSettingsDraft::modelAsLoaded() const { return provider == shown.provider && model == shown.model; }

bool AiSettingsDraft::chainAsLoaded() const
{
    return modelAsLoaded() && chainDefault == shown.chainDefault && chain == shown.chain;
}

std::optional<qint64> AiSettingsDraft::limitValue() const { return readInteger(limit); }

std::optional<QString> AiSettingsDraft::limitError() const
{
    const auto v = limitValue();
    if (!v)
        return tr("請輸入數字");
    if (*v >= kMinLimit && *v <= kMaxLimit)
        return std::nullopt;
    return tr("請輸入 ") + grouped(kMinLimit) + tr("～") + grouped(kMaxLimit);
}

// An id typed with an external prefix wins over the selected provider and is returned as it
// stands. With an external provider selected and the field still empty, the record's model stands
// in.
QString AiSettingsDraft::composedModel() const
{
    if (modelAsLoaded())
        return base.model;
    const QString m = model.trimmed();
    if (AiProvider::of(m) != AiProvider::workersAi)
        return m;
    if (AiProvider::isExternal(provider) && m.isEmpty())
        return base.model;
    return AiProvider::compose(provider, m);
}

std::optional<QString> AiSettingsDraft::modelError(const Context &context) const
{
    const QString id = composedModel().trimmed();
    const QString p = AiProvider::of(id);
    const QString bare = AiProvider::idOf(id);
    if (bare.isEmpty())
        return p == AiProvider::workersAi ? tr("請選擇或輸入模型") : tr("請從清單選擇或輸入模型 ID");
    if (id.size() > AiSettings::kMaxModelIdLength)
        return tr("模型名稱太長");
    if (p == AiProvider::workersAi && !id.startsWith(u'@'))
        return tr("模型名稱以 @cf/ 或 @hf/ 開頭（外部模型用 openai: 或 gemini:）");
    if (p == AiProvider::workersAi)
        return std::nullopt;
    if (!extSupported(context))
        return tr("需要先把雲端客服更新到 0.6.0");
    // The whole id: a blank after the prefix ("gemini: x") is a blank in the id the service gets.
    static const QRegularExpression blank(u"\\s"_s);
    if (id.contains(blank))
        return tr("模型 ID 不可包含空白");
    // No function, or no answer from it, means the key state is unknown, and that does not block
    // the model. Only a definite "not configured" does.
    const std::optional<bool> configured = context.keyConfigured ? context.keyConfigured(p) : std::nullopt;
    if (configured && !*configured)
        return tr("請先設定 ") + AiProvider::label(p) + tr(" API key");
    return std::nullopt;
}

bool AiSettingsDraft::groupSupported(const Context &context) const
{
    // Keys present in the record prove support on their own, so an unknown version rules the group
    // settings out only when the record lacks them.
    return base.hasGroupKeys || atLeast(context.workerVersion, u"0.11.0"_s);
}

bool AiSettingsDraft::chainSupported(const Context &context) const
{
    return base.hasChainKeys || atLeast(context.workerVersion, u"0.12.0"_s);
}

bool AiSettingsDraft::extSupported(const Context &context) const
{
    // An unknown version passes here, unlike in atLeast(); only a known version below 0.6.0 or
    // providersMissing rules external providers out.
    return !context.providersMissing &&
           (context.workerVersion.isEmpty() || compareVersions(context.workerVersion, u"0.6.0"_s) >= 0);
}

bool AiSettingsDraft::testSupported(const Context &context, bool testUnsupported) const
{
    if (testUnsupported)
        return false;
    return context.workerVersion.isEmpty() || compareVersions(context.workerVersion, u"0.7.0"_s) >= 0;
}

// current() fills in the provider models when chains are supported, so the record gets the same
// treatment for its own model. Without it an untouched draft could differ from its record and
// dirty() would report a change.
AiSettings AiSettingsDraft::baseCmp(const Context &context) const
{
    if (!chainSupported(context))
        return base;
    AiSettings cmp = base;
    cmp.providerModels = base.providerModelsWith(base.model, true);
    return cmp;
}

QMap<QString, QString> AiSettingsDraft::draftProviderModels(const Context &context) const
{
    // The loaded model leaves its provider's entry as the record has it.
    return baseCmp(context).providerModelsWith(composedModel(), modelAsLoaded());
}

QStringList AiSettingsDraft::shownChain(const Context &context) const
{
    if (chainDefault)
        return AiSettings::defaultChain(composedModel(), draftProviderModels(context));
    return chain;
}

std::optional<QString> AiSettingsDraft::chainError(const Context &context) const
{
    if (!chainSupported(context) || chainDefault)
        return std::nullopt;
    const QList<std::optional<QString>> errors = AiSettings::chainErrors(composedModel(), chain);
    // The primary model holds place 1, so the chain starts at place 2 and an error at index 0 is
    // reported for place 2. Only the first error is returned.
    for (int i = 0; i < errors.size(); ++i)
        if (errors[i])
            return tr("AI 使用順序第 ") + QString::number(i + 2) + tr(" 順位：") + *errors[i];
    return std::nullopt;
}

bool AiSettingsDraft::extInUse(const Context &context) const
{
    if (AiProvider::isExternal(provider))
        return true;
    if (!chainSupported(context))
        return false;
    for (const QString &entry : shownChain(context))
        if (AiProvider::isExternal(AiProvider::of(entry)))
            return true;
    return false;
}

std::optional<qint64> AiSettingsDraft::extLimitValue() const { return readInteger(extLimit); }

std::optional<QString> AiSettingsDraft::extLimitError() const
{
    const auto v = extLimitValue();
    if (!v)
        return tr("請輸入數字（0＝不限制）");
    if (*v < 0 || *v > kMaxExtLimit)
        return tr("請輸入 0～") + grouped(kMaxExtLimit);
    return std::nullopt;
}

std::optional<double> AiSettingsDraft::priceValue(const QString &text)
{
    // A blank price field means 0, matching fmtPrice(), which shows 0 as blank. Text that reads as
    // infinity or NaN is refused like text that is no number.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QString> AiSettingsDraft::priceError(const QString &text)
{
    const auto v = priceValue(text);
    if (!v)
        return tr("請輸入數字");
    if (*v < 0 || *v > kMaxPrice)
        return tr("請輸入 0～10,000");
    return std::nullopt;
}

bool AiSettingsDraft::extValid(const Context &context) const
{
    if (!extInUse(context))
        return true;
    return !extLimitError() && !priceError(priceIn) && !priceError(priceOut);
}

// A readable limit out of range, such as 50, still gives a record here; refusing it is left to
// limitError() in valid().
std::optional<AiSettings> AiSettingsDraft::current(const Context &context) const
{
    const auto limitNow = limitValue();
    if (!limitNow)
        return std::nullopt;
    const bool chainOn = chainSupported(context);
    AiSettingsChanges c;
    c.model = composedModel();
    c.dailyNeuronLimit = *limitNow;
    c.alertPercent = alert;
    c.kbContextChars = kbChars;
    // An untouched chain takes fallback and chain straight from the record, so a backup order
    // stored under the default fallback, which the form does not show, survives the save.
    if (chainOn && chainAsLoaded()) {
        c.fallback = base.fallback;
        c.chain = base.chain;
        c.providerModels = draftProviderModels(context);
    } else if (chainOn) {
        // An edited order is stored in two parts: the default order is the workersAi fallback with
        // an empty chain, a custom one is "handoff" with the trimmed entries.
        c.fallback = chainDefault ? AiProvider::workersAi : u"handoff"_s;
        QStringList trimmed;
        if (!chainDefault)
            for (const QString &entry : chain)
                trimmed << entry.trimmed();
        c.chain = trimmed;
        c.providerModels = draftProviderModels(context);
    } else {
        c.fallback = fallback;
    }
    if (!extLimitError())
        c.extDailyTokenLimit = *extLimitValue();
    // A price is set only when its text was edited. A record price of 0.12346 shows as "0.1235",
    // and comparing the texts keeps the full value from being overwritten by the rounded one.
    if (priceIn != shown.priceIn && !priceError(priceIn))
        c.extPriceIn = *priceValue(priceIn);
    if (priceOut != shown.priceOut && !priceError(priceOut))
        c.extPriceOut = *priceValue(priceOut);
    if (groupReply != base.groupReply)
        c.groupReply = groupReply;
    if (groupMentionOnly != base.groupMentionOnly)
        c.groupMentionOnly = groupMentionOnly;
    return base.copyWith(c);
}

bool AiSettingsDraft::dirty(const Context &context) const
{
    const auto now = current(context);
    if (!now)
        return true;
    // current() leaves invalid external values out, so the records can match although a field
    // holds bad text. Such a field therefore counts as an edit on its own.
    if (now->sameSettings(baseCmp(context)))
        return !extValid(context);
    return true;
}

bool AiSettingsDraft::valid(const Context &context) const
{
    return !limitError() && !modelError(context) && extValid(context) && !chainError(context);
}

Json AiSettingsDraft::saveBody(const AiSettings &current)
{
    Json body = current.toSettingsJson();
    // The on/off switch is saved by itself through AiSettingsStore::setEnabled(); sent from here,
    // it would write back the value this record happened to hold.
    body.erase("enabled");
    return body;
}

QString AiSettingsDraft::fmtPrice(double price)
{
    if (price == 0 || !std::isfinite(price))
        return {};
    // Four fixed decimals guarantee a point, so the pattern cannot eat zeros of the whole part: 10
    // becomes "10.0000" and then "10", 0.15 becomes "0.1500" and then "0.15".
    QString text = QString::number(price, 'f', 4);
    static const QRegularExpression trailing(u"\\.?0+$"_s);
    const QRegularExpressionMatch m = trailing.match(text);
    if (m.hasMatch())
        text.remove(m.capturedStart(), m.capturedLength());
    return text;
}

qint64 AiSettingsDraft::snapKb(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<qint64>(std::round(value / 500.0)) * 500;
}

qint64 AiSettingsDraft::snapAlert(double value)
{
    if (!std::isfinite(value))
        return 50;
    // 82.5 / 5 is 16.5, which rounds to 17 and gives 85. 47 rounds to 45 and is then lifted to 50.
    return std::clamp<qint64>(static_cast<qint64>(std::round(value / 5.0)) * 5, 50, 100);
}

} // namespace tovalia
