// The dialog in which an owner or a manager invites a member (no member given) or changes a
// member's name, role and bound booking resources. It sends nothing: it hands back a MemberForm.
#pragma once

#include "models/members/members_api.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_pressable.h"

#include <QSet>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tovalia {

class KitText;

// One role choice: a radio mark, the label and the role's description. A disabled option is
// drawn at half opacity and says that only the owner may give the role.
class MemberRoleOption : public KitPressable {
    Q_OBJECT
public:
    MemberRoleOption(const QString &role, bool enabled, QWidget *parent = nullptr);

    QString role() const { return m_role; }
    bool isChoosable() const { return m_choosable; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QString labelText() const;
    QRadioButton *radio() const { return m_radio; }

Q_SIGNALS:
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_role;
    bool m_choosable;
    bool m_chosen = false;
    QRadioButton *m_radio = nullptr;
    KitText *m_label = nullptr;
};

class MemberDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 40; // code points

    MemberDialog(std::optional<Member> member, std::optional<QList<MemberResource>> resources,
                 std::optional<QString> resourceError, QStringList assignableRoles, QWidget *parent = nullptr);

    bool editing() const { return m_member.has_value(); }
    const std::optional<MemberForm> &form() const { return m_form; }

    QString role() const { return m_role; }
    QList<qint64> chosenResources() const;
    bool tried() const { return m_tried; }

    // What the dialog shows, for tests.
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *nameField() const { return m_name; }
    QLabel *emailError() const { return m_emailError; }
    QList<MemberRoleOption *> roleOptions() const { return m_options; }
    MemberRoleOption *roleOption(const QString &role) const;
    QList<QPushButton *> resourceChips() const { return m_chips; }
    // The text shown in place of the chips (loading, error, none yet), or empty.
    QString resourceNote() const;
    bool showsResourceWarning() const;
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What the filled button does.
    void submit();

Q_SIGNALS:
    void submitted(const MemberForm &form);

private:
    void choose(const QString &role);
    void refreshEmailError();
    void rebuildResources();
    void refreshWarning();

    std::optional<Member> m_member;
    std::optional<QList<MemberResource>> m_resources;
    std::optional<QString> m_resourceError;
    QStringList m_assignable;
    QString m_role;
    QSet<qint64> m_res;
    bool m_tried = false;
    std::optional<MemberForm> m_form;

    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    QLineEdit *m_name = nullptr;
    QList<MemberRoleOption *> m_options;
    QWidget *m_staffBox = nullptr;
    QVBoxLayout *m_resourceColumn = nullptr;
    KitText *m_resourceText = nullptr;
    KitText *m_warning = nullptr;
    QList<QPushButton *> m_chips;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace tovalia
