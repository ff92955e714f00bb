// The dialogs around sending a rich-menu group to LINE: the publishing question with the group's
// pages, and the note after a test was sent.
#pragma once

#include "models/richmenu/richmenu_models.h"

class QWidget;

namespace tovalia {

class RmConfirmDialog;

// "發布「name」？": what publishing does, the pages in order, "目前使用中的選單會被封存。" when a
// live group exists, and "取消" / "發布 n 頁". Opened at once; true only through its confirm button.
RmConfirmDialog *showRichMenuPublishDialog(QWidget *context, const RichMenuGroup &group, bool hasLiveGroup);

// "已傳給測試帳號": how to check the menu on the phone, and "好". Opened at once.
RmConfirmDialog *showRichMenuTestSentDialog(QWidget *context);

} // namespace tovalia
