// The frame of the booking catalogue's full-page editors: the header bar with close and save, the
// unsaved marker and the save progress, one scrolling column of sections with a section list that
// follows the scroll position, an optional preview, and the question before unsaved changes are
// thrown away. The hosting editor keeps every piece of editing state and passes it in; the frame
// shows it and reports the clicks.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace tovalia {

class IconChip;
class KitText;
class StatusPill;

// One section of an editor page: its entry in the section list and its content.
struct BookingEditorSection {
    QString label;
    QIcon icon;
    QWidget *child = nullptr;
    // A short problem marker at the right of the list entry ("有錯誤", "必填"); empty for none.
    QString badge;
};

// One entry of the section list: icon, label and badge; raised while current, tinted while the
// pointer is over it.
class BookingEditorNavItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit BookingEditorNavItem(const BookingEditorSection &section, QWidget *parent = nullptr);

    void setSection(const BookingEditorSection &section);
    QString label() const { return m_label; }
    QString badge() const { return m_badge; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    QIcon m_icon;
    QString m_badge;
    bool m_current = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

class BookingEditorScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 68;
    static constexpr int kStripHeight = 2;
    static constexpr int kWideFrom = 1000;
    static constexpr int kPreviewPaneFrom = 1400;
    static constexpr int kNavWidth = 236;
    static constexpr int kPaneWidth = 300;
    static constexpr int kMaxContentWidth = 920;
    static constexpr int kSectionGap = 16;
    static constexpr int kSpyLine = 160;
    static constexpr int kEndSlack = 4;
    static constexpr int kJumpMs = 280;

    explicit BookingEditorScaffold(QWidget *parent = nullptr);
    ~BookingEditorScaffold() override;

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setIcon(const QIcon &icon);
    // The sections top to bottom. The frame takes the children into its column and they end with
    // it; a child left out of a later list is the host's again (hidden, without a parent).
    void setSections(const QList<BookingEditorSection> &sections);
    void setDirty(bool dirty);
    void setSaving(bool saving);
    void setOnSave(std::function<void()> onSave);
    // The message of the last failed load or save above the first section; empty for none.
    void setError(const QString &error);
    // A live preview: in its own pane from 1,400 pixels of width, else inline after `after`
    // sections (clamped; 0 shows none inline). None removes it.
    void setPreview(QWidget *preview, int after);

    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    int currentSection() const { return m_current; }
    int sectionCount() const { return int(m_sections.size()); }
    bool showsSectionList() const;
    bool showsPreviewPane() const;
    // After how many sections the preview stands in the column; -1 when it is not there.
    int inlinePreviewAfter() const;
    // Where a section's content stands relative to the page's top-left corner.
    QPoint sectionPosition(int index) const;

    QToolButton *closeButton() const { return m_close; }
    QPushButton *saveButton() const { return m_save; }
    StatusPill *unsavedPill() const { return m_pill; }
    QProgressBar *progressStrip() const { return m_strip; }
    QScrollArea *column() const { return m_column; }
    QWidget *previewPane() const;
    QList<BookingEditorNavItem *> navItems() const { return m_navItems; }
    QVariantAnimation *jumpAnimation() const { return m_jump; }
    QWidget *errorView() const { return m_errorView; }

    // Makes section `index` current and scrolls it to the top of the column.
    void jump(int index);
    // The close button: nothing while saving; with changes, only after the discard confirmation.
    void requestClose();
    // Any other way out (Esc, the back action): granted at once only while clean and idle;
    // otherwise refused, and when no save runs the discard confirmation may still let it go.
    // True when the page left at once.
    bool requestBack();
    // Asks whether unsaved changes may be thrown away; true only through the confirm button.
    QCoro::Task<bool> confirmDiscard();

Q_SIGNALS:
    // The page leaves without a result.
    void popped();
    void currentSectionChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    void syncHeader();
    void syncLayout();
    void rebuildColumn();
    void rebuildNav();
    void onScroll();
    void setCurrent(int index);
    QCoro::Task<void> leaveAfterConfirm();
    void pop();

    QList<BookingEditorSection> m_sections;
    bool m_dirty = false;
    bool m_saving = false;
    std::function<void()> m_onSave;
    QString m_error;
    QPointer<QWidget> m_preview;
    int m_previewAfter = 0;
    int m_current = 0;
    bool m_asking = false;
    bool m_wide = false;
    bool m_pane = false;

    QToolButton *m_close = nullptr;
    IconChip *m_chip = nullptr;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    StatusPill *m_pill = nullptr;
    QPushButton *m_save = nullptr;
    QProgressBar *m_strip = nullptr;
    QWidget *m_nav = nullptr;
    QVBoxLayout *m_navLayout = nullptr;
    QList<BookingEditorNavItem *> m_navItems;
    QScrollArea *m_column = nullptr;
    QWidget *m_stack = nullptr;
    QVBoxLayout *m_stackLayout = nullptr;
    QHBoxLayout *m_contentLayout = nullptr;
    QWidget *m_errorView = nullptr;
    QScrollArea *m_paneArea = nullptr;
    QVBoxLayout *m_paneLayout = nullptr;
    QVariantAnimation *m_jump = nullptr;
};

// The tinted box that sets a note apart inside an editor's section (the service's gap bar with its
// explanation, a linked person's notifications): the subtle fill in a thin border, corners of 10.
class BookingEditorTintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
