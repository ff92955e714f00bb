/*
 * Builds two blocks of the rich-menu editor, a box listing the errors to fix and a panel for
 * several selected areas, and decides which key presses go to the page's shortcuts. Both widgets
 * lay themselves out once, in their constructors, from the state and lists they are given, and
 * nothing here updates them afterwards, so a changed selection or issue list needs a new widget.
 * Clicks change no data here: each handler checks that the state is still there and passes the
 * command to RichMenuState. Key events take the same route, together with a flag telling whether
 * the user is typing in a field.
 */
#include "widgets/richmenu/richmenu_editor_panels.h"

#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <tuple>

namespace tovalia {

namespace {

// Upper limit of issue lines in the summary; the errors beyond it are only counted in one closing
// line.
constexpr int kShownIssues = 4;

// An issue line that opens its place when clicked.
class IssueEntry : public KitText {
public:
    // The click is delivered through a std::function instead of a signal, so this local class
    // needs no Q_OBJECT and no moc run.
    IssueEntry(const QString &text, std::function<void()> open)
        : KitText(text, textStyle(TextRole::bodySmall)), m_open(std::move(open))
    {
        // Plain text keeps Qt from reading characters such as "<" in an issue's text as markup.
        setTextFormat(Qt::PlainText);
        setMaxLines(2);
        setCursor(Qt::PointingHandCursor);
        setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only while the pointer is still inside, so pressing on the line and
        // dragging off it cancels the click. An empty callback is skipped, because calling an
        // empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
        KitText::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_open;
};

// A caption row: the caption in the label style and an optional control at its right.
QWidget *sectionRow(const QString &caption, QWidget *control = nullptr)
{
    // The row starts without a parent; the layout that the caller adds it to gives it one, and the
    // row in turn becomes the parent of its control.
    auto *row = new QWidget;
    row->setMinimumHeight(28);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new KitText(caption, textStyle(TextRole::labelMedium));
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    layout->addWidget(label, 1);
    if (control)
        layout->addWidget(control, 0, Qt::AlignTop);
    return row;
}

// The tinted box of the range line.
class TintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The colour is read at each paint, so a repaint after a theme change picks up the new
        // tint.
        p.fillPath(path, currentTokens().subtleFill);
    }
};

// A compact command button that shows a short caption; `label` is its tooltip and accessible name.
QToolButton *glyphButton(const QString &caption, const QString &label)
{
    // The icon is left empty because the text-only style below shows just the caption.
    QToolButton *b = iconButton(QIcon(), label, 20);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(32);
    return b;
}

} // namespace

bool richMenuInTextField()
{
    // Climbs from the focused widget through its parents, since focus may sit on a child inside an
    // editor. The nearest text editor decides: a read-only one answers false at once and its
    // parents are not asked. With no focused widget the loop does not run and the answer is false.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return !line->isReadOnly();
        if (auto *text = qobject_cast<QTextEdit *>(w))
            return !text->isReadOnly();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (qobject_cast<QAbstractSpinBox *>(w))
            return true;
    }
    return false;
}

bool richMenuPageKey(RichMenuState *state, QKeyEvent *event)
{
    // Qt also sends QKeyEvent objects for releases and shortcut overrides; letting those through
    // would run a command more than once for one key stroke.
    if (!state || event->type() != QEvent::KeyPress)
        return false;
    // The result tells the caller whether the state took the key. The typing flag goes along so
    // that the state can leave keys to the field being edited.
    return state->handlePageKey(event->key(), event->modifiers(), richMenuInTextField());
}

// ---- RmIssueSummary

RmIssueSummary::RmIssueSummary(RichMenuState *state, const RichMenuIssueList &errors, QWidget *parent)
    : QFrame(parent), m_state(state)
{
    setObjectName(QStringLiteral("rmIssueSummary"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(lineIcon(Icon::error, currentScheme().error).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = new KitText(tr("請先修正 %1 個問題").arg(errors.size()), textStyle(TextRole::titleSmall));
    m_title->setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
    column->addWidget(m_title);
    // The template argument is spelled out because size() gives qsizetype and the limit is an int,
    // from which std::min could not deduce one type.
    for (qsizetype i = 0; i < std::min<qsizetype>(errors.size(), kShownIssues); ++i) {
        // Copied by value, as the click handler outlives this loop and the caller's list.
        const RichMenuIssue issue = errors.at(i);
        // A guarded pointer turns null when the state is destroyed, so a late click does nothing.
        QPointer<RichMenuState> target(state);
        auto *entry = new IssueEntry(QStringLiteral("・") + (state ? state->issueText(issue) : issue.toString()),
                                     [target, issue] {
                                         if (target)
                                             target->gotoIssue(issue);
                                     });
        m_entries.append(entry);
        column->addWidget(entry);
    }
    // With 6 errors the title says 6, four lines are shown and this line reports the remaining 2;
    // with 4 or fewer it is not created.
    if (errors.size() > kShownIssues) {
        m_more = new KitText(tr("…還有 %1 個").arg(errors.size() - kShownIssues), textStyle(TextRole::bodySmall));
        m_more->setColorFn([](const AppTheme &t) { return t.scheme.onErrorContainer; });
        column->addWidget(m_more);
    }
    row->addLayout(column, 1);

    m_close = iconButton(lineIcon(Icon::close), tr("隱藏"), 18);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Only the flag in the state changes; the box does not hide itself.
        if (m_state)
            m_state->setShowIssues(false);
    });
    row->addWidget(m_close, 0, Qt::AlignTop);
}

void RmIssueSummary::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, t.scheme.errorContainer);
    p.strokePath(path, QPen(withAlpha(t.scheme.error, 0.4), 1));
}

// ---- RmMultiPanel

RmMultiPanel::RmMultiPanel(RichMenuState *state, const QList<int> &selected, const RichMenuIssueList &pageIssues,
                           QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("rmMultiPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const std::optional<RichMenu> page = state ? state->cur() : std::nullopt;
    QList<RichMenuArea> chosen;
    // Indexes outside the page's areas are dropped, so a selection that no longer matches the page
    // cannot read past the list.
    if (page)
        for (int i : selected)
            if (i >= 0 && i < page->areas.size())
                chosen.append(page->areas.at(i));

    auto *box = new TintBox;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    // With no valid area the default box is shown and unionOf is not called on an empty list.
    const RmBox range = chosen.isEmpty() ? RmBox{} : RmBox::unionOf(chosen);
    m_range = new KitText(tr("範圍 X %1  Y %2  ·  %3 × %4")
                              .arg(range.left)
                              .arg(range.top)
                              .arg(range.width())
                              .arg(range.height()),
                          textStyle(TextRole::bodySmall));
    boxRow->addWidget(m_range);
    column->addWidget(box);
    column->addSpacing(10);

    // A missing state counts as locked: the range and the list of areas still appear, but no
    // command button is created.
    const bool locked = !state || state->locked();
    if (!locked) {
        const bool toCanvas = state->alignToCanvas();
        // The button names the reference to switch to, while the caption beside it names the one
        // in use.
        m_reference = textButton(toCanvas ? tr("改成第一個") : tr("改成畫布"));
        connect(m_reference, &QPushButton::clicked, this, [this] {
            if (m_state)
                m_state->setAlignToCanvas(!m_state->alignToCanvas());
        });
        column->addWidget(sectionRow(tr("對齊（%1）").arg(toCanvas ? tr("以畫布為基準") : tr("以第一個選取的區塊為基準")),
                                     m_reference));
        column->addSpacing(10);
        auto *alignRow = new QHBoxLayout;
        alignRow->setSpacing(4);
        // The centre glyph is the same for both directions, so the tooltip is what tells the two
        // buttons apart.
        const std::array<std::tuple<QString, QString, RmAlign>, 6> aligns{{
            {tr("左"), tr("靠左對齊"), RmAlign::Left},
            {tr("中"), tr("水平置中"), RmAlign::HCenter},
            {tr("右"), tr("靠右對齊"), RmAlign::Right},
            {tr("上"), tr("靠上對齊"), RmAlign::Top},
            {tr("中"), tr("垂直置中"), RmAlign::VMiddle},
            {tr("下"), tr("靠下對齊"), RmAlign::Bottom},
        }};
        for (const auto &[glyph, tip, kind] : aligns) {
            QToolButton *b = glyphButton(glyph, tip);
            // The init capture copies the value; a structured binding cannot be captured by plain
            // name in C++17.
            connect(b, &QToolButton::clicked, this, [this, kind = kind] {
                if (m_state)
                    m_state->align(kind);
            });
            alignRow->addWidget(b);
            m_align.append(b);
        }
        alignRow->addStretch(1);
        column->addLayout(alignRow);
        column->addSpacing(10);

        column->addWidget(sectionRow(tr("平均分配")));
        column->addSpacing(10);
        auto *spreadRow = new QHBoxLayout;
        spreadRow->setSpacing(8);
        // Spreading evenly needs an area between two outer ones, so with two selected the buttons
        // are disabled and their tooltip gives the reason.
        const bool enough = selected.size() >= 3;
        for (bool horizontal : {true, false}) {
            const QString tip = !enough ? tr("至少選 3 個") : horizontal ? tr("水平平均分配") : tr("垂直平均分配");
            QToolButton *b = glyphButton(horizontal ? tr("水平") : tr("垂直"), tip);
            b->setObjectName(horizontal ? QStringLiteral("rmDistributeH") : QStringLiteral("rmDistributeV"));
            b->setProperty("outlined", true);
            b->setEnabled(enough);
            connect(b, &QToolButton::clicked, this, [this, horizontal] {
                if (m_state)
                    m_state->distribute(horizontal);
            });
            spreadRow->addWidget(b);
            m_distribute.append(b);
        }
        spreadRow->addStretch(1);
        column->addLayout(spreadRow);
        column->addSpacing(14);

        auto *commandRow = new QHBoxLayout;
        commandRow->setSpacing(8);
        m_copy = outlinedButton(tr("複製"));
        m_copy->setIcon(lineIcon(Icon::copy));
        connect(m_copy, &QPushButton::clicked, this, [this] {
            if (m_state)
                m_state->duplicateSelected();
        });
        m_delete = outlinedButton(tr("刪除 %1 個").arg(selected.size()));
        m_delete->setIcon(lineIcon(Icon::trash, [] { return currentScheme().error; }));
        connect(m_delete, &QPushButton::clicked, this, [this] {
            if (m_state)
                m_state->deleteSelected();
        });
        commandRow->addWidget(m_copy);
        commandRow->addWidget(m_delete);
        commandRow->addStretch(1);
        column->addLayout(commandRow);
        column->addSpacing(14);
    }

    column->addWidget(sectionRow(tr("選取的區塊")));
    column->addSpacing(10);
    const QStringList pageNames = state && state->group() ? state->group()->pageNames() : QStringList();
    for (int i : selected) {
        if (!page || i < 0 || i >= page->areas.size())
            continue;
        const RichMenuArea &a = page->areas.at(i);
        const QString label = a.action.label.trimmed().isEmpty() ? tr("未命名") : a.action.label.trimmed();
        bool error = false;
        bool warning = false;
        // An issue marks the row only if its areaIndex is this area's index. Both flags can be set
        // by different issues, and the error colour then wins over the warning colour.
        for (const RichMenuIssue &issue : pageIssues)
            if (issue.areaIndex == i)
                (issue.warning ? warning : error) = true;
        // Areas are numbered from 1, so index 0 reads as 1. Passing three strings to one arg()
        // call fills the places in a single pass; chained calls would also replace a "%2" or "%3"
        // typed into a label.
        auto *row = new KitText(tr("區塊 %1・%2・%3").arg(QString::number(i + 1), label, a.action.summaryWith(pageNames)),
                                textStyle(TextRole::bodySmall));
        row->setTextFormat(Qt::PlainText);
        row->setMaxLines(1);
        row->setColorFn([error, warning](const AppTheme &t) {
            return error ? t.scheme.error : warning ? t.tokens.onWarningContainer : t.scheme.onSurface;
        });
        column->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so the rows stay at the top when the panel is taller than its
    // content.
    column->addStretch(1);
}

} // namespace tovalia

#include "moc_richmenu_editor_panels.cpp"
