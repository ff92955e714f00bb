/*
 * Each control of the grid dialog writes one choice into m_setup and calls recompute(), which has
 * computeRichMenuGrid work out a new m_outcome and pushes it back into the preview, the status
 * line, the steppers, the track fields and the apply button. The controls hold no truth of their
 * own, so m_setup and m_outcome are the state to follow. Apply stores the outcome's result in
 * m_once and accepts; done() or the destructor then emits answered. openRichMenuGrid connects that
 * signal to the page state, handing over the key and areas taken when the dialog opened.
 */
#include "widgets/richmenu/richmenu_grid_dialog.h"

#include "models/richmenu/rich_menu_state.h"
#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Shared by the preview's size hint and the dialog's maximum width, which adds 48 to it, so the
// two change together.
constexpr int kContentWidth = 640;
constexpr int kFieldWidth = 84;

// Runs while the base class is being constructed, before the dialog has any members to fill. It
// therefore hands over an empty widget, and buildBody() finds it again by this object name; the
// two strings must stay the same.
QWidget *gridBody()
{
    auto *body = new QWidget;
    body->setObjectName(u"rmGridBody"_s);
    return body;
}

// The accessible name set here is only the bare tip. RmGridStepper replaces it with one that
// starts with its caption, since the row and column steppers would otherwise have buttons of the
// same name.
QToolButton *stepButton(Icon icon, const QString &tip)
{
    auto *b = new QToolButton;
    b->setIcon(lineIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 28);
    b->setToolTip(plainToolTip(tip));
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// ---- Stepper

RmGridStepper::RmGridStepper(const QString &caption, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *label = new KitText(caption, textStyle(TextRole::labelLarge));
    m_minus = stepButton(Icon::remove, tr("減少"));
    m_minus->setAccessibleName(caption + u' ' + tr("減少"));
    m_plus = stepButton(Icon::add, tr("增加"));
    m_plus->setAccessibleName(caption + u' ' + tr("增加"));
    m_number = new KitText(QString(), textStyle(TextRole::titleSmall));
    m_number->setTextAlignment(Qt::AlignCenter);
    m_number->setMinimumWidth(22);
    m_number->setAccessibleName(caption);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addSpacing(2);
    row->addWidget(m_minus, 0, Qt::AlignVCenter);
    row->addWidget(m_number, 0, Qt::AlignVCenter);
    row->addWidget(m_plus, 0, Qt::AlignVCenter);
    // A click reports the wanted value and leaves m_value as it is. The number moves only when the
    // receiver calls setValue(), so the display can't run ahead of the dialog's setup.
    connect(m_minus, &QToolButton::clicked, this, [this] { Q_EMIT stepped(m_value - 1); });
    connect(m_plus, &QToolButton::clicked, this, [this] { Q_EMIT stepped(m_value + 1); });
    // Gives the number its first text and disables the minus button, as 1 is the lowest count.
    setValue(1);
}

// Clamps to 1..kMaxTracks and disables the button that would leave that range. It emits nothing,
// so recompute() can call it after every change without starting another round.
void RmGridStepper::setValue(int value)
{
    m_value = std::clamp(value, 1, RmGridSetup::kMaxTracks);
    m_number->setText(QString::number(m_value));
    m_minus->setEnabled(m_value > 1);
    m_plus->setEnabled(m_value < RmGridSetup::kMaxTracks);
}

// ---- Preview

RmGridPreview::RmGridPreview(int pageHeight, QWidget *parent)
    : QWidget(parent), m_pageHeight(std::max(1, pageHeight))
{
    // The page height is kept at 1 or more in the initializer because pageRect() divides by it.
    setObjectName(u"rmGridPreview"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps its own copy of the outcome, because painting happens later, when the dialog may already
// have computed another one.
void RmGridPreview::setOutcome(const RmGridOutcome &outcome)
{
    m_outcome = outcome;
    update();
}

// Height that keeps the page's proportions, capped at kMaxHeight. For a page half as tall as it is
// wide, a width of 640 asks for 320 and gets 260, while a width of 120 gets 60.
int RmGridPreview::heightForWidth(int width) const
{
    return std::min(kMaxHeight, int(std::lround(double(width) * m_pageHeight / kRichMenuWidth)));
}

QSize RmGridPreview::sizeHint() const { return QSize(kContentWidth, heightForWidth(kContentWidth)); }

QSize RmGridPreview::minimumSizeHint() const { return QSize(120, heightForWidth(120)); }

// The largest rectangle of the page's proportions that fits the widget, centred. With a page half
// as tall as wide in a widget of 640×260, the height is min(260, 320) = 260, the width 520 and the
// left edge (640 - 520) / 2 = 60.
QRectF RmGridPreview::pageRect() const
{
    const double h = std::min<double>(height(), double(width()) * m_pageHeight / kRichMenuWidth);
    const double w = h * kRichMenuWidth / m_pageHeight;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void RmGridPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    const ColorScheme &c = theme.scheme;
    const QRectF page = pageRect();
    // One factor serves both axes because pageRect() keeps the page's proportions; mapped() uses
    // it to turn page units into widget coordinates.
    const double s = page.width() / kRichMenuWidth;
    const auto mapped = [&page, s](int x, int y, int w, int h) {
        return QRectF(page.left() + x * s, page.top() + y * s, w * s, h * s);
    };

    p.fillRect(page, theme.tokens.subtleFill);
    // The staying areas are drawn first, so the bounds and the new cells lie on top of them where
    // they overlap.
    p.setPen(QPen(withAlphaFactor(c.outline, 0.5), 1));
    p.setBrush(withAlphaFactor(c.outlineVariant, 0.35));
    for (const RichMenuArea &a : std::as_const(m_outcome.staying))
        p.drawRect(mapped(a.x, a.y, a.w, a.h).adjusted(1, 1, -1, -1));

    // Without a result only the page, the staying areas and the bounds in the error colour are
    // drawn. The return below must stay ahead of the code that dereferences the result.
    const bool failed = !m_outcome.result.has_value();
    const RmBox &b = m_outcome.bounds;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(failed ? c.error : c.primary, 1.5));
    p.drawRect(mapped(b.left, b.top, b.width(), b.height()));
    if (failed)
        return;

    const QList<RichMenuArea> &areas = m_outcome.result->areas;
    // These are positions in the result's full area list, which may hold staying areas too. The
    // number shown is the position in this list plus one, not the area's index on the page.
    const QList<int> &cells = m_outcome.result->newIndices;
    for (int k = 0; k < int(cells.size()); ++k) {
        const RichMenuArea &a = areas.at(cells.at(k));
        // The inset leaves a visible gap between cells that touch on the page. A cell drawn 3
        // pixels wide or less has nothing left after losing 1.5 on each side and is skipped, which
        // also keeps the text scale below positive.
        const QRectF r = mapped(a.x, a.y, a.w, a.h).adjusted(1.5, 1.5, -1.5, -1.5);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const bool even = k % 2 == 0;
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        p.fillPath(path, withAlphaFactor(even ? c.primaryContainer : c.secondaryContainer, 0.95));

        // The number above the size, scaled down until both fit the cell.
        const QString number = QString::number(k + 1);
        // The size is given in page units, not in the preview's pixels.
        const QString size = u"%1×%2"_s.arg(a.w).arg(a.h);
        QFont bold = appFont(TextRole::labelLarge);
        bold.setWeight(QFont::Bold);
        QFont small = appFont(TextRole::labelSmall);
        const QFontMetricsF bm(bold);
        const QFontMetricsF sm(small);
        const double needW = std::max(bm.horizontalAdvance(number), sm.horizontalAdvance(size)) + 4;
        const double needH = bm.height() + sm.height();
        // The tighter direction decides, and text is never enlarged. If the text needs 60×32 and
        // the cell is 30×40, the factors are 0.5 and 1.25, so both lines are drawn at half size.
        // Below 0.35 the text is left out and the coloured cell stays.
        const double scale = std::min({1.0, r.width() / needW, r.height() / needH});
        if (scale < 0.35)
            continue;
        p.save();
        // With the origin at the cell's centre, scaling shrinks the text block towards that
        // centre. That is why both text rectangles start at -needW / 2 and -needH / 2.
        p.translate(r.center());
        p.scale(scale, scale);
        p.setPen(even ? c.onPrimaryContainer : c.onSecondaryContainer);
        p.setFont(bold);
        p.drawText(QRectF(-needW / 2, -needH / 2, needW, bm.height()), Qt::AlignCenter, number);
        p.setFont(small);
        p.drawText(QRectF(-needW / 2, -needH / 2 + bm.height(), needW, sm.height()), Qt::AlignCenter, size);
        p.restore();
    }
}

// ---- Dialog

RichMenuGridDialog::RichMenuGridDialog(const QString &size, const QList<RichMenuArea> &areas,
                                       std::optional<int> selected, QWidget *parent)
    : AppDialog(tr("格線產生器"), lineIcon(Icon::gridView), gridBody(), parent), m_size(size), m_areas(areas),
      m_selected(selected), m_setup(richMenuGridStart(size, areas, selected))
{
    // Order matters from here on: the input lists are filled first, then the body and the apply
    // button are built, and recompute() comes last because it writes to all of these widgets.
    setObjectName(u"rmGridDialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(kContentWidth + 48);
    setScrollable(true);
    setShowClose(true);
    // Gives every possible track an entry, used or not, because the handlers in buildSection()
    // index these lists directly by field number.
    for (int i = 0; i < RmGridSetup::kMaxTracks; ++i) {
        m_setup.rowInputs.append(QString());
        m_setup.columnInputs.append(QString());
    }
    buildBody();
    QPushButton *cancel = textButton(tr("取消"), this);
    m_apply = filledButton(tr("套用"), this);
    m_apply->setIcon(lineIcon(Icon::check, [] { return currentScheme().onPrimary; }));
    m_apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The chosen result is stored before accept(), since accept() leads to done(), which sends out
    // whatever m_once then holds.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (!m_outcome.result)
            return;
        m_once.chosen = m_outcome.result;
        accept();
    });
    setActions({cancel, m_apply});
    recompute();
}

// Covers a dialog destroyed without passing through done(), for example along with its parent, so
// that a waiting receiver still hears an end. The signal has to be emitted here, while m_once and
// the class's own part of the object still exist.
RichMenuGridDialog::~RichMenuGridDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// Accepting and rejecting both end here. The answer is settled before the base class ends the
// dialog and emitted after it, and only if settle() reports that this was the first time.
void RichMenuGridDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// ---- Dialog body

void RichMenuGridDialog::buildBody()
{
    // The layout must be in place before buildSection() runs, which fetches it from the body and
    // appends to it. The order of the calls below is the order on screen.
    auto *body = findChild<QWidget *>(u"rmGridBody"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_preview = new RmGridPreview(richMenuHeight(m_size), body);
    column->addWidget(m_preview);
    m_status = new KitText(QString(), textStyle(TextRole::bodyMedium), body);
    m_status->setObjectName(u"rmGridStatus"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // Counts and the kind of sizes.
    auto *countsBox = new QWidget(body);
    auto *counts = new FlowLayout(countsBox, 20, 8);
    m_rows = new RmGridStepper(tr("列數"), countsBox);
    m_rows->setObjectName(u"rmGridRows"_s);
    m_columns = new RmGridStepper(tr("欄數"), countsBox);
    m_columns->setObjectName(u"rmGridColumns"_s);
    m_mode = new SegmentedControl({{tr("比例"), {}}, {tr("像素"), {}}}, countsBox);
    m_mode->setObjectName(u"rmGridMode"_s);
    m_mode->setSize(SegmentedControl::Size::compact);
    m_mode->segment(0)->setToolTip(plainToolTip(tr("例如 1 : 2 : 1")));
    m_mode->segment(1)->setToolTip(plainToolTip(tr("輸入實際像素；空白的格自動平分剩下的空間")));
    counts->addWidget(m_rows);
    counts->addWidget(m_columns);
    counts->addWidget(m_mode);
    column->addWidget(countsBox);
    connect(m_rows, &RmGridStepper::stepped, this, [this](int v) {
        // The buttons are disabled at the limits, but the signal itself can carry 0 or kMaxTracks
        // + 1, so the value is clamped again before it counts tracks.
        m_setup.rows = std::clamp(v, 1, RmGridSetup::kMaxTracks);
        recompute();
    });
    connect(m_columns, &RmGridStepper::stepped, this, [this](int v) {
        m_setup.columns = std::clamp(v, 1, RmGridSetup::kMaxTracks);
        recompute();
    });
    connect(m_mode, &SegmentedControl::chosen, this, [this](int index) {
        m_setup.pixels = index == 1;
        recompute();
    });

    buildSection(m_rowSection, tr("自訂列高"), true, body);
    buildSection(m_columnSection, tr("自訂欄寬"), false, body);

    // What the grid replaces.
    auto *scopeLabel = new KitText(tr("產生方式"), textStyle(TextRole::labelLarge), body);
    column->addWidget(scopeLabel);
    m_scopes = new QButtonGroup(this);
    const auto addScope = [this, body, column](const QString &text, RmGridScope scope) {
        auto *radio = new QRadioButton(text, body);
        radio->setCursor(Qt::PointingHandCursor);
        // The scope's numeric value serves as the button id, which lets the idClicked handler cast
        // the id straight back.
        m_scopes->addButton(radio, int(scope));
        column->addWidget(radio, 0, Qt::AlignLeft);
        return radio;
    };
    // Without a usable selected area this option is not created and m_inside stays null.
    if (richMenuGridHasSelected(m_areas, m_selected))
        m_inside = addScope(tr("在選取的區塊範圍內（取代該區塊）"), RmGridScope::insideSelected);
    m_replace = addScope(tr("整個選單，取代所有區塊"), RmGridScope::replaceAll);
    m_add = addScope(tr("整個選單，加入現有區塊"), RmGridScope::add);
    // The starting scope must have a button by now; insideSelected has one only if the option
    // above was added. idClicked reports user clicks only, so setting the check here changes
    // nothing in m_setup.
    m_scopes->button(int(m_setup.scope))->setChecked(true);
    connect(m_scopes, &QButtonGroup::idClicked, this, [this](int id) {
        m_setup.scope = RmGridScope(id);
        recompute();
    });

    m_keep = new QCheckBox(body);
    m_keep->setObjectName(u"rmGridKeepActions"_s);
    // Set before the connection below, so the starting value doesn't trigger recompute() while the
    // body is still being built.
    m_keep->setChecked(m_setup.keepActions);
    m_keep->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_keep, 0, Qt::AlignLeft);
    connect(m_keep, &QCheckBox::toggled, this, [this](bool on) {
        m_setup.keepActions = on;
        recompute();
    });
}

// Creates the fields for all kMaxTracks tracks once; refreshSection() only shows or hides them.
// Text typed for rows 3 and 4 is thus still there when the count goes from 4 to 2 and back.
void RichMenuGridDialog::buildSection(TrackSection &section, const QString &caption, bool rows, QWidget *parent)
{
    auto *column = qobject_cast<QVBoxLayout *>(parent->layout());
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(6);
    section.box = new QCheckBox(caption, parent);
    section.box->setCursor(Qt::PointingHandCursor);
    section.hint = mutedKitText(QString(), TextRole::bodySmall, parent);
    head->addWidget(section.box, 0, Qt::AlignVCenter);
    head->addWidget(section.hint, 1, Qt::AlignVCenter);
    column->addLayout(head);

    section.fieldsBox = new QWidget(parent);
    auto *fields = new FlowLayout(section.fieldsBox, 12, 8);
    const QString unit = rows ? tr("列") : tr("欄");
    for (int i = 0; i < RmGridSetup::kMaxTracks; ++i) {
        auto *cell = new QWidget(section.fieldsBox);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *number = mutedKitText(QString::number(i + 1), TextRole::labelMedium, cell);
        auto *field = new QLineEdit(cell);
        field->setFixedWidth(kFieldWidth);
        field->setAccessibleName(tr("第 %1 %2").arg(i + 1).arg(unit));
        number->setBuddy(field);
        auto *suffix = mutedKitText(u"px"_s, TextRole::bodySmall, cell);
        row->addWidget(number, 0, Qt::AlignVCenter);
        row->addWidget(field, 0, Qt::AlignVCenter);
        row->addWidget(suffix, 0, Qt::AlignVCenter);
        fields->addWidget(cell);
        section.cells[i] = cell;
        section.fields[i] = field;
        section.suffixes[i] = suffix;
        // Captures the flag and the index rather than the section, and stores the raw text.
        // Reading it as a number is left to computeRichMenuGrid, so half-typed input simply yields
        // a new outcome.
        connect(field, &QLineEdit::textChanged, this, [this, rows, i](const QString &text) {
            (rows ? m_setup.rowInputs : m_setup.columnInputs)[i] = text;
            recompute();
        });
    }
    column->addWidget(section.fieldsBox);
    connect(section.box, &QCheckBox::toggled, this, [this, rows](bool on) {
        (rows ? m_setup.customRows : m_setup.customColumns) = on;
        recompute();
    });
}

// Never writes the text of a field, so the cursor stays put while the user types and each
// keystroke runs through here. `extent` is the length the tracks share and is shown only in pixel
// mode.
void RichMenuGridDialog::refreshSection(TrackSection &section, int count, bool custom, int extent)
{
    // If this changes the box, toggled fires and calls recompute() once more from within. The
    // nested call finds the box already matching and stops there.
    section.box->setChecked(custom);
    section.hint->setText(m_setup.pixels ? tr("（總共 %1 px，空白＝自動）").arg(extent) : tr("（比例，空白＝1）"));
    section.fieldsBox->setVisible(custom);
    for (int i = 0; i < RmGridSetup::kMaxTracks; ++i) {
        section.cells[i]->setVisible(i < count);
        section.fields[i]->setPlaceholderText(m_setup.pixels ? tr("自動") : u"1"_s);
        section.suffixes[i]->setVisible(m_setup.pixels);
    }
}

// The single way from the choices to the screen. Every handler changes m_setup first and then
// calls this, so no control needs to know what else depends on it.
void RichMenuGridDialog::recompute()
{
    m_outcome = computeRichMenuGrid(m_size, m_areas, m_selected, m_setup);
    m_preview->setOutcome(m_outcome);
    if (m_outcome.result) {
        QString text = tr("將產生 %1 個區塊（每格間距 0）").arg(m_outcome.cellCount());
        // When the whole page is replaced, the total is left out, as no other areas are meant to
        // remain beside the new cells.
        if (m_setup.scope != RmGridScope::replaceAll)
            text += tr("，完成後共 %1 個").arg(m_outcome.result->areas.size());
        m_status->setText(text);
        // An empty function drops the error colour that an earlier failed outcome may have set.
        m_status->setColorFn({});
    } else {
        m_status->setText(m_outcome.error);
        m_status->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    }
    m_rows->setValue(m_setup.rows);
    m_columns->setValue(m_setup.columns);
    m_mode->setCurrentIndex(m_setup.pixels ? 1 : 0);
    refreshSection(m_rowSection, m_setup.rows, m_setup.customRows, int(m_outcome.bounds.height()));
    refreshSection(m_columnSection, m_setup.columns, m_setup.customColumns, int(m_outcome.bounds.width()));
    // Actions can pass on only when the grid replaces areas that exist. Hiding the box leaves
    // keepActions as it was, so the user's choice is back when another scope is picked.
    const bool keepShown = m_setup.scope != RmGridScope::add && !m_areas.isEmpty();
    m_keep->setVisible(keepShown);
    m_keep->setText(m_setup.scope == RmGridScope::insideSelected ? tr("第一格沿用原本區塊的動作")
                                                                  : tr("沿用原本按鈕的動作（依由上而下、由左而右的順序）"));
    m_apply->setEnabled(m_outcome.result.has_value());
}

// ---- Openers

RichMenuGridDialog *showRichMenuGridDialog(QWidget *context, const QString &size, const QList<RichMenuArea> &areas,
                                           std::optional<int> selected)
{
    // open() returns at once, so the caller gets a dialog that is still showing. It deletes itself
    // on close; don't keep the plain pointer beyond the answer.
    auto *dialog = new RichMenuGridDialog(size, areas, selected, dialogParentOf(context));
    dialog->open();
    return dialog;
}

// The coroutine form of the answered signal: it resumes with the new areas, or with nothing if the
// dialog ended without them.
QCoro::Task<std::optional<RichMenuGridResult>> answerOf(RichMenuGridDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuGridDialog, std::optional<RichMenuGridResult>>(dialog);
}

RichMenuGridDialog *openRichMenuGrid(QWidget *context, RichMenuState *state)
{
    if (!state || state->locked())
        return nullptr;
    const std::optional<RichMenu> page = state->cur();
    if (!page)
        return nullptr;
    // Passed on only for a selection of exactly one. With none or several selected, the dialog
    // gets no index and doesn't offer the inside option.
    std::optional<int> selected;
    if (state->selection().size() == 1)
        selected = state->selection().constFirst();
    RichMenuGridDialog *dialog = showRichMenuGridDialog(context, page->size, page->areas, selected);
    // The page's view is the receiver: once it is gone, an answer reaches nobody.
    QObject *receiver = context ? static_cast<QObject *>(context) : static_cast<QObject *>(state);
    // The state may go away before the dialog does when a context is the receiver, so it is held
    // weakly and checked when the answer arrives.
    QPointer<RichMenuState> target(state);
    // The page's key and areas are copied now and handed back with the result, since the grid was
    // worked out from them and the state may show another page by then. A cancelled dialog sends
    // no result and nothing is applied.
    QObject::connect(dialog, &RichMenuGridDialog::answered, receiver,
                     [target, key = page->localKey, before = page->areas](const std::optional<RichMenuGridResult> &result) {
                         if (result && target)
                             target->applyGrid(key, before, *result);
                     });
    return dialog;
}


} // namespace tovalia

#include "moc_richmenu_grid_dialog.cpp"
