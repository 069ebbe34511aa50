#pragma once
#include "join/JobHost.h"

#include <QCursor>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class ArrowButton;
class ProgressBar;
class Dialogs;
class QGroupBox;
class QDropEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;
class ListDragEvents;
class SettingsStore;
class Trap;

// What the window takes from its surroundings. The program uses ForProgram(); tests give a
// program folder, a settings file, a random source and a URL opener of their own.
struct WindowSetup
{
    QString programFolder;                       // HAND-M.CUR and x/o.cjs are looked for here
    QString settingsPath;                        // the settings file
    QString homePage;                            // opened by the start-up draw; empty opens nothing
    std::function<double()> random;              // a fraction in [0, 1)
    std::function<bool(const QUrl &)> openUrl;   // false when nothing could open it

    static WindowSetup ForProgram();
};

// The main window, Form1: every control of the program, its start-up, and the host of the join.
// The controls carry their names as object names and are reachable by them here.
class MainWindow final : public QWidget, public JobHost
{
    Q_OBJECT
public:
    // dialogs: the seam every modal interaction goes through; nullptr shows real Qt dialogs.
    explicit MainWindow(Dialogs *dialogs, WindowSetup setup, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The join's host.
    void setProgress(double value, const QString &text) override;
    void resetProgress() override;
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override;
    void yield() override;
    Dialogs &dialogs() override { return *m_dialogs; }

    // The program's icon, drawn from its SVG.
    static QIcon ProgramIcon();

    // The title of every message box and prompt without one of its own.
    const QString &applicationTitle() const { return m_applicationTitle; }
    // True for the whole of a join started here.
    bool joining() const { return m_joining; }
    // The percentage the progress bar was last given, before rounding.
    double progressValue() const { return m_progressValue; }

    // The rows of ListView1: one full path each, in picture order.
    QStringList rows() const;
    int rowCount() const;
    QString row(int index) const;
    void appendRow(const QString &path);
    void insertRow(int index, const QString &path);
    void removeRow(int index);
    void clearRows();

    // The files the program was started with, as rows; names that are not UTF-8 cannot be rows,
    // and once the window shows, one message says which.
    void addStartFiles(const QStringList &files, const QList<QByteArray> &unusable);

    // The folder browser: the chosen folder, or empty when the user cancels.
    QString ChooseFolder(const QString &title);

    // The controls, by their names.
    QPushButton *PushButton1, *PushButton2, *PushButton4, *PushButton6, *PushButton7,
        *PushButton8, *PushButton9;
    ArrowButton *PushButton3, *PushButton5;
    QTreeWidget *ListView1;
    QGroupBox *Frame1, *Frame2, *Frame3;
    QRadioButton *Option1, *Option2, *Option6, *Option7;
    QSlider *Slider2;
    QLineEdit *Text1;
    ProgressBar *ProgressBar1;

public slots:
    void PushButton2_Click();  // Start Joining
    void PushButton8_Click();  // Help
    void PushButton9_Click();  // the output-folder chooser

    // List editing and the folder scan: adding by dialog or by folder tree, removing, moving
    // and clearing rows (ListEditing.cpp, FolderScan.cpp).
public slots:
    void PushButton1_Click();  // Add WebP File(s)
    void PushButton3_Click();  // Move Up
    void PushButton4_Click();  // Add All WebP File(s) In Folder
    void PushButton5_Click();  // Move Down
    void PushButton6_Click();  // Clear List
public:
    // The current row: the selected one, -1 when no row is selected (a focused row that is not
    // selected does not count).
    int currentRow() const;
    // Double-click on the list and the Delete key in it: the current row goes, unless busy.
    void ListView1_DblClick();
    void ListView1_KeyDown(int key);
private:
    void connectListEditing();
    bool yieldUnlessQuitting();

protected:
    void closeEvent(QCloseEvent *event) override;

    // Sample files: "Load Sample/Example Files" and the folder of example pictures.
public slots:
    void PushButton7_Click();
public:
    // <program folder>/Samples
    QString samplesFolder() const;
private:
    void connectSampleFiles();

private:
    void buildControls();
    void connectSettings();
    void Form_Load();
    void applySkin();
    void loadSettings(Trap &trap);
    void applyPointer();
    void tell(const QString &text);
    QList<QPushButton *> pushButtons() const;

    // Drag and drop onto the list, and moving a row by dragging it (ListDrag.cpp).
public:
    // True from a drop until its paths have been added (dropped folders are gathered later).
    bool dropPending() const { return m_dropsPending > 0; }
    // A mouse button went down over the list and has not come up.
    bool dragArmed() const { return m_dragArmed; }

private:
    friend class ListDragEvents;
    void connectListDrag();
    // The action a drag over the list gets: a copy of local files, otherwise none.
    Qt::DropAction ListView1_OLEDragOver(const QDropEvent &event) const;
    void ListView1_OLEDragDrop(QDropEvent &event);
    void addDroppedPaths(const QList<QByteArray> &paths);
    void ListView1_ItemClick();
    void ListView1_MouseDown();
    void ListView1_MouseMove(const QPoint &position);
    void ListView1_MouseUp();
    void applyListPointer();

    bool m_dragArmed = false;
    bool m_dragRowSet = false;       // a row was pressed since the window opened
    QPersistentModelIndex m_dragRow; // invalid once that row has left the list
    bool m_dragCursorShown = false;
    QCursor m_dragCursor{Qt::ArrowCursor};
    int m_dropsPending = 0;

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    WindowSetup m_setup;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_applicationTitle;
    QCursor m_hand{Qt::ArrowCursor};  // over push buttons; the arrow without HAND-M.CUR
    Pointer m_pointer = Pointer::Default;
    double m_progressValue = 0;
    bool m_joining = false;
    bool m_closing = false;
};
