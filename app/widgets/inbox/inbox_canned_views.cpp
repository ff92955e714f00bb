/*
 * Checks and normalises a canned reply's slash command and paints the small widgets that show
 * replies. Typed text passes through a character filter, is turned into its stored form, and is
 * then tested against the format rule and the other replies' shortcuts. The tag measures and
 * paints with one shared font, while the tile builds its labels once and paints just the selection
 * or hover background behind them. The empty and error states are configured EmptyState widgets,
 * the latter with a retry button that calls back to its creator.
 */
#include "widgets/inbox/inbox_canned_views.h"

#include "theme/theme_manager.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Free functions have no tr() of their own, so the translation context is named here.
QString trv(const char *text) { return QCoreApplication::translate("CannedReplyViews", text); }

// Counts the characters after the slash; storedShortcut() adds the slash later.
constexpr int kShortcutMax = 20;

} // namespace

// ---- The slash-command field ----

QString filterShortcutInput(const QString &typed)
{
    // Dropped characters don't use up the limit: "/Hi there" gives "Hithere", 7 of 20. Upper case
    // is kept here and lowered by storedShortcut().
    QString out;
    for (const QChar c : typed) {
        if (out.size() >= kShortcutMax)
            break;
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, because QChar's letter tests would also let Chinese or accented
        // letters through.
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
            u == u'-')
            out.append(c);
    }
    return out;
}

QString storedShortcut(const QString &field)
{
    // Expects the field without its slash, since one is always put in front: " Hello " becomes
    // "/hello".
    const QString t = field.trimmed();
    return t.isEmpty() ? QString() : u'/' + t.toLower();
}

std::optional<QString> shortcutProblem(const QString &field, const QList<CannedReply> &items, qint64 editingId)
{
    // Works on the stored form, so "Hello" in the field clashes with a saved "/hello". A blank
    // field is no problem, as a reply may go without a shortcut.
    const QString sc = storedShortcut(field);
    if (sc.isEmpty())
        return std::nullopt;
    if (!CannedReply::shortcutValid(sc))
        return trv("只能用英文小寫、數字、- 或 _，最多 20 字");
    // While editing, the reply's own entry is skipped, or saving it with its shortcut unchanged
    // would report a clash with itself.
    for (const CannedReply &r : items)
        if ((editingId == 0 || r.id != editingId) && r.shortcut == sc)
            return trv("已被「") + r.title + trv("」使用");
    return std::nullopt;
}

// ---- ShortcutTag ----

ShortcutTag::ShortcutTag(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QFont ShortcutTag::tagFont()
{
    // Used by both sizeHint() and paintEvent(); a different font in either would clip the text or
    // leave it loose in its box.
    QFont f = monospaceFont(textStyle(TextRole::labelSmall));
    f.setPixelSize(12);
    return f;
}

QSize ShortcutTag::sizeHint() const
{
    const QFontMetricsF fm(tagFont());
    // Rounds up so that fractional widths aren't cut, then adds 6 px on each side and 2 px above
    // and below: an advance of 41.3 gives 42 + 12 = 54.
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 12, int(std::ceil(fm.height())) + 4);
}

void ShortcutTag::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.tokens.border, 1));
    p.setBrush(t.tokens.subtleFill);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(tagFont());
    p.setPen(t.scheme.onSurface);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- Empty and error states ----

QWidget *cannedEmpty(const QIcon &icon, const QString &title, const QString &text, QWidget *action, QWidget *parent)
{
    EmptyState::Options o;
    o.action = action;
    o.groupKey = u"service"_s;
    o.compact = true;
    return new EmptyState(icon, title, text, o, parent);
}

QWidget *cannedErrorBox(const QString &message, std::function<void()> onRetry, QWidget *parent)
{
    QPushButton *retry = filledButton(trv("重試"));
    retry->setIcon(lineIcon(Icon::refresh, currentScheme().onPrimary));
    EmptyState::Options o;
    o.action = retry;
    o.color = currentScheme().error;
    o.compact = true;
    auto *state = new EmptyState(lineIcon(Icon::cloudOff), trv("無法載入罐頭回覆"), message, o, parent);
    // The state view is the connection's context, so the callback is dropped together with it. An
    // empty callback makes the button do nothing.
    QObject::connect(retry, &QPushButton::clicked, state, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    return state;
}

// ---- CannedReplyTile ----

CannedReplyTile::CannedReplyTile(const CannedReply &reply, bool selected, bool dense, QWidget *parent)
    : KitPressable(parent), m_reply(reply), m_selected(selected)
{
    setClickable(true);
    setAccessibleName(reply.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, dense ? 6 : 8, 10, dense ? 6 : 8);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *title = new KitText(reply.title, textStyle(TextRole::bodyMedium).withWeight(600), this);
    title->setMaxLines(1);
    // The title takes the spare width; shortcut and category keep their own, and each is left out
    // when empty.
    top->addWidget(title, 1);
    if (!reply.shortcut.isEmpty())
        top->addWidget(new ShortcutTag(reply.shortcut, this), 0, Qt::AlignVCenter);
    if (!reply.category.isEmpty()) {
        auto *category = new KitText(reply.category, textStyle(TextRole::bodySmall), this);
        category->setMaxLines(1);
        category->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        top->addWidget(category, 0, Qt::AlignVCenter);
    }
    column->addLayout(top);
    m_text = new KitText(reply.text, textStyle(TextRole::bodySmall), this);
    m_text->setMaxLines(dense ? 1 : 2);
    m_text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_text);
}

void CannedReplyTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void CannedReplyTile::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    // Selection wins over hover, and a row with neither paints nothing, so its parent's background
    // shows through.
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = t.tokens.selectedFill;
    else if (isHovered())
        fill = t.hoverColor();
    if (fill.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---- Template variables ----

QList<TemplateVariable> cannedReplyVariables()
{
    QList<TemplateVariable> out;
    for (const QString &variable : CannedReply::variables())
        out.append({variable, CannedReply::variableHint(variable)});
    return out;
}

} // namespace tovalia

#include "moc_inbox_canned_views.cpp"
