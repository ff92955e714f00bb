/*
 * Builds the widgets for choosing, confirming and reporting the restore of backup sections. Each
 * row shows one section and only signals the wanted check state, leaving the selection to its
 * listener. The confirmation dialog turns its closing into one optional answer, which travels from
 * `m_once` through `answered` to the coroutine that opened it. The result panel is built once from
 * the finished restore and adds notes for particular sections.
 */
#include "widgets/setup/backup_widgets.h"

#include "models/setup/backup_rules.h"
#include "models/nav_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// Gives the free helpers, which have no class of their own to translate in, the `BackupPage`
// context.
QString tr(const char *text) { return QCoreApplication::translate("BackupPage", text); }

// The pixmap is rendered once here, so the label keeps these colours until it is built again.
QLabel *iconLabel(const QIcon &icon, int size = 20)
{
    auto *label = new QLabel;
    label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Forces plain text, so characters such as < or & in a text are shown as they are and not read as
// markup.
KitText *plainText(const QString &text, const TextStyle &style)
{
    auto *label = new KitText(text, style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QIcon backupSectionIcon(const QString &key)
{
    switch (BackupSections::icon(key)) {
    case BackupSectionIcon::tune:
        return lineIcon(Icon::tune);
    case BackupSectionIcon::book:
        return lineIcon(Icon::menuBook);
    case BackupSectionIcon::bolt:
        return lineIcon(Icon::bolt);
    case BackupSectionIcon::grid:
        return lineIcon(Icon::gridView);
    case BackupSectionIcon::eventNote:
        return lineIcon(Icon::eventNote);
    case BackupSectionIcon::contacts:
        return lineIcon(Icon::contactCard);
    case BackupSectionIcon::forum:
        return lineIcon(Icon::forum);
    case BackupSectionIcon::folder:
        // Leaves the switch for the document icon below, which also serves any value without a
        // case. There is no default, so a compiler can warn about a new enumerator.
        break;
    }
    return lineIcon(Icon::documentFile);
}

// ---- BackupSectionRow

BackupSectionRow::BackupSectionRow(const QString &key, const TableCounts *counts, bool selected, bool enabled,
                                   QWidget *parent)
    : QWidget(parent), m_key(key), m_present(counts != nullptr)
{
    // Null `counts` means the backup does not hold this section. They are read only while the row
    // is built; afterwards `m_present` alone carries that fact.
    setObjectName(QStringLiteral("section:") + key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    m_box = new QCheckBox;
    // A section missing from the backup stays unchecked and disabled, even when the caller passes
    // `selected` and `enabled` as true.
    m_box->setChecked(m_present && selected);
    m_box->setEnabled(m_present && enabled);
    m_box->setAccessibleName(BackupSections::label(key));
    // `clicked` fires for the user's clicks but not for `setChecked`, so setting the box from code
    // does not send `toggled` back to the listener.
    connect(m_box, &QCheckBox::clicked, this, [this](bool on) { Q_EMIT toggled(m_key, on); });
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addWidget(iconLabel(backupSectionIcon(key)), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *first = plainText(BackupSections::label(key) + QStringLiteral("\u3000") + BackupSections::detail(key),
                            textStyle(TextRole::bodyMedium));
    first->setMaxLines(1);
    column->addWidget(first);
    QString second;
    bool warn = false;
    if (!m_present) {
        second = tr("備份檔裡沒有這個項目");
    } else {
        second = BackupSections::summary(key, *counts);
        // An empty summary differs from a missing section: it can still be chosen, and restoring
        // it empties the current data, hence the warning colour.
        if (second.isEmpty()) {
            second = tr("沒有資料（還原後這個項目會變成空的）");
            warn = true;
        }
    }
    m_second = plainText(second, textStyle(TextRole::bodySmall));
    m_second->setObjectName(QStringLiteral("sectionSummary"));
    if (warn)
        m_second->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    else
        m_second->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_second);
    row->addLayout(column, 1);

    if (!m_present) {
        // The effect fades the whole row, children included, to half opacity; the widget takes
        // ownership of it.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    } else if (enabled) {
        setCursor(Qt::PointingHandCursor);
    }
}

QString BackupSectionRow::secondLine() const { return m_second->text(); }

void BackupSectionRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Makes the rest of the row act like its box, unless the pointer was released outside the row.
    // The box itself is not changed here: with a checked box, a click on the text emits false and
    // the box stays checked until other code sets it.
    if (event->button() == Qt::LeftButton && m_present && m_box->isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT toggled(m_key, !m_box->isChecked());
    // The handler still runs after the signal, so a slot that removes the row must use
    // `deleteLater` rather than delete it directly.
    QWidget::mouseReleaseEvent(event);
}

// ---- RestoreConfirmDialog

namespace {

// Returns a widget without a parent; the dialog passes it to its base class, which has to take it
// over.
QWidget *confirmContent(const QStringList &sections)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *warning = new QWidget;
    warning->setObjectName(QStringLiteral("restoreWarning"));
    // A plain QWidget does not fill its background by itself; without this the palette colour set
    // below would not show.
    warning->setAutoFillBackground(true);
    QPalette palette = warning->palette();
    palette.setColor(QPalette::Window, currentScheme().errorContainer);
    warning->setPalette(palette);
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(12, 10, 12, 10);
    warningRow->setSpacing(10);
    warningRow->addWidget(iconLabel(lineIcon(Icon::warning, currentScheme().onErrorContainer)), 0, Qt::AlignTop);
    auto *warningText = plainText(tr("還原會先清空目前所選項目的資料，再換成備份檔的內容，無法復原。"),
                                  textStyle(TextRole::bodyMedium).withWeight(600));
    warningText->setWordWrap(true);
    warningText->setFixedColor(currentScheme().onErrorContainer);
    warningRow->addWidget(warningText, 1);
    column->addWidget(warning);

    for (const QString &key : sections) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(iconLabel(backupSectionIcon(key), 18));
        line->addWidget(plainText(BackupSections::label(key), textStyle(TextRole::bodyMedium)), 1);
        column->addLayout(line);
    }

    auto *tile = new QVBoxLayout;
    tile->setSpacing(2);
    auto *backupFirst = new QCheckBox(tr("還原前先下載目前資料的備份（建議）"));
    backupFirst->setObjectName(QStringLiteral("backupFirst"));
    backupFirst->setChecked(true);
    tile->addWidget(backupFirst);
    auto *subtitle = plainText(tr("會先跳出儲存視窗；取消儲存就不會還原。"), textStyle(TextRole::bodySmall));
    subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    subtitle->setContentsMargins(26, 0, 0, 0);
    tile->addWidget(subtitle);
    column->addLayout(tile);
    return content;
}

} // namespace

// The content is created inside the base initialiser, so its check box can only be fetched
// afterwards by object name. This needs the base to have put the content under the dialog already,
// and the name to match the one in `confirmContent`; otherwise the pointer is null when the
// confirm button reads it.
RestoreConfirmDialog::RestoreConfirmDialog(const QStringList &sections, QWidget *parent)
    : AppDialog(tr("還原所選的 %1 個項目？").arg(sections.size()), lineIcon(Icon::backup),
                confirmContent(sections), parent),
      m_backupFirst(findChild<QCheckBox *>(QStringLiteral("backupFirst")))
{
    setDestructive(true);
    setMaxWidth(480);
    setScrollable(true);
    m_cancel = textButton(tr("取消"), this);
    m_confirm = new DangerButton(tr("清空並還原"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The choice must be stored before `accept`, because that runs `done`, which settles the
        // answer at once.
        m_once.chosen = RestoreConfirmAnswer{m_backupFirst->isChecked()};
        accept();
    });
    setActions({m_cancel, m_confirm});
}

// Covers a dialog destroyed without passing through `done`, for instance along with its parent, so
// that a waiting coroutine still gets an answer.
RestoreConfirmDialog::~RestoreConfirmDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void RestoreConfirmDialog::done(int result)
{
    // Any result but Accepted discards a stored choice, so cancelling answers with an empty
    // optional.
    if (result != QDialog::Accepted)
        m_once.chosen.reset();
    // Settled before the base closes the dialog but emitted after, so listeners run once it is
    // hidden. The flag keeps a repeated `done` from answering again.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// `sections` is taken by value so the coroutine frame owns its copy. `open` returns at once; the
// task then waits for the dialog's answer, and the dialog deletes itself on closing.
QCoro::Task<std::optional<RestoreConfirmAnswer>> showRestoreConfirmDialog(QWidget *context, QStringList sections)
{
    auto *dialog = new RestoreConfirmDialog(sections, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_return co_await AnswerAwaiter<RestoreConfirmDialog, std::optional<RestoreConfirmAnswer>>(dialog);
}

// ---- RestoreResultPanel

RestoreResultPanel::RestoreResultPanel(const QStringList &sections, const SectionCounts &restored, QWidget *parent)
    : QWidget(parent), m_lines(restoreResultLines(sections, restored))
{
    setObjectName(QStringLiteral("restoreResult"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(lineIcon(Icon::checkCircle, [] { return currentTheme().tokens.success; })));
    head->addWidget(plainText(tr("還原完成"), textStyle(TextRole::titleSmall)), 1);
    column->addLayout(head);
    for (const QString &line : std::as_const(m_lines)) {
        auto *text = plainText(line, textStyle(TextRole::bodyMedium));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // Decided by the sections asked for, not by the restored counts. It is used twice, because the
    // note comes before the hint on other pages and the button after it.
    const bool richMenu = sections.contains(QStringLiteral("richmenu"));
    if (richMenu) {
        m_draftNote = plainText(tr("圖文選單已還原為草稿，請到圖文選單重新發布。"),
                                textStyle(TextRole::bodyMedium).withWeight(600));
        m_draftNote->setWordWrap(true);
        column->addWidget(m_draftNote);
    }
    if (sections.contains(QStringLiteral("settings")) || sections.contains(QStringLiteral("knowledge"))) {
        m_otherPages = plainText(tr("其他頁面重新開啟時會顯示還原後的內容。"), textStyle(TextRole::bodySmall));
        m_otherPages->setWordWrap(true);
        m_otherPages->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        column->addWidget(m_otherPages);
    }
    if (richMenu) {
        m_richMenu = outlinedButton(tr("前往圖文選單"));
        // The panel is the connection's context, so the connection ends with it although the
        // lambda captures nothing.
        connect(m_richMenu, &QPushButton::clicked, this, [] { AppNav::go(QStringLiteral("line.richmenu")); });
        column->addWidget(m_richMenu, 0, Qt::AlignLeft);
    }
}

void RestoreResultPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTokens &tokens = currentTheme().tokens;
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge inside the widget: at a width of 200 the
    // shape runs from 0.5 to 199.5. Outside the rounded corners nothing is painted, so the parent
    // shows through.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, tokens.successContainer);
}

} // namespace tovalia

#include "moc_backup_widgets.cpp"
