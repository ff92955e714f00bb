// What the service editor decides without a window: the editing state taken once from the
// service, the record built from it (the base, then with the extras), the order of the chosen
// resources, the page's problems and the save's error line, the texts of the gap box and the
// interval chips, the number and interval checks, and the booking-form question choice.
#pragma once

#include "models/booking/booking_models.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

class ServiceExtrasController;

// The editor's state; the texts are those of its fields as typed.
struct ServiceEditorState {
    std::optional<Service> saved;
    QString name;
    QString desc;
    QString image;
    qint64 duration = 60;
    qint64 before = 0;
    qint64 after = 0;
    QString price;
    QString priceNote;
    qint64 interval = 30;
    ResourceMode mode = ResourceMode::none;
    QSet<qint64> resources;
    qint64 capacity = 1;
    qint64 maxQty = 1;
    std::optional<QDateTime> windowFrom;
    std::optional<QDateTime> windowTo;
    bool useShopLimits = true;
    QString notice;
    QString maxDays;
    ApprovalMode approval = ApprovalMode::byDefault;
    std::optional<bool> askPhone; // none: the shop's setting
    bool askNote = false;
    bool active = true;
    std::optional<QStringList> formKeys; // none: every question; empty: none

    // Taken once from `service` (none: a new one), with the shop's limits where it has none.
    static ServiceEditorState from(const std::optional<Service> &service, const BookingSettings &shop);
};

// The bounds the editor's number fields and steppers keep.
struct ServiceEditorLimits {
    static constexpr int kMaxName = 40;
    static constexpr int kMaxDescription = 300;
    static constexpr int kMaxPriceNote = 30;
    static constexpr int kPriceDigits = 7;
    static constexpr int kNoticeDigits = 5;
    static constexpr int kDaysDigits = 3;
    static constexpr int kIntervalDigits = 3;
    static constexpr qint64 kMinDuration = 5;
    static constexpr qint64 kMaxDuration = 720;
    static constexpr qint64 kMaxBuffer = 240;
    static constexpr qint64 kMaxCapacity = 500;
    static constexpr qint64 kMaxQuantity = 50;
    static constexpr qint64 kMaxNotice = 43200;
    static constexpr qint64 kMinDays = 1;
    static constexpr qint64 kMaxDays = 365;
    static constexpr qint64 kMinInterval = 5;
    static constexpr qint64 kMaxInterval = 240;
};

// A whole number typed into a field (trimmed), or none when it is not one or lies outside
// [min, max]: nothing typed is converted unchecked.
std::optional<qint64> boundedNumber(const QString &text, qint64 min, qint64 max);
// The price text as a number: 0 when empty or unreadable.
qint64 priceOf(const QString &text);

// The ids of the store's resources (in the store's order, those without an id skipped) that are
// chosen; chosen ids no longer among them drop out.
QList<qint64> resourceIdsOrdered(const QSet<qint64> &chosen, const QList<Resource> &resources);

// The service without extras, as the state describes it.
Service serviceDraftBase(const ServiceEditorState &state, const QList<Resource> &resources);
// The service to save: the base with the extras when the cloud service knows them (`v9`).
Service serviceDraft(const ServiceEditorState &state, const QList<Resource> &resources,
                     const ServiceExtrasController &extras, const QList<Addon> &addons, bool v9);
// The compact JSON text of the record as it is sent: the dirty test compares these.
QString serviceSig(const Service &service);

// The service has no resources, so its own schedule is required.
bool needsOwnSchedule(ResourceMode mode);

// What the page's problems are worked out from.
struct ServiceProblemInput {
    ResourceMode mode = ResourceMode::none;
    bool noResources = true;
    std::optional<QDateTime> windowFrom;
    std::optional<QDateTime> windowTo;
    // The schedule loaded without error (or there was none to load).
    bool scheduleReady = true;
    bool scheduleEmpty = true;
    // The service's own schedule is in use: mode none, or the own-schedule switch on.
    bool schedulesActive = false;
    QStringList scheduleMessages;
    // The extras' problems; empty without cloud service 0.9.0.
    QStringList extrasProblems;
};
// The problems that stop a save, in order.
QStringList serviceEditorProblems(const ServiceProblemInput &input);
// The error line of a refused save: "請修正：" (all fields fine) or "請檢查標示紅字的欄位。",
// then "\n・" and each problem.
QString serviceSaveRefusal(bool fieldsOk, const QStringList &problems);
// "有錯誤" when a problem mentions any of `words`; empty otherwise.
QString problemBadge(const QStringList &problems, const QStringList &words);

// The gap box's example line for a booking at 10:00; the hours are not wrapped at 24.
QString gapExample(qint64 interval, qint64 duration, qint64 before, qint64 after);
// The whole text of the gap box: the explanation, the occupied time and, after a line break,
// the example.
QString gapBoxText(qint64 interval, qint64 duration, qint64 before, qint64 after);
// The preset intervals, and a chip's text: "20 分", "1 小時", "1 小時 30 分".
const QList<qint64> &presetIntervals();
QString intervalLabel(qint64 minutes);
// The ninth chip: "自訂…", or "自訂：n 分" for an interval that is no preset.
QString customIntervalLabel(qint64 interval);
// What the custom interval dialog accepts: a whole number of 5 to 240.
std::optional<qint64> customIntervalValue(const QString &text);

// The notice and days-ahead check: always fine with the shop's limits; "請輸入數字" for a text
// that is no whole number, "請輸入 lower–upper" outside the bounds.
std::optional<QString> numProblem(const QString &text, bool useShopLimits, qint64 lower, qint64 upper);
// The name's check: "請輸入服務名稱" for a blank one.
std::optional<QString> serviceNameProblem(const QString &text);

// The booking-form question choice and what each choice makes of the keys.
enum class QuestionChoice { all, custom, none };
QuestionChoice questionChoiceOf(const std::optional<QStringList> &keys);
std::optional<QStringList> applyQuestionChoice(const std::optional<QStringList> &keys, QuestionChoice choice,
                                               const QList<BookingFormField> &fields);
// The keys after ticking or unticking `key`: the ticked questions' keys in the questions' order.
QStringList toggleQuestion(const std::optional<QStringList> &keys, const QList<BookingFormField> &fields,
                           const QString &key, bool on);
// The line under the choice.
QString questionSummary(const std::optional<QStringList> &keys, const QList<BookingFormField> &fields);

} // namespace tovalia
