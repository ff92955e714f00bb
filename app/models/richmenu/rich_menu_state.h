// The state of the rich-menu page: the stored groups, the group open in the editor (the working
// copy) beside the stored version it came from, the page shown, the area selection, pictures
// waiting for upload and downloaded ones, the area history and the label of the cloud operation
// in progress. It decides everything the page's views show and change; the views ask the user
// through RichMenuPrompts, which the page implements with its dialogs and snack bars.
//
// Every cloud operation that changes something goes through `run`, one at a time. Loads may
// overlap (a refresh during a slow load, the reload after an operation): only the load started
// last applies its result, so an older list never replaces a newer one.
#pragma once

#include "models/richmenu/area_history.h"
#include "models/richmenu/rich_menu_pictures.h"
#include "models/richmenu/richmenu_models.h"
#include "models/richmenu/richmenu_tools.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace tovalia {

class Clock;
class WorkerApi;
class WorkspaceController;

// A picture chosen for a page and not uploaded yet.
struct RmPendingImage {
    QByteArray bytes;
    QString mime;

    friend bool operator==(const RmPendingImage &, const RmPendingImage &) = default;
};
// Pending pictures by the page's local key, in the order they were picked: the save uploads them
// in that order. A second pick for a page replaces its picture in place.
class RmPendingImages {
public:
    RmPendingImages() = default;
    RmPendingImages(std::initializer_list<std::pair<QString, RmPendingImage>> items)
    {
        for (const auto &[key, image] : items)
            insert(key, image);
    }

    bool isEmpty() const { return m_items.isEmpty(); }
    qsizetype size() const { return m_items.size(); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // The picture of a page, or null.
    const RmPendingImage *find(const QString &key) const;
    // The picture of a page, or an empty one.
    RmPendingImage value(const QString &key) const
    {
        const RmPendingImage *image = find(key);
        return image ? *image : RmPendingImage{};
    }
    void insert(const QString &key, const RmPendingImage &image);
    void remove(const QString &key);
    void clear() { m_items.clear(); }
    // The local keys in pick order.
    QStringList keys() const;

    friend bool operator==(const RmPendingImages &, const RmPendingImages &) = default;

private:
    QList<std::pair<QString, RmPendingImage>> m_items;
};

// What the image dialog answers: the prepared file, its type and size, and a note on what the
// preparation did (empty when the file was taken unchanged).
struct PickedRichMenuImage {
    QByteArray bytes;
    ImageHeader header;
    QString note;
};

// What the template picker answers: the new group's name and its unsaved pages (at least one).
struct RichMenuGroupStart {
    QString name;
    QList<RichMenu> pages;
};

// The icon of a confirmation.
enum class RmConfirmIcon { warning, remove, copy, history };

struct RmConfirmRequest {
    QString title;
    QString message;
    QString confirmLabel;
    RmConfirmIcon icon = RmConfirmIcon::warning;
    bool destructive = false;
};

struct RmRenameRequest {
    QString title;
    QString label;
    QString initial;
    std::optional<QString> helper;
    int maxLength = 300;
};

// The texts of the test-user dialog; empty ones take the dialog's own.
struct RmTestUserRequest {
    QString title;
    QString confirmLabel;
    std::optional<QString> description;
};

// A snack bar of the page.
struct RmNotice {
    static constexpr int kDurationMs = 4000;
    static constexpr int kErrorDurationMs = 6000;

    QString message;
    bool error = false;
    // Carries the action "復原" (undo the last area edit) and stays until dismissed or replaced.
    bool undo = false;
    // 0 with `undo`: until dismissed.
    int durationMs = kDurationMs;
};

// How the state asks and tells the user. The page answers with its dialogs; a dialog that goes
// without an answer answers false or none.
class RichMenuPrompts {
public:
    virtual ~RichMenuPrompts() = default;
    virtual QCoro::Task<bool> confirm(RmConfirmRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> rename(RmRenameRequest request) = 0;
    virtual QCoro::Task<std::optional<RichMenuGroupStart>> pickTemplate(QString mapUrl) = 0;
    // LINE refused an operation: the refusal dialog, until the user closes it.
    virtual QCoro::Task<void> showLineError(QString message) = 0;
    virtual void notify(const RmNotice &notice) = 0;
    // "發布「name」？" with the pages; true only for its confirm button.
    virtual QCoro::Task<bool> confirmPublish(RichMenuGroup group, bool hasLiveGroup) = 0;
    // A well-formed LINE user id, or none.
    virtual QCoro::Task<std::optional<QString>> askTestUser(RmTestUserRequest request) = 0;
    // The add-page dialog: the new page (not yet in the group), or none.
    virtual QCoro::Task<std::optional<RichMenu>> addPage(std::optional<RichMenu> current, QString mapUrl,
                                                         int count) = 0;
    // "已傳給測試帳號", until the user closes it.
    virtual QCoro::Task<void> showTestSent() = 0;
    // The image dialog of a page: a prepared picture, or none.
    virtual QCoro::Task<std::optional<PickedRichMenuImage>> pickImage(QList<RichMenuArea> areas, QString size) = 0;
};

class RichMenuState : public QObject {
    Q_OBJECT
public:
    // The largest background picture taken from the service.
    static constexpr qint64 kMaxPictureBytes = 10LL * 1024 * 1024;

    // `api` is the shop's cloud client and `prompts` the page's dialogs; both outlive the state.
    // Time comes from the workspace's clock.
    RichMenuState(WorkspaceController *ws, WorkerApi *api, RichMenuPrompts *prompts, QObject *parent = nullptr);
    ~RichMenuState() override;

    // Starts listening to the workspace and loads once it is deployed.
    void start();
    // The workspace listener: the first load once the workspace is deployed, then never again.
    void maybeStart();

    // Reads the list (and the settings until they were read once), orders it and opens a group:
    // `selectId` when listed, else with `reopen` the open group, else the first one when none is
    // open or the open one is gone. Never fails: a failure goes to `error()`.
    QCoro::Task<void> load(std::optional<qint64> selectId = std::nullopt, bool reopen = false);
    // The refresh of the page header: reopens the open group only while nothing is unsaved.
    QCoro::Task<void> refresh();
    QCoro::Task<RichMenuGroupList> fetchGroups();
    QCoro::Task<void> loadSettings();
    // Makes `group` the working copy (page 0 unless `keepPage`), with `pending` pictures.
    void open(const RichMenuGroup &group, bool keepPage = false, const RmPendingImages &pending = {});
    // Opens `group` after the discard question; nothing when it is the open group.
    QCoro::Task<void> select(RichMenuGroup group);
    QCoro::Task<bool> confirmDiscard();
    // A page- or group-level edit of the working copy; nothing when none is open or it is locked.
    void updateGroup(const std::function<RichMenuGroup(const RichMenuGroup &)> &change);
    // Puts the group name and the shown page's name and chat-bar text into the edit fields' texts.
    void syncControllers();
    void loadImage(qint64 pageId);
    void ensurePageImage();
    void snack(const QString &message, bool error = false, bool undo = false);
    // Runs one cloud operation: false at once while another runs. Failures are shown by kind.
    QCoro::Task<bool> run(QString label, std::function<QCoro::Task<void>()> action,
                          std::optional<QString> success = std::nullopt);
    QCoro::Task<void> showLineError(QString message);

    // Group operations on the open group.
    QCoro::Task<void> newGroup();
    QCoro::Task<void> renameGroup();
    QCoro::Task<void> deleteGroup();
    QCoro::Task<void> duplicate();

    // ---- Saving, publishing, test sending, pictures (rich_menu_save_ops.cpp) ----
    // "儲存草稿": stores the working copy; true when the run succeeded and the stored group was
    // reloaded. A failure after some requests went through keeps the edits on top of what the
    // cloud service now holds (`rebaseAfterPartialSave`), so the next save sends only the rest;
    // so does a success while edits were made during the save (the group stays unsaved).
    QCoro::Task<bool> save();
    // Adopts what a save stored under the working copy (after a failure, or edits made while it
    // ran): created pages get their ids, uploaded pictures stop being
    // pending, the stored version becomes the cloud's. Never fails.
    QCoro::Task<void> rebaseAfterPartialSave(RichMenuGroup saved, qint64 groupId, QHash<QString, qint64> idsByKey,
                                             QSet<QString> uploaded);
    // Valid, every page with a picture, stored and unchanged (saving first when needed).
    QCoro::Task<bool> ensureReady();
    QCoro::Task<void> publish();
    QCoro::Task<void> sendTest();
    // "背景圖": pending until the save for a page never stored, uploaded at once for a stored one.
    QCoro::Task<void> pickImage();

    // ---- Pages and service operations (rich_menu_page_ops.cpp) ----
    // A group holds at most this many pages, each name at most kMaxPageName code points.
    static constexpr int kMaxPages = 10;
    static constexpr int kMaxPageName = 30;
    // Each does nothing without an open group or on a locked one, and applies a dialog's answer
    // only while the state and its group are still there.
    // Adds the page of the add-page dialog at the end and shows it.
    QCoro::Task<void> addPage();
    QCoro::Task<void> renamePage(int index);
    // Inserts a copy right after the page, its picture pending for the copy; shows the copy.
    void duplicatePage(int index);
    // Removes the page after the question, with its history steps and pending picture.
    QCoro::Task<void> deletePage(int index);
    // Moves a page; the page shown stays shown wherever it goes.
    void reorderPage(int from, int to);
    // The first kMaxPageName code points of `name`.
    static QString clipName(const QString &name);
    // "還原上一版": republishes the newest archived group after the question, then reloads.
    QCoro::Task<void> rollback();
    // "解除測試帳號的選單…": removes the personal menu of the LINE user the dialog answers.
    QCoro::Task<void> unlinkTest();

    // Area history.
    void undo();
    void redo();
    void applyHistory(const QString &localKey, const QList<RichMenuArea> &areas, const QString &message);

    // Shows another valid page of the open group: merging into the last area edit ends, the
    // selection goes, its fields and picture follow. Nothing for the page shown or an invalid one.
    void selectPage(int index);
    // The selection of areas on the page shown, in the order they were selected. A real change
    // ends merging into the last area edit; the same list changes nothing.
    void setSelection(const QList<int> &selection);

    // ---- Area edits (rich_menu_area_ops.cpp) ----
    // The one way area edits enter the working copy: replaces the shown page's areas as one
    // undoable step (none when nothing changed) and selects `select`, or keeps the selection's
    // indices that still exist. Nothing without a page or on a locked group.
    void commitAreas(const QList<RichMenuArea> &areas, const QString &label,
                     const std::optional<QString> &coalesce = std::nullopt,
                     const std::optional<QList<int>> &select = std::nullopt);
    // Adds `area` (drawn on the canvas), or a new one in the middle, and selects it; ends draw mode.
    void addArea(const std::optional<RichMenuArea> &area = std::nullopt);
    // Deletes the given areas (the selection by default) with a notice that offers "復原".
    void deleteSelected(const std::optional<QList<int>> &indices = std::nullopt);
    void duplicateSelected();
    void align(RmAlign kind);
    void distribute(bool horizontal);
    void split(int count, bool horizontal);
    // The grid generator's answer for the page it was opened on (`localKey`, whose areas were
    // `before`): one step "格線產生器" that selects the new cells, and the notice with their
    // number. Nothing, and false, when another page is shown, the page's areas have changed since
    // or the group is locked.
    bool applyGrid(const QString &localKey, const QList<RichMenuArea> &before, const RichMenuGridResult &result);
    void setDrawMode(bool on);
    void setSnap(bool on);
    void setAlignToCanvas(bool on);

    // The editor's shortcuts, ⌘ or Ctrl with S (save) and Z (undo, with Shift redo); `key` is the
    // logical key. True when the key is consumed; Z inside a text field is left to the field.
    bool handlePageKey(int key, Qt::KeyboardModifiers modifiers, bool inTextField);

    // ---- Validation ----
    // The issues of the working copy, computed anew on every call (empty without a group).
    RichMenuIssueList issues() const;
    // The gate of saving, publishing and test sending: true without errors; otherwise shows the
    // first error's page and area, the issue banner and "有 n 個地方需要修正", and false.
    bool validate();
    // The issue with its page: "第 n 頁「name」・" + its text form.
    QString issueText(const RichMenuIssue &issue) const;
    // Shows the issue's page and selects its area.
    void gotoIssue(const RichMenuIssue &issue);
    // The banner's close button.
    void setShowIssues(bool show);

    // Derived values.
    std::optional<RichMenu> cur() const;
    bool isDefault() const;
    bool locked() const;
    bool dirty() const;

    // Fields.
    bool started() const { return m_started; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<RichMenuGroup> &groups() const { return m_groups; }
    std::optional<qint64> defaultId() const { return m_defaultId; }
    const QString &mapUrl() const { return m_mapUrl; }
    bool settingsLoaded() const { return m_settingsLoaded; }
    const std::optional<RichMenuGroup> &group() const { return m_group; }
    const std::optional<RichMenuGroup> &base() const { return m_base; }
    int pageIndex() const { return m_pageIndex; }
    const QList<int> &selection() const { return m_selection; }
    const RmPendingImages &pending() const { return m_pending; }
    bool showIssues() const { return m_showIssues; }
    const std::optional<QString> &busy() const { return m_busy; }
    const RmPictureCache &images() const { return m_images; }
    // What the pictures of groups not open may hold together (RmPictureCache::kDefaultBudget).
    void setPictureBudget(qint64 bytes) { m_images.setBudget(bytes); }
    const QSet<qint64> &loadingImages() const { return m_loadingImages; }
    const QSet<qint64> &noImage() const { return m_noImage; }
    AreaHistory &history() { return m_history; }
    const AreaHistory &history() const { return m_history; }
    bool drawMode() const { return m_drawMode; }
    bool snap() const { return m_snap; }
    bool alignToCanvas() const { return m_alignToCanvas; }
    // The texts of the group-name, page-name and chat-bar fields.
    const QString &nameText() const { return m_nameText; }
    const QString &pageNameText() const { return m_pageNameText; }
    const QString &chatBarText() const { return m_chatBarText; }
    // The picture of a page: its pending one, else the downloaded one, else none.
    std::optional<QByteArray> imageOf(const RichMenu &page) const;
    // A page has a picture: one is pending for it or the stored page has one.
    bool pageHasImage(const RichMenu &page) const;
    // Replaces the shown page of the working copy by `change`'s result; nothing while locked.
    void updatePage(const std::function<RichMenu(const RichMenu &)> &change);

    WorkerApi *api() const { return m_api; }

Q_SIGNALS:
    // Anything above changed: the views refresh.
    void changed();
    // A field text changed (only when it differs from what it was).
    void fieldTextsChanged();
    // ⌘S with something to save; the save runs where it is connected.
    void saveRequested();

private:
    struct SaveRecord;
    QCoro::Task<void> saveStored(std::shared_ptr<SaveRecord> record, RichMenuGroup group, RichMenuGroup base);
    QCoro::Task<void> saveNew(std::shared_ptr<SaveRecord> record, RichMenuGroup group);
    QCoro::Task<void> uploadPending(std::shared_ptr<SaveRecord> record);
    QCoro::Task<void> uploadPicked(qint64 pageId, QString localKey, PickedRichMenuImage picked);
    QCoro::Task<void> fetchImage(qint64 pageId);
    void orderAndStore(const RichMenuGroupList &list);
    void setBusy(std::optional<QString> busy);

    QPointer<WorkspaceController> m_ws;
    WorkerApi *m_api;
    RichMenuPrompts *m_prompts;
    QMetaObject::Connection m_listener;
    int m_loadSeq = 0;

    bool m_started = false;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<RichMenuGroup> m_groups;
    std::optional<qint64> m_defaultId;
    QString m_mapUrl;
    bool m_settingsLoaded = false;
    std::optional<RichMenuGroup> m_group;
    std::optional<RichMenuGroup> m_base;
    int m_pageIndex = 0;
    QList<int> m_selection;
    RmPendingImages m_pending;
    bool m_showIssues = false;
    std::optional<QString> m_busy;
    RmPictureCache m_images;
    QSet<qint64> m_loadingImages;
    QSet<qint64> m_noImage;
    AreaHistory m_history;
    bool m_drawMode = false;
    bool m_snap = true;
    bool m_alignToCanvas = false;
    QString m_nameText;
    QString m_pageNameText;
    QString m_chatBarText;
    // Copies of pages whose stored picture was still to be downloaded, by the source page's id:
    // they get the picture as their own once it arrives.
    QHash<qint64, QStringList> m_pictureCopies;
    void carryPictureToCopies(qint64 pageId);
    // The pictures of the open group's pages stay in `m_images`; `holdPicture` adds one.
    void keepOpenPictures();
    void holdPicture(qint64 pageId, const QByteArray &bytes);
};

} // namespace tovalia
