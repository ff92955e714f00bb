// What the customer detail decides, apart from how it looks: loading one customer and the shop's
// custom questions, the edited form (five texts and the custom answers) and when it is dirty, the
// whole-form save, the quick updates of the tags and the blocked flag that show at once and revert
// on failure, and the actions of the header (block, delete with or without the bookings, merge,
// message, new booking). The view asks its questions through CustomerDetailPrompts and shows the
// state after every `changed`.
#pragma once

#include "core/json.h"
#include "models/customer/customer_api.h"
#include "models/customer/customer_fields.h"
#include "models/customer/customer_models.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace tovalia {

class CustomerTagStore;
class WorkspaceController;

// The edited copy of a customer's own fields and custom answers.
struct CustomerForm {
    QString name;
    QString phone;
    QString email;
    QString birthday;
    QString note;
    Json fields = Json::object();
    bool operator==(const CustomerForm &) const = default;
};

// How the controller asks and tells the member. A dialog that goes without an answer answers false
// or none.
class CustomerDetailPrompts {
public:
    virtual ~CustomerDetailPrompts() = default;
    // "封鎖「label」？" with the explanation; true only through "封鎖".
    virtual QCoro::Task<bool> confirmBlock(QString label, QString explanation) = 0;
    // "刪除「label」？"; true only through "刪除".
    virtual QCoro::Task<bool> confirmDelete(QString label) = 0;
    // The second question of a delete refused for the customer's bookings; true only through
    // "連同預約刪除".
    virtual QCoro::Task<bool> confirmDeleteBookings(QString label, QString body) = 0;
    // The merge dialog over `current`: the id of the record kept, none when cancelled.
    virtual QCoro::Task<std::optional<qint64>> mergeWith(Customer current) = 0;
    virtual void snack(const QString &text, bool error) = 0;
};

class CustomerDetailController : public QObject {
    Q_OBJECT
public:
    static constexpr int kNameLimit = 50;
    static constexpr int kNoteLimit = 2000;
    static constexpr int kRecentBookings = 50;

    // What the host learns of the view's changes.
    struct Host {
        // Every customer record the view applies: at once, after the reply, or when it reverts.
        std::function<void(const Customer &)> onChanged;
        // A customer that no longer exists; -1 asks only to reload the list.
        std::function<void(qint64)> onDeleted;
        // Show another customer.
        std::function<void(qint64)> onOpenCustomer;
    };

    // `ws` (permissions), `prompts` and `tags` (the shop's tag store; may be null) outlive the
    // controller. Nothing is loaded until start().
    CustomerDetailController(WorkspaceController *ws, CustomerApi api, qint64 customerId, Host host,
                             CustomerDetailPrompts *prompts, CustomerTagStore *tags = nullptr,
                             QObject *parent = nullptr);

    // Loads the customer, then the custom questions, then asks the tag store to load.
    void start();
    // Shows another customer: the detail goes and the customer is loaded (the questions are not).
    void setCustomerId(qint64 customerId);

    qint64 customerId() const { return m_customerId; }
    const std::optional<CustomerDetail> &detail() const { return m_detail; }
    // The failure of the last load, as the member reads it; none after a good one.
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const QList<CustomerFormField> &customFields() const { return m_customFields; }
    const QString &blockedMode() const { return m_blockedMode; }
    const CustomerForm &form() const { return m_form; }
    const std::optional<QString> &birthdayError() const { return m_birthdayError; }

    // What the member may do.
    bool canMessage() const;
    bool canNewBooking() const;
    bool canMerge() const;
    bool canDelete() const;

    // Edits of the form (the view's inputs write through these).
    void setName(const QString &text);
    void setPhone(const QString &text);
    void setEmail(const QString &text);
    void setBirthday(const QString &text);
    void setNote(const QString &text);
    void setFieldValues(const Json &answers);

    // Reads the customer. A reply or failure for a customer no longer shown changes nothing; a
    // failure while a detail is shown keeps it.
    QCoro::Task<void> load();
    // Reads the custom questions and the blocked mode; a failure keeps them empty and "manual".
    QCoro::Task<void> loadForm();
    // Sets the form from `customer` exactly as stored; drops every unsaved edit.
    void seed(const Customer &customer);
    // "還原": the stored customer again.
    void revert();
    // Whether the form differs from the stored customer (trimmed texts; answers by text form).
    bool dirty() const;
    // Sends the whole form when it is valid; nothing without a detail or while saving.
    QCoro::Task<void> save();
    // ⌘S or Ctrl+S: saves a dirty form; nothing on a clean one.
    void saveShortcut();
    // Makes `customer` the shown record (bookings and conversation kept) and tells the host; the
    // form is left as it is.
    void apply(const Customer &customer);
    // Shows `changed` at once and sends `body`; applies the reply, or reverts, only when no later
    // quick update began meanwhile.
    QCoro::Task<void> quick(Json body, Customer changed, QString successText);
    QCoro::Task<void> setTags(QStringList tags);
    QCoro::Task<void> setBlocked(bool blocked);
    QCoro::Task<void> deleteCustomer();
    QCoro::Task<void> merge();
    // Opens the customer's conversation in the inbox.
    void message();
    // Starts a booking for the customer on the bookings calendar.
    void newBooking();

    // "1990/5/20" → "1990-05-20", "5-3" → "05-03", "" → ""; none when invalid.
    static std::optional<QString> normBirthday(const QString &text);
    static bool validEmail(const QString &trimmed);
    // What blocking does under the shop's blocked mode ("deny" or anything else).
    static QString blockedExplain(const QString &mode);
    QString blockedExplain() const { return blockedExplain(m_blockedMode); }
    // The body of the second delete question for the service's message.
    static QString deleteBookingsBody(const QString &serverMessage);
    // The form as the save sends it (birthday already normalised).
    static Json saveBody(const CustomerForm &form, const QString &birthday);

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // The form was set from a record: the inputs show it.
    void seeded();

private:
    void editForm(QString CustomerForm::*member, const QString &text);
    void snack(const QString &text, bool error = false);

    QPointer<WorkspaceController> m_ws;
    CustomerApi m_api;
    qint64 m_customerId;
    Host m_host;
    CustomerDetailPrompts *m_prompts;
    QPointer<CustomerTagStore> m_tags;

    std::optional<CustomerDetail> m_detail;
    std::optional<QString> m_loadError;
    bool m_loading = true;
    bool m_saving = false;
    QList<CustomerFormField> m_customFields;
    QString m_blockedMode = QStringLiteral("manual");
    CustomerForm m_form;
    std::optional<QString> m_birthdayError;
    // Raised by every quick update: only the latest may apply its reply or revert.
    quint64 m_quickNumber = 0;
};

} // namespace tovalia
