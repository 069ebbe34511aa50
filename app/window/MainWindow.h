#pragma once
#include "app/window/ControlTable.h"
#include "app/window/ListHost.h"
#include "app/window/SettingKeys.h"
#include "join/JobHost.h"
#include "join/JoinJob.h"

#include <QCursor>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>

class ArrowButton;
class Dialogs;
class FileRows;
class FolderScan;
class JoinJob;
class LayoutPanel;
class LayoutPreview;
class ListDrag;
class ListEditing;
class ProgressBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSlider;
class QTreeWidget;
class SampleFiles;
class SettingsStore;
class Trap;
class WindowPlacement;

// What the window takes from its surroundings. The program uses ForProgram(); tests give a
// program folder, a settings file, a random source and openers of their own.
struct WindowSetup
{
    QString programFolder;                       // HAND-M.CUR, drag.ico, Samples/ and x/o.cjs are here
    QString settingsPath;                        // the settings file
    QString homePage;                            // opened by the start-up draw; empty opens nothing
    std::function<double()> random;              // a fraction in [0, 1)
    std::function<bool(const QUrl &)> openUrl;   // false when nothing could open it
    // Shows a folder in the desktop's file manager: a launcher code (Launcher::Opened, or why not).
    std::function<qint32(const QString &folder)> openFolder;
    // Shows files selected in the desktop's file manager; done(false) when none would.
    std::function<void(const QStringList &files, std::function<void(bool shown)> done)> showItems;

    static WindowSetup ForProgram();
};

// The main window, Form1: its controls, its start-up and settings, and the host of the join.
// The list's editing, its drag and drop, the folder scan and the sample files are parts of their
// own (ListEditing, ListDrag, FolderScan, SampleFiles) that reach the window only through
// ListHost. Every control is made from its row of the control table, and carries its name as
// its object name, which is how tests find it.
class MainWindow final : public QWidget, public JobHost, private ListHost
{
    Q_OBJECT
public:
    // dialogs: the seam every modal interaction goes through; nullptr shows real Qt dialogs.
    explicit MainWindow(Dialogs *dialogs, WindowSetup setup, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The join's host.
    void setProgress(double value, const QString &text) override;
    void resetProgress() override;
    void stage(const QString &text) override;
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override;
    Dialogs &dialogs() override { return *m_dialogs; }
    // "Done." with the result's path, and "Open" and "Show in Folder" beside "OK".
    void tellOutcome(const JobOutcome &outcome, Dialogs &dialogs) override;
    // A join stopped by its button or Esc keeps a picture stopped while encoding and names it;
    // not one stopped because the window closes: nobody is left to tell.
    bool keepsPictureWhenStopped() const override { return !m_closing; }

    // The program's icon, drawn from its SVG.
    static QIcon ProgramIcon();

    // The title of every message box and prompt without one of its own.
    const QString &applicationTitle() const override { return m_applicationTitle; }
    // True for the whole of a join started here.
    bool joining() const { return m_job != nullptr; }
    // The percentage the progress bar was last given, before rounding.
    double progressValue() const { return m_progressValue; }

    // What a join started now would work from: the rows and every option as the controls show
    // them. "Start Joining" and the preview take the same.
    JobSettings currentSettings() const;

    // The rows of ListView1: one full path each, in picture order.
    QStringList rows() const;
    int rowCount() const;
    QString row(int index) const;
    void appendRow(const QString &path);
    void insertRow(int index, const QString &path);
    void removeRow(int index);
    void clearRows();
    // The selected row, -1 when no row is selected.
    int currentRow() const;

    // The files the program was started with, as rows; names that are not UTF-8 cannot be rows,
    // and once the window shows, one message says which.
    void addStartFiles(const QStringList &files, const QList<QByteArray> &unusable);

    // True from a drop until its paths have been added (dropped folders are gathered later).
    bool dropPending() const;
    // A mouse button went down over the list and has not come up.
    bool dragArmed() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PushButton2_Click();  // Start Joining
    void PushButton8_Click();  // Help
    void PushButton9_Click();  // the output-folder chooser

    // ListHost: what the list's parts ask of the window.
    bool busy() const override;
    void showBusy(bool busy) override;
    QString ChooseFolder(const QString &title) override;
    void tell(const QString &text) override;
    bool closing() const override;

    // "Open" and "Show in Folder" of the final box; a failure is told.
    void openResult(const QString &file);
    void showInFolder(const QStringList &files);
    // Where the screen is too small for the window: the progress bar and the join's button are
    // scrolled into view.
    void showJoinControls();
    // "Stop Joining" and Esc: the running join stops.
    void stopJoin();
    // The join's button reads "Stop Joining" while a join runs, "Start Joining" otherwise.
    void showJoinButton(bool joining);
    // The output folder the box names, "~/" read as the home folder.
    QString outputFolder() const;
    void buildControls();
    void placeControls();
    void connectSettings();
    void connectPreview();
    // The preview plans again once the events of this turn are handled.
    void schedulePreview();
    void Form_Load();
    void loadSettings(Trap &trap);
    WindowChoices shownChoices() const;
    void saveChangedSettings();
    void applyPointer();
    QList<QPushButton *> pushButtons() const;
    // A control of the table's made as its kind says, in its container.
    QWidget *makeControl(const ControlRow &row, QWidget *container);
    template <class T>
    T *control(Control name) const;
    // The controls this window made of these kinds, in the table's order.
    QList<QWidget *> controlsOf(std::initializer_list<ControlKind> kinds) const;

    // The controls, by their names; children of this window. m_widgets holds them by their row
    // of the control table (nullptr for the layout panel's fields and the scroll area).
    QList<QWidget *> m_widgets;
    QPushButton *PushButton1, *PushButton2, *PushButton4, *PushButton6, *PushButton7, *PushButton8,
        *PushButton9;
    ArrowButton *PushButton3, *PushButton5;
    QTreeWidget *ListView1;
    QGroupBox *Frame1, *Frame2, *Frame3;
    QRadioButton *Option1, *Option2, *Option6, *Option7;
    QSlider *Slider2;
    QLabel *Slider2Value;  // the slider's percentage, right of Option7
    QLineEdit *Text1;
    ProgressBar *ProgressBar1;
    // Right of the design's controls: the layouts, the preview and its words.
    LayoutPanel *LayoutFrame;
    LayoutPreview *Preview;
    QLabel *PreviewWords;

    // The client area's controls, at their fixed size; in a scroll area where the screen is
    // smaller than they are.
    QWidget *m_controls = nullptr;
    std::unique_ptr<WindowPlacement> m_placement;

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    WindowSetup m_setup;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_applicationTitle;
    QCursor m_hand{Qt::ArrowCursor};  // over push buttons; the arrow without HAND-M.CUR
    Pointer m_pointer = Pointer::Default;
    double m_progressValue = 0;
    bool m_closing = false;
    bool m_stopping = false;          // the user stopped the running join
    QShortcut *m_stopKey = nullptr;   // Esc, while a join runs
    bool m_previewDue = false;
    // The layout keys' texts as last saved, so that a change saves only the keys it changed.
    // The settings' texts as last saved or read, in their table's order.
    QStringList m_savedTexts;
    JoinJob *m_job = nullptr;  // the running join; a child of the window

    // Declared last, so they go first: the parts watch the list's events, and must be gone
    // before the controls are destroyed with the QWidget underneath.
    std::unique_ptr<FileRows> m_rows;
    std::unique_ptr<ListEditing> m_listEditing;
    std::unique_ptr<ListDrag> m_listDrag;
    std::unique_ptr<FolderScan> m_folderScan;
    std::unique_ptr<SampleFiles> m_sampleFiles;
};
