/*
 * Words and checks add-ons for the screens, and prepares the import of existing services as
 * add-ons. For an import, buildAddonCandidates flattens the services and their options into
 * candidates with unique keys, and AddonImportSelection keeps the ticked keys. Its methods filter
 * the candidates afresh against the add-ons passed in, so counting, ticking and creating follow
 * the same rule. toCreate only builds the records; saving them is left to the caller.
 */
#include "models/catalogue/addon_logic.h"

#include "models/booking/booking_format.h"

#include <QCoreApplication>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AddonLogic", text); }

QString timePart(qint64 minutes) { return minutes != 0 ? u"+"_s + fmtMinutes(minutes) : tr("不加時間"); }
QString pricePart(qint64 price) { return price != 0 ? u"+"_s + fmtPrice(price) : tr("免費"); }

QStringList namesOf(const QList<Service> &services)
{
    QStringList names;
    for (const Service &s : services)
        names.append(s.name);
    return names;
}

} // namespace

// An id with no matching resource is shown as "#7" rather than skipped, so the limit stays visible
// and the number of names matches the number of ids.
QString addonStaffText(const QList<qint64> &ids, const QList<Resource> &resources)
{
    QStringList names;
    for (qint64 id : ids) {
        QString name = u"#"_s + QString::number(id);
        for (const Resource &r : resources)
            if (r.id == id) {
                name = r.name;
                break;
            }
        names.append(name);
    }
    return tr("限 ") + names.join(u"、"_s);
}

QString addonFactsText(const Addon &addon, const QList<Resource> &resources)
{
    // An empty id list means no limit on staff, not that nobody may do it.
    const QString staff = addon.resourceIds.isEmpty() ? tr("不限人員") : addonStaffText(addon.resourceIds, resources);
    return QStringList{timePart(addon.durationMin), pricePart(addon.price), staff}.join(u"・"_s);
}

std::optional<QString> addonNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return tr("請輸入名稱");
    return std::nullopt;
}

// Blank text means 0, a free add-on; none means the text is not an acceptable price. Leading zeros
// are fine: "007" gives 7.
std::optional<qint64> parseAddonPrice(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Any 18-digit number fits in a qint64, so the conversion below cannot overflow.
    if (t.size() > 18)
        return std::nullopt;
    // toLongLong() would accept a sign, so the digits are checked first; "+5", "-5" and "1,000"
    // are all refused.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    if (!ok || value < 0 || value > kAddonPriceMax)
        return std::nullopt;
    return value;
}

std::optional<QString> addonPriceProblem(const QString &text)
{
    if (!parseAddonPrice(text))
        return tr("請輸入 0–10,000,000");
    return std::nullopt;
}

QString addonStaffHelp(bool limited)
{
    return limited ? tr("只有勾選的人員能做；顧客加選後只會看到這些人員") : tr("不限：所有可做這項服務的人員都能加選");
}

// Walks the resources instead of the set, because a QSet has no dependable order. Selected ids 3,
// 1 and 9 with resources listed as 1, 3 give 1, 3: the unknown 9 is dropped, and a resource listed
// twice counts once.
QList<qint64> addonResourceIds(const QSet<qint64> &selected, const QList<Resource> &resources)
{
    QList<qint64> ids;
    QSet<qint64> listed;
    for (const Resource &r : resources)
        if (r.id && selected.contains(*r.id) && !listed.contains(*r.id)) {
            listed.insert(*r.id);
            ids.append(*r.id);
        }
    return ids;
}

QString addonServicesText(const QList<Service> &services)
{
    if (services.isEmpty())
        return tr("尚未開放在服務");
    return QString::number(services.size()) + tr(" 項服務：") + namesOf(services).join(u"、"_s);
}

QString addonServicesTip(const QList<Service> &services)
{
    return services.isEmpty() ? tr("尚未開放在任何服務") : namesOf(services).join(u"、"_s);
}

QString addonDeleteTitle(const QString &name) { return tr("刪除「") + name + tr("」？"); }

QString addonDeleteMessage(const QString &name, const QList<Service> &services)
{
    const QString first = services.isEmpty()
                              ? tr("目前沒有服務使用這個加選項目。")
                              : tr("會一併從 ") + QString::number(services.size()) + tr(" 項服務移除：")
                                    + namesOf(services).join(u"、"_s) + tr("。");
    return first + u"\n"_s + tr("已成立的預約不受影響，明細照樣保留「") + name
           + tr("」。若只是暫停提供，建議改用「停用」。");
}

// ---- Import ------------------------------------------------------------------------------------

QList<AddonCandidate> buildAddonCandidates(const QList<Service> &services, std::optional<qint64> excludeServiceId)
{
    QList<AddonCandidate> out;
    QSet<QString> keys;
    for (const Service &s : services) {
        // The key is built from the service id, so a service without one cannot be offered.
        if (!s.id || (excludeServiceId && *s.id == *excludeServiceId))
            continue;
        const QString base = u"s"_s + QString::number(*s.id);
        // With mode none, ids still stored on the service are ignored and the candidate carries no
        // staff limit.
        const QList<qint64> ids = s.resourceMode == ResourceMode::none ? QList<qint64>{} : s.resourceIds;
        // A service without options gives one candidate; one with options gives a candidate for
        // each option and none for itself.
        if (s.variants.isEmpty()) {
            AddonCandidate c{base, s.name, s.durationMin, s.price, ids, s.active};
            keys.insert(c.key);
            out.append(c);
            continue;
        }
        for (qsizetype i = 0; i < s.variants.size(); ++i) {
            const ServiceVariant &v = s.variants.at(i);
            // Service 12 gives "s12v3" for an option with id 3. Two options without ids, both
            // named "A" at positions 0 and 1, give "s12vA" and "s12vA#1".
            QString key = base + u"v"_s + (v.id ? QString::number(*v.id) : v.name);
            // Two options without ids and with one name would share a key, and one tick would
            // then import both: a repeated key takes the option's position too.
            if (keys.contains(key))
                key += u"#"_s + QString::number(i);
            keys.insert(key);
            out.append(AddonCandidate{key, s.name + u"（"_s + v.name + u"）"_s, v.durationMin, v.price, ids, s.active});
        }
    }
    return out;
}

// Returns the first reason the candidate cannot be imported, or none when it can. selectable()
// relies on this to decide what may be ticked.
std::optional<QString> addonCandidateProblem(const AddonCandidate &candidate, const QList<Addon> &addons)
{
    const QString name = candidate.name.trimmed();
    for (const Addon &a : addons)
        if (a.name.trimmed() == name)
            return tr("已有同名的加選項目");
    if (name.isEmpty() || candidate.name.toUcs4().size() > kAddonNameMax)
        return tr("名稱需為 1–40 字");
    if (candidate.durationMin > kAddonMinutesMax)
        return tr("超過加選上限 10 小時");
    // 0 passes, as do 45 and 50; 47 does not.
    if (candidate.durationMin % 5 != 0)
        return tr("時長需為 5 的倍數");
    if (candidate.price > kAddonPriceMax)
        return tr("價格超過上限");
    return std::nullopt;
}

QString addonCandidateFacts(const AddonCandidate &candidate, bool keepStaffLimits, const QList<Resource> &resources)
{
    QStringList parts{timePart(candidate.durationMin), pricePart(candidate.price)};
    if (keepStaffLimits && !candidate.resourceIds.isEmpty())
        parts.append(addonStaffText(candidate.resourceIds, resources));
    return parts.join(u"・"_s);
}

// Worked out on each call and never stored, so a candidate drops out as soon as an add-on with its
// name is in the list passed in.
QList<AddonCandidate> AddonImportSelection::selectable(const QList<Addon> &addons) const
{
    QList<AddonCandidate> out;
    for (const AddonCandidate &c : candidates)
        if (!addonCandidateProblem(c, addons))
            out.append(c);
    return out;
}

int AddonImportSelection::counted(const QList<Addon> &addons) const
{
    int n = 0;
    // Goes through the selectable candidates rather than the ticked keys: a tick on a candidate
    // that has since become blocked is not counted, just as toCreate() skips it.
    for (const AddonCandidate &c : selectable(addons))
        if (selected.contains(c.key))
            ++n;
    return n;
}

bool AddonImportSelection::allSelected(const QList<Addon> &addons) const
{
    const QList<AddonCandidate> open = selectable(addons);
    // Without this the loop would find nothing unticked and report "all selected" for an empty
    // list.
    if (open.isEmpty())
        return false;
    for (const AddonCandidate &c : open)
        if (!selected.contains(c.key))
            return false;
    return true;
}

void AddonImportSelection::toggleAll(const QList<Addon> &addons)
{
    // Must be asked before the clear below, which would make the answer false each time. A partial
    // selection counts as not all, so toggling it ticks everything selectable.
    const bool all = allSelected(addons);
    // Clearing first also removes keys of candidates that can no longer be selected.
    selected.clear();
    if (all)
        return;
    for (const AddonCandidate &c : selectable(addons))
        selected.insert(c.key);
}

QList<Addon> AddonImportSelection::toCreate(const QList<Addon> &addons, bool keepStaffLimits) const
{
    QList<Addon> out;
    for (const AddonCandidate &c : selectable(addons)) {
        if (!selected.contains(c.key))
            continue;
        Addon a;
        a.name = c.name.trimmed();
        a.durationMin = c.durationMin;
        a.price = c.price;
        // Dropping the limits leaves an empty list, which addonFactsText words as open to all
        // staff.
        a.resourceIds = keepStaffLimits ? c.resourceIds : QList<qint64>{};
        // The new add-on starts active, whatever the candidate's own flag says.
        a.active = true;
        a.sort = 0;
        out.append(a);
    }
    return out;
}

QString addonImportCountText(int count) { return tr("已選 ") + QString::number(count) + tr(" 項"); }
QString addonImportButtonText(int count) { return tr("加入 ") + QString::number(count) + tr(" 項"); }

QString addonImportProgressText(int done, int count)
{
    return tr("建立中（") + QString::number(done) + tr("／") + QString::number(count) + tr("）");
}

QString addonImportFailureText(int done, const QString &error)
{
    return tr("已建立 ") + QString::number(done) + tr(" 項，其餘失敗：") + error;
}

} // namespace tovalia
