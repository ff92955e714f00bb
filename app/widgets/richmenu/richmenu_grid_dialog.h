// The grid generator: fills a rich-menu page, or the one selected area, with rows × columns of
// touching areas in one step. The counts, the ratio or pixel sizes of the rows and columns, what
// the grid replaces and whether the old actions pass on are chosen in a dialog that shows the
// outcome live (a picture, the count or the first problem); "套用" hands the page's new areas
// back, and the page commits them as one undoable step. The arithmetic lives in richmenu_tools.
#pragma once

#include "models/richmenu/richmenu_tools.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tovalia {

class KitText;
class RichMenuState;
class SegmentedControl;

// A count from 1 to 6: the caption, "減少", the value and "增加". It only reports; the dialog
// stores the value and shows it back.
class RmGridStepper : public QWidget {
    Q_OBJECT
public:
    RmGridStepper(const QString &caption, QWidget *parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }
    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }

Q_SIGNALS:
    void stepped(int value);

private:
    int m_value = 1;
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
    KitText *m_number = nullptr;
};

// The live picture of the outcome: the page, the areas that stay, the grid's bounds (in the error
// colour while there is a problem) and each new cell with its number and size.
class RmGridPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 260;

    explicit RmGridPreview(int pageHeight, QWidget *parent = nullptr);

    void setOutcome(const RmGridOutcome &outcome);
    // Where the page is drawn inside the widget.
    QRectF pageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pageHeight;
    RmGridOutcome m_outcome;
};

class RichMenuGridDialog : public AppDialog {
    Q_OBJECT
public:
    // The page's size and areas, and the index of its selected area (when exactly one is).
    RichMenuGridDialog(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected,
                       QWidget *parent = nullptr);
    ~RichMenuGridDialog() override;

    // One row or column section: the box, its hint and a field per possible track.
    struct TrackSection {
        QCheckBox *box = nullptr;
        KitText *hint = nullptr;
        QWidget *fieldsBox = nullptr;
        std::array<QWidget *, RmGridSetup::kMaxTracks> cells{};
        std::array<QLineEdit *, RmGridSetup::kMaxTracks> fields{};
        std::array<KitText *, RmGridSetup::kMaxTracks> suffixes{};
    };

    const RmGridSetup &setup() const { return m_setup; }
    const RmGridOutcome &outcome() const { return m_outcome; }

    RmGridPreview *preview() const { return m_preview; }
    KitText *status() const { return m_status; }
    RmGridStepper *rowsStepper() const { return m_rows; }
    RmGridStepper *columnsStepper() const { return m_columns; }
    // "比例" (0) and "像素" (1).
    SegmentedControl *modeSwitch() const { return m_mode; }
    const TrackSection &rowSection() const { return m_rowSection; }
    const TrackSection &columnSection() const { return m_columnSection; }
    // The inside option, absent without a selected area.
    QRadioButton *insideOption() const { return m_inside; }
    QRadioButton *replaceOption() const { return m_replace; }
    QRadioButton *addOption() const { return m_add; }
    QCheckBox *keepActionsBox() const { return m_keep; }
    QPushButton *applyButton() const { return m_apply; }

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RichMenuGridResult> answer() const { return m_once.answer(); }

Q_SIGNALS:
    // "套用": the page's new areas; "取消" or any other way out: none.
    void answered(std::optional<RichMenuGridResult> result);

protected:
    void done(int result) override;

private:
    void buildBody();
    void buildSection(TrackSection &section, const QString &caption, bool rows, QWidget *parent);
    // Takes the choices anew and shows their outcome.
    void recompute();
    void refreshSection(TrackSection &section, int count, bool custom, int extent);

    QString m_size;
    QList<RichMenuArea> m_areas;
    std::optional<int> m_selected;
    RmGridSetup m_setup;
    RmGridOutcome m_outcome;

    RmGridPreview *m_preview = nullptr;
    KitText *m_status = nullptr;
    RmGridStepper *m_rows = nullptr;
    RmGridStepper *m_columns = nullptr;
    SegmentedControl *m_mode = nullptr;
    TrackSection m_rowSection;
    TrackSection m_columnSection;
    QButtonGroup *m_scopes = nullptr;
    QRadioButton *m_inside = nullptr;
    QRadioButton *m_replace = nullptr;
    QRadioButton *m_add = nullptr;
    QCheckBox *m_keep = nullptr;
    QPushButton *m_apply = nullptr;
    AnswerOnce<std::optional<RichMenuGridResult>> m_once;
};

// Opens the grid generator over the window of `context` for a page of `size` with `areas`, the
// selected area's index or none. It answers once by `answered`.
RichMenuGridDialog *showRichMenuGridDialog(QWidget *context, const QString &size, const QList<RichMenuArea> &areas,
                                           std::optional<int> selected);
QCoro::Task<std::optional<RichMenuGridResult>> answerOf(RichMenuGridDialog *dialog);

// The grid generator for the page `state` shows, unless there is none or the group is locked:
// inside the selected area when exactly one is selected. "套用" commits the answer as one step
// "格線產生器" that selects the new cells, with the notice of their number, provided `context`
// (the page's view) still exists. The dialog opened, or null.
RichMenuGridDialog *openRichMenuGrid(QWidget *context, RichMenuState *state);

} // namespace tovalia
