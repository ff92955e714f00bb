// What the create-booking dialog knows and decides, without a window: the chosen combination,
// the slot picker's selection, the customer, the booking form's answers, the live quote with its
// debounce and generation counter, and the create request with its request key. The dialog is
// a thin view over it and tells it when it closes; after that nothing it started changes anything.
#pragma once

#include "core/json.h"
#include "models/booking/booking_models.h"
#include "models/booking/booking_store.h"
#include "models/booking/slot_selection.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

class QTimer;

namespace tovalia {

// ---- Texts and checks ----------------------------------------------------------------------

// The drop-down item of a service: name, duration (range), price (with " 起" for a range, left
// out when the highest price is 0) and the label of its resource mode, joined by "・".
QString serviceItemText(const Service &service);
// "60 分鐘款・NT$1,200" when the name already holds the minutes as digits, else the name,
// fmtMinutes of the minutes and the price.
QString variantChipText(const ServiceVariant &variant);
// The name, " +15 分" for minutes, " +NT$200" for a price.
QString addonChipText(const Addon &addon);
// Only 0-9, "+", "-", "(", ")", blank and "#" are kept.
QString phoneCharacters(const QString &text);
// "電話號碼看起來不完整" for 1 to 7 digits; none for no digits or 8 and more.
std::optional<QString> phoneCheck(const QString &phone);
// "請輸入顧客姓名" for a name that is blank.
std::optional<QString> nameCheck(const QString &name);
// The answers sent with a new booking: the members of `values` under the fields' keys, in the
// fields' order, compacted.
Json submittedAnswers(const Json &values, const QList<BookingFormField> &fields);
// The resources every chosen add-on allows (the service's own first): none without v9, without a
// service, for a service without resources, or when no chosen add-on is limited to resources.
std::optional<QSet<qint64>> allowedResourcesFor(bool v9, const std::optional<Service> &service,
                                                const QList<Addon> &addons, const QSet<qint64> &chosen);
// The message of a slot taken meanwhile: "3/14（五） 15:30 剛剛被其他人訂走了，…".
QString slotTakenText(const SlotSelection &selection);

// The estimate box's line: the minutes and the total in bold, and what follows them.
struct EstimateLine {
    bool needsVariant = false; // the box reads "選擇方案後顯示時長與金額"
    QString minutes;
    QString total;
    QString tail; // "（NT$1,000 × 2 位）", "・估算"
    // The line as plain text.
    QString text() const;
};

// ---- The dialog's state ----------------------------------------------------------------------

class BookingCreateForm : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuoteDebounceMs = 250;

    // Makes the request key and chooses the only service (and its only variant).
    explicit BookingCreateForm(BookingStore *data, QObject *parent = nullptr);
    ~BookingCreateForm() override;

    // The rest of opening: the given customer, the add-ons (v9), the first quote after the first
    // frame when a service was chosen.
    void open(std::optional<qint64> customerId);
    // The dialog closed: the quote timer stops and nothing started before changes anything.
    void close();
    bool isClosed() const { return m_closed; }

    // ---- State ------------------------------------------------------------------------------
    BookingStore *data() const { return m_data; }
    std::optional<qint64> serviceId() const { return m_serviceId; }
    std::optional<qint64> variantId() const { return m_variantId; }
    const QSet<qint64> &chosenAddons() const { return m_addons; }
    const std::optional<SlotSelection> &selection() const { return m_selection; }
    const std::optional<BookingQuote> &quote() const { return m_quote; }
    bool quoteFailed() const { return m_quoteError != nullptr; }
    bool isQuoting() const { return m_quoting; }
    int quoteGeneration() const { return m_quoteGeneration; }
    QTimer *quoteTimer() const { return m_quoteTimer; }
    bool isSubmitting() const { return m_submitting; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<CustomerLite> &customer() const { return m_customer; }
    bool isLoadingCustomer() const { return m_loadingCustomer; }
    const Json &values() const { return m_values; }
    const Json &initialValues() const { return m_initialValues; }
    const QString &requestKey() const { return m_requestKey; }
    const QString &name() const { return m_name; }
    const QString &phone() const { return m_phone; }
    const QString &note() const { return m_note; }

    // ---- Derived values ---------------------------------------------------------------------
    // Active services with an id, in the store's order.
    QList<Service> services() const;
    std::optional<Service> service() const;
    bool needsVariant() const;
    QList<Addon> addons() const;
    // The chosen add-ons' ids in the add-ons' order.
    QList<qint64> addonList() const;
    std::optional<ComboEstimate> localEstimate() const;
    std::optional<qint64> minutes() const;
    QMap<qint64, QString> resourceNotes() const;
    std::optional<QSet<qint64>> allowedResources() const;
    QList<BookingFormField> formFields() const;
    // The box shows for a service with variants, add-ons or staff adjustments (v9).
    bool showsEstimate() const;
    EstimateLine estimate() const;
    // "不同人員的價格與時間不同…" when it shows, else empty.
    QString staffPricingNote() const;
    // The selection summary, empty without a selection.
    QString summaryText() const;
    QString footerText() const;
    // "建立預約" is enabled.
    bool canSubmit() const;
    SlotPickerInputs pickerInputs(const std::optional<QDateTime> &initialDate) const;

    // ---- Operator actions -------------------------------------------------------------------
    void chooseService(qint64 id);
    void chooseVariant(qint64 id);
    void toggleAddon(qint64 id, bool ticked);
    void takeSelection(const std::optional<SlotSelection> &selection);
    // With none only the customer goes; name, phone and answers stay.
    void applyCustomer(const std::optional<CustomerLite> &customer);
    void setName(const QString &name);
    void setPhone(const QString &phone);
    void setNote(const QString &note);
    void setValues(const Json &values);

    // Restarts the debounce, or clears the quote when no quote can be asked.
    void requote();
    // What the quote timer does when it fires.
    void fireQuote();
    // The create request; the caller has validated the form. Does nothing unless canSubmit().
    QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    // Name and phone were replaced by a customer's.
    void textsReplaced();
    // A new map of initial answers (a customer was applied).
    void initialValuesReplaced();
    // The create request found the slot taken: the picker reloads.
    void slotTaken();
    // The booking was created.
    void created();

private:
    QCoro::Task<void> loadCustomer(qint64 id);
    QCoro::Task<void> loadAddons();
    QCoro::Task<void> fetchQuote();
    bool alive() const { return !m_closed; }

    QPointer<BookingStore> m_data;
    std::optional<qint64> m_serviceId;
    std::optional<SlotSelection> m_selection;
    std::optional<qint64> m_variantId;
    QSet<qint64> m_addons;
    std::optional<BookingQuote> m_quote;
    std::exception_ptr m_quoteError;
    bool m_quoting = false;
    int m_quoteGeneration = 0;
    QTimer *m_quoteTimer = nullptr;
    bool m_submitting = false;
    std::optional<QString> m_error;
    std::optional<CustomerLite> m_customer;
    bool m_loadingCustomer = false;
    Json m_values = Json::object();
    Json m_initialValues = Json::object();
    QString m_requestKey;
    QString m_name;
    QString m_phone;
    QString m_note;
    bool m_closed = false;
};

} // namespace tovalia
