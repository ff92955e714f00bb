// The booking form section of the bookings page: the shop's own questions that a customer answers
// in the LINE booking conversation after giving name and phone. It keeps the list last taken from
// the store and an edited copy; questions are added and edited in the question editor, deleted,
// and reordered by dragging, and the whole list is saved at once from the unsaved bar or with
// ⌘S / Ctrl+S. A LINE preview beside the list shows the conversation, for all questions or for
// the questions one service asks.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_section_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QComboBox;
class QPushButton;

namespace tovalia {

class BookingChoiceDialog;
class BookingPageHeader;
class BookingReorderList;
class BookingSectionCard;
class BookingSettingsScroll;
class BookingStore;
class BookingStoreStack;
class BookingUnsavedBar;
class Callout;
class FieldEditorDialog;
class KitText;
class LineQuestionPreview;
class StatusPill;

class BookingFormTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 940;
    static constexpr int kWidePreviewFrom = 1200;
    static constexpr int kPreviewWide = 380;
    static constexpr int kPreviewNarrow = 330;
    static constexpr int kBottomRoom = 96;

    explicit BookingFormTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingFormTab() override;

    void setShown(bool) override {}

    const QList<BookingFormField> &base() const { return m_base; }
    const QList<BookingFormField> &draft() const { return m_draft; }
    bool isDirty() const;
    bool isSaving() const { return m_saving; }
    // The user holds the "settings" permission.
    bool mayEdit() const;
    std::optional<qint64> previewService() const { return m_previewService; }
    // The questions the preview shows.
    QList<BookingFormField> previewQuestions() const;

    // Opens the question editor for a new question (no index) or the question at `index`; its
    // answer goes into the draft.
    FieldEditorDialog *edit(std::optional<int> index = std::nullopt);
    // Asks before the question at `index` leaves the draft.
    BookingChoiceDialog *deleteField(int index);
    // The row at `from` goes before the row now at `to` (0 to the count).
    void reorder(int from, int to);
    void revert();
    QCoro::Task<void> save();
    // ⌘S / Ctrl+S: saves only when something is unsaved, no save runs and the user may edit.
    void saveShortcut();
    void setPreviewService(std::optional<qint64> serviceId);

    // What the tab shows, for tests.
    BookingPageHeader *header() const { return m_header; }
    QPushButton *addButton() const { return m_add; }
    StatusPill *countPill() const { return m_count; }
    Callout *readOnlyCallout() const { return m_readOnly; }
    Callout *problemCallout() const { return m_problems; }
    QWidget *emptyView() const { return m_empty; }
    KitText *note() const { return m_note; }
    BookingReorderList *list() const { return m_list; }
    // Whether the row at `index` has the error border.
    bool rowHasError(int index) const;
    QPushButton *editButton(int index) const;
    QPushButton *deleteButton(int index) const;
    QComboBox *previewServiceBox() const { return m_serviceBox; }
    LineQuestionPreview *preview() const { return m_preview; }
    BookingUnsavedBar *unsavedBar() const;
    // The body shown: 0 loading, 1 load error, 2 the content.
    int bodyIndex() const;
    bool isTwoColumns() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildListCard();
    QWidget *buildPreviewCard();
    void onData();
    void setDraft(QList<BookingFormField> draft);
    void onEdited(std::optional<int> index, const BookingFormField &original, const BookingFormField &result);
    void rebuildRows();
    void refresh();
    void refreshPreview();
    void applyWidth();

    QPointer<BookingStore> m_data;
    QList<BookingFormField> m_base;
    QList<BookingFormField> m_draft;
    bool m_saving = false;
    std::optional<qint64> m_previewService;
    QString m_rowsSignature;

    BookingPageHeader *m_header = nullptr;
    QPushButton *m_add = nullptr;
    BookingStoreStack *m_body = nullptr;
    BookingSettingsScroll *m_scroll = nullptr;
    QWidget *m_listCard = nullptr;
    QWidget *m_previewCard = nullptr;
    StatusPill *m_count = nullptr;
    Callout *m_readOnly = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_addFirst = nullptr;
    BookingReorderList *m_list = nullptr;
    QList<QWidget *> m_rows;
    QList<QPushButton *> m_edits;
    QList<QPushButton *> m_deletes;
    Callout *m_problems = nullptr;
    KitText *m_note = nullptr;
    QWidget *m_serviceRow = nullptr;
    QComboBox *m_serviceBox = nullptr;
    LineQuestionPreview *m_preview = nullptr;
};

} // namespace tovalia
