/*
 * Keeps a test button and, under it, at most one box with the outcome of the last test. The button
 * only calls the function given to the constructor; the outcome comes back from outside through
 * setInputs, which compares it with the one on show and has the box rebuilt when it differs. The
 * box's texts are gathered in m_lines while it is built, so what resultLines returns matches what
 * the user sees.
 */
#include "widgets/ai/ai_model_test.h"

#include "theme/app_theme.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The success box: the success tint, rounded 10.
class SuccessBox : public QWidget {
public:
    SuccessBox() { setObjectName(u"aiModelTestSuccess"_s); }

protected:
    // The colour is looked up at each paint, so a repaint after a theme change picks up the new
    // tint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toneColors(currentTheme(), StatusTone::success).background);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

QLabel *iconLabel(Icon icon, std::function<QColor()> color)
{
    auto *label = new QLabel;
    label->setPixmap(lineIcon(icon, std::move(color)).pixmap(16, 16));
    // The label is 2 px taller than its 16 px icon, and a QLabel centres its content vertically,
    // so the icon sits 1 px down, nearer the middle of the first text line.
    label->setFixedSize(16, 18);
    return label;
}

// An icon beside a wrapping line, the icon level with the first line.
QHBoxLayout *iconRow(QLabel *icon, KitText *text)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return row;
}

} // namespace

AiModelTestPanel::AiModelTestPanel(std::function<void()> onTest, QWidget *parent)
    : QWidget(parent), m_onTest(std::move(onTest))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_button = outlinedButton(tr("測試這個模型"));
    m_button->setObjectName(u"aiModelTestButton"_s);
    m_button->setIcon(lineIcon(Icon::play));
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_onTest)
            m_onTest();
    });
    row->addWidget(m_button, 0, Qt::AlignTop);
    row->addWidget(aiText(tr("請模型實際回答一句，確認 API key 與模型都可以用（會用到極少量額度）。"),
                          TextRole::bodySmall, true),
                   1);
    v->addLayout(row);
    m_resultLayout = new QVBoxLayout;
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_resultLayout);
}

// Can be called with unchanged values at no cost to the view: the button's text and icon change
// only when `busy` flips, and the result box is left in place while the result is the same.
void AiModelTestPanel::setInputs(bool busy, bool enabled, const std::optional<AiModelTestResult> &result)
{
    if (busy != m_busy) {
        m_busy = busy;
        m_button->setText(busy ? tr("正在測試模型…") : tr("測試這個模型"));
        m_button->setIcon(busy ? spinnerIcon() : lineIcon(Icon::play));
    }
    m_button->setEnabled(enabled);
    // Two absent results count as the same; two present ones must agree in model, outcome, time,
    // reply and error.
    const bool same = result.has_value() == m_result.has_value() &&
                      (!result || (result->model == m_result->model && result->ok == m_result->ok &&
                                   result->ms == m_result->ms && result->reply == m_result->reply &&
                                   result->error == m_result->error));
    // An equal result still goes on to a rebuild if its box is missing; with no result there is no
    // box to miss.
    if (same && (m_resultView || !result))
        return;
    m_result = result;
    rebuildResult();
}

void AiModelTestPanel::rebuildResult()
{
    // Deleting the widget also takes it out of m_resultLayout, so the layout holds no more than
    // one box.
    if (m_resultView) {
        delete m_resultView;
        m_resultView = nullptr;
    }
    // Cleared before the early return, so that no lines remain when there is no box.
    m_lines.clear();
    if (!m_result)
        return;
    const AiModelTestResult &r = *m_result;
    if (!r.ok) {
        auto *callout = new Callout(r.error, StatusTone::danger);
        callout->setObjectName(u"aiModelTestFailure"_s);
        callout->setTitle(tr("模型無法正常回答"));
        m_lines << tr("模型無法正常回答") << r.error;
        m_resultView = callout;
    } else {
        auto *box = new SuccessBox;
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(14, 10, 14, 10);
        v->setSpacing(6);
        const QString done = tr("模型可以正常回答（") + r.seconds() + tr("）");
        auto *title = aiText(done, TextRole::bodyMedium, false, 600);
        title->setColorFn([](const AppTheme &t) { return toneColors(t, StatusTone::success).foreground; });
        v->addLayout(iconRow(iconLabel(Icon::checkCircle,
                                       [] { return toneColors(currentTheme(), StatusTone::success).foreground; }),
                             title));
        m_lines << done;
        if (!r.reply.isEmpty()) {
            // The model's answer is outside text: plain, at most two lines.
            const QString reply = tr("回覆：「") + r.reply + tr("」");
            auto *text = aiText(reply, TextRole::bodySmall, true);
            text->setObjectName(u"aiModelTestReply"_s);
            text->setMaxLines(2);
            auto *indent = new QHBoxLayout;
            // 24 is the 16 px icon plus the row spacing of 8, which lines the reply up with the
            // title's text.
            indent->setContentsMargins(24, 0, 0, 0);
            indent->addWidget(text, 1);
            v->addLayout(indent);
            m_lines << reply;
        }
        // The limit itself is not slow: 8000 ms shows no warning, 8001 ms does.
        if (r.ms > kSlowMs) {
            auto *slow = aiText(tr("回覆偏慢，顧客要等比較久"), TextRole::bodySmall, false, 600);
            slow->setObjectName(u"aiModelTestSlow"_s);
            slow->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
            v->addLayout(iconRow(iconLabel(Icon::schedule, [] { return currentTokens().warning; }), slow));
            m_lines << slow->text();
        }
        m_resultView = box;
    }
    m_resultLayout->addWidget(m_resultView);
}

QStringList AiModelTestPanel::resultLines() const { return m_lines; }

bool AiModelTestPanel::resultFailed() const { return m_result && !m_result->ok; }

// Repeats the conditions under which rebuildResult adds the warning line; a change to one must be
// made in the other.
bool AiModelTestPanel::slowShown() const { return m_result && m_result->ok && m_result->ms > kSlowMs; }

} // namespace tovalia

#include "moc_ai_model_test.cpp"
