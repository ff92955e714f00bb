/*
 * Builds and opens two dialogs around rich menus and hands each back to the caller while it is
 * still showing. The publishing question is assembled from the inside out: a numbered row per
 * page, the bordered list around the rows, then a body with an introduction above and a note
 * below, which the dialog frames with its title and buttons. Its two buttons end in different
 * slots, confirm and reject, while the test notice has a single button that accepts. No request is
 * sent here, so publishing itself is left to whoever receives the dialog.
 */
#include "widgets/richmenu/richmenu_publish_dialog.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/hairline.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The free functions below have no class whose tr() they could use, so texts are looked up under
// this fixed context. Changing the context string would detach the existing translations.
QString tr(const char *text) { return QCoreApplication::translate("RichMenuPublishDialog", text); }

// The page's number in a small circle: the first page in the primary colours.
class PageNumber : public QWidget {
public:
    PageNumber(int number, bool first, QWidget *parent = nullptr) : QWidget(parent), m_number(number), m_first(first)
    {
        // Equal sides are what make the ellipse drawn into rect() a circle.
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The theme is read on each paint instead of being stored, so a repaint after a theme
        // change picks up the new colours.
        const AppTheme &t = currentTheme();
        p.setPen(Qt::NoPen);
        p.setBrush(m_first ? t.scheme.primary : t.scheme.secondaryContainer);
        p.drawEllipse(rect());
        p.setPen(m_first ? t.scheme.onPrimary : t.scheme.onSecondaryContainer);
        QFont f = appFont(TextRole::labelSmall);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_first;
};

// The bordered list of the pages, rounded, with thin dividers.
class PageList : public QFrame {
public:
    explicit PageList(QWidget *parent = nullptr) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().tokens.border, 1));
        p.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so the half-pixel inset puts the stroke fully on
        // the outermost pixels. Without it half the line would fall outside the widget and be cut
        // off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Takes the zero-based index: index 0 gives the object name rmPublishPage0 but shows the number 1.
// The row is returned without a parent and gets one when the caller adds it to a layout.
QWidget *pageRow(const RichMenu &page, int index)
{
    auto *row = new QWidget;
    row->setObjectName(u"rmPublishPage%1"_s.arg(index));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    line->addWidget(new PageNumber(index + 1, index == 0), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new KitText(page.pageName, textStyle(TextRole::titleSmall));
    // The page name is data, so plain text keeps any markup in it from being interpreted.
    name->setTextFormat(Qt::PlainText);
    name->setMaxLines(1);
    // Each piece fills its own placeholder before the pieces are joined, so a "%1" inside the chat
    // bar text is shown as typed and not filled by a later arg().
    auto *detail = new KitText(richMenuSizeLabel(page.size) + u" · "_s + tr("%1 個按鈕").arg(page.areas.size())
                                   + u" · "_s + tr("選單列「%1」").arg(page.chatBarText),
                               textStyle(TextRole::bodySmall));
    detail->setTextFormat(Qt::PlainText);
    detail->setMaxLines(1);
    detail->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    texts->addWidget(name);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *icon = new QLabel;
    icon->setPixmap(lineIcon(Icon::image).pixmap(18, 18));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    return row;
}

QWidget *publishBody(const RichMenuGroup &group, bool hasLiveGroup)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = new KitText(tr("發布後所有加入好友的顧客都會看到第 1 頁，點分頁標籤可以切換到其他頁。"),
                              textStyle(TextRole::bodyMedium));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *list = new PageList;
    list->setObjectName(u"rmPublishPages"_s);
    auto *rows = new QVBoxLayout(list);
    // Child widgets paint over their parent, so this margin of 1 keeps the rows off the border
    // that PageList draws.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < group.pages.size(); ++i) {
        // The divider goes before each row except the first, so three pages get two lines and none
        // touches the border.
        if (i > 0) {
            rows->addWidget(new Hairline);
        }
        rows->addWidget(pageRow(group.pages.at(i), int(i)));
    }
    column->addWidget(list);

    const QString note = (hasLiveGroup ? tr("目前使用中的選單會被封存。") : QString())
        + tr("發布後此選單內容不能再修改（可改名或複製成新草稿）；如有問題可按「還原上一版」。");
    auto *last = new KitText(note, textStyle(TextRole::bodySmall));
    last->setObjectName(u"rmPublishNote"_s);
    last->setWordWrap(true);
    last->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(last);
    return content;
}

} // namespace

RmConfirmDialog *showRichMenuPublishDialog(QWidget *context, const RichMenuGroup &group, bool hasLiveGroup)
{
    auto *dialog = new RmConfirmDialog(tr("發布「%1」？").arg(group.name), lineIcon(Icon::megaphone),
                                       publishBody(group, hasLiveGroup), dialogParentOf(context));
    // 460 for the content plus 24 of inset on either side, 508 in all.
    dialog->setMaxWidth(460 + 48);
    dialog->setScrollable(true);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *ok = filledButton(tr("發布 %1 頁").arg(group.pages.size()), dialog);
    ok->setObjectName(u"rmPublishConfirm"_s);
    // The colour is passed as a function of the current scheme and matches what is drawn on a
    // primary fill.
    ok->setIcon(lineIcon(Icon::megaphone, [] { return currentScheme().onPrimary; }));
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &RmConfirmDialog::confirm);
    dialog->setActions({cancel, ok});
    // open() returns at once, without waiting for an answer, so the caller has to follow the
    // returned dialog's signals to learn the outcome.
    dialog->open();
    return dialog;
}

RmConfirmDialog *showRichMenuTestSentDialog(QWidget *context)
{
    auto *text = new KitText(tr("請用該帳號打開與官方帳號的聊天室查看選單，並點分頁標籤確認可以切換。\n"
                                "如果沒有馬上出現，請離開聊天室再重新進入。\n\n"
                                "確認沒問題後，按「發布」讓所有顧客看到。"),
                             textStyle(TextRole::bodyMedium));
    text->setWordWrap(true);
    auto *dialog = new RmConfirmDialog(tr("已傳給測試帳號"), lineIcon(Icon::send), text, dialogParentOf(context));
    dialog->setGroupKey(u"line"_s);
    dialog->setMaxWidth(480);
    QPushButton *ok = filledButton(tr("好"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({ok});
    dialog->open();
    return dialog;
}

} // namespace tovalia
