/*
 * Edits one area of a rich menu: its action (a standard one, or type, label and value) and its
 * rectangle in pixels. build() makes all controls once, and sync() fills them from m_input and
 * decides which are shown. A user's edit does not touch m_input: it builds a changed copy of the
 * area and hands it to the owner through report(). The owner brings the accepted state back with
 * setInput(), which runs sync() again. Programmatic writes must not look like edits, which is why
 * the signals used and the m_syncing flag matter.
 */
#include "widgets/richmenu/richmenu_area_editor.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QTextCursor>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kLabelLimit = 20;
// Four digits reach at most 9999, so a typed number cannot overflow the int that numberIn()
// parses.
constexpr int kNumberDigits = 4;
constexpr int kMinAreaSide = 50;
// Item data of the drop-down entry that sync() selects when the action matches no standard one.
const QString kCustomKey = u"custom"_s;
constexpr int kDescriptionRole = Qt::UserRole + 1;

// The value field shows the member of the action its type uses.
QString valueOf(const RichMenuAction &action)
{
    if (action.type == u"uri")
        return action.uri;
    if (action.type == u"message")
        return action.text;
    // A page action's target is an index shown in its own drop-down, so there is no text to
    // return.
    if (action.type == u"page")
        return QString();
    // Any type not named above falls back to the postback data, as it also does in sync() and
    // setValue().
    return action.data;
}

QIcon typeIcon(const QString &type)
{
    if (type == u"uri")
        return lineIcon(Icon::link);
    if (type == u"message")
        return lineIcon(Icon::chat);
    if (type == u"page")
        return lineIcon(Icon::tab);
    return lineIcon(Icon::hand);
}

// One entry of the type drop-down. `type` is the stored value compared throughout this code; the
// two texts are raw literals that build() passes through tr().
struct TypeRow {
    QString type;
    const char *label;
    const char *description;
};

const QList<TypeRow> &typeRows()
{
    static const QList<TypeRow> rows = {
        {u"postback"_s, QT_TRANSLATE_NOOP("RichMenuAreaEditor", "執行功能"),
         QT_TRANSLATE_NOOP("RichMenuAreaEditor", "預約、我的預約、聯絡客服…")},
        {u"uri"_s, QT_TRANSLATE_NOOP("RichMenuAreaEditor", "開啟網址"),
         QT_TRANSLATE_NOOP("RichMenuAreaEditor", "開啟 https:// 網頁")},
        {u"message"_s, QT_TRANSLATE_NOOP("RichMenuAreaEditor", "傳送文字"),
         QT_TRANSLATE_NOOP("RichMenuAreaEditor", "代替顧客傳送文字")},
        {u"page"_s, QT_TRANSLATE_NOOP("RichMenuAreaEditor", "切換分頁"),
         QT_TRANSLATE_NOOP("RichMenuAreaEditor", "切換到同組的其他分頁")},
    };
    return rows;
}

// `v` within lo … hi; hi below lo counts as lo.
int clampTo(int v, int lo, int hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

// A number typed in a field: the whole trimmed text as decimal digits, else none.
std::optional<int> numberIn(const QLineEdit *field)
{
    bool ok = false;
    // An empty field fails to parse and gives none, which makes applyGeometry() keep the area's
    // present number.
    const int v = field->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Keeps ASCII digits only, moving the cursor position with the characters taken out.
bool digitsOnly(QString &input, int &pos)
{
    QString kept;
    kept.reserve(input.size());
    // Only characters removed before the cursor shift it: "1a2" with the cursor at 3 becomes "12"
    // with the cursor at 2, while an "a" removed behind the cursor leaves it alone.
    int newPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // A minus sign goes too, so typed numbers are not negative. Full-width digits are dropped
        // as well.
        if (c >= u'0' && c <= u'9')
            kept.append(c);
        else if (i < pos)
            --newPos;
    }
    input = kept;
    pos = std::max(0, newPos);
    return true;
}

KitText *smallText(const std::function<QColor(const AppTheme &)> &color, int maxLines = 0)
{
    auto *text = new KitText(QString(), textStyle(TextRole::bodySmall));
    // Plain text keeps messages and page data from being interpreted as rich text markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaxLines(maxLines);
    text->setColorFn(color);
    return text;
}

QColor muted(const AppTheme &t) { return t.scheme.onSurfaceVariant; }
QColor errorColor(const AppTheme &t) { return t.scheme.error; }

KitText *fieldCaption()
{
    auto *caption = new KitText(QString(), textStyle(TextRole::labelMedium));
    caption->setTextFormat(Qt::PlainText);
    caption->setColorFn(muted);
    return caption;
}

// A 1-high line in the border colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().tokens.border); }
};

// The items of the type drop-down: the icon, the label and, small and muted, the description.
class TypeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Leaves room for two lines of text, since the base size only accounts for the label.
        size.setHeight(std::max(size.height(), 48));
        return size;
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppTheme &theme = currentTheme();
        // The view uses the same painter for the other rows, so the font, pen and render hint set
        // here have to be undone at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            p->fillRect(option.rect, theme.hoverColor());
        const QRect r = option.rect.adjusted(12, 4, -12, -4);
        const QRectF iconBox(r.left(), r.center().y() - 9, 18, 18);
        paintIcon(*p, index.data(Qt::DecorationRole).value<QIcon>(), iconBox, theme.scheme.onSurfaceVariant);
        const int textLeft = r.left() + 18 + 12;
        const QRect textBox(textLeft, r.top(), r.right() - textLeft, r.height());
        const QFont labelFont = appFont(TextRole::bodyMedium);
        const QFont descFont = appFont(TextRole::bodySmall);
        const int labelHeight = QFontMetrics(labelFont).height();
        const int descHeight = QFontMetrics(descFont).height();
        // Centres the label and description as one block. In a 48-high row the box is 40 high, so
        // lines of 20 and 16 start 2 below its top.
        const int top = textBox.top() + (textBox.height() - labelHeight - descHeight) / 2;
        p->setFont(labelFont);
        p->setPen(theme.scheme.onSurface);
        p->drawText(QRect(textBox.left(), top, textBox.width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->setFont(descFont);
        p->setPen(theme.scheme.onSurfaceVariant);
        const QString description = QFontMetrics(descFont).elidedText(index.data(kDescriptionRole).toString(),
                                                                     Qt::ElideRight, textBox.width());
        p->drawText(QRect(textBox.left(), top + labelHeight, textBox.width(), descHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, description);
        p->restore();
    }
};

// "3 / 20": the label's length in code points, the way the validation counts it.
QString labelCount(const QString &label)
{
    // Counting code points makes an emoji outside the basic plane count as 1, although it takes
    // two UTF-16 units in the QString.
    return QString::number(TextLimit(kLabelLimit, TextLimit::Unit::codePoints).count(label)) + u" / "_s +
           QString::number(kLabelLimit);
}

void showError(KitText *line, const std::optional<QString> &message)
{
    line->setText(message.value_or(QString()));
    // A hidden line takes no room in the layout, so the column closes up when there is no message.
    line->setVisible(message.has_value());
}

void syncLine(QLineEdit *field, const QString &text)
{
    // Typing comes back through setInput() with the same text. Setting it again would throw the
    // cursor to the end in the middle of a word and clear the undo history, so equal text is left
    // alone.
    if (field->text() != text)
        field->setText(text); // the cursor goes to the end
}

void syncPlain(QPlainTextEdit *field, const QString &text)
{
    // The same guard as in syncLine(). When the text does differ, setPlainText() emits
    // textChanged, which the handler in build() ignores while m_syncing is set.
    if (field->toPlainText() == text)
        return;
    field->setPlainText(text);
    field->moveCursor(QTextCursor::End);
}

} // namespace

QString richMenuAreaEditorKey(const QString &pageLocalKey, int areaIndex)
{
    // Page key "p1" and area 2 give "area-p1-2", so areas with the same index on different pages
    // get different keys.
    return u"area-%1-%2"_s.arg(pageLocalKey).arg(areaIndex);
}

// ---- Warning line

RmWarningLine::RmWarningLine(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    auto warning = [](const AppTheme &t) { return t.tokens.warning; };
    auto *icon = new KitIconView(lineIcon(Icon::warning), 16, [warning] { return warning(currentTheme()); });
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = smallText(warning);
    row->addWidget(m_text, 1);
    hide();
}

void RmWarningLine::setMessage(const std::optional<QString> &message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

// isVisibleTo() asks whether the line would show once its parent does, so the message can be read
// before the window is on screen.
QString RmWarningLine::message() const { return isVisibleTo(parentWidget()) ? m_text->text() : QString(); }

// ---- Editor

RichMenuAreaEditor::RichMenuAreaEditor(RichMenuAreaEditorInput input, RichMenuAreaChanged onChanged, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)), m_onChanged(std::move(onChanged))
{
    // sync() writes to the controls that build() creates, so this order is required.
    build();
    sync();
}

// The base class deletes the child fields after this body has run, so the filter is already off
// when they go.
RichMenuAreaEditor::~RichMenuAreaEditor()
{
    // A number field that loses the focus while the editor goes applies nothing.
    for (QLineEdit *field : {m_x, m_y, m_w, m_h})
        field->removeEventFilter(this);
}

void RichMenuAreaEditor::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 常用動作
    m_standard = new QComboBox;
    m_standard->setObjectName(u"rmStandardAction"_s);
    m_standard->setAccessibleName(tr("常用動作"));
    for (const StandardAction &a : StandardAction::all())
        m_standard->addItem(lineIcon(Icon::bolt), a.label + tr("　·　") + a.description, a.key);
    // Each entry carries its key as item data, so lookups do not depend on the entries' order.
    m_standard->addItem(lineIcon(Icon::bolt), tr("自訂動作"), kCustomKey);
    // Sizes the box for about 8 characters and not for its longest entry, which would otherwise
    // widen the whole editor.
    m_standard->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_standard->setMinimumContentsLength(8);
    auto *standardCaption = fieldCaption();
    standardCaption->setText(tr("常用動作"));
    column->addWidget(standardCaption);
    column->addWidget(m_standard);
    // activated() fires for a user's choice but not for setCurrentIndex(), so sync() can move the
    // selection without reporting a change. The type and page drop-downs rely on the same thing.
    connect(m_standard, &QComboBox::activated, this,
            [this](int index) { chooseStandard(m_standard->itemData(index).toString()); });

    // 動作類型
    column->addSpacing(14);
    auto *typeCaption = fieldCaption();
    typeCaption->setText(tr("動作類型"));
    column->addWidget(typeCaption);
    m_type = new QComboBox;
    m_type->setObjectName(u"rmActionType"_s);
    m_type->setAccessibleName(tr("動作類型"));
    m_type->setItemDelegate(new TypeItemDelegate(m_type));
    for (const TypeRow &row : typeRows()) {
        m_type->addItem(typeIcon(row.type), tr(row.label), row.type);
        // An item has one display text, so the description goes under its own role, from which
        // TypeItemDelegate reads it.
        m_type->setItemData(m_type->count() - 1, tr(row.description), kDescriptionRole);
    }
    column->addWidget(m_type);
    connect(m_type, &QComboBox::activated, this, [this](int index) { setType(m_type->itemData(index).toString()); });
    m_typeError = smallText(errorColor);
    column->addWidget(m_typeError);

    // The label
    column->addSpacing(16);
    m_labelCaption = fieldCaption();
    column->addWidget(m_labelCaption);
    m_label = new QLineEdit;
    m_label->setObjectName(u"rmAreaLabel"_s);
    column->addWidget(m_label);
    auto *labelFoot = new QHBoxLayout;
    labelFoot->setSpacing(8);
    m_labelHelp = smallText(muted, 2);
    m_labelHelp->setObjectName(u"rmAreaLabelHelp"_s);
    labelFoot->addWidget(m_labelHelp, 1);
    m_labelCounter = smallText(muted, 1);
    m_labelCounter->setObjectName(u"rmAreaLabelCounter"_s);
    m_labelCounter->setWordWrap(false);
    labelFoot->addWidget(m_labelCounter, 0, Qt::AlignTop);
    column->addLayout(labelFoot);
    m_labelError = smallText(errorColor, 2);
    m_labelError->setObjectName(u"rmAreaLabelError"_s);
    column->addWidget(m_labelError);
    // textEdited() is not emitted by setText(), so sync() does not trigger this. The counter
    // follows the typing at once, without waiting for the owner. The merge key, "label-3" for area
    // 3, is the same for every keystroke in one area's label, which lets the receiver group them.
    connect(m_label, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_labelCounter->setText(labelCount(text));
        if (!m_input.readOnly)
            setAction(m_input.area.action.copyWith({.label = text}), tr("修改按鈕名稱"),
                      u"label-"_s + QString::number(m_input.areaIndex));
    });

    // The target page
    column->addSpacing(12);
    // This box and m_valueBox below share the same place: sync() shows one and hides the other.
    m_pageBox = new QWidget;
    auto *pageColumn = new QVBoxLayout(m_pageBox);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto *pageCaption = fieldCaption();
    pageCaption->setText(tr("切換到"));
    pageColumn->addWidget(pageCaption);
    m_page = new QComboBox;
    m_page->setObjectName(u"rmTargetPage"_s);
    m_page->setAccessibleName(tr("切換到"));
    m_page->setPlaceholderText(tr("選擇分頁"));
    m_page->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_page->setMinimumContentsLength(8);
    pageColumn->addWidget(m_page);
    connect(m_page, &QComboBox::activated, this, [this](int index) { choosePage(index); });
    m_pageHelp = smallText(muted, 2);
    m_pageHelp->setObjectName(u"rmTargetPageHelp"_s);
    pageColumn->addWidget(m_pageHelp);
    m_pageError = smallText(errorColor, 2);
    m_pageError->setObjectName(u"rmTargetPageError"_s);
    pageColumn->addWidget(m_pageError);
    m_pageWarning = new RmWarningLine;
    m_pageWarning->setObjectName(u"rmTargetPageWarning"_s);
    pageColumn->addWidget(m_pageWarning);
    column->addWidget(m_pageBox);

    // The value
    m_valueBox = new QWidget;
    auto *valueColumn = new QVBoxLayout(m_valueBox);
    valueColumn->setContentsMargins(0, 0, 0, 0);
    valueColumn->setSpacing(0);
    m_valueCaption = fieldCaption();
    valueColumn->addWidget(m_valueCaption);
    m_valueLine = new QLineEdit;
    m_valueLine->setObjectName(u"rmAreaValue"_s);
    valueColumn->addWidget(m_valueLine);
    // A limit no real text reaches, so the field does not cut the input. Problems with the text
    // are shown from the input's issues in m_valueError instead.
    auto *valueText = new LimitedTextEdit(TextLimit(std::numeric_limits<int>::max() / 2, TextLimit::Unit::utf16));
    valueText->setLineRange(1, 3);
    m_valueText = valueText;
    m_valueText->setObjectName(u"rmAreaText"_s);
    valueColumn->addWidget(m_valueText);
    m_valueHelp = smallText(muted, 2);
    m_valueHelp->setObjectName(u"rmAreaValueHelp"_s);
    valueColumn->addWidget(m_valueHelp);
    m_valueError = smallText(errorColor, 3);
    m_valueError->setObjectName(u"rmAreaValueError"_s);
    valueColumn->addWidget(m_valueError);
    m_valueWarning = new RmWarningLine;
    m_valueWarning->setObjectName(u"rmAreaValueWarning"_s);
    valueColumn->addWidget(m_valueWarning);
    column->addWidget(m_valueBox);
    connect(m_valueLine, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_input.readOnly)
            setValue(text);
    });
    // QPlainTextEdit has no textEdited(), and textChanged() also fires when sync() fills the
    // field. Without the m_syncing check that write would be reported as an edit. The isHidden()
    // check limits this to the message type, the one that shows this field.
    connect(m_valueText, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing && !m_input.readOnly && !m_valueText->isHidden())
            setValue(m_valueText->toPlainText());
    });

    // The two hints
    m_mapHint = smallText(muted);
    m_mapHint->setObjectName(u"rmMapHint"_s);
    m_mapHint->setContentsMargins(0, 6, 0, 0);
    m_mapHint->setText(tr("提示：在「系統設定 → 店家資料」填寫地圖網址後，新選單會自動帶入。"));
    column->addWidget(m_mapHint);
    m_knowledgeHint = smallText(muted);
    m_knowledgeHint->setObjectName(u"rmKnowledgeHint"_s);
    m_knowledgeHint->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_knowledgeHint);

    // Position and size
    column->addSpacing(18);
    column->addWidget(new Divider);
    column->addSpacing(18);
    auto *info = new InlineHelp(tr("拖曳區塊移動、拖曳把手縮放；開啟吸附時會對齊格線與其他區塊的邊。\n"
                                   "選取後可用方向鍵微調（Shift 一次移動較多）。輸入數字後按 Enter 套用。"),
                                16);
    info->setObjectName(u"rmGeometryHelp"_s);
    column->addWidget(new RmSectionLabel(tr("位置與尺寸（實際像素）"), info));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    m_x = numberField(u"X"_s);
    m_y = numberField(u"Y"_s);
    m_w = numberField(tr("寬"));
    m_h = numberField(tr("高"));
    m_x->setObjectName(u"rmAreaX"_s);
    m_y->setObjectName(u"rmAreaY"_s);
    m_w->setObjectName(u"rmAreaW"_s);
    m_h->setObjectName(u"rmAreaH"_s);
    const QList<QPair<QString, QLineEdit *>> numbers = {{u"X"_s, m_x}, {u"Y"_s, m_y}, {tr("寬"), m_w}, {tr("高"), m_h}};
    for (int i = 0; i < numbers.size(); ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto *caption = fieldCaption();
        caption->setText(numbers[i].first);
        cell->addWidget(caption);
        cell->addWidget(numbers[i].second);
        // Two fields per row: X and Y in row 0, width and height in row 1. For i = 2 that is row
        // 1, column 0.
        grid->addLayout(cell, i / 2, i % 2);
    }
    column->addLayout(grid);
    m_boundsError = smallText(errorColor);
    m_boundsError->setObjectName(u"rmBoundsError"_s);
    m_boundsError->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_boundsError);
    m_overlapWarning = new RmWarningLine;
    m_overlapWarning->setObjectName(u"rmOverlapWarning"_s);
    column->addWidget(m_overlapWarning);
    column->addStretch(1);
}

// Makes a field whose text is applied on Enter or on losing the focus, not on each keystroke: a
// half-typed "1" on the way to "1200" would otherwise be clamped at once.
QLineEdit *RichMenuAreaEditor::numberField(const QString &label)
{
    auto *field = new QLineEdit;
    field->setAccessibleName(label);
    field->setValidator(new TextLimitValidator(TextLimit(kNumberDigits, TextLimit::Unit::utf16), field, digitsOnly));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (!m_input.readOnly)
            applyGeometry();
    });
    return field;
}

// Applies the numbers when one of the four fields loses the focus. The filter sees the event
// before the field does.
bool RichMenuAreaEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_input.readOnly &&
        (watched == m_x || watched == m_y || watched == m_w || watched == m_h)) {
        // The owner may delete this editor inside the callback. In that case the field is gone
        // too, so returning true stops the event from being delivered to it, and no member may be
        // touched any more.
        const QPointer<RichMenuAreaEditor> self(this);
        applyGeometry();
        if (!self)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RichMenuAreaEditor::setInput(RichMenuAreaEditorInput input)
{
    m_input = std::move(input);
    // The owner has answered, so the last reported rectangle no longer counts. If the change was
    // refused, entering the same numbers again is reported again.
    m_appliedGeometry.reset();
    sync();
}

std::optional<QString> RichMenuAreaEditor::errorsOf(const QString &field) const
{
    // Several issues on one field become one message with a line each. None, as opposed to an
    // empty string, is what hides the line.
    QStringList messages;
    for (const RichMenuIssue &issue : m_input.issues)
        if (issue.field == field && !issue.warning)
            messages << issue.message;
    return messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.join(u'\n'));
}

std::optional<QString> RichMenuAreaEditor::warningsOf(const QString &field) const
{
    QStringList messages;
    for (const RichMenuIssue &issue : m_input.issues)
        if (issue.field == field && issue.warning)
            messages << issue.message;
    return messages.isEmpty() ? std::nullopt : std::optional<QString>(messages.join(u'\n'));
}

// Brings every visible control in line with m_input. It reports nothing and can be run repeatedly:
// fields that already hold the right text keep their cursor.
void RichMenuAreaEditor::sync()
{
    m_syncing = true;
    const RichMenuAction &action = m_input.area.action;
    const auto standard = StandardAction::match(action);
    const bool readOnly = m_input.readOnly;
    const QString &type = action.type;

    // The drop-down reflects what the action is now, not what was last picked: editing a standard
    // action until it no longer matches moves the selection to the custom entry.
    m_standard->setCurrentIndex(m_standard->findData(standard ? standard->key : kCustomKey));
    m_standard->setEnabled(!readOnly);

    m_type->setCurrentIndex(m_type->findData(type));
    m_type->setEnabled(!readOnly);
    showError(m_typeError, errorsOf(u"type"_s));

    m_labelCaption->setText(type == u"page" ? tr("分頁標籤名稱") : tr("按鈕名稱"));
    m_label->setAccessibleName(m_labelCaption->text());
    syncLine(m_label, action.label);
    m_label->setReadOnly(readOnly);
    m_labelHelp->setText(tr("顯示在聊天室與無障礙朗讀"));
    showError(m_labelError, errorsOf(u"label"_s));
    // Counts the field's text, so it has to come after syncLine() above.
    m_labelCounter->setText(labelCount(m_label->text()));

    const bool isPage = type == u"page";
    m_pageBox->setVisible(isPage);
    m_valueBox->setVisible(!isPage);
    // Only the box that is shown gets refreshed. The other may hold old text until its type is
    // chosen and sync() runs again.
    if (isPage) {
        syncPages();
        m_page->setEnabled(!readOnly);
        m_pageHelp->setText(m_input.pageNames.size() >= 2 ? tr("顧客點選後，選單會換成這一頁")
                                                           : tr("這組只有 1 頁，請先在上方分頁列按「＋」新增分頁"));
        showError(m_pageError, errorsOf(u"page"_s));
        m_pageWarning->setMessage(warningsOf(u"page"_s));
    } else {
        // `key` is the field name under which the issues for this value are filed. It differs from
        // the type: a message is filed under "text", a postback under "data".
        QString caption, hint, help, key;
        if (type == u"uri") {
            caption = tr("網址");
            hint = u"https://"_s;
            help = tr("顧客點選後在 LINE 內開啟此網址，必須是 https://");
            key = u"uri"_s;
        } else if (type == u"message") {
            caption = tr("傳送文字");
            hint = tr("例如：我想查詢價格");
            help = tr("顧客點選後，會以顧客的名義傳出這段文字");
            key = u"text"_s;
        } else {
            caption = tr("postback 資料");
            hint = u"action=book"_s;
            help = tr("傳給雲端客服的指令，例如 action=book");
            key = u"data"_s;
        }
        m_valueCaption->setText(caption);
        const bool multiLine = type == u"message";
        m_valueLine->setVisible(!multiLine);
        m_valueText->setVisible(multiLine);
        m_valueLine->setPlaceholderText(hint);
        m_valueText->setPlaceholderText(hint);
        m_valueLine->setAccessibleName(caption);
        m_valueText->setAccessibleName(caption);
        if (multiLine)
            syncPlain(m_valueText, valueOf(action));
        else
            syncLine(m_valueLine, valueOf(action));
        m_valueLine->setReadOnly(readOnly);
        m_valueText->setReadOnly(readOnly);
        m_valueHelp->setText(help);
        showError(m_valueError, errorsOf(key));
        m_valueWarning->setMessage(warningsOf(key));
    }

    // Shown only while the map action is selected and the input's map address is blank.
    m_mapHint->setVisible(type == u"uri" && standard && standard->key == u"map" && m_input.mapUrl.trimmed().isEmpty());
    // Holds for a standard action that sends a message; a text the user wrote that matches none of
    // them gets no hint.
    const bool knowledge = standard && standard->type == u"message";
    m_knowledgeHint->setText(knowledge ? tr("顧客點選後會傳出「") + standard->text +
                                             tr("」，AI 會依知識庫回答；請確認知識庫有相關內容。")
                                       : QString());
    m_knowledgeHint->setVisible(knowledge);

    // Numbers typed but not yet applied are replaced here by those of the incoming area.
    syncNumbers();
    for (QLineEdit *field : {m_x, m_y, m_w, m_h})
        field->setReadOnly(readOnly);
    showError(m_boundsError, errorsOf(u"bounds"_s));
    m_overlapWarning->setMessage(warningsOf(u"overlap"_s));
    m_syncing = false;
}

void RichMenuAreaEditor::syncNumbers()
{
    const RichMenuArea &a = m_input.area;
    syncLine(m_x, QString::number(a.x));
    syncLine(m_y, QString::number(a.y));
    syncLine(m_w, QString::number(a.w));
    syncLine(m_h, QString::number(a.h));
}

void RichMenuAreaEditor::syncPages()
{
    QStringList items;
    for (qsizetype i = 0; i < m_input.pageNames.size(); ++i) {
        const QString name = m_input.pageNames.at(i).trimmed();
        // Page numbers start at 1 while indexes start at 0, so index 1 without a name reads "第 2
        // 頁・未命名".
        QString item = tr("第 ") + QString::number(i + 1) + tr(" 頁・") + (name.isEmpty() ? tr("未命名") : name);
        if (i == m_input.currentPage)
            item += tr("（目前這頁）");
        items << item;
    }
    QStringList shown;
    for (int i = 0; i < m_page->count(); ++i)
        shown << m_page->itemText(i);
    // The list is rebuilt only when a title, the order or the current page has changed; otherwise
    // the existing items stay in place.
    if (shown != items) {
        m_page->clear();
        for (const QString &item : std::as_const(items))
            m_page->addItem(lineIcon(Icon::tab), item);
    }
    const auto &page = m_input.area.action.page;
    // A missing page or an index outside the list, such as the -1 that setType() may store,
    // selects nothing, so the placeholder is shown.
    m_page->setCurrentIndex(page && *page >= 0 && *page < items.size() ? int(*page) : -1);
}

// The single way out for all edits. m_input stays unchanged here; the next edit starts from the
// old area until the owner calls setInput(). `area` must be a fresh copy, as the callers make it,
// and not a reference into m_input, which the owner may replace during the call.
void RichMenuAreaEditor::report(const RichMenuArea &area, const QString &label, const std::optional<QString> &mergeKey)
{
    if (m_input.readOnly || !m_onChanged)
        return;
    // The page may rebuild this editor, or replace it, before the call returns.
    const RichMenuAreaChanged onChanged = m_onChanged;
    onChanged(area, label, mergeKey);
}

void RichMenuAreaEditor::setAction(const RichMenuAction &action, const QString &label,
                                   const std::optional<QString> &mergeKey)
{
    report(m_input.area.copyWith({.action = action}), label, mergeKey);
}

// The counterpart of valueOf(): writes the member that the current type uses and leaves the others
// as they are. The merge key, such as "value-3", is shared by the keystrokes in one area's value
// and differs from the label's.
void RichMenuAreaEditor::setValue(const QString &value)
{
    const RichMenuAction &a = m_input.area.action;
    RichMenuAction next = a.type == u"uri"       ? a.copyWith({.uri = value})
                          : a.type == u"message" ? a.copyWith({.text = value})
                                                 : a.copyWith({.data = value});
    setAction(next, tr("修改按鈕內容"), u"value-"_s + QString::number(m_input.areaIndex));
}

void RichMenuAreaEditor::setType(const QString &type)
{
    const RichMenuAction &a = m_input.area.action;
    // Picking the present type again would otherwise report a change that changes nothing.
    if (type == a.type)
        return;
    // The copy keeps the other types' values, so switching from a web address to a message and
    // back finds the address again. Defaults are filled in only where the new type's value is
    // empty.
    RichMenuAction next = a.copyWith({.type = type});
    if (type == u"uri" && next.uri.isEmpty()) {
        next.uri = u"https://"_s;
    } else if (type == u"message" && next.text.isEmpty()) {
        next.text = next.label;
    } else if (type == u"page") {
        const auto count = m_input.pageNames.size();
        // A target that still exists is kept. Otherwise the action is built anew from type, label
        // and page, which drops the address, text and data.
        if (!next.page || *next.page < 0 || *next.page >= count) {
            RichMenuAction page;
            page.type = u"page"_s;
            page.label = a.label;
            if (count >= 2) {
                const qint64 n = count;
                // Proposes the page after the current one, wrapping at the end: on index 2 of 3
                // pages the target is 0. Adding n before the second remainder keeps the result in
                // range for a negative currentPage too, because % keeps the sign in C++.
                page.page = ((qint64(m_input.currentPage) + 1) % n + n) % n;
            } else {
                // With fewer than two pages there is nowhere to switch to. The -1 leaves the page
                // drop-down without a selection.
                page.page = -1;
            }
            next = page;
        }
    }
    setAction(next, tr("變更動作類型"));
}

void RichMenuAreaEditor::chooseStandard(const QString &key)
{
    const auto standard = StandardAction::byKey(key);
    if (!standard)
        return;
    const QString &current = m_input.area.action.label;
    // The "noop" action keeps a label the user already has, unless it is blank; the other standard
    // actions bring their own.
    const QString label = key == u"noop" && !current.trimmed().isEmpty() ? current : standard->label;
    setAction(standard->toAction(m_input.mapUrl, label), tr("套用常用動作"));
}

void RichMenuAreaEditor::choosePage(int index)
{
    // The index can be stored as it is because syncPages() adds the items in page order.
    if (index < 0)
        return;
    setAction(m_input.area.action.copyWith({.page = index}), tr("變更切換的分頁"));
}

// Reads all four fields, forces them into a rectangle that fits the page, shows the result and
// reports it if it is new. Empty fields count as the area's present numbers.
void RichMenuAreaEditor::applyGeometry()
{
    const RichMenuArea &area = m_input.area;
    const int pageHeight = m_input.pageHeight;
    // The size comes first because the range of the position depends on it. With a page height of
    // 800 and h = 300, y may be at most 500, so a typed 700 becomes 500. On a page lower than
    // kMinAreaSide the minimum wins: height 40 gives h = 50 and y = 0.
    const int w = clampTo(numberIn(m_w).value_or(area.w), kMinAreaSide, kRichMenuWidth);
    const int h = clampTo(numberIn(m_h).value_or(area.h), kMinAreaSide, pageHeight);
    const int x = clampTo(numberIn(m_x).value_or(area.x), 0, kRichMenuWidth - w);
    const int y = clampTo(numberIn(m_y).value_or(area.y), 0, pageHeight - h);
    const RichMenuArea next = area.copyWith({.x = x, .y = y, .w = w, .h = h});
    // A clamped or emptied entry shows the value used. This comes first: the page may hand back
    // another area (refusing the change) while it is told about it, and that one wins.
    syncLine(m_x, QString::number(x));
    syncLine(m_y, QString::number(y));
    syncLine(m_w, QString::number(w));
    syncLine(m_h, QString::number(h));
    // Enter followed by leaving the field runs this twice. If the owner has not called setInput()
    // in between, `area` is still the old one, and m_appliedGeometry is what stops the second
    // report.
    if (next == area || next == m_appliedGeometry)
        return;
    // Must be stored before report(): during that call setInput() may clear it again, or the
    // editor may be deleted, so nothing may be written afterwards.
    m_appliedGeometry = next;
    report(next, tr("修改位置與尺寸"), std::nullopt);
}

} // namespace tovalia

#include "moc_richmenu_area_editor.cpp"
