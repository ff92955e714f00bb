/*
 * Shows the state of desktop notifications as one row: an icon chip, a title with a pill, an
 * optional explanation and at most one button. The constructor builds the lasting shell, a
 * SettingsBlock around m_line, and rebuild() fills m_line's layout from the view of
 * DesktopNotifyStatus. Each changed() signal runs rebuild() again. A click changes nothing in the
 * row itself: the button just asks the status object to act.
 */
#include "widgets/settings/desktop_notify_block.h"

#include "core/task_util.h"
#include "models/settings/desktop_notify_status.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/settings/store_card_parts.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tovalia {

using namespace Qt::StringLiterals;

DesktopNotifyBlock::DesktopNotifyBlock(NativeNotifications *channel, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"desktopNotifyBlock"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_line = new QWidget;
    auto *row = new QHBoxLayout(m_line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_block = new SettingsBlock(tr("桌面通知"), storeCardOf(m_line), true);
    m_block->setSubtitle(tr("App 開著時（包含在背景）每 10 秒檢查一次新事件。"));
    column->addWidget(m_block);
    // The status ends with the block: an answer on its way then finds nothing to change.
    m_status = new DesktopNotifyStatus(channel, this);
    connect(m_status, &DesktopNotifyStatus::changed, this, &DesktopNotifyBlock::rebuild);
    // changed() reports later changes, so without this first call the card would stay empty until
    // one arrives.
    rebuild();
}

DesktopNotifyBlock::~DesktopNotifyBlock() = default;

void DesktopNotifyBlock::rebuild()
{
    const DesktopNotifyView view = m_status->view();
    // The cast holds because the constructor gives m_line a QHBoxLayout. m_line and that layout
    // outlive each rebuild; just their contents are replaced.
    auto *row = static_cast<QHBoxLayout *>(m_line->layout());
    clearLayout(row);

    const Icon icon = view.tone == StatusTone::success ? Icon::bell
                      : view.tone == StatusTone::danger ? Icon::bellOff
                                                         : Icon::desktop;
    auto *chip = new IconChip(lineIcon(icon), 40);
    // A neutral tone keeps the chip's own colours. The tone is copied for the lambda because view
    // is gone once this method returns, while the chip may ask for its colour later.
    if (view.tone != StatusTone::neutral) {
        const StatusTone tone = view.tone;
        chip->setColorFn([tone] { return toneSolid(tone); });
    }
    row->addWidget(chip, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(new KitText(tr("桌面通知"), textStyle(TextRole::bodyMedium).withWeight(600)));
    auto *pill = new StatusPill(view.pill, view.tone);
    pill->setDot(true);
    pill->setObjectName(u"desktopNotifyPill"_s);
    m_pill = pill;
    titleRow->addWidget(pill);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // Reset first, so that explanation() gives null when the new view has no text.
    m_explanation = nullptr;
    if (!view.explanation.isEmpty()) {
        auto *text = wrappedMutedKitText(view.explanation, TextRole::bodySmall);
        m_explanation = text;
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);

    m_action = nullptr;
    // The click handlers hold a guarded pointer and test it, so a click does nothing once the
    // status object has been destroyed.
    QPointer<DesktopNotifyStatus> status = m_status;
    if (view.action == DesktopNotifyView::Action::allow) {
        QPushButton *allow = filledButton(tr("允許通知"));
        connect(allow, &QPushButton::clicked, this, [status] {
            if (status)
                startDetached(status->requestPermission(), "notification permission request");
        });
        m_action = allow;
    } else if (view.action == DesktopNotifyView::Action::openSettings) {
        QPushButton *open = outlinedButton(tr("開啟系統設定"));
        open->setIcon(lineIcon(Icon::openInNew));
        connect(open, &QPushButton::clicked, this, [status] {
            if (status)
                startDetached(status->openSystemSettings(), "notification settings");
        });
        m_action = open;
    }
    if (m_action)
        row->addWidget(m_action, 0, Qt::AlignVCenter);
}

} // namespace tovalia

#include "moc_desktop_notify_block.cpp"
