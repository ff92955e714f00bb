// The knowledge base's display pieces: the document icon, the dashed outline of the upload card,
// and the side cards of the knowledge-base section (context capacity, today's AI quota, upload,
// writing tips).
#pragma once

#include "widgets/common/app_card.h"
#include "widgets/common/kit_pressable.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QPushButton;

namespace tovalia {

struct AiQuota;
class KitText;

// A rounded square holding a document icon (files) or a text icon (typed documents), coloured by
// the kind of file; from size 36 the type label stands under the icon.
class KbDocIcon : public QWidget {
    Q_OBJECT
public:
    KbDocIcon(bool isFile, const QString &fileExt, int size = 40, bool dimmed = false, QWidget *parent = nullptr);

    // The solid colour (icon and label) and the fill of the moment.
    QColor solidColor() const;
    QColor fillColor() const;
    bool showsLabel() const { return m_size >= 36; }
    QString label() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The same icon painted `size` square with its top left at `at` (for painted rows).
    static void paint(QPainter &painter, const QPointF &at, int size, bool isFile, const QString &fileExt,
                      bool dimmed);
    static QColor solidColorFor(bool isFile, const QString &fileExt, bool dimmed);
    static QColor fillColorFor(bool isFile, const QString &fileExt, bool dimmed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isFile;
    QString m_ext;
    int m_size;
    bool m_dimmed;
};

// Strokes a rounded rectangle filling `rect` with a 1.2-pixel dashed line: dashes of 6, gaps of 4.
void paintDashedBorder(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius = 10);

// The measures of the context meter for C active characters against a per-answer limit.
struct ContextFigures {
    qint64 limit = 6000;
    double percent = 0; // C / L × 100, 0 when L ≤ 0
    int share = 100;    // L / C × 100 clamped to 0..100 and rounded, 100 when C is 0
    bool over = false;

    static ContextFigures of(qint64 activeChars, std::optional<qint64> limit);
    // The centre text: the percent clamped to 0..999, rounded, with "%".
    QString centreText() const;
};

// "知識庫容量": how much of the active knowledge fits into one answer.
class ContextMeter : public AppCard {
    Q_OBJECT
public:
    ContextMeter(qint64 activeChars, std::optional<qint64> limit, int activeDocs, int allDocs,
                 std::function<void()> onTune, QWidget *parent = nullptr);
    const ContextFigures &figures() const { return m_figures; }
    QString noteText() const;

private:
    ContextFigures m_figures;
};

// "今日 AI 額度": today's Neurons against the daily limit; the whole card runs the tap action.
class AiQuotaCard : public AppCard {
    Q_OBJECT
public:
    AiQuotaCard(const AiQuota &quota, std::function<void()> onTap, QWidget *parent = nullptr);
    // "已用 9.5%・每天台灣時間 08:00 重置".
    static QString caption(double percent);
    // What the header's end shows: "已暫停", the chevron, or "AI 已關閉".
    enum class State { paused, open, off };
    State state() const { return m_state; }

private:
    State m_state = State::open;
};

// The dashed drop zone with "選擇檔案…"; without an action everything is disabled.
class UploadCard : public AppCard {
    Q_OBJECT
public:
    explicit UploadCard(std::function<void()> onUpload, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }
    KitPressable *area() const { return m_area; }

private:
    QPushButton *m_button = nullptr;
    KitPressable *m_area = nullptr;
};

// "怎麼寫比較好" with "載入範例" and "試問 AI".
class TipsCard : public AppCard {
    Q_OBJECT
public:
    TipsCard(std::function<void()> onSample, std::function<void()> onTester, QWidget *parent = nullptr);
    QPushButton *sampleButton() const { return m_sample; }
    QPushButton *testerButton() const { return m_tester; }

private:
    QPushButton *m_sample = nullptr;
    QPushButton *m_tester = nullptr;
};

} // namespace tovalia
