// The desktop notifications block of the settings' notification section: whether the system lets
// the console show desktop notifications, with the way to allow them or to the system's settings.
// The state is read when the block is made and again whenever the console becomes active;
// answers that arrive after the block is gone are dropped.
#pragma once

#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QPushButton;

namespace tovalia {

class DesktopNotifyStatus;
class KitText;
class NativeNotifications;
class SettingsBlock;
class StatusPill;

class DesktopNotifyBlock : public QWidget {
    Q_OBJECT
public:
    // `channel` none: the process-wide notification channel.
    explicit DesktopNotifyBlock(NativeNotifications *channel = nullptr, QWidget *parent = nullptr);
    ~DesktopNotifyBlock() override;

    DesktopNotifyStatus *status() const { return m_status; }

    // For tests.
    SettingsBlock *block() const { return m_block; }
    StatusPill *pill() const { return m_pill.data(); }
    KitText *explanation() const { return m_explanation.data(); }
    QPushButton *action() const { return m_action.data(); }

private:
    void rebuild();

    DesktopNotifyStatus *m_status;
    SettingsBlock *m_block = nullptr;
    QWidget *m_line = nullptr;
    QPointer<StatusPill> m_pill;
    QPointer<KitText> m_explanation;
    QPointer<QPushButton> m_action;
};

} // namespace tovalia
