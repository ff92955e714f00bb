// The credential form of the LINE connection: the channel secret and the long-lived access token
// as password fields (each with an eye button), the secret's length advice, the failure of the
// last attempt and the main button. It holds the credentials only in its two fields, which it
// empties on clear() and when it ends; the page decides what a save does.
#pragma once

#include "widgets/common/app_card.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QAction;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;

class LineCredentialForm : public AppCard {
    Q_OBJECT
public:
    enum class Mode { connect, replace };

    explicit LineCredentialForm(QWidget *parent = nullptr);
    ~LineCredentialForm() override;

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // While saving the fields and "取消" are disabled and the main button reads "驗證中…".
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }
    // The failure callout: after a rejection by LINE titled with `text` and followed by what to
    // check; otherwise `text` alone. None hides it.
    void setError(const std::optional<QString> &text, bool rejected);
    // Empties both fields (and their undo history).
    void clear();

    QString secret() const;
    QString token() const;
    bool secretShown() const;
    bool tokenShown() const;

    QLineEdit *secretField() const { return m_secret; }
    QLineEdit *tokenField() const { return m_token; }
    QAction *secretEye() const { return m_secretEye; }
    QAction *tokenEye() const { return m_tokenEye; }
    KitText *adviceText() const { return m_advice; }
    Callout *errorCallout() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    KitText *titleText() const { return m_title; }
    KitText *footerNote() const { return m_note; }

Q_SIGNALS:
    // The main button or Enter in the token field.
    void saveRequested();
    // "取消" (replace mode).
    void cancelRequested();

private:
    QLineEdit *makeField(const QString &hint, const QIcon &icon, QAction **eye);
    void toggleShown(QLineEdit *field, QAction *eye);
    void refresh();

    Mode m_mode = Mode::connect;
    bool m_saving = false;
    KitText *m_title = nullptr;
    QLineEdit *m_secret = nullptr;
    QLineEdit *m_token = nullptr;
    QAction *m_secretEye = nullptr;
    QAction *m_tokenEye = nullptr;
    KitText *m_advice = nullptr;
    QVBoxLayout *m_errorSlot = nullptr;
    Callout *m_error = nullptr;
    KitText *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace tovalia
