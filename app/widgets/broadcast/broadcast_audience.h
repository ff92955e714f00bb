// The audience card "傳給誰" of the broadcast editor: tags, visit history, number of visits,
// birthday month, services done, recent bookings, hand-picked customers and blocked customers,
// each a condition that narrows the audience further. The card shows an audience it is given and
// reports every change as the whole new audience; the editor keeps the audience and redraws the
// card with it.
#pragma once

#include "models/broadcast/broadcast_editor_rules.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class CustomerTagStore;
class CustomerTagsEditor;
class FlowLayout;
class KitText;
class SectionCard;
class SegmentedControl;
class ToggleSwitch;

// A whole number of 1 to 9999 typed into an audience number field; none for anything else.
std::optional<qint64> audienceNumberOf(const QString &text);

// A short number field between an optional text before and after it. Typing keeps digits only,
// at most four; a number of 1 to 9999 is reported, anything else changes nothing until the field
// is shown with a value again.
class NumberField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 72;
    static constexpr int kMaxDigits = 4;

    NumberField(const QString &prefix, const QString &suffix, QWidget *parent = nullptr);

    // Shows `value`: the text is replaced when it does not read as `value`.
    void setValue(qint64 value);
    void setTexts(const QString &prefix, const QString &suffix);
    void setFieldEnabled(bool enabled);
    QLineEdit *field() const { return m_field; }
    QString prefixText() const;
    QString suffixText() const;

Q_SIGNALS:
    void accepted(qint64 value);

private:
    KitText *m_prefix = nullptr;
    QLineEdit *m_field = nullptr;
    KitText *m_suffix = nullptr;
};

// A selectable chip (a service) or an action chip ("加入顧客"), drawn as a rounded pill.
class AudienceChip : public QAbstractButton {
    Q_OBJECT
public:
    AudienceChip(const QString &label, const QIcon &icon = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picked customer as a chip with a delete button.
class AudiencePersonChip : public QWidget {
    Q_OBJECT
public:
    AudiencePersonChip(qint64 id, const QString &label, QWidget *parent = nullptr);
    qint64 customerId() const { return m_id; }
    QString label() const { return m_label; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(qint64 id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_id;
    QString m_label;
    QToolButton *m_remove = nullptr;
};

// One row of the card: a bold label (and an optional help line under it) in a column 132 wide
// beside the control from 560 wide on, above it when narrower.
class AudienceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 560;
    static constexpr int kLabelWidth = 132;

    AudienceRow(const QString &label, const QString &help, QWidget *control, QWidget *parent = nullptr);
    bool sideBySide() const { return m_sideBySide; }
    QWidget *labelColumn() const { return m_labels; }
    QWidget *title() const { return m_title; }
    QWidget *control() const { return m_control; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QWidget *m_labels = nullptr;
    QWidget *m_title = nullptr;
    QWidget *m_control = nullptr;
    QBoxLayout *m_box = nullptr;
    bool m_sideBySide = false;
};

// A row of tags under a condition: the label in a column 128 wide beside the tag editor.
class TagPickRow : public QWidget {
    Q_OBJECT
public:
    TagPickRow(const QString &label, CustomerTagStore *store, std::function<void(const QStringList &)> onChange,
                   QWidget *parent = nullptr);
    void setTags(const QStringList &tags);
    CustomerTagsEditor *editor() const { return m_editor; }
    QWidget *label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomerTagsEditor *m_editor = nullptr;
    QWidget *m_label = nullptr;
    QLayout *m_labelBox = nullptr;
};

class BroadcastAudienceCard : public QWidget {
    Q_OBJECT
public:
    // `store` (none: no tag suggestions) redraws the tag rows whenever it changes.
    BroadcastAudienceCard(const BroadcastAudience &audience, CustomerTagStore *store, QWidget *parent = nullptr);

    // Redraws the controls with `audience`.
    void setAudience(const BroadcastAudience &audience);
    const BroadcastAudience &audience() const { return m_audience; }
    // The shop's services, id → name in the service's order.
    void setServices(const QList<std::pair<qint64, QString>> &services);
    // The known names of picked customers; the others read "#<id>".
    void setCustomerNames(const QHash<qint64, QString> &names);
    // While read-only the card shows the audience as it is and takes no pointer input.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The label of a picked customer's chip.
    static QString customerChipLabel(qint64 id, const QHash<qint64, QString> &names);

    // ---- Views ----
    SectionCard *card() const { return m_card; }
    QWidget *body() const { return m_body; }
    const QList<AudienceRow *> &rows() const { return m_rows; }
    TagPickRow *tagRow(int index) const { return m_tagRows[index]; }
    SegmentedControl *visitChoice() const { return m_visit; }
    NumberField *visitDaysField() const { return m_visitDays; }
    QCheckBox *minVisitsBox() const { return m_minVisitsBox; }
    NumberField *minVisitsField() const { return m_minVisits; }
    SegmentedControl *birthdayChoice() const { return m_birthday; }
    QComboBox *monthChoice() const { return m_month; }
    KitText *noServicesText() const { return m_noServices; }
    QList<AudienceChip *> serviceChips() const { return m_serviceChips; }
    QCheckBox *bookedBox() const { return m_bookedBox; }
    NumberField *bookedField() const { return m_booked; }
    QList<AudiencePersonChip *> customerChips() const { return m_customerChips; }
    AudienceChip *addCustomerChip() const { return m_addCustomer; }
    ToggleSwitch *includeBlockedSwitch() const { return m_includeBlocked; }

Q_SIGNALS:
    // The user changed a condition; `next` is the whole new audience.
    void edited(const tovalia::BroadcastAudience &next);
    // "加入顧客" was clicked.
    void pickRequested();

private:
    void change(const std::function<void(BroadcastAudience &)> &apply);
    void redraw();
    void redrawServices();
    void redrawCustomers();
    QWidget *visitControl();
    QWidget *minVisitsControl();
    QWidget *birthdayControl();
    QWidget *bookedControl();

    BroadcastAudience m_audience;
    QList<std::pair<qint64, QString>> m_services;
    QHash<qint64, QString> m_names;
    QPointer<CustomerTagStore> m_store;
    bool m_readOnly = false;

    SectionCard *m_card = nullptr;
    QWidget *m_body = nullptr;
    QList<AudienceRow *> m_rows;
    TagPickRow *m_tagRows[3] = {nullptr, nullptr, nullptr};
    SegmentedControl *m_visit = nullptr;
    NumberField *m_visitDays = nullptr;
    QCheckBox *m_minVisitsBox = nullptr;
    NumberField *m_minVisits = nullptr;
    SegmentedControl *m_birthday = nullptr;
    QComboBox *m_month = nullptr;
    QWidget *m_servicesBox = nullptr;
    FlowLayout *m_servicesFlow = nullptr;
    KitText *m_noServices = nullptr;
    QList<AudienceChip *> m_serviceChips;
    QList<std::pair<qint64, QString>> m_drawnServices;
    QCheckBox *m_bookedBox = nullptr;
    NumberField *m_booked = nullptr;
    QWidget *m_customersBox = nullptr;
    FlowLayout *m_customersFlow = nullptr;
    QList<AudiencePersonChip *> m_customerChips;
    AudienceChip *m_addCustomer = nullptr;
    ToggleSwitch *m_includeBlocked = nullptr;
};

} // namespace tovalia
