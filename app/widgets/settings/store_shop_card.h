// The shop card of the store settings editor: the shop's name, phone, address and map link that
// the AI quotes to customers, the switch of each of them, whether the AI is told the opening
// hours (with the next 14 days as it sees them), and the pointer to the knowledge base.
#pragma once

#include "models/settings/store_settings_controller.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/settings_block.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;

// The preview's lines: two columns (the first ⌈n/2⌉ lines left) from 440 wide with 4 lines or
// more, else one; the line holding "今天" highlighted, closed days muted.
class StoreHoursLines : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 440;

    explicit StoreHoursLines(const QStringList &lines, QWidget *parent = nullptr);
    // The lines of each column, as laid out now.
    QList<QStringList> columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    enum class Tone { normal, today, muted };
    static Tone toneOf(const QString &line);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    bool twoColumns(int width) const;

    QList<KitText *> m_lines;
    QStringList m_texts;
};

// The knowledge-base note: the callout "寫在「知識庫」" in one of its two wordings.
Callout *storeKbNote(bool hoursAutomatic);

class StoreShopCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 480;
    static constexpr int kNameMax = 60;

    // The card edits `edit`'s shop values; `first`: its first block is the page's first.
    StoreShopCard(StoreSettingsEdit *edit, bool first, QWidget *parent = nullptr);

    // Called after any change of a value, with what changed cleared from the bar.
    void setOnEdited(std::function<void()> onEdited) { m_onEdited = std::move(onEdited); }
    // Asked to fetch the preview again.
    void setOnRefreshHours(std::function<void()> onRefresh) { m_onRefreshHours = std::move(onRefresh); }
    void setFirst(bool first);

    // The inputs take the edit's values (after a load, a save or a discard).
    void takeValues();
    // Shows the edit's and the preview's state as they stand.
    void sync(const StoreHoursState &hours, bool showErrors);

    // "label" with "（已關閉）" when the flag is off and the service keeps per-field switches.
    static QString labelFor(const QString &label, bool on, bool visibleSupported);

    // For tests.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *mapUrlField() const { return m_mapUrl; }
    KitText *mapUrlError() const { return m_mapError; }
    QList<SettingsBlock *> blocks() const;
    SettingsBlock *hoursBlock() const { return m_hoursBlock.data(); }
    SettingsBlock *kbBlock() const { return m_kbBlock.data(); }
    ToggleSwitch *hoursSwitch() const { return m_hoursSwitch.data(); }
    // The switch of a field ("name", "phone", "address", "map_url"); none without per-field switches.
    ToggleSwitch *visibilitySwitch(const QString &key) const;
    StoreHoursLines *hoursLines() const { return m_lines.data(); }
    QWidget *previewArea() const { return m_preview.data(); }
    // Whether name and phone stand side by side now.
    bool nameBesidePhone() const;

private:
    void rebuild();
    void edited();
    QWidget *toggleable(QWidget *field, const QString &key, bool on);
    QWidget *fieldColumn(const QString &label, QLineEdit *field, const QString &key, bool on);
    QWidget *buildPreview();

    StoreSettingsEdit *m_edit;
    bool m_first;
    std::function<void()> m_onEdited;
    std::function<void()> m_onRefreshHours;
    StoreHoursState m_hours;
    bool m_showErrors = false;
    // What the last rebuild showed.
    std::optional<QString> m_built;

    QVBoxLayout *m_column;
    // The inputs live as long as the card; every rebuild places them again.
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_address;
    QLineEdit *m_mapUrl;
    KitText *m_mapError;
    QPointer<QWidget> m_pair;
    QPointer<SettingsBlock> m_hoursBlock;
    QPointer<SettingsBlock> m_kbBlock;
    QPointer<ToggleSwitch> m_hoursSwitch;
    QPointer<StoreHoursLines> m_lines;
    QPointer<QWidget> m_preview;
    QList<QPointer<SettingsBlock>> m_blocks;
};

} // namespace tovalia
