#include "layout_check.h"

#include "screenshot_check.h"

#include "widgets/common/kit_text.h"
#include "widgets/common/placing_layout.h"
#include "widgets/shell/sidebar_tooltip.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace tovalia::test {

namespace {

constexpr int kSlack = 1; // pixels of rounding a layout may leave
constexpr int kRowSlack = 3; // pixels a label and a field of one row may differ in their centres

bool isQtInternal(const QWidget *w)
{
    // Qt's own parts, but not a scroll area's viewport, which holds what scrolls.
    const QString name = w->objectName();
    return (name.startsWith(QLatin1String("qt_")) && name != QLatin1String("qt_scrollarea_viewport")) || qobject_cast<const QScrollBar *>(w) ||
           w->inherits("QComboBoxPrivateContainer") || w->inherits("QLineEditIconButton") || w->inherits("QFocusFrame") ||
           w->inherits("QTipLabel") || w->inherits("QMenu");
}

// A widget laid out by one of its parent's layouts (rather than placed by hand as an overlay).
bool isLaidOut(const QWidget *w) { return placingLayout(w) != nullptr; }

// The viewport of a scroll area, in which the content may reach beyond what shows.
const QAbstractScrollArea *scrollAreaOfViewport(const QWidget *w)
{
    auto *area = w && w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w ? area : nullptr;
}

// Whether the whole text is offered in a tip: the widget's own or, where the mouse passes through
// it, one of the widget that takes the mouse over it (also a tip shown after a wait).
bool offersTip(const QWidget *w)
{
    const QWidget *receiver = w;
    for (const QWidget *at = w; at && !at->isWindow(); at = at->parentWidget())
        if (at->testAttribute(Qt::WA_TransparentForMouseEvents))
            receiver = at->parentWidget();
    for (const QWidget *at = w; at; at = at == receiver || at->isWindow() ? nullptr : at->parentWidget()) {
        if (!at->toolTip().isEmpty())
            return true;
        for (const DelayedToolTip *tip : at->findChildren<DelayedToolTip *>(Qt::FindDirectChildrenOnly))
            if (!tip->text().isEmpty())
                return true;
    }
    return false;
}

QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return {};
}

void checkText(const QWidget *w, QList<LayoutIssue> &issues)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // An empty field shows its placeholder whole, or the user reads half a hint.
        const QString hint = edit->placeholderText();
        if (!edit->text().isEmpty() || hint.isEmpty() || offersTip(w))
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        int room = contents.width() - 2 * 2; // the field's own margin either side of its text
        for (const QObject *child : edit->children()) // icons and the clear button take from the text
            if (auto *side = qobject_cast<const QWidget *>(child); side && side->isVisibleTo(edit) && !side->isWindow())
                room -= side->width();
        const int needed = edit->fontMetrics().horizontalAdvance(hint);
        if (room + kSlack < needed)
            issues << LayoutIssue{objectPath(w), QStringLiteral("placeholder \"%1\" needs %2 px, has %3").arg(hint).arg(needed).arg(room)};
        return;
    }
    const QString text = textOf(w);
    if (text.trimmed().isEmpty())
        return;
    const bool explained = offersTip(w);
    if (auto *kit = qobject_cast<const KitText *>(w)) {
        if (kit->isElided() && !explained)
            issues << LayoutIssue{objectPath(w), QStringLiteral("text \"%1\" is cut with an ellipsis and has no tool tip").arg(text)};
        else if (kit->hasHeightForWidth() && w->height() + kSlack < kit->heightForWidth(w->width()))
            issues << LayoutIssue{objectPath(w), QStringLiteral("text \"%1\" needs %2 px of height, has %3")
                                                     .arg(text).arg(kit->heightForWidth(w->width())).arg(w->height())};
        return;
    }
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        // Only a label that shows its text as rich text is left to its document; a plain one is
        // judged whatever its text holds.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich)
            return;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(w->width());
            if (needed > 0 && w->height() + kSlack < needed)
                issues << LayoutIssue{objectPath(w), QStringLiteral("wrapped text \"%1\" needs %2 px of height, has %3")
                                                         .arg(text).arg(needed).arg(w->height())};
        } else if (w->width() + kSlack < label->sizeHint().width() && !explained) {
            issues << LayoutIssue{objectPath(w), QStringLiteral("text \"%1\" needs %2 px, has %3")
                                                     .arg(text).arg(label->sizeHint().width()).arg(w->width())};
        }
        return;
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        // A button's text (and icon) fits in its hint less the padding either side it may lose.
        const int needed = button->fontMetrics().horizontalAdvance(text) +
                           (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        if (w->width() + kSlack < needed && !explained)
            issues << LayoutIssue{objectPath(w), QStringLiteral("button text \"%1\" needs %2 px, has %3")
                                                     .arg(text).arg(needed).arg(w->width())};
    }
}

void checkBody(const QWidget *w, QList<LayoutIssue> &issues)
{
    if (auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        if (view->model() && view->model()->rowCount(view->rootIndex()) > 0 && view->viewport()->height() <= kSlack)
            issues << LayoutIssue{objectPath(w), QStringLiteral("list of %1 rows shows no height").arg(view->model()->rowCount(view->rootIndex()))};
        return;
    }
    if (auto *scroll = qobject_cast<const QScrollArea *>(w)) {
        const QWidget *content = scroll->widget();
        if (content && content->isVisibleTo(scroll) && !content->findChildren<QWidget *>().isEmpty() &&
            scroll->viewport()->height() <= kSlack)
            issues << LayoutIssue{objectPath(w), QStringLiteral("scrolling body with content shows no height")};
        return;
    }
    if (w->layout() && w->height() <= 0) {
        for (const QObject *child : w->children()) {
            auto *cw = qobject_cast<const QWidget *>(child);
            if (cw && cw->isVisibleTo(w) && !cw->isWindow()) {
                issues << LayoutIssue{objectPath(w), QStringLiteral("laid-out body with content shows no height")};
                return;
            }
        }
    }
}

// A widget given less than the least it asks for is squeezed: a switch as a sliver, a field
// without room for a character.
void checkSqueezed(const QWidget *w, QList<LayoutIssue> &issues)
{
    if (w->isWindow() || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QLabel *>(w))
        return; // scrolling views take any size; labels are judged by their text
    // The least a layout gives it: its own minimum where one is set, else its minimum hint.
    const int least = w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
    if (least <= 0 || w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        return;
    if (w->width() + kSlack < least)
        issues << LayoutIssue{objectPath(w), QStringLiteral("squeezed to %1 px wide, needs at least %2")
                                                 .arg(w->width()).arg(least)};
}

void checkPlace(const QWidget *w, QList<LayoutIssue> &issues)
{
    const QWidget *parent = w->parentWidget();
    if (!parent || w->isWindow())
        return;
    const QRect g = w->geometry();
    if (const QAbstractScrollArea *area = scrollAreaOfViewport(parent)) {
        // Content of a scroll area may reach beyond its viewport only as far as it can be scrolled
        // (by its bar, or by the wheel or keys where the bar is hidden on purpose).
        const int reach = parent->width() + area->horizontalScrollBar()->maximum() - area->horizontalScrollBar()->value();
        if (g.right() + 1 > reach + kSlack)
            issues << LayoutIssue{objectPath(w), QStringLiteral("%1 px wider than its scroll view can scroll to")
                                                     .arg(g.right() + 1 - reach)};
        return;
    }
    // A shadow or glow that takes no input may reach past its parent: it is drawing, not content.
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->children().isEmpty())
        return;
    if (g.isEmpty())
        return;
    const QRect inside = parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (!inside.contains(g)) {
        issues << LayoutIssue{objectPath(w), QStringLiteral("lies outside its parent: %1,%2 %3×%4 in %5×%6")
                                                 .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                                 .arg(parent->width()).arg(parent->height())};
        return;
    }
    // What a layout places stays inside its margins: a widget that reaches into them was given
    // less room than it needs (a card past the page's margin, a row past its dialog's padding).
    // (A stacked layout gives each page its whole rect, whatever margins it holds.)
    if (!isLaidOut(w) || qobject_cast<const QStackedLayout *>(parent->layout()))
        return;
    // Measured where the layout places its items: the area it was last given (its own, as a
    // stacked page or a scroll area's content may not have had one yet: then its widget's).
    const QLayout *layout = parent->layout();
    const QRect area = layout->geometry().isValid() ? layout->geometry() : parent->contentsRect();
    const QRect content = area.marginsRemoved(layout->contentsMargins());
    if (!content.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(g))
        issues << LayoutIssue{objectPath(w), QStringLiteral("reaches past its parent's margins: %1,%2 %3×%4 in %5,%6 %7×%8")
                                                 .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                                 .arg(content.x()).arg(content.y()).arg(content.width()).arg(content.height())};
}

// The height at which a label of one line shows its text, in its parent's coordinates: the middle
// of the rows its glyphs cover as it paints. None for a label of more lines (or none).
std::optional<int> oneLineTextCentre(const QWidget *w)
{
    auto *label = qobject_cast<const QLabel *>(w);
    if (!label || label->text().trimmed().isEmpty() || label->text().contains(QLatin1Char('\n')))
        return std::nullopt;
    const int line = label->fontMetrics().height();
    if (auto *kit = qobject_cast<const KitText *>(label)) {
        if (kit->lineCountFor(label->contentsRect().width()) != 1)
            return std::nullopt;
    } else if (label->wordWrap() && label->heightForWidth(label->width()) >= 2 * line) {
        return std::nullopt;
    }
    const QImage image = const_cast<QLabel *>(label)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) > 0 && row[x] != row[0] ) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    }
    if (first < 0)
        return std::nullopt;
    return label->y() + int(std::lround((first + last + 1) / (2.0 * image.devicePixelRatio())));
}

// A control of one line that a label beside it names or explains.
bool isOneLineField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractButton *>(w);
}

// In a row (a horizontal layout), the text of a label and a field beside it share a centre line.
void checkRows(const QWidget *parent, QList<LayoutIssue> &issues)
{
    if (!parent->layout())
        return;
    QList<const QLayout *> pending{parent->layout()};
    while (!pending.isEmpty()) {
        const QLayout *layout = pending.takeLast();
        QList<const QWidget *> items;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->layout())
                pending << item->layout();
            if (QWidget *cw = item->widget(); cw && cw->isVisibleTo(parent) && !isQtInternal(cw) && cw->height() > 0)
                items << cw;
        }
        auto *box = qobject_cast<const QBoxLayout *>(layout);
        if (!box || (box->direction() != QBoxLayout::LeftToRight && box->direction() != QBoxLayout::RightToLeft))
            continue;
        for (const QWidget *label : items) {
            const std::optional<int> centre = oneLineTextCentre(label);
            if (!centre)
                continue;
            for (const QWidget *field : items) {
                if (!isOneLineField(field))
                    continue;
                const int fieldCentre = field->y() + field->height() / 2;
                if (std::abs(*centre - fieldCentre) > kRowSlack)
                    issues << LayoutIssue{objectPath(label), QStringLiteral("text sits %1 px %2 the centre of %3 beside it")
                                                                 .arg(std::abs(*centre - fieldCentre))
                                                                 .arg(*centre < fieldCentre ? QStringLiteral("above") : QStringLiteral("below"))
                                                                 .arg(objectPath(field))};
            }
        }
    }
}

void checkSiblings(const QWidget *parent, QList<LayoutIssue> &issues)
{
    QList<const QWidget *> laid;
    for (const QObject *child : parent->children()) {
        auto *cw = qobject_cast<const QWidget *>(child);
        if (cw && !cw->isWindow() && cw->isVisibleTo(parent) && !isQtInternal(cw) && isLaidOut(cw) &&
            cw->width() > 0 && cw->height() > 0)
            laid << cw;
    }
    for (qsizetype i = 0; i < laid.size(); ++i)
        for (qsizetype j = i + 1; j < laid.size(); ++j) {
            const QRect common = laid[i]->geometry() & laid[j]->geometry();
            if (common.width() > kSlack && common.height() > kSlack)
                issues << LayoutIssue{objectPath(laid[i]),
                                      QStringLiteral("overlaps its sibling %1 by %2×%3")
                                          .arg(objectPath(laid[j])).arg(common.width()).arg(common.height())};
        }
}

void visit(const QWidget *w, QList<LayoutIssue> &issues)
{
    checkPlace(w, issues);
    checkSqueezed(w, issues);
    checkBody(w, issues);
    checkText(w, issues);
    checkSiblings(w, issues);
    checkRows(w, issues);
    for (const QObject *child : w->children()) {
        auto *cw = qobject_cast<const QWidget *>(child);
        if (cw && !cw->isWindow() && cw->isVisibleTo(w) && !isQtInternal(cw))
            visit(cw, issues);
    }
}

} // namespace

QString objectPath(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : QLatin1Char('#') + w->objectName());
    return parts.join(QLatin1Char('/'));
}

QList<LayoutIssue> layoutIssues(QWidget *window)
{
    QList<LayoutIssue> issues;
    if (!window || !window->isVisible())
        return {LayoutIssue{window ? objectPath(window) : QStringLiteral("(none)"), QStringLiteral("is not shown")}};
    // Let pending layout requests run, as they would before the user sees the window.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    visit(window, issues);
    return issues;
}

bool checkLayout(QWidget *window, const QString &name)
{
    // What the window was just given is laid out an event later (a widget added to a shown layout
    // is shown by a posted call, a new size by a posted layout request): issues count once they
    // outlast the events already posted, and a busy machine gets a few seconds for them.
    QList<LayoutIssue> issues = layoutIssues(window);
    if (!issues.isEmpty()) {
        const QPointer<QWidget> watched(window);
        (void)QTest::qWaitFor([&] { return !watched || (issues = layoutIssues(window)).isEmpty(); }, 5000);
        if (!watched) {
            qWarning().noquote() << "layout:" << name << "— the window was closed while it was laid out";
            return false;
        }
    }
    if (issues.isEmpty())
        return true;
    for (const LayoutIssue &issue : issues)
        qWarning().noquote() << "layout:" << name << issue.path << "—" << issue.what;
    if (window && window->isVisible()) {
        const QString dir = screenshotDir(QStringLiteral("layout-check"));
        if (!dir.isEmpty())
            saveScreenshot(window->grab().toImage(), dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return false;
}

} // namespace tovalia::test
