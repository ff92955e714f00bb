/*
 * Builds and keeps up to date the input widgets for a customer's extra questions, over one JSON
 * map of answers. An input the user changes calls set(), which writes the value into the map, runs
 * rebuild() and then emits the whole map; setFormFields() and setAnswers() reach rebuild() too,
 * but emit nothing. rebuild() works out the questions to show, keeps the editor of a question that
 * has not changed, builds the others and puts them in order. refresh() then copies the stored
 * answer into an editor without reporting it as a user's change, which is what keeps the cycle
 * from feeding itself.
 */
#include "widgets/customer/customer_fields.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

KitText *labelText(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::labelLarge));
    // Question texts are data, so they are shown literally: a label written as "<b>Size</b>"
    // appears with its angle brackets instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

KitText *helpText(const QString &text)
{
    auto *help = new KitText(text, textStyle(TextRole::bodySmall));
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return help;
}

// The outlined box that holds the chips of a "multiselect" question with its label and help.
class ChipFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // isAncestorOf() answers false for a null widget, so the frame takes its plain outline
        // when nothing in the application has the focus.
        const bool focused = isAncestorOf(QApplication::focusWidget());
        p.setPen(QPen(focused ? t.scheme.primary : t.scheme.outlineVariant, focused ? 1.6 : 1.0));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path. The widest one, 1.6, reaches 0.8 outwards, so the inset of
        // 1 keeps the whole outline inside the widget, where it is not clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
};

// Label, input and help line, one under the other.
QWidget *labelled(const CustomerFormField &question, QWidget *input)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = labelText(question.label);
    label->setBuddy(input);
    column->addWidget(label);
    column->addWidget(input);
    if (!question.help.isEmpty())
        column->addWidget(helpText(question.help));
    return box;
}

} // namespace

// ---- Text input ---------------------------------------------------------------------------------

CustomerFieldText::CustomerFieldText(const CustomerFormField &question, const QString &initial, QWidget *parent)
    : QWidget(parent), m_initial(initial)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = labelText(question.label);
    column->addWidget(label);

    // A date question shows the expected format and ignores its own placeholder.
    const QString hint = question.type == u"date"_s ? u"YYYY-MM-DD"_s : question.placeholder;
    if (question.type == u"textarea"_s) {
        m_area = new LimitedTextEdit(TextLimit(0), this);
        m_area->setLineRange(2, 5);
        m_area->setInputMethodHints(Qt::ImhMultiLine);
        m_area->setPlaceholderText(hint);
        m_area->setAccessibleName(question.label);
        // The text is set before textChanged is connected, so building the field reports no edit.
        m_area->setPlainText(initial);
        // QPlainTextEdit has no signal for user edits alone: textChanged also fires when
        // setShown() replaces the text. m_syncing is true during that replacement, so only other
        // changes reach the editor.
        connect(m_area, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_syncing)
                Q_EMIT edited(m_area->toPlainText().trimmed());
        });
        label->setBuddy(m_area);
        column->addWidget(m_area);
    } else {
        m_line = new QLineEdit(this);
        // The hints guide an input method, such as a touch keyboard. QLineEdit does not reject
        // other characters because of them, so whatever was typed still arrives in edited().
        m_line->setInputMethodHints(question.type == u"number"_s  ? Qt::ImhFormattedNumbersOnly
                                    : question.type == u"email"_s ? Qt::ImhEmailCharactersOnly
                                    : question.type == u"date"_s  ? Qt::ImhDate | Qt::ImhTime
                                                                  : Qt::ImhNone);
        m_line->setPlaceholderText(hint);
        m_line->setAccessibleName(question.label);
        m_line->setText(initial);
        // textEdited is silent on setText(), so this branch needs no m_syncing check.
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString &text) { Q_EMIT edited(text.trimmed()); });
        label->setBuddy(m_line);
        column->addWidget(m_line);
    }
    if (!question.help.isEmpty())
        column->addWidget(helpText(question.help));
}

// The text is returned as it stands in the input, untrimmed, while edited() carries it trimmed.
// The two differ as soon as the user types a trailing space.
QString CustomerFieldText::text() const { return m_area ? m_area->toPlainText() : m_line->text(); }

QWidget *CustomerFieldText::input() const
{
    if (m_area)
        return m_area;
    return m_line;
}

void CustomerFieldText::setInitial(const QString &initial)
{
    // Each keystroke comes back here through set() and refresh(). After "abc" a typed space
    // reports "abc" again, so the initial text has not moved and the space stays in the input. The
    // comparison needs the previous m_initial, which is why that is replaced only afterwards.
    if (const auto next = customerFieldReseed(initial, m_initial, text()))
        setShown(*next);
    m_initial = initial;
}

void CustomerFieldText::setShown(const QString &text)
{
    m_syncing = true;
    if (m_area)
        m_area->setPlainText(text);
    else
        m_line->setText(text);
    m_syncing = false;
}

// ---- Section ------------------------------------------------------------------------------------

struct CustomerFieldsEditor::Editor {
    // This is the question as it stood when the editor was built. rebuild() compares it whole, so
    // a changed label, help or option list gives a new editor and not a patched one.
    CustomerFormField question;
    // The widget belongs to the Qt parent, not to this struct. The pointer turns null if the
    // widget is destroyed elsewhere, and rebuild() then builds a new one.
    QPointer<QWidget> widget;
    // build() fills in one kind only: combo for a "select", chipBox, flow and chips for a
    // "multiselect", text for the rest. refresh() picks its branch by which of them is set.
    QComboBox *combo = nullptr;
    QWidget *chipBox = nullptr;
    FlowLayout *flow = nullptr;
    QList<QPushButton *> chips;
    CustomerFieldText *text = nullptr;
};

CustomerFieldsEditor::CustomerFieldsEditor(qint64 customerId, QWidget *parent)
    : QWidget(parent), m_customerId(customerId), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    rebuild();
}

// Defined here because Editor is complete only in this file, and destroying the unique_ptrs in
// m_editors needs the complete type.
CustomerFieldsEditor::~CustomerFieldsEditor() = default;

void CustomerFieldsEditor::setFormFields(QList<CustomerFormField> formFields)
{
    m_formFields = std::move(formFields);
    rebuild();
}

void CustomerFieldsEditor::setAnswers(Json answers)
{
    // m_answers stays a JSON object whatever comes in: null or an array is replaced by an empty
    // map, so reading and writing by key remain valid.
    m_answers = answers.is_object() ? std::move(answers) : Json::object();
    rebuild();
}

QWidget *CustomerFieldsEditor::editorOf(const QString &key) const
{
    for (const auto &e : m_editors)
        if (e->question.key == key)
            return e->widget;
    return nullptr;
}

QString CustomerFieldsEditor::identity(const CustomerFormField &question) const
{
    return u"f-"_s + QString::number(m_customerId) + u'-' + question.key;
}

void CustomerFieldsEditor::set(const QString &key, const Json &value)
{
    // The editors are brought in line with the new map before the signal goes out, so a listener
    // that asks for questions() or editorOf() sees the state that belongs to the answers it
    // receives.
    setCustomerField(m_answers, key, value);
    rebuild();
    Q_EMIT answersChanged(m_answers);
}

void CustomerFieldsEditor::rebuild()
{
    m_questions = customerFieldQuestions(m_formFields, m_answers);
    std::vector<std::unique_ptr<Editor>> kept;
    for (const CustomerFormField &q : std::as_const(m_questions)) {
        // Keeping the widget keeps its focus, cursor and half-typed text. An editor already taken
        // leaves a null pointer behind in m_editors, hence the test of e; two equal questions
        // therefore get an editor each.
        auto same = std::find_if(m_editors.begin(), m_editors.end(), [&q](const std::unique_ptr<Editor> &e) {
            return e && e->widget && e->question == q;
        });
        if (same != m_editors.end()) {
            kept.push_back(std::move(*same));
            refresh(*kept.back());
        } else {
            kept.push_back(std::unique_ptr<Editor>(build(q)));
        }
    }
    // Editors of questions no longer shown may be the sender of the change: they go later.
    for (auto &old : m_editors)
        if (old && old->widget) {
            m_column->removeWidget(old->widget);
            old->widget->hide();
            old->widget->deleteLater();
        }
    // This destroys the Editor records left over, but not their widgets, which live until the
    // event loop handles deleteLater().
    m_editors = std::move(kept);
    for (int i = 0; i < int(m_editors.size()); ++i) {
        QWidget *w = m_editors[i]->widget;
        // build() appends at the end, so new widgets are moved into place here. With A and C kept
        // and B new between them, the column holds A, C, B; at index 1 B is found at 2 and moved,
        // which gives A, B, C.
        if (m_column->indexOf(w) != i) {
            m_column->removeWidget(w);
            m_column->insertWidget(i, w);
        }
        w->show();
    }
    // Showing a widget without a parent opens it as a window, so the section should have its
    // parent before questions arrive.
    setVisible(!m_questions.isEmpty());
}

CustomerFieldsEditor::Editor *CustomerFieldsEditor::build(const CustomerFormField &question)
{
    auto *editor = new Editor;
    editor->question = question;
    const QString key = question.key;
    const Json &value = member(m_answers, key.toUtf8().constData());
    if (question.type == u"select"_s) {
        auto *combo = new QComboBox;
        // The width follows the minimum length below and not the longest option, so one long
        // option cannot widen the form; the list elides it instead.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        combo->view()->setTextElideMode(Qt::ElideRight);
        combo->setPlaceholderText(tr("（未填）"));
        combo->setAccessibleName(question.label);
        editor->combo = combo;
        // activated comes from the user's choice only, not from setCurrentIndex(), so refilling
        // the list in refresh() does not answer the question.
        connect(combo, &QComboBox::activated, this, [this, key, combo](int index) {
            // The first entry is "（未填）": choosing it removes the answer.
            set(key, index <= 0 ? Json(std::string()) : toJson(combo->itemData(index).toString()));
        });
        editor->widget = labelled(question, combo);
    } else if (question.type == u"multiselect"_s) {
        auto *frame = new ChipFrame;
        frame->setAccessibleName(question.label);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(12, 8, 12, 10);
        column->setSpacing(6);
        column->addWidget(labelText(question.label));
        editor->chipBox = new QWidget(frame);
        editor->flow = new FlowLayout(editor->chipBox, 6, 6);
        editor->flow->setContentsMargins(0, 0, 0, 0);
        column->addWidget(editor->chipBox);
        if (!question.help.isEmpty())
            column->addWidget(helpText(question.help));
        editor->widget = frame;
    } else {
        auto *text = new CustomerFieldText(question, customerFieldText(value));
        editor->text = text;
        const bool number = question.type == u"number"_s;
        connect(text, &CustomerFieldText::edited, this, [this, key, question, number](const QString &trimmed) {
            set(key, number ? customerFieldInput(question, trimmed) : toJson(trimmed));
        });
        editor->widget = text;
    }
    editor->widget->setObjectName(identity(question));
    m_column->addWidget(editor->widget);
    refresh(*editor);
    return editor;
}

void CustomerFieldsEditor::refresh(Editor &editor)
{
    const QString key = editor.question.key;
    const Json &value = member(m_answers, key.toUtf8().constData());
    if (editor.combo) {
        QComboBox *combo = editor.combo;
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(tr("（未填）"), QString());
        combo->setItemData(0, currentTokens().textFaint, Qt::ForegroundRole);
        for (const QString &entry : customerSelectEntries(editor.question, value))
            combo->addItem(entry, entry);
        const QString current = customerFieldText(value);
        // With no answer the index is -1, not 0, so the closed box shows the placeholder. An
        // answer that findData() does not find also gives -1.
        combo->setCurrentIndex(current.isEmpty() ? -1 : combo->findData(current));
    } else if (editor.flow) {
        const QStringList current = customerMultiselectCurrent(value);
        const QStringList chips = customerMultiselectChips(editor.question, current);
        QStringList shown;
        for (QPushButton *chip : std::as_const(editor.chips))
            shown.append(chip->property("choice").toString());
        // The chips are replaced only if the list or its order has changed. Otherwise the same
        // buttons stay, and a chip just toggled by keyboard keeps the focus.
        if (shown != chips) {
            for (QPushButton *chip : std::as_const(editor.chips)) {
                editor.flow->removeWidget(chip);
                chip->hide();
                chip->deleteLater(); // it may be the one just pressed
            }
            editor.chips.clear();
            for (const QString &choice : chips) {
                auto *chip = new QPushButton(plainActionText(choice), editor.chipBox);
                chip->setCheckable(true);
                chip->setProperty("chip", true);
                // The raw choice is kept apart from the button's text, which has been through
                // plainActionText(). Comparisons and stored answers use this property or the
                // captured choice, not the caption.
                chip->setProperty("choice", choice);
                chip->setCursor(Qt::PointingHandCursor);
                editor.flow->addWidget(chip);
                chip->show();
                editor.chips.append(chip);
                connect(chip, &QPushButton::clicked, this, [this, key, choice](bool selected) {
                    // The selection is read at the moment of the click, because a chip outlives
                    // many changes of the answers; a list captured when it was created would bring
                    // back old choices.
                    const QStringList now = customerMultiselectCurrent(member(m_answers, key.toUtf8().constData()));
                    set(key, customerMultiselectToggled(now, choice, selected));
                });
            }
        }
        for (QPushButton *chip : std::as_const(editor.chips)) {
            const QSignalBlocker quiet(chip);
            chip->setChecked(current.contains(chip->property("choice").toString()));
        }
    } else if (editor.text) {
        editor.text->setInitial(customerFieldText(value));
    }
}

} // namespace tovalia

#include "moc_customer_fields.cpp"
