// The add-on rules that need no window: the one-line summary of an add-on, the add-on dialog's
// checks and the resource ids it saves, the services column and the delete question of the
// add-ons tab, and the import of services and options as add-ons (candidates, their problems,
// the selection and the add-ons a run creates).
#pragma once

#include "models/booking/booking_extras_models.h"
#include "models/booking/booking_models.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tovalia {

constexpr int kAddonNameMax = 40;
constexpr int kAddonDescriptionMax = 200;
constexpr int kAddonMinutesMax = 600;
constexpr qint64 kAddonPriceMax = 10'000'000;
constexpr int kAddonPriceDigits = 8;

// "限 小美、#9": the names of `ids` in their order, an id the store does not hold as "#" and the id.
QString addonStaffText(const QList<qint64> &ids, const QList<Resource> &resources);
// "+1 小時 30 分・+NT$1,200・限 小美、#9", "不加時間・免費・不限人員".
QString addonFactsText(const Addon &addon, const QList<Resource> &resources);

// "請輸入名稱" for a name of blanks, else none.
std::optional<QString> addonNameProblem(const QString &name);
// The price typed (trimmed; empty is 0), or none when it is not a price in 0 … 10,000,000.
std::optional<qint64> parseAddonPrice(const QString &text);
// "請輸入 0–10,000,000" for a price that parseAddonPrice refuses, else none.
std::optional<QString> addonPriceProblem(const QString &text);
// The help of the staff limit while nothing (false) or something (true) is selected.
QString addonStaffHelp(bool limited);
// The ids of `resources` (store order) that are in `selected`; ids no resource has are dropped.
QList<qint64> addonResourceIds(const QSet<qint64> &selected, const QList<Resource> &resources);

// The services column of a row: "2 項服務：剪髮、洗剪護", or "尚未開放在服務".
QString addonServicesText(const QList<Service> &services);
// Its tooltip (plain text): the names joined with "、", or "尚未開放在任何服務".
QString addonServicesTip(const QList<Service> &services);
QString addonDeleteTitle(const QString &name);
QString addonDeleteMessage(const QString &name, const QList<Service> &services);

// ---- Import ------------------------------------------------------------------------------------

// A service without options, or one option of a service, as it would become an add-on.
struct AddonCandidate {
    QString key;
    QString name;
    qint64 durationMin = 0;
    qint64 price = 0;
    QList<qint64> resourceIds;
    bool open = true;
};

// One candidate per saved service without options and one per option, in the store's order; the
// service `excludeServiceId` gives none. Keys are unique: an option that would repeat an earlier
// key takes its position in the service as well.
QList<AddonCandidate> buildAddonCandidates(const QList<Service> &services, std::optional<qint64> excludeServiceId);
// Why the candidate cannot become an add-on, tested in order: the name an add-on already has
// (both trimmed), the name's length, the duration's limit and grid, the price's limit.
std::optional<QString> addonCandidateProblem(const AddonCandidate &candidate, const QList<Addon> &addons);
// The facts line of a candidate without a problem; the staff part only while staff limits are kept.
QString addonCandidateFacts(const AddonCandidate &candidate, bool keepStaffLimits, const QList<Resource> &resources);

// The selection of the import dialog over its candidates and the store's add-ons.
struct AddonImportSelection {
    QList<AddonCandidate> candidates;
    QSet<QString> selected;

    QList<AddonCandidate> selectable(const QList<Addon> &addons) const;
    // Selected keys that belong to a selectable candidate.
    int counted(const QList<Addon> &addons) const;
    // At least one selectable candidate, and every one selected.
    bool allSelected(const QList<Addon> &addons) const;
    // Everything off when all are selected, else exactly the selectable ones on.
    void toggleAll(const QList<Addon> &addons);
    // The add-ons a run creates: selected candidates without a problem, in candidate order.
    QList<Addon> toCreate(const QList<Addon> &addons, bool keepStaffLimits) const;
};

// "已選 n 項", "加入 n 項", "建立中（d／n）", "已建立 d 項，其餘失敗：…".
QString addonImportCountText(int count);
QString addonImportButtonText(int count);
QString addonImportProgressText(int done, int count);
QString addonImportFailureText(int done, const QString &error);

} // namespace tovalia
