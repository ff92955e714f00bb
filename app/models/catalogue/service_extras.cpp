/*
 * Holds the editable extras of one service: its variant rows, chosen add-on ids and staff
 * adjustments per resource. Rows keep their texts as typed and turn them into numbers only in
 * value(); a real change emits edited(), which the controller passes on as changed(). The draft,
 * problems() and the combination range all read through variants(), orderedAddonIds() and
 * staffAdjust(), so they see the same current values. Rows are QObject children of the controller,
 * and dispose() ends its use: notify() stays silent from then on.
 */
#include "models/catalogue/service_extras.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ServiceExtras", text); }

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Other characters are skipped, not treated as the end, and `max` counts the digits kept: "1,250"
// with a maximum of 8 gives "1250".
QString digitsUpTo(const QString &text, int max)
{
    QString out;
    for (QChar c : text) {
        if (out.size() >= max)
            break;
        if (isAsciiDigit(c))
            out.append(c);
    }
    return out;
}

// A zero shows as an empty field, and extrasNumber reads an empty field back as 0, so the value
// survives the round trip.
QString zeroAsEmpty(qint64 value) { return value == 0 ? QString() : QString::number(value); }

} // namespace

QString extrasDigits(const QString &text) { return digitsUpTo(text, 8); }

QString extrasVariantMinutes(const QString &text) { return digitsUpTo(text, 4); }

// Unlike digitsUpTo, this stops at the first character that does not fit: "-12a3" gives "-12". A
// lone "-" is let through so that a negative number can be typed; extrasNumber reads it as 0.
QString extrasSignedInt(const QString &text)
{
    QString out;
    qsizetype i = 0;
    if (i < text.size() && text.at(i) == u'-')
        out.append(text.at(i++));
    for (; i < text.size() && out.size() < 8 && isAsciiDigit(text.at(i)); ++i) {
        // The sign is left out of the count, so 7 digits is the limit with or without it:
        // "-12345678" becomes "-1234567".
        if (out.size() - (out.startsWith(u'-') ? 1 : 0) >= 7)
            break;
        out.append(text.at(i));
    }
    return out;
}

// Failure is not reported: an empty, overlong or unreadable text is simply 0. Where that
// difference matters, as for a variant's minutes, the text needs its own check.
qint64 extrasNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    // At most 7 digits and a sign come from the fields; anything longer is not a number here.
    if (trimmed.isEmpty() || trimmed.size() > 12)
        return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? value : 0;
}

std::optional<QString> variantMinutesProblem(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // An overlong text skips the conversion and leaves `ok` false, so it gets the range message,
    // as an empty one does. The range is tested before the multiple of 5, so 12 reaches the second
    // message.
    const qint64 minutes = trimmed.size() <= 12 ? trimmed.toLongLong(&ok) : 0;
    if (!ok || minutes < ServiceExtrasController::kMinMinutes || minutes > ServiceExtrasController::kMaxMinutes)
        return u"5–1440"_s;
    if (minutes % 5 != 0)
        return tr("需為 5 的倍數");
    return std::nullopt;
}

std::optional<QString> variantNameProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return tr("請輸入名稱");
    return std::nullopt;
}

// ---- VariantRow ------------------------------------------------------------------------------

VariantRow::VariantRow(int key, std::optional<qint64> id, QString name, QString minutes, QString price, QObject *parent)
    : QObject(parent), m_key(key), m_id(id), m_name(std::move(name)), m_minutes(std::move(minutes)),
      m_price(std::move(price))
{
}

void VariantRow::setName(const QString &text)
{
    // Setting the same text again emits nothing, so a field writing back what it was just given
    // causes no further change. The other setters here do the same.
    if (text == m_name)
        return;
    m_name = text;
    Q_EMIT edited();
}

void VariantRow::setMinutes(const QString &text)
{
    if (text == m_minutes)
        return;
    m_minutes = text;
    Q_EMIT edited();
}

void VariantRow::setPrice(const QString &text)
{
    if (text == m_price)
        return;
    m_price = text;
    Q_EMIT edited();
}

// The id travels with the row, so an edited or moved variant keeps its identity; a row added in
// the editor has none. The name is trimmed here, not while it is typed.
ServiceVariant VariantRow::value() const
{
    ServiceVariant v;
    v.id = m_id;
    v.name = m_name.trimmed();
    v.durationMin = extrasNumber(m_minutes);
    v.price = extrasNumber(m_price);
    return v;
}

// ---- StaffAdjustRow --------------------------------------------------------------------------

StaffAdjustRow::StaffAdjustRow(const StaffAdjust &initial, QObject *parent)
    : QObject(parent), m_price(zeroAsEmpty(initial.price)), m_minutes(zeroAsEmpty(initial.minutes))
{
}

void StaffAdjustRow::setPrice(const QString &text)
{
    if (text == m_price)
        return;
    m_price = text;
    Q_EMIT edited();
}

void StaffAdjustRow::setMinutes(const QString &text)
{
    if (text == m_minutes)
        return;
    m_minutes = text;
    Q_EMIT edited();
}

StaffAdjust StaffAdjustRow::value() const { return {extrasNumber(m_price), extrasNumber(m_minutes)}; }

// ---- ServiceExtrasController -----------------------------------------------------------------

ServiceExtrasController::ServiceExtrasController(const std::optional<Service> &saved, QObject *parent)
    : QObject(parent)
{
    if (!saved)
        return;
    // Loading goes through appendRow, not addRow, so it emits no changed() and stored rows are not
    // held to canAddRow().
    for (const ServiceVariant &v : saved->variants)
        appendRow(v.id, v.name, QString::number(v.durationMin), QString::number(v.price));
    for (qint64 id : saved->addonIds)
        if (!m_addonIds.contains(id))
            m_addonIds.append(id);
    // Adjustments stored for a resource the service no longer uses are not loaded.
    for (auto it = saved->staffAdjust.cbegin(); it != saved->staffAdjust.cend(); ++it)
        if (saved->resourceIds.contains(it.key()))
            staffRow(it.key(), it.value());
}

ServiceExtrasController::~ServiceExtrasController() = default;

// The key comes from a counter that only goes up, so the key of a removed row is not given out
// again. Announcing the new row is left to the caller.
VariantRow *ServiceExtrasController::appendRow(std::optional<qint64> id, const QString &name, const QString &minutes,
                                               const QString &price)
{
    auto *row = new VariantRow(++m_counter, id, name, minutes, price, this);
    connect(row, &VariantRow::edited, this, &ServiceExtrasController::notify);
    m_rows.append(row);
    return row;
}

// After dispose() the objects live on until the event loop deletes them, and a late edit in that
// time must not reach listeners.
void ServiceExtrasController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QList<ServiceVariant> ServiceExtrasController::variants() const
{
    QList<ServiceVariant> out;
    for (const auto &row : m_rows)
        if (row)
            out.append(row->value());
    return out;
}

void ServiceExtrasController::addRow(qint64 minutes, qint64 price)
{
    if (m_disposed || !canAddRow())
        return;
    appendRow(std::nullopt, QString(), QString::number(minutes), QString::number(price));
    notify();
}

// Suggests a row 30 minutes longer than the last at the same price: after 60 comes 90, and the
// clamp stops at the maximum. Unreadable minutes count as 0 and so give 30.
std::pair<qint64, qint64> ServiceExtrasController::nextRow(qint64 baseMinutes, qint64 basePrice) const
{
    if (m_rows.isEmpty() || !m_rows.last())
        return {baseMinutes, basePrice};
    const VariantRow *last = m_rows.last();
    const qint64 minutes = std::clamp<qint64>(extrasNumber(last->minutes()) + 30, kMinMinutes, kMaxMinutes);
    return {minutes, extrasNumber(last->price())};
}

// A row that is not in the list, such as one already removed, is ignored. The row leaves the list
// and is disconnected before notify(), so listeners reading variants() no longer find it and its
// later edits go nowhere.
void ServiceExtrasController::removeRow(VariantRow *row)
{
    const qsizetype at = m_rows.indexOf(row);
    if (at < 0)
        return;
    m_rows.removeAt(at);
    disconnect(row, nullptr, this, nullptr);
    notify();
    // The field showing the row goes with this change; the texts follow once it has.
    QTimer::singleShot(0, row, &QObject::deleteLater);
}

// `newIndex` is a gap between rows, 0 to n, counted before the row is lifted out, so a move down
// is one less. With A, B, C, moving 0 to 3 gives B, C, A, while 0 to 1 changes nothing; moving 2
// to 0 needs no shift and gives C, A, B.
void ServiceExtrasController::reorder(int oldIndex, int newIndex)
{
    const int n = rowCount();
    if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n)
        return;
    const int to = oldIndex < newIndex ? newIndex - 1 : newIndex;
    if (to == oldIndex)
        return;
    m_rows.move(oldIndex, to);
    notify();
}

// A newly chosen add-on goes to the end, so the list keeps the order of choosing. The maximum is
// not enforced here; problems() reports it.
void ServiceExtrasController::setAddon(qint64 id, bool on)
{
    if (on == m_addonIds.contains(id))
        return;
    if (on)
        m_addonIds.append(id);
    else
        m_addonIds.removeAll(id);
    notify();
}

QList<qint64> ServiceExtrasController::orderedAddonIds(const QList<Addon> &storeAddons) const
{
    // An empty store list filters nothing, so the chosen ids are not lost when there is no list to
    // compare with.
    if (storeAddons.isEmpty())
        return m_addonIds;
    QList<qint64> out;
    for (qint64 id : m_addonIds)
        if (std::any_of(storeAddons.cbegin(), storeAddons.cend(), [id](const Addon &a) { return a.id == id; }))
            out.append(id);
    return out;
}

// `initial` counts only on the first call for a resource; later calls return the same row with its
// edits. Unticking a resource does not remove its row, since staffAdjust() picks out just the ids
// it is asked for.
StaffAdjustRow *ServiceExtrasController::staffRow(qint64 resourceId, const StaffAdjust &initial)
{
    if (StaffAdjustRow *row = m_staff.value(resourceId))
        return row;
    auto *row = new StaffAdjustRow(initial, this);
    connect(row, &StaffAdjustRow::edited, this, &ServiceExtrasController::notify);
    m_staff.insert(resourceId, row);
    return row;
}

QMap<qint64, StaffAdjust> ServiceExtrasController::staffAdjust(const QList<qint64> &resourceIds) const
{
    QMap<qint64, StaffAdjust> out;
    for (qint64 id : resourceIds) {
        const StaffAdjustRow *row = m_staff.value(id);
        if (!row)
            continue;
        const StaffAdjust adjust = row->value();
        // Zero adjustments are left out, so a row nobody filled in does not make serviceDraft
        // count the service as having extras.
        if (!adjust.isZero())
            out.insert(id, adjust);
    }
    return out;
}

QStringList ServiceExtrasController::problems(qint64 baseMinutes, qint64 basePrice, const QList<qint64> &resourceIds,
                                              const std::function<QString(qint64)> &nameOf) const
{
    QStringList out;
    if (m_rows.size() > kMaxVariants)
        out.append(tr("方案最多 12 個"));

    const QList<ServiceVariant> values = variants();
    QSet<QString> validNames;
    // An invalid variant gets only its own message and its name is not remembered, so it cannot
    // cause a duplicate report. Three valid rows with one name give two reports. A nameless row is
    // identified by its position, counted from 1.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const ServiceVariant &v = values.at(i);
        if (const auto problem = v.validate()) {
            out.append(v.name.isEmpty() ? tr("第 %1 個方案：").arg(i + 1) + *problem : *problem);
            continue;
        }
        if (validNames.contains(v.name))
            out.append(tr("方案名稱「%1」重複").arg(v.name));
        validNames.insert(v.name);
    }

    if (m_addonIds.size() > kMaxAddons)
        out.append(tr("加選項目最多 30 個"));

    // An adjustment fails on some combination when it fails on the shortest and on the cheapest.
    qint64 shortest = baseMinutes;
    qint64 cheapest = basePrice;
    // With variants, the base length and price no longer count. For a base of 60 and variants of
    // 30 and 90, an adjustment of -30 is reported because 30 - 30 is below 5, though 60 would have
    // passed. The two minimums may come from different variants.
    if (!values.isEmpty()) {
        shortest = std::min_element(values.cbegin(), values.cend(), [](const auto &a, const auto &b) {
                       return a.durationMin < b.durationMin;
                   })->durationMin;
        cheapest = std::min_element(values.cbegin(), values.cend(), [](const auto &a, const auto &b) {
                       return a.price < b.price;
                   })->price;
    }

    const QMap<qint64, StaffAdjust> adjustments = staffAdjust(resourceIds);
    QSet<qint64> seen;
    // Following `resourceIds` keeps the messages in the resources' order, where the map would give
    // key order; `seen` stops a repeated id from being reported twice.
    for (qint64 id : resourceIds) {
        if (!adjustments.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        const StaffAdjust a = adjustments.value(id);
        const QString label = u"「"_s + (nameOf ? nameOf(id) : u"#"_s + QString::number(id)) + u"」"_s;
        // An adjustment that is invalid in itself is not tried against the combinations, so one
        // mistake gives one message.
        if (const auto problem = a.validate(label)) {
            out.append(*problem);
            continue;
        }
        if (a.minutes + shortest < 5)
            out.append(label + tr("套用加減時間後，時長會少於 5 分鐘"));
        if (a.price + cheapest < 0)
            out.append(label + tr("套用加價後，價格會小於 0"));
    }
    return out;
}

// A second call does nothing. The controller schedules its own deletion, so it must be created on
// the heap, and a pointer to it must not be used once the event loop has run that deletion.
void ServiceExtrasController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (const auto &row : std::as_const(m_rows))
        if (row)
            row->deleteLater();
    m_rows.clear();
    for (StaffAdjustRow *row : std::as_const(m_staff))
        row->deleteLater();
    m_staff.clear();
    deleteLater();
}

std::pair<ComboEstimate, ComboEstimate> extrasComboRange(const ServiceExtrasController &extras,
                                                         const QList<Addon> &storeAddons, qint64 baseMinutes,
                                                         qint64 basePrice, const QList<qint64> &resourceIds,
                                                         const std::function<QString(qint64)> &nameOf)
{
    // Ids become full records in the order they were chosen; an id the store lacks finds no match
    // and drops out, even when orderedAddonIds returns the list unfiltered.
    QList<Addon> addons;
    for (qint64 id : extras.orderedAddonIds(storeAddons))
        for (const Addon &a : storeAddons)
            if (a.id == id) {
                addons.append(a);
                break;
            }
    // Only valid variants enter the estimate, so a half-typed row does not distort the range;
    // problems() does count such rows in its minimums.
    QList<ServiceVariant> variants;
    for (const ServiceVariant &v : extras.variants())
        if (!v.validate())
            variants.append(v);
    return estimateComboRange(addons, baseMinutes, basePrice, resourceIds, nameOf, extras.staffAdjust(resourceIds),
                              variants);
}

// Chosen add-ons that are inactive or unknown to the store add nothing, so the result can be lower
// than the number of chosen ids.
int activeChosenAddons(const ServiceExtrasController &extras, const QList<Addon> &storeAddons)
{
    int n = 0;
    for (qint64 id : extras.chosenAddonIds())
        for (const Addon &a : storeAddons)
            if (a.id == id) {
                n += a.active ? 1 : 0;
                break;
            }
    return n;
}

} // namespace tovalia

#include "moc_service_extras.cpp"
