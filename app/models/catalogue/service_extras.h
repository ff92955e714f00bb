// The editing model of a service's extras: its variants (each its own length and price), the
// shop-wide add-ons it offers and the price and time adjustment per staff resource. The service
// editor creates one controller per opened service, places the sections that edit it, refuses to
// save while `problems` lists anything, and writes `variants`, `orderedAddonIds` and `staffAdjust`
// into the service it saves.
//
// The controller holds the texts of every field (the rows), never a widget: the sections bind
// their fields to the rows and rebuild from `changed()`.
#pragma once

#include "models/booking/booking_extras_models.h"
#include "models/booking/booking_models.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace tovalia {

// ---- Input rules ---------------------------------------------------------------------------
// Each keeps what it may of a typed or pasted text; none refuses a paste whole.

// Digits only, at most 8 ("12,500" → "12500"): variant prices.
QString extrasDigits(const QString &text);
// The leading optional minus and up to 7 digits ("--5" → "-", "1e5" → "1", "abc" → ""): staff
// price and minutes adjustments.
QString extrasSignedInt(const QString &text);
// Digits only, at most 4: variant minutes.
QString extrasVariantMinutes(const QString &text);
// An integer text as typed (trimmed); empty, unparsable or out of range counts as 0.
qint64 extrasNumber(const QString &text);

// The check shown under a variant's minutes field: "5–1440", "需為 5 的倍數", or none.
std::optional<QString> variantMinutesProblem(const QString &text);
// The check shown under a variant's name field: "請輸入名稱" for blanks, or none.
std::optional<QString> variantNameProblem(const QString &text);

// One variant as it is being edited. Its key stays for its whole life.
class VariantRow : public QObject {
    Q_OBJECT
public:
    VariantRow(int key, std::optional<qint64> id, QString name, QString minutes, QString price,
               QObject *parent = nullptr);

    int key() const { return m_key; }
    std::optional<qint64> id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &minutes() const { return m_minutes; }
    const QString &price() const { return m_price; }
    void setName(const QString &text);
    void setMinutes(const QString &text);
    void setPrice(const QString &text);

    // The id, the trimmed name, minutes and price parsed (0 when empty or not a number).
    ServiceVariant value() const;

Q_SIGNALS:
    void edited();

private:
    int m_key;
    std::optional<qint64> m_id;
    QString m_name;
    QString m_minutes;
    QString m_price;
};

// One staff resource's adjustment as it is being edited; 0 shows as an empty field.
class StaffAdjustRow : public QObject {
    Q_OBJECT
public:
    explicit StaffAdjustRow(const StaffAdjust &initial = {}, QObject *parent = nullptr);

    const QString &price() const { return m_price; }
    const QString &minutes() const { return m_minutes; }
    void setPrice(const QString &text);
    void setMinutes(const QString &text);
    StaffAdjust value() const;

Q_SIGNALS:
    void edited();

private:
    QString m_price;
    QString m_minutes;
};

class ServiceExtrasController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxVariants = 12;
    static constexpr int kMaxAddons = 30;
    static constexpr qint64 kMinMinutes = 5;
    static constexpr qint64 kMaxMinutes = 1440;

    // From the saved service, or empty for a new one. Adjustments of resources the service does
    // not choose are dropped.
    explicit ServiceExtrasController(const std::optional<Service> &saved = std::nullopt, QObject *parent = nullptr);
    ~ServiceExtrasController() override;

    const QList<QPointer<VariantRow>> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    bool canAddRow() const { return m_rows.size() < kMaxVariants; }
    // The values of all rows, in row order.
    QList<ServiceVariant> variants() const;
    // Appends a row without id or name; nothing with 12 rows.
    void addRow(qint64 minutes, qint64 price);
    // What the add button proposes: the last row's minutes + 30 (held to 5…1440) and its price,
    // else the service's own minutes and price.
    std::pair<qint64, qint64> nextRow(qint64 baseMinutes, qint64 basePrice) const;
    // Removes the row; its texts are released on the next turn of the event loop, so that a
    // field still showing it is gone first.
    void removeRow(VariantRow *row);
    // Moves the row as a drag-and-drop list reports it: out of `oldIndex`, into `newIndex`
    // counted before the removal (so `newIndex` − 1 when moving down).
    void reorder(int oldIndex, int newIndex);

    const QList<qint64> &chosenAddonIds() const { return m_addonIds; }
    bool isAddonChosen(qint64 id) const { return m_addonIds.contains(id); }
    void setAddon(qint64 id, bool on);
    // The chosen ids (in the order chosen) of the add-ons in `storeAddons`; all of them when that
    // list is empty.
    QList<qint64> orderedAddonIds(const QList<Addon> &storeAddons) const;

    // The resource's row, created from `initial` the first time.
    StaffAdjustRow *staffRow(qint64 resourceId, const StaffAdjust &initial = {});
    bool hasStaffRow(qint64 resourceId) const { return m_staff.contains(resourceId); }
    // The non-zero adjustments of the given resources.
    QMap<qint64, StaffAdjust> staffAdjust(const QList<qint64> &resourceIds) const;

    // What stops a save, in order; `nameOf` names a resource.
    QStringList problems(qint64 baseMinutes, qint64 basePrice, const QList<qint64> &resourceIds,
                         const std::function<QString(qint64)> &nameOf) const;

    // Releases every row; the controller follows on the next turn of the event loop.
    void dispose();
    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    VariantRow *appendRow(std::optional<qint64> id, const QString &name, const QString &minutes, const QString &price);
    void notify();

    QList<QPointer<VariantRow>> m_rows;
    int m_counter = 0;
    QList<qint64> m_addonIds;
    QMap<qint64, StaffAdjustRow *> m_staff;
    bool m_disposed = false;
};

// The combination estimate of the extras as edited: the valid variants, the chosen add-ons the
// store holds (in the order chosen), and the adjustments of `resourceIds` named by `nameOf`.
std::pair<ComboEstimate, ComboEstimate> extrasComboRange(const ServiceExtrasController &extras,
                                                         const QList<Addon> &storeAddons, qint64 baseMinutes,
                                                         qint64 basePrice, const QList<qint64> &resourceIds,
                                                         const std::function<QString(qint64)> &nameOf);
// The number of chosen add-ons that the store holds and that are active.
int activeChosenAddons(const ServiceExtrasController &extras, const QList<Addon> &storeAddons);

} // namespace tovalia
