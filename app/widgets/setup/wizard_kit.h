// The view pieces every step of the cloud setup wizard uses: the step indicator, the heading, the
// info and copy rows, the success badge, a row of a deployment run and an account's radio row.
#pragma once

#include "core/deploy_models.h"
#include "widgets/common/icons.h"

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QRadioButton;

namespace tovalia {

class KitText;
struct Workspace;
class WorkspaceController;

// The four steps in one row: completed ones filled with a check, the current one ringed in the
// accent colour, later ones muted; a connector between neighbours. From the last step on, every
// step shows as completed.
class WizardStepper : public QWidget {
    Q_OBJECT
public:
    explicit WizardStepper(QWidget *parent = nullptr);

    void setSteps(int current, const QStringList &labels);
    int current() const { return m_current; }
    const QStringList &labels() const { return m_labels; }
    // The step at `index` is drawn as completed.
    bool isCompleted(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_current = 0;
    QStringList m_labels;
};

// Icon chip (44, the "overview" tint), the title (21) and the muted subtitle under it.
QWidget *wizardHeading(const QString &title, const QString &subtitle, Icon icon, QWidget *parent = nullptr);
// A 16-point icon in a 28-point tinted square beside the text.
QWidget *wizardInfoRow(Icon icon, const QString &text, QWidget *parent = nullptr);
// The label in a 150-point muted column and the value as selectable text; a copy button
// ("複製") when `copy` holds and there is a value: it copies it and shows "已複製" + label.
// An empty value reads "—".
QWidget *wizardCopyRow(const QString &label, const QString &value, bool copy = true, QWidget *parent = nullptr);
// A bordered box holding `rows` one under another.
QWidget *wizardBox(const QList<QWidget *> &rows, QWidget *parent = nullptr);
// The box of where a deployed workspace runs: its Cloudflare account, the service's and the LINE
// webhook's addresses (with copy buttons) and the Worker version.
// `webhookUrl`, when given, is the LINE webhook address the service itself reported, which
// stands before the workspace record's.
QWidget *wizardCopyRowsBox(const Workspace &workspace, QWidget *parent = nullptr,
                           const std::optional<QString> &webhookUrl = std::nullopt);

// A round badge with a white check mark.
class WizardSuccessBadge : public QWidget {
    Q_OBJECT
public:
    explicit WizardSuccessBadge(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The status mark of a deployment step or a move step, `size` points.
enum class StepMark { done, doneWithWarning, failed, running, pending };
QWidget *wizardStepMark(StepMark mark, int size, QWidget *parent = nullptr);
// One step of a deployment run: its mark, its label and its detail.
QWidget *wizardDeployStepRow(const DeployStep &step, QWidget *parent = nullptr);
// A small title above a list.
KitText *wizardSmallTitle(const QString &text, QWidget *parent = nullptr);
// Text in the error colour (wrapping).
KitText *wizardErrorText(const QString &text, QWidget *parent = nullptr);
// The row shown while the browser authorises Cloudflare: a spinner, `text` and "取消", which
// stops `ws` waiting for the authorisation. Its widgets are made in `parent`.
QHBoxLayout *wizardCfWaitingRow(WorkspaceController *ws, KitText *text, QWidget *parent);
// Under the waiting row when no browser showed the authorisation page: what happened and the
// address, to copy into a browser by hand. `refused`: the system could not open it.
QWidget *wizardCfAddressToCopy(const QString &address, bool refused, QWidget *parent = nullptr);

// A dense radio row: the title and, when given, a subtitle under it (in the error colour and
// semibold when `alert`).
class WizardRadioRow : public QWidget {
    Q_OBJECT
public:
    WizardRadioRow(const QString &title, const std::optional<QString> &subtitle, bool alert, QWidget *parent = nullptr);
    QRadioButton *radio() const { return m_radio; }
    KitText *subtitle() const { return m_subtitle; }

private:
    QRadioButton *m_radio = nullptr;
    KitText *m_subtitle = nullptr;
};

} // namespace tovalia
