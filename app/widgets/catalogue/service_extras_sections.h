// The service editor's sections for the extras a service may carry from cloud service 0.9.0: its
// variants, the add-ons it offers, the price and time per staff resource, the combination
// estimate card, and the section shown instead when the cloud service is older. Each section
// draws one ServiceExtrasController (models/booking/service_extras.h), follows its changes and
// keeps no state of its own beyond the widgets bound to the controller's rows; the editor that
// places them passes what it owns (enabled while not saving, the service's own minutes and price,
// the chosen resources) through the setters.
#pragma once

#include "models/catalogue/service_extras.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace tovalia {

class BookingStore;
class KitText;
class StatusPill;

// A one-line field with an optional prefix ("NT$ ") and suffix ("分") beside it, and its check
// below. The field keeps what `rule` lets through of anything typed or pasted.
class ExtrasField : public QWidget {
    Q_OBJECT
public:
    using Rule = std::function<QString(const QString &)>;

    ExtrasField(const QString &accessibleName, const QString &prefix, const QString &suffix, Rule rule,
                int maxCodePoints, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    // Replaces the text unless it already reads so (the cursor stays while the user types).
    void setText(const QString &text);
    // Shows `problem` under the field, or nothing.
    void setProblem(const std::optional<QString> &problem);
    QString problem() const;

Q_SIGNALS:
    void edited(const QString &text);

private:
    QLineEdit *m_edit = nullptr;
    KitText *m_problem = nullptr;
};

// ---- Variants --------------------------------------------------------------------------------

class ServiceVariantsSection;

// One variant row: drag handle, name, minutes, price and delete.
class VariantRowView : public QWidget {
    Q_OBJECT
public:
    VariantRowView(ServiceVariantsSection *section, VariantRow *row, QWidget *parent = nullptr);

    VariantRow *row() const { return m_row; }
    int key() const { return m_key; }
    QWidget *handle() const { return m_handle; }
    ExtrasField *nameField() const { return m_name; }
    ExtrasField *minutesField() const { return m_minutes; }
    ExtrasField *priceField() const { return m_price; }
    QToolButton *deleteButton() const { return m_delete; }
    // Texts from the row; checks when `validated`.
    void refresh(bool validated, bool editable);
    bool hasProblem() const;
    // The lift of a dragged row (0 … 1), animated over 200 ms.
    void setLifted(bool lifted);
    qreal lift() const { return m_lift; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ServiceVariantsSection *m_section;
    QPointer<VariantRow> m_row;
    int m_key;
    QWidget *m_handle = nullptr;
    ExtrasField *m_name = nullptr;
    ExtrasField *m_minutes = nullptr;
    ExtrasField *m_price = nullptr;
    QToolButton *m_delete = nullptr;
    qreal m_lift = 0;
    QVariantAnimation *m_liftAnimation = nullptr;
};

class ServiceVariantsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLiftMs = 200;

    ServiceVariantsSection(ServiceExtrasController *extras, bool enabled, qint64 baseMinutes, qint64 basePrice,
                           QWidget *parent = nullptr);

    void setEditable(bool enabled);
    void setBase(qint64 minutes, qint64 price);
    // Shows the field checks from now on; true when no field has a problem.
    bool validate();

    QList<VariantRowView *> rowViews() const;
    VariantRowView *rowView(int key) const;
    QPushButton *addButton() const { return m_add; }
    StatusPill *countPill() const { return m_pill; }

    // The drag of a row's handle (the row view reports it).
    void dragStarted(VariantRowView *view, int globalY);
    void dragMoved(int globalY);
    void dragEnded();
    bool dragging() const { return m_dragged; }
    // The row view's delete button.
    void removeRowOf(VariantRowView *view);

private:
    void refresh();

    QPointer<ServiceExtrasController> m_extras;
    bool m_enabled;
    qint64 m_baseMinutes;
    qint64 m_basePrice;
    bool m_validated = false;
    StatusPill *m_pill = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_headings = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_note = nullptr;
    QPushButton *m_add = nullptr;
    QHash<int, VariantRowView *> m_views;
    QPointer<VariantRowView> m_dragged;
    int m_dragFrom = -1;
    int m_dragStartY = 0;
    int m_dragOrigin = 0;
};

// ---- Add-ons ---------------------------------------------------------------------------------

// One offered add-on with its checkbox.
class ServiceAddonRow : public QWidget {
    Q_OBJECT
public:
    explicit ServiceAddonRow(qint64 id, QWidget *parent = nullptr);

    qint64 id() const { return m_id; }
    QCheckBox *checkBox() const { return m_check; }
    KitText *title() const { return m_title; }
    KitText *subtitle() const { return m_subtitle; }
    StatusPill *inactivePill() const { return m_inactive; }
    StatusPill *selfPill() const { return m_self; }
    void present(const Addon &addon, bool chosen, bool self, const QString &subtitle, bool enabled);

Q_SIGNALS:
    void toggled(qint64 id, bool on);

private:
    qint64 m_id;
    QCheckBox *m_check = nullptr;
    KitText *m_title = nullptr;
    StatusPill *m_inactive = nullptr;
    StatusPill *m_self = nullptr;
    KitText *m_subtitle = nullptr;
};

class ServiceAddonsSection : public QWidget {
    Q_OBJECT
public:
    ServiceAddonsSection(BookingStore *store, ServiceExtrasController *extras, bool enabled,
                         std::optional<qint64> serviceId, const QString &serviceName, std::function<void()> manage,
                         QWidget *parent = nullptr);

    void setEditable(bool enabled);
    // The service's name as typed now.
    void setServiceName(const QString &name);

    QList<ServiceAddonRow *> rows() const;
    ServiceAddonRow *rowFor(qint64 id) const;
    QPushButton *manageButton() const { return m_manage; }
    QPushButton *retryButton() const { return m_retry; }
    // The add button showing now (emphasised while no add-on is listed).
    QPushButton *createButton() const;
    QPushButton *importButton() const { return m_import; }
    KitText *summary() const { return m_summary; }

private:
    void refresh();
    QCoro::Task<void> retry();
    QCoro::Task<void> createAddon();
    QCoro::Task<void> importAddons();

    QPointer<BookingStore> m_store;
    QPointer<ServiceExtrasController> m_extras;
    bool m_enabled;
    std::optional<qint64> m_serviceId;
    QString m_serviceName;
    std::function<void()> m_manageAction;
    QPushButton *m_manage = nullptr;
    QWidget *m_loading = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_empty = nullptr;
    KitText *m_summary = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QHash<qint64, ServiceAddonRow *> m_rows;
    QWidget *m_buttons = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_createTonal = nullptr;
    QPushButton *m_import = nullptr;
};

// ---- Per-staff pricing -----------------------------------------------------------------------

// What the per-staff pricing and the combination estimate share: they show what the extras come to
// on the service's own minutes and price for its chosen resources (in the store's resource order;
// none for a service without resources), drawn from the store and the controller anew on every
// change of either and of those inputs.
class ServiceExtrasPricedView : public QWidget {
    Q_OBJECT
public:
    void setBase(qint64 minutes, qint64 price);
    void setResourceIds(const QList<qint64> &ids);

protected:
    ServiceExtrasPricedView(BookingStore *store, ServiceExtrasController *extras, const QList<qint64> &resourceIds,
                            qint64 baseMinutes, qint64 basePrice, QWidget *parent);

    // Draws the view now and on every change of the store or the controller; the subclass calls it
    // at the end of its constructor, once its widgets stand.
    void follow();
    virtual void refresh() = 0;

    QPointer<BookingStore> m_store;
    QPointer<ServiceExtrasController> m_extras;
    QList<qint64> m_ids;
    qint64 m_baseMinutes;
    qint64 m_basePrice;
};

// One resource's adjustment: avatar, name, the two fields and what applies.
class StaffPricingRow : public QWidget {
    Q_OBJECT
public:
    StaffPricingRow(const Resource &resource, StaffAdjustRow *row, QWidget *parent = nullptr);

    qint64 resourceId() const { return m_id; }
    ExtrasField *priceField() const { return m_price; }
    ExtrasField *minutesField() const { return m_minutes; }
    KitText *result() const { return m_result; }
    // Whether the result is drawn in the error colour.
    bool resultIsError() const { return m_error; }
    void refresh(qint64 baseMinutes, qint64 basePrice, bool enabled);

private:
    qint64 m_id;
    QPointer<StaffAdjustRow> m_row;
    ExtrasField *m_price = nullptr;
    ExtrasField *m_minutes = nullptr;
    KitText *m_result = nullptr;
    bool m_error = false;
};

class ServiceStaffPricingSection : public ServiceExtrasPricedView {
    Q_OBJECT
public:
    ServiceStaffPricingSection(BookingStore *store, ServiceExtrasController *extras, const QList<qint64> &resourceIds,
                               qint64 baseMinutes, qint64 basePrice, bool enabled, QWidget *parent = nullptr);

    void setEditable(bool enabled);

    QList<StaffPricingRow *> rows() const;
    StaffPricingRow *rowFor(qint64 resourceId) const;
    StatusPill *countPill() const { return m_pill; }
    KitText *note() const { return m_note; }

private:
    void refresh() override;

    bool m_enabled;
    StatusPill *m_pill = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_headings = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    KitText *m_note = nullptr;
    QHash<qint64, StaffPricingRow *> m_rows;
};

// ---- Combination estimate --------------------------------------------------------------------

class ServiceComboPreview : public ServiceExtrasPricedView {
    Q_OBJECT
public:
    ServiceComboPreview(BookingStore *store, ServiceExtrasController *extras, qint64 baseMinutes, qint64 basePrice,
                        const QList<qint64> &resourceIds, qint64 bufferBefore, qint64 bufferAfter,
                        QWidget *parent = nullptr);

    void setBuffers(qint64 before, qint64 after);

    // What the card shows, one text per label, for checks: the tiles as "label|minutes|price|parts",
    // then the pills, then the note.
    QStringList tileTexts() const;
    QStringList pillTexts() const;
    QString noteText() const;

private:
    void refresh() override;

    qint64 m_before;
    qint64 m_after;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_content = nullptr;
    QStringList m_tiles;
    QStringList m_pills;
    QString m_note;
};

// ---- Older cloud service ---------------------------------------------------------------------

class ServiceV9UpgradeSection : public QWidget {
    Q_OBJECT
public:
    explicit ServiceV9UpgradeSection(const QString &workerVersion, QWidget *parent = nullptr);
    static QString messageFor(const QString &workerVersion);
};

} // namespace tovalia
