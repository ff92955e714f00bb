// The model test panel of the AI settings form: a button that asks the chosen outside model to
// answer one sentence, and the box with the outcome of the last test of that model.
#pragma once

#include "models/ai/ai_models.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;

class AiModelTestPanel : public QWidget {
    Q_OBJECT
public:
    // Above this many milliseconds a successful answer is called slow.
    static constexpr qint64 kSlowMs = 8000;

    explicit AiModelTestPanel(std::function<void()> onTest, QWidget *parent = nullptr);

    // `busy`: a test runs (from here or before a save); `enabled`: a test may start now;
    // `result`: the last test of the model now chosen, none when there is none to show.
    void setInputs(bool busy, bool enabled, const std::optional<AiModelTestResult> &result);

    QPushButton *button() const { return m_button; }
    // What the result box says, line by line ("" lines left out); empty when no box is shown.
    QStringList resultLines() const;
    bool resultFailed() const;
    bool slowShown() const;

private:
    void rebuildResult();

    std::function<void()> m_onTest;
    QPushButton *m_button = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    QWidget *m_resultView = nullptr;
    std::optional<AiModelTestResult> m_result;
    QStringList m_lines;
    bool m_busy = false;
};

} // namespace tovalia
